// USITT ASCII show text: the published plain-text exchange format for lighting console
// data, version 3.0. The Shows screen's "ASCII Shows" list imports and exports it
// (ImportUsittFile and ExportUsittFile, storage_services.h); only channel levels travel.
//
// A file is a sequence of records, one a line, each at most 80 characters; CR LF and LF
// end a line alike, and the export ends each with LF. A record is a keyword and its items,
// separated by any run of TAB, blank and the characters , / ; < = > @. "!" begins a
// comment; "$" begins a manufacturer's own keyword, which the import skips.
//
//   IDENT 3:0                      MANUFACTURER ZN          CONSOLE KORVO_ZEL
//   SET CHANNELS n / SET DIMMERS n / SET PATCH DEFAULT      CLEAR ALL|CUES|GROUPS|PATCH
//   PATCH 1 channel<dimmer@level ...                        (channel 0 unpatches)
//   CUE 5.5 / TEXT up to 20 characters / UP time[, delay] / LINK cue / FOLLOWON
//     CHAN channel@level ...       PART 1..9 (then UP and CHAN of the part)
//   GROUP 3 / CHAN channel@level ...
//   ENDDATA
//
// Numbers are decimal; cue numbers and times take one digit of tenths; a time may be
// h:m:s or m:s. A level is a percent 0-100 or "H" and up to four hexadecimal digits giving
// the DMX value 0-255. Every number is read saturating, however many digits it has.
//
// The file is untrusted: a record is cleaned (control and high-bit bytes dropped with a
// warning) and parsed within its 80 characters, every value is checked against its range
// and a bad value drops the rest of its record with a numbered warning on the log (text
// screen 1). Only a record longer than 80 characters, the operator's ENTER and a missing
// ENDDATA end the import early; what was stored before stays stored.
#pragma once

#include <cstdio>
#include <string>

#include "core/level_lists.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kUsittRecordLimit = 80;
// Cue and group numbers and times, in tenths.
inline constexpr u32 kUsittTimeLimit = 20009;
inline constexpr u32 kUsittDimmerCount = 1024;
inline constexpr const char* kUsittConsoleModel = "KORVO_ZEL  ";

// Reads the open text file to its end, logging on text screen 1: 0 after ENDDATA, 1
// after an error that ends the import (the log says which).
int ParseUsittStream(std::FILE* file);

// The value parsers. Each reads one item at the cursor; on success it stores the value and
// moves the cursor past the item and the separators after it, on failure it prints its own
// warning (the rest of the record from the item's first character between slashes).
struct UsittCursor {
  const char* at;
  const char* itemEnd = nullptr;  // just past the last item read
};
bool IsUsittSeparator(char c);
bool ParseUsittNumber(UsittCursor& c, u32& value, bool tenths);
bool ParseUsittCueNumber(UsittCursor& c, u16& value, bool wholeOnly);
bool ParseUsittPart(UsittCursor& c, u32& part);
bool ParseUsittChannel(UsittCursor& c, u32& channel, bool admitZero);
bool ParseUsittDimmer(UsittCursor& c, u32& dimmer);
bool ParseUsittLevel(UsittCursor& c, u8& level);
bool ParseUsittTime(UsittCursor& c, u16& tenths);
// One channel and level pair into the image's cell (flags as given).
bool ParseUsittChannelLevel(UsittCursor& c, u32 image, u16 flags);

// The whole stream of the show in memory, each line ended by LF.
std::string WriteUsittStream();
// The CHAN lines of one channel list (indented one more blank inside a part).
void WriteUsittLevels(std::string& out, LevelListRef list, bool inPart);

}  // namespace zn
