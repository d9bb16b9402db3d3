/*
 * Keeps the master records, their options and the touch order in the arena, reached by offset. A
 * reset either clears the records and rebuilds the touch order, or hands over to the reload after
 * a restart. Touching a master moves its index to the end of that order and posts a mix rebuild. A
 * page change stays pending until a page query finds it finished.
 */
#include "engine/masters.h"

#include <cstring>

#include "core/cues.h"
#include "core/events.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "engine/masters_load.h"
#include "engine/output.h"

namespace zn {

namespace {

// Fresh masters are touched from the last to the first, so master 0 is mixed last.
void ResetTouchOrder(u32 count) {
  std::memset(ArenaPtr(kTouchOrderOffset), 0, kTouchOrderEntries * 2);
  // With a count of 3 the entries become 2, 1, 0, followed by the end mark.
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
  ReloadMastersAfterRestart();
}

u32 GetMaster(u32 index) { return index < MasterCount() ? MasterOffset(index) : 0; }

u8 GetFlashLevel() { return Load8(kOptionFlashLevel); }
u8 GetSmKeyMode() { return Load8(kOptionSmKeyMode); }
u8 GetSoloMode() { return Load8(kOptionSoloMode); }
bool IsSoloActive() { return Load8(kOptionSoloActive) != 0; }
bool IsPageModified() { return Load8(kOptionPageModified) != 0; }

// This query also changes state: once the page is unmodified and no master has its page load field
// set, it makes the pending page current and clears the pending one. Until then it returns the
// pending number without storing it.
u16 GetCurrentPage() {
  const u16 pending = Load16(kOptionPendingPage);
  if (pending == 0) return Load16(kOptionCurrentPage);
  if (IsPageModified()) return pending;
  const u32 count = MasterCount();
  for (u32 m = 0; m < count; ++m) {
    if (Load8(MasterOffset(m) + kMasterPageLoadField) != 0) return pending;
  }
  Store16(kOptionCurrentPage, pending);
  Store16(kOptionPendingPage, 0);
  return pending;
}

void MoveMasterToTouchEnd(u8 master) {
  if (master >= MasterCount()) return;
  u32 at = 0;
  // Remove every copy (a damaged order may hold one twice), then append before the end.
  for (u32 i = 0; i < kTouchOrderEntries; ++i) {
    const u16 entry = Load16(kTouchOrderOffset + 2 * i);
    if (entry == kTouchOrderEnd) break;
    // Compacting in place works because the write index never passes the read index.
    if (entry != master) Store16(kTouchOrderOffset + 2 * at++, entry);
  }
  // A full or unterminated order is cut here, dropping its last entries, so that the master and
  // the end mark fit in the final two places.
  if (at >= kTouchOrderEntries - 1) at = kTouchOrderEntries - 2;
  Store16(kTouchOrderOffset + 2 * at, master);
  Store16(kTouchOrderOffset + 2 * (at + 1), kTouchOrderEnd);
}

void TouchMaster(u8 master) {
  if (master >= MasterCount()) return;
  MoveMasterToTouchEnd(master);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

u16 MasterEffectNumber(u8 master) {
  const u32 record = GetMaster(master);
  if (record == 0) return 0;
  const u8 kind = Load8(record + kMasterKindField);
  if (kind != kAssignEffectLevel && kind != kAssignEffectRate) return 0;
  return Load16(record + kMasterEffectNumberField);
}

}  // namespace zn
