// The Editor's work area: the layout of the live and Blind EditorBuffers, the timed-fade
// table, the last selection and the Blind shape map, and the primitives every Editor file
// shares. Only the Editor's own files include this; other folders go through editor.h.
//
// EditorBuffer (kEditorBufferSize bytes), in this order:
//   +0        68 WheelRecords of 13 bytes: i32 Position, i32 Low, i32 High, u8 RangeValid
//   +884      Values: 34,768 EditorValues of 7 u16 (State, Part, Palette, Value, Target,
//             Start, FadeSlot), channels first, then 64 per fixture
//   +487,636  channel list: 2,001 EditorRuns (an EditorValue, u16 First, u16 Last)
//   +523,654  fixture list: 32,769 EditorRuns, one per attribute, First = Last counted
//             from the first fixture entry; every attribute of 512 fixtures fits
//   +1,113,496 FixtureSelection: 512 bytes (16 selected, 4 holds values, 0 neither)
//   +1,114,008 u8 FocusType, u8 EditedAttribute, u8 ListsNewer
//   +1,114,011 family marks: 512 x 6 x {u16 palette shown, u8 changed by hand}
//   +1,123,227 u8 PartMode
//   +1,123,228 EditorShape table: 200,000 bytes, beginning with its u16 count
//   +1,323,228 u16 EditorShapePart, u16 EditorShapeControl, i16 current EditorShape
//   +1,323,234 change flags: 34,768 bytes
//   then 2 pad bytes to keep the next buffer 4-byte aligned.
// A packed list ends with a run whose State is 0xFFFF.
//
// The area: live buffer, Blind buffer, EditorFadeTable (501 EditorFades of 16 bytes: u8
// Kind, u8 Fraction, u16 Order, i32 Delay, i32 Total, i32 Elapsed), LastSelection (2,512
// bytes: a state byte per channel, then a FixtureSelection byte per fixture), the
// BlindShapeMap (34,768 bytes) and the record work image (one LevelImage).
#pragma once

#include <cstring>

#include "core/arena.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/editor.h"

