// Stored objects and running playbacks into the Editor: selecting what a cue or group uses,
// calling its values with a fade, loading them for the level wheel's crossfade, capturing
// what a playback puts out, and applying, loading and tracking palettes.
//
// Lists come from the show and are untrusted: every walk is bounded by the list's block,
// and every entry is cut to the channels and the patched fixtures' cells in use, so a
// damaged list never writes past the Editor's values.
#include <cstring>
#include <utility>

#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/look_layouts.h"
#include "core/palettes.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"
#include "engine/masters.h"
#include "engine/output.h"

namespace zn {

namespace {

inline constexpr u8 kObjectShapeRow = 100;

u32 Base() { return FixtureEntryBase(); }
u32 Fixtures() { return FixturePatchInfo.fixtureCount < kFixtureCount ? FixturePatchInfo.fixtureCount : kFixtureCount; }
u32 EntryOf(u32 fixture, u32 attribute) { return Base() + fixture * kFixtureAttributes + attribute; }
EditorValue Get(u32 entry) { return LoadEntry(CurrentBuffer(), entry); }
void Put(u32 entry, const EditorValue& v) { StoreEntry(CurrentBuffer(), entry, v); }
bool Selected(u32 fixture) {
  return FixtureSelectionOf(fixture) == kFixtureSelected && FixturePatched(fixture);
}

// Visits the in-use entries a list names: a channel list (offset 0) over the channels, an
// attribute list over the patched fixtures' cells. The entry's value comes with its
// palette reference resolved (palette 0 for a plain level).
template <class Visit>
void ForEachListEntry(LevelListRef list, u32 offset, Visit visit) {
  const bool channels = offset == 0;
  const u32 count = channels ? Base() : FixtureEntries();
  ForEachListCell(list, channels, count, [&](u32 cell, u16 value, bool reference) {
    if (!channels && !FixturePatched(cell >> 6)) return;
    u16 palette = 0;
    if (reference) {
      palette = value;
      value = channels ? PaletteChannelLevel(palette, cell) : PaletteAttributeLevel(palette, cell);
    }
    visit(offset + cell, value, palette);
  });
}

bool IsFixtureEntry(u32 entry) { return entry >= Base(); }

// The dimmer of a fixture entry, and whether a value fades on it: only inside its
// intensity step, so that a strobe setting snaps.
bool DimmerFades(u32 entry, u16 value, StepRange& step) {
  if (!IsFixtureEntry(entry)) return false;
  const u32 index = entry - Base();
  if ((index & 63) != 0) return false;
  step = IntensityStep(index >> 6);
  return value >= step.lower && value <= step.upper;
}

void MarkCalled(u32 entry) {
  SetChangeFlag(entry);
  MarkFamilyChangedOfEntry(entry);
}

// The CALL rules for one entry: live channels, and dimmers inside their intensity step,
// fade from the output in the slot; everything else is set at once. A LOAD (no slot) has
// the fading cases wait at their output level for the intensity wheel (state 64).
void TakeObjectValue(u32 entry, u16 value, u16 palette, u16 partCode, u16 slot) {
  const bool loading = slot == kNoFadeSlot;
  EditorValue v = Get(entry);
  StepRange step{};
  const bool dimmer = DimmerFades(entry, value, step);
  if (CurrentIsLive() && (!IsFixtureEntry(entry) || dimmer)) {
    const u16 from = dimmer ? ClampOrLow(step.lower, OutputLevelOf(entry), step.upper)
                            : OutputLevelOf(entry);
    v.state = loading ? kStateLoaded : kStateSelectedFading;
    v.start = from;
    v.value = from;
    v.target = value;
    if (!loading) {
      v.fadeSlot = slot;
      Editor.batchFadeSlot = slot;
    }
  } else {
    v.state = kStateSelected;
    v.value = value;
    v.target = 0;
    v.start = 0;
  }
  v.part = partCode;
  v.palette = palette;
  Put(entry, v);
  MarkCalled(entry);
}

void StartBatch(u16 slot, i16 time) {
  if (Editor.batchFadeSlot != kNoBatchSlot) StartEditorFadeIn(slot, 0, time);
}

// The end of an edit: pack, the wheel and focus bookkeeping, and the posting rule.
void FinishEdit() {
  PackEditorLists();
  InvalidateWheels();
  FocusSelectedFixtureType();
  PostEditorChange();
}

// Every entry of [first, end) that the image (mix cells) drives takes its level.
void SetDrivenValues(u32 first, u32 end, u32 cells) {
  for (u32 e = first; e < end && e < kLevelImageCells; ++e) {
    if (Load16(CellAt(cells, e) + 2) != 0) SetEditorValue(e, Load16(CellAt(cells, e)), 1);
  }
}

// As SetDrivenValues, only for entries the Editor does not hold yet.
void SetDrivenAbsentValues(u32 first, u32 end, u32 cells) {
  for (u32 e = first; e < end && e < kLevelImageCells; ++e) {
    if (Load16(CellAt(cells, e) + 2) != 0 && Get(e).state == kStateAbsent) {
      SetEditorValue(e, Load16(CellAt(cells, e)), 0);
    }
  }
}

// What one playback mixed alone into a private image puts out becomes Editor values.
void CaptureImage(u32 cells) {
  UnpackEditorLists();
  SetDrivenValues(0, Base(), cells);
  SetDrivenValues(Base(), EntriesInUse(), cells);
  FinishEdit();
}

// The family marks' family of a PaletteId (family bits 12-14), kFamilyCount for none.
u8 FamilyOfPalette(u16 palette) {
  switch ((palette >> 12) & 7) {
    case 4:
      return kFamilyPos;
    case 7:
      return kFamilyDim;
    case 2:
      return kFamilyCol;
    case 1:
      return kFamilyGob;
    case 6:
      return kFamilyBeam;
    case 5:
      return kFamilyXtra;
    default:
      return kFamilyCount;
  }
}

// The built-in palettes each family's palette list shows before the stored ones.
constexpr u16 kBuiltInPalettes[kFamilyCount] = {10, 18, 40, 11, 15, 9};

// The palette lists of a stored palette.
struct StoredPaletteLists {
  LevelListRef channels;
  LevelListRef attributes;
  u32 attributeCount = 0;
};
bool PaletteListsOf(u16 palette, StoredPaletteLists& out) {
  const u32 record = FindPalette(kFindExact, palette);
  if (record == 0 || !PaletteExists(palette)) return false;
  out.channels = IsDimPalette(palette) ? ListOfHandle(Load32(record + kPaletteChannelListField))
                                       : LevelListRef{};
  out.attributes = ListOfHandle(Load32(record + kPaletteAttributeListField));
  out.attributeCount = PaletteAttributeCount(palette);
  return true;
}

// Visits a stored palette's attribute values below its cell count.
template <class Visit>
void ForEachPaletteAttribute(const StoredPaletteLists& lists, Visit visit) {
  ForEachListCell(lists.attributes, false, lists.attributeCount,
                  [&](u32 index, u16 value, bool) { visit(index, value); });
}

}  // namespace

// ---- Select ----

void SelectLevelListEntries(LevelListRef list, u32 offset) {
  ForEachListEntry(list, offset, [](u32 entry, u16, u16) { SelectEntry(entry, 1); });
}

void SelectLevelListFixtures(LevelListRef list) {
  ForEachListCell(list, false, FixtureEntries(), [](u32 index, u16, bool) {
    if (FixturePatched(index >> 6)) SetFixtureSelectionOf(index >> 6, kFixtureSelected);
  });
}

void SelectObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes,
                          u8 groupFlag) {
  UnpackEditorLists();
  SelectLevelListEntries(ListOfHandle(channels), 0);
  SelectLevelListFixtures(ListOfHandle(attributes));
  SelectLevelListEntries(ListOfHandle(attributes), Base());
  if (groupFlag) {
    // A group selects its fixtures, not a dimmer without a value that the group gave them.
    for (u32 f = 0; f < Fixtures(); ++f) {
      const u32 dimmer = EntryOf(f, 0);
      if (Get(dimmer).state == kStateSelectedEmpty) Put(dimmer, EditorValue{});
    }
  }
  AddShapeListToEditor(shapes, kObjectShapeRow, 0);
  FinishEdit();
}

