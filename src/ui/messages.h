// Numbered messages on the message line, and the language message files they come from.
//
// Message file "66666666.NNN" (NNN = 000..009, one per language) in the working folder,
// untrusted; at most its first 98,304 bytes are used. From offset 0:
//   title    NUL-terminated text; its first 16 bytes are the title the setup lists
//   records  u16 message number (LE), u16 unused, NUL-terminated text; any order, a later
//            record of the same number wins
//   end      a record number of 1000 or more (a file may also just end)
// A text that runs to the end of the bytes without its NUL ends there. Texts are shown as
// they are, never used as a format.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/ui_calls.h"
#include "core/message_numbers.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u16 kMessageCount = 1000;
inline constexpr u32 kMessageFileLimit = 98'304;
inline constexpr u8 kMaxLanguages = 10;
inline constexpr u32 kLanguageTitleSize = 16;
inline constexpr u32 kMessageLineSize = 80;
inline constexpr const char* kMessageNotDefined = "MESSAGE NOT DEFINED";
inline constexpr const char* kMessageFileMissing = "Error: 66666666.??? open\n";

// "66666666.NNN" of a language 0..9.
std::string MessageFileName(u8 language);

// The routine of a pending question: a key handler, called with 1 when its key is pressed
// again. The dispatcher compares it with the pressed key's live slot.
using ConfirmRoutine = void (*)(u8 value);

struct MessageState {
  u16 current = 0;                   // number last shown on the message line, 0 none
  u32 shownCount = 0;                // messages and questions shown since the reset
  char line[kMessageLineSize] = {};  // the MessageLine, row 35; empty when line[0] is 0
  u8 muted = 0;                      // while set ShowMessage does nothing
  ConfirmRoutine confirmHandler = nullptr;
};
extern MessageState g_Messages;

struct LanguageListState {
  char titles[kMaxLanguages][kLanguageTitleSize] = {};  // not NUL-terminated when full
  u8 count = 0;
};
extern LanguageListState LanguageList;

// The loaded file: its bytes (one NUL added past the end) and the offset of every
// message's text in them; -1 for a number the file does not give.
struct MessageTableState {
  std::vector<char> buffer;
  i32 offsets[kMessageCount];
  u8 language = 0;  // the language loaded
  bool loaded = false;
};
extern MessageTableState MessageTable;

// Parses a message file's bytes into the table (the table is replaced even when the
// bytes hold nothing useful). Never reads past `size`.
void ParseMessageFile(const u8* data, std::size_t size);
// The text of a message; "MESSAGE NOT DEFINED" for a number without a record.
const char* MessageText(u16 number);

// A message text with its placeholders filled: each "%s", "%u" or "%d" takes the next of
// `values` (nothing once they run out), "%%" is one '%', any other '%' stays as it is. The
// text is never handed to a printf. Writes at most size - 1 characters and a NUL.
u32 FillMessageText(char* out, std::size_t size, u16 number, const char* const* values, u32 count);

enum class MessageLoadResult : u8 { kLoaded, kMissing };
// Finds the language files 000.. up to the first missing one, fills the LanguageList and
// loads the settings' language (reset to 0 when not below the count). kMissing when no
// file could be read for that language.
MessageLoadResult TryScanMessageFiles();
// Loads the message file of the settings' language (reset to 0 when not below the count).
MessageLoadResult TryLoadMessageFile();

// At start: TryScanMessageFiles, ended by FatalExit("Error: 66666666.??? open\n") when
// the file is missing; then the macro-recording LED 23 off. The start-up follows it with
// the other run-time resets that go with a new language table (the selection stepping,
// the show browser's selection).
void ScanMessageFiles();
// After a show load and on a language change in the setup; fatal as above.
void LoadMessageFile();

// Copies every 66666666.000-009 from a folder into the working folder where it is
// missing there. False when a copy failed (files found and copied are kept).
bool InstallMessageFiles(const std::string& fromFolder);

// A question: two beeps, the text, `handler` pending; redraw bits 3.
void AskMessage(u16 number, ConfirmRoutine handler);
// Empties the message line and drops a pending question.
void ClearMessageLine();
// Writes the text at once over row 35 of text screen 1 (attribute 0xCF) and repaints
// monitor 1; no beeps, no events. For work that runs without dispatching.
void ShowErrorLine(const char* text);

// The overflow handler of the event queues: message 100.
void OnEventQueueFull();
// The out-of-memory routine of the handle heap: message 101.
void OnHeapFull();

// True while the message line holds a text.
bool MessageLineBusy();

// Program-start state: no message, no question, the table and language list empty.
void ResetMessages();

}  // namespace zn
