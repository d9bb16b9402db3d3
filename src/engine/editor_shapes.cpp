/*
 * Edits the Editor's shape list, a packed run of target words and layer blocks in the arena, for
 * the live or the Blind buffer. Edits shift bytes inside the list, drop shapes from its front when
 * room runs out, and mostly end in ApplyShapeEdit, which removes duplicates and then replays row
 * 100 or marks the Blind outputs. In the live buffer, row 100's element states must move in step
 * with the layers. A capture refills the list from crossfaders, masters and effects and puts the
 * Editor's former shapes behind them; the element states it keeps serve a later restore.
 */
#include "engine/editor_shapes.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/shapes.h"
#include "engine/crossfaders.h"
#include "engine/editor_buffer.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/beeper.h"
#include "ui/messages.h"

namespace zn {

namespace {

struct AttributeName {
  const char* name;
  u8 code;
};
// Index and code differ because the codes have gaps: index 3 is code 19 and index 4 is code 20.
// The last entry doubles as the answer for codes that are not listed, so it must stay last.
constexpr AttributeName kShapeAttributeNames[kShapeAttributeNameCount] = {
    {"X", 0},         {"Y", 1},         {"XY-Func", 2},  {"S-Pos", 19},   {"Dimmer", 20},
    {"Shutter", 21},  {"Strobo", 22},   {"S-Dim", 39},   {"Cyan", 40},    {"Magenta", 41},
    {"Yellow", 42},   {"Red", 43},      {"Green", 44},   {"Blue", 45},    {"Amber", 46},
    {"Color", 47},    {"Col-Fnc", 48},  {"Correct", 49}, {"Scroll", 50},  {"S-Col", 59},
    {"Gobo", 60},     {"Gobo->", 61},   {"S-Gob", 79},   {"Focus", 80},   {"Iris", 81},
    {"Frost", 82},    {"Zoom", 83},     {"Shaper", 84},  {"Blade A", 85}, {"Blade B", 86},
    {"Blade C", 87},  {"Blade D", 88},  {"Blade->", 89}, {"S-Beam", 99},  {"Effect", 100},
    {"Prism", 101},   {"Prism->", 102}, {"XY-Spd", 103}, {"Col-Spd", 104}, {"Speed", 105},
    {"Control", 106}, {"User", 107},    {"S-Xtra", 119},
};
constexpr const char* kShapeTypeNames[] = {"Free0", "Free1", "Free2", "Free3",  "Free4", "Free5",
                                           "Free6", "Free7", "Free8", "Chase0", "Chase1"};
constexpr const char* kShapeModeNames[] = {"None", "SizeIt", "RateIt", "SizeCy", "RateCy", "Form"};
constexpr const char* kShapeFunctionNames[] = {"Lin", "Fn1", "Fn2", "Sin", "Rnd"};

// The code listed as Dimmer above. Adding a layer with this code also selects the shape's items.
constexpr u8 kIntensityCode = 20;
constexpr u8 kFullShapeLevel = 255;
constexpr u32 kMaxFormCount = 30;

// Row 100's state record: u16 element count, u8 row state, u8 mixed, then its element
// states, which run on over the records behind it (at most 3,000).
constexpr u32 kEditorRowRecord = kShapeRowStateOffset + kEditorShapeRow * kShapeRowSize;
constexpr u32 kEditorRowStates = kEditorRowRecord + 4;
// Row 100's states overrun the records behind its own, so the full run has to end inside the state
// table.
static_assert(kEditorRowStates + kShapeStateWorkStates <= kShapeRowStateOffset + kShapeRowStateTableSize);

// An instance's level and rate bytes.
constexpr u32 kInstanceLevelField = 20;
constexpr u32 kInstanceRateField = 21;

u32 TableOf(u32 buffer) { return buffer + kBufShapeTable; }
u32 Table() { return TableOf(CurrentBuffer()); }
LevelListRef Ref(u32 table) { return {table, kEditorShapeTableSize}; }
// Stored as a 16-bit word but read as signed, because callers take a negative index to mean that
// there is no current layer.
i16 CurrentLayerOf(u32 buffer) { return static_cast<i16>(Load16(buffer + kBufCurrentShape)); }
void StoreCurrentLayer(u32 buffer, i32 index) {
  Store16(buffer + kBufCurrentShape, static_cast<u16>(static_cast<i16>(index)));
}

// The bytes a well-formed list takes within `room`; 0 when its counts run past the room.
u32 CheckedListBytes(const u8* list, u32 room) {
  if (room < 2) return 0;
  const u32 shapes = LoadLE16(list);
  u32 at = 2;
  for (u32 s = 0; s < shapes; ++s) {
    if (room - at < 2) return 0;
    const u32 targets = LoadLE16(list + at);
    // The 4 covers both count words. With 3 targets the shape needs 10 bytes before its layers,
    // and the layer count can then be read at at + 8.
    if (room - at < 4 + 2 * targets) return 0;
    const u32 layersAt = at + 2 + 2 * targets;
    const u32 layers = LoadLE16(list + layersAt);
    if (room - layersAt < ShapeLayerBlockSize(layers)) return 0;
    at = layersAt + ShapeLayerBlockSize(layers);
  }
  return at;
}

// Bytes of the Editor's own table, which its operations keep well formed.
u32 TableBytes(u32 table) {
  return CheckedListBytes(ArenaPtr(table), kEditorShapeTableSize);
}

// Row 100's run-on element states kept in step with the live table's layers.
u32 EditorRowCount() { return std::min<u32>(Load16(kEditorRowRecord), kShapeStateWorkStates); }
// Opens a gap and fills it with one state. With 3 states, inserting 2 at position 1 moves two
// bytes up to position 3, fills 1 and 2 and stores a count of 5. A position past the end appends,
// and states beyond the room are left out.
void InsertEditorRowStates(u32 at, u32 count, u8 state) {
  const u32 have = EditorRowCount();
  at = std::min(at, have);
  count = std::min(count, kShapeStateWorkStates - have);
  if (count == 0) return;
  u8* states = ArenaPtr(kEditorRowStates);
  std::memmove(states + at + count, states + at, have - at);
  std::memset(states + at, state, count);
  Store16(kEditorRowRecord, static_cast<u16>(have + count));
}
// Closes the gap and zeroes the freed tail. With 5 states, removing 2 at position 1 moves two
// bytes down from position 3 and clears 3 and 4. A position past the end does nothing.
void RemoveEditorRowStates(u32 at, u32 count) {
  const u32 have = EditorRowCount();
  if (at >= have) return;
  count = std::min(count, have - at);
  u8* states = ArenaPtr(kEditorRowStates);
  std::memmove(states + at, states + at + count, have - at - count);
  std::memset(states + have - count, 0, count);
  Store16(kEditorRowRecord, static_cast<u16>(have - count));
}

// Removes the oldest shape with its targets and layers, and takes its element states along.
// Offsets into the table that were taken earlier no longer point at the same shape afterwards.
void DropFirstShapeOf(u32 buffer) {
  const u32 table = TableOf(buffer);
  const u32 shapes = Load16(table);
  if (shapes == 0) return;
  const u32 end = table + TableBytes(table);
  const u32 first = table + 2;
  const u32 layersAt = first + 2 + 2u * Load16(first);
  const u32 layers = Load16(layersAt);
  const u32 next = layersAt + ShapeLayerBlockSize(layers);
  DeleteShapeStates(0, layers);
  // The row's own states move with the layers even while no state edit is open, so that a
  // paused or stopped layer does not hand its state to the layer behind it.
  if (buffer == kLiveEditorOffset) RemoveEditorRowStates(0, layers);
  // The current index slides down with the list: with 2 layers dropped, 5 becomes 3, and an index
  // inside the dropped shape becomes 0.
  const i32 current = CurrentLayerOf(buffer) - static_cast<i32>(layers);
  StoreCurrentLayer(buffer, current > 0 ? current : 0);
  std::memmove(ArenaPtr(first), ArenaPtr(next), end - next);
  Store16(table, static_cast<u16>(shapes - 1));
  StartBeeps(5);
}

// Drops first shapes until `bytes` more fit behind the table; false when they never fit.
bool MakeRoom(u32 buffer, u32 bytes) {
  const u32 table = TableOf(buffer);
  while (TableBytes(table) + bytes > kEditorShapeTableSize) {
    if (Load16(table) == 0) return false;
    DropFirstShapeOf(buffer);
  }
  return true;
}

// Needs unpacked lists. AddShapeToEditor sizes its target list with this count and then fills it
// under the same tests, so a change to one must be made in the other.
u16 CountSelectedUnpacked() {
  const u32 buffer = CurrentBuffer();
  u32 n = 0;
  for (u32 c = 0; c < FixtureEntryBase(); ++c) {
    if ((EntryState(buffer, c) & kMaskSelected) != 0) ++n;
  }
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (FixturePatched(f) && FixtureSelectionOf(f) == kFixtureSelected) ++n;
  }
  return static_cast<u16>(n);
}

bool FixtureHasIntensity(u32 fixture) {
  const u8 slot = FixtureSlotOf(fixture);
  // The slot is checked first, so the order table is not read for a fixture without a valid type
  // slot.
  return slot < kFixtureTypeSlotCount && OrderEntry(slot, 0) < kFixtureAttributes;
}

// Selects the intensity entry of every target of the current shape that has one. The caller
// unpacks the lists before and packs them after.
void SelectItemsUnpacked() {
  const u32 shape = GetShapeLayerGroup(Ref(Table()), GetCurrentEditorLayer());
  if (shape == 0) return;
  const u32 buffer = CurrentBuffer();
  const u32 targets = Load16(shape);
  bool changed = false;
  for (u32 t = 0; t < targets; ++t) {
    const u16 word = Load16(shape + 2 + 2 * t);
    const u32 index = word & kShapeTargetIndex;
    // Stays at kEditorEntries, meaning no entry, when the target is out of range or its fixture
    // has no intensity.
    u32 entry = kEditorEntries;
    if ((word & kShapeTargetChannel) != 0) {
      if (index < FixtureEntryBase()) entry = index;
    } else if (index < kFixtureCount && FixtureHasIntensity(index)) {
      entry = FixtureEntryBase() + index * kFixtureAttributes;
    }
    if (entry >= kEditorEntries) continue;
    EditorValue v = LoadEntry(buffer, entry);
    // An entry that is already selected keeps its value, and if nothing else changes no event is
    // posted.
    if (v.state == kStateSelected) continue;
    const u16 level = OutputLevelOf(entry);
    v.state = kStateSelected;
    // The entry takes over the level the output has now, with 0 raised to 1.
    v.value = level == 0 ? 1 : level;
    v.part = 0;
    v.palette = 0;
    v.target = 0;
    v.start = 0;
    StoreEntry(buffer, entry, v);
    SetChangeFlag(entry);
    changed = true;
  }
  if (changed) {
    PostEventSet(InputQueue, kRebuildMixEvent, 0);
    PostEventSet(UpdateQueue, kEditorUpdateEvent, 0);
  }
}

// A single-layer shape's code gives way to the caller's attribute.
void ApplyAttribute(u32 layer, u8 singleCode, u8 attribute) {
  // Both codes must lie below kShapeCodePanTilt; otherwise the layer keeps the code it was stored
  // with.
  if (singleCode < kShapeCodePanTilt && attribute < kShapeCodePanTilt) {
    Store8(layer + kLayerCodeField, attribute);
  }
}

// Clears the slot fields that do not apply to the slot's mode or are out of range for it. Byte 0
// is the mode; bytes 1 and 3 are the ones corrected, and a mode not named here is left alone.
void NormaliseGameSlots(u32 layer) {
  const u8 code = Load8(layer + kLayerCodeField);
  for (u32 s = 0; s < kGameSlots; ++s) {
    const u32 slot = layer + kLayerGameField + s * kGameSlotSize;
    const u8 mode = Load8(slot);
    if (mode == kGameNone) {
      Store8(slot + 1, 0);
      Store8(slot + 3, 0);
    } else if (mode == kGameSizeCycle || mode == kGameRateCycle) {
      if (Load8(slot + 3) > kMaxFormCount) Store8(slot + 3, 0);
    } else if (mode == kGameForm) {
      // Form accepts 0 or 1 in byte 1 for a pan-tilt layer and 0 to 2 for others, so a 2 kept from
      // another code falls back to 0.
      const u8 axisLimit = code == kShapeCodePanTilt ? 1 : 2;
      if (Load8(slot + 1) > axisLimit) Store8(slot + 1, 0);
      Store8(slot + 3, 0);
    }
  }
}

u8 ScaleSigned(i8 value, u8 by) {
  // Scales the magnitude and puts the sign back, because ScaleLevel works on unsigned levels. A
  // value of -128 has magnitude 128, which still fits the byte; a scaled magnitude of 20 returns
  // as 236 for a negative value.
  const u8 magnitude = ScaleLevel(static_cast<u8>(value < 0 ? -value : value), by);
  return static_cast<u8>(value < 0 ? -magnitude : magnitude);
}

// The take-over copy: every layer a shape of its own, sized and timed as the source row
// plays it, with the targets the row no longer drives switched off. Layers that do not fit
// the work area, or drive none of the row's cells, are left out. The list's bytes, 0 none.
u32 PrepareTakeOver(const u8* list, u32 work, u8 row) {
  u8 level = kFullShapeLevel;
  u8 rate = kFullShapeLevel;
  // Rows outside the instance table, and rows without an instance, keep full level and rate.
  // Otherwise the first instance's bytes stand for the whole row.
  if (row < kShapeInstanceRows) {
    const u32 first = ShapeInstanceOffset(ShapeRowIndex[row]);
    if (Load16(first) != kShapeListEnd) {
      level = Load8(first + kInstanceLevelField);
      rate = Load8(first + kInstanceRateField);
    }
  }
  // The touch map holds the row number plus one, so row 4 is looked for as 5.
  const u8 claim = static_cast<u8>(row + 1);
  u32 out = work + 2;
  u32 made = 0;
  const u32 shapes = LoadLE16(list);
  u32 at = 2;
  for (u32 s = 0; s < shapes; ++s) {
    const u32 targets = LoadLE16(list + at);
    const u8* words = list + at + 2;
    const u32 layersAt = at + 2 + 2 * targets;
    const u32 layers = LoadLE16(list + layersAt);
    // Size of one output shape: two count words, the target words and a single layer.
    const u32 bytes = 4 + 2 * targets + kShapeLayerSize;
    for (u32 l = 0; l < layers; ++l) {
      // Checked before anything is written for this layer. When the work area is full, the list is
      // closed with the shapes made so far and used as it is.
      if (out + bytes > work + kShapeBufferBytes) {
        Store16(work, static_cast<u16>(made));
        return made == 0 ? 0 : out - work;
      }
      const u8* layer = list + layersAt + 2 + l * kShapeLayerSize;
      const u8 code = layer[kLayerCodeField];
      bool anyDriven = false;
      Store16(out, static_cast<u16>(targets));
      for (u32 t = 0; t < targets; ++t) {
        u16 word = LoadLE16(words + 2 * t);
        bool lost = false;
        // A target counts as lost as soon as one of its cells belongs to another row. If it has
        // two cells and the row drives one, the target is switched off but the layer is still
        // kept.
        ForEachShapeTargetCell(word, code, [&](u32 cell, bool, u8, bool) {
          if (cell < kLevelImageCells && Load8(kMixShapeTouchMapOffset + cell) == claim) {
            anyDriven = true;
          } else {
            lost = true;
          }
        });
        if (lost) word = static_cast<u16>(word | kShapeTargetOff);
        Store16(out + 2 + 2 * t, word);
      }
      // Since out has not moved, the next layer overwrites the target words written for this one.
      if (!anyDriven) continue;
      const u32 to = out + 2 + 2 * targets;
      Store16(to, 1);
      std::memcpy(ArenaPtr(to + 2), layer, kShapeLayerSize);
      if (level != kFullShapeLevel) {
        Store8(to + 2 + kLayerSizeField, ScaleLevel(Load8(to + 2 + kLayerSizeField), level));
      }
      // Rates of 254 and 255 both leave the layer's speed as it is, while any level below 255
      // scales its size.
      if (rate < 254) {
        const i8 r = static_cast<i8>(Load8(to + 2 + kLayerRateField));
        Store8(to + 2 + kLayerRateField, ScaleSigned(r, rate));
      }
      out += bytes;
      ++made;
    }
    at = layersAt + ShapeLayerBlockSize(layers);
  }
  if (made == 0) return 0;
  Store16(work, static_cast<u16>(made));
  return out - work;
}

// AddShapeListToEditor over the bytes of a list (arena or private copy).
bool AddShapesFrom(const u8* list, u32 room, u8 row, u8 takeOver) {
  u32 bytes = CheckedListBytes(list, room);
  if (bytes == 0 || LoadLE16(list) == 0) return false;
  const bool live = CurrentIsLive();
  // Must live until the bytes have been copied into the table, because in a take-over list points
  // into it.
  ScratchShapeBuffer work;
  if (takeOver) {
    if (!work) return false;
    bytes = PrepareTakeOver(list, work.offset(), row);
    if (bytes == 0) return false;
    list = ArenaPtr(work.offset());
  }
  // Only a plain add from a row below 100 opens the state edit here. A take-over relies on
  // CaptureShapes having opened it.
  if (live && row < kEditorShapeRow && !takeOver) BeginShapeStateEdit(kEditorShapeRow);
  const u32 buffer = CurrentBuffer();
  const u32 table = TableOf(buffer);
  // The list's own count word is not copied but added to the table's, so a list of 60 bytes needs
  // room for 58.
  if (!MakeRoom(buffer, bytes - 2)) return false;
  const u32 end = table + TableBytes(table);
  std::memmove(ArenaPtr(end), list + 2, bytes - 2);
  Store16(table, static_cast<u16>(Load16(table) + LoadLE16(list)));
  AppendShapeStates(row);
  if (takeOver) return true;
  RemoveDuplicateShapeLayers(Ref(table));
  if (live) {
    RunEditorShapes();
  } else {
    MarkShapeListOutputs(kBlindShapeMapOffset, Ref(table));
  }
  return false;
}

bool AddStoredList(BlockHandle list, u8 row, u8 takeOver) {
  const LevelListRef ref = ListOfHandle(list);
  if (ref.bytes == 0) return false;
  return AddShapesFrom(ArenaPtr(ref.offset), ref.bytes, row, takeOver);
}

// A row whose shapes have been started: some element state is set.
bool RowHasElementStates(u32 row) {
  if (row >= kShapeRowCount) return false;
  const u32 record = kShapeRowStateOffset + row * kShapeRowSize;
  const u32 room = row == kEditorShapeRow ? kShapeStateWorkStates : kMaxShapeLayers;
  // The stored count is limited to the room of the record: row 100 may run on over its neighbours,
  // other rows may not.
  const u32 count = std::min<u32>(Load16(record), room);
  for (u32 e = 0; e < count; ++e) {
    if (Load8(record + 4 + e) != 0) return true;
  }
  return false;
}

BlockHandle CueShapes(u16 number) {
  const u32 cue = FindCue(number);
  return cue == 0 ? 0 : Load32(cue + kCueShapeListField);
}
BlockHandle GroupShapes(u16 number) {
  const u32 group = FindGroup(number);
  return group == 0 ? 0 : Load32(group + kGroupShapeListField);
}

bool AddCueOfRow(u16 cue, u32 row, u8 takeOver) {
  // The mark is taken off before the lookup, so a marked number finds the same cue as a plain one;
  // a number of 0 means no cue.
  cue = static_cast<u16>(cue & ~kPlayerCueMark);
  if (cue == 0 || !RowHasElementStates(row)) return false;
  return AddStoredList(CueShapes(cue), static_cast<u8>(row), takeOver);
}

bool LoadCrossfaderShapes(u32 crossfader, u8 takeOver) {
  const u32 player = CrossfaderOffset(crossfader);
  // Each crossfader has two rows just below the Editor's: crossfader 0 uses 96 for its outgoing
  // and 97 for its incoming cue, crossfader 1 uses 98 and 99.
  const u32 outRow = 96 + 2 * crossfader;
  bool added = AddCueOfRow(Load16(player + kPlayerOutCueField), outRow, takeOver);
  // The call stands on the left of the || so that the incoming cue is added even when the outgoing
  // one already was.
  added = AddCueOfRow(Load16(player + kPlayerInCueField), outRow + 1, takeOver) || added;
  return added;
}

// A group master (kinds 2, 4) or a cue master (3, 5) whose row has been started: its
// object's shapes from row 2m.
bool AddContentMasterShapes(u32 master, u8 takeOver) {
  const u32 at = MasterOffset(master);
  const u32 row = 2 * master;
  const u16 number = Load16(at + kMasterNumberField);
  BlockHandle list = 0;
  switch (Load8(at + kMasterKindField)) {
    case 2:
    case 4:
      list = GroupShapes(number);
      break;
    case 3:
    case 5:
      list = CueShapes(number);
      break;
    default:
      return false;
  }
  return RowHasElementStates(row) && AddStoredList(list, static_cast<u8>(row), takeOver);
}

// Adds what this master plays as take-over copies. The result says whether the list grew, which
// tells the capture that duplicates must still be removed.
bool CaptureMasterShapes(u32 master) {
  const u32 at = MasterOffset(master);
  const u8 kind = Load8(at + kMasterKindField);
  const u32 row = 2 * master;
  switch (kind) {
    case 2:
    case 3:
    case 4:
    case 5:
      return AddContentMasterShapes(master, 1);
    case kAssignCueListKind: {
      // A cue list master carries a player inside its own record, read through the same fields as
      // a crossfader, and plays its two cues on rows 2m and 2m + 1.
      const u32 player = at + kMasterPlayerField;
      bool added = AddCueOfRow(Load16(player + kPlayerOutCueField), row, 1);
      added = AddCueOfRow(Load16(player + kPlayerInCueField), row + 1, 1) || added;
      return added;
    }
    case kAssignEffectLevel:
    case kAssignEffectRate: {
      // What the effect's two rows play: its background cue and its current step.
      bool added = false;
      for (const u32 r : {row, row + 1}) {
        const u8 effectRow = static_cast<u8>(r);
        if (RowHasElementStates(r))
          added = AddStoredList(EffectRowShapes(static_cast<u8>(master), effectRow), effectRow, 1) || added;
      }
      return added;
    }
    default:
      return false;
  }
}

// Holds the Editor's table while a capture rebuilds it in place, since the original bytes are
// overwritten before they are added back.
u8 g_SavedTable[kEditorShapeTableSize];
// Kept from CaptureShapes for RestoreCapturedShapes. There is one copy, so a second capture
// replaces the states that belong to the first.
u8 g_KeptRowStates[kShapeStateWorkStates];
u32 g_KeptRowCount = 0;

}  // namespace

