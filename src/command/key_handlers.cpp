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
void CKey(u8) {}
void PointKey(u8) {}
void BankKey1(u8) {}
void BankKey2(u8) {}
void BankKey3(u8) {}
void BankKey4(u8) {}
void BankKey5(u8) {}
void BankKey6(u8) {}
void BankKey7(u8) {}
void BankKey8(u8) {}
void BankKey9(u8) {}
void BankKey10(u8) {}
void SmKey(u8) {}
void FlashModeKey(u8) {}
void LoadKey(u8) {}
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
void EditPlusKey(u8) {}
void BlindKey(u8) {}
void ModifyKey(u8) {}
void ExamKey(u8) {}
void MacroKey(u8) {}
void EffectKey(u8) {}
void PageKey(u8) {}
void LearnTimeKey(u8) {}
void PartKey(u8) {}
void ParamKey(u8) {}
void TestKey(u8) {}
void InvertKey(u8) {}
void CallKey(u8) {}
void NextKey(u8) {}
void PrevKey(u8) {}
void ReleaseKey(u8) {}
void FixtureKey(u8) {}
void ExceptKey(u8) {}
void OptionsKey(u8) {}
void ChannelKey(u8) {}
void ThruKey(u8) {}
void AtKey(u8) {}
void RecKey(u8) {}
void RstKey(u8) {}
void CueKey(u8) {}
void GroupKey(u8) {}
void HomeKey(u8) {}
// Every press opens the menu: pressed again at once on the menu itself, the key first
// leaves the menu (as every command key there does) and must come back to it.
void MenuKey(u8 value) {
  if (Pressed(value)) SetScreen(kMainMenuScreen, 0);
}
void CopyKey(u8) {}
void ExitKey(u8) {}
void RescueKey(u8) {}
void DeleteKey(u8) {}
void EnterKey(u8) {}
void PosKey(u8) {}
void ColKey(u8) {}
void GobKey(u8) {}
void DimKey(u8) {}
void XtraKey(u8) {}
void BeamKey(u8) {}
void ShapeKey(u8) {}
void StepUpKey(u8) {}
void StepDownKey(u8) {}
void EndJumpKey(u8) {}
void RateKey(u8) {}
void AssignKey(u8) {}
void FineKey(u8) {}
void WheelKey(u8) {}
void FanOutKey(u8) {}
void TrackballKey(u8) {}
void FlipKey(u8) {}
void SxKey(u8) {}
void BlackoutKey(u8) {}
void GoKey(u8) {}
void PlaybackKey(u8) {}
void WheelParamKey1(u8) {}
void WheelParamKey2(u8) {}
void WheelParamKey3(u8) {}
// The console screen moves on to the next monitor, round the configured monitors.
void MonitorKey(u8 value) {
  if (!Pressed(value)) return;
  const u8 count = MonitorCount();
  u8 next = static_cast<u8>(MonitorAssignment() + 1);
  if (next >= count) next = 0;
  Store8(kSettingMonitorAssignment, next);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}
void BanksKey(u8) {}
void ExtInputKey1(u8 value) { ExtInput(kSettingExt1Binding, kSettingExt1SecondBinding, value); }
void ExtInputKey2(u8 value) { ExtInput(kSettingExt2Binding, kSettingExt2SecondBinding, value); }
void ExtInputKey3(u8 value) { ExtInput(kSettingExt3Binding, kSettingExt3SecondBinding, value); }
void PopupForwardKey(u8) {}
void PopupBackKey(u8) {}
void BankPageBackKey(u8) {}
void BankPageForwardKey(u8) {}
void PrevParamKey(u8) {}
void NextParamKey(u8) {}

void TypeDigit(u8) {}
void TurnWheel1(i16) {}
void TurnWheel2(i16) {}
void TurnWheel3(i16) {}

void PressEnterKey() { DispatchEvent(Event{static_cast<u16>(kKeyEventBase + kKeyEnter), 1}); }

void ResetCommandLine() {}
void DeleteLastToken() {}
void AppendTokenValue(u16, i16) {}
void SelectPopupFromCommandLine() {}
void ExecuteCommandLine() {}
u8 CommandTyped() { return 0; }
u16 LastCommandToken() { return 0; }
u8 TokenClass(u16) { return 0; }
bool ReadNumberToken(u16& tenths) {
  tenths = 0;
  return false;
}
void FinishCommand() {}
void CopyCommandLineOut(u8* to) { std::memset(to, 0, kCommandLineSize); }
void CopyCommandLineIn(const u8*) {}

u16 NumberObjectToken() { return kTokenChannel; }
u8 StepWithinSelectionSet() { return 0; }
u32 CommandLineText(char* out, u32 size) {
  if (size != 0) out[0] = 0;
  return 0;
}
u8 OptionPopupOpen() { return 0; }
void DrawOptionPopup() {}

void ResetKeyStates() { KeyStates = KeyStatesRecord{}; }

}  // namespace zn