void SelectCrossfaderContents(u8 crossfader) {
  ScratchLevelImage image;
  if (!image) return;
  MixCrossfader(image.offset(), crossfader, 1);
  SelectDrivenEntries(0, Base(), image.cells());
  SelectDrivenEntries(Base(), EntriesInUse(), image.cells());
}

void SelectActiveOutput() {
  const u32 mix = kMixBufferOffset + kImageCellsField;
  SelectDrivenEntries(0, Base(), mix);
  if (Fixtures() != 0) SelectActiveFixtures(1, static_cast<u16>(Fixtures()));
  SelectDrivenEntries(Base(), EntriesInUse(), mix);
}

// ---- CALL ----

void CallLevelList(BlockHandle list, u32 offset, u16 partCode, i16 time) {
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  ForEachListEntry(ListOfHandle(list), offset, [&](u32 entry, u16 value, u16 palette) {
    TakeObjectValue(entry, value, palette, partCode, slot);
  });
  StartBatch(slot, time);
  FinishEdit();
}

namespace {

// The CuePart entries of a table in order, each with its part code; `only` picks one part
// number (kNoPart all). The table is looked up again for each part: a call may run the
// output rebuild.
void CallParts(BlockHandle parts, u16 only, i16 time) {
  for (u32 i = 0;; ++i) {
    const LevelListRef table = ListOfHandle(parts);
    const u32 at = table.offset + i * kCuePartSize;
    if (table.offset == 0 || (i + 1) * kCuePartSize > table.bytes) break;
    const u16 part = Load16(at);
    if (part == kCuePartEnd) break;
    if (only != kNoPart && part != only) continue;
    const u16 partWord = Load16(at + 2);
    const BlockHandle partChannels = Load32(at + kCuePartChannelListField);
    const BlockHandle partAttributes = Load32(at + kCuePartAttributeListField);
    const BlockHandle partShapes = Load32(at + kCuePartShapeListField);
    const u16 code = static_cast<u16>((part << 8) & kCellPartMask);
    CallLevelList(partChannels, 0, code, time);
    SelectLevelListFixtures(ListOfHandle(partAttributes));
    CallLevelList(partAttributes, Base(), code, time);
    if (AddShapeListToEditor(partShapes, kObjectShapeRow, 0)) {
      Store16(CurrentBuffer() + kBufShapePart, part);
      Store16(CurrentBuffer() + kBufShapeControl, partWord);
    }
  }
}

}  // namespace

void CallObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes,
                        BlockHandle parts, i16 time) {
  if (parts == 0) {
    CallLevelList(channels, 0, 0, time);
    SelectLevelListFixtures(ListOfHandle(attributes));
    CallLevelList(attributes, Base(), 0, time);
    AddShapeListToEditor(shapes, kObjectShapeRow, 0);
    return;
  }
  CallParts(parts, kNoPart, time);
}

void CallCuePartContents(BlockHandle parts, u16 part, i16 time) { CallParts(parts, part, time); }

void CallChannelLevels(BlockHandle channels, u16 first, u16 last, i16 time) {
  if (first > last) std::swap(first, last);
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  const LevelListRef list = ListOfHandle(channels);
  for (u32 c = first == 0 ? 1 : first; c <= last && c <= Base(); ++c) {
    const LevelPair level = FindLevelInList(list, c - 1);
    if (level.flags == 0) continue;
    u16 palette = 0;
    u16 value = level.value;
    if (level.flags & kCellPaletteRef) {
      palette = value;
      value = PaletteChannelLevel(palette, c - 1);
    }
    TakeObjectValue(c - 1, value, palette, 0, slot);
  }
  StartBatch(slot, time);
  PackEditorLists();
  SetWheelValid(kIntensityWheel, false);
  PostEditorUpdate();
}

void CallFixtureLevels(u8 key, u16 first, u16 last, BlockHandle attributes, i16 time) {
  if (first > last) std::swap(first, last);
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  const LevelListRef list = ListOfHandle(attributes);
  static constexpr u8 kFamilyKinds[6] = {kOrderPos, kOrderDim, kOrderCol,
                                         kOrderGob, kOrderBeam, kOrderXtra};
  for (u32 n = first == 0 ? 1 : first; n <= last && n <= Fixtures(); ++n) {
    const u32 f = n - 1;
    if (!FixturePatched(f)) continue;
    const FixtureLevels levels = GatherFixtureLevels(list, f);
    if (levels[64].flags == 0) continue;
    const u8 type = FixtureSlotOf(f);
    auto call = [&](u8 attribute) {
      if (attribute >= kFixtureAttributes || levels[attribute].flags == 0) return;
      u16 value = levels[attribute].value;
      u16 palette = 0;
      if (levels[attribute].flags & kCellPaletteRef) {
        palette = value;
        value = PaletteAttributeLevel(palette, FixtureAttributeIndex(f, attribute));
      }
      SetFixtureSelectionOf(f, kFixtureSelected);
      TakeObjectValue(EntryOf(f, attribute), value, palette, 0, slot);
    };
    if (key >= 1 && key <= 80) {
      // Keys beyond the 67 order positions name empty positions.
      if (key - 1u < kOrderPositions) call(OrderAttribute(type, static_cast<u8>(key - 1)));
    } else if (key >= 81) {
      const u8 kind = key <= 86 ? kFamilyKinds[key - 81] : 0;
      WalkKind(type, kind, [&](u8 position) { call(OrderAttribute(type, position)); });
    }
  }
  StartBatch(slot, time);
  FinishEdit();
}

