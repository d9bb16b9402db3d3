/*
 * Runs the output stages by event code and owns the DMX frame they end in. A mix rebuild posts the
 * shapes stage, which posts the DMX build; that build fills the frame, copies it under a lock for
 * other threads, then hands it over. The remaining functions clear or restore the work areas this
 * path uses.
 */
#include "engine/output.h"

#include <cstring>
#include <mutex>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "engine/shapes_runtime.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

u8 ControlOverridesActive = 0;
u8 ControlOverrideTimers[kFixtureCount] = {};
u8 ScrollerHoldActive = 0;

namespace {
u8 g_DmxOutputFrame[kDmxOutputFrameSize] = {};

// The frame as last published. Readers on other threads copy it under the lock; the
// console thread writes it only there, once per build, so a copy is always one frame.
std::mutex g_PublishedFrameLock;
u8 g_PublishedFrame[kDmxOutputFrameSize] = {};

void PublishFrame() {
  const std::lock_guard<std::mutex> hold(g_PublishedFrameLock);
  std::memcpy(g_PublishedFrame, g_DmxOutputFrame, kDmxOutputFrameSize);
}

void BuildAndPublish(u8 sweep) {
  BuildDmxOutput(sweep);
  PublishFrame();
  PublishDmxOutput();
  // The redraw is asked for only while the test screen is showing.
  if (CurrentScreen() == kDmxOutTestScreen) PostEventOr(RedrawQueue, kRedrawEvent, kRedrawDmxTest);
}

}  // namespace

u8* GetDmxOutputFrame() { return g_DmxOutputFrame; }

void RepublishDmxOutput() {
  PublishFrame();
  PublishDmxOutput();
}

void CopyPublishedDmxFrame(u8 (&out)[kDmxOutputFrameSize]) {
  const std::lock_guard<std::mutex> hold(g_PublishedFrameLock);
  std::memcpy(out, g_PublishedFrame, kDmxOutputFrameSize);
}

void ClearMixBuffer() { std::memset(ArenaPtr(kMixBufferOffset), 0, kMixBufferSize); }

void EmptyShapeGeneratorList() {
  // Only the first cell word is overwritten; older records behind the end mark keep their bytes
  // but are no longer reached.
  Store16(kShapeGeneratorListOffset, kShapeListEnd);
  ShapeGeneratorListEmptied();
}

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
  for (ScrollerHoldRecord& hold : ScrollerHold) hold = ScrollerHoldRecord{};
  std::memset(PatchSource, 0, sizeof PatchSource);
  std::memset(PatchedOutput, 0, sizeof PatchedOutput);
  std::memset(g_DmxOutputFrame, 0, sizeof g_DmxOutputFrame);
  // Publishes the zeroed frame, so a reader on another thread does not get old levels.
  PublishFrame();
}

void DispatchOutputEvent(u16 code, u8 value) {
  switch (code) {
    case kRebuildMixEvent:
      RebuildMix();
      break;
    case kApplyShapesEvent:
      FinishOutputLevels();
      break;
    case kBuildDmxEvent:
      BuildAndPublish(value);
      break;
    default:
      break;
  }
}

void StoreMixHomeLevel(u32 cell, u16 level) {
  if (cell >= kLevelImageCells) return;
  Store16(MixCellOffset(cell), level);
  // With no owner, RebuildMix holds a fixture attribute at this level until something drives it;
  // channels and intensities are zeroed there.
  Store16(MixCellOffset(cell) + 2, kMixOwnerNone);
}

}  // namespace zn