const char* ShapeAttributeName(u32 index) {
  return kShapeAttributeNames[std::min(index, kShapeAttributeNameCount - 1)].name;
}
u8 ShapeAttributeCode(u32 index) {
  return index < kShapeAttributeNameCount ? kShapeAttributeNames[index].code : 119;
}
u32 ShapeAttributeIndex(u8 code) {
  // Stops before the last entry, whose index is the answer when nothing matches: code 20 gives 4,
  // while code 30, which is not listed, gives the last index.
  for (u32 i = 0; i + 1 < kShapeAttributeNameCount; ++i) {
    if (kShapeAttributeNames[i].code == code) return i;
  }
  return kShapeAttributeNameCount - 1;
}
const char* ShapeTypeName(u32 type) {
  return type < std::size(kShapeTypeNames) ? kShapeTypeNames[type] : "";
}
const char* ShapeModeName(u32 mode) {
  return mode < std::size(kShapeModeNames) ? kShapeModeNames[mode] : "";
}
const char* ShapeFunctionName(u32 function) {
  return function < std::size(kShapeFunctionNames) ? kShapeFunctionNames[function] : "";
}

bool EditorHasShapes() { return Load16(Table()) != 0; }
i16 LastEditorLayerIndex() { return LastShapeLayerIndex(Ref(Table())); }
i16 GetCurrentEditorLayer() { return CurrentLayerOf(CurrentBuffer()); }

