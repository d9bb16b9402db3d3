/*
 * Summarises the show by searching its tables afresh on each call; no result is kept between
 * calls. A fill takes count, first key and last key from the object tables, then runs a usage test
 * for each channel and fixture, and finally gathers the flags. The usage tests walk records with
 * AnyRecord, look into level lists and shape lists through their handles, and stop at the first
 * hit. An unused channel or fixture therefore costs a complete search.
 */
#include "storage/show_statistics.h"

#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "setup/setup_services.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// The object lists in the order of the statistics record.
constexpr u32 kStatsTables[kShowStatsListCount] = {
    kPosPaletteTableOffset, kDimPaletteTableOffset, kColPaletteTableOffset,
    kGobPaletteTableOffset, kBeamPaletteTableOffset, kXtraPaletteTableOffset,
    kShapeTableOffset,      kCueTableOffset,        kGroupTableOffset,
    kEffectTableOffset,     kPageTableOffset,       kMacroTableOffset};
// The place of kShapeTableOffset in kStatsTables, counted from 0. It has to move with that entry,
// because FillShowStatistics takes the built-in shapes off the list at this place.
constexpr u32 kShapesListIndex = 6;


// The key of a record that FindRecord gave, the end mark for none.
u16 KeyOf(u32 record) { return record == 0 ? kEndMarkKey : RecordKey(record); }

// Visits every record of a table in key order; stops when `visit` says so (true).
template <typename Visit>
bool AnyRecord(u32 table, Visit visit) {
  // A table without a block counts as empty.
  if (TableHandle(table) == 0) return false;
  // The count is read once, so `visit` must not add or delete records.
  const u32 count = TableCount(table);
  for (u32 i = 0; i < count; ++i) {
    if (visit(RecordAt(table, i))) return true;
  }
  return false;
}

// Walks a shape list's targets inside its block: u16 shapes, per shape u16 n, n target
// words, u16 layer count and the layers.
template <typename Test>
bool AnyShapeTarget(BlockHandle list, Test test) {
  const LevelListRef ref = ListOfHandle(list);
  // Too short for even the shape count: no targets.
  if (ref.bytes < 2) return false;
  ByteReader r(g_Arena + ref.offset, ref.bytes);
  const u32 shapes = r.Read16();
  // Both loops also end when the reader fails, so a count larger than the block cannot keep them
  // running.
  for (u32 s = 0; s < shapes && r.Ok(); ++s) {
    const u32 targets = r.Read16();
    for (u32 t = 0; t < targets && r.Ok(); ++t) {
      const u16 word = r.Read16();
      // Ok is asked again after the read: a word from beyond the block must not reach the test.
      if (r.Ok() && test(word)) return true;
    }
    const u32 layers = r.Read16();
    // Layers name no targets and are stepped over to reach the next shape. One with 2 targets and
    // 3 layers takes 2 + 4 + 2 + 3 * kShapeLayerSize bytes.
    r.Skip(static_cast<std::size_t>(layers) * kShapeLayerSize);
  }
  return false;
}

// Assignment numbers are in tenths and channels are indexed from 0: channel 4 matches the numbers
// 50 to 59.
bool CountsChannelOfEntry(u32 entry, u32 channel) {
  return Load16(entry + kPageEntryKindField) == kAssignChannel &&
         Load16(entry + kPageEntryNumberField) / 10 == channel + 1;
}

// The flags decide, not the level value, so the value found with them plays no part.
bool LookUsesChannel(u32 record, u32 channelField, u32 shapeField, u32 channel) {
  return FindLevelInList(ListOfHandle(Load32(record + channelField)), channel).flags != 0 ||
         ShapeListUsesChannel(Load32(record + shapeField), channel);
}

// One attribute with flags set is enough; the values are not looked at.
bool ListUsesFixture(BlockHandle list, u32 fixture) {
  const FixtureLevels levels = GatherFixtureLevels(ListOfHandle(list), fixture);
  for (u32 a = 0; a < 64; ++a) {
    if (levels[a].flags != 0) return true;
  }
  return false;
}

bool LookUsesFixture(u32 record, u32 attributeField, u32 shapeField, u32 fixture) {
  return ListUsesFixture(Load32(record + attributeField), fixture) ||
         ShapeListUsesFixture(Load32(record + shapeField), fixture);
}

// Compares all 256 bytes with the linear curve. A curve without a table counts as unedited.
bool CurveEdited(const u8* linear, int curve) {
  const u8* user = GetCurveTable(curve);
  return user != nullptr && std::memcmp(linear, user, 256) != 0;
}

}  // namespace

bool ShapeListUsesChannel(BlockHandle list, u32 channel) {
  return AnyShapeTarget(list, [channel](u16 word) {
    // The index is the low 14 bits; bit 14 is ignored. 0x8004 is channel index 4, while 0x0004 is
    // fixture index 4.
    return (word & 0x8000) != 0 && (word & 0x3FFFu) == channel;
  });
}

bool ShapeListUsesFixture(BlockHandle list, u32 fixture) {
  return AnyShapeTarget(list, [fixture](u16 word) {
    return (word & 0x8000) == 0 && (word & 0x3FFFu) == fixture;
  });
}

