// The parse loop and the clauses that act on the Editor directly: levels, value steps and
// wheel turns, families, PARAM, PART, HOME, TIME, TEST, RESCUE, REC, FLIP, WHEEL, BANKS
// and the crossfader options. Objects go to their executors (command/executors.h).
#include "command/parser.h"
#include "core/message_numbers.h"

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/option_popups.h"
#include "command/wheel_page.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "engine/scratch.h"
#include "screens/cue_list_screen.h"
#include "screens/list_window_strip.h"
#include "screens/screen_services.h"
#include "ui/beeper.h"
#include "ui/input_fields.h"
#include "screens/list_window_strip.h"
#include "ui/messages.h"
#include "ui/redraw.h"

namespace zn {

namespace {

// Runs the command line word by word and carries out the clauses that act on the Editor, masters
// and settings; object words go on to their executors. ExecuteCommandLine starts at the line's
// start and calls Dispatch until the line is used up or a clause makes no progress. A finished
// clause moves position and start behind itself, while a waiting one leaves start, so the whole
// clause is read again when more words arrive. Line, flags, time and current parameter are shared
// state that one clause leaves for the next.
constexpr u8 kNoType = 0xFF;
constexpr u16 kFullLevel = 0xFFFF;
constexpr u8 kObjectKindTest = 1;
constexpr u8 kObjectKindHome = 2;
constexpr u8 kObjectKindRescue = 5;
constexpr u8 kObjectKindTime = 6;
constexpr u8 kAttributeCount = 67;
// Assignment kinds of a master: 2..7 groups (even) and cues (odd), 8 and 9 effects, 10 a
// cue list.
constexpr u8 kMasterKindFirstContent = 2;
constexpr u8 kMasterKindFirstEffect = 8;
constexpr u8 kMasterKindCueList = 10;
// The built-in palettes of each family, POS DIM COL GOB BEAM XTRA.

// Family codes of SelectFamily and HomeFamily by family token order (POS DIM COL GOB BEAM
// XTRA).
constexpr u8 kFamilyCodes[6] = {1, 6, 2, 3, 4, 5};

CommandLineRecord& L() { return CommandLine; }

i16 At(i32 index) { return CommandWordAt(index); }
bool Typed(i32 index) { return CommandWordTyped(index); }
// A value travels as one word, offset by kValueWordBase. HasValue must hold first, since a token
// word would give a meaningless number.
i32 ValueAt(i32 index) { return At(index) - kValueWordBase; }
bool HasValue(i32 index) { return Typed(index) && !IsTokenWord(At(index)); }

void Wait() { WaitForMoreTokens(); }
// Moving start along with position is what makes the clause final: the next run begins behind it.
// The flags are added to those already set.
void Complete(i16 next, u16 flags) {
  L().position = next;
  L().start = next;
  CommandFlags |= flags;
}
void Refuse(i16 at, u16 message) { ReportCommandError(at, message); }
// The line is cut at the token without a message.
void Cut(i16 at) {
  CommandLineRecord& l = L();
  // A position at or behind the end changes nothing, so a cut cannot lengthen the line.
  if (at < l.count) l.count = at;
  if (l.start > l.count) l.start = l.count;
}

bool FocusType() { return GetFocusFixtureType() != kNoType; }
u8 Focus() { return GetFocusFixtureType(); }

// Position stays as it is, so the word that slides into the gap is dispatched next. The shorter
// count tells ExecuteCommandLine that there was progress.
void RemoveWord(i16 at) {
  CommandLineRecord& l = L();
  for (i16 i = at; i + 1 < l.count; ++i) l.tokens[i] = l.tokens[i + 1];
  --l.count;
}

// The level a value clause gives, read from `at` (the token behind @).
enum class Read { kWait, kError, kValue, kLast };
// The defaults mean "wait", so ReadLevel returns the untouched record when words are missing. next
// is valid for kValue and kLast, wrong for kError.
struct LevelRead {
  Read result = Read::kWait;
  i32 value = 0;
  i16 next = 0;   // the token behind the clause
  i16 wrong = 0;  // the offending token
};

// Accepts FULL, a point, two percent digits, or OPTIONS with a raw level of 0 to 255. Values are
// 16 bits wide with the level in the high byte, so raw 127 gives 32512.
LevelRead ReadLevel(i16 at) {
  LevelRead r;
  const i16 w = At(at);
  if (!Typed(at)) return r;
  if (w == kTokenFull) return {Read::kValue, kFullLevel, static_cast<i16>(at + 1), 0};
  // The point has no number of its own. It returns kLast with -1, which LevelClause passes on to
  // SetSelectionLevel for channels and dimmers and refuses for a parameter.
  if (w == kTokenPoint) return {Read::kLast, -1, static_cast<i16>(at + 1), 0};
  if (IsDigitWord(w)) {
    if (!Typed(at + 1)) return r;
    if (!IsDigitWord(At(at + 1))) return {Read::kError, 0, 0, static_cast<i16>(at + 1)};
    const u32 percent = static_cast<u32>(w * 10 + At(at + 1));
    return {Read::kValue, PercentToLevel(percent) * 256, static_cast<i16>(at + 2), 0};
  }
  if (w == kTokenOptions) {
    i16 i = static_cast<i16>(at + 1);
    i32 raw = 0;
    i16 digits = 0;
    while (digits < 3 && Typed(i) && IsDigitWord(At(i))) {
      raw = raw * 10 + At(i);
      ++digits;
      ++i;
    }
    // Three digits end the level by themselves. With one or two, the next word must be ENTER: 4 5
    // ENTER is level 45, and OPTIONS followed directly by ENTER is an error.
    if (digits < 3) {
      if (!Typed(i)) return r;
      if (digits == 0 || At(i) != kTokenEnter) return {Read::kError, 0, 0, i};
      ++i;  // ENTER ends a short raw level
    }
    // Two digits reach 99 at most, so this concerns three-digit entries such as 300; i - 1 is the
    // last digit, where the error is shown.
    if (raw > 255) return {Read::kError, 0, 0, static_cast<i16>(i - 1)};
    return {Read::kValue, raw * 256, i, 0};
  }
  return {Read::kError, 0, 0, at};
}

// A level clause's value for PARAM n: parameter 0 the dimmers, 1 and 2 the position pair,
// 3 and up the focus type's parameter.
void SetParameterValue(u8 parameter, u16 value) {
  if (parameter == 0) {
    SetFixtureDimmers(value);
  } else if (parameter <= 2) {
    SetSelectedAttribute(parameter, value);
  } else {
    SetTypeParameter(parameter, value);
  }
}

void LevelClause() {
  CommandLineRecord& l = L();
  // ParamClause leaves the parameter in currentParameter, so an @ that follows PARAM n sets that
  // parameter instead of the intensity.
  const bool parameterForm = FocusType() && l.currentParameter != kNoCurrentParameter;
  if (!parameterForm && !AnyChannelSelected(0) && (!FocusType() || !SelectionHasDimmer(0))) {
    Refuse(l.position, kMsgNothingSelected);
    return;
  }
  ReuseLastSelection();
  // Position is read after ReuseLastSelection, because that call may move the command along the
  // line.
  const i16 at = l.position;
  const LevelRead r = ReadLevel(static_cast<i16>(at + 1));
  if (r.result == Read::kWait) return Wait();
  if (r.result == Read::kError || (parameterForm && r.result == Read::kLast)) {
    Refuse(r.result == Read::kLast ? static_cast<i16>(at + 1) : r.wrong, kMsgNotAllowedHere);
    return;
  }
  if (parameterForm) {
    // A full level is 0xFFFF, and anything above is held there before the value is narrowed to 16
    // bits.
    SetParameterValue(static_cast<u8>(l.currentParameter),
                      static_cast<u16>(r.value > kFullLevel ? kFullLevel : r.value));
  } else {
    SetSelectionLevel(r.value);
    if (FocusType()) SelectDimmerWheelPage();
  }
  Complete(r.next, kValueDone);
}

// Channels, or a focus type with a dimmer in the selection, give the level wheels something to act
// on.
bool IntensityToMove() { return AnyChannelSelected(0) || (FocusType() && SelectionHasDimmer(0)); }

void StepClause(i16 token) {
  CommandLineRecord& l = L();
  const i16 at = l.position;
  // Step up and step down stand alone as one word; the other steps and wheel turns are followed by
  // a value word.
  const bool carriesValue = token != kTokenStepUp && token != kTokenStepDown;
  if (carriesValue && !Typed(at + 1)) return Wait();
  if (carriesValue && !HasValue(at + 1))
    return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  const i32 v = carriesValue ? ValueAt(at + 1) : 0;
  // What matters later is the distance next - at. If reusing the selection moves the command from
  // word 0 to word 3, a two-word clause ends at 5, not at 2.
  const i16 next = static_cast<i16>(at + (carriesValue ? 2 : 1));
  switch (token) {
    case kTokenPercentStep:
      if (!IntensityToMove()) return Refuse(at, kMsgNothingSelected);
      ReuseLastSelection();
      SelectDimmerWheelPage();
      MoveLevelWheel(v, 1);
      break;
    case kTokenLevelStep:
      // A level step with nothing to move is cut from the line silently, while the percent step
      // above reports an error.
      if (!IntensityToMove()) return Cut(at);
      ReuseLastSelection();
      SelectDimmerWheelPage();
      MoveLevelBySteps(v);
      break;
    case kTokenStepUp:
    case kTokenStepDown:
      if (!FocusType()) return Refuse(at, kMsgNothingSelected);
      ReuseLastSelection();
      StepEditedAttribute(token == kTokenStepUp ? 1 : 0, CommandTimeOr(0));
      break;
    case kTokenAttribute1Step:
    case kTokenAttribute2Step:
      if (!FocusType() || !SelectionHasPosition()) return Cut(at);
      ReuseLastSelection();
      MovePositionWheel(static_cast<u8>(token - kTokenAttribute1Step + 1), v);
      break;
    default:  // wheels 1..3
      if (!FocusType()) return Cut(at);
      // A wheel that has nothing to turn also leaves the line without a message.
      if (!TurnCommandWheel(static_cast<u8>(token - kTokenWheel1Turn), v, CommandTimeOr(0))) return Cut(at);
      break;
  }
  // The clause may have moved the command behind the kept selection.
  Complete(static_cast<i16>(l.position + (next - at)), kValueDone);
}

void PageWheelClause() {
  CommandLineRecord& l = L();
  if (!FocusType()) return Cut(l.position);
  const i16 rewritten = PageWheelToken();
  if (rewritten < 0) return Cut(l.position);
  // The word is replaced in place and position stays. ExecuteCommandLine sees no movement but
  // recognises the wheel word and dispatches it again, now to StepClause.
  l.tokens[l.position] = rewritten;
}

void FamilyClause(i16 token) {
  CommandLineRecord& l = L();
  const i16 at = l.position;
  // Without a focus type DIM alone makes sense, since channels have intensity too. Any other
  // family word is dropped and the line goes on with the next word.
  if (!FocusType() && token != kTokenDimFamily) return RemoveWord(at);
  l.mode = token;
  if (!Typed(at + 1)) return Wait();
  const u8 family = static_cast<u8>(token - kTokenPosFamily);
  const u8 code = kFamilyCodes[family];
  switch (At(at + 1)) {
    case kTokenAt: {
      i16 i = static_cast<i16>(at + 2);
      u16 n = 0;
      i16 digits = 0;
      // Up to two digits are taken and ENTER must close them, so 1 is not mistaken for the start
      // of 12.
      while (digits < 2 && IsDigitWord(At(i))) {
        n = static_cast<u16>(n * 10 + At(i));
        ++digits;
        ++i;
      }
      if (!Typed(i)) return Wait();
      if (digits == 0 || At(i) != kTokenEnter) return Refuse(i, kMsgNotAllowedHere);
      if (n < 1 || n > kBuiltInPaletteChoices[family])
        return Refuse(static_cast<i16>(at + 2), kMsgNotAllowedHere);
      // The palette wheel is set in steps of 8 to match the recalled choice; palette 3 puts it at
      // 24.
      SetPaletteWheel(family, static_cast<u16>(n * 8));
      RecallPalette(n, family, CommandTimeOr(0));
      return Complete(static_cast<i16>(i + 1), kDonePlus);
    }
    case kTokenEnter:
      SelectFamily(code);
      return Complete(static_cast<i16>(at + 2), kDonePlus);
    case kTokenRelease:
      SelectFamily(code);
      ReleaseSelection(0);
      return Complete(static_cast<i16>(at + 2), kDonePlus);
    case kTokenHome: {
      const i16 time = CommandTimeOr(0);
      HomeFamily(code, time);
      // Channels have no fixture family, so DIM HOME has to home them separately.
      if (token == kTokenDimFamily) HomeChannels(time);
      return Complete(static_cast<i16>(at + 2), kDonePlus);
    }
    default:
      return RemoveWord(at);
  }
}

void HomeClause() {
  const i16 at = L().position;
  if (!FocusType() && !AnyChannelSelected(0)) return Refuse(at, kMsgNothingSelected);
  // The kind is set before the time is read: a time typed for this command survives, one left from
  // another kind does not.
  SetCommandObjectKind(kObjectKindHome);
  const i16 time = CommandTimeOr(0);
  HomeFamily(0, time);
  HomeChannels(time);
  Complete(static_cast<i16>(at + 1), kDonePlus);
}

// Whether PARAM n names a parameter of the focus type: 1 the dimmer, 2 and 3 the position
// pair, above 3 an attribute of the type's channel order.
bool ParameterExists(u8 n) {
  // PARAM numbers start at 1. The number 0 is the control list, which ParamClause handles before
  // it asks here.
  if (n < 1 || n > kAttributeCount) return false;
  if (n == 1) return SelectionHasDimmer(1);
  if (n <= 3) return SelectionHasPosition();
  return OrderEntry(Focus(), static_cast<u8>(n - 1)) < kFixtureAttributes;
}

void ParamClause() {
  CommandLineRecord& l = L();
  const i16 at = l.position;
  if (!FocusType()) return Refuse(at, kMsgNothingSelected);
  // The parameter pop-ups show the focus type, with the lamp commands while it is the
  // selection's own.
  const u16 first = FirstSelectedFixture();
  // Without a selected fixture there is no slot to look up, and the special value keeps the lamp
  // commands off the pop-up.
  ParamPopupState.selectionType = first == kNoSelectedFixture ? kNoPopupSelection : FixtureSlotOf(first);
  ParamPopupState.shownType = Focus();
  // The pop-up state is filled before this wait, so the list drawn while PARAM stands alone
  // already shows the right type.
  if (!Typed(at + 1)) return Wait();
  if (At(at + 1) == kTokenEnter) {
    SelectFamily(0);
    return Complete(static_cast<i16>(at + 2), kDonePlus);
  }
  if (!IsDigitWord(At(at + 1))) return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  i16 i = static_cast<i16>(at + 1);
  u8 n = static_cast<u8>(At(i++));
  if (IsDigitWord(At(i))) n = static_cast<u8>(n * 10 + At(i++));
  const bool twoDigits = i - at == 3;
  // The pop-up counts from 0, so PARAM 4 is stored as 3, while PARAM 0 selects the control list.
  ParamPopupState.parameter = n == 0 ? kControlListParameter : static_cast<u8>(n - 1);
  // The lamp commands need neither @ nor ENTER and run on the second digit. They must be taken
  // here, as the parameter check below would refuse numbers above kAttributeCount.
  if (twoDigits && n >= 91 && n <= 93) {
    SendFixtureControl(n);
    return Complete(i, kDonePlus);
  }
  if (!Typed(i)) return Wait();
  if (n == 0) {
    // PARAM 0 @ d d: a fixture control of the focus type.
    if (At(i) != kTokenAt) return Refuse(i, kMsgNotAllowedHere);
    if (!Typed(i + 2)) return Wait();
    if (!IsDigitWord(At(i + 1)) || !IsDigitWord(At(i + 2)))
      return Refuse(static_cast<i16>(i + 1), kMsgNotAllowedHere);
    // Both digits are needed, so control 7 is typed 0 7, and the number must lie below the focus
    // type's control count.
    const u8 control = static_cast<u8>(At(i + 1) * 10 + At(i + 2));
    if (control >= FocusTypeControlCount())
      return Refuse(static_cast<i16>(i + 1), kMsgNotAllowedHere);
    SendFixtureControl(control);
    return Complete(static_cast<i16>(i + 3), kDonePlus);
  }
  if (!ParameterExists(n)) return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  const i16 follow = At(i);
  if (follow == kTokenFlip) {
    // FLIP is allowed for the position pair: PARAM 2 passes 1 and PARAM 3 passes 2.
    if (n != 2 && n != 3) return Refuse(i, kMsgNotAllowedHere);
    FlipFixtures(static_cast<u8>(n - 1));
    return Complete(static_cast<i16>(i + 1), kDonePlus);
  }
  KeepFocusTypeSelected();
  // This outlasts the clause, which is how the level clause finds the parameter.
  l.currentParameter = static_cast<i16>(n - 1);
  SelectFixtureAttribute(static_cast<u8>(n - 1));
  SelectParameterWheelPage(static_cast<u8>(n - 1));
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  if (follow == kTokenHome) {
    HomeSelectedAttributes();
    return Complete(static_cast<i16>(i + 1), kDonePlus);
  }
  // PARAM n is taken; ENTER after it is consumed, and a following @ sets the parameter.
  if (follow == kTokenEnter) ++i;
  // Position and start move on without raising a done flag, because PARAM n has only chosen the
  // parameter and the level may still follow.
  l.position = i;
  l.start = i;
}

void PartClause() {
  const i16 at = L().position;
  // Three forms are read: PART d, kTokenPartPart d, and PART kTokenPartPart d. The last has its
  // digit one word later, and the last two set the Editor's parts instead of the selection's.
  const bool templates = At(at) == kTokenPartPart || At(at + 1) == kTokenPartPart;
  const i16 digit =
      static_cast<i16>(At(at) == kTokenPart && At(at + 1) == kTokenPartPart ? at + 2 : at + 1);
  if (!Typed(digit)) return Wait();
  if (!IsDigitWord(At(digit))) return Refuse(digit, kMsgNotAllowedHere);
  const u8 n = static_cast<u8>(At(digit));
  if (!templates) {
    SetSelectionPart(n);
  } else {
    // Digit 7 is accepted while the top bit of the part mode is clear. With the bit set it is
    // refused, as are 8 and 9.
    const bool toPart = n == 7 && (GetPartMode() & 0x80) == 0;
    if (n > 7 || (n == 7 && !toPart)) return Refuse(digit, kMsgValueNotAllowed);
    SetEditorParts(n);
  }
  Complete(static_cast<i16>(digit + 1), kDonePlus);
}

void AssignClause(u8 crossfader) {
  const i16 at = L().position;
  if (!Typed(at + 1)) return Wait();
  const i16 n = At(at + 1);
  // Digits 0 to 3 set this crossfader and 6 to 9 set both, so 4 and 5 have no meaning.
  if (!IsDigitWord(n) || n == 4 || n == 5)
    return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  const bool both = n >= 6;
  // For example, 8 becomes option 2 for both crossfaders, and each gets SetCrossfaderSplit with 0;
  // 3 becomes option 3 for one crossfader with split 1.
  const u8 option = static_cast<u8>(both ? n - 6 : n);  // 0 hold off, 1 on, 2 dipless, 3 split
  for (u8 x = 0; x < 2; ++x) {
    if (!both && x != crossfader) continue;
    if (option <= 1) {
      SetCrossfaderHold(x, option);
    } else {
      SetCrossfaderSplit(x, static_cast<u8>(option - 2));
    }
  }
  Complete(static_cast<i16>(at + 2), kCommandDone);
}

void TimeClause() {
  CommandLineRecord& l = L();
  i16 next = static_cast<i16>(l.position + 1);
  i32 tenths = 0;
  const u8 result = ReadNumberToken(&next, &tenths);
  if (result == 0) {
    if (!Typed(l.position + 1)) return Wait();
    return ExecTrailingMacro(static_cast<i16>(l.position + 1));
  }
  // The number is whole only once another token follows it.
  if (!Typed(next)) return Wait();
  SetCommandObjectKind(kObjectKindTime);
  // The cap keeps the time positive in 16 bits, since a negative CommandTime means that none was
  // given.
  CommandTime = static_cast<i16>(tenths > 0x7fff ? 0x7fff : tenths);
  // Start stays on TIME. If the command that follows has to wait, the next run reads the time
  // again before it reaches that command.
  l.position = next;
}

void TestClause() {
  const i16 at = L().position;
  SetCommandObjectKind(kObjectKindTest);
  const i16 time = CommandTimeOr(static_cast<i16>(EditorTime()));
  const bool raised = CallSelectionFull(time);
  // Between the two inversions everything outside the selection is released. The second one
  // restores the selection, which is left as the sole content called.
  InvertSelection();
  ReleaseSelection(0);
  InvertSelection();
  L().pendingNumber = 0;
  Complete(static_cast<i16>(at + 1), kDonePlus);
  const bool stepOn = TestStepFlag != 0 && !raised;
  // The flag is cleared before TEST is appended below, so the repeated TEST cannot step on again
  // and the search moves one item at most.
  TestStepFlag = 0;
  if (!stepOn) return;
  // The TEST key found nothing to raise: the next item is tested instead.
  NextKey(1);
  // Appended after Complete, so it stands as a new clause behind the finished one and is run by
  // the same loop.
  AppendToken(kTokenTest);
}

void RescueClause() {
  const i16 at = L().position;
  // The digits typed so far are checked even while the command waits, so a wrong word is refused
  // at once and not when the third one arrives.
  if (!Typed(at + 3)) {
    if (Typed(at + 1) && !IsDigitWord(At(at + 1)))
      return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
    if (Typed(at + 2) && !IsDigitWord(At(at + 2)))
      return Refuse(static_cast<i16>(at + 2), kMsgNotAllowedHere);
    return Wait();
  }
  if (!IsDigitWord(At(at + 1)) || !IsDigitWord(At(at + 2)))
    return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  const u32 record = FindScratchMemory(static_cast<u32>(At(at + 1) * 10 + At(at + 2)));
  if (record == 0)
    return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  const u32 channels = Load32(record + kScratchChannelListField);
  const u32 attributes = Load32(record + kScratchAttributeListField);
  const u32 shapes = Load32(record + kScratchShapeListField);
  const u32 parts = Load32(record + kScratchPartTableField);
  const i16 what = At(at + 3);
  // ENTER just selects what the memory holds. CALL and TEST also bring back its values, using the
  // Editor's time when none was typed.
  if (what == kTokenEnter) {
    StartNewSelection(1);
    SetCommandObjectKind(kObjectKindRescue);
    SelectObjectContents(channels, attributes, shapes, 0);
    return Complete(static_cast<i16>(at + 4), kCommandDone);
  }
  if (what != kTokenCall && what != kTokenTest)
    return Refuse(static_cast<i16>(at + 3), kMsgNotAllowedHere);
  // TEST empties the Editor first, so the recalled memory stands alone; CALL adds it to what is
  // there.
  if (what == kTokenTest) ClearEditor(0);
  CommandFlags |= kReplaceSelection;
  StartNewSelection(1);
  SetCommandObjectKind(kObjectKindRescue);
  CallObjectContents(channels, attributes, shapes, parts,
                     CommandTimeOr(static_cast<i16>(EditorTime())));
  Complete(static_cast<i16>(at + 4), kDonePlus);
}

// A cleared record has token 0 and equal numbers, which is the state RecClause reads as "no
// target".
void ForgetUpdateTarget() {
  UpdateTarget = UpdateTargetRecord{};
  SetKeyLed(kUpdateTargetLed, kLedOff);
}

void RecClause() {
  CommandLineRecord& l = L();
  const i16 at = l.position;
  // A copy is kept because the branches below clear the shared record.
  const UpdateTargetRecord target = UpdateTarget;
  if (target.token == 0 && target.endNumber == target.startNumber) {
    // A bare REC records the next free cue.
    if (!MakeRoomOnLine(1)) return;
    // REC becomes CUE REC with the position unchanged. The longer line counts as progress, so the
    // loop dispatches CUE next.
    l.tokens[at] = kTokenCue;
    l.tokens[l.count++] = kTokenRec;
    return;
  }
  // A single target is recorded by writing the whole command it stands for, such as CUE 5 REC, and
  // running its executor directly on the new words.
  if (target.endNumber == target.startNumber) {
    l.count = at;
    if (!MakeRoomOnLine(9)) return;
    l.tokens[l.count++] = static_cast<i16>(target.token);
    AppendNumberTokens(target.startNumber, 0);
    l.tokens[l.count++] = kTokenRec;
    l.position = at;
    // Posing as the confirmed REC key keeps the executor from asking about overwriting. It must be
    // cleared after the call, or the next record would skip its question too.
    g_Messages.confirmHandler = RecKey;
    if (target.token == kTokenCue) {
      ExecCueCommand();
    } else if (target.token == kTokenGroup) {
      ExecGroupCommand();
    } else {
      ExecPaletteCommand();
    }
    g_Messages.confirmHandler = nullptr;
    ForgetUpdateTarget();
    ClearEditor(0);
    if (ExamFlag != 0) ExamReset();
    return;
  }
  // REC a b REC merges the Editor into the range.
  if (!Typed(at + 1)) return Wait();
  const i16 a = At(at + 1);
  // The first digit picks the base flag and must be 1 to 3; the second may also be 0.
  if (a < 1 || a > 3) return Refuse(static_cast<i16>(at + 1), kMsgNotAllowedHere);
  if (!Typed(at + 2)) return Wait();
  const i16 b = At(at + 2);
  if (b < 0 || b > 3) return Refuse(static_cast<i16>(at + 2), kMsgNotAllowedHere);
  if (!Typed(at + 3)) return Wait();
  if (At(at + 3) != kTokenRec) return Refuse(static_cast<i16>(at + 3), kMsgNotAllowedHere);
  constexpr u8 kBaseFlags[4] = {0, 0x01, 0x02, 0x04};
  u8 flags = kBaseFlags[a];
  // The second digit adds two independent flags: 0 gives 0x10, 1 gives both, 2 gives neither and 3
  // gives 0x08. REC 2 1 REC therefore merges with 0x02 + 0x08 + 0x10 = 0x1A.
  if (b == 1 || b == 3) flags |= 0x08;
  if (b == 0 || b == 1) flags |= 0x10;
  ShowErrorLine("      WAIT...");
  const bool cue = target.token == kTokenCue;
  // Modes 0 to 5 are the palette families in RecordPalette, so cues and groups use 6 and 7.
  const u32 image = BuildEditorLevelImage(cue ? 6 : 7, flags);
  const bool failed = cue ? MergeIntoCue(target.startNumber, target.endNumber, image, flags)
                          : MergeIntoGroup(target.startNumber, target.endNumber, image, flags);
  if (failed) StartBeeps(1);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMessageLine);
  ForgetUpdateTarget();
  ClearEditor(0);
  Complete(static_cast<i16>(at + 4), kCommandDone);
}

void FlipClause() {
  const i16 at = L().position;
  if (!FocusType() || !SelectionHasPosition()) return Refuse(at, kMsgNothingSelected);
  FlipFixtures(3);
  Complete(static_cast<i16>(at + 1), kDonePlus);
}

void WheelClause() {
  const i16 at = L().position;
  if (!FocusType()) return Refuse(at, kMsgNothingSelected);
  SyncWheelsToSelection(CommandTimeOr(0));
  Complete(static_cast<i16>(at + 1), kDonePlus);
}

void BanksClause() {
  const i16 at = L().position;
  if (!Typed(at + 1)) return Wait();
  const i16 n = At(at + 1);
  if (!IsDigitWord(n) || n > 8) return ExecTrailingMacro(static_cast<i16>(at + 1));
  // The old mode is saved before the new one overwrites it.
  Store8(kSettingPreviousBankMode, BankMode());
  Store8(kSettingBankMode, static_cast<u8>(n));
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  Complete(static_cast<i16>(at + 2), kDonePlus);
}

// OPTIONS M n: what the master holds in the ListWindow, or its cue list.
void OptionsClause() {
  const i16 at = L().position;
  if (!Typed(at + 1)) return Wait();
  if (At(at + 1) != kTokenMaster) return ExecTrailingMacro(static_cast<i16>(at + 1));
  if (!Typed(at + 2)) return Wait();
  const i32 master = At(at + 2) - kValueWordBase;
  // A token word is not a master number, and subtracting the base from it could still land in the
  // valid range, so both tests are needed.
  if (IsTokenWord(At(at + 2)) || master < 0 || master >= MasterCount()) {
    return Refuse(static_cast<i16>(at + 1), kMsgMasterContents);
  }
  const u32 record = MasterOffset(static_cast<u32>(master));
  const u8 kind = Load8(record + kMasterKindField);
  if (kind < kMasterKindFirstContent || kind > kMasterKindCueList) {
    return Refuse(static_cast<i16>(at + 1), kMsgMasterContents);
  }
  if (kind == kMasterKindCueList) {
    OpenCueListOfMaster(static_cast<u8>(master));
    return;
  }
  const bool effect = kind >= kMasterKindFirstEffect;
  // Among kinds 2 to 7 the even ones are groups: 4 opens a group, 5 a cue, and 8 or 9 an effect,
  // whose number is read from a field of its own.
  const bool group = !effect && kind % 2 == 0;
  ListWindow.state = kListWindowActive;
  ListWindow.kind = effect ? kTokenEffect : (group ? kTokenGroup : kTokenCue);
  ListWindow.number = Load16(record + (effect ? kMasterEffectNumberField : kMasterNumberField));
  ListWindow.index = ListIndexOfNumber(ListWindow.number);
  ListWindow.masterFlag = 0;
  ListWindow.view = kListViewObjects;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  RefreshListWindow();
  g_ScreenHooks.MouseHook = OnMouseClick;
  Complete(static_cast<i16>(at + 3), kCommandDone);
}

void ExceptClause() {
  CommandLineRecord& l = L();
  if (l.mode != kTokenChannel && l.mode != kTokenFixture)
    return Refuse(l.position, kMsgNotAllowedHere);
  // NumberClause looks at this, so the digits behind EXCEPT go to the channel or fixture executor
  // whatever NumberObject says. Start is not moved, which keeps the exception part of the clause
  // being typed.
  l.object = l.mode;
  ++l.position;
  if ((CommandFlags & kReplaceSelection) != 0) {
    CommandFlags &= static_cast<u16>(~(kReplaceSelection | kCommandRestart));
  }
}

// The executor of an object that digits can address; channels for any other.
void ExecNumberedObject(i16 object) {
  switch (object) {
    case kTokenFixture:
      return ExecFixtureCommand();
    case kTokenCue:
      return ExecCueCommand();
    case kTokenGroup:
      return ExecGroupCommand();
    default:
      return ExecChannelCommand();
  }
}

// Digits continue the object after EXCEPT, or address the NumberObject.
void NumberClause() {
  // ExecuteCommandLine resets object to 0 on each run, so it is set here when EXCEPT came earlier
  // in the same run.
  const i16 object = L().object;
  ExecNumberedObject(object == kTokenChannel || object == kTokenFixture ? object : NumberObject);
}

// Number words, word ranges and word classes are tested before the switch, so a new word that
// falls into one of them does not reach a case of its own. Every clause works from l.position; the
// word is handed over where one clause serves several.
void Dispatch() {
  CommandLineRecord& l = L();
  const i16 w = l.tokens[l.position];
  if (IsNumberWord(w)) return NumberClause();
  if (w >= kTokenPosFamily && w <= kTokenXtraFamily) return FamilyClause(w);
  if (w >= kTokenPosPalette && w <= kTokenXtraPalette) return ExecPaletteCommand();
  if ((TokenClass(static_cast<u16>(w)) & kClassShape) != 0) return ExecShapeCommand();
  if ((TokenClass(static_cast<u16>(w)) & kClassLoad) != 0) return ExecLoadCommand();
  if (w >= kTokenPercentStep && w <= kTokenWheel3Turn) return StepClause(w);
  switch (w) {
    case kTokenChannel:
    case kTokenFixture:
    case kTokenCue:
    case kTokenGroup:
      return ExecNumberedObject(w);
    case kTokenEffect:
      return ExecEffectCommand();
    case kTokenPage:
      return ExecPageCommand();
    case kTokenMacro:
      return ExecMacroCommand();
    case kTokenExcept:
      return ExceptClause();
    case kTokenAt:
      return LevelClause();
    case kTokenStepUp:
    case kTokenStepDown:
      return StepClause(w);
    case kTokenPageWheelTurn:
      return PageWheelClause();
    case kTokenInvert:
      InvertSelection();
      return Complete(static_cast<i16>(l.position + 1), kCommandDone);
    case kTokenRelease:
    case kTokenReleaseNow:
      ReleaseSelection(w == kTokenRelease ? 0 : 1);
      return Complete(static_cast<i16>(l.position + 1), kCommandDone);
    case kTokenHome:
      return HomeClause();
    case kTokenParam:
      return ParamClause();
    case kTokenPart:
    case kTokenPartPart:
      return PartClause();
    case kTokenModify:
      return ExecModifyCommand();
    case kTokenExam:
      return ExecExamCommand();
    case kTokenDelete:
      return ExecDeleteCommand();
    case kTokenEnter:
    case kTokenCall:
      return ExecEnterCommand();
    case kTokenAssign:
    case kTokenAssignY:
      return AssignClause(w == kTokenAssign ? 0 : 1);
    case kTokenRec:
      return RecClause();
    case kTokenTime:
      return TimeClause();
    case kTokenTest:
      return TestClause();
    case kTokenRescue:
      return RescueClause();
    case kTokenFlip:
      return FlipClause();
    case kTokenWheel:
      return WheelClause();
    case kTokenBanks:
      return BanksClause();
    case kTokenOptions:
      return OptionsClause();
    // A word with no clause of its own is handed to ExecTrailingMacro.
    default:
      return ExecTrailingMacro(l.position);
  }
}

}  // namespace

