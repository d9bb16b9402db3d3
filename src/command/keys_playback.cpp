// The keys of the playbacks, the banks and the wheels: the bank buttons and pages, SM,
// FLmT, PRIO, STEP, PAUSE-B, LNtM, TEST, NEXT, PREV, the step keys, the crossfader and
// wheel keys, and the default wheel hooks. PRIO, STEP and PAUSE-B only record their value
// for the flash keys.
#include "command/key_handlers.h"
#include "command/key_helpers.h"

namespace zn {

namespace {

// A key whose own behaviour is built with the banks, the wheels or the playbacks: until
// then it notes that it was reached.
void Reached(const char* name, u8 value) { NoteKeyReached(name, value); }

}  // namespace

// SEAM: least body until the bank buttons are built.
void BankKey1(u8 value) { Reached("BankKey1", value); }
// SEAM: least body until the bank buttons are built.
void BankKey2(u8 value) { Reached("BankKey2", value); }
// SEAM: least body until the bank buttons are built.
void BankKey3(u8 value) { Reached("BankKey3", value); }
// SEAM: least body until the bank buttons are built.
void BankKey4(u8 value) { Reached("BankKey4", value); }
// SEAM: least body until the bank buttons are built.
void BankKey5(u8 value) { Reached("BankKey5", value); }
// SEAM: least body until the bank buttons are built.
void BankKey6(u8 value) { Reached("BankKey6", value); }
// SEAM: least body until the bank buttons are built.
void BankKey7(u8 value) { Reached("BankKey7", value); }
// SEAM: least body until the bank buttons are built.
void BankKey8(u8 value) { Reached("BankKey8", value); }
// SEAM: least body until the bank buttons are built.
void BankKey9(u8 value) { Reached("BankKey9", value); }
// SEAM: least body until the bank buttons are built.
void BankKey10(u8 value) { Reached("BankKey10", value); }
// SEAM: least body until the bank pages are built.
void BankPageBackKey(u8 value) { Reached("BankPageBackKey", value); }
// SEAM: least body until the bank pages are built.
void BankPageForwardKey(u8 value) { Reached("BankPageForwardKey", value); }
// SEAM: least body until the bank modes are built.
void BanksKey(u8 value) { Reached("BanksKey", value); }
// SEAM: least body until the bank modes are built.
void GiveBankHint(u8 kind) { Reached("GiveBankHint", kind); }

// SEAM: least body until the playback keys are built.
void SmKey(u8 value) { Reached("SmKey", value); }
// In a command FLmT is a token; otherwise it switches the flash keys' mode.
void FlashModeKey(u8 value) {
  if (!Pressed(value)) return;
  if (CommandTyped() != 0) return AppendToken(kTokenFlashMode);
  // SEAM: least body until the playback keys are built.
  Reached("FlashModeKey", value);
}
void PrioKey(u8 value) { KeyStates.prio = value; }
void StepKey(u8 value) { KeyStates.step = value; }
void PauseBackKey(u8 value) { KeyStates.pauseBack = value; }
// SEAM: least body until crossfader time learning's key is built.
void LearnTimeKey(u8 value) { Reached("LearnTimeKey", value); }
// SEAM: least body until the playback keys are built.
void EndJumpKey(u8 value) { Reached("EndJumpKey", value); }
// SEAM: least body until the playback keys are built.
void AssignKey(u8 value) { Reached("AssignKey", value); }
// SEAM: least body until the playback keys are built.
void SxKey(u8 value) { Reached("SxKey", value); }
// SEAM: least body until the playback keys are built.
void BlackoutKey(u8 value) { Reached("BlackoutKey", value); }
// SEAM: least body until the playback keys are built.
void GoKey(u8 value) { Reached("GoKey", value); }
// SEAM: least body until the playback keys are built.
void PlaybackKey(u8 value) { Reached("PlaybackKey", value); }

// SEAM: least body until the TEST key's step mode is built.
void TestKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenTest);
}
// SEAM: least body until NEXT and PREV are built.
void NextKey(u8 value) { Reached("NextKey", value); }
// SEAM: least body until NEXT and PREV are built.
void PrevKey(u8 value) { Reached("PrevKey", value); }

// SEAM: least body until the wheel keys are built.
void StepUpKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenStepUp);
}
// SEAM: least body until the wheel keys are built.
void StepDownKey(u8 value) {
  if (Pressed(value)) AppendToken(kTokenStepDown);
}
// SEAM: least body until the wheel keys are built.
void RateKey(u8 value) { Reached("RateKey", value); }
// SEAM: least body until the wheel keys are built.
void FineKey(u8 value) { Reached("FineKey", value); }
// SEAM: least body until the wheel keys are built.
void WheelKey(u8 value) { Reached("WheelKey", value); }
// SEAM: least body until the wheel keys are built.
void FanOutKey(u8 value) { Reached("FanOutKey", value); }
// SEAM: least body until the wheel keys are built.
void TrackballKey(u8 value) { Reached("TrackballKey", value); }
// SEAM: least body until the wheel keys are built.
void WheelParamKey1(u8 value) { Reached("WheelParamKey1", value); }
// SEAM: least body until the wheel keys are built.
void WheelParamKey2(u8 value) { Reached("WheelParamKey2", value); }
// SEAM: least body until the wheel keys are built.
void WheelParamKey3(u8 value) { Reached("WheelParamKey3", value); }
// SEAM: least body until the wheel keys are built.
void PrevParamKey(u8 value) { Reached("PrevParamKey", value); }
// SEAM: least body until the wheel keys are built.
void NextParamKey(u8 value) { Reached("NextParamKey", value); }

// The wheels turn as value tokens of the command line.
// SEAM: least body until the wheel page and the crossfader rate mode are built.
void TurnWheel1(i16 turns) { AppendTokenValue(kTokenWheel1Turn, turns); }
// SEAM: least body until the wheel page is built.
void TurnWheel2(i16 turns) { AppendTokenValue(kTokenWheel1Turn + 1, turns); }
// SEAM: least body until the wheel page is built.
void TurnWheel3(i16 turns) { AppendTokenValue(kTokenWheel1Turn + 2, turns); }

}  // namespace zn
