/*
 * Brings the console settings in the show memory to a usable state, either repaired or back at
 * their defaults. ApplySettingDefaults checks the dimensions first, because some defaults under
 * SetDefaults are taken from the channel count, and then lets the mode choose full, partial or no
 * defaults. Settings are written into the arena by offset, while UserPageEmpty,
 * g_OutputsBeyondChannels and FadeRateStepper are run-time values derived from them and must be
 * refreshed when their sources change.
 */
#include "core/settings.h"

#include <cstring>
#include <initializer_list>

#include "core/heap.h"
#include "core/key_leds.h"

namespace zn {

u8 UserPageEmpty = 1;
u32 g_OutputsBeyondChannels = 0;
u8 FadeRateStepper[kRateStepperSize] = {};

namespace {

constexpr u16 kDefaultBeepFrequency = 200;
constexpr u16 kDefaultEditorTime = 20;
constexpr u16 kDefaultLevelStep = 5;
constexpr u8 kDefaultRemoteId = 5;
constexpr u8 kDmxInDisabled = 1;
constexpr u8 kDefaultDmxBreak = 95;
constexpr u8 kDefaultDmxMarkAfterBreak = 25;
constexpr i8 kNormalSpeed = 10;

// The channel count must fit the cell tables and the channel rows of 20; the master count
// is one of the two panel sizes. A show memory that breaks either (a damaged snapshot or
// show file, or the zero memory of a first start) gets the smallest console.
void ValidateDimensions() {
  const u32 channels = Load32(kSettingChannelCount);
  const u8 masters = Load8(kSettingMasterCount);
  // One bad value resets both: 1,990 channels with 48 masters leaves a remainder of 10 and becomes
  // 100 channels with 24 masters.
  if (channels > kMaxChannels || channels % kChannelStep != 0 ||
      (masters != kDefaultMasters && masters != kMaxMasterCount)) {
    Store32(kSettingChannelCount, kDefaultChannels);
    Store8(kSettingMasterCount, kDefaultMasters);
  }
  if (Load8(kSettingTrackballMode) > kMaxTrackballMode) {
    Store8(kSettingTrackballMode, kDamagedTrackballMode);
  }
  const u32 valid = ChannelCount();
  // The comparison keeps the unsigned subtraction from wrapping: 100 channels give 924, 1,024 or
  // more give 0.
  g_OutputsBeyondChannels = valid < kPatchedOutputs ? kPatchedOutputs - valid : 0;
}

void ClearBytes(u32 offset, u32 size) { std::memset(ArenaPtr(offset), 0, size); }

// Fills the whole field with spaces and writes no terminating zero, so readers must go by
// kShowTitleLength.
void BlankShowTitle() { std::memset(ArenaPtr(kShowTitleOffset), ' ', kShowTitleLength); }

void ClearLevelSnapshots() {
  ClearBytes(kMixSnapshotOffset, kMixSnapshotSize);
  ClearBytes(kFadeFromLevelsOffset, kFadeFromLevelsSize);
}

void SetExternalInputDefaults() {
  Store8(kSettingExtInputsEnabled, 0);
  Store8(kSettingSoundInputEnabled, 0);
  for (const u32 binding :
       {kSettingExt1Binding, kSettingExt2Binding, kSettingExt3Binding, kSettingExt1SecondBinding,
        kSettingExt2SecondBinding, kSettingExt3SecondBinding, kSettingBassBinding,
        kSettingMediumBinding, kSettingTrebleBinding, kSettingBassSecondBinding,
        kSettingMediumSecondBinding, kSettingTrebleSecondBinding}) {
    Store16(binding, 0);
  }
  Store8(kSettingBassSensibility, 0);
  Store8(kSettingMediumSensibility, 0);
  Store8(kSettingTrebleSensibility, 0);
}

void SetDmxInputDefaults(u32 channels) {
  Store8(kSettingDmxInStatus, kDmxInDisabled);
  // Follows the channel count up to one DMX line: 100 channels permit 100 inputs, 2,000 permit
  // 512.
  Store16(kSettingDmxInPermitted,
          static_cast<u16>(channels < kMaxDmxInputs ? channels : kMaxDmxInputs));
  Store8(kSettingDmxInMode, 0);
  Store8(kSettingDmxInConvert, 0);
}

void SetOutputDefaults(u32 channels) {
  Store16(kSettingEditorTime, kDefaultEditorTime);
  Store8(kSettingGmMode, 0);
  Store8(kSettingBlackoutDisabled, 0);
  Store8(kSettingBlackoutActive, 0);
  Store8(kSettingGmFadeActive, 0);
  Store16(kSettingChannelsUnderGm, static_cast<u16>(channels));
  BlankShowTitle();
  Store16(kLevelStepOffset, kDefaultLevelStep);
  Store8(kSmModeOffset, 0);
  Store8(kSmOutOffset, 0);
  Store8(kSmFadeActiveOffset, 0);
  Store8(kMastersSmLevelOffset, 0);
  Store8(kDmxInSmLevelOffset, 255);
  ClearLevelSnapshots();
}

void SetDisplayDefaults() {
  Store16(kSettingDmxUpdateModes, 0);
  Store8(kSettingDmxBreak, kDefaultDmxBreak);
  Store8(kSettingDmxMarkAfterBreak, kDefaultDmxMarkAfterBreak);
  // This offset is also kSettingDmxAddressForm, so the 0 makes DmxAddressAsLine return false and
  // outputs are shown as plain numbers.
  Store8(kSettingSavedByte, 0);
  Store8(kSettingAutoScroll, 1);
  Store8(kSettingChannelRowsOrder, 0);
  Store8(kSettingChannelRowsNewPage, 0);
  Store8(kSettingFixtureRowsOrder, 1);
  Store8(kSettingFixtureRowsNewPage, 0);
  Store8(kSettingAuxFixtureMonitors, 0);
  Store8(kSettingFreeMonitors, 1);
  Store16(kSettingPowerUpMacro, 0);
}

void SetBankDefaults() {
  Store8(kSettingBankMode, 0);
  Store8(kSettingPreviousBankMode, 0);
  // With the bank mode at 0 (Auto), this kind is the one in force, so the bank buttons start on
  // Macro.
  Store8(kSettingAutoBankKind, 1);
  for (u32 kind = 0; kind < kBankBaseCount; ++kind) Store16(kSettingBankBases + 2 * kind, 0);
}

void SetUserPageAndOptionDefaults() {
  ClearBytes(kUserPageOffset, kUserPageSize);
  Store16(kSettingUserPageCursorRow, 0);
  Store16(kSettingUserPageCursorColumn, 0);
  Store8(kSettingDiplessMode, 0);
  Store8(kSettingShapeBase, 0);
  Store8(kSettingVirtualDimmer, 1);
  Store8(kSettingLibraryRecordMode, 0);
  Store8(kSettingOnlyStoredChannels, 0);
  Store16(kSettingAutosavePeriod, 0);
}

// Every setting that has a default; those that follow the channel count use the count as
// validated.
void SetDefaults() {
  const u32 channels = ChannelCount();
  Store16(kSettingBeepFrequency, kDefaultBeepFrequency);
  Store8(kSettingMidiOn, 0);
  Store8(kSettingMidiDirection, 0);
  Store8(kSettingMidiChannel, 0);
  // Leaves the trackball mode alone, although it doubles as LED 84, so the mode checked by
  // ValidateDimensions survives a full reset.
  ResetKeyLeds();
  SetExternalInputDefaults();
  SetDmxInputDefaults(channels);
  Store8(kSettingRemoteKind, 0);
  Store8(kSettingRemoteId, kDefaultRemoteId);
  SetOutputDefaults(channels);
  SetDisplayDefaults();
  SetBankDefaults();
  SetUserPageAndOptionDefaults();
}

// What the setup menu's clear show starts again; the setup is kept.
void SetPartialDefaults() {
  ResetKeyLeds();
  BlankShowTitle();
  ClearLevelSnapshots();
}

}  // namespace

void ApplySettingDefaults(u8 mode) {
  // Runs in every mode, so kConsoleStateKeep, which matches neither branch below, still gets its
  // dimensions checked.
  ValidateDimensions();
  if (mode == kConsoleStateFull) {
    SetDefaults();
  } else if (mode == kConsoleStatePartial) {
    SetPartialDefaults();
  }
}

// Each accessor clamps what it reads, so writing its result back repairs the stored value. A bank
// mode of 9 becomes 0, and a POS base of 1,250 is cut to the page 1,200 and then to that kind's
// limit of 1,000.
void RepairBankSettings() {
  Store8(kSettingBankMode, BankMode());
  Store8(kSettingPreviousBankMode, PreviousBankMode());
  Store8(kSettingAutoBankKind, AutoBankKind());
  for (u32 kind = 0; kind < kBankBaseCount; ++kind) SetBankBase(kind, BankBase(kind));
}

// The flag is a cached answer: code that changes the user page has to call this again before
// relying on it.
void CheckUserPageEmpty() {
  UserPageEmpty = AllBytesEqual(kUserPageSize, 0, ArenaPtr(kUserPageOffset)) ? 1 : 0;
}

// Takes the Editor time as it is at the call, so a later change to that setting needs another
// call.
void InitFadeRateStepper() { InitRateStepper(FadeRateStepper, EditorTime(), kNormalSpeed); }

// Touches only the globals, not the show memory. The zero output count stands until
// ValidateDimensions works it out again.
void ResetConsoleSettingsState() {
  UserPageEmpty = 1;
  g_OutputsBeyondChannels = 0;
  std::memset(FadeRateStepper, 0, sizeof FadeRateStepper);
}

}  // namespace zn
