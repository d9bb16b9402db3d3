/*
 * Keeps the console's command line as a row of 16-bit words and runs it again as keys arrive.
 * Digits, command words and shifted values share the row; AppendToken and AppendTokenValue add to
 * it and call ExecuteCommandLine, whose commands end through FinishCommand or are cut back by
 * ReportCommandError. CommandFlags carries the state between keys: done and restart decide whether
 * the next key clears the line, relative whether a new value reuses the last selection. The
 * formatting functions turn the words back into text without changing them.
 */
#include "command/command_line.h"

#include <cstdio>
#include <cstring>

#include "command/executors.h"
#include "command/parser.h"
#include "command/security_lock.h"
#include "command/setup_calls.h"
#include "command/wheel_page.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

// The words from start up to count are the current command, and those before start belong to
// finished commands still on display. The position is where the execution of the current command
// stands.
CommandLineRecord CommandLine;
u16 CommandFlags = 0;
i16 NumberObject = kTokenChannel;
i16 CommandTime = -1;
u16 LastNumber = 0;
u8 StepWithinSelection = 0;
u16 StepItem = 0;
u8 TestStepFlag = 0;

// clang-format off
const char* const TokenNames[kTokenKinds] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".",
    "CHANNEL ", "THRU ", "THRU ", "EXCEPT ", "FF ", "@ ", "\x02\x02 ", "\x01\x01 ",
    "@%+d ", "@%+d ", "@%s%+d ", "@%s%+d ", "@%s%+d ", "@%s%+d ", "@%s%+d ", "Rn ",
    "INVERT ", "RELEASE ", "RELEASE ", "CALL ", "CALL ",
    "POS ", "DIM ", "COL ", "GOB ", "BEAM ", "XTRA ",
    "POS ", "DIM ", "COL ", "GOB ", "BEAM ", "XTRA ",
    "SHAPE ", "SHAPE 0 ", "SHAPE 1 ", "SHAPE 2 ", "SHAPE 3 ", "SHAPE 4 ", "SHAPE 5 ", "SHAPE 6 ",
    "FILTER ", "LIST ", "ID ", "CUE ", "GROUP ", "EFFECT ", "PAGE ", "MACRO ", "EXAM ",
    "LOAD ", "LOAD 0 ", "LOAD 1 ", "LOAD 2 ", "LOAD 3 ", "LOAD 4 ", "LOAD 5 ", "LOAD 6 ",
    "LOAD 7 ", "LOAD 8 ", "LOAD 9 ",
    "FLmT ", "ASSIGN ", "ASSIGNy ", "M%02d ", "REC ", "DELETE ", "ENTER ", "ENTER ",
    "MODIFY ", "MODIFY ", "COPY ", "EXCHANGE ", "PARAM ", "HOME ", "FIXTURE ", "PART ", "PART ",
    "TIME ", "TEST ", "RESCUE ", "FLIP ", "WHEEL ", "BANKS ", "OPTIONS ",
};
// Indexed by token number like TokenNames, so both tables must keep the same order.
const u8 TokenClasses[kTokenKinds] = {
    0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x82,  // 0-10
    0x80, 0, 0, 0x80, 0, 0, 0, 0,                                      // 11-18
    0, 0, 0, 0, 0, 0, 0, 0,                                            // 19-26
    0x80, 0x80, 0, 0x80, 0,                                            // 27-31
    0, 0, 0, 0, 0, 0,                                                  // 32-37
    0, 0, 0, 0, 0, 0,                                                  // 38-43
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,                    // 44-51
    0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,                       // 52-60
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // 61-71
    0, 0x80, 0x80, 0, 0, 0x80, 0x80, 0,                                // 72-79
    0x80, 0x80, 0, 0, 0, 0, 0x80, 0, 0,                                // 80-88
    0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,                             // 89-95
};
// clang-format on

namespace {

constexpr u16 kRescueSource = 20'010;
constexpr u8 kSelectionScratch = 10;
constexpr u8 kSelectionImageMode = 9;
constexpr u16 kLargestTypedNumber = 2000;

void RedrawBand() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawCommandBand); }

CommandLineRecord& Line() { return CommandLine; }