namespace zn {

inline constexpr u32 kEditorEntries = kMaxChannels + kFixtureCount * kFixtureAttributes;
static_assert(kEditorEntries == kLevelImageCells);

// EditorValue fields.
inline constexpr u32 kValueState = 0;
inline constexpr u32 kValuePart = 2;
inline constexpr u32 kValuePalette = 4;
inline constexpr u32 kValueValue = 6;
inline constexpr u32 kValueTarget = 8;
inline constexpr u32 kValueStart = 10;
inline constexpr u32 kValueFadeSlot = 12;
inline constexpr u32 kEditorValueSize = 14;
inline constexpr u32 kRunFirst = 14;
inline constexpr u32 kRunLast = 16;
inline constexpr u32 kEditorRunSize = 18;

inline constexpr u32 kWheelPosition = 0;
inline constexpr u32 kWheelLow = 4;
inline constexpr u32 kWheelHigh = 8;
inline constexpr u32 kWheelValid = 12;
inline constexpr u32 kWheelRecordSize = 13;
inline constexpr u32 kWheelRecordCount = 68;

inline constexpr u32 kChannelRunRoom = kMaxChannels + 1;
inline constexpr u32 kFixtureRunRoom = kFixtureCount * kFixtureAttributes + 1;
inline constexpr u32 kFamilyCount = 6;
inline constexpr u32 kFamilyMarkSize = 3;
inline constexpr u32 kEditorShapeTableSize = 200'000;
static_assert(kEditorShapeTableSize <= kEditorShapeSaveSize);

inline constexpr u32 kBufWheels = 0;
inline constexpr u32 kBufValues = kBufWheels + kWheelRecordCount * kWheelRecordSize;
inline constexpr u32 kBufChannelList = kBufValues + kEditorEntries * kEditorValueSize;
inline constexpr u32 kBufFixtureList = kBufChannelList + kChannelRunRoom * kEditorRunSize;
inline constexpr u32 kBufFixtureSelection = kBufFixtureList + kFixtureRunRoom * kEditorRunSize;
inline constexpr u32 kBufFocusType = kBufFixtureSelection + kFixtureCount;
inline constexpr u32 kBufEditedAttribute = kBufFocusType + 1;
inline constexpr u32 kBufListsNewer = kBufEditedAttribute + 1;
inline constexpr u32 kBufFamilyMarks = kBufListsNewer + 1;
inline constexpr u32 kBufPartMode = kBufFamilyMarks + kFixtureCount * kFamilyCount * kFamilyMarkSize;
inline constexpr u32 kBufShapeTable = kBufPartMode + 1;
inline constexpr u32 kBufShapePart = kBufShapeTable + kEditorShapeTableSize;
inline constexpr u32 kBufShapeControl = kBufShapePart + 2;
inline constexpr u32 kBufCurrentShape = kBufShapeControl + 2;
inline constexpr u32 kBufChangeFlags = kBufCurrentShape + 2;
inline constexpr u32 kEditorBufferSize = (kBufChangeFlags + kEditorEntries + 3) & ~3u;
static_assert(kBufValues == 884 && kBufChannelList == 487'636 && kBufFixtureList == 523'654);
static_assert(kBufFixtureSelection == 1'113'496 && kBufFamilyMarks == 1'114'011);
static_assert(kBufShapeTable == 1'123'228 && kBufChangeFlags == 1'323'234);

inline constexpr u32 kEditorFadeKind = 0;
inline constexpr u32 kEditorFadeFraction = 1;
inline constexpr u32 kEditorFadeOrder = 2;
inline constexpr u32 kEditorFadeDelay = 4;
inline constexpr u32 kEditorFadeTotal = 8;
inline constexpr u32 kEditorFadeElapsed = 12;
inline constexpr u32 kEditorFadeSize = 16;
inline constexpr u32 kEditorFadeEntries = 501;
inline constexpr u32 kLastSelectionSize = kMaxChannels + kFixtureCount;

inline constexpr u32 kLiveEditorOffset = kEditorAreaOffset;
inline constexpr u32 kBlindEditorOffset = kLiveEditorOffset + kEditorBufferSize;
inline constexpr u32 kEditorFadeTableOffset = kBlindEditorOffset + kEditorBufferSize;
inline constexpr u32 kLastSelectionOffset =
    kEditorFadeTableOffset + kEditorFadeEntries * kEditorFadeSize;
inline constexpr u32 kBlindShapeMapOffset = kLastSelectionOffset + kLastSelectionSize;
// The record work image that BuildEditorLevelImage fills for the record commands.
inline constexpr u32 kRecordImageOffset = kBlindShapeMapOffset + kEditorEntries;
static_assert(kRecordImageOffset % 4 == 0);
static_assert(kRecordImageOffset + kLevelImageBytes == kEditorAreaOffset + kEditorAreaSize);

// EditorState bits.
enum EditorStateBits : u16 {
  kStateAbsent = 0,
  kStateSelectedEmpty = 1,
  kStateReleased = 2,
  kStateHeld = 4,
  kStateHeldFading = 8,
  kStateSelected = 16,
  kStateSelectedFading = 32,
  kStateLoaded = 64,
};
inline constexpr u16 kMaskSelected = 0x71;
inline constexpr u16 kMaskValued = 0x7E;
inline constexpr u16 kMaskSelectedValued = 0x70;
inline constexpr u16 kMaskLiveRelease = 0x73;
inline constexpr u16 kRunEnd = 0xFFFF;
inline constexpr u16 kPaletteChangedBit = 0x0800;

inline constexpr u8 kFixtureSelected = 16;
inline constexpr u8 kFixtureHolds = 4;

inline constexpr u8 kFadeFree = 0;
inline constexpr u8 kFadeIn = 1;
inline constexpr u8 kFadeOut = 2;
// Fade units: one tenth of a second is 200, one tick 100.
inline constexpr i32 kFadeUnitsPerTenth = 200;
inline constexpr i32 kFadeUnitsPerTick = 100;

inline constexpr u8 kEditedNone = 0xFF;
inline constexpr u16 kEditorFadeSlots = 500;

// AttributeFamily order of the family marks.
enum EditorFamily : u8 {
  kFamilyPos = 0,
  kFamilyDim = 1,
  kFamilyCol = 2,
  kFamilyGob = 3,
  kFamilyBeam = 4,
  kFamilyXtra = 5,
};

// Signed level/percent conversions of the relative level edits: a level above 255 is 100 %
// plus the excess in percent, a negative one minus the percent of its magnitude.
inline i32 LevelToPercentSigned(i32 level) {
  if (level < 0) return -static_cast<i32>(LevelToPercent(static_cast<u8>(-level > 255 ? 255 : -level)));
  if (level > 255) {
    const i32 excess = level - 255;
    return 100 + LevelToPercent(static_cast<u8>(excess > 255 ? 255 : excess));
  }
  return LevelToPercent(static_cast<u8>(level));
}
inline i32 PercentToLevelSigned(i32 percent) {
  if (percent < 0) return -static_cast<i32>(PercentToLevel(static_cast<u32>(-percent)));
  if (percent > 100) return 255 + PercentToLevel(static_cast<u32>(percent - 100));
  return PercentToLevel(static_cast<u32>(percent));
}


// Run-time globals of the Editor outside the arena.
struct EditorGlobals {
  u32 current = kLiveEditorOffset;  // EditorCurrent
  u16 fadeOrder = 0;                // EditorFadeOrder
  u16 batchFadeSlot = kNoBatchSlot;  // BatchFadeSlot
  i32 lastLevel = 0;                // LastLevel, level x 256
  u8 fixturesReleased = 0;          // FixturesReleased
};
extern EditorGlobals Editor;

inline u32 CurrentBuffer() { return Editor.current; }
inline bool CurrentIsLive() { return Editor.current == kLiveEditorOffset; }

// Entries in use: the channels, then 64 per patched fixture.
inline u32 FixtureEntryBase() { return ChannelCount(); }
inline u32 FixtureEntries() { return FixturePatchInfo.fixtureCount * kFixtureAttributes; }
inline u32 EntriesInUse() { return FixtureEntryBase() + FixtureEntries(); }

inline u32 ValueOffset(u32 buffer, u32 entry) {
  return buffer + kBufValues + entry * kEditorValueSize;
}
// A value record read and written whole: the mix walks every run on every rebuild.
inline EditorValue LoadValueAt(u32 at) {
  CheckArenaRange(at, kValueFadeSlot + 2);
  const u8* p = ArenaPtr(at);
  EditorValue v;
  v.state = LoadLE16(p + kValueState);
  v.part = LoadLE16(p + kValuePart);
  v.palette = LoadLE16(p + kValuePalette);
  v.value = LoadLE16(p + kValueValue);
  v.target = LoadLE16(p + kValueTarget);
  v.start = LoadLE16(p + kValueStart);
  v.fadeSlot = LoadLE16(p + kValueFadeSlot);
  return v;
}

inline void StoreValueAt(u32 at, const EditorValue& v) {
  CheckArenaRange(at, kValueFadeSlot + 2);
  u8* p = ArenaPtr(at);
  StoreLE16(p + kValueState, v.state);
  StoreLE16(p + kValuePart, v.part);
  StoreLE16(p + kValuePalette, v.palette);
  StoreLE16(p + kValueValue, v.value);
  StoreLE16(p + kValueTarget, v.target);
  StoreLE16(p + kValueStart, v.start);
  StoreLE16(p + kValueFadeSlot, v.fadeSlot);
}
inline EditorValue LoadEntry(u32 buffer, u32 entry) {
  return LoadValueAt(ValueOffset(buffer, entry));
}
inline void StoreEntry(u32 buffer, u32 entry, const EditorValue& v) {
  StoreValueAt(ValueOffset(buffer, entry), v);
}
inline u16 EntryState(u32 buffer, u32 entry) { return Load16(ValueOffset(buffer, entry)); }

inline u32 ChannelList(u32 buffer) { return buffer + kBufChannelList; }
inline u32 FixtureList(u32 buffer) { return buffer + kBufFixtureList; }
inline u32 RunAt(u32 list, u32 i) { return list + i * kEditorRunSize; }
inline u16 RunState(u32 run) { return Load16(run + kValueState); }
inline u16 RunFirst(u32 run) { return Load16(run + kRunFirst); }
inline u16 RunLast(u32 run) { return Load16(run + kRunLast); }
inline bool RunIsEnd(u32 run) { return RunState(run) == kRunEnd; }

inline u32 WheelOffset(u32 buffer, u32 record) {
  return buffer + kBufWheels + record * kWheelRecordSize;
}
inline u32 FixtureSelectionOffset(u32 buffer, u32 fixture) {
  return buffer + kBufFixtureSelection + fixture;
}
inline u8 FixtureSelectionOf(u32 fixture) {
  return Load8(FixtureSelectionOffset(CurrentBuffer(), fixture));
}
inline void SetFixtureSelectionOf(u32 fixture, u8 v) {
  Store8(FixtureSelectionOffset(CurrentBuffer(), fixture), v);
}
inline u32 FamilyMarkOffset(u32 buffer, u32 fixture, u32 family) {
  return buffer + kBufFamilyMarks + (fixture * kFamilyCount + family) * kFamilyMarkSize;
}
inline void SetChangeFlag(u32 entry) {
  if (entry < kEditorEntries) Store8(CurrentBuffer() + kBufChangeFlags + entry, 1);
}
inline u8 EditedAttribute() { return Load8(CurrentBuffer() + kBufEditedAttribute); }
inline void SetEditedAttribute(u8 a) { Store8(CurrentBuffer() + kBufEditedAttribute, a); }
inline void SetListsNewer(u32 buffer) { Store8(buffer + kBufListsNewer, 1); }

inline u32 FadeOffset(u32 slot) { return kEditorFadeTableOffset + slot * kEditorFadeSize; }

// The cell of the last output rebuild for an entry: its level and owner.
u16 OutputLevelOf(u32 entry);
u16 OutputOwnerOf(u32 entry);

// Patched fixtures of the entries in use (type slot below 24).
bool FixturePatched(u32 fixture);

// The parameter (type store offset) of a fixture's attribute; the dummy when none.
u32 AttributeParameter(u32 fixture, u32 attribute);
// The attribute number (0..63) of the parameter at an order position of a type slot,
// kAttributeNone when the position is empty or names nothing valid.
u8 OrderAttribute(u8 slot, u32 position);
// Whether the fixture's type has a dimmer (order entry 0 names an attribute).
bool FixtureHasDimmer(u32 fixture);

// Visits the order positions of a kind (0 every position) that name a parameter.
template <class Visit>
void WalkKind(u8 slot, u8 kind, Visit visit) {
  if (kind == 0) {
    for (u8 p = 0; p < kOrderPositions; ++p) {
      if (OrderEntry(slot, p) < kOrderEmpty) visit(p);
    }
    return;
  }
  const u8 end = KindOrderStart(slot, kind);
  u8 p = GroupOrderStart(slot, kind);
  for (u32 guard = 0; p < end && p < kOrderPositions && guard < kOrderPositions; ++guard) {
    if (OrderEntry(slot, p) < kOrderEmpty) visit(p);
    p = OrderPositionOf(slot, kind, p);
  }
}

// The value when inside [low, high], else low (a value above the range gives low too).
inline u16 ClampOrLow(u16 low, u16 v, u16 high) { return v >= low && v <= high ? v : low; }

struct StepRange {
  u16 lower;
  u16 upper;
};
// The intensity step of a fixture's dimmer: its first step of palette code 7, or 0..65535.
StepRange IntensityStep(u32 fixture);

// The rule of the posting: 0x0B00 while the live buffer is current, 0x0C0B always.
void PostEditorChange();
// Only 0x0C0B: a change of the fixture selection alone.
void PostEditorUpdate();

// Helpers shared by the Editor's files.
// A value by hand that goes to `to` (part and palette 0): live fading from the item's
// output in the slot (and the batch takes the slot), Blind at once; its change flag set.
void FadeEntryTo(u32 entry, u16 to, u16 slot);
void MarkFamilyChangedOfEntry(u32 entry);
void MarkFixtureValuesPaletteChanged(u32 fixture, u16 palette);
void MarkFixturePaletteChanged(u32 attributeIndex, u16 palette);
void SetWheelValid(u32 record, bool valid);
void SaveLastChannelSelection();
void SaveLastFixtureSelection();
// A walk over a packed list that drops some of its runs, made in one pass: the kept runs
// move down over the dropped ones as the walk reaches them, and Close writes the end. A run
// the walk changes is changed where it is read, then moved with it.
class RunSweep {
 public:
  explicit RunSweep(u32 list) : read_(list), write_(list) {}
  // The run the walk is at.
  u32 Run() const { return read_; }
  bool AtEnd() const { return RunIsEnd(read_); }
  void Keep() {
    if (write_ != read_) std::memmove(ArenaPtr(write_), ArenaPtr(read_), kEditorRunSize);
    write_ += kEditorRunSize;
    read_ += kEditorRunSize;
  }
  void Drop() { read_ += kEditorRunSize; }
  // Ends the list after the kept runs. Runs the walk left unread stay, moved down with the
  // end; the slots the list gave up hold the end too. True when a run was dropped.
  bool Close();

 private:
  u32 read_;
  u32 write_;
};
// Settles the live entries of a fade slot whose fade was finished at once: fade-ins at
// their targets, fade-outs gone.
void SettleFadeSlot(u32 slot);

}  // namespace zn
