#include "command/key_handlers.h"

#include <cstring>

#include "core/events.h"
#include "core/redraw.h"
#include "core/screen_manager.h"
#include "core/settings.h"
#include "core/tokens.h"

namespace zn {

KeyStatesRecord KeyStates;

namespace {

bool Pressed(u8 value) { return value != 0; }

void Digit(u8 digit, u8 value) {
  if (Pressed(value) && g_ScreenHooks.DigitHook != nullptr) g_ScreenHooks.DigitHook(digit);
}

// The external inputs pass their bindings on as external-input events, press and release.
void ExtInput(u32 binding, u32 second, u8 value) {
  if (ExtInputsEnabled() == 0) return;
  const u16 first = Load16(binding);
  if (first == 0) return;
  PostEvent(InputQueue, static_cast<u16>(first + kExternalInputMark), value);
  const u16 also = Load16(second);
  if (also != 0) PostEvent(InputQueue, static_cast<u16>(also + kExternalInputMark), value);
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
void CKey(u8) {}          // SEAM: least body until the key's command is built.
void PointKey(u8) {}      // SEAM: least body until the key's command is built.
void BankKey1(u8) {}      // SEAM: least body until the key's command is built.
void BankKey2(u8) {}      // SEAM: least body until the key's command is built.
void BankKey3(u8) {}      // SEAM: least body until the key's command is built.
void BankKey4(u8) {}      // SEAM: least body until the key's command is built.
void BankKey5(u8) {}      // SEAM: least body until the key's command is built.
void BankKey6(u8) {}      // SEAM: least body until the key's command is built.
void BankKey7(u8) {}      // SEAM: least body until the key's command is built.
void BankKey8(u8) {}      // SEAM: least body until the key's command is built.
void BankKey9(u8) {}      // SEAM: least body until the key's command is built.
void BankKey10(u8) {}     // SEAM: least body until the key's command is built.
void SmKey(u8) {}         // SEAM: least body until the key's command is built.
void FlashModeKey(u8) {}  // SEAM: least body until the key's command is built.
void LoadKey(u8) {}       // SEAM: least body until the key's command is built.
void PrioKey(u8 value) { KeyStates.prio = value; }
void StepKey(u8 value) { KeyStates.step = value; }
void PauseBackKey(u8 value) { KeyStates.pauseBack = value; }
void HelpKey(u8 value) {
  if (!Pressed(value)) return;
  SetScreen(kHelpScreen, 0);
  SelectPopupFromCommandLine();
}
void UserPageKey(u8 value) {
  if (Pressed(value)) SetScreen(kUserPageScreen, 0);
}
void EditPlusKey(u8) {}   // SEAM: least body until the key's command is built.
void BlindKey(u8) {}      // SEAM: least body until the key's command is built.
void ModifyKey(u8) {}     // SEAM: least body until the key's command is built.
void ExamKey(u8) {}       // SEAM: least body until the key's command is built.
void MacroKey(u8) {}      // SEAM: least body until the key's command is built.
void EffectKey(u8) {}     // SEAM: least body until the key's command is built.
void PageKey(u8) {}       // SEAM: least body until the key's command is built.
void LearnTimeKey(u8) {}  // SEAM: least body until the key's command is built.
void PartKey(u8) {}       // SEAM: least body until the key's command is built.
void ParamKey(u8) {}      // SEAM: least body until the key's command is built.
void TestKey(u8) {}       // SEAM: least body until the key's command is built.
void InvertKey(u8) {}     // SEAM: least body until the key's command is built.
void CallKey(u8) {}       // SEAM: least body until the key's command is built.
void NextKey(u8) {}       // SEAM: least body until the key's command is built.
void PrevKey(u8) {}       // SEAM: least body until the key's command is built.
void ReleaseKey(u8) {}    // SEAM: least body until the key's command is built.
void FixtureKey(u8) {}    // SEAM: least body until the key's command is built.
void ExceptKey(u8) {}     // SEAM: least body until the key's command is built.
void OptionsKey(u8) {}    // SEAM: least body until the key's command is built.
void ChannelKey(u8) {}    // SEAM: least body until the key's command is built.
void ThruKey(u8) {}       // SEAM: least body until the key's command is built.
void AtKey(u8) {}         // SEAM: least body until the key's command is built.
void RecKey(u8) {}        // SEAM: least body until the key's command is built.
void RstKey(u8) {}        // SEAM: least body until the key's command is built.
void CueKey(u8) {}        // SEAM: least body until the key's command is built.
void GroupKey(u8) {}      // SEAM: least body until the key's command is built.
void HomeKey(u8) {}       // SEAM: least body until the key's command is built.
// Every press opens the menu: pressed again at once on the menu itself, the key first
// leaves the menu (as every command key there does) and must come back to it.
void MenuKey(u8 value) {
  if (Pressed(value)) SetScreen(kMainMenuScreen, 0);
}
void CopyKey(u8) {}         // SEAM: least body until the key's command is built.
void ExitKey(u8) {}         // SEAM: least body until the key's command is built.
void RescueKey(u8) {}       // SEAM: least body until the key's command is built.
void DeleteKey(u8) {}       // SEAM: least body until the key's command is built.
void EnterKey(u8) {}        // SEAM: least body until the key's command is built.
void PosKey(u8) {}          // SEAM: least body until the key's command is built.
void ColKey(u8) {}          // SEAM: least body until the key's command is built.
void GobKey(u8) {}          // SEAM: least body until the key's command is built.
void DimKey(u8) {}          // SEAM: least body until the key's command is built.
void XtraKey(u8) {}         // SEAM: least body until the key's command is built.
void BeamKey(u8) {}         // SEAM: least body until the key's command is built.
void ShapeKey(u8) {}        // SEAM: least body until the key's command is built.
void StepUpKey(u8) {}       // SEAM: least body until the key's command is built.
void StepDownKey(u8) {}     // SEAM: least body until the key's command is built.
void EndJumpKey(u8) {}      // SEAM: least body until the key's command is built.
void RateKey(u8) {}         // SEAM: least body until the key's command is built.
void AssignKey(u8) {}       // SEAM: least body until the key's command is built.
void FineKey(u8) {}         // SEAM: least body until the key's command is built.
void WheelKey(u8) {}        // SEAM: least body until the key's command is built.
void FanOutKey(u8) {}       // SEAM: least body until the key's command is built.
void TrackballKey(u8) {}    // SEAM: least body until the key's command is built.
void FlipKey(u8) {}         // SEAM: least body until the key's command is built.
void SxKey(u8) {}           // SEAM: least body until the key's command is built.
void BlackoutKey(u8) {}     // SEAM: least body until the key's command is built.
void GoKey(u8) {}           // SEAM: least body until the key's command is built.
void PlaybackKey(u8) {}     // SEAM: least body until the key's command is built.
void WheelParamKey1(u8) {}  // SEAM: least body until the key's command is built.
void WheelParamKey2(u8) {}  // SEAM: least body until the key's command is built.
void WheelParamKey3(u8) {}  // SEAM: least body until the key's command is built.
// The console screen moves on to the next monitor, round the configured monitors.
void MonitorKey(u8 value) {
  if (!Pressed(value)) return;
  const u8 count = MonitorCount();
  u8 next = static_cast<u8>(MonitorAssignment() + 1);
  if (next >= count) next = 0;
  Store8(kSettingMonitorAssignment, next);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}
void BanksKey(u8) {}  // SEAM: least body until the key's command is built.
void ExtInputKey1(u8 value) { ExtInput(kSettingExt1Binding, kSettingExt1SecondBinding, value); }
void ExtInputKey2(u8 value) { ExtInput(kSettingExt2Binding, kSettingExt2SecondBinding, value); }
void ExtInputKey3(u8 value) { ExtInput(kSettingExt3Binding, kSettingExt3SecondBinding, value); }
void PopupForwardKey(u8) {}     // SEAM: least body until the key's command is built.
void PopupBackKey(u8) {}        // SEAM: least body until the key's command is built.
void BankPageBackKey(u8) {}     // SEAM: least body until the key's command is built.
void BankPageForwardKey(u8) {}  // SEAM: least body until the key's command is built.
void PrevParamKey(u8) {}        // SEAM: least body until the key's command is built.
void NextParamKey(u8) {}        // SEAM: least body until the key's command is built.

void TypeDigit(u8) {}    // SEAM: least body until the command line is built.
void TurnWheel1(i16) {}  // SEAM: least body until the wheel page is built.
void TurnWheel2(i16) {}  // SEAM: least body until the wheel page is built.
void TurnWheel3(i16) {}  // SEAM: least body until the wheel page is built.

void PressEnterKey() { DispatchEvent(Event{static_cast<u16>(kKeyEventBase + kKeyEnter), 1}); }

void ResetCommandLine() {}            // SEAM: least body until the command line is built.
void DeleteLastToken() {}             // SEAM: least body until the command line is built.
void AppendToken(u16) {}              // SEAM: least body until the command line is built.
void AppendTokenValue(u16, i16) {}    // SEAM: least body until the command line is built.
void AppendNumberTokens(u16, u8) {}   // SEAM: least body until the command line is built.
void SelectPopupFromCommandLine() {}  // SEAM: least body until the command line is built.
void ExecuteCommandLine() {}          // SEAM: least body until the command line is built.
u8 CommandTyped() { return 0; }       // SEAM: least body until the command line is built.
u16 LastCommandToken() { return 0; }  // SEAM: least body until the command line is built.
u8 TokenClass(u16) { return 0; }      // SEAM: least body until the command line is built.
// SEAM: least body until the command line is built.
bool ReadNumberToken(u16& tenths) {
  tenths = 0;
  return false;
}
// SEAM: least body until the command line is built.
u16 CurrentCommandTokens(u16*, u16) { return 0; }
void FinishCommand() {}  // SEAM: least body until the command line is built.
// SEAM: least body until the command line is built.
void CopyCommandLineOut(u8* to) { std::memset(to, 0, kCommandLineSize); }
void CopyCommandLineIn(const u8*) {}  // SEAM: least body until the command line is built.

u16 NumberObjectToken() { return kTokenChannel; }  // SEAM: least body until the command line is built.
u8 StepWithinSelectionSet() { return 0; }  // SEAM: least body until the command line is built.
// SEAM: least body until the command line is built.
u32 CommandLineText(char* out, u32 size) {
  if (size != 0) out[0] = 0;
  return 0;
}
u8 OptionPopupOpen() { return 0; }       // SEAM: least body until the option pop-up is built.
void DrawOptionPopup() {}                // SEAM: least body until the option pop-up is built.
u8 OptionPopupItemCount() { return 0; }  // SEAM: least body until the option pop-up is built.
// SEAM: least body until the option pop-up is built.
OptionPopupItem OptionPopupItemAt(u8) { return OptionPopupItem{}; }
void RemoteFocusText(char*, u8) {}  // SEAM: least body until the option pop-up is built.

void ChangeWheelModeFlags(u8, u8) {}  // SEAM: least body until the wheel page is built.
void ResetSelectionStepping() {}      // SEAM: least body until the command line is built.

void ResetKeyStates() { KeyStates = KeyStatesRecord{}; }

}  // namespace zn