// Gives -1 outside the line, so ReuseLastSelection can look three words back and ExecTrailingMacro
// can test its position without bounds checks of their own.
i16 Word(i32 index) {
  const CommandLineRecord& l = Line();
  return index >= 0 && index < l.count ? l.tokens[index] : -1;
}

// The words themselves stay in the array; a count of 0 puts them out of reach. CommandFlags is
// left to the caller.
void ClearLineFields(bool clearMode) {
  CommandLineRecord& l = Line();
  l.currentParameter = kNoCurrentParameter;
  l.object = 0;
  if (clearMode) l.mode = 0;
  l.start = l.position = l.count = l.pendingNumber = 0;
  l.pendingConfirmation = kNoConfirmation;
}

bool ListWindowShown() {
  return ListWindow.state == kListWindowOpen || ListWindow.state == kListWindowActive;
}

// Digits and points that stand at the end of the current command, never before its start:
// the numbers of finished commands on the same line stay as they were typed.
i16 TrailingDigits(i16 from) {
  const CommandLineRecord& l = Line();
  i16 n = 0;
  while (from - n - 1 >= l.start && IsDigitWord(l.tokens[from - n - 1])) ++n;
  return n;
}

// The patch screen's own limit holds only for the first command on the line; behind a finished
// command the general limit applies.
bool NumberTooLarge(u16 number) {
  if (CurrentScreen() == kPatchScreen && Line().start == 0)
    return IsPatchNumberTooLarge(number) != 0;
  return number > kLargestTypedNumber;
}

// A typed number has at most four digits and never exceeds 2000 (or the patch screen's
// limit): a digit that would pass that starts a new number.
void FoldNumber(u16 token) {
  CommandLineRecord& l = Line();
  const i16 c = l.count;
  // One digit behind the point completes a number, so a further digit or point replaces it whole:
  // 12.5 followed by 7 leaves just 7.
  if (c - 2 >= l.start && IsDigitWord(l.tokens[c - 1]) && l.tokens[c - 2] == kTokenPoint) {
    l.count = static_cast<i16>(c - 2);
    l.count = static_cast<i16>(l.count - TrailingDigits(l.count));
    return;
  }
  if (!IsDigitWord(token)) return;
  const i16 digits = TrailingDigits(c);
  if (digits < 3) return;
  if (digits >= 4) {
    l.count = static_cast<i16>(c - 4);
    return;
  }
  // With three digits standing, the new one decides: 125 and 0 make 1250 and stay, while 250 and 1
  // would make 2501, so 250 goes and 1 begins a new number.
  const u16 number = static_cast<u16>(l.tokens[c - 3] * 1000 + l.tokens[c - 2] * 100 +
                                      l.tokens[c - 1] * 10 + token);
  if (NumberTooLarge(number)) l.count = static_cast<i16>(c - 3);
}

bool KeepsCurrentParameter(u16 token) {
  return token == kTokenAt || token == kTokenFull || IsNumberWord(token) ||
         token == kTokenOptions || token == kTokenEnter;
}

// Does not check the room: callers must have had true from MakeRoomOnLine first.
void PushWord(i16 word) {
  CommandLineRecord& l = Line();
  l.tokens[l.count] = word;
  ++l.count;
}

// Value words stay at 96 or more so no value reads as a token, and the master index of
// token 75 is never negative.
i32 ClampValue(u16 token, i32 value) {
  constexpr i32 kLowest = kTokenKinds - kValueWordBase;
  // The largest value that still fits a signed 16-bit word once kValueWordBase is added.
  constexpr i32 kHighest = 0x7fff - kValueWordBase;
  if (token == kTokenMaster && value < 0) value = 0;
  if (value < kLowest) value = kLowest;
  if (value > kHighest) value = kHighest;
  return value;
}

