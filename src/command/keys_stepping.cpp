// NEXT, PREV and TEST: the current object steps to the following or preceding one and is
// typed again (used channels, patched fixtures, stored cues and groups, or, right after
// CHANNEL or FIXTURE, the channels and fixtures the Editor holds); after a number of any
// other object the number itself counts up or down. TEST on an empty line steps first.
#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "engine/editor.h"
#include "engine/used_channels.h"
#include "engine/wheel_page.h"

namespace zn {

namespace {

constexpr i32 kHighestNumber = 20000;  // 2000.0 in tenths

bool IsNumberWord(i16 w) { return w >= kTokenDigit0 && w <= kTokenPoint; }

bool ChannelHeld(u32 n) { return n >= 1 && n <= ChannelCount() && GetEditorEntry(n - 1).state != 0; }
bool FixturePatchedNumber(u32 n) {
  return n >= 1 && n <= kFixtureCount && FixtureSlotOf(n - 1) < kFixtureTypeSlots;
}
bool FixtureHeld(u32 n) {
  return n >= 1 && n <= FixturePatchInfo.fixtureCount && Load8(GetFixtureSelection() + n - 1) != 0;
}

// The next (or previous) number of 1..count after n for which `holds` is true, looking at
// no more than count + 2 candidates; 0 when none.
template <class Holds>
u32 StepNumber(u32 n, u32 count, bool forward, Holds holds) {
  if (count == 0) return 0;
  u32 c = n;
  for (u32 guard = 0; guard < count + 2; ++guard) {
    if (forward) {
      c = c >= count ? 1 : c + 1;
    } else {
      c = c <= 1 || c > count ? count : c - 1;
    }
    if (holds(c)) return c;
  }
  return 0;
}

// The stored cue or group after (before) n, wrapping; 0 when the table is empty.
u16 StepRecord(u32 table, u16 n, bool forward) {
  if (TableCount(table) == 0) return 0;
  if (forward) return RecordKey(FindRecord(table, kFindAboveWrap, n));
  const u32 first = FindRecord(table, kFindFirst, 0);
  if (n <= RecordKey(first)) return RecordKey(FindRecord(table, kFindLast, 0));
  const u32 at = FindRecord(table, kFindAtOrAbove, n);
  return RecordKey(at - TableRecordSize(table));
}

// The item after (before) `item` of the kind, 0 when there is none: channels and fixtures
// in whole numbers, cues and groups in tenths.
u32 StepOf(i16 kind, u8 within, u32 n, bool forward) {
  switch (kind) {
    case kTokenChannel:
      if (within != 0) return StepNumber(n, ChannelCount(), forward, ChannelHeld);
      return forward ? NextUsedChannel(n) : PrevUsedChannel(n);
    case kTokenFixture:
      if (within != 0) return StepNumber(n, FixturePatchInfo.fixtureCount, forward, FixtureHeld);
      return StepNumber(n, FixturePatchInfo.fixtureCount, forward, FixturePatchedNumber);
    case kTokenCue:
      return StepRecord(kCueTableOffset, static_cast<u16>(n), forward);
    case kTokenGroup:
      return StepRecord(kGroupTableOffset, static_cast<u16>(n), forward);
    default:
      return n;
  }
}

bool SteppedKind(i16 kind) {
  return kind == kTokenChannel || kind == kTokenFixture || kind == kTokenCue || kind == kTokenGroup;
}

// Types the stepped item in place of the number from `replaceFrom` (-1: behind the line).
void TypeStepResult(i16 replaceFrom, i16 kind, u32 n) {
  if (replaceFrom >= 0) CommandLine.count = replaceFrom;
  const bool whole = kind == kTokenChannel || kind == kTokenFixture;
  StepItem = static_cast<u16>(whole ? n * 10 : n);
  const WheelPageRecord saved = WheelPage;
  AppendNumberTokens(StepItem, 1);
  if (kind == kTokenFixture) {
    WheelPage.basicPage = saved.basicPage;
    WheelPage.page = saved.page;
    WheelPage.attributeSelected = saved.attributeSelected;
  }
}

void StepObject(bool forward) {
  CommandLineRecord& l = CommandLine;
  const u16 last = LastCommandToken();
  if (l.count > 0 && (last == kTokenChannel || last == kTokenFixture)) {
    // StartStepping: within the Editor from here on.
    StepWithinSelection = 1;
    if (static_cast<i16>(last) != NumberObject) {
      NumberObject = static_cast<i16>(last);
      StepItem = 0;
    }
    ResetCommandLine();
  }
  i16 kind = NumberObject;
  u8 within = StepWithinSelection;
  u32 item = StepItem;
  i16 replaceFrom = -1;
  i16 first = l.count;
  while (first > l.start && IsNumberWord(l.tokens[first - 1])) --first;
  if (first < l.count) {
    i16 position = first;
    i32 v = 0;
    ReadNumberToken(&position, &v);
    if (v < 0) v = 0;
    if (first == l.start) {
      item = static_cast<u32>(v);
    } else if (SteppedKind(l.mode)) {
      kind = l.mode;
      within = 0;
      item = static_cast<u32>(v);
    } else {
      // Pages, effects, macros and the rest count the number itself.
      if (forward) {
        v += 10;
        if (v > kHighestNumber + 9) v = v % 10 + 10;
      } else {
        v -= 10;
        if (v < 1) v = v % 10 + kHighestNumber;
      }
      l.count = first;
      AppendNumberTokens(static_cast<u16>(v), 1);
      return;
    }
    replaceFrom = first;
  }
  const bool whole = kind == kTokenChannel || kind == kTokenFixture;
  const u32 n = whole ? item / 10 : item;
  const u32 next = StepOf(kind, within, n, forward);
  if (next == 0) return;
  TypeStepResult(replaceFrom, kind, next);
}

}  // namespace

void NextKey(u8 value) {
  if (Pressed(value)) StepObject(true);
}
void PrevKey(u8 value) {
  if (Pressed(value)) StepObject(false);
}

void TestKey(u8 value) {
  if (!Pressed(value)) return;
  StepWithinSelection = 0;
  const bool typed = CommandTyped() != 0;
  if (!typed && !(CommandLine.count > 0 && LastCommandToken() == kTokenPoint)) NextKey(1);
  TestStepFlag = 1;
  AppendToken(kTokenTest);
}

}  // namespace zn
