// The playback contents builder: stored lists and level images into intensity lists and
// attribute FadeLists, part by part, inside the fixed contents areas.
#include "engine/masters_contents.h"

#include <cstring>

#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/palettes.h"
#include "engine/crossfaders.h"
#include "engine/editor_buffer.h"
#include "ui/messages.h"

namespace zn {

namespace {

// The scratch counts 16-bit words, hence half the area's byte size. It holds as much as a whole
// intensity area, so it is never a tighter limit than the area itself.
constexpr u32 kChannelScratchWords = kIntensityAreaSize / 2;
constexpr u32 kSnapScratchBytes = kAttributeAreaSize;

// One build at a time: the cursors into the two target areas, the scratches of the part
// being built, and whether anything did not fit.
struct ContentsBuild {
  // The cursors are arena offsets of the next free byte, and each end lies one past its area.
  u32 intensity = 0;
  u32 intensityEnd = 0;
  u32 attribute = 0;
  u32 attributeEnd = 0;
  u32 channelWords = 0;
  u32 snapBytes = 0;
  // Sticky: one entry that does not fit marks the whole build. Only BeginContents clears it and
  // EndContents reports it, so the pushes in between need no result.
  bool overflow = false;
  u16 channelScratch[kChannelScratchWords] = {};
  u8 snapScratch[kSnapScratchBytes] = {};
};
ContentsBuild Build;

// Only tests for room. The caller writes and then moves the cursor itself.
bool IntensityRoom(u32 bytes) {
  if (Build.intensity + bytes <= Build.intensityEnd) return true;
  Build.overflow = true;
  return false;
}

bool AttributeRoom(u32 bytes) {
  if (Build.attribute + bytes <= Build.attributeEnd) return true;
  Build.overflow = true;
  return false;
}

// Takes an entry's words together or not at all, so a three-word range is never cut in half.
void PushChannelWords(std::initializer_list<u16> words) {
  if (Build.channelWords + words.size() > kChannelScratchWords) {
    Build.overflow = true;
    return;
  }
  for (u16 w : words) Build.channelScratch[Build.channelWords++] = w;
}

// Fixture intensities go straight into the area while channel words wait in their scratch, because
// a part's list holds the intensities first and the channels behind their end mark.
void PushIntensity(u16 cell, u16 level) {
  if (!IntensityRoom(4)) return;
  Store16(Build.intensity, cell);
  Store16(Build.intensity + 2, level);
  Build.intensity += 4;
}

// A fading attribute goes straight into the area; a snapping one waits in its scratch
// until the part closes behind the fading ones.
void PushAttribute(u16 cell, u16 value) {
  // The lookup wants the attribute index without the channels in front, so the cell must lie at or
  // past the channel count, as it does from both callers.
  const u32 parameter = FindFixtureParameter(cell - ChannelCount());
  if (TypeByte(parameter + kParamFade) != 0) {
    if (!AttributeRoom(kFadeEntrySize)) return;
    Store16(Build.attribute + kFadeCellField, cell);
    Store16(Build.attribute + kFadeTargetField, value);
    Store16(Build.attribute + kFadeStartField, SnapLevelToStep(cell, 0, value));
    Store16(Build.attribute + kFadeCurrentField, 0);
    Build.attribute += kFadeEntrySize;
    return;
  }
  if (Build.snapBytes + kFadeEntrySize > kSnapScratchBytes) {
    Build.overflow = true;
    return;
  }
  // The scratch is ordinary memory that CloseContentsPart copies byte for byte into the area, so
  // an entry needs the same field offsets and byte order here as one written there.
  u8* entry = Build.snapScratch + Build.snapBytes;
  StoreLE16(entry + kFadeCellField, cell);
  StoreLE16(entry + kFadeTargetField, value);
  StoreLE16(entry + kFadeStartField, 0);
  StoreLE16(entry + kFadeCurrentField, 0);
  Build.snapBytes += kFadeEntrySize;
}

bool FixtureHasType(u32 fixture) {
  return fixture < kFixtureCount && FixtureSlotOf(fixture) < kFixtureTypeSlotCount;
}

// Reads two entry forms: a range (first with the run bit, last, level) and a single channel
// (index, level or palette id). The end mark, the end of the bytes or a cut-off entry stops the
// walk.
void AddChannelList(LevelListRef list) {
  const u32 channels = ChannelCount();
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; pos + 2 <= end;) {
    const u16 index = Load16(pos);
    if (index == kListEnd) return;
    if ((index & kListRunBit) != 0 && (index & kListPaletteBit) == 0) {
      if (pos + 6 > end) return;
      const u16 first = index & kRangedIndexMask;
      u16 last = Load16(pos + 2);
      const u16 level = Load16(pos + 4);
      pos += 6;
      // A reversed range, or one starting past the console's channels, is skipped; the position
      // has already moved on, so the walk goes on with the next entry.
      if (first >= channels || last < first) continue;
      // Clamps the tail. With 100 channels, 90 to 119 becomes 90 to 99, while 99 to 120 shrinks to
      // channel 99 alone and is stored in the two-word form.
      if (last >= channels) last = static_cast<u16>(channels - 1);
      if (first == last) {
        PushChannelWords({first, level});
      } else {
        PushChannelWords({static_cast<u16>(first | kListRunBit), last, level});
      }
      continue;
    }
    if (pos + 4 > end) return;
    const u16 channel = index & kRangedIndexMask;
    u16 value = Load16(pos + 2);
    pos += 4;
    if (channel >= channels) continue;
    // The value word is a palette id here. It is resolved while building, so the contents hold
    // plain levels.
    if ((index & kListPaletteBit) != 0) value = PaletteChannelLevel(value, channel);
    PushChannelWords({channel, value});
  }
}

void AddAttributeList(LevelListRef list, bool compact) {
  const u32 channels = ChannelCount();
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; pos + 4 <= end; pos += 4) {
    const u16 word = Load16(pos);
    if (word == kListEnd) return;
    const u16 index = word & kPlainIndexMask;
    u16 value = Load16(pos + 2);
    if ((word & kListPaletteBit) != 0) value = PaletteAttributeLevel(value, index);
    // The index holds the fixture above its low six bits and the attribute in them: 130 is fixture
    // 2, attribute 2.
    const u32 fixture = index >> 6;
    if (!FixtureHasType(fixture)) continue;
    if ((index & 63) == 0) {
      // Attribute 0 is the intensity. The compact form numbers one cell per fixture and keeps the
      // high byte: with 48 channels, fixture 2 at 0xFF00 becomes cell 50 at 255, otherwise cell
      // 176 at 0xFF00.
      if (compact) {
        PushIntensity(static_cast<u16>(channels + fixture), static_cast<u16>(value >> 8));
      } else {
        PushIntensity(static_cast<u16>(channels + index), value);
      }
      continue;
    }
    PushAttribute(static_cast<u16>(channels + index), value);
  }
}