// The name of the parameter wheel 0..2 drives on the focus type's page, at most 8
// characters ("Virtual" for a virtual dimmer); empty when it drives none.
void WheelParameterName(u8 wheel, char (&name)[kParamNameSize + 1]) {
  name[0] = 0;
  const u8 type = GetFocusFixtureType();
  if (type >= kFixtureTypeSlotCount || PaletteWheels(type)) return;
  const u8 position = WheelDrivenPosition(wheel);
  const u8 entry = WheelOrderEntry(type, position);
  // An entry without a parameter still gets a name at position 0 when that position is usable,
  // which is the virtual dimmer.
  if (entry >= kOrderEmpty) {
    if (position == 0 && WheelPositionUsable(type, 0)) std::snprintf(name, sizeof name, "Virtual");
    return;
  }
  const u32 parameter = FixtureParameterAt(type, entry);
  for (u32 c = 0; c < kParamNameSize; ++c) {
    const u8 ch = TypeByte(parameter + kParamName + c);
    // The first character outside printable ASCII ends the name.
    name[c] = static_cast<char>(ch >= 0x20 && ch < 0x7F ? ch : 0);
    if (name[c] == 0) break;
  }
  name[kParamNameSize] = 0;
}

// The percentage shown comes from the wheel's own state and not from the value word on the line.
// The default case expects one of the three wheel turn tokens and maps them to wheels 0 to 2.
i32 WheelPercentOf(u16 token) {
  switch (token) {
    case kTokenPercentStep:
    case kTokenLevelStep:
      return GetLevelWheelPercent();
    case kTokenAttribute1Step:
      return GetWheelPercent(1);
    case kTokenAttribute2Step:
      return GetWheelPercent(2);
    default:
      return GetWheelPercent(static_cast<u8>(token - kTokenWheel1Turn));
  }
}

// The last command was completed by its value (the second digit after @, a raw level, a
// value step) and nothing has been typed since.
bool ValueJustCompleted() {
  const CommandLineRecord& l = Line();
  constexpr u16 kValueMarks = kCommandRestart | kCommandRelative;
  return (CommandFlags & kValueMarks) == kValueMarks && l.count > 0 && l.start == l.count;
}

// ENTER typed by habit behind a value that its digits already completed belongs to that
// command, as ENTER behind a selection does: it is shown with it and nothing else happens,
// so the next key goes on as it would have without it. A second ENTER pressed apart
// begins an ENTER command (ENTER M n, ENTER ASSIGN).
bool TakeEnterBehindValue() {
  if (!ValueJustCompleted()) return false;
  CommandLineRecord& l = Line();
  if (l.tokens[l.count - 1] == kTokenEnter) return false;
  // True even without room: MakeRoomOnLine has already reported the overflow, and the key must not
  // go on to start a command.
  if (!MakeRoomOnLine(1)) return true;
  PushWord(kTokenEnter);
  // Moving the start behind the ENTER keeps ValueJustCompleted true, which is how ReopenTakenEnter
  // recognises it later.
  l.start = l.count;
  RedrawBand();
  return true;
}

// The second press of a double ENTER still means ENTER ENTER when the first was taken
// with a value: the taken ENTER becomes the start of that command.
void ReopenTakenEnter() {
  CommandLineRecord& l = Line();
  if (!ValueJustCompleted() || l.tokens[l.count - 1] != kTokenEnter) return;
  l.start = static_cast<i16>(l.count - 1);
  // With the restart mark left on, AppendToken could clear the line and lose the ENTER just
  // reopened.
  CommandFlags &= static_cast<u16>(~(kCommandRestart | kCommandRelative));
}

// A command word that takes no number behind it (ENTER, CALL, MODIFY, EXAM, DELETE,
// OPTIONS ...): the object and option words and the digits go on with a number.
bool IsDeadEndWord(i16 word) {
  if (!IsTokenWord(word) || IsNumberWord(word)) return false;
  if ((TokenClass(static_cast<u16>(word)) & kClassCommandWord) == 0) return false;
  switch (word) {
    case kTokenChannel:
    case kTokenFixture:
    case kTokenExcept:
    case kTokenCue:
    case kTokenGroup:
    case kTokenEffect:
    case kTokenPage:
    case kTokenMacro:
    case kTokenRescue:
    case kTokenBanks:
    case kTokenAssign:
    case kTokenAssignY:
      return false;
    default:
      return true;
  }
}

// Cuts the text to the space left, always keeping one byte for the end zero; `length` counts the
// characters without it.
void AppendText(char* out, u32 size, u32& length, const char* text) {
  while (*text != 0 && length + 1 < size) out[length++] = *text++;
  out[length] = 0;
}

}  // namespace

u8 TokenClass(u16 token) { return token < kTokenKinds ? TokenClasses[token] : 0; }

