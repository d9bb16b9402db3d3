#include "engine/masters.h"

#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"

namespace zn {

namespace {

// Fresh masters are touched from the last to the first, so master 0 is mixed last.
void ResetTouchOrder(u32 count) {
  std::memset(ArenaPtr(kTouchOrderOffset), 0, kTouchOrderEntries * 2);
  for (u32 i = 0; i < count; ++i)
    Store16(kTouchOrderOffset + 2 * i, static_cast<u16>(count - 1 - i));
  Store16(kTouchOrderOffset + 2 * count, kTouchOrderEnd);
}

void ClearMasterRecords() {
  Store8(kOptionSoloActive, 0);
  Store8(kOptionPageModified, 0);
  Store8(kOptionSoloMode, 0);
  Store8(kOptionSmKeyMode, 0);
  Store8(kOptionAbsoluteScale, kFullPlaybackLevel);
  Store16(kOptionCurrentPage, 0);
  Store16(kOptionPendingPage, 0);
  std::memset(ArenaPtr(kMastersOffset), 0, kMasterSlots * kMasterRecordSize);
  const u32 count = MasterCount();
  for (u32 m = 0; m < count; ++m) {
    Store8(MasterOffset(m) + kMasterLevelField, kFullPlaybackLevel);
    Store8(MasterOffset(m) + kMasterRateField, kNormalPlaybackRate);
  }
  ResetTouchOrder(count);
}

}  // namespace

void ResetMasters(int mode) {
  if (mode == 0) {
    Store8(kOptionFlashLevel, kFullPlaybackLevel);
    Store8(kOptionSoloOffX, 0);
    Store8(kOptionFaderDownMode, 0);
  }
  if (mode == 0 || mode == 1) {
    ClearMasterRecords();
    return;
  }
  // Continuing keeps the records; rebuilding each master's contents by its kind comes
  // with the master assignments.
  // SEAM: least body until the master assignment is built.
}

u8 MastersTick(u8) { return 0; }          // SEAM: least body until the master playback is built.
void MoveMasterFader(u8, u8) {}           // SEAM: least body until the master playback is built.
void TouchMaster(u8) {}                   // SEAM: least body until the master playback is built.
void ToggleMasterGo(u8) {}                // SEAM: least body until the master playback is built.
void SetMasterFlash(u8, u8) {}            // SEAM: least body until the master playback is built.
void StepEffectMaster(u8) {}              // SEAM: least body until the master playback is built.
void GotoEffectStep(u8, u16) {}           // SEAM: least body until the master playback is built.
void GoEffectMaster(u8, u8) {}            // SEAM: least body until the master playback is built.
void ResetMasterRate(u8) {}               // SEAM: least body until the master playback is built.
u16 MasterEffectNumber(u8) { return 0; }  // SEAM: least body until the master playback is built.
// SEAM: least body until the master playback is built.
bool GotoCueListMasterCue(u8, u16) { return true; }
void BackCueListMaster(u8) {}  // SEAM: least body until the master playback is built.
void GoCueListMaster(u8) {}    // SEAM: least body until the master playback is built.

void NudgeMaster(u8, i16) {}           // SEAM: least body until the master playback is built.
void ZeroAllMasters() {}               // SEAM: least body until the master playback is built.
void ResetSoloModes() {}               // SEAM: least body until the master playback is built.
void TakeUpMasterFader(u8, u8, u8) {}  // SEAM: least body until the master playback is built.

// What the effect and page stores tell the masters.
// SEAM: least body until the master assignment is built.
void RefreshMastersForEffect(u16) {}
// SEAM: least body until the master assignment is built.
void EffectStepInserted(u16, u32) {}
// SEAM: least body until the master assignment is built.
void EffectStepDeleted(u16, u32) {}
// SEAM: least body until the master assignment is built.
void UnassignDeletedEffects(u16, u16) {}
// SEAM: least body until the master pages are built.
void ForgetDeletedPages(u16, u16) {}
// SEAM: least body until the master pages are built.
void MarkPageModified(u16) {}
// SEAM: least body until the master pages are built.
void SetRecordedPage(u16) {}
// SEAM: least body until the master pages are built.
void SetUpdatedPage(u16) {}
// Entry point that palette changes call (core/palettes.h).
void RefreshMastersForPalette(u16, bool) {}  // SEAM: least body until the edits into loaded masters are built.

void UnassignDeletedGroups(u16, u16) {}  // SEAM: least body until the edits into loaded masters are built.
void RefreshMastersForGroup(u16, bool) {}  // SEAM: least body until the edits into loaded masters are built.

void UnassignDeletedCues(u16, u16) {}  // SEAM: least body until the edits into loaded masters are built.
void RefreshMastersForCue(u16, bool) {}  // SEAM: least body until the edits into loaded masters are built.

void MixMasters(u32) {}  // SEAM: least body until the masters in the mix are built.
void MixOneMaster(u32, u8) {}  // SEAM: least body until the masters in the mix are built.

}  // namespace zn
