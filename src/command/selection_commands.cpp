// CHANNEL and FIXTURE: the selection grammar, the number checks and the copies between
// two channels or two fixtures; and the call of a channel or fixture range out of a
// stored cue or group. A selection is carried out when the token behind it arrives, and
// the parse goes on with that token.
#include "command/command_line.h"
#include "command/executors.h"
#include "command/parser.h"
#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/used_channels.h"
#include "screens/channel_display.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

// These two kinds match the 3 and 4 listed at SetCommandObjectKind; ExecCallRange picks one by its
// groupFlag.
constexpr u8 kObjectKindCueCall = 3;
constexpr u8 kObjectKindGroupCall = 4;
// The one-byte codes for what to copy or call must not overlap: 1 to 67 is a PARAM number, codes
// from 81 up are the families in token order, and 100 takes everything.
constexpr u8 kEveryAttribute = 100;
constexpr u8 kFamilyWhatBase = 81;
constexpr u8 kTypeSlots = 24;

CommandLineRecord& L() { return CommandLine; }
i16 At(i32 index) { return CommandWordAt(index); }
bool Typed(i32 index) { return CommandWordTyped(index); }
void Wait() { WaitForMoreTokens(); }

// What tells channels from fixtures in the shared grammar.
struct SelectionKind {
  i16 token;
  u16 message;
  u8 usesScreen;
  // Handed to ScrollChannelRowIntoView to tell it whose row to show: 0 for channels, 1 for
  // fixtures.
  u8 scrollKind;
  bool (*within)(u32 number);  // a number still being typed may grow into a valid one
  bool (*valid)(u32 number);
  void (*select)(u16 first, u16 last);
  // The active variants serve THRU THRU, the plain ones THRU and single numbers.
  void (*selectActive)(u16 first, u16 last);
  void (*deselect)(u16 first, u16 last);
  void (*deselectActive)(u16 first, u16 last);
  void (*selectAll)();
  void (*reselectLast)();
  bool (*anySelected)();
  // Also the upper end of a range whose THRU has no number behind it.
  u16 (*count)();
};

bool ChannelWithin(u32 n) { return IsWithinUsedChannels(n, 1) != 0; }
bool ChannelValid(u32 n) {
  return n != 0 && IsWithinUsedChannels(n, 0) != 0 && IsUsedChannel(n) != 0;
}
bool AnyChannel() { return AnyChannelSelected(0); }
u16 Channels() { return static_cast<u16>(ChannelCount()); }

u16 Fixtures() { return static_cast<u16>(FixturePatchInfo.fixtureCount); }
// Further digits only make a number larger, so one above the count can be refused at once. Zero
// and unpatched numbers must pass here: with 48 fixtures, a 1 that is not patched may still become
// 12.
bool FixtureWithin(u32 n) { return n <= Fixtures(); }
// The test for 1 comes first because n - 1 would wrap for zero. A slot of kTypeSlots or above
// means the fixture has no usable type, so such a number is refused even though it lies within the
// count.
bool FixtureValid(u32 n) { return n >= 1 && n <= Fixtures() && FixtureSlotOf(n - 1) < kTypeSlots; }

// The entries are matched to SelectionKind by position. Several function pointers share one
// signature, so two swapped entries would still compile; keep the order of the struct.
const SelectionKind kChannels = {
    kTokenChannel,      kMsgInvalidChannel,
    kChannelUsesScreen, 0,
    ChannelWithin,      ChannelValid,
    SelectChannels,     SelectActiveChannels,
    DeselectChannels,   DeselectActiveChannels,
    SelectAllChannels,  ReselectLastChannels,
    AnyChannel,         Channels,
};
const SelectionKind kFixtures = {
    kTokenFixture,      kMsgInvalidFixture,
    kFixtureUsesScreen, 1,
    FixtureWithin,      FixtureValid,
    SelectFixtures,     SelectActiveFixtures,
    DeselectFixtures,   DeselectActiveFixtures,
    SelectAllFixtures,  ReselectLastFixtures,
    AnyFixtureSelected, Fixtures,
};

// One typed number from `at`: the index behind it, the whole number, and where a check
// cut the line when it failed.
struct Number {
  // kNone means no number stands at the index. kTyping means the line ends with the number, so
  // another digit may follow. Only kWhole has passed kind.valid.
  enum State { kNone, kTyping, kRefused, kWhole } state = kNone;
  i16 next = 0;
  u32 value = 0;
};

