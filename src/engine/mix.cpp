// The first two stages of the output: the mix of every playback and the Editor, then the
// output levels after the shapes and the grand master.
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/output_tests.h"
#include "engine/patch.h"
#include "engine/shapes_runtime.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

constexpr u32 kCellStride = kMixCellSize;
constexpr u32 kFixtureCellsStride = kFixtureAttributes * kMixCellSize;
constexpr u32 kFixtureWordsStride = kFixtureAttributes * 2;

u32 PatchedFixtures() { return FixturePatchInfo.fixtureCount; }

u8* MixCells(u32 cell) { return ArenaPtr(MixCellOffset(cell)); }
u8* OutputWords(u32 cell) { return ArenaPtr(OutputLevelOffset(cell)); }

bool DmxInputAdds(u8 mode) {
  return DmxInEnabled() && DmxInMode() == mode && DmxInPermitted() != 0 && DmxInSmLevel() != 0;
}

// The line the fixture input is read for: that of the first output of the lowest fixture
// whose last DMX channel is patched, line 0 when none qualifies.
u32 FixtureInputLine() {
  const u32 channels = ChannelCount();
  for (u32 f = 0; f < PatchedFixtures(); ++f) {
    const u8 slot = FixtureSlotOf(f);
    if (slot == kNoFixtureType) continue;
    const u32 target = channels + f * kFixtureTargetBytes + LastChannelSlot(slot);
    if (target >= kPatchUnpatched) continue;
    const u16 output = FindPatchedOutput(static_cast<u16>(target), 0);
    if (output != kPatchUnpatched) return output / kDmxLineSize;
  }
  return 0;
}

// Each input slot patched to a fixture byte of that line sets that byte of the attribute
// level; a cell the input did not own yet starts from 0. The input is not scaled.
void MergeDmxInFixtures(u32 line, const u8* input, u32 inputs) {
  const u32 channels = ChannelCount();
  const u32 fixtureBytes = PatchedFixtures() * kFixtureTargetBytes;
  for (u32 i = 0; i < inputs && i < kDmxLineSize; ++i) {
    const u16 target = Load16(PatchEntryOffset(line * kDmxLineSize + i) + kPatchTargetField);
    if (target < channels || target >= kPatchUnpatched) continue;
    const u32 byte = target - channels;
    if (byte >= fixtureBytes) continue;
    const u32 cell = MixCellOffset(channels + byte / 2);
    if (Load16(cell + 2) != kMixOwnerDmxInput) {
      Store16(cell, 0);
      Store16(cell + 2, kMixOwnerDmxInput);
    }
    Store8(cell + (byte & 1), input[i]);
  }
}

void MergeDmxInChannels(const u8* input, u32 inputs) {
  u8 scaled[kMaxDmxInputs];
  const u32 n = inputs < ChannelCount() ? inputs : ChannelCount();
  std::memcpy(scaled, input, n);
  const u8 level = DmxInSmLevel();
  if (level != 255) ScaleBytes(n, scaled, 1, level);
  MergeHtpOwned(n, scaled, MixCells(0), u32{kMixOwnerDmxInput} << 8);
}

void PostMixRedraws() {
  if (CurrentScreen() <= kPartsBaseScreen || MonitorCount() > 1)
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawMarks);
  if (FocusFixtureType() < kFixtureTypeSlotCount) PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void ApplyGrandMaster() {
  const u32 channels = ChannelsUnderGm();
  const u32 fixtures = PatchedFixtures();
  u8* channelWords = OutputWords(0);
  u8* intensities = OutputWords(ChannelCount());
  const u8 g = BlackoutActive() != 0 ? 0 : GrandMasterLevel;
  switch (GmMode()) {
    case 0:
      if (g == 255) break;
      ScaleBytes(channels, channelWords, 2, g);
      ScaleWords255(intensities, kFixtureWordsStride, fixtures, g);
      break;
    case 1: {
      const u8 f = DetentLevel(g);
      if (f == 127) break;
      ScaleBytes127(channels, channelWords, 2, f);
      ScaleWords127(intensities, kFixtureWordsStride, fixtures, f);
      break;
    }
    default:
      if (BlackoutActive() == 0) break;
      ScaleBytes(channels, channelWords, 2, 0);
      ScaleWords255(intensities, kFixtureWordsStride, fixtures, 0);
      break;
  }
}

// Screen 33 raises the channel under test by its wheel.
void ApplyChannelPatchTest() {
  const ChannelPatchTestState& test = ChannelPatchTest;
  if (test.active == 0 || test.parameter == 1 || test.target >= ChannelCount()) return;
  const u32 at = OutputLevelOffset(test.target);
  const i32 level = static_cast<i32>(Load16(at)) + test.offset;
  Store16(at, static_cast<u16>(level < 0 ? 0 : (level > 255 ? 255 : level)));
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

}  // namespace

u32 MixCellsInUse() { return ChannelCount() + PatchedFixtures() * kFixtureAttributes; }

void RebuildMix() {
  const u32 channels = ChannelCount();
  const u32 fixtures = PatchedFixtures();
  std::memset(MixCells(0), 0, channels * kCellStride);
  // Intensities go dark with nobody driving them; other attributes hold their last level.
  u8* fixtureCells = MixCells(channels);
  FillWordsStrided(fixtures, 0, fixtureCells, kFixtureCellsStride);
  FillWordsStrided(fixtures * kFixtureAttributes, kMixOwnerNone, fixtureCells + 2, kCellStride);
  std::memset(ArenaPtr(kMixShapeTouchMapOffset), 0, kLevelImageCells);
  EmptyShapeGeneratorList();

  const u8* input = GetDmxInput();
  const u32 inputs = DmxInPermitted();
  if (DmxInputAdds(6)) {
    // The input plays the fixtures; the playbacks stand aside, the Editor still wins.
    MergeDmxInFixtures(FixtureInputLine(), input, inputs);
  } else {
    const u8 enable =
        Load8(kOptionSoloActive) != 0 && Load8(kOptionSoloOffX) != 0 ? 0 : 1;
    if (DmxInputAdds(0)) MergeDmxInChannels(input, inputs);
    BeginDeferredFadeWalks();
    MixCrossfader(kMixBufferOffset, 1, enable);
    MixCrossfader(kMixBufferOffset, 0, enable);
    MixMasters(kMixBufferOffset);
    EndDeferredFadeWalks();
  }
  MixEditor(kMixBufferOffset);

  std::memcpy(ArenaPtr(kMixSnapshotOffset), MixCells(0), MixCellsInUse() * kCellStride);
  PruneShapeGenerators();
  PostEventSet(InputQueue, kApplyShapesEvent, 0);
  PostMixRedraws();
}

void FinishOutputLevels() {
  GatherWords(MixCellsInUse(), MixCells(0), kCellStride, OutputWords(0));
  ApplyShapeGenerators();
  ApplyGrandMaster();
  ApplyChannelPatchTest();
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
}

}  // namespace zn