bool CellInPart(u32 cells, u32 cell, u16 partCode) {
  const u16 flags = Load16(CellAt(cells, cell) + kCellFlagsField);
  // Zero flags mean an empty cell, which belongs to no part, not even when all parts are asked
  // for.
  if (flags == 0) return false;
  return partCode == kAllParts || (flags & kCellPartMask) == partCode;
}

void WriteFadeEnd(u32 at) {
  // The end mark is a full entry, cleared first because the clearing would wipe the mark.
  std::memset(ArenaPtr(at), 0, kFadeEntrySize);
  Store16(at + kFadeCellField, kListEnd);
}

u32 ProfileRow(u32 profile, u32 row) {
  return kTimingProfilesOffset + profile * kTimingProfileSize + row * 4;
}

// The parameters of a fixture type's order group, by their attribute numbers.
template <class Visit>
void WalkOrderGroup(u8 slot, u8 group, Visit visit) {
  const u8 end = KindOrderStart(slot, group);
  u8 p = GroupOrderStart(slot, group);
  // Follows the chain of order positions to the group's end. The guard ends a chain that loops
  // back on itself after kOrderPositions steps.
  for (u32 guard = 0; p < end && p < kOrderPositions && guard < kOrderPositions; ++guard) {
    const u8 attribute = OrderAttribute(slot, p);
    if (attribute < kFixtureAttributes) visit(attribute);
    p = OrderPositionOf(slot, group, p);
  }
}

struct OrderGroupRow {
  u8 type;
  u8 group;
};
constexpr OrderGroupRow kGroupRows[] = {
    {kRowPos, kOrderPos}, {kRowDim, kOrderDim}, {kRowCol, kOrderCol},
    {kRowGob, kOrderGob}, {kRowBeam, kOrderBeam}, {kRowXtra, kOrderXtra},
};

// Only filled cells take a part. The whole flags word is replaced (part 3 gives 0x0301), so a
// later call overrides an earlier one, and ResolvePaletteCells, which reads this word, must run
// before.
void MarkPart(u32 cells, u32 cell, u32 part) {
  const u32 at = CellAt(cells, cell) + kCellFlagsField;
  if (Load16(at) == 0) return;
  Store16(at, static_cast<u16>((part << 8) | 1));
}