// While it is typed after the object word each digit must keep the number whole and
// within the valid range; once another token follows, the number must be valid.
Number ReadSelectionNumber(const SelectionKind& kind, i16 at, bool checkEachDigit) {
  Number n;
  if (!Typed(at) || !IsNumberWord(At(at))) return n;
  i16 i = at;
  u32 value = 0;
  i16 point = -1;
  while (Typed(i) && IsNumberWord(At(i))) {
    if (At(i) == kTokenPoint) {
      if (point < 0) point = i;
      // After the object word a point is refused at once; a bare number may still be a
      // number of a screen that takes tenths until another token follows it.
      if (checkEachDigit) break;
    } else if (point < 0) {
      // Once the value has six digits, further ones are dropped, so a long row of digits cannot
      // overflow: the value stays at or below 999,999.
      if (value < 100'000) value = value * 10 + static_cast<u32>(At(i));
      // With 48 fixtures, FIXTURE 5 2 is refused at the 2, because 52 is above the count; the
      // error index is that digit, so the 5 before it stays typed.
      if (checkEachDigit && !kind.within(value)) {
        ReportCommandError(i, kind.message);
        n.state = Number::kRefused;
        return n;
      }
    }
    ++i;
  }
  if (point >= 0 && (checkEachDigit || Typed(i))) {
    // Not whole: the line is cut before the point.
    ReportCommandError(point, kind.message);
    n.state = Number::kRefused;
    return n;
  }
  // Digits behind a point were not added, so an unfinished bare 12.5 is reported as kTyping with
  // the value 12. Callers must not use the value in that state.
  n.next = i;
  n.value = value;
  if (!Typed(i)) {
    n.state = Number::kTyping;
    return n;
  }
  if (!kind.valid(value)) {
    ReportCommandError(i, kind.message);
    n.state = Number::kRefused;
    return n;
  }
  n.state = Number::kWhole;
  return n;
}

// ENTER behind a selection is taken with it.
void AfterSelection(const SelectionKind& kind, bool wordTyped, u32 first, i16 next) {
  // Any other token is left in place, and both indexes are set to it below, so the parse takes it
  // as the start of the next command.
  if (At(next) == kTokenEnter) ++next;
  NumberObject = kind.token;
  if (wordTyped) StepWithinSelection = 0;
  // Callers pass 0 when the selection has no first number, as for THRU alone or the reselecting
  // point; nothing is scrolled then. Rows count from 0, hence first - 1.
  if (first != 0) {
    const u8 screen = CurrentScreen();
    if (Load8(kSettingAutoScroll) != 0 && (screen <= kPartsBaseScreen || MonitorCount() > 1)) {
      ScrollChannelRowIntoView(kind.scrollKind, first - 1);
    }
  }
  L().position = next;
  L().start = next;
}

void ApplyRange(const SelectionKind& kind, bool except, bool active, u32 first, u32 last) {
  // Ranges may be typed backwards: 8 THRU 3 acts on 3 to 8. LastNumber below still takes the end
  // as typed, times ten, so it becomes 30 here.
  i16 a = static_cast<i16>(first);
  i16 b = static_cast<i16>(last);
  SortWordPair(&a, &b);
  const u16 lo = static_cast<u16>(a);
  const u16 hi = static_cast<u16>(b);
  // EXCEPT takes numbers out of the present selection, so no new one may be started in this
  // branch. Clearing the object ends the EXCEPT, and the next selection is an ordinary one.
  if (except) {
    (active ? kind.deselectActive : kind.deselect)(lo, hi);
    L().object = 0;
  } else {
    StartNewSelection(0);
    (active ? kind.selectActive : kind.select)(lo, hi);
  }
  LastNumber = static_cast<u16>(last * 10);
}

// What of a fixture a copy or exchange takes: every attribute, PARAM p or a family. -1
// while it is still typed, -2 when refused.
i16 ReadCopyWhat(i16& at, u8 type) {
  // `at` moves only when something was read, so on a refusal or a wait the caller still has the
  // old index. When neither PARAM nor a family stands there, nothing is consumed and every
  // attribute is meant.
  if (At(at) == kTokenParam) {
    i16 i = static_cast<i16>(at + 1);
    u32 p = 0;
    i16 digits = 0;
    while (digits < 2 && IsDigitWord(At(i))) {
      p = p * 10 + static_cast<u32>(At(i++));
      ++digits;
    }
    // Even after two digits the token behind must have arrived. A third digit is not read here:
    // PARAM 1 2 3 gives 12 and leaves the 3, which CopyOrExchange then refuses because it expects
    // ENTER.
    if (!Typed(i)) return -1;
    // p counts from 1 and is looked up in the order of this fixture type; an entry outside the
    // attributes means the type has nothing at that place.
    if (digits == 0 || p < 1 || p > 67 ||
        OrderEntry(type, static_cast<u8>(p - 1)) >= kFixtureAttributes) {
      ReportCommandError(static_cast<i16>(at + 1), kMsgNotAllowedHere);
      return -2;
    }
    at = i;
    return static_cast<i16>(p);
  }
  if (At(at) >= kTokenPosFamily && At(at) <= kTokenXtraFamily) {
    const i16 what = static_cast<i16>(kFamilyWhatBase + At(at) - kTokenPosFamily);
    ++at;
    return what;
  }
  return kEveryAttribute;
}

// n COPY [word] m [what] ENTER, or EXCHANGE.
void CopyOrExchange(const SelectionKind& kind, u32 from, i16 at) {
  // `from` has already passed kind.valid in ExecSelection, so from - 1 cannot wrap. The target is
  // checked only when a token follows its number, and nothing is copied before ENTER arrives.
  const bool exchange = At(at) == kTokenExchange;
  i16 i = static_cast<i16>(at + 1);
  if (At(i) == kind.token) ++i;
  if (!Typed(i)) return Wait();
  if (!IsNumberWord(At(i))) return ReportCommandError(i, kMsgNotAllowedHere);
  const Number to = ReadSelectionNumber(kind, i, false);
  if (to.state == Number::kRefused) return;
  if (to.state == Number::kTyping) return Wait();
  i = to.next;
  i16 what = kEveryAttribute;
  if (kind.token == kTokenFixture) {
    const u8 type = FixtureSlotOf(from - 1);
    // Both fixtures must share a type, since the PARAM number read next is looked up by that one
    // type.
    if (type != FixtureSlotOf(to.value - 1)) return ReportCommandError(i, kMsgFixtureTypesDiffer);
    what = ReadCopyWhat(i, type);
    if (what == -2) return;
    if (what == -1 || !Typed(i)) return Wait();
  }
  if (At(i) != kTokenEnter) return ReportCommandError(i, kMsgNotAllowedHere);
  const u16 a = static_cast<u16>(from);
  const u16 b = static_cast<u16>(to.value);
  if (kind.token == kTokenChannel) {
    (exchange ? ExchangeChannels : CopyChannel)(a, b);
  } else {
    (exchange ? ExchangeFixtureValues : CopyFixtureValues)(a, b, static_cast<u8>(what));
  }
  NumberObject = kind.token;
  L().position = static_cast<i16>(i + 1);
  L().start = L().position;
  // Marks the command as finished, so the next token starts afresh instead of extending this one.
  CommandFlags |= kCommandDone;
}

void FocusFirstFixture(bool wordTyped, u32 fixture) {
  // A focus that already has a type is kept. Otherwise a number typed behind the word or EXCEPT
  // takes the focus, while a bare number does so only on a screen that follows fixtures.
  if (GetFocusFixtureType() != 0xFF) return;
  if (!wordTyped && ScreenTable[CurrentScreen()].followFixture == 0) return;
  FocusFixture(static_cast<u16>(fixture));
}

void ExecSelection(const SelectionKind& kind) {
  CommandLineRecord& l = L();
  // The object already holds this kind's token when the selection stands behind EXCEPT; ApplyRange
  // clears it.
  const bool except = l.object == kind.token;
  i16 i = l.position;
  const bool word = At(i) == kind.token;
  if (except && !kind.anySelected()) {
    // The error is placed at EXCEPT itself when it stands directly before, so the word is not left
    // without its object.
    const i16 at = At(i - 1) == kTokenExcept ? static_cast<i16>(i - 1) : i;
    return ReportCommandError(at, kMsgNothingSelected);
  }
  if (word) ++i;
  l.mode = kind.token;
  if (!Typed(i)) return Wait();
  const i16 t = At(i);
  // FIXTURE THRU takes all, FIXTURE THRU THRU the active ones. The token behind is awaited because
  // a second THRU would change the meaning. A bare THRU without the word is refused further down.
  if (t == kTokenThru && word) {
    if (except) return ReportCommandError(i, kMsgNotAllowedHere);
    const bool active = At(i + 1) == kTokenThruThru;
    const i16 next = static_cast<i16>(i + (active ? 2 : 1));
    if (!Typed(next)) return Wait();
    StartNewSelection(0);
    kind.selectAll();
    if (active) kind.selectActive(1, kind.count());
    return AfterSelection(kind, word, 0, next);
  }
  // A lone point recalls the last selection. A point before a digit or a second point is left to
  // the number reading below.
  if (t == kTokenPoint && At(i + 1) != kTokenPoint && !IsDigitWord(At(i + 1))) {
    if (except) return ReportCommandError(i, kMsgNotAllowedHere);
    StartNewSelection(0);
    kind.reselectLast();
    return AfterSelection(kind, word, 0, static_cast<i16>(i + 1));
  }
  if (!IsNumberWord(t)) {
    if (except || !word) return ReportCommandError(i, kMsgNotAllowedHere);
    // CHANNEL followed by another command word: nothing to select.
    l.position = i;
    l.start = i;
    return;
  }
  // Digits are checked one by one only behind the word or EXCEPT; a bare number may belong to
  // something else until the next token shows that it is a selection.
  const Number first = ReadSelectionNumber(kind, i, word || except);
  if (first.state == Number::kRefused) return;
  if (kind.token == kTokenFixture && first.state == Number::kWhole) {
    FocusFirstFixture(word || except, first.value);
  }
  if (first.state == Number::kTyping) return Wait();
  i = first.next;
  const i16 after = At(i);
  if (after == kTokenThru) {
    i16 k = static_cast<i16>(i + 1);
    const bool active = At(k) == kTokenThruThru;
    if (active) ++k;
    if (!Typed(k)) return Wait();
    // The end may be left out: with 48 fixtures, FIXTURE 5 THRU ENTER runs from 5 to 48, and
    // AfterSelection takes the ENTER.
    u32 last = kind.count();
    i16 next = k;
    if (IsNumberWord(At(k))) {
      const Number second = ReadSelectionNumber(kind, k, word || except);
      if (second.state == Number::kRefused) return;
      if (second.state == Number::kTyping) return Wait();
      last = second.value;
      next = second.next;
    }
    // A range has no usage screen and is no copy source.
    const i16 behind = At(next);
    if (behind == kTokenExam || behind == kTokenCopy || behind == kTokenExchange) {
      return ReportCommandError(next, kMsgNotAllowedHere);
    }
    ApplyRange(kind, except, active, first.value, last);
    return AfterSelection(kind, word, first.value, next);
  }
  if (after == kTokenExam) {
    if (except) return ReportCommandError(i, kMsgNotAllowedHere);
    SetScreen(kind.usesScreen, static_cast<i16>(first.value));
    return;
  }
  if (after == kTokenCopy || after == kTokenExchange) {
    if (except) return ReportCommandError(i, kMsgNotAllowedHere);
    return CopyOrExchange(kind, first.value, i);
  }
  // A single number is a range with equal ends. The token that completed it is still unread and,
  // unless it is ENTER, is parsed next.
  ApplyRange(kind, except, false, first.value, first.value);
  AfterSelection(kind, word, first.value, i);
}

// A range's end for CUE n / GROUP n ... CALL: whole and valid, or missing.
struct RangeEnd {
  bool refused = false;
  bool typing = false;
  bool given = false;
  u32 value = 0;
  i16 next = 0;
};

RangeEnd ReadRangeEnd(const SelectionKind& kind, i16 at) {
  RangeEnd r;
  // With no number at `at`, all three flags stay false and next stays put, so the caller fills in
  // its own default and goes on from the same token.
  r.next = at;
  if (!IsNumberWord(At(at))) return r;
  const Number n = ReadSelectionNumber(kind, at, false);
  r.refused = n.state == Number::kRefused;
  r.typing = n.state == Number::kTyping;
  r.given = n.state == Number::kWhole;
  r.value = n.value;
  r.next = n.next;
  return r;
}

u32 FirstPatchedFixture() {
  // Skips leading fixtures without a usable type. When none is patched the result is 1, so first -
  // 1 in ExecCallRange still cannot wrap.
  for (u32 f = 1; f <= Fixtures(); ++f) {
    if (FixtureValid(f)) return f;
  }
  return 1;
}
u32 LastPatchedFixture() {
  for (u32 f = Fixtures(); f >= 1; --f) {
    if (FixtureValid(f)) return f;
  }
  return 1;
}

}  // namespace

