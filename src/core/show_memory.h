// The show memory: the first 4 MB of the arena, holding the whole show and the console
// settings. It is saved byte for byte in the working snapshot and in show files, so every
// offset below is part of a stored format and must never move.
#pragma once

#include "core/arena.h"

namespace zn {

// Fixed head.
inline constexpr u32 kChannelCountOffset = 0x0000;  // u32, at most 2000
inline constexpr u32 kSettingsHeadOffset = 0x0004;  // 144 bytes of fixed settings
inline constexpr u32 kSettingsHeadSize = 144;
inline constexpr u32 kHeapControlOffset = 0x0094;  // 32-byte HeapControl
inline constexpr u32 kHeapControlSize = 32;
inline constexpr u32 kPosPaletteTableOffset = 0x00b4;  // ObjectTable of 22-byte palettes
inline constexpr u32 kDimPaletteTableOffset = 0x00be;
inline constexpr u32 kColPaletteTableOffset = 0x00c8;
inline constexpr u32 kGobPaletteTableOffset = 0x00d2;
inline constexpr u32 kBeamPaletteTableOffset = 0x00dc;
inline constexpr u32 kXtraPaletteTableOffset = 0x00e6;
inline constexpr u32 kShapeTableOffset = 0x00f0;         // ObjectTable of 20-byte shapes
inline constexpr u32 kBuiltinShapeCountOffset = 0x00fa;  // u16 (36)
inline constexpr u32 kDefaultOutTimeOffset = 0x00fc;     // u16 tenths
inline constexpr u32 kDefaultInTimeOffset = 0x00fe;      // u16 tenths
inline constexpr u32 kDefaultWaitTimeOffset = 0x0100;    // u16, 0xFFFF no follow
inline constexpr u32 kTimingProfilesOffset = 0x0102;     // six profiles of 36 bytes
inline constexpr u32 kTimingProfileSize = 36;
inline constexpr u32 kTimingProfileCount = 6;
inline constexpr u32 kDefaultTimingOffset = 0x01da;     // u16
inline constexpr u32 kCueTableOffset = 0x01dc;          // ObjectTable of 58-byte cues
inline constexpr u32 kGroupSettingOffset = 0x01e6;      // u16
inline constexpr u32 kFirstMasterGroupOffset = 0x01e8;  // u16
inline constexpr u32 kGroupTableOffset = 0x01ea;        // ObjectTable of 34-byte groups
inline constexpr u32 kEffectTableOffset = 0x01f4;       // ObjectTable of 30-byte effects
inline constexpr u32 kPageTableOffset = 0x01fe;         // ObjectTable of 414-byte pages
inline constexpr u32 kMacroTableOffset = 0x0208;        // ObjectTable of 20-byte macros
inline constexpr u32 kObjectTableSize = 10;

// Further settings up to the show title.
inline constexpr u32 kSettingsOffset = 0x0212;
inline constexpr u32 kMidiPatchOffset = 0x0218;  // 874 bytes
inline constexpr u32 kMidiPatchSize = 874;
inline constexpr u32 kNetworkConsoleCountOffset = 0x05c0;  // u16, then 10 x 48 bytes
inline constexpr u32 kNetworkConsolesOffset = 0x05c2;
inline constexpr u32 kNetworkConsoleSize = 48;
inline constexpr u32 kNetworkConsoleSlots = 10;
inline constexpr u32 kShowTitleOffset = 0x07b6;  // 20 characters and 2 bytes
inline constexpr u32 kShowTitleSize = 22;
inline constexpr u32 kShowTitleLength = 20;
// The level step and the SM bytes fill the gap between the title and the mix snapshot.
inline constexpr u32 kLevelStepOffset = 0x07cc;  // u16 percent
inline constexpr u32 kSmModeOffset = 0x07ce;
inline constexpr u32 kSmOutOffset = 0x07cf;
inline constexpr u32 kSmFadeActiveOffset = 0x07d0;
inline constexpr u32 kMastersSmLevelOffset = 0x07d1;
inline constexpr u32 kDmxInSmLevelOffset = 0x07d2;
inline constexpr u32 kTitleGapEnd = 0x07d6;

// Playback state and fixed arrays.
inline constexpr u32 kLevelImageCells = 34'768;
inline constexpr u32 kMixSnapshotOffset = 0x07d6;  // 34,768 4-byte cells
inline constexpr u32 kMixSnapshotSize = kLevelImageCells * 4;
inline constexpr u32 kFadeFromLevelsOffset = 0x22716;  // one u16 per cell
inline constexpr u32 kFadeFromLevelsSize = kLevelImageCells * 2;
inline constexpr u32 kShapeRowStateOffset = 0x336b6;  // 189 records of 34 bytes
inline constexpr u32 kShapeRowCount = 189;
inline constexpr u32 kShapeRowSize = 34;
inline constexpr u32 kOutputSettingsOffset = 0x34fd0;  // 34 bytes: DMX timing, layout, banks
inline constexpr u32 kOutputSettingsSize = 34;
inline constexpr u32 kUserPageOffset = 0x34ff2;  // 2,640 bytes
inline constexpr u32 kUserPageSize = 2'640;
inline constexpr u32 kUserPageSettingsOffset = 0x35a42;  // 9 bytes
inline constexpr u32 kUserPageSettingsSize = 9;
inline constexpr u32 kShowModifiedOffset = 0x35a4b;      // u8
inline constexpr u32 kAutosaveIntervalOffset = 0x35a4c;  // u16 minutes
inline constexpr u32 kPatchOffset = 0x35a4e;             // 1,024 PatchEntry and an end word
inline constexpr u32 kPatchEntryCount = 1'024;
inline constexpr u32 kPatchSize = 4'098;
inline constexpr u32 kPatchGapOffset = 0x36a50;    // 2 unused bytes
inline constexpr u32 kUserCurvesOffset = 0x36a52;  // 3 x 256
inline constexpr u32 kUserCurvesSize = 768;
inline constexpr u32 kPatchModeOffset = 0x36d52;     // soft/hard patch setting
inline constexpr u32 kFixturePatchOffset = 0x36d54;  // 512 x {u8 type slot, u8 option}
inline constexpr u32 kFixtureCount = 512;
inline constexpr u32 kFixturePatchSize = kFixtureCount * 2;
inline constexpr u32 kFixtureTypeModifiedOffset = 0x37154;  // 24 bytes, one per type slot
inline constexpr u32 kFixtureTypeSlots = 24;
inline constexpr u32 kFixtureRowsOffset = 0x3716c;  // 512 x 128 bytes
inline constexpr u32 kFixtureRowSize = 128;
inline constexpr u32 kDeviceOptionsOffset = 0x4716c;  // 20 bytes
inline constexpr u32 kDeviceOptionsSize = 20;
inline constexpr u32 kMastersOffset = 0x47180;  // 48 Master records of 342 bytes
inline constexpr u32 kMasterSlots = 48;
inline constexpr u32 kMasterRecordSize = 342;
inline constexpr u32 kTouchOrderOffset = 0x4b1a0;  // 49 u16 entries
inline constexpr u32 kTouchOrderEntries = 49;
// Four settings bytes fill the rest of the 102-byte TouchOrder row.
inline constexpr u32 kTouchOrderTailOffset = 0x4b202;
inline constexpr u32 kTouchOrderTailSize = 4;
inline constexpr u32 kCrossfadersOffset = 0x4b206;  // 2 Crossfader records of 336 bytes
inline constexpr u32 kCrossfaderCount = 2;
inline constexpr u32 kCrossfaderRecordSize = 336;
inline constexpr u32 kTimeCodeStateOffset = 0x4b4a6;  // 18 bytes
inline constexpr u32 kTimeCodeStateSize = 18;
inline constexpr u32 kScratchMemoriesOffset = 0x4b4b8;  // 15 records of 18 bytes
inline constexpr u32 kScratchMemoryCount = 15;
inline constexpr u32 kScratchMemorySize = 18;
inline constexpr u32 kHeapAreaOffset = 0x4b5c6;  // up to the end of the show memory
inline constexpr u32 kHeapAreaEnd = kShowMemorySize;

// Each region ends where the next begins.
static_assert(kSettingsHeadOffset + kSettingsHeadSize == kHeapControlOffset);
static_assert(kHeapControlOffset + kHeapControlSize == kPosPaletteTableOffset);
static_assert(kPosPaletteTableOffset + 6 * kObjectTableSize == kShapeTableOffset);
static_assert(kDimPaletteTableOffset == kPosPaletteTableOffset + kObjectTableSize);
static_assert(kXtraPaletteTableOffset == kPosPaletteTableOffset + 5 * kObjectTableSize);
static_assert(kShapeTableOffset + kObjectTableSize == kBuiltinShapeCountOffset);
static_assert(kTimingProfilesOffset + kTimingProfileCount * kTimingProfileSize ==
              kDefaultTimingOffset);
static_assert(kDefaultTimingOffset + 2 == kCueTableOffset);
static_assert(kCueTableOffset + kObjectTableSize == kGroupSettingOffset);
static_assert(kFirstMasterGroupOffset + 2 == kGroupTableOffset);
static_assert(kGroupTableOffset + kObjectTableSize == kEffectTableOffset);
static_assert(kEffectTableOffset + kObjectTableSize == kPageTableOffset);
static_assert(kPageTableOffset + kObjectTableSize == kMacroTableOffset);
static_assert(kMacroTableOffset + kObjectTableSize == kSettingsOffset);
static_assert(kMidiPatchOffset + kMidiPatchSize <= kNetworkConsoleCountOffset);
static_assert(kNetworkConsolesOffset + kNetworkConsoleSlots * kNetworkConsoleSize <=
              kShowTitleOffset);
static_assert(kShowTitleOffset + kShowTitleSize == kLevelStepOffset);
static_assert(kDmxInSmLevelOffset < kTitleGapEnd && kTitleGapEnd == kMixSnapshotOffset);
static_assert(kMixSnapshotOffset + kMixSnapshotSize == kFadeFromLevelsOffset);
static_assert(kFadeFromLevelsOffset + kFadeFromLevelsSize == kShapeRowStateOffset);
static_assert(kShapeRowStateOffset + kShapeRowCount * kShapeRowSize == kOutputSettingsOffset);
static_assert(kOutputSettingsOffset + kOutputSettingsSize == kUserPageOffset);
static_assert(kUserPageOffset + kUserPageSize == kUserPageSettingsOffset);
static_assert(kUserPageSettingsOffset + kUserPageSettingsSize == kShowModifiedOffset);
static_assert(kShowModifiedOffset + 1 == kAutosaveIntervalOffset);
static_assert(kAutosaveIntervalOffset + 2 == kPatchOffset);
static_assert(kPatchOffset + kPatchSize == kPatchGapOffset &&
              kPatchGapOffset + 2 == kUserCurvesOffset);
static_assert(kPatchSize == kPatchEntryCount * 4 + 2);
static_assert(kUserCurvesOffset + kUserCurvesSize == kPatchModeOffset);
static_assert(kPatchModeOffset + 2 == kFixturePatchOffset);
static_assert(kFixturePatchOffset + kFixturePatchSize == kFixtureTypeModifiedOffset);
static_assert(kFixtureTypeModifiedOffset + kFixtureTypeSlots == kFixtureRowsOffset);
static_assert(kFixtureRowsOffset + kFixtureCount * kFixtureRowSize == kDeviceOptionsOffset);
static_assert(kDeviceOptionsOffset + kDeviceOptionsSize == kMastersOffset);
static_assert(kMastersOffset + kMasterSlots * kMasterRecordSize == kTouchOrderOffset);
static_assert(kTouchOrderOffset + kTouchOrderEntries * 2 == kTouchOrderTailOffset);
static_assert(kTouchOrderTailOffset + kTouchOrderTailSize == kCrossfadersOffset);
static_assert(kCrossfadersOffset + kCrossfaderCount * kCrossfaderRecordSize ==
              kTimeCodeStateOffset);
static_assert(kTimeCodeStateOffset + kTimeCodeStateSize == kScratchMemoriesOffset);
static_assert(kScratchMemoriesOffset + kScratchMemoryCount * kScratchMemorySize == kHeapAreaOffset);
static_assert(kHeapAreaOffset % 2 == 0);
static_assert(kHeapAreaEnd == 4'194'304);

inline u8 ShowModified() { return Load8(kShowModifiedOffset); }

}  // namespace zn