// Marks from broad row types to narrow ones, whatever their order in the profile, so the narrower
// wins. With HTP in row 1 and CHAN in row 2, channels end in part 2 and fixture intensities stay
// in part 1. Cells that no row claims keep their flags.
void GiveCellsToParts(u32 cells, u32 profile) {
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  auto forFixtures = [&](auto visit) {
    for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
      if (FixtureHasType(f)) visit(f, channels + f * kFixtureAttributes);
    }
  };
  auto apply = [&](u8 type, auto mark) {
    // The 1-based row number is also the part number; 0 means the profile has no such row. If a
    // type occurs twice, only its first row gets cells.
    const u32 part = FindTemplateRow(profile, type);
    if (part != 0) mark(part);
  };
  apply(kRowHtp, [&](u32 part) {
    for (u32 c = 0; c < channels; ++c) MarkPart(cells, c, part);
    forFixtures([&](u32, u32 base) { MarkPart(cells, base, part); });
  });
  apply(kRowLtp, [&](u32 part) {
    forFixtures([&](u32, u32 base) {
      for (u32 a = 1; a < kFixtureAttributes; ++a) MarkPart(cells, base + a, part);
    });
  });
  for (const OrderGroupRow& row : kGroupRows) {
    apply(row.type, [&](u32 part) {
      forFixtures([&](u32 f, u32 base) {
        WalkOrderGroup(FixtureSlotOf(f), row.group, [&](u8 a) { MarkPart(cells, base + a, part); });
      });
    });
  }
  apply(kRowChan, [&](u32 part) {
    for (u32 c = 0; c < channels; ++c) MarkPart(cells, c, part);
  });
  apply(kRowDimm, [&](u32 part) { forFixtures([&](u32, u32 base) { MarkPart(cells, base, part); }); });
  apply(kRowXy, [&](u32 part) {
    forFixtures([&](u32, u32 base) {
      MarkPart(cells, base + 1, part);
      MarkPart(cells, base + 2, part);
    });
  });
}

// Replaces each palette id by its level in place. The flag stays set, so a second run straight
// after would take the level for an id.
void ResolvePaletteCells(u32 cells) {
  const u32 channels = ChannelCount();
  const u32 total = channels + FixturePatchInfo.fixtureCount * kFixtureAttributes;
  for (u32 c = 0; c < total && c < kLevelImageCells; ++c) {
    const u32 at = CellAt(cells, c);
    if ((Load16(at + kCellFlagsField) & kCellPaletteRef) == 0) continue;
    const u16 id = Load16(at + kCellValueField);
    Store16(at + kCellValueField,
            c < channels ? PaletteChannelLevel(id, c) : PaletteAttributeLevel(id, c - channels));
  }
}

void ClearSlot(u32 slot) {
  std::memset(ArenaPtr(slot), 0, kPartSlotSize);
  // Zero would name a real shape row, so "none" has to be written explicitly.
  Store8(slot + kSlotShapeRowField, kNoShapeRow);
}

// A stored look expanded into a scratch image and split by its profile.
bool BuildLookContents(u32 record, u8 timing, void (*expand)(u32, u32), const PartsArea& parts) {
  // False means only that there was no scratch image; contents that do not fit show up in
  // EndContents.
  ScratchLevelImage image;
  if (!image) return false;
  expand(record, image.offset());
  // Must come before the split, which looks up the parameter of every filled attribute cell
  // without asking whether its fixture has a type.
  ClearUnpatchedFixtureCells(image.offset());
  SplitImageIntoParts(image.offset(), parts, ProfileOfTiming(timing));
  return true;
}

}  // namespace

LevelListRef IntensityListIn(u32 list) {
  if (list < kIntensityAreasOffset || list >= kAttributeAreasOffset) return {};
  // Rounds down to the area holding the list and takes the start of the next one as the limit: a
  // list 10 bytes into an area gets the area size less 10.
  const u32 areaEnd = IntensityArea((list - kIntensityAreasOffset) / kIntensityAreaSize + 1);
  return LevelListRef{list, areaEnd - list};
}

LevelListRef AttributeListIn(u32 list) {
  if (list < kAttributeAreasOffset || list >= kTouchMapsOffset) return {};
  const u32 areaEnd = AttributeArea((list - kAttributeAreasOffset) / kAttributeAreaSize + 1);
  return LevelListRef{list, areaEnd - list};
}

