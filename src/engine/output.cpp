#include "engine/output.h"

#include <cstring>

#include "core/fixture_patch.h"

namespace zn {

u8 ControlOverridesActive = 0;
u8 ControlOverrideTimers[kFixtureCount] = {};
u8 ScrollerHoldActive = 0;

namespace {
u8 g_DmxOutputFrame[kDmxOutputFrameSize] = {};
}  // namespace

u8* GetDmxOutputFrame() { return g_DmxOutputFrame; }

void ClearMixBuffer() { std::memset(ArenaPtr(kMixBufferOffset), 0, kMixBufferSize); }

void EmptyShapeGeneratorList() { Store16(kShapeGeneratorListOffset, kShapeListEnd); }

void RestoreMixFromSnapshot() {
  std::memcpy(ArenaPtr(kMixBufferOffset), ArenaPtr(kMixSnapshotOffset), kMixSnapshotSize);
}

void ClearOutputLevels() { std::memset(ArenaPtr(kOutputLevelsOffset), 0, kOutputLevelsSize); }

void ClearControlOverrides() {
  std::memset(ArenaPtr(kControlOverridesOffset), 0, kControlOverridesSize);
  std::memset(ControlOverrideTimers, 0, sizeof ControlOverrideTimers);
  ControlOverridesActive = 0;
  ScrollerHoldActive = 0;
}

void ResetOutputState() {
  std::memset(ControlOverrideTimers, 0, sizeof ControlOverrideTimers);
  ControlOverridesActive = 0;
  ScrollerHoldActive = 0;
}

// SEAM: least body until the output pipeline is built.
void DispatchOutputEvent(u16, u8) {}

void StoreMixHomeLevel(u32 cell, u16 level) {
  if (cell >= kLevelImageCells) return;
  Store16(MixCellOffset(cell), level);
  Store16(MixCellOffset(cell) + 2, kMixOwnerNone);
}

}  // namespace zn