// ---- LOAD ----

void LoadLevelList(LevelListRef list, u32 offset) {
  ForEachListEntry(list, offset, [](u32 entry, u16 value, u16 palette) {
    TakeObjectValue(entry, value, palette, 0, kNoFadeSlot);
  });
}

void MarkLoadedFixtures(LevelListRef list) {
  ForEachListCell(list, false, FixtureEntries(), [](u32 index, u16, bool) {
    const u32 f = index >> 6;
    if (!FixturePatched(f)) return;
    if ((index & 63) == 0) {
      SetFixtureSelectionOf(f, kFixtureSelected);
    } else if (FixtureSelectionOf(f) != kFixtureSelected) {
      SetFixtureSelectionOf(f, kFixtureHolds);
    }
  });
}

void LoadObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes) {
  UnpackEditorLists();
  LoadLevelList(ListOfHandle(channels), 0);
  MarkLoadedFixtures(ListOfHandle(attributes));
  LoadLevelList(ListOfHandle(attributes), Base());
  AddShapeListToEditor(shapes, kObjectShapeRow, 0);
  FinishEdit();
}

// ---- Capture of playbacks ----

void CallMasterContents(u8 master) {
  ScratchLevelImage image;
  if (!image) return;
  MixOneMaster(image.offset(), master);
  CaptureImage(image.cells());
  AddMasterObjectShapes(master);
}

void CallCrossfaderContents(u8 crossfader) {
  ScratchLevelImage image;
  if (!image) return;
  MixCrossfader(image.offset(), crossfader, 1);
  CaptureImage(image.cells());
}

void CaptureOutput() {
  UnpackEditorLists();
  const u32 mix = kMixBufferOffset + kImageCellsField;
  SetDrivenValues(0, Base(), mix);
  SetDrivenValues(Base(), EntriesInUse(), mix);
  CaptureShapes(0);
  FinishEdit();
}

void CaptureOutputKeepEditor(u32 saveArea) {
  UnpackEditorLists();
  const u32 mix = kMixBufferOffset + kImageCellsField;
  SetDrivenAbsentValues(0, Base(), mix);
  SetDrivenAbsentValues(Base(), EntriesInUse(), mix);
  CaptureShapes(saveArea);
  FinishEdit();
}

void RestoreEditorShapes(u32 saveArea) {
  if (saveArea == 0) return;
  RestoreCapturedShapes(saveArea);
  PostEditorChange();
}

// ---- Palettes ----

void SetPaletteValue(u32 entry, u16 palette, u16 value, u16 slot) {
  if (entry >= kEditorEntries) return;
  FadeEntryTo(entry, value, slot);
  Store16(ValueOffset(CurrentBuffer(), entry) + kValuePalette, palette);
  const u8 family = FamilyOfPalette(palette);
  if (IsFixtureEntry(entry) && family < kFamilyCount) {
    SetFamilyPaletteShown(static_cast<u16>((entry - Base()) >> 6), family,
                          static_cast<u16>(kBuiltInPalettes[family] + (palette & 0x3FF)));
  }
}