void SetCurrentEditorLayer(i16 index) {
  // Limits the index at the top only; a negative one is stored unchanged. Storing the same index
  // again therefore pulls it back after layers were removed.
  StoreCurrentLayer(CurrentBuffer(), std::min(index, LastEditorLayerIndex()));
  PostEventSet(UpdateQueue, kShapeUpdateEvent, 0);
}

u32 GetEditorLayer(i16 index, u8* first) { return GetShapeLayer(Ref(Table()), index, first); }
u32 CurrentShapeLayers() { return GetShapeLayer(Ref(Table()), GetCurrentEditorLayer(), nullptr); }
u32 CurrentShapeItems() { return GetShapeLayerGroup(Ref(Table()), GetCurrentEditorLayer()); }
u32 EditorShapePart() { return CurrentBuffer() + kBufShapePart; }
u32 EditorShapeControl() { return CurrentBuffer() + kBufShapeControl; }

u16 CountSelectedItems() {
  UnpackEditorLists();
  return CountSelectedUnpacked();
}

void DropFirstEditorShape() { DropFirstShapeOf(CurrentBuffer()); }

// Appends a new shape made of the selected channels and fixtures and the layers of the stored
// shape. Nothing happens if the record or its layer block does not exist.
void AddShapeToEditor(u16 number, u8 attribute) {
  const u32 record = FindShapeRecord(number);
  const BlockHandle block = ShapeLayerBlock(number);
  if (record == 0 || block == 0) return;
  const u8 singleCode = Load8(record + kShapeSingleCodeField);
  const u32 layers = ShapeLayerCount(number);
  const u32 buffer = CurrentBuffer();
  const u32 table = TableOf(buffer);
  UnpackEditorLists();
  const u32 n = CountSelectedUnpacked();
  // Set before MakeRoom so that drops slide it along: if the new layer would be 7 and a shape of 2
  // layers is dropped, it becomes 5 and still names the new shape.
  StoreCurrentLayer(buffer, LastEditorLayerIndex() + 1);
  if (!MakeRoom(buffer, 4 + 2 * n + kShapeLayerSize * layers)) {
    PackEditorLists();
    return;
  }
  // Taken after MakeRoom, which may shift the table, and before the shape count is raised, because
  // TableBytes would then walk into bytes that are not written yet.
  u32 at = table + TableBytes(table);
  Store16(table, static_cast<u16>(Load16(table) + 1));
  Store16(at, static_cast<u16>(n));
  at += 2;
  for (u32 c = 0; c < FixtureEntryBase(); ++c) {
    if ((EntryState(buffer, c) & kMaskSelected) == 0) continue;
    Store16(at, static_cast<u16>(c | kShapeTargetChannel));
    at += 2;
  }
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    if (!FixturePatched(f) || FixtureSelectionOf(f) != kFixtureSelected) continue;
    Store16(at, static_cast<u16>(f));
    at += 2;
  }
  Store16(at, static_cast<u16>(layers));
  // The record and its block stay put: nothing here calls the heap.
  std::memcpy(ArenaPtr(at + 2), ArenaPtr(BlockAddress(block) + 2), kShapeLayerSize * layers);
  if (layers != 0) {
    const u32 first = at + 2;
    ApplyAttribute(first, singleCode, attribute);
    // Works because the current index already points at the new shape, whose targets are the items
    // to select.
    if (Load8(first + kLayerCodeField) == kIntensityCode) SelectItemsUnpacked();
  }
  PackEditorLists();
  // The shape is last in the list, so its states go at the end of the row, one for each layer and
  // set to 1.
  if (CurrentIsLive()) InsertEditorRowStates(EditorRowCount(), layers, 1);
  ApplyShapeEdit(0);
}

