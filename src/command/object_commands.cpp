#include "command/object_commands.h"
#include "core/message_numbers.h"

#include "core/events.h"
#include "core/record_numbers.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/redraw.h"

namespace zn {

void CompleteCommand(i16 next, u16 flags) {
  CommandLine.position = next;
  CommandLine.start = next;
  CommandFlags |= flags;
}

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
  if (!CommandWordTyped(next)) {
    n.state = ObjectNumberRead::kTyping;
    return n;
  }
  n.value = static_cast<u16>(value > kRecordNumberTop ? kRecordNumberTop + 1 : value);
  n.state = ObjectNumberRead::kRead;
  return n;
}

ObjectRangeRead ReadRangeEnd(const ObjectCommandKind& kind, i16 thruAt) {
  return ReadRangeEnd(kind.table, kind.exists, kind.notStored, thruAt, true);
}

ObjectRangeRead ReadRangeEnd(u32 table, bool (*exists)(u16), u16 notStored, i16 thruAt, bool whole) {
  ObjectRangeRead r;
  const i16 j = static_cast<i16>(thruAt + 1);
  if (!CommandWordTyped(j)) {
    WaitForMoreTokens();
    return r;
  }
  const ObjectNumberRead b = ReadObjectNumber(j, whole);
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
    r.last = LastStoredNumber(table);
  } else {
    r.state = ObjectRangeRead::kRefused;
    if (b.value == 0) {
      ReportCommandError(b.next, kMsgValueNotAllowed);
      return r;
    }
    if (!exists(b.value)) {
      ReportCommandError(b.next, notStored);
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
u16 NextStoredNumber(u32 table, u16 number) {
  if (number >= kRecordNumberTop) return 0;
  const u32 record = FindRecord(table, kFindAtOrAbove, static_cast<u16>(number + 1));
  return record == 0 || IsEndMark(record) ? 0 : RecordKey(record);
}
i16 RecordIndexOf(u32 table, u16 number) {
  const u32 record = FindRecord(table, kFindExact, number);
  const u16 size = TableRecordSize(table);
  if (record == 0 || IsEndMark(record) || size == 0) return 0;
  return static_cast<i16>((record - TableBlock(table)) / size);
}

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

void CopyOrMoveRange(const ObjectCommandKind& kind, u16 first, u16 last, i16 at) {
  i16 i = static_cast<i16>(at + 1);
  if (CommandWordAt(i) == kind.token) ++i;
  if (!CommandWordTyped(i)) return WaitForMoreTokens();
  const ObjectNumberRead t = ReadWholeObjectNumber(i);
  if (t.state == ObjectNumberRead::kTyping) return WaitForMoreTokens();
  if (t.state == ObjectNumberRead::kRefused) return;
  if (t.state == ObjectNumberRead::kNone) return ReportCommandError(i, kMsgNeedsNumber);
  if (t.value == 0) return ReportCommandError(t.next, kMsgValueNotAllowed);
  if (CommandWordAt(t.next) != kTokenEnter) return ExecTrailingMacro(t.next);
  ShowErrorLine("      WAIT...");
  if (CommandWordAt(at) == kTokenCopy) {
    if (kind.copy(first, last, t.value)) StartBeeps(1);
  } else {
    kind.move(first, last, t.value);
    StartBeeps(1);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMessageLine);
  CompleteCommand(static_cast<i16>(t.next + 1), kCommandDone);
}

}  // namespace zn
