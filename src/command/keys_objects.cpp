// The keys of the stored objects and of what a command addresses: CUE, GROUP, EFFECT,
// PAGE, MACRO, the six attribute families, SHAPE, PARAM, PART, EDIT+ (TIME) and LOAD.
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "core/macros.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "screens/cue_list_screen.h"
#include "screens/list_frame.h"
#include "ui/list_window.h"
#include "screens/screen_services.h"
#include "ui/input_fields.h"
#include "ui/list_window.h"

namespace zn {

namespace {

constexpr u8 kBankHintMacros = 1;
constexpr u8 kBankHintGroups = 2;
constexpr u8 kBankHintFamilies = 3;
constexpr u8 kAutoBankMode = 0;
constexpr u8 kTypeSlots = 24;
constexpr u8 kLoadOptions = 10;
constexpr u8 kShapeOptions = 7;

// The object keys open their list on a second-level press; a press types the object.
void ObjectKey(u8 value, u8 listScreen, u16 token) {
  if (SecondPress(value)) return SetScreen(listScreen, 0);
  if (Pressed(value)) AppendToken(token);
}

// Family f in the order POS DIM COL GOB BEAM XTRA.
void FamilyKey(u8 value, u8 family) {
  if (!Pressed(value)) return;
  if (SecondPress(value)) return AppendToken(static_cast<u16>(kTokenPosPalette + family));
  SelectAttributeFamily(family);
  const u16 token = static_cast<u16>(kTokenPosFamily + family);
  AppendToken(token);
  if (BankMode() != kAutoBankMode) return;
  const bool dim = token == kTokenDimFamily;
  if (dim ? LastCommandToken() == kTokenDimFamily : GetFocusFixtureType() < kTypeSlots) {
    GiveBankHint(static_cast<u8>(kBankHintFamilies + family));
  }
}

// LOAD and SHAPE pressed again on their own option: the next option the command offers.
void CycleOption(u16 plain, u16 first, const u8* allowed, u8 options) {
  const u16 last = LastCommandToken();
  const i16 current = last == plain ? -1 : static_cast<i16>(last - first);
  const i16 next = NextAllowedOption(allowed, options, current);
  if (next == current) return;
  DropLastToken();
  AppendToken(static_cast<u16>(first + next));
}

// LOAD on the effect and page editors: the edited object is entered, the editor left and
// the object typed with LOAD.
void LoadFromEditor(u16 token, u16 number) {
  PressEnterKey();
  BackKey(1);
  AppendToken(token);
  AppendNumberTokens(number, 1);
  AppendToken(kTokenLoad);
}

}  // namespace

void CueKey(u8 value) {
  if (SecondPress(value)) {
    return OpenCueList(0, kAllCueRows, 0, CurrentScreen() == kCueListScreen ? 1 : 0);
  }
  if (Pressed(value)) AppendToken(kTokenCue);
}

void GroupKey(u8 value) {
  if (SecondPress(value)) return SetScreen(kGroupListScreen, 0);
  if (!Pressed(value)) return;
  AppendToken(kTokenGroup);
  GiveBankHint(kBankHintGroups);
}

void EffectKey(u8 value) { ObjectKey(value, kEffectListScreen, kTokenEffect); }
void PageKey(u8 value) { ObjectKey(value, kPageListScreen, kTokenPage); }

void MacroKey(u8 value) {
  if (!Pressed(value)) return;
  if (SecondPress(value) || RecordingMacro() != 0) {
    SetScreen(kMacroListScreen, 0);
  } else {
    AppendToken(kTokenMacro);
  }
  GiveBankHint(kBankHintMacros);
}

void PosKey(u8 value) { FamilyKey(value, 0); }
void DimKey(u8 value) { FamilyKey(value, 1); }
void ColKey(u8 value) { FamilyKey(value, 2); }
void GobKey(u8 value) { FamilyKey(value, 3); }
void BeamKey(u8 value) { FamilyKey(value, 4); }
void XtraKey(u8 value) { FamilyKey(value, 5); }

void ShapeKey(u8 value) {
  if (!Pressed(value)) return;
  if (CommandTyped() != 0 && (TokenClass(LastCommandToken()) & kClassShape) != 0) {
    return CycleOption(kTokenShape, kTokenShapeOption0, ShapeOptionAllowed, kShapeOptions);
  }
  AppendToken(kTokenShape);
}

void ParamKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenParam);
}

void PartKey(u8 value) {
  if (Pressed(value)) AppendPair(value, kTokenPart, kTokenPartPart);
}

void EditPlusKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenTime);
}

void LoadKey(u8 value) {
  CommandLineRecord& l = CommandLine;
  if (ListWindow.state == kListWindowOpen || ListWindow.state == kListWindowActive) {
    if (!Pressed(value)) return;
    // The ListWindow's object is typed with LOAD.
    ResetCommandLine();
    CommandFlags &= static_cast<u16>(~(kCommandDone | kCommandRestart));
    const bool typesObject = ListWindow.kind != kTokenShape &&
                             !(ListWindow.kind == kTokenGroup && ListWindow.masterFlag != 0);
    if (typesObject && MakeRoomOnLine(8)) {
      l.tokens[l.count++] = static_cast<i16>(ListWindow.kind);
      AppendNumberTokens(ListWindow.number, 0);
    }
    return AppendToken(kTokenLoad);
  }
  if (KeyStates.load == 0 && Pressed(value)) {
    if (SecondPress(value) && LastCommandToken() == kTokenLoad && l.pendingNumber > 0) {
      LoadPageAll(static_cast<u16>(l.pendingNumber));
      WriteClosingToken(kTokenLoad);
    } else if (CommandTyped() != 0 && (TokenClass(LastCommandToken()) & kClassLoad) != 0) {
      CycleOption(kTokenLoad, kTokenLoadOption0, LoadOptionAllowed, kLoadOptions);
    } else if (CommandTyped() == 0 && CurrentScreen() == kEffectStepsScreen) {
      LoadFromEditor(kTokenEffect, EditedEffectNumber);
    } else if (CommandTyped() == 0 && CurrentScreen() == kPageEditScreen) {
      LoadFromEditor(kTokenPage, EditedPageNumber);
    } else {
      AppendToken(kTokenLoad);
    }
  }
  KeyStates.load = value;
  if (value == 0 && l.pendingConfirmation >= 0 &&
      (TokenClass(static_cast<u16>(l.pendingConfirmation)) & kClassLoad) != 0) {
    FinishConfirmation();
  }
}

}  // namespace zn