// Inserts the stored layers right behind the current one, inside the same shape, so they share its
// targets. The first inserted layer becomes the current one.
void AddShapeLayers(u16 number, u8 attribute) {
  const u32 record = FindShapeRecord(number);
  const BlockHandle block = ShapeLayerBlock(number);
  if (record == 0 || block == 0 || GetCurrentEditorLayer() < 0) return;
  const u8 singleCode = Load8(record + kShapeSingleCodeField);
  const u32 layers = ShapeLayerCount(number);
  const u32 buffer = CurrentBuffer();
  const u32 table = TableOf(buffer);
  if (!MakeRoom(buffer, kShapeLayerSize * layers)) return;
  // Read only now because MakeRoom may have dropped shapes and moved the index, and the offsets
  // below depend on it.
  const i16 current = GetCurrentEditorLayer();
  const u32 layer = GetShapeLayer(Ref(table), current, nullptr);
  const u32 shape = GetShapeLayerGroup(Ref(table), current);
  if (layer == 0 || shape == 0) return;
  const u32 countAt = shape + 2 + 2u * Load16(shape);
  const u32 end = table + TableBytes(table);
  const u32 insertAt = layer + kShapeLayerSize;
  const u32 bytes = kShapeLayerSize * layers;
  // The tail must be moved before the copy, or the new layers would overwrite the layers and
  // shapes behind them.
  std::memmove(ArenaPtr(insertAt + bytes), ArenaPtr(insertAt), end - insertAt);
  std::memcpy(ArenaPtr(insertAt), ArenaPtr(BlockAddress(block) + 2), bytes);
  Store16(countAt, static_cast<u16>(Load16(countAt) + layers));
  StoreCurrentLayer(buffer, current + 1);
  if (layers != 0) {
    ApplyAttribute(insertAt, singleCode, attribute);
    if (Load8(insertAt + kLayerCodeField) == kIntensityCode) {
      UnpackEditorLists();
      SelectItemsUnpacked();
      PackEditorLists();
    }
  }
  // The states go in at the same index as the layers, so the layers behind keep their own.
  if (CurrentIsLive()) InsertEditorRowStates(static_cast<u32>(current + 1), layers, 1);
  ApplyShapeEdit(0);
}

