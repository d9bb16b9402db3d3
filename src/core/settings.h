// The console settings and the run-time state that belongs to no stored object.
//
// The settings live inside the show memory, so they travel with the working snapshot and
// with every show file; every offset below is part of those formats. The level step, the
// SM bytes, the show title, the mix snapshot, the fade-from levels, the user page and the
// autosave period are placed in show_memory.h with the rest of the region table.
//
// Values read here may come from a damaged snapshot or show file: the accessors of values
// that select or size something return them brought into range.
#pragma once

#include "core/level_math.h"

#include "core/show_memory.h"

namespace zn {

// ---------------------------------------------------------------------------------------
// Console dimensions and monitors (kept over a fresh start, only validated).
inline constexpr u32 kSettingChannelCount = kChannelCountOffset;  // u32
inline constexpr u32 kSettingMasterCount = 0x04;                  // u8, 24 or 48
inline constexpr u32 kSettingMonitorCount = 0x05;
inline constexpr u32 kSettingLanguage = 0x06;
inline constexpr u32 kSettingColourScheme = 0x07;  // 0 LIGHT, 1 DARK, 2 DARK+
inline constexpr u32 kSettingMonitorAssignment = 0x08;
inline constexpr u32 kSettingTrackballMode = 0x0b;  // 0..4
inline constexpr u32 kSettingSavedScreen = 0x10;    // 0 or 1
inline constexpr u32 kSettingBase2Panel = 0x11;
inline constexpr u32 kSettingBase3Panel = 0x12;
inline constexpr u32 kSettingBaseScreens = 0x13;
inline constexpr u32 kSettingNumericPadLayout = 0x14;  // 0 "0C", 1 "C0"
inline constexpr u32 kSettingSecurityCode = 0x90;      // u32, above 99,999,999 none

// Settings with defaults.
inline constexpr u32 kSettingBeepFrequency = 0x212;  // u16 Hz
inline constexpr u32 kSettingMidiOn = 0x214;
inline constexpr u32 kSettingMidiDirection = 0x215;  // non-zero In
inline constexpr u32 kSettingMidiChannel = 0x216;    // channel - 1
// The key LEDs follow the MIDI patch; their layout is the panel link's (panel_link.h).
inline constexpr u32 kSettingKeyLedTable = 0x582;
inline constexpr u32 kSettingKeyLedTableSize = 24;
inline constexpr u32 kSettingExtInputsEnabled = 0x59a;
inline constexpr u32 kSettingSoundInputEnabled = 0x59b;
inline constexpr u32 kSettingExt1Binding = 0x59c;  // u16 event code, 0 none
inline constexpr u32 kSettingExt2Binding = 0x59e;
inline constexpr u32 kSettingBassBinding = 0x5a0;
inline constexpr u32 kSettingMediumBinding = 0x5a2;
inline constexpr u32 kSettingTrebleBinding = 0x5a4;
inline constexpr u32 kSettingExt1SecondBinding = 0x5a6;
inline constexpr u32 kSettingExt2SecondBinding = 0x5a8;
inline constexpr u32 kSettingBassSecondBinding = 0x5aa;
inline constexpr u32 kSettingMediumSecondBinding = 0x5ac;
inline constexpr u32 kSettingTrebleSecondBinding = 0x5ae;
inline constexpr u32 kSettingExt3Binding = 0x5b0;
inline constexpr u32 kSettingExt3SecondBinding = 0x5b2;
inline constexpr u32 kSettingBassSensibility = 0x5b4;
inline constexpr u32 kSettingMediumSensibility = 0x5b5;
inline constexpr u32 kSettingTrebleSensibility = 0x5b6;
inline constexpr u32 kSettingDmxInStatus = 0x5b7;     // 0 enabled, 1 disabled
inline constexpr u32 kSettingDmxInPermitted = 0x5b8;  // u16 input channels used
inline constexpr u32 kSettingDmxInMode = 0x5ba;       // 0..6
inline constexpr u32 kSettingDmxInConvert = 0x5bb;
inline constexpr u32 kSettingRemoteKind = 0x5bc;  // 0 NONE, 1 REMOTE, 2 POCKETpc
inline constexpr u32 kSettingRemoteId = 0x5bd;
inline constexpr u32 kSettingEditorTime = 0x7ae;  // u16 tenths
inline constexpr u32 kSettingGmMode = 0x7b0;      // 0 100 %, 1 200 %, 2 disabled
inline constexpr u32 kSettingBlackoutDisabled = 0x7b1;
inline constexpr u32 kSettingBlackoutActive = 0x7b2;
inline constexpr u32 kSettingGmFadeActive = 0x7b3;
inline constexpr u32 kSettingChannelsUnderGm = 0x7b4;   // u16
inline constexpr u32 kSettingDmxUpdateModes = 0x34fd0;  // u16, two bits per line
inline constexpr u32 kSettingDmxBreak = 0x34fd2;        // microseconds
inline constexpr u32 kSettingDmxMarkAfterBreak = 0x34fd3;
// How the patch screens write DMX outputs: 0 numbered 1..2048, 1 as address and line. The
// byte after the DMX timings, saved with the show.
inline constexpr u32 kSettingDmxAddressForm = 0x34fd4;
inline constexpr u32 kSettingSavedByte = 0x34fd4;  // saved and loaded, no other use
inline constexpr u32 kSettingAutoScroll = 0x34fd5;
inline constexpr u32 kSettingChannelRowsOrder = 0x34fd6;
inline constexpr u32 kSettingChannelRowsNewPage = 0x34fd7;
inline constexpr u32 kSettingFixtureRowsOrder = 0x34fd8;
inline constexpr u32 kSettingFixtureRowsNewPage = 0x34fd9;
inline constexpr u32 kSettingAuxFixtureMonitors = 0x34fda;
inline constexpr u32 kSettingFreeMonitors = 0x34fdb;
inline constexpr u32 kSettingPowerUpMacro = 0x34fdc;  // u16, 0 none
inline constexpr u32 kSettingBankMode = 0x34fde;      // 0 Auto .. 8 XTRA
inline constexpr u32 kSettingPreviousBankMode = 0x34fdf;
inline constexpr u32 kSettingAutoBankKind = 0x34fe0;
inline constexpr u32 kSettingBankBases = 0x34fe2;  // 8 x u16: Macro, Group, POS .. XTRA
inline constexpr u32 kBankBaseCount = 8;
inline constexpr u32 kSettingUserPageCursorRow = 0x35a42;  // u16
inline constexpr u32 kSettingUserPageCursorColumn = 0x35a44;
inline constexpr u32 kSettingDiplessMode = 0x35a46;
inline constexpr u32 kSettingShapeBase = 0x35a47;  // 0 fixed, 1 free
inline constexpr u32 kSettingVirtualDimmer = 0x35a48;
inline constexpr u32 kSettingLibraryRecordMode = 0x35a49;
inline constexpr u32 kSettingOnlyStoredChannels = 0x35a4a;
inline constexpr u32 kSettingAutosavePeriod = kAutosaveIntervalOffset;  // u16 minutes

static_assert(kSettingKeyLedTable == kMidiPatchOffset + kMidiPatchSize);
static_assert(kSettingKeyLedTable + kSettingKeyLedTableSize == kSettingExtInputsEnabled);
static_assert(kSettingDmxUpdateModes == kOutputSettingsOffset);
static_assert(kSettingBankBases + 2 * kBankBaseCount == kUserPageOffset);
static_assert(kSettingUserPageCursorRow == kUserPageSettingsOffset);
static_assert(kSettingOnlyStoredChannels == kShowModifiedOffset - 1);

// Limits and defaults.
inline constexpr u32 kMaxChannels = 2'000;
inline constexpr u32 kChannelStep = 20;
inline constexpr u32 kDefaultChannels = 100;
inline constexpr u8 kDefaultMasters = 24;
inline constexpr u8 kMaxMasterCount = 48;
inline constexpr u8 kMaxTrackballMode = 4;
inline constexpr u8 kDamagedTrackballMode = 2;
inline constexpr u32 kMaxDmxInputs = 512;
inline constexpr u32 kPatchedOutputs = 1'024;

// ---------------------------------------------------------------------------------------
// Accessors.

// The channel count, never above 2000 (every cell table is sized for that).
inline u32 ChannelCount() {
  const u32 n = Load32(kSettingChannelCount);
  return n <= kMaxChannels ? n : kMaxChannels;
}
// 24 or 48.
inline u8 MasterCount() {
  return Load8(kSettingMasterCount) == kMaxMasterCount ? kMaxMasterCount : kDefaultMasters;
}
// The most monitors the console may use (console state; the setup menus keep it).
u8 AvailableMonitorCount();
// The monitors in use as the monitor configuration's normalisation gives them: a count of
// 0 or above the available monitors reads as 1, whatever a loaded show stored.
inline u8 MonitorCount() {
  const u8 m = Load8(kSettingMonitorCount);
  return m == 0 || m > AvailableMonitorCount() ? 1 : m;
}
inline u8 Language() { return Load8(kSettingLanguage); }
// 0..2; a damaged scheme reads as LIGHT.
inline u8 ColourScheme() {
  const u8 s = Load8(kSettingColourScheme);
  return s <= 2 ? s : 0;
}
inline u8 MonitorAssignment() { return Load8(kSettingMonitorAssignment); }
// 0..4; a damaged mode reads as 2, as validation would make it.
inline u8 TrackballMode() {
  const u8 m = Load8(kSettingTrackballMode);
  return m <= kMaxTrackballMode ? m : kDamagedTrackballMode;
}
inline u8 NumericPadLayout() { return Load8(kSettingNumericPadLayout) == 1 ? 1 : 0; }
inline u32 SecurityCode() { return Load32(kSettingSecurityCode); }

inline u16 BeepFrequency() { return Load16(kSettingBeepFrequency); }
inline u8 MidiOn() { return Load8(kSettingMidiOn); }
inline u8 MidiDirection() { return Load8(kSettingMidiDirection); }
inline u8 MidiChannel() { return static_cast<u8>(Load8(kSettingMidiChannel) & 0x0f); }
inline u8 ExtInputsEnabled() { return Load8(kSettingExtInputsEnabled); }
inline u8 SoundInputEnabled() { return Load8(kSettingSoundInputEnabled); }

inline bool DmxAddressAsLine() { return Load8(kSettingDmxAddressForm) == 1; }
inline bool DmxInEnabled() { return Load8(kSettingDmxInStatus) == 0; }
// Never more inputs than a DMX line carries.
inline u16 DmxInPermitted() {
  const u16 n = Load16(kSettingDmxInPermitted);
  return n <= kMaxDmxInputs ? n : static_cast<u16>(kMaxDmxInputs);
}
// 0..6; a damaged mode reads as 0.
inline u8 DmxInMode() {
  const u8 m = Load8(kSettingDmxInMode);
  return m <= 6 ? m : 0;
}
inline u8 DmxInConvert() { return Load8(kSettingDmxInConvert); }
// 0..2; a damaged kind reads as NONE.
inline u8 RemoteKind() {
  const u8 k = Load8(kSettingRemoteKind);
  return k <= 2 ? k : 0;
}
inline u8 RemoteId() { return Load8(kSettingRemoteId); }

inline u16 EditorTime() { return Load16(kSettingEditorTime); }
// 0..2; a damaged mode reads as 100 %.
inline u8 GmMode() {
  const u8 m = Load8(kSettingGmMode);
  return m <= 2 ? m : 0;
}
inline u8 BlackoutDisabled() { return Load8(kSettingBlackoutDisabled); }
inline u8 BlackoutActive() { return Load8(kSettingBlackoutActive); }
inline u8 GmFadeActive() { return Load8(kSettingGmFadeActive); }
// Never more than the channels there are.
inline u16 ChannelsUnderGm() {
  const u32 n = Load16(kSettingChannelsUnderGm);
  const u32 channels = ChannelCount();
  return static_cast<u16>(n <= channels ? n : channels);
}
inline u16 LevelStep() { return Load16(kLevelStepOffset); }
// 0 masters, 1 DMX input, 2 disabled; a damaged mode reads as disabled.
inline u8 SmMode() {
  const u8 m = Load8(kSmModeOffset);
  return m <= 2 ? m : 2;
}
inline u8 SmOut() { return Load8(kSmOutOffset); }
inline u8 SmFadeActive() { return Load8(kSmFadeActiveOffset); }
inline u8 MastersSmLevel() { return Load8(kMastersSmLevelOffset); }
inline u8 DmxInSmLevel() { return Load8(kDmxInSmLevelOffset); }

inline u16 DmxUpdateModes() { return Load16(kSettingDmxUpdateModes); }
inline u8 DmxBreak() { return Load8(kSettingDmxBreak); }
inline u8 DmxMarkAfterBreak() { return Load8(kSettingDmxMarkAfterBreak); }
inline u16 PowerUpMacro() { return Load16(kSettingPowerUpMacro); }
// 0..8; a damaged mode reads as Auto.
inline u8 BankMode() {
  const u8 m = Load8(kSettingBankMode);
  return m <= 8 ? m : 0;
}
inline u8 PreviousBankMode() {
  const u8 m = Load8(kSettingPreviousBankMode);
  return m <= 8 ? m : 0;
}
// 1 Macro .. 8 XTRA; a damaged kind (0 or above 8) reads as Macro.
inline u8 AutoBankKind() {
  const u8 k = Load8(kSettingAutoBankKind);
  return k >= 1 && k <= 8 ? k : 1;
}
// The bank kind the buttons use (1 Macro, 2 Group, 3 POS .. 8 XTRA): the bank mode, or in
// Auto mode the Auto kind.
inline u8 BankKindInForce() {
  const u8 mode = BankMode();
  return mode != 0 ? mode : AutoBankKind();
}
// The largest bank base of kind 0..7 (Macro, Group, POS, DIM, COL, GOB, BEAM, XTRA): a page
// is 100, ten objects.
inline constexpr u16 kBankLargestBases[kBankBaseCount] = {19900, 19900, 1000, 1100,
                                                          1300,  1000,  1100, 1000};
// A base as stored, made a page start within its kind: a multiple of 100 at most the
// kind's largest base (a show file may bring any word).
inline constexpr u16 ClampBankBase(u32 kind, u16 base) {
  const u16 page = static_cast<u16>(base - base % 100);
  return page <= kBankLargestBases[kind] ? page : kBankLargestBases[kind];
}
// Bank base of kind 0..7, clamped at use; 0 for others.
inline u16 BankBase(u32 kind) {
  return kind < kBankBaseCount ? ClampBankBase(kind, Load16(kSettingBankBases + 2 * kind)) : 0;
}
inline void SetBankBase(u32 kind, u16 base) {
  if (kind < kBankBaseCount) Store16(kSettingBankBases + 2 * kind, ClampBankBase(kind, base));
}
// The palette kinds of the banks (3 POS .. 8 XTRA, in that order): the first values of a
// family's bank range stand for its built-in palettes, index value / 10, the values above
// the threshold for the stored palettes value - threshold.
struct BankFamily {
  u16 base;       // the palette family base
  u16 threshold;  // values up to this stand for built-in palettes
  u16 lastIndex;  // the family's last built-in index
};
inline constexpr BankFamily kBankFamilies[6] = {
    {0x4000, 100, 9},  {0x7000, 200, 17}, {0x2000, 400, 39},
    {0x1000, 100, 10}, {0x6000, 200, 14}, {0x5000, 100, 8},
};
// Puts the bank mode, the previous mode, the Auto kind and the bases a loaded show brought
// back within their ranges (a continued snapshot is kept byte for byte: the readers above
// clamp at use).
void RepairBankSettings();
inline u8 DiplessMode() { return Load8(kSettingDiplessMode); }
inline u8 ShapeBase() { return Load8(kSettingShapeBase); }
inline u8 VirtualDimmer() { return Load8(kSettingVirtualDimmer); }
inline u8 LibraryRecordMode() { return Load8(kSettingLibraryRecordMode); }
inline u8 OnlyStoredChannels() { return Load8(kSettingOnlyStoredChannels); }
inline u16 AutosavePeriod() { return Load16(kSettingAutosavePeriod); }

// ---------------------------------------------------------------------------------------
// Run-time state of this file (console thread, not saved).

// 1 when every byte of the user page is zero.
extern u8 UserPageEmpty;
// The rate of the SM and GM fades: the Editor time at normal speed.
extern u8 FadeRateStepper[kRateStepperSize];

enum ConsoleStateMode : u8 {
  kConsoleStateFull = 0,     // fresh start and clearing before a load: every default
  kConsoleStatePartial = 1,  // the setup menu's clear show: LEDs, title, mix snapshot
  kConsoleStateKeep = 2,     // continuing after a restart: settings kept
};

// Validates the dimensions, gives the settings their defaults by mode, then resets the
// run-time state of every subsystem that holds no stored object (the mix, the key modes,
// the override timers ...) and asks for an output rebuild. Runs whenever a show is started,
// cleared, loaded or continued. It touches every subsystem, so the console loop defines it
// (console/console_state.cpp).
void InitConsoleState(u8 mode);
// Its settings half: the dimensions validated and the settings of this file given their
// defaults by mode (the MIDI patch, which is the setup's, is not among them).
void ApplySettingDefaults(u8 mode);

// The number of DMX outputs beyond the channels (1024 - channels, 0 when channels >=
// 1024); the validation of the dimensions sets it, the fixture screens read it.
extern u32 g_OutputsBeyondChannels;
void CheckUserPageEmpty();
void InitFadeRateStepper();

// Program-start state of this file's globals.
void ResetConsoleSettingsState();

}  // namespace zn