void SetCommandObjectKind(u16 kind) {
  // A time is kept while the current kind is TIME, which is 6 and so not below the limit. TIME 5
  // HOME therefore homes in that time, and a later TEST, being another kind than HOME, starts with
  // none.
  if (CurrentObjectKind < kObjectKindTime && CurrentObjectKind != kind) CommandTime = -1;
  SetObjectKind(kind);
}

// A typed time of 0 is valid and wins over the fallback; a negative value means that there is
// none.
i16 CommandTimeOr(i16 otherwise) { return CommandTime >= 0 ? CommandTime : otherwise; }

void ExecuteCommandLine() {
  CommandLineRecord& l = L();
  // Counters outside the line's room are repaired before any word is read, a bad count by emptying
  // the line and a bad start by moving it to the end.
  if (l.count < 0 || l.count > kCommandLineRoom) l.count = 0;
  if (l.start < 0 || l.start > l.count) l.start = l.count;
  l.position = l.start;
  l.object = 0;
  // Every clause either advances, cuts the line or waits; one that did none of them would
  // loop, so the walk is bounded by the line's room.
  for (u32 steps = 0; l.position < l.count && steps < 4u * kCommandLineRoom; ++steps) {
    // Position and count are noted before the clause runs, as a change in either one shows that it
    // did something.
    const i16 position = l.position;
    const i16 count = l.count;
    Dispatch();
    if (l.position == position && l.count == count) {
      // Rn was rewritten as the wheel it turns and is read again.
      if (At(position) >= kTokenWheel1Turn && At(position) <= kTokenWheel3Turn) continue;
      // Nothing moved, so the clause is waiting or cannot go on, and the rest of the line is left
      // for the next run.
      break;
    }
  }
}

}  // namespace zn