// Overwrites the current layer with the first layer of the stored shape. The table's size and
// counts do not change, so no room has to be made.
void CopyShapeLayer(u16 number, u8 attribute) {
  const u32 c = CurrentShapeLayers();
  const BlockHandle block = ShapeLayerBlock(number);
  if (c == 0 || block == 0 || ShapeLayerCount(number) == 0) return;
  const u32 s = BlockAddress(block) + 2;
  // Numbers from 1000 up replace the direction fields and everything from the type field on as
  // well; lower numbers leave those parts of the current layer alone.
  const bool whole = number >= 1000;
  std::memcpy(ArenaPtr(c + kLayerNameField), ArenaPtr(s + kLayerNameField), kShapeLayerNameSize);
  const u8 code = Load8(s + kLayerCodeField);
  // A stored code from kShapeCodePanTilt up wins. Below that the caller's attribute is used, and
  // if that attribute is itself too high the layer becomes a dimmer layer.
  Store8(c + kLayerCodeField, code >= kShapeCodePanTilt ? code
                              : attribute >= kShapeCodePanTilt ? kIntensityCode
                                                               : attribute);
  std::memcpy(ArenaPtr(c + kLayerWave1Field), ArenaPtr(s + kLayerWave1Field), 3);
  if (whole) std::memcpy(ArenaPtr(c + kLayerDirectionField), ArenaPtr(s + kLayerDirectionField), 3);
  std::memcpy(ArenaPtr(c + kLayerDoubleField), ArenaPtr(s + kLayerDoubleField), 5);
  if (whole) {
    std::memcpy(ArenaPtr(c + kLayerTypeField), ArenaPtr(s + kLayerTypeField),
                kShapeLayerSize - kLayerTypeField);
  }
  ApplyShapeEdit(0);
}

