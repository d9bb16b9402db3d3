/*
 * Reads object numbers and ranges from the command line, looks up stored numbers in the object
 * tables and carries out steps that object commands share. Positions are token indexes, and the
 * readers hand back the index behind what they read. ReadObjectNumber leaves waiting to its
 * caller, while ReadRangeEnd, CopyOrMoveRange and ReadMasterTarget ask for more tokens themselves,
 * so their callers can simply return. The inserting and loading helpers edit the shared
 * CommandLine and set its position so that the command is read again from there.
 */
#include "command/object_commands.h"

#include "command/key_handlers.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/record_numbers.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/redraw.h"

namespace zn {

ObjectNumberRead ReadWholeObjectNumber(i16 at) { return ReadObjectNumber(at, true); }

ObjectNumberRead ReadObjectNumber(i16 at, bool whole) {
  ObjectNumberRead n;
  if (!CommandWordTyped(at) || !IsNumberWord(CommandWordAt(at))) {
    n.next = at;
    return n;
  }
  i16 next = at;
  i32 value = 0;
  ReadNumberToken(&next, &value);
  n.next = next;
  // A point in a whole number is refused as soon as it is typed, the line cut before it.
  for (i16 point = at; whole && point < next; ++point) {
    if (CommandWordAt(point) != kTokenPoint) continue;
    ReportCommandError(point, kMsgNotWhole);
    n.state = ObjectNumberRead::kRefused;
    return n;
  }
  // A number counts as finished only when another word follows it, as the next key could still be
  // a digit.
  if (!CommandWordTyped(next)) {
    n.state = ObjectNumberRead::kTyping;
    return n;
  }
  // Limited before it is narrowed to 16 bits: 70000 would otherwise wrap to 4464 and name another
  // object. Numbers above the top all become top + 1.
  n.value = static_cast<u16>(value > kRecordNumberTop ? kRecordNumberTop + 1 : value);
  n.state = ObjectNumberRead::kRead;
  return n;
}

ObjectRangeRead ReadRangeEnd(const ObjectCommandKind& kind, i16 thruAt) {
  ObjectRangeRead r;
  const i16 j = static_cast<i16>(thruAt + 1);
  if (!CommandWordTyped(j)) {
    WaitForMoreTokens();
    return r;
  }
  const ObjectNumberRead b = ReadObjectNumber(j, kind.whole);
  if (b.state == ObjectNumberRead::kTyping) {
    WaitForMoreTokens();
    return r;
  }
  if (b.state == ObjectNumberRead::kRefused) {
    r.state = ObjectRangeRead::kRefused;
    return r;
  }
  r.next = b.next;
  if (b.state == ObjectNumberRead::kNone) {
    // A THRU without a number runs to the last stored object; in an empty table that is 0.
    r.last = LastStoredNumber(kind.table);
  } else {
    // Set ahead of the checks so that both error returns carry it; a number that passes gets kRead
    // at the end.
    r.state = ObjectRangeRead::kRefused;
    if (b.value == 0) {
      ReportCommandError(b.next, kMsgValueNotAllowed);
      return r;
    }
    if (!kind.exists(b.value)) {
      ReportCommandError(b.next, kind.notStored);
      return r;
    }
    r.last = b.value;
  }
  r.state = ObjectRangeRead::kRead;
  return r;
}

u16 FirstStoredNumber(u32 table) {
  const u32 record = FindRecord(table, kFindFirst, 0);
  return record == 0 || IsEndMark(record) ? 0 : RecordKey(record);
}
u16 LastStoredNumber(u32 table) {
  const u32 record = FindRecord(table, kFindLast, 0);
  return record == 0 || IsEndMark(record) ? 0 : RecordKey(record);
}
// Steps through a table without holding a record offset: with 3 and 7 stored, 3 gives 7 and 7
// gives 0, the end. The test against the top keeps the search within the allowed numbers.
u16 NextStoredNumber(u32 table, u16 number) {
  if (number >= kRecordNumberTop) return 0;
  const u32 record = FindRecord(table, kFindAtOrAbove, static_cast<u16>(number + 1));
  return record == 0 || IsEndMark(record) ? 0 : RecordKey(record);
}
// A number that is not stored gives 0 too, the same as the first record, so the caller must know
// that it exists.
i16 RecordIndexOf(u32 table, u16 number) {
  const u32 record = FindRecord(table, kFindExact, number);
  const u16 size = TableRecordSize(table);
  if (record == 0 || IsEndMark(record) || size == 0) return 0;
  return static_cast<i16>((record - TableBlock(table)) / size);
}

// Lifts up to eight tokens off the end of the line, appends the number and puts them back behind
// it.
bool InsertNumberBefore(i16 at, u16 number) {
  CommandLineRecord& l = CommandLine;
  const i16 tail = static_cast<i16>(l.count - at);
  i16 saved[8];
  if (tail < 0 || tail > 8) return false;
  for (i16 i = 0; i < tail; ++i) saved[i] = l.tokens[at + i];
  l.count = at;
  AppendNumberTokens(number, 0);
  // A full line refuses the number and cuts the command; reading it again would insert
  // the number again, without end.
  if (l.count <= at) return false;
  if (!MakeRoomOnLine(static_cast<u16>(tail))) return false;
  for (i16 i = 0; i < tail; ++i) l.tokens[l.count++] = saved[i];
  return true;
}

bool GoOnWithNumber(i16 at, u16 number) {
  if (!InsertNumberBefore(at, number)) return false;
  // Points at the word before the inserted number, so `at` must be at least 1.
  CommandLine.position = static_cast<i16>(at - 1);
  return true;
}

bool CopyOrMoveRange(const ObjectCommandKind& kind, u16 first, u16 last, i16 at) {
  i16 i = static_cast<i16>(at + 1);
  // The object word may be repeated before the target number, and is stepped over.
  if (CommandWordAt(i) == kind.token) ++i;
  if (!CommandWordTyped(i)) {
    WaitForMoreTokens();
    return false;
  }
  const ObjectNumberRead t = ReadObjectNumber(i, kind.whole);
  switch (t.state) {
    case ObjectNumberRead::kTyping:
      WaitForMoreTokens();
      return false;
    case ObjectNumberRead::kRefused:
      return false;
    case ObjectNumberRead::kNone:
      ReportCommandError(i, kMsgNeedsNumber);
      return false;
    case ObjectNumberRead::kRead:
      break;
  }
  if (t.value == 0) {
    ReportCommandError(t.next, kMsgValueNotAllowed);
    return false;
  }
  // Nothing is copied or moved until ENTER stands behind the target.
  if (CommandWordAt(t.next) != kTokenEnter) {
    ExecTrailingMacro(t.next);
    return false;
  }
  ShowErrorLine("      WAIT...");
  if (CommandWordAt(at) == kTokenCopy) {
    if (kind.copy(first, last, t.value)) StartBeeps(1);
  } else {
    kind.move(first, last, t.value);
    StartBeeps(1);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMessageLine);
  CompleteCommand(static_cast<i16>(t.next + 1), kCommandDone);
  return true;
}

void OfferLoadOptions(u16 options) {
  // Bit o of the mask allows option o: a mask of 5 allows options 0 and 2.
  for (u8 o = 0; o < 10; ++o) LoadOptionAllowed[o] = ((options >> o) & 1) != 0;
  WaitForMoreTokens();
}

bool ReadMasterTarget(i16 target, u8& master) {
  if (CommandWordAt(target) != kTokenMaster) {
    ExecTrailingMacro(target);
    return false;
  }
  const MasterWord w = ReadMasterWord(target);
  if (w.state == MasterWord::kTyping) WaitForMoreTokens();
  // Set in every state; the caller may use it only when the result is true.
  master = w.master;
  return w.state == MasterWord::kRead;
}

bool ContinueLoadWith(i16 token, u16 number, i16 option, i16 end) {
  constexpr i16 kWords = 9;  // the object word, the room a number takes and the option
  CommandLineRecord& l = CommandLine;
  // Checked before the first token is added, so a refusal leaves the line unchanged. The new
  // command must start right at the line's end.
  if (end != l.count || l.count + kWords > static_cast<i16>(kCommandLineRoom)) return false;
  l.tokens[l.count++] = token;
  AppendNumberTokens(number, 0);
  l.tokens[l.count++] = option;
  l.position = end;
  l.start = end;
  l.pendingConfirmation = option;
  return true;
}

}  // namespace zn