// Without room the current command is dropped and finished ones stay, unless they alone leave too
// little space; then the whole line is cleared. On false the caller must add nothing, even though
// there may be room now.
bool MakeRoomOnLine(u16 words) {
  CommandLineRecord& l = Line();
  if (l.count + words <= kCommandLineRoom) return true;
  ShowMessage(kMsgCommandTooLong);
  l.count = l.start;
  if (l.count + words > kCommandLineRoom) ClearLineFields(true);
  if (l.position > l.count) l.position = l.count;
  RedrawBand();
  return false;
}

// The order matters: an ENTER behind a value is taken before the flags are touched, an old line is
// cleared before the number is folded, and the word is in place before the line runs.
void AppendToken(u16 token) {
  if (token >= kTokenKinds || RefusesStoredChange(token)) return;
  CommandLineRecord& l = Line();
  if (l.currentParameter != kNoCurrentParameter && !KeepsCurrentParameter(token)) {
    l.currentParameter = kNoCurrentParameter;
  }
  if (token == kTokenEnter && TakeEnterBehindValue()) return;
  if (token == kTokenEnterEnter) ReopenTakenEnter();
  const bool done = (CommandFlags & kCommandDone) != 0;
  const bool restart = (CommandFlags & kCommandRestart) != 0;
  if (done || (restart && (TokenClass(token) & kClassCommandWord) != 0)) {
    // The mode survives only when EXCEPT follows a command that left restart without done.
    ClearLineFields(done || token != kTokenExcept);
    if (ListWindowShown() && !IsNumberWord(token)) CloseListWindow();
  }
  // Cleared before the line runs, because the execution may set them again, as FinishCommand does
  // with done.
  CommandFlags &= static_cast<u16>(~(kCommandDone | kCommandRestart));
  // Only @ and the step keys keep the relative mark, which ReuseLastSelection needs to apply a new
  // value to the old selection.
  if (token != kTokenAt && token != kTokenStepUp && token != kTokenStepDown) {
    CommandFlags &= static_cast<u16>(~kCommandRelative);
  }
  if (IsNumberWord(token)) FoldNumber(token);
  const bool repeated = l.count > 0 && l.tokens[l.count - 1] == static_cast<i16>(token);
  // Pressing the same command word twice adds it once, but the line still runs again. Digits and
  // steps do add up: 1 and 1 make 11.
  const bool appends =
      !repeated || IsDigitWord(token) || token == kTokenStepUp || token == kTokenStepDown;
  if (appends) {
    if (!MakeRoomOnLine(1)) return;
    PushWord(static_cast<i16>(token));
  }
  ExecuteCommandLine();
  RedrawBand();
}

// Adds the token and its value together and runs the line once, so execution does not meet the
// token without its value. Unlike AppendToken, it clears an old line only after done, not after
// restart.
void AppendTokenValue(u16 token, i32 value) {
  if (token >= kTokenKinds || RefusesStoredChange(token)) return;
  CommandLineRecord& l = Line();
  l.currentParameter = kNoCurrentParameter;
  if ((CommandFlags & kCommandDone) != 0) {
    ClearLineFields(true);
    if (ListWindowShown()) CloseListWindow();
  }
  CommandFlags &= static_cast<u16>(~(kCommandDone | kCommandRestart));
  if (token < kTokenPercentStep || token > kTokenPageWheelTurn) {
    CommandFlags &= static_cast<u16>(~kCommandRelative);
  }
  if (!MakeRoomOnLine(2)) return;
  PushWord(static_cast<i16>(token));
  PushWord(static_cast<i16>(ClampValue(token, value) + kValueWordBase));
  ExecuteCommandLine();
  RedrawBand();
}

void DeleteLastToken() {
  CommandLineRecord& l = Line();
  if (l.start < l.count) {
    // A number goes as a whole and the line is not run again: CHANNEL 12.5 becomes CHANNEL.
    if (IsNumberWord(l.tokens[l.count - 1])) {
      while (l.count > l.start && IsNumberWord(l.tokens[l.count - 1])) --l.count;
      RedrawBand();
      return;
    }
    const i16 before = l.count;
    --l.count;
    ExecuteCommandLine();
    // Execution can add a word again. When the count is back at its old value, removing one word
    // has achieved nothing, so two go and the line runs once more.
    if (l.count == before) {
      l.count = static_cast<i16>(l.count >= 2 ? l.count - 2 : 0);
      if (l.start > l.count) l.start = l.count;
      ExecuteCommandLine();
    }
    RedrawBand();
    return;
  }
  // With no current command on the line, the key clears the selection instead: all channels and
  // fixtures are deselected.
  DropEmptySelection();
  DeselectChannels(1, static_cast<u16>(ChannelCount()));
  DeselectFixtures(1, static_cast<u16>(FixturePatchInfo.fixtureCount));
  ResetCommandLine();
  CommandTime = -1;
}