void DeleteShapeLayer() {
  const u32 buffer = CurrentBuffer();
  const u32 table = TableOf(buffer);
  const i16 current = GetCurrentEditorLayer();
  const u32 layer = GetShapeLayer(Ref(table), current, nullptr);
  const u32 shape = GetShapeLayerGroup(Ref(table), current);
  if (layer == 0 || shape == 0) return;
  const u32 end = table + TableBytes(table);
  const u32 countAt = shape + 2 + 2u * Load16(shape);
  const u32 layers = Load16(countAt);
  if (layers > 1) {
    Store16(countAt, static_cast<u16>(layers - 1));
    std::memmove(ArenaPtr(layer), ArenaPtr(layer + kShapeLayerSize), end - layer - kShapeLayerSize);
  } else {
    // The only layer of a shape takes the whole shape with it: its end is also the end of the
    // shape, so the move closes the gap from the target count on.
    const u32 next = layer + kShapeLayerSize;
    std::memmove(ArenaPtr(shape), ArenaPtr(next), end - next);
    Store16(table, static_cast<u16>(Load16(table) - 1));
  }
  if (buffer == kLiveEditorOffset) RemoveEditorRowStates(static_cast<u32>(current), 1);
  // The index now names the layer that followed the deleted one; if the last layer was deleted, it
  // steps back by one.
  SetCurrentEditorLayer(current);
  ApplyShapeEdit(0);
}

