// The contents of an effect master: its background cue, the touch map of every intensity
// its steps use, the current step's lists, and its reset to the first step.
#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "engine/crossfaders.h"
#include "engine/masters_load.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

// Builds the contents of an effect master as two sides: the background cue in area m, and the
// current step in area m + kSecondSide, so master 3 uses areas 3 and 51 and reloading one side
// leaves the other alone. Both loaders run the shared builder from BeginContents through the
// adders to FinishEffectSide, so one side must be finished before the next begins. They read the
// mode, step list and item from the master's record, so callers store those first.
constexpr u32 kSecondSide = kMasterSlots;
constexpr u8 kTouched = 255;

struct ObjectLists {
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  BlockHandle shapes = 0;
};

// The lists of a step item by the effect's item kind; all 0 when the object is gone.
ObjectLists ListsOfItem(u16 mode, u16 item) {
  ObjectLists lists;
  if ((mode & kEffectItemKindMask) == kEffectOnGroups) {
    const u32 group = FindGroup(item);
    if (group == 0) return lists;
    lists.channels = Load32(group + kGroupChannelListField);
    lists.attributes = Load32(group + kGroupAttributeListField);
    lists.shapes = Load32(group + kGroupShapeListField);
  } else {
    const u32 cue = FindCue(item);
    if (cue == 0) return lists;
    lists.channels = Load32(cue + kCueChannelListField);
    lists.attributes = Load32(cue + kCueAttributeListField);
    lists.shapes = Load32(cue + kCueShapeListField);
  }
  return lists;
}

// An index at or beyond the limit is dropped, which keeps stale channel numbers from marking the
// fixture bytes behind the channels.
void Touch(u32 map, u32 index, u32 limit) {
  if (index < limit) Store8(map + index, kTouched);
}

// Every channel of the ranged list (palette references included) and the intensity of
// every fixture with a type in the plain list.
void MarkListIntensities(u32 map, const ObjectLists& lists) {
  const u32 channels = ChannelCount();
  const LevelListRef ranged = ListOfHandle(lists.channels);
  const u32 end = ranged.offset + ranged.bytes;
  for (u32 pos = ranged.offset; pos + 4 <= end;) {
    const u16 index = Load16(pos);
    // The end mark 0xFFFF has the run bit set too, so it must be tested before the run bit.
    if (index == kListEnd) break;
    if ((index & kListRunBit) != 0 && (index & kListPaletteBit) == 0) {
      // A run takes six bytes, with its last channel in the second word; one cut off by the
      // block's end stops the walk.
      if (pos + 6 > end) break;
      const u32 last = Load16(pos + 2);
      for (u32 c = index & kRangedIndexMask; c <= last && c < channels; ++c) Touch(map, c, channels);
      pos += 6;
      continue;
    }
    // Single entries and palette references both take four bytes and mark just the one channel in
    // their index bits.
    Touch(map, index & kRangedIndexMask, channels);
    pos += 4;
  }
  const LevelListRef plain = ListOfHandle(lists.attributes);
  for (u32 pos = plain.offset; pos + 4 <= plain.offset + plain.bytes; pos += 4) {
    const u16 word = Load16(pos);
    if (word == kListEnd) break;
    // The low six bits are the attribute and the rest is the fixture: index 320 is fixture 5,
    // attribute 0, its intensity, while 321 is attribute 1 and is skipped.
    const u32 index = word & kPlainIndexMask;
    const u32 fixture = index >> 6;
    if ((index & 63) != 0 || fixture >= kFixtureCount || FixtureSlotOf(fixture) >= kFixtureTypeSlotCount)
      continue;
    // Fixture bytes follow the channel bytes, the same numbering as the compact step form: with
    // 100 channels, fixture 5 is byte 105.
    Touch(map, channels + fixture, channels + kFixtureCount);
  }
}

// The step items of the effect's list, bounded by its block.
template <class Visit>
void ForStepItems(BlockHandle steps, Visit visit) {
  const LevelListRef list = ListOfHandle(steps);
  for (u32 pos = list.offset; pos + 2 <= list.offset + list.bytes; pos += 2) {
    const u16 item = Load16(pos);
    if (item == kEffectStepsEnd) return;
    visit(item);
  }
}

// Ends the build of one side; a side refused for its size is emptied and plays no shapes.
void FinishEffectSide(u32 rowField, u8 area, u8 row, BlockHandle shapes) {
  CloseContentsPart();
  if (!EndContents()) {
    EmptyContents(area, area);
    Store8(rowField, kNoShapeRow);
    shapes = 0;
  }
  LoadShapeRow(row, shapes, kFullPlaybackLevel, kFullPlaybackLevel);
}

bool IsEffectKind(u8 kind) { return kind == kAssignEffectLevel || kind == kAssignEffectRate; }

}  // namespace

void LoadEffectCue(u8 master) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return;
  const u32 record = MasterOffset(master);
  Store8(record + kEffectBackgroundRowField, kNoShapeRow);
  BeginContents(master, master);
  // The cursors are read before anything is added, because this is where the side's lists begin.
  Store32(record + kEffectBackgroundIntensityField, ContentsIntensityCursor());
  Store32(record + kEffectBackgroundAttributeField, ContentsAttributeCursor());
  BlockHandle shapes = 0;
  const u32 cue = FindCue(Load16(record + kEffectBackgroundCueField));
  // With no cue, or one that is gone, nothing is added and the side is still closed as empty
  // lists.
  if (Load16(record + kEffectBackgroundCueField) != 0 && cue != 0) {
    AddLevelListsToContents(Load32(cue + kCueChannelListField), Load32(cue + kCueAttributeListField), false);
    shapes = Load32(cue + kCueShapeListField);
    if (shapes != 0) Store8(record + kEffectBackgroundRowField, MainShapeRow(master));
  }
  FinishEffectSide(record + kEffectBackgroundRowField, master, MainShapeRow(master), shapes);
}

