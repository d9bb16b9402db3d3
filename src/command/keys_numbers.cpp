// The keys that type numbers and selections: the digits (through the screen's digit
// hook), C, the point, CHANNEL, FIXTURE, THRU, @ and EXCEPT.
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "ui/beeper.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"

namespace zn {

namespace {

// Screens swap g_ScreenHooks.DigitHook to give the digits another meaning. With no hook set the
// press is dropped, and a release never reaches the hook.
void Digit(u8 digit, u8 value) {
  if (Pressed(value) && g_ScreenHooks.DigitHook != nullptr) g_ScreenHooks.DigitHook(digit);
}

}  // namespace

void DigitKey0(u8 value) { Digit(0, value); }
void DigitKey1(u8 value) { Digit(1, value); }
void DigitKey2(u8 value) { Digit(2, value); }
void DigitKey3(u8 value) { Digit(3, value); }
void DigitKey4(u8 value) { Digit(4, value); }
void DigitKey5(u8 value) { Digit(5, value); }
void DigitKey6(u8 value) { Digit(6, value); }
void DigitKey7(u8 value) { Digit(7, value); }
void DigitKey8(u8 value) { Digit(8, value); }
void DigitKey9(u8 value) { Digit(9, value); }

// A digit after LOAD or SHAPE chooses that option when the command offers it; SHAPE n
// then goes on at once.
void TypeDigit(u8 digit) {
  if (digit > 9) return;
  if (CommandTyped() != 0) {
    const u8 cls = TokenClass(LastCommandToken());
    if ((cls & kClassLoad) != 0) {
      // A refused digit returns before DropLastToken, so the line keeps its LOAD.
      if (LoadOptionAllowed[digit] == 0) return ShowMessage(kMsgNotAllowedHere);
      DropLastToken();
      // The option takes the place of the last token: LOAD then 3 leaves kTokenLoadOption0 + 3,
      // not two tokens.
      return AppendToken(static_cast<u16>(kTokenLoadOption0 + digit));
    }
    if ((cls & kClassShape) != 0) {
      // The range test must come first: it keeps digits 7 to 9 from indexing ShapeOptionAllowed.
      if (digit > 6 || ShapeOptionAllowed[digit] == 0) return ShowMessage(kMsgNotAllowedHere);
      DropLastToken();
      AppendToken(static_cast<u16>(kTokenShapeOption0 + digit));
      return AppendToken(kTokenEnter);
    }
  }
  // A plain digit is its own token code, so no offset is added.
  AppendToken(digit);
}

void CKey(u8 value) {
  if (!Pressed(value)) return;
  if (TextEntryLine.active != 0) {
    if (TextEntryLine.cursor > 0) {
      --TextEntryLine.cursor;
      // The cursor may stand past the last cell. Then C only moves it back and writes nothing
      // outside the buffer.
      if (TextEntryLine.cursor < kTextEntryCapacity)
        TextEntryLine.edited[TextEntryLine.cursor] = ' ';
    } else {
      // At the start of the field there is nothing to erase, so C beeps.
      StartBeeps(1);
    }
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    return;
  }
  DeleteLastToken();
}

void PointKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenPoint);
}

void ChannelKey(u8 value) {
  // Pressed also accepts a second-level press, so this test has to come first or the key would
  // type CHANNEL again instead of opening the patch.
  if (SecondPress(value)) return SetScreen(kPatchScreen, 0);
  if (Pressed(value)) AppendToken(kTokenChannel);
}

void FixtureKey(u8 value) {
  if (SecondPress(value)) return SetScreen(kFixturesPatchScreen, 0);
  if (Pressed(value)) AppendToken(kTokenFixture);
}

void ThruKey(u8 value) {
  if (Pressed(value)) AppendPair(value, kTokenThru, kTokenThruThru);
}

void AtKey(u8 value) {
  // AppendPair gets the press value with both tokens, as the choice between @ and FULL depends on
  // the press level.
  if (Pressed(value)) AppendPair(value, kTokenAt, kTokenFull);
}

void ExceptKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenExcept);
}

}  // namespace zn
