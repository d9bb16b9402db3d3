// What the executors of the stored objects share: reading a typed object number, the end
// of a range and a master behind LOAD, walking the stored numbers of a table, writing a
// number into the line, the LOAD options offered, and COPY and EXCHANGE of a range.
#pragma once

#include "command/command_line.h"
#include "command/executor_helpers.h"
#include "core/object_table.h"
#include "platform/bytes.h"

namespace zn {

// The output screens, the only ones that show the ListWindow after a record.
inline constexpr u8 kOutputScreenLast = 1;

// One object family of the numbered stores (cues, groups, effects, pages, macros).
struct ObjectCommandKind {
  i16 token;
  u16 notStored;
  u16 noneStored;
  u32 table;
  bool (*exists)(u16);
  bool (*copy)(u16, u16, u16);
  void (*move)(u16, u16, u16);
  bool whole = true;  // numbers without tenths (all but cues)
};

// A whole number typed from `at`: none, still being typed (the line ends in it), refused
// (a point: message 106, the line cut before it), or read with the index behind it.
struct ObjectNumberRead {
  enum State { kNone, kTyping, kRefused, kRead } state = kNone;
  i16 next = 0;
  u16 value = 0;  // tenths, above 20000 reads as 20001
};
ObjectNumberRead ReadWholeObjectNumber(i16 at);
// The same, with tenths allowed unless `whole`.
ObjectNumberRead ReadObjectNumber(i16 at, bool whole);

// The end of a range behind THRU at `thruAt`: a missing number is the last stored one, 0
// gives message 140, a number not stored the kind's message. kRead with the range's last
// number and the index behind it; otherwise the command waits or was refused.
struct ObjectRangeRead {
  enum State { kWaiting, kRefused, kRead } state = kWaiting;
  i16 next = 0;
  u16 last = 0;
};
ObjectRangeRead ReadRangeEnd(const ObjectCommandKind& kind, i16 thruAt);

u16 FirstStoredNumber(u32 table);
u16 LastStoredNumber(u32 table);
// The stored number after `number`, 0 for none.
u16 NextStoredNumber(u32 table, u16 number);
// The record's position in its table; 0 when there is none.
i16 RecordIndexOf(u32 table, u16 number);

// Visits the stored numbers first..last in their order; a visit may change the table, so
// each next record is found by the number after the one just visited.
template <class Visit>
void ForEachStoredNumber(u32 table, u16 first, u16 last, Visit visit) {
  u16 number = first;
  for (u32 guard = 0; guard <= 20000; ++guard) {
    const u32 record = FindRecord(table, kFindAtOrAbove, number);
    if (record == 0 || IsEndMark(record)) return;
    const u16 found = RecordKey(record);
    if (found < number || found > last) return;
    visit(found);
    if (found >= last) return;
    number = static_cast<u16>(found + 1);
  }
}

// Writes a number into the line before `at` (the words there and after move up); false
// when the line has no room, the command then refused.
bool InsertNumberBefore(i16 at, u16 number);

// The object word alone at `at` (REC, or THRU and the like) goes on as if `number` had
// been typed before that word; false when the line has no room (the command refused).
bool GoOnWithNumber(i16 at, u16 number);

// COPY or EXCHANGE at `at`: [object] t ENTER, t not 0 (and whole when the kind's numbers
// are); the range is copied or moved to t with "      WAIT..." on the message line
// meanwhile. True when done; otherwise the command waits or was refused.
bool CopyOrMoveRange(const ObjectCommandKind& kind, u16 first, u16 last, i16 at);

// A bare LOAD waits for its option: the options whose bit is set in `options` (bit o for
// option o) are the ones the digit hook and the pop-up offer.
void OfferLoadOptions(u16 options);

// M k behind LOAD at `target`: true with the master read; otherwise the command waits for
// it, was refused (message 105 for a master the console does not have) or goes on as a
// trailing macro.
bool ReadMasterTarget(i16 target, u8& master);

// Writes OBJECT n LOADo behind the command just executed, which ends at `end` and then
// waits there for its master while LOAD is held; false when the line has no room (the
// command then ends as it is).
bool ContinueLoadWith(i16 token, u16 number, i16 option, i16 end);

}  // namespace zn