void BuildEffectTouchMaps(u8 master) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return;
  const u32 record = MasterOffset(master);
  const u32 mapA = TouchMap(master, 0);
  Store32(record + kEffectTouchMapAField, mapA);
  Store32(record + kEffectTouchMapBField, TouchMap(master, 1));
  // Only map A is cleared and rebuilt, as the union of all steps; map B gets its address stored
  // and keeps its bytes.
  std::memset(ArenaPtr(mapA), 0, kTouchMapSize);
  const u16 mode = Load16(record + kEffectModeWordField);
  const u32 channels = ChannelCount();
  ForStepItems(Load32(record + kEffectStepListField), [&](u16 item) {
    if (item == 0) return;
    if ((mode & kEffectItemKindMask) == kEffectOnChannels) {
      // Channel items count from 1, so item 1 marks byte 0; item 0 was turned away above and
      // cannot wrap around.
      Touch(mapA, item - 1u, channels);
      return;
    }
    MarkListIntensities(mapA, ListsOfItem(mode, item));
  });
}

void LoadEffectStep(u8 master) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return;
  const u32 record = MasterOffset(master);
  const u8 side = static_cast<u8>(master + kSecondSide);
  Store32(record + kEffectStepCrossfadeField, StepCrossfadeBuffer(master));
  Store8(record + kEffectStepRowField, kNoShapeRow);
  BeginContents(side, side);
  Store32(record + kEffectStepIntensityField, ContentsIntensityCursor());
  Store32(record + kEffectStepAttributeField, ContentsAttributeCursor());
  const u16 mode = Load16(record + kEffectModeWordField);
  // The item comes from the record, not from the step index, so a caller that moves the index must
  // store the matching item as well.
  const u16 item = Load16(record + kEffectStepItemField);
  BlockHandle shapes = 0;
  if (item != 0) {
    if ((mode & kEffectItemKindMask) == kEffectOnChannels) {
      AddChannelLevel(static_cast<u16>(item - 1), kFullPlaybackLevel);
    } else {
      const ObjectLists lists = ListsOfItem(mode, item);
      // Steps use the compact form, unlike the background cue, which is added with false.
      AddLevelListsToContents(lists.channels, lists.attributes, true);
      shapes = lists.shapes;
      if (shapes != 0) Store8(record + kEffectStepRowField, SecondShapeRow(master));
    }
  }
  FinishEffectSide(record + kEffectStepRowField, side, SecondShapeRow(master), shapes);
}

// Index counts from 0. For a list of 7, 0, 9, index 2 gives 9, while index 1 and index 3 both give
// 0, so a result of 0 does not tell an empty step from one past the end.
u16 EffectStepItem(u8 master, u16 index) {
  if (master >= MasterCount()) return 0;
  u16 found = 0;
  u32 at = 0;
  ForStepItems(Load32(MasterOffset(master) + kEffectStepListField), [&](u16 item) {
    if (at++ == index) found = item;
  });
  return found;
}

// A row gives shapes only while the record still names it for that side, so a side refused for its
// size yields 0. The handle is looked up afresh from the cue or group.
BlockHandle EffectRowShapes(u8 master, u8 row) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return 0;
  const u32 record = MasterOffset(master);
  if (row == MainShapeRow(master)) {
    if (Load8(record + kEffectBackgroundRowField) != row) return 0;
    const u32 cue = FindCue(Load16(record + kEffectBackgroundCueField));
    return cue == 0 ? 0 : Load32(cue + kCueShapeListField);
  }
  if (row != SecondShapeRow(master) || Load8(record + kEffectStepRowField) != row) return 0;
  const u16 mode = Load16(record + kEffectModeWordField);
  const u16 item = Load16(record + kEffectStepItemField);
  if (item == 0 || (mode & kEffectItemKindMask) == kEffectOnChannels) return 0;
  return ListsOfItem(mode, item).shapes;
}

u8 ResetEffectMaster(u8 master) {
  if (master >= MasterCount() || !IsEffectKind(MasterKind(master))) return 0;
  const u32 record = MasterOffset(master);
  Store8(record + kEffectRunStateField, 0);
  Store8(record + kEffectStepPhaseField, 0);
  std::memset(ArenaPtr(TouchMap(master, 1)), 0, kTouchMapSize);
  Store16(record + kEffectStepIndexField, 0);
  Store16(record + kEffectPendingStepField, 0xFFFF);
  u16 first = 0;
  bool found = false;
  ForStepItems(Load32(record + kEffectStepListField), [&](u16 item) {
    // The flag, not a nonzero test, marks the first step as taken: a list starting 0, 5 must give
    // 0.
    if (!found) first = item;
    found = true;
  });
  Store16(record + kEffectStepItemField, first);
  Store8(record + kEffectStepRowField, kNoShapeRow);
  Store32(record + kEffectInOutCounterField, 0);
  // The step index, item and row are set back before the master is loaded from its page, whose
  // result is passed on.
  return LoadMasterFromPage(master);
}

}  // namespace zn