// Starts a build and must come before any add. It writes nothing into the areas, so they hold no
// valid list until CloseContentsPart has set the end marks.
void BeginContents(u32 intensityArea, u32 attributeArea) {
  NoteFadeListsChanged();
  Build.intensity = IntensityArea(intensityArea);
  Build.intensityEnd = Build.intensity + kIntensityAreaSize;
  Build.attribute = AttributeArea(attributeArea);
  Build.attributeEnd = Build.attribute + kAttributeAreaSize;
  Build.channelWords = 0;
  Build.snapBytes = 0;
  Build.overflow = false;
}

// The cursors mark the start of a part's lists only right after a close; words waiting in the
// scratches are not counted.
u32 ContentsIntensityCursor() { return Build.intensity; }
u32 ContentsAttributeCursor() { return Build.attribute; }

// The scratches count too, since a part of only channels or only snapping attributes has not moved
// a cursor yet.
bool ContentsPartProduced(u32 intensityStart, u32 attributeStart) {
  return Build.intensity != intensityStart || Build.attribute != attributeStart ||
         Build.channelWords != 0 || Build.snapBytes != 0;
}

void CloseContentsPart() {
  NoteFadeListsChanged();
  const u32 channelBytes = Build.channelWords * 2;
  // Asks for the whole tail at once: three channel words need 2 + 6 + 2 = 10 bytes. Without room
  // nothing is written and the build is marked as overflowed.
  if (IntensityRoom(2 + channelBytes + 2)) {
    Store16(Build.intensity, kListEnd);
    std::memcpy(ArenaPtr(Build.intensity + 2), Build.channelScratch, channelBytes);
    Store16(Build.intensity + 2 + channelBytes, kListEnd);
    Build.intensity += 2 + channelBytes + 2;
  }
  // The fading entries are already in the area, so this adds an end mark, the snapping entries and
  // a second end mark. An empty part still gets both marks.
  if (AttributeRoom(kFadeEntrySize + Build.snapBytes + kFadeEntrySize)) {
    WriteFadeEnd(Build.attribute);
    std::memcpy(ArenaPtr(Build.attribute + kFadeEntrySize), Build.snapScratch, Build.snapBytes);
    WriteFadeEnd(Build.attribute + kFadeEntrySize + Build.snapBytes);
    Build.attribute += kFadeEntrySize + Build.snapBytes + kFadeEntrySize;
  }
  Build.channelWords = 0;
  Build.snapBytes = 0;
}

// Does not close the open part; CloseContentsPart has to come first.
bool EndContents() {
  NoteFadeListsChanged();
  if (!Build.overflow) return true;
  ShowMessage(kMsgContentsTooLarge);
  return false;
}

// Writes the same two end marks per list that closing an empty part would, without touching the
// build state.
void EmptyContents(u32 intensityArea, u32 attributeArea) {
  NoteFadeListsChanged();
  const u32 intensity = IntensityArea(intensityArea);
  Store16(intensity, kListEnd);
  Store16(intensity + 2, kListEnd);
  const u32 attribute = AttributeArea(attributeArea);
  WriteFadeEnd(attribute);
  WriteFadeEnd(attribute + kFadeEntrySize);
}

void AddLevelListsToContents(BlockHandle channels, BlockHandle attributes, bool compact) {
  if (channels != 0) AddChannelList(ListOfHandle(channels));
  if (attributes != 0) AddAttributeList(ListOfHandle(attributes), compact);
}

void AddIntensityCell(u16 cell, u16 level) { PushIntensity(cell, level); }

void AddChannelLevel(u16 channel, u16 level) {
  if (channel < ChannelCount()) PushChannelWords({channel, level});
}

void DropContentsAttributes() {
  // Goes back to the start of the area, so the attributes of parts already closed are dropped as
  // well. Intensities and the overflow mark stay.
  Build.attribute = Build.attributeEnd - kAttributeAreaSize;
  Build.snapBytes = 0;
}