void ApplyStoredPalette(u16 palette, i16 time) {
  if (!PaletteExists(palette)) return;
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  // Looked up after the slot: finishing the oldest batch runs a rebuild first.
  StoredPaletteLists lists;
  if (!PaletteListsOf(palette, lists)) return;
  const u8 family = FamilyOfPalette(palette);
  if (family == kFamilyDim) {
    bool channelSelected = false;
    for (u32 c = 0; c < Base() && !channelSelected; ++c) {
      channelSelected = (Get(c).state & kMaskSelected) != 0;
    }
    const bool onlySelected = channelSelected || AnyFixtureSelected();
    ForEachListCell(lists.channels, true, Base(), [&](u32 c, u16 value, bool) {
      const u16 state = Get(c).state;
      if (onlySelected && state != kStateSelectedEmpty && state != kStateSelected &&
          state != kStateSelectedFading) {
        return;
      }
      SetPaletteValue(c, palette, value, slot);
    });
    ForEachPaletteAttribute(lists, [&](u32 index, u16 value) {
      const u32 f = index >> 6;
      if (!FixturePatched(f) || (onlySelected && !Selected(f))) return;
      SetPaletteValue(Base() + index, palette, value, slot);
      SetFixtureSelectionOf(f, kFixtureSelected);
    });
  } else if (family == kFamilyPos) {
    ForEachPaletteAttribute(lists, [&](u32 index, u16 value) {
      if (Selected(index >> 6)) SetPaletteValue(Base() + index, palette, value, slot);
    });
  } else {
    ForEachPaletteAttribute(lists, [&](u32 index, u16 value) {
      const u32 type = index >> 6;
      for (u32 f = 0; f < Fixtures(); ++f) {
        if (Selected(f) && FixtureSlotOf(f) == type) {
          SetPaletteValue(EntryOf(f, index & 63), palette, value, slot);
        }
      }
    });
  }
  StartBatch(slot, time);
  FinishEdit();
}

void LoadPalette(u16 palette) {
  StoredPaletteLists lists;
  if (!PaletteListsOf(palette, lists)) return;
  UnpackEditorLists();
  ForEachListCell(lists.channels, true, Base(),
                  [](u32 c, u16 value, bool) { SetEditorValue(c, value, 0); });
  if (PaletteByType(palette)) {
    ForEachPaletteAttribute(lists, [&](u32 index, u16 value) {
      for (u32 f = 0; f < Fixtures(); ++f) {
        if (FixturePatched(f) && FixtureSlotOf(f) == (index >> 6)) {
          SetEditorValue(EntryOf(f, index & 63), value, 0);
          break;
        }
      }
    });
  } else {
    ForEachPaletteAttribute(lists, [&](u32 index, u16 value) {
      if (FixturePatched(index >> 6)) SetEditorValue(Base() + index, value, 0);
    });
  }
  FinishEdit();
}

// Entry points that palette changes call (core/palettes.h).

void ClearPaletteReferences(u16 first, u16 last) {
  const u32 buffer = CurrentBuffer();
  const bool wholeFamily = (first & 0x3FF) == 0;
  // Only references of the family with the changed bit clear match: a value changed by
  // hand since its palette was applied keeps its reference.
  auto matches = [&](u16 palette) {
    return palette != 0 && SamePaletteFamily(palette, first) &&
           (wholeFamily || (palette >= first && palette <= last));
  };
  bool cleared = false;
  const u32 lists[2] = {IsDimPalette(first) ? ChannelList(buffer) : 0, FixtureList(buffer)};
  const u32 rooms[2] = {kChannelRunRoom, kFixtureRunRoom};
  for (u32 l = 0; l < 2; ++l) {
    if (lists[l] == 0) continue;
    for (u32 i = 0; i < rooms[l]; ++i) {
      const u32 run = RunAt(lists[l], i);
      if (RunIsEnd(run)) break;
      if (!matches(Load16(run + kValuePalette))) continue;
      Store16(run + kValuePalette, 0);
      cleared = true;
    }
  }
  if (cleared) {
    SetListsNewer(buffer);
    PostEditorUpdate();
  }
}

void RefreshPaletteValues(u16 palette) {
  bool anyChanged = false;
  for (const u32 buffer : {kLiveEditorOffset, kBlindEditorOffset}) {
    bool changed = false;
    if (IsDimPalette(palette)) {
      const u32 list = ChannelList(buffer);
      for (u32 i = 0; i < kChannelRunRoom; ++i) {
        const u32 run = RunAt(list, i);
        if (RunIsEnd(run)) break;
        if (Load16(run + kValuePalette) != palette) continue;
        Store16(run + kValueValue, PaletteChannelLevel(palette, RunFirst(run)));
        changed = true;
      }
    }
    const u32 list = FixtureList(buffer);
    for (u32 i = 0; i < kFixtureRunRoom; ++i) {
      const u32 run = RunAt(list, i);
      if (RunIsEnd(run)) break;
      if (Load16(run + kValuePalette) != palette) continue;
      Store16(run + kValueValue, PaletteAttributeLevel(palette, RunFirst(run)));
      changed = true;
    }
    if (changed) {
      SetListsNewer(buffer);
      anyChanged = true;
    }
  }
  // An update that no Editor value refers to leaves the Editor and its screens alone.
  if (anyChanged) PostEditorChange();
}

}  // namespace zn