void InsertShapeItem(u16 position, u16 target) {
  const u32 buffer = CurrentBuffer();
  // Room is made before the shape is looked up, because a drop can shift it or change which layer
  // is current.
  if (GetCurrentEditorLayer() < 0 || !MakeRoom(buffer, 2)) return;
  const u32 table = TableOf(buffer);
  const u32 shape = GetShapeLayerGroup(Ref(table), GetCurrentEditorLayer());
  if (shape == 0) return;
  const u32 n = Load16(shape);
  const u32 end = table + TableBytes(table);
  // A position past the end appends the target.
  const u32 at = shape + 2 + 2 * std::min<u32>(position, n);
  std::memmove(ArenaPtr(at + 2), ArenaPtr(at), end - at);
  Store16(at, target);
  Store16(shape, static_cast<u16>(n + 1));
  ApplyShapeEdit(0);
}

void RemoveShapeItem(u16 position) {
  const u32 table = Table();
  const u32 shape = GetShapeLayerGroup(Ref(table), GetCurrentEditorLayer());
  if (shape == 0) return;
  const u32 n = Load16(shape);
  // With one target left, the current layer is deleted instead, whatever position was given.
  if (n <= 1) {
    DeleteShapeLayer();
    return;
  }
  if (position >= n) return;
  const u32 end = table + TableBytes(table);
  const u32 at = shape + 2 + 2u * position;
  std::memmove(ArenaPtr(at), ArenaPtr(at + 2), end - at - 2);
  Store16(shape, static_cast<u16>(n - 1));
  ApplyShapeEdit(0);
}

void SelectShapeItems() {
  UnpackEditorLists();
  SelectItemsUnpacked();
  PackEditorLists();
}

// Common end of the edits to the list, to be called once the counts and bytes agree again. A
// keepPhase other than 0 is in force only while the row is rebuilt.
void ApplyShapeEdit(u8 keepPhase) {
  const bool live = CurrentIsLive();
  const u32 table = Table();
  // Opened before duplicates are removed, and closed by RunEditorShapes at the end of the live
  // branch.
  if (live) BeginShapeStateEdit(kEditorShapeRow);
  const u32 layer = CurrentShapeLayers();
  if (layer != 0) NormaliseGameSlots(layer);
  RemoveDuplicateShapeLayers(Ref(table));
  // Removing duplicates can shorten the list, so the index is limited again; this also posts the
  // shape update.
  SetCurrentEditorLayer(GetCurrentEditorLayer());
  if (live) {
    ShapeKeepPhase = keepPhase;
    RunEditorShapes();
    ShapeKeepPhase = 0;
  } else {
    MarkShapeListOutputs(kBlindShapeMapOffset, Ref(table));
  }
}