void AddImagePartToContents(u32 image, u16 partCode) {
  const u32 cells = image + kImageCellsField;
  const u32 channels = ChannelCount();
  for (u32 c = 0; c < channels;) {
    if (!CellInPart(cells, c, partCode)) {
      ++c;
      continue;
    }
    const u16 value = Load16(CellAt(cells, c) + kCellValueField);
    u32 last = c;
    // Joins neighbouring channels of the same part and value: 4, 5 and 6 at 200 become one
    // three-word range. An empty cell or one of another part breaks the run.
    while (last + 1 < channels && CellInPart(cells, last + 1, partCode) &&
           Load16(CellAt(cells, last + 1) + kCellValueField) == value) {
      ++last;
    }
    if (last > c) {
      PushChannelWords({static_cast<u16>(c | kListRunBit), static_cast<u16>(last), value});
    } else {
      PushChannelWords({static_cast<u16>(c), value});
    }
    c = last + 1;
  }
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    const u32 cell = channels + f * kFixtureAttributes;
    if (CellInPart(cells, cell, partCode))
      PushIntensity(static_cast<u16>(cell), Load16(CellAt(cells, cell) + kCellValueField));
  }
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    // Starts at 1 because attribute 0, the intensity, went into the intensity list above.
    for (u32 a = 1; a < kFixtureAttributes; ++a) {
      const u32 cell = channels + f * kFixtureAttributes + a;
      if (CellInPart(cells, cell, partCode))
        PushAttribute(static_cast<u16>(cell), Load16(CellAt(cells, cell) + kCellValueField));
    }
  }
}

u32 ProfileOfTiming(u8 timing) {
  // The low seven bits are a 1-based profile number and 0 takes the default: 0x83 gives index 2. A
  // number out of range falls back to the first profile.
  u32 profile = timing & 0x7F;
  if (profile == 0) profile = Load16(kDefaultTimingOffset);
  return profile >= 1 && profile <= kTimingProfileCount ? profile - 1 : 0;
}

// Returns a 1-based row, 0 for none, while TemplateRowBegin and TemplateRowEnd take a 0-based one.
u32 FindTemplateRow(u32 profile, u8 rowType) {
  if (profile >= kTimingProfileCount) return 0;
  for (u32 r = 0; r < kPartSlotCount; ++r) {
    if (Load8(ProfileRow(profile, r)) == rowType) return r + 1;
  }
  return 0;
}

u8 TemplateRowBegin(u32 profile, u32 row) { return Load8(ProfileRow(profile, row) + 1); }
u8 TemplateRowEnd(u32 profile, u32 row) { return Load8(ProfileRow(profile, row) + 2); }

void ClearUnpatchedFixtureCells(u32 image) {
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    if (FixtureHasType(f)) continue;
    // Zeroed flags make the cells empty, so no part picks them up.
    std::memset(ArenaPtr(CellAt(image + kImageCellsField, channels + f * kFixtureAttributes)), 0,
                kFixtureAttributes * kLevelCellSize);
  }
}

void GiveImageCellsToParts(u32 cells, u32 profile) { GiveCellsToParts(cells, profile); }

void SplitImageIntoParts(u32 image, const PartsArea& parts, u32 profile) {
  const u32 cells = image + kImageCellsField;
  ResolvePaletteCells(cells);
  GiveCellsToParts(cells, profile);
  // Part code 0 takes the cells that no profile row has claimed.
  AddImagePartToContents(image, 0);
  const u16 lastPart = Load16(image + kImagePartWordField);
  // The base is closed even when it is empty: a part whose lists began where the base's
  // do would be mixed a second time on the base's timeline.
  bool produced = true;
  for (u32 r = 0; r < kPartSlotCount; ++r) {
    if (profile >= kTimingProfileCount || Load8(ProfileRow(profile, r)) == kRowNone) continue;
    // Closes the previous part only if it produced something. If row 2 of three is empty, row 3
    // starts where row 2 did and no stray end marks are left between.
    if (produced) CloseContentsPart();
    const u32 intensity = ContentsIntensityCursor();
    const u32 attribute = ContentsAttributeCursor();
    AddImagePartToContents(image, static_cast<u16>((r + 1) << 8));
    // The row named by the image's part word keeps its slot even when it is empty.
    produced = ContentsPartProduced(intensity, attribute) || r + 1 == lastPart;
    if (!produced) continue;
    // Only rows that produced get their slot written; the others keep what they held. The last
    // part begun is left open for the caller to close.
    const u32 slot = PartSlot(parts, r + 1);
    ClearSlot(slot);
    Store8(slot + kSlotSourceField, kSlotFromProfile);
    Store32(slot + kSlotIntensityField, intensity);
    Store32(slot + kSlotAttributeField, attribute);
    Store8(parts.partsFlag, 1);
  }
}

// Adds to the build in progress, so BeginContents goes before it, CloseContentsPart and
// EndContents after.
bool BuildGroupContents(u32 group, const PartsArea& parts) {
  return BuildLookContents(group, Load8(group + kGroupTimingField), ExpandGroup, parts);
}

bool BuildCueContents(u32 cue, const PartsArea& parts) {
  return BuildLookContents(cue, Load8(cue + kCueTimingField), ExpandCue, parts);
}

}  // namespace zn