// Unlike DeleteLastToken, this does not run the line, and it may cut into a finished command; the
// start then moves back with the count.
void DropLastToken() {
  CommandLineRecord& l = Line();
  if (l.count > 0) --l.count;
  if (l.start > l.count) l.start = l.count;
  RedrawBand();
}

void ResetCommandLine() {
  ClearLineFields(true);
  RedrawBand();
  FocusSelectedFixtureType();
}

// The words stay on the line for display and for ReuseLastSelection. Moving the start makes the
// line count as empty, and the done flag makes the next accepted token clear it.
void FinishCommand() {
  CommandLineRecord& l = Line();
  l.start = l.count;
  CommandFlags |= kCommandDone;
  RedrawBand();
  CommandTime = -1;
}

u8 IsCommandLineEmpty() { return Line().start >= Line().count ? 1 : 0; }
u8 CommandTyped() { return IsCommandLineEmpty() != 0 ? 0 : 1; }

// Looks at the whole line, finished commands included. The result 0 can mean an empty line or the
// digit 0.
u16 LastCommandToken() {
  const CommandLineRecord& l = Line();
  if (l.count <= 0) return 0;
  const i16 w = l.tokens[l.count - 1];
  return w >= 0 ? static_cast<u16>(w) : 0;
}

// Reads a number in tenths and returns 0 for none, 1 with a digit behind the point, 2 without a
// point and 3 when it ends on the point. So 12.5 gives 125 with 1, 12 gives 120 with 2, and 12
// with a bare point gives 120 with 3.
u8 ReadNumberToken(i16* position, i32* value) {
  const CommandLineRecord& l = Line();
  // Without a position the number is the whole current command: earlier commands that
  // stay on the line are not part of it.
  i16 i = position != nullptr ? *position : l.start;
  const i16 end = l.start < l.count ? l.count : 0;
  if (i < 0) i = 0;
  u8 state = 0;
  i32 v = 0;
  for (; i < end; ++i) {
    const i16 w = l.tokens[i];
    if (IsDigitWord(w)) {
      // Further digits are ignored from 100,000 on, which keeps the value and the later
      // multiplication by ten within 32 bits.
      if (v < 100'000) v = v * 10 + w;
      state = state == 3 ? 1 : 2;
    } else if (w == kTokenPoint) {
      state = 3;
    } else {
      break;
    }
  }
  if (state == 2 || state == 3) v *= 10;
  if (position != nullptr) *position = i;
  // Without a position, a word behind the number means the command is not just a number, so the
  // read fails.
  if (state == 0 || (position == nullptr && i < l.count)) {
    if (value != nullptr) *value = -1;
    return 0;
  }
  if (value != nullptr) *value = v;
  return state == 1 ? 1 : state;
}

// Takes tenths and writes the digits without leading zeros: 1205 becomes 1 2 0 . 5, and 5 becomes
// 0 . 5. With `run` 0 the words are only added, so the caller must follow with something that runs
// the line, as the bank buttons do with ENTER.
void AppendNumberTokens(u16 number, u8 run) {
  if (run != 0) {
    const bool done = (CommandFlags & kCommandDone) != 0;
    if (done || (CommandFlags & kCommandRestart) != 0) ClearLineFields(done);
    CommandFlags &= static_cast<u16>(~(kCommandDone | kCommandRestart | kCommandRelative));
  }
  const u16 parts[4] = {static_cast<u16>(number / 10000), static_cast<u16>(number % 10000 / 1000),
                        static_cast<u16>(number % 1000 / 100), static_cast<u16>(number % 100 / 10)};
  const u16 tenths = number % 10;
  // Asked once for the whole number, so it is never left half written.
  if (!MakeRoomOnLine(7)) return;
  bool leading = true;
  for (u32 i = 0; i < 4; ++i) {
    if (leading && parts[i] == 0 && i < 3) continue;
    leading = false;
    PushWord(static_cast<i16>(parts[i]));
  }
  if (tenths != 0) {
    PushWord(kTokenPoint);
    PushWord(static_cast<i16>(tenths));
  }
  if (run != 0) {
    ExecuteCommandLine();
    RedrawBand();
  }
}

// Cuts the line at the refused word and keeps what came before, so that typing can go on from
// there.
void ReportCommandError(i16 position, u16 message) {
  CommandLineRecord& l = Line();
  if (position < 0) position = 0;
  // A command word that cannot go on once its follower is refused (no number can follow it)
  // would be left alone waiting, and every further key refused too: it goes as well.
  if (position == l.start + 1 && position <= l.count && IsDeadEndWord(l.tokens[l.start])) {
    position = l.start;
  }
  if (position < l.count) l.count = position;
  if (l.start > l.count) l.start = l.count;
  ShowMessage(message);
}

// Acts once for each time the replace flag is set: clearing it at the end lets later parts of the
// same command add to the new selection.
void StartNewSelection(u8 keep) {
  if ((CommandFlags & kReplaceSelection) == 0) return;
  if (keep == 0) {
    // The image is built and stored while the old selection still stands, before the deselecting
    // below.
    const u32 image = BuildEditorLevelImage(kSelectionImageMode, 0);
    StoreScratchMemory(kSelectionScratch, image, kRescueSource);
  }
  DeselectChannels(1, static_cast<u16>(ChannelCount()));
  DeselectFixtures(1, static_cast<u16>(FixturePatchInfo.fixtureCount));
  CommandFlags &= static_cast<u16>(~kReplaceSelection);
}

// Cuts out the old value and joins the new words to the selection before it. With CHANNEL 5 @ 5 0
// on the line and a new @ at position 5, the old @ is found at 2, the new one moves there and the
// line reads CHANNEL 5 @.
void ReuseLastSelection() {
  if ((CommandFlags & kCommandRelative) == 0) return;
  CommandLineRecord& l = Line();
  i16 found = -1;
  for (i16 i = 0; i < l.count; ++i) {
    if (l.tokens[i] >= kTokenAt && l.tokens[i] <= kTokenPageWheelTurn) {
      found = i;
      break;
    }
  }
  if (found < 0 || found > l.position) return;
  // A PARAM with one or two digits in front of the old @ belongs to the old value, so it is cut
  // out as well.
  i16 prefix = found;
  if (l.tokens[found] == kTokenAt) {
    if (Word(found - 2) == kTokenParam && IsDigitWord(Word(found - 1))) {
      prefix = static_cast<i16>(found - 2);
    } else if (Word(found - 3) == kTokenParam && IsDigitWord(Word(found - 2)) &&
               IsDigitWord(Word(found - 1))) {
      prefix = static_cast<i16>(found - 3);
    }
  }
  i16 insert[3] = {};
  i16 inserted = 0;
  // A new @ without a parameter of its own goes to the current one, which counts from 0: 11
  // inserts PARAM 1 2.
  if (Word(l.position) == kTokenAt && l.currentParameter != kNoCurrentParameter) {
    const i16 number = static_cast<i16>(l.currentParameter + 1);
    insert[inserted++] = kTokenParam;
    if (number >= 10) insert[inserted++] = static_cast<i16>(number / 10);
    insert[inserted++] = static_cast<i16>(number % 10);
    UpdateFocusFixtureType();
  }
  const i16 moved = static_cast<i16>(l.count - l.position);
  const i16 to = static_cast<i16>(prefix + inserted);
  if (to + moved > kCommandLineRoom) {
    // The line holds at least the value word found above, so this request cannot succeed: it
    // reports the overflow and empties the line.
    MakeRoomOnLine(kCommandLineRoom);
    return;
  }
  // The two ranges may overlap, hence memmove, and the inserted words are written afterwards
  // because they could land on words not yet moved.
  std::memmove(&l.tokens[to], &l.tokens[l.position], static_cast<size_t>(moved) * sizeof(i16));
  for (i16 i = 0; i < inserted; ++i) l.tokens[prefix + i] = insert[i];
  l.start = prefix;
  l.position = to;
  l.count = static_cast<i16>(to + moved);
  // Dropping the replace flag keeps StartNewSelection from deselecting what is being reused.
  CommandFlags &= static_cast<u16>(~(kCommandRelative | kCommandRestart | kReplaceSelection));
}

void MoveLevelBySteps(i32 steps) { MoveLevelWheel(steps * 256, 0); }

// For commands that allow only a MACRO behind them; anything else there is cut off with a message.
void ExecTrailingMacro(i16 position) {
  if (Word(position) == kTokenMacro) {
    Line().position = position;
    ExecMacroCommand();
    return;
  }
  ReportCommandError(position, kMsgNotAllowedHere);
}

u16 CurrentCommandTokens(u16* out, u16 capacity) {
  const CommandLineRecord& l = Line();
  u16 n = 0;
  for (i16 i = l.start; i < l.count && n < capacity; ++i) out[n++] = static_cast<u16>(l.tokens[i]);
  return n;
}

// Returns how many words the text covers, at least 1 even when the text is empty, so the loop in
// CommandLineText moves on.
i16 FormatToken(i16 index, char* out, u32 size) {
  if (size == 0) return 1;
  out[0] = 0;
  const CommandLineRecord& l = Line();
  if (index < 0 || index >= l.count) return 1;
  const i16 w = l.tokens[index];
  if (!IsTokenWord(w)) return 1;  // a value word prints with its token
  // The page wheel turn is left out: it prints its plain name, and its value word then prints
  // nothing.
  const bool carries = w == kTokenMaster || (w >= kTokenPercentStep && w < kTokenPageWheelTurn);
  if (!carries) {
    // Printed through %s because some of the names contain percent signs.
    std::snprintf(out, size, "%s", TokenNames[w]);
    return 1;
  }
  if (index + 1 >= l.count || IsTokenWord(l.tokens[index + 1])) return 1;  // not typed yet
  if (w == kTokenMaster) {
    // The master index counts from 0, so index 0 shows as M01.
    std::snprintf(out, size, "M%02d ", l.tokens[index + 1] - kValueWordBase + 1);
  } else {
    char name[kParamNameSize + 1] = {};
    if (w >= kTokenWheel1Turn && w <= kTokenWheel3Turn)
      WheelParameterName(static_cast<u8>(w - kTokenWheel1Turn), name);
    std::snprintf(out, size, "@%s%+d ", name, WheelPercentOf(static_cast<u16>(w)));
  }
  return 2;
}

u32 CommandLineText(char* out, u32 size) {
  if (size == 0) return 0;
  out[0] = 0;
  u32 length = 0;
  char piece[32];
  for (i16 i = 0; i < Line().count;) {
    const i16 words = FormatToken(i, piece, sizeof piece);
    AppendText(out, size, length, piece);
    i = static_cast<i16>(i + words);
  }
  return length;
}

void CopyCommandLineOut(u8* to) { std::memcpy(to, &CommandLine, kCommandLineSize); }

void CopyCommandLineIn(const u8* from) {
  std::memcpy(&CommandLine, from, kCommandLineSize);
  CommandLineRecord& l = Line();
  // The count is checked first because the start and the position are then measured against it.
  if (l.count < 0 || l.count > kCommandLineRoom) l.count = 0;
  if (l.start < 0 || l.start > l.count) l.start = l.count;
  if (l.position < 0 || l.position > l.count) l.position = l.start;
  if (l.currentParameter < 0 || l.currentParameter > kNoCurrentParameter) {
    l.currentParameter = kNoCurrentParameter;
  }
}

u16 NumberObjectToken() { return static_cast<u16>(NumberObject); }
u8 StepWithinSelectionSet() { return StepWithinSelection; }
void ResetSelectionStepping() {
  StepWithinSelection = 0;
  StepItem = 0;
}

// Sets the variables directly, without the redraw and the focus update of ResetCommandLine, and
// also clears the flags that one leaves.
void ResetCommandLineState() {
  CommandLine = CommandLineRecord{};
  CommandFlags = 0;
  NumberObject = kTokenChannel;
  CommandTime = -1;
  LastNumber = 0;
  StepWithinSelection = 0;
  StepItem = 0;
  TestStepFlag = 0;
}

}  // namespace zn