void ExecChannelCommand() { ExecSelection(kChannels); }
void ExecFixtureCommand() { ExecSelection(kFixtures); }

void ExecCallRange(u16 number, u8 groupFlag) {
  CommandLineRecord& l = L();
  const bool fixtures = At(l.position) == kTokenFixture;
  const SelectionKind& kind = fixtures ? kFixtures : kChannels;
  i16 i = static_cast<i16>(l.position + 1);
  const RangeEnd a = ReadRangeEnd(kind, i);
  if (a.refused) return;
  if (a.typing) return Wait();
  i = a.next;
  // A missing start means the first patched fixture or channel 1. Without THRU the end equals the
  // start, so FIXTURE CALL takes one fixture, while FIXTURE THRU CALL runs from the first patched
  // to the last.
  u32 first = a.given ? a.value : (fixtures ? FirstPatchedFixture() : 1);
  u32 last = first;
  if (At(i) == kTokenThru) {
    const RangeEnd b = ReadRangeEnd(kind, static_cast<i16>(i + 1));
    if (b.refused) return;
    if (b.typing) return Wait();
    i = b.next;
    last = b.given ? b.value : (fixtures ? LastPatchedFixture() : kind.count());
  }
  i16 what = kEveryAttribute;
  if (fixtures) {
    // The type is that of the start as typed, before sorting: for 8 THRU 3 PARAM 4 it is fixture 8
    // that decides whether PARAM 4 exists.
    what = ReadCopyWhat(i, FixtureSlotOf(first - 1));
    if (what == -2) return;
    if (what == -1) return Wait();
  }
  if (!Typed(i)) return Wait();
  // Nothing has been selected or called up to here, so a token other than CALL can be handed on
  // without undoing anything.
  if (At(i) != kTokenCall) return ExecTrailingMacro(i);
  CommandFlags |= kReplaceSelection;
  StartNewSelection(0);
  i16 lo = static_cast<i16>(first);
  i16 hi = static_cast<i16>(last);
  SortWordPair(&lo, &hi);
  // Must come before the time is read: changing from another kind below 6 forgets its TIME n, and
  // asking first could use a time typed for an earlier object. Without a typed time the Editor's
  // own applies.
  SetCommandObjectKind(groupFlag != 0 ? kObjectKindGroupCall : kObjectKindCueCall);
  const i16 time = CommandTimeOr(static_cast<i16>(EditorTime()));
  const u32 record = groupFlag != 0 ? FindGroup(number) : FindCue(number);
  // A number with no stored record calls nothing, yet the command still completes and the parse
  // moves on behind CALL.
  if (record != 0) {
    const u32 channels =
        Load32(record + (groupFlag != 0 ? kGroupChannelListField : kCueChannelListField));
    const u32 attributes =
        Load32(record + (groupFlag != 0 ? kGroupAttributeListField : kCueAttributeListField));
    if (fixtures) {
      CallFixtureLevels(static_cast<u8>(what), static_cast<u16>(lo), static_cast<u16>(hi),
                        attributes, time);
    } else {
      CallChannelLevels(channels, static_cast<u16>(lo), static_cast<u16>(hi), time);
    }
  }
  StepWithinSelection = 0;
  l.position = static_cast<i16>(i + 1);
  l.start = l.position;
  CommandFlags |= kDonePlus;
  LastNumber = number;
  // Bare numbers typed next address cues or groups again, not the channels or fixtures named in
  // the range.
  NumberObject = groupFlag != 0 ? kTokenGroup : kTokenCue;
}

}  // namespace zn
