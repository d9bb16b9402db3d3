/*
 * Fires a time-sorted list of events (cue loads, macros, device commands) as a time source runs
 * past them. Settings and the list's handle live in the show memory, the list in a heap block, the
 * player and the last seen time in TimeCodeRun. A tick reads the PC clock, moves the internal
 * player, then fires the events between the last seen time and the present one. Edits keep the
 * list sorted with one event per time, and keep the marks on cues named by crossfader events in
 * step. Event addresses go stale once the heap moves, so they are looked up again.
 */
#include "engine/time_code.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/heap.h"
#include "core/macros.h"
#include "engine/crossfaders.h"
#include "engine/library_calls.h"
#include "platform/clock.h"
#include "ui/console_calls.h"

namespace zn {

TimeCodeRunState TimeCodeRun;
ClockTickState g_ClockTick;

namespace {

constexpr u32 kState = kTimeCodeStateOffset;
constexpr u32 kOneFrame = PackTime(0, 0, 0, 1);
constexpr u32 kOneSecond = PackTime(0, 0, 1, 0);
// subTicks counts 0 to 19 within a second, so one tick is one and a half frames at 30 frames a
// second.
constexpr u32 kTicksPerSecond = 20;
// A step of two seconds or more is a jump: nothing fires for it.
constexpr u32 kJumpFrames = 60;

// Hours sit in the top byte and frames in the lowest, so packed times compare in time order as
// plain integers; differences need FrameCount.
u32 Hours(u32 t) { return t >> 24; }
u32 Minutes(u32 t) { return (t >> 16) & 0xFF; }
u32 Seconds(u32 t) { return (t >> 8) & 0xFF; }
u32 Frames(u32 t) { return t & 0xFF; }
u32 FrameCount(u32 t) { return ((Hours(t) * 60 + Minutes(t)) * 60 + Seconds(t)) * 30 + Frames(t); }

void PostUpdate() { PostEventSet(UpdateQueue, kTimeCodeUpdateEvent, 0); }
void PostTimeChanged() { PostEventSet(InputQueue, kTimeCodeEvent, 0); }

BlockHandle EventList() { return Load32(kState + kTimeCodeEventListField); }

// The list's block as far as it holds whole events; a damaged block is read only within.
struct EventBlock {
  // Stays 0 when there is no live list, which is how TimeCodeEventAt tells a missing list from an
  // empty one.
  u32 address = 0;
  u32 count = 0;  // whole events before the end mark or the block's end
};
EventBlock ReadEventBlock() {
  EventBlock b;
  const BlockHandle list = EventList();
  if (list == 0 || !IsLiveBlock(kHeapControlOffset, list)) return b;
  b.address = BlockAddress(list);
  const u32 size = BlockSize(list);
  // The size test comes first, so the time word is read only where a whole event fits in the
  // block.
  while ((b.count + 1) * kTimeCodeEventSize <= size && Load32(b.address + b.count * kTimeCodeEventSize) != kTimeCodeEventsEnd)
    ++b.count;
  return b;
}

// Both ends belong to the window. A start after the end runs through midnight: with 22:00 to
// 02:00, 23:00 and 01:00 are inside and 12:00 is not. Equal start and end accept any time.
bool InsideWindow(u32 t) {
  const u32 start = GetTimeCodeStart();
  const u32 end = GetTimeCodeEnd();
  return start < end ? (start <= t && t <= end) : (t >= start || t <= end);
}

// The internal time back at the start; the scan takes it as seen, so the events from the
// start on fire as the player runs.
void Rewind() {
  TimeCodeRun.internalTime = GetTimeCodeStart();
  TimeCodeRun.subTicks = 0;
  // With another source lastSeen follows that source's time, so the player's start must not
  // overwrite it.
  if (GetTimeCodeSource() == kTimeCodeInternal) TimeCodeRun.lastSeen = TimeCodeRun.internalTime;
  PostTimeChanged();
}

void SetEnabledByte(bool on) { Store8(kState + kTimeCodeEnabledField, on ? 1 : 0); }

// ---- Cue marks -----------------------------------------------------------------------------

bool IsCrossfaderTarget(u8 target) { return target < kTimeCodeTargetMacro; }

// `except` is the event giving the cue up; macro and device events are passed over because their
// item is not a cue number.
bool AnotherEventNames(u16 cue, u32 except) {
  const EventBlock b = ReadEventBlock();
  for (u32 i = 0; i < b.count; ++i) {
    const u32 e = b.address + i * kTimeCodeEventSize;
    if (i != except && IsCrossfaderTarget(Load8(e + kEventTargetField)) && Load16(e + kEventItemField) == cue)
      return true;
  }
  return false;
}

void SetCueMark(u16 cue, bool on) {
  const u32 record = FindCue(cue);
  // An event may name a cue that does not exist; there is then no record to mark.
  if (record == 0) return;
  const u16 word = Load16(record + kCueCommandField);
  Store16(record + kCueCommandField, static_cast<u16>(on ? word | kCueTimeCodeMark : word & ~kCueTimeCodeMark));
  PostEventSet(UpdateQueue, kCueUpdateEvent, 0);
}

// A crossfader event gives up its cue; the cue keeps its mark while another event names it.
void ReleaseCueMark(u32 index) {
  const u32 e = TimeCodeEventAt(index);
  // TimeCodeEventAt also gives an address for the end-mark line, so the index needs its own test.
  // The old target and item are read here, which is why callers release the mark before they
  // change either.
  if (e == 0 || index >= CountTimeCodeEvents()) return;
  const u16 cue = Load16(e + kEventItemField);
  if (!IsCrossfaderTarget(Load8(e + kEventTargetField)) || cue == 0) return;
  Store16(e + kEventItemField, 0);
  if (!AnotherEventNames(cue, index)) SetCueMark(cue, false);
}

// ---- The list's block ----------------------------------------------------------------------

// Room for one more event at `index`: the later events and the end mark move up. -1 when
// the heap cannot grow.
i32 OpenEventAt(u32 index, u32 time) {
  const u32 count = CountTimeCodeEvents();
  const BlockHandle list = EventList();
  // The 4 bytes beyond the events hold the end mark.
  if (list == 0 || !HeapResize(kHeapControlOffset, list, (count + 1) * kTimeCodeEventSize + 4)) return -1;
  // The address is taken after the resize, which may have moved the block.
  const u32 base = BlockAddress(list);
  // With 3 events and index 1, two events and the end mark move up by one place; the ranges
  // overlap, hence memmove.
  std::memmove(ArenaPtr(base + (index + 1) * kTimeCodeEventSize), ArenaPtr(base + index * kTimeCodeEventSize),
               (count - index) * kTimeCodeEventSize + 4);
  const u32 e = base + index * kTimeCodeEventSize;
  Store32(e, time);
  // A new event is set for every day on crossfader 0 with item 0, which fires nothing until a cue
  // is given.
  Store8(e + kEventWeekdaysField, kEveryDay);
  Store8(e + kEventTargetField, 0);
  Store16(e + kEventItemField, 0);
  MarkShowModified();
  PostUpdate();
  return static_cast<i32>(index);
}

// The event leaves the list (its cue mark untouched); the block shrinks.
void CloseEventAt(u32 index) {
  const u32 count = CountTimeCodeEvents();
  if (index >= count) return;
  const BlockHandle list = EventList();
  const u32 base = BlockAddress(list);
  // The tail moves down before the block shrinks, or the end mark would be cut off. With 3 events
  // and index 1, one event and the mark move.
  std::memmove(ArenaPtr(base + index * kTimeCodeEventSize), ArenaPtr(base + (index + 1) * kTimeCodeEventSize),
               (count - index - 1) * kTimeCodeEventSize + 4);
  HeapResize(kHeapControlOffset, list, (count - 1) * kTimeCodeEventSize + 4);  // shrinking never fails
  MarkShowModified();
  PostUpdate();
}

// An event without a time after the last one, for an edit on the end-mark line: one frame
// on (carrying into the hours without wrapping round), from hour 24 at least.
i32 AddPlaceholderEvent() {
  const u32 count = CountTimeCodeEvents();
  const u32 last = count == 0 ? 0 : Load32(TimeCodeEventAt(count - 1));
  u32 f = Frames(last) + 1, s = Seconds(last), m = Minutes(last), h = Hours(last);
  // A last event at 24:59:59:29 gives 25:00:00:00; an empty list gives 24:00:00:01.
  if (f >= 30) f = 0, ++s;
  if (s >= 60) s = 0, ++m;
  if (m >= 60) m = 0, ++h;
  // Hour 255 would reach the end mark's time.
  return InsertTimeCodeEvent(PackTime(std::clamp<u32>(h, kPlaceholderHour, 0xFE), m, s, f));
}

// ---- Firing --------------------------------------------------------------------------------

void FireTimeCodeEvent(u8 target, u16 item) {
  if (IsCrossfaderTarget(target)) {
    // The target may name a crossfader this console lacks, and item 0 is an event without a cue;
    // both fire nothing.
    if (target >= g_CrossfaderCount || item == 0) return;
    LoadCrossfaderCue(target, item, 0xFFFF);
    GoCrossfader(target);
  } else if (target == kTimeCodeTargetMacro) {
    if (MacroExists(item)) RunMacro(item);
  } else {
    SendDeviceCommand(static_cast<u8>(target - kTimeCodeTargetDevice), item);
  }
}

// Fires, in list order, every timed event of today that `due` accepts. Firing may move
// the heap (a macro, a crossfader load): the scan re-reads the block after every event and
// goes on after the time it fired.
template <class Due>
void FireDueEvents(Due due) {
  const u8 today = GetTodayWeekdayBit();
  u32 index = 0;
  for (;;) {
    const EventBlock b = ReadEventBlock();
    if (index >= b.count) return;
    const u32 e = b.address + index * kTimeCodeEventSize;
    const u32 t = Load32(e);
    // The list is sorted and events without a time stand at its end, so the first of them ends the
    // scan.
    if (!IsTimedEvent(t)) return;
    if ((Load8(e + kEventWeekdaysField) & today) == 0 || !due(t)) {
      ++index;
      continue;
    }
    FireTimeCodeEvent(Load8(e + kEventTargetField), Load16(e + kEventItemField));
    // Times are unique in the list, so the search for t + 1 lands on the next later event even if
    // firing added or removed events before it.
    index = FindTimeCodeEvent(t + 1);
  }
}

// The internal player's second and frames for `ticks` more ticks; true when it ran past
// its window.
bool AdvanceInternalTime(u8 ticks) {
  TimeCodeRun.subTicks += ticks;
  u32 t = TimeCodeRun.internalTime;
  while (TimeCodeRun.subTicks >= kTicksPerSecond) {
    TimeCodeRun.subTicks -= kTicksPerSecond;
    // The frames are cleared before the carry because they are rebuilt from subTicks below; the
    // hour wraps at 24.
    t = AddPackedTimes(t & ~0xFFu, kOneSecond);
  }
  // Turns ticks into frames: 7 ticks give 7 + 3 = 10, and 19, the highest left by the loop, give
  // 28.
  t = (t & ~0xFFu) | (TimeCodeRun.subTicks + TimeCodeRun.subTicks / 2);
  TimeCodeRun.internalTime = t;
  const u32 start = GetTimeCodeStart();
  const u32 end = GetTimeCodeEnd();
  // In a window through midnight, past means the gap between end and start. With equal start and
  // end neither test can hold, so the player runs round the clock.
  const bool past = start < end ? t > end : (t < start && t > end);
  // The tick fires events before the present time, not at it, so the player is put one frame
  // beyond the end. With an end of 00:00:10:00 it stands at 00:00:10:01, and an event exactly on
  // the end still fires.
  if (past) TimeCodeRun.internalTime = AddPackedTimes(end, kOneFrame);
  PostTimeChanged();
  return past;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

void InitTimeCode() {
  Store8(kState + kTimeCodeEnabledField, 0);
  Store8(kState + kTimeCodeSourceField, 0);
  Store32(kState + kTimeCodeOffsetField, 0);
  Store32(kState + kTimeCodeStartField, 0);
  Store32(kState + kTimeCodeEndField, kLastTimeOfDay);
  // The callers have reset or dropped the heap, so the former list is not freed here.
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 4);
  if (list != 0) Store32(BlockAddress(list), kTimeCodeEventsEnd);
  Store32(kState + kTimeCodeEventListField, list);
  TimeCodeRun.playerState = kTimeCodeStop;
  TimeCodeRun.internalTime = 0;
  TimeCodeRun.subTicks = 0;
  UpdateWeekday();
  PostUpdate();
}

void ResetTimeCodeRun() {
  TimeCodeRun = TimeCodeRunState{};
  g_ClockTick = ClockTickState{};
}

void SetTimeCodeEnabled(bool on) {
  SetEnabledByte(on);
  // For the internal source the enabled byte and the player state move together, so enabling
  // starts the player and disabling stops it.
  if (GetTimeCodeSource() == kTimeCodeInternal) TimeCodeRun.playerState = on ? kTimeCodePlay : kTimeCodeStop;
  PostUpdate();
}

void SetTimeCodeSource(u8 source) {
  if (source > kTimeCodeInternal) return;
  Store8(kState + kTimeCodeSourceField, source);
  if (source == kTimeCodeInternal) {
    // Choosing the internal player leaves it stopped at its start, even if the former source was
    // enabled.
    SetEnabledByte(false);
    TimeCodeRun.playerState = kTimeCodeStop;
    Rewind();
  }
  // Must follow the store of the source, which GetCurrentTimeCode reads. Taking the new source's
  // time as seen keeps the change of source from counting as elapsed time.
  TimeCodeRun.lastSeen = GetCurrentTimeCode();
  PostUpdate();
}

void SetTimeCodeOffset(u32 time) {
  Store32(kState + kTimeCodeOffsetField, time);
  PostUpdate();
  PostTimeChanged();
}

void SetTimeCodeStart(u32 time) {
  Store32(kState + kTimeCodeStartField, time);
  // A stopped player stands at the start and so follows it; a playing or paused one keeps its
  // place while that is still inside the window.
  if (TimeCodeRun.playerState == kTimeCodeStop || !InsideWindow(TimeCodeRun.internalTime)) Rewind();
  PostUpdate();
}

void SetTimeCodeEnd(u32 time) {
  Store32(kState + kTimeCodeEndField, time);
  if (!InsideWindow(TimeCodeRun.internalTime)) Rewind();
  PostUpdate();
}

void SetPlayerState(u8 state) {
  if (state > kTimeCodePause) return;
  TimeCodeRun.playerState = state;
  // Pause leaves the enabled byte set; the internal time then stands still, and a tick that sees
  // no change fires nothing.
  SetEnabledByte(state != kTimeCodeStop);
  if (state == kTimeCodeStop || !InsideWindow(TimeCodeRun.internalTime)) Rewind();
  PostUpdate();
}

bool IsTimeCodeEnabled() { return Load8(kState + kTimeCodeEnabledField) != 0; }
u8 GetTimeCodeSource() {
  const u8 source = Load8(kState + kTimeCodeSourceField);
  // A stored byte out of range reads as SMPTE, which also keeps the index into the name table
  // valid.
  return source <= kTimeCodeInternal ? source : u8{kTimeCodeSmpte};
}
const char* GetTimeCodeSourceName() {
  static constexpr const char* kNames[4] = {"SMPTE   ", "MTC     ", "CLOCK   ", "INTERNAL"};
  return kNames[GetTimeCodeSource()];
}
u32 GetTimeCodeOffset() { return Load32(kState + kTimeCodeOffsetField); }
u32 GetTimeCodeStart() { return Load32(kState + kTimeCodeStartField); }
u32 GetTimeCodeEnd() { return Load32(kState + kTimeCodeEndField); }
u8 GetPlayerState() { return TimeCodeRun.playerState; }
const char* GetPlayerStateName() {
  static constexpr const char* kNames[4] = {"Stop     ", "Play     ", "Auto-Play", "Pause    "};
  return kNames[TimeCodeRun.playerState <= kTimeCodePause ? TimeCodeRun.playerState : 0];
}

u8 GetTodayWeekdayBit() {
  // A known weekday has one bit set, so 0 means it has not been worked out yet.
  if (TimeCodeRun.todayBit == 0) UpdateWeekday();
  return TimeCodeRun.todayBit;
}

const char* GetWeekdayName() {
  static constexpr const char* kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
  const u8 bit = GetTodayWeekdayBit();
  for (u32 d = 0; d < 7; ++d) {
    if ((bit >> d) & 1) return kNames[d];
  }
  return kNames[0];
}

void UpdateWeekday() {
  static constexpr u16 kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  static constexpr u16 kBeforeLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  const u32 day = GetRtcRegister(7);
  // The clamp keeps the index into the month tables valid whatever the register holds.
  const u32 month = std::clamp<u32>(GetRtcRegister(8), 1, 12);
  const u32 y = GetRtcRegister(0x32) * 100u + GetRtcRegister(9);
  // Leap years are taken as every fourth year, which matches the calendar from 1901 to 2099
  // because 2000 was one.
  const u32 before = (y % 4 == 0 ? kBeforeLeap : kBefore)[month - 1];
  // Counts days so that remainder 0 is Sunday: 1 January 2024 gives 738395 + 505 = 738900,
  // remainder 1, Monday, bit 1.
  const u32 days = 365 * (y - 1) + (y - 1) / 4 + before + (day - 1);
  const u8 bit = static_cast<u8>(1u << (days % 7));
  TimeCodeRun.todayBit = bit;
  if (bit != TimeCodeRun.lastPostedWeekday) {
    TimeCodeRun.lastPostedWeekday = bit;
    PostTimeChanged();
  }
}

// ---- Times ---------------------------------------------------------------------------------

u32 AddPackedTimes(u32 a, u32 b) {
  // Both times must have fields in range, as one subtraction per field is all the carry allows
  // for. 23:59:59:20 plus 15 frames gives 35 frames, so 5 and a carry that runs through to
  // 00:00:00:05.
  u32 f = Frames(a) + Frames(b);
  u32 carry = f >= 30 ? 1 : 0;
  if (carry) f -= 30;
  u32 s = Seconds(a) + Seconds(b) + carry;
  carry = s >= 60 ? 1 : 0;
  if (carry) s -= 60;
  u32 m = Minutes(a) + Minutes(b) + carry;
  carry = m >= 60 ? 1 : 0;
  if (carry) m -= 60;
  u32 h = Hours(a) + Hours(b) + carry;
  if (h >= 24) h -= 24;
  return PackTime(h, m, s, f);
}

u32 GetCurrentTimeCode() {
  u32 t;
  switch (GetTimeCodeSource()) {
    case kTimeCodeInternal:
      // The internal time is returned without the offset, which applies to the other sources.
      return TimeCodeRun.internalTime;
    case kTimeCodeClock:
      t = GetClockTime();
      break;
    case kTimeCodeMtc:
      t = GetMtcTime();
      break;
    default:
      t = GetPanelTimeCode();
      break;
  }
  const u32 offset = GetTimeCodeOffset();
  return offset != 0 ? AddPackedTimes(t, offset) : t;
}

// No MIDI time code reaches this edition: the MTC source stands at 00:00:00:00.
u32 GetMtcTime() { return 0; }

void TimeCodeTick(u8 ticks) {
  // The clock is read before anything else so that the clock source gives this tick's time.
  ClockTick(ticks);
  const u8 state = TimeCodeRun.playerState;
  bool wrapped = false;
  if (GetTimeCodeSource() == kTimeCodeInternal && (state == kTimeCodePlay || state == kTimeCodeAutoPlay))
    wrapped = AdvanceInternalTime(ticks);
  if (!IsTimeCodeEnabled()) return;
  u32 now = GetCurrentTimeCode();
  const u32 last = TimeCodeRun.lastSeen;
  // The span takes in the last seen time but not the present one, so successive ticks meet without
  // a gap or a double. From frame 3 to frame 5, events at 3 and 4 fire now and one at 5 on the
  // next step.
  if (now > last && FrameCount(now) - FrameCount(last) < kJumpFrames) {
    FireDueEvents([&](u32 t) { return last <= t && t < now; });
  } else if (now != last && Hours(last) == 23 && Minutes(last) == 59 && Seconds(last) == 59 && (now >> 8) == 0) {
    FireDueEvents([&](u32 t) { return t >= last || t < now; });
  }
  // The jump back comes after the firing, so events up to the window's end have had their turn.
  // `now` becomes the start as well, so the next tick goes on from there.
  if (wrapped) {
    TimeCodeRun.internalTime = GetTimeCodeStart();
    TimeCodeRun.subTicks = 0;
    now = TimeCodeRun.internalTime;
    // Play ends after one pass, while Auto-Play starts the window again. The state is read afresh,
    // so a change made while events fired counts.
    if (TimeCodeRun.playerState == kTimeCodePlay) {
      TimeCodeRun.playerState = kTimeCodeStop;
      SetEnabledByte(false);
      PostUpdate();
    }
  }
  TimeCodeRun.lastSeen = now;
}

// ---- The event list ------------------------------------------------------------------------

u32 CountTimeCodeEvents() { return ReadEventBlock().count; }

// An index equal to the count is accepted and gives the place just after the last event; callers
// that need a real event check the count themselves. The address holds until the heap next moves.
u32 TimeCodeEventAt(u32 index) {
  const EventBlock b = ReadEventBlock();
  if (b.address == 0 || index > b.count) return 0;
  return b.address + index * kTimeCodeEventSize;
}

// Gives the first event at or after the time, or the count when there is none, which is also the
// place to insert it.
u32 FindTimeCodeEvent(u32 time) {
  const EventBlock b = ReadEventBlock();
  u32 i = 0;
  while (i < b.count && Load32(b.address + i * kTimeCodeEventSize) < time) ++i;
  return i;
}

i32 InsertTimeCodeEvent(u32 time) {
  if (time == kTimeCodeEventsEnd) return -1;
  const u32 index = FindTimeCodeEvent(time);
  // A time already in the list returns its event unchanged, which keeps times unique.
  if (index < CountTimeCodeEvents() && Load32(TimeCodeEventAt(index)) == time) return static_cast<i32>(index);
  return OpenEventAt(index, time);
}

void DeleteTimeCodeEvent(u32 time) {
  const u32 index = FindTimeCodeEvent(time);
  if (index >= CountTimeCodeEvents() || Load32(TimeCodeEventAt(index)) != time) return;
  // The mark is released while the event still holds its target and cue.
  ReleaseCueMark(index);
  CloseEventAt(index);
}

i32 MoveTimeCodeEvent(u32 index, u32 time) {
  if (index >= CountTimeCodeEvents() || time == kTimeCodeEventsEnd) return -1;
  const u32 old = Load32(TimeCodeEventAt(index));
  if (old == time) return static_cast<i32>(index);
  const u32 at = FindTimeCodeEvent(time);
  if (at < CountTimeCodeEvents() && Load32(TimeCodeEventAt(at)) == time) return -1;
  // The new place is opened before the old event goes, so a heap that cannot grow leaves the list
  // as it was.
  if (OpenEventAt(at, time) < 0) return -1;
  // The old event now stands one further on when the new one went in before it.
  const u32 from = at <= index ? index + 1 : index;
  // Copies what follows the time: weekdays, target and item. The cue mark stays as it is, since
  // the cue is still named after the move.
  std::memcpy(ArenaPtr(TimeCodeEventAt(at) + kEventWeekdaysField),
              ArenaPtr(TimeCodeEventAt(from) + kEventWeekdaysField), kTimeCodeEventSize - kEventWeekdaysField);
  CloseEventAt(from);
  // Closing the old place shifts later events down. Moving event 0 to just before event 3 opens
  // place 3, and it ends at 2; moving event 2 to just before event 1 leaves it at 1.
  return static_cast<i32>(at < from ? at : at - 1);
}

u8 SetTimeCodeEventTarget(u32 index, u8 target) {
  if (index >= CountTimeCodeEvents()) {
    const i32 made = AddPlaceholderEvent();
    if (made < 0) return 0;
    index = static_cast<u32>(made);
  }
  // Clears the cue as well, so a crossfader event loses it even when it only changes to another
  // crossfader.
  ReleaseCueMark(index);
  const u32 e = TimeCodeEventAt(index);
  // A macro or device number must not turn into a cue number; between macro and device targets the
  // number is kept.
  if (!IsCrossfaderTarget(Load8(e + kEventTargetField)) && IsCrossfaderTarget(target)) Store16(e + kEventItemField, 0);
  Store8(e + kEventTargetField, target);
  MarkShowModified();
  PostUpdate();
  return 1;
}

u8 SetTimeCodeEventItem(u32 index, u16 number) {
  if (index >= CountTimeCodeEvents()) {
    // Clearing the item on the end-mark line has nothing to clear, so no event is made and the
    // edit counts as done.
    if (number == 0) return 1;
    const i32 made = AddPlaceholderEvent();
    if (made < 0) return 0;
    index = static_cast<u32>(made);
  }
  // The old cue is released before the new one is stored; entering the same cue again clears its
  // mark and sets it once more below.
  ReleaseCueMark(index);
  const u32 e = TimeCodeEventAt(index);
  Store16(e + kEventItemField, number);
  if (IsCrossfaderTarget(Load8(e + kEventTargetField)) && number != 0) SetCueMark(number, true);
  MarkShowModified();
  PostUpdate();
  return 1;
}

void SetTimeCodeEventWeekdays(u32 index, u8 mask) {
  if (index >= CountTimeCodeEvents()) return;
  // Bits outside the week are dropped; a mask of 0 keeps the event in the list but it fires on no
  // day.
  Store8(TimeCodeEventAt(index) + kEventWeekdaysField, static_cast<u8>(mask & kEveryDay));
  MarkShowModified();
  PostUpdate();
}

// Entry point of the cue store (core/cues.h).
void ClearTimeCodeCue(u16 cue) {
  const EventBlock b = ReadEventBlock();
  bool changed = false;
  for (u32 i = 0; i < b.count; ++i) {
    const u32 e = b.address + i * kTimeCodeEventSize;
    if (IsCrossfaderTarget(Load8(e + kEventTargetField)) && Load16(e + kEventItemField) == cue) {
      // The event keeps its time and place and merely loses its cue, so the block neither moves
      // nor shrinks during the loop.
      Store16(e + kEventItemField, 0);
      changed = true;
    }
  }
  if (!changed) return;
  // The loop has taken the cue from every crossfader event that named it, so the mark can go
  // without another search.
  SetCueMark(cue, false);
  PostUpdate();
}

// ---- The PC clock --------------------------------------------------------------------------

bool TimeCodeSourceIsClock() { return Load8(kState + kTimeCodeSourceField) == kTimeCodeClock; }

void ClockTick(u32 /*ticks*/) {
  const LocalTime now = GetLocalTime();
  // Packs the local time like the other sources, with milliseconds scaled to 30 frames: 500 gives
  // 15 and 999 gives 29.
  const u32 packed = static_cast<u32>(now.hour) << 24 | static_cast<u32>(now.minute) << 16 |
                     static_cast<u32>(now.second) << 8 | (now.millisecond * 30u / 1000u);
  // Several ticks can fall within one frame; the rest is skipped until the frame changes.
  if (packed == g_ClockTick.packed) return;
  g_ClockTick.packed = packed;
  if (TimeCodeSourceIsClock()) PostTimeChanged();
  // The weekday is worked out again when the second changes, so a new date is noticed soon after
  // midnight without reading the date registers on each frame.
  if (now.second != g_ClockTick.lastSecond) {
    g_ClockTick.lastSecond = now.second;
    UpdateWeekday();
  }
}

u32 GetClockTime() { return g_ClockTick.packed; }

}  // namespace zn