// Rebuilds and starts row 100 from the live table, whichever buffer is current. If the instances
// do not fit, it drops the first shape and tries again; each pass shortens the list, so the loop
// ends.
void RunEditorShapes() {
  const u32 table = TableOf(kLiveEditorOffset);
  while (Load16(table) != 0) {
    const u32 needed = CountShapeInstances(Ref(table));
    // The row's present records count as free because the resize reuses them: with 10 free and 35
    // held, a need of 40 fits.
    const u32 free = FreeShapeRecords() + ShapeRowRecords(kEditorShapeRow);
    if (needed > free || !ResizeShapeRow(kEditorShapeRow, needed)) {
      ShowMessage(kMsgEditorShapeDropped);
      DropFirstShapeOf(kLiveEditorOffset);
      continue;
    }
    BuildShapeRow(kEditorShapeRow, Ref(table), kFullShapeLevel, kFullShapeLevel);
    PlayShapeRow(kEditorShapeRow, kAllShapeElements);
    break;
  }
  // Also reached when every shape had to be dropped. The element count is cleared too, so that no
  // states outlast their layers.
  if (Load16(table) == 0) {
    ClearShapeRow(kEditorShapeRow);
    Store16(kEditorRowRecord, 0);
  }
  EndShapeStateEdit(kEditorShapeRow);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void AddMasterObjectShapes(u8 master) {
  if (master < MasterCount()) AddContentMasterShapes(master, 0);
}

bool AddShapeListToEditor(BlockHandle list, u8 row, u8 takeOver) {
  return AddStoredList(list, row, takeOver);
}

// Replaces the Editor's shapes by copies of what is playing, with its own former shapes at the
// end. A saveArea other than 0 receives the old table for RestoreCapturedShapes.
void CaptureShapes(u32 saveArea) {
  const u32 table = Table();
  const bool live = CurrentIsLive();
  std::memcpy(g_SavedTable, ArenaPtr(table), kEditorShapeTableSize);
  if (saveArea != 0) std::memcpy(ArenaPtr(saveArea), ArenaPtr(table), kEditorShapeTableSize);
  const u32 kept = EditorRowCount();
  std::memcpy(g_KeptRowStates, ArenaPtr(kEditorRowStates), kept);
  g_KeptRowCount = kept;
  // A zero count is enough to empty the table; the bytes behind it are simply overwritten by the
  // adds.
  Store16(table, 0);
  if (live) BeginShapeStateEdit(kEditorShapeRow);
  // The order decides what survives: sources are appended and MakeRoom drops from the front, so
  // crossfader 1 goes first and the Editor's own shapes, added last, are the last to go.
  bool added = LoadCrossfaderShapes(1, 1);
  added = LoadCrossfaderShapes(0, 1) || added;
  for (u32 i = 0; i < kTouchOrderEntries; ++i) {
    const u16 master = Load16(kTouchOrderOffset + 2 * i);
    if (master == kTouchOrderEnd) break;
    if (master < MasterCount()) added = CaptureMasterShapes(master) || added;
  }
  // The kept states stop at the room of the state edit (with a numbered message there).
  if (live) AppendKeptShapeStates(g_KeptRowStates, kept);
  // Row 100 plays only the live buffer's shapes; the Blind buffer's own were never driven
  // by it, so they come back whole instead of being filtered by its cells.
  added = AddShapesFrom(g_SavedTable, kEditorShapeTableSize, kEditorShapeRow, live ? 1 : 0) ||
          added;
  // Take-over adds leave duplicates in place, so they are removed once here, after all sources are
  // in.
  if (added) RemoveDuplicateShapeLayers(Ref(table));
  if (live) {
    RunEditorShapes();
  } else if (added) {
    MarkShapeListOutputs(kBlindShapeMapOffset, Ref(table));
  }
}

// Puts back the table that CaptureShapes wrote to the same saveArea. The element states come from
// the file's own copy, so no other capture may run in between.
void RestoreCapturedShapes(u32 saveArea) {
  const u32 table = Table();
  std::memcpy(ArenaPtr(table), ArenaPtr(saveArea), kEditorShapeTableSize);
  if (!CurrentIsLive()) return MarkShapeListOutputs(kBlindShapeMapOffset, Ref(table));
  // Row 100 still plays the capture: it runs the table again with the states its own
  // layers had before it.
  BeginShapeStateEdit(kEditorShapeRow);
  // Discards the states the edit holds from the capture, so that the kept ones line up with the
  // restored layers from index 0.
  ShapeStateWork.count = 0;
  AppendKeptShapeStates(g_KeptRowStates, g_KeptRowCount);
  RunEditorShapes();
}

}  // namespace zn