bool IsChannelUsed(u32 channel) {
  if (AnyRecord(kCueTableOffset, [channel](u32 cue) {
        return LookUsesChannel(cue, kCueChannelListField, kCueShapeListField, channel);
      })) {
    return true;
  }
  if (AnyRecord(kGroupTableOffset, [channel](u32 group) {
        return LookUsesChannel(group, kGroupChannelListField, kGroupShapeListField, channel);
      })) {
    return true;
  }
  if (AnyRecord(kEffectTableOffset, [channel](u32 effect) {
        // Only effects that run on channels are searched; in the others an equal step number does
        // not mean this channel.
        if ((Load16(effect + kEffectModeField) & kEffectItemKindMask) != kEffectOnChannels) {
          return false;
        }
        const LevelListRef steps = ListOfHandle(Load32(effect + kEffectStepsField));
        // The size bound ends the walk even when the end word is absent. Steps hold channel
        // numbers from 1, hence the + 1 below.
        for (u32 at = 0; at + 2 <= steps.bytes; at += 2) {
          const u16 item = Load16(steps.offset + at);
          if (item == kEffectStepsEnd) break;
          if (item == channel + 1) return true;
        }
        return false;
      })) {
    return true;
  }
  if (AnyRecord(kPageTableOffset, [channel](u32 page) {
        for (u32 m = 0; m < kPageMasterEntries; ++m) {
          if (CountsChannelOfEntry(page + PageMasterEntry(m), channel)) return true;
        }
        return false;
      })) {
    return true;
  }
  // The masters' own assignments count whatever the configured master count.
  for (u32 m = 0; m < kMasterSlots; ++m) {
    const u32 master = MasterOffset(m);
    // The kind is a single byte here but a word in a page entry, so CountsChannelOfEntry cannot be
    // used on a master.
    if (Load8(master + kMasterKindField) == kAssignChannel &&
        Load16(master + kMasterNumberField) / 10 == channel + 1) {
      return true;
    }
  }
  return false;
}

bool IsFixtureUsed(u32 fixture) {
  // The other palette families are not searched: a fixture stored only in a COL palette counts as
  // unused.
  for (u32 table : {kPosPaletteTableOffset, kDimPaletteTableOffset}) {
    if (AnyRecord(table, [fixture](u32 palette) {
          return ListUsesFixture(Load32(palette + kPaletteAttributeListField), fixture);
        })) {
      return true;
    }
  }
  if (AnyRecord(kCueTableOffset, [fixture](u32 cue) {
        return LookUsesFixture(cue, kCueAttributeListField, kCueShapeListField, fixture);
      })) {
    return true;
  }
  return AnyRecord(kGroupTableOffset, [fixture](u32 group) {
    return LookUsesFixture(group, kGroupAttributeListField, kGroupShapeListField, fixture);
  });
}

void FillShowStatistics(u8* statistics) {
  std::memset(statistics, 0, kShowStatisticsSize);
  u16 flags = kShowStatsFilled;
  for (u32 i = 0; i < kShowStatsListCount; ++i) {
    const u32 table = kStatsTables[i];
    // Each list takes three words: cues, at place 7, start at byte 2 + 7 * 6 = 44.
    u8* triple = statistics + kShowStatsListsField + i * 6;
    const bool live = TableHandle(table) != 0;
    u32 count = live ? TableCount(table) : 0;
    u16 first = live ? KeyOf(FindRecord(table, kFindFirst, 0)) : kEndMarkKey;
    const u16 last = live ? KeyOf(FindRecord(table, kFindLast, 0)) : kEndMarkKey;
    if (i == kShapesListIndex) {
      const u32 builtins = Load16(kBuiltinShapeCountOffset);
      // User shapes follow the built-in ones in the table. With 20 records and 15 built-ins the
      // count is 5 and the first key is that of record 15; the count test keeps RecordAt inside
      // the table.
      count = count > builtins ? count - builtins : 0;
      first = count != 0 ? RecordKey(RecordAt(table, builtins)) : kEndMarkKey;
    }
    StoreLE16(triple, static_cast<u16>(count));
    StoreLE16(triple + 2, first);
    StoreLE16(triple + 4, last);
  }
  const auto fillUsage = [](u8* triple, u32 n, bool (*used)(u32)) {
    u32 count = 0, first = 0, last = 0;
    for (u32 i = 0; i < n; ++i) {
      if (!used(i)) continue;
      ++count;
      // Numbers start at 1, so 0 can stand for "none yet". Used indexes 2, 5 and 6 give count 3,
      // first 3, last 7.
      if (first == 0) first = i + 1;
      last = i + 1;
    }
    StoreLE16(triple, static_cast<u16>(count));
    StoreLE16(triple + 2, static_cast<u16>(first));
    StoreLE16(triple + 4, static_cast<u16>(last));
  };
  fillUsage(statistics + kShowStatsChannelsField, ChannelCount(), IsChannelUsed);
  // Never tests more fixtures than the console has room for.
  const u32 fixtures =
      FixturePatchInfo.fixtureCount <= kFixtureCount ? FixturePatchInfo.fixtureCount : kFixtureCount;
  fillUsage(statistics + kShowStatsFixturesField, fixtures, IsFixtureUsed);
  // One failed status is enough to mark the patch as edited.
  if (!GetPatchStatus(kPatchStatusOneToOne) || !GetPatchStatus(kPatchStatusProportion) ||
      !GetPatchStatus(kPatchStatusCurve)) {
    flags |= kShowStatsPatchEdited;
  }
  // Curve 1 is the reference for the user curves 6 to 8; without it the flag stays clear.
  const u8* linear = GetCurveTable(1);
  if (linear != nullptr &&
      (CurveEdited(linear, 6) || CurveEdited(linear, 7) || CurveEdited(linear, 8))) {
    flags |= kShowStatsCurvesEdited;
  }
  if (!IsMidiPatchDefault()) flags |= kShowStatsMidiEdited;
  if (CountTimeCodeEvents() != 0) flags |= kShowStatsTimeCode;
  StoreLE16(statistics, flags);
}

}  // namespace zn
