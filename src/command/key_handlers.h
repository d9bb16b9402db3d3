// The console keys: their numbers and names, the handler of every key slot, the default
// screen hooks, and the command line entry points that the core calls.
//
// A key handler takes the key value: 0 released, 1 pressed, 2 pressed again within 10
// ticks of the previous press of the same key. A handler that acts on press acts for 1
// and 2 and tests value > 1 for its second-level meaning.
//
// The handlers live in files by key family: numbers and selection (keys_numbers.cpp),
// objects (keys_objects.cpp), editing (keys_editing.cpp), playback, banks and wheels
// (keys_playback.cpp), menus and pop-ups (keys_menus.cpp). The default key table
// (command/key_table.h) binds them to the key slots.
#pragma once

#include "screens/command_calls.h"
#include "command/command_line.h"
#include "command/parser.h"
#include "core/keys.h"
#include "platform/bytes.h"
#include "ui/command_calls.h"
#include "ui/screen_manager.h"

namespace zn {

// The last value given to the keys that record their state: PRIO, STEP, PAUSE-B, CALL,
// ENTER, DELETE and LOAD (the WHEEL key's held flag is the wheel page's). The flash keys
// read PRIO, STEP and PAUSE-B.
struct KeyStatesRecord {
  u8 prio = 0;
  u8 step = 0;
  u8 pauseBack = 0;
  u8 call = 0;
  u8 enter = 0;
  u8 del = 0;
  u8 load = 0;
};
extern KeyStatesRecord KeyStates;

// The default handlers, by slot.
void DigitKey0(u8 value);
void DigitKey1(u8 value);
void DigitKey2(u8 value);
void DigitKey3(u8 value);
void DigitKey4(u8 value);
void DigitKey5(u8 value);
void DigitKey6(u8 value);
void DigitKey7(u8 value);
void DigitKey8(u8 value);
void DigitKey9(u8 value);
void CKey(u8 value);       // 10
void PointKey(u8 value);   // 11
void BankKey1(u8 value);   // 12
void BankKey2(u8 value);   // 13
void BankKey3(u8 value);   // 14
void BankKey4(u8 value);   // 15
void BankKey5(u8 value);   // 16
void BankKey6(u8 value);   // 17
void BankKey7(u8 value);   // 18
void BankKey8(u8 value);   // 19
void BankKey9(u8 value);   // 20
void BankKey10(u8 value);  // 21
void SmKey(u8 value);      // 22
void FlashModeKey(u8 value);
void LoadKey(u8 value);
void PrioKey(u8 value);       // records its value
void StepKey(u8 value);       // records its value
void PauseBackKey(u8 value);  // records its value
void HelpKey(u8 value);
void UserPageKey(u8 value);
void EditPlusKey(u8 value);  // 30
void BlindKey(u8 value);
void ModifyKey(u8 value);
void ExamKey(u8 value);
void MacroKey(u8 value);
void EffectKey(u8 value);
void PageKey(u8 value);
void LearnTimeKey(u8 value);
void PartKey(u8 value);
void ParamKey(u8 value);
void TestKey(u8 value);  // 40
void InvertKey(u8 value);
void CallKey(u8 value);
void NextKey(u8 value);
void PrevKey(u8 value);
void ReleaseKey(u8 value);
void FixtureKey(u8 value);
void ExceptKey(u8 value);
void OptionsKey(u8 value);
void ChannelKey(u8 value);
void ThruKey(u8 value);  // 50
void AtKey(u8 value);
void RecKey(u8 value);
void RstKey(u8 value);
void CueKey(u8 value);
void GroupKey(u8 value);
void HomeKey(u8 value);
void MenuKey(u8 value);
void CopyKey(u8 value);
void ExitKey(u8 value);  // 60
void RescueKey(u8 value);
void PosKey(u8 value);    // 68
void ColKey(u8 value);
void GobKey(u8 value);  // 70
void DimKey(u8 value);
void XtraKey(u8 value);
void BeamKey(u8 value);
void ShapeKey(u8 value);
void StepUpKey(u8 value);
void StepDownKey(u8 value);
void EndJumpKey(u8 value);
void RateKey(u8 value);
void AssignKey(u8 value);
void FineKey(u8 value);  // 80
void WheelKey(u8 value);
void FanOutKey(u8 value);
void TrackballKey(u8 value);  // 84
void FlipKey(u8 value);
void SxKey(u8 value);
void BlackoutKey(u8 value);
void GoKey(u8 value);
void PlaybackKey(u8 value);     // PSbACK
void WheelParamKey1(u8 value);  // 90
void WheelParamKey2(u8 value);
void WheelParamKey3(u8 value);
void MonitorKey(u8 value);    // RmONITOR
void BanksKey(u8 value);      // RbANKS
void ExtInputKey1(u8 value);  // 95
void ExtInputKey2(u8 value);
void ExtInputKey3(u8 value);
void PopupForwardKey(u8 value);  // 98
void PopupBackKey(u8 value);
void BankPageBackKey(u8 value);  // 100
void BankPageForwardKey(u8 value);
void PrevParamKey(u8 value);
void NextParamKey(u8 value);  // 103

// The default screen hooks that SetScreen installs, TypeDigit and TurnWheel1..3, are
// declared with the hooks (core/screen_manager.h).

// Dispatches a press of ENTER as the panel would.
void PressEnterKey();

// Which LOAD n and SHAPE n options the current command offers (the option pop-ups set
// them from the command line).
extern u8 LoadOptionAllowed[10];
extern u8 ShapeOptionAllowed[7];

// The monitor mouse hook that OPTIONS and the executors install: the screen's pick list,
// then the ListWindow's rows.
void OnMouseClick();

// The bank hint of a key (1 macros, 2 groups, 3 + family): the bank rows follow it in
// Auto bank mode.
void GiveBankHint(u8 kind);
// A key handler or executor not built yet was reached with this value.
void NoteKeyReached(const char* name, u8 value);

// OptionPopupOpen, which the list screens ask too, is declared in screens/command_calls.h.
void DrawOptionPopup();

// The items of the open option pop-up, as a remote controller walks and picks them: how
// many there are, and item `index` (kind 0 when there is no such item).
struct OptionPopupItem {
  u8 kind = 0;  // 0 none, 1 a number in tenths, 2 a digit or a token
  i16 value = 0;
  i16 followUp = 96;  // a digit 0..9, a token 10..95, 96 or more nothing
};
u8 OptionPopupItemCount();
OptionPopupItem OptionPopupItemAt(u8 index);
// The 21 characters of a REMOTE's focus line: the pop-up item under the remote's cursor,
// or the focus fixture's attribute under the wheel; `out` holds 22 and is left as it is
// when there is nothing to show.
void RemoteFocusText(char* out, u8 popupCursor);

// The wheels' trackball flags (WheelModeFlags): `clear` cleared, then `set` ORed in.
void ChangeWheelModeFlags(u8 clear, u8 set);

// Program-start state of the keys.
void ResetKeyStates();

}  // namespace zn
