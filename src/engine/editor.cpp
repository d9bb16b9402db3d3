// The Editor's buffers: the two representations of the values and the protocol that keeps
// them in step, the state primitives, the fade slots and the family marks.
#include "engine/editor.h"

#include <cstring>

#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/key_leds.h"
#include "core/palettes.h"
#include "engine/editor_buffer.h"
#include "engine/output.h"
#include "engine/wheel_page.h"
#include "ui/console_calls.h"

namespace zn {

// Keeps the operator's values in a live and a Blind buffer, with Editor.current choosing the one
// most functions work on. Each buffer holds its values twice, as packed run lists and as a table
// with one record per entry. An edit unpacks the lists if they are newer, changes table entries
// through the state primitives, packs them again and posts the events for the mix and the display.
// Timed fades live in shared slots that entries refer to by number; a slot is taken before
// unpacking, because settling its old entries rewrites the live lists.
EditorGlobals Editor;

// Resets the globals alone; the buffers in the arena keep their contents until InitEditor clears
// them.
void ResetEditorState() { Editor = EditorGlobals{}; }

// ---- Records ----

u16 OutputLevelOf(u32 entry) {
  return entry < kLevelImageCells ? Load16(MixCellOffset(entry)) : 0;
}
u16 OutputOwnerOf(u32 entry) {
  return entry < kLevelImageCells ? Load16(MixCellOffset(entry) + 2) : 0;
}

bool FixturePatched(u32 fixture) {
  // The range test comes first, so the type slot is looked up only for a fixture number that
  // exists.
  return fixture < kFixtureCount && FixtureSlotOf(fixture) < kFixtureTypeSlots;
}

u32 AttributeParameter(u32 fixture, u32 attribute) {
  // The index is 64 x fixture + attribute, so a larger attribute number would land among the next
  // fixture's attributes.
  if (attribute >= kFixtureAttributes) return kDummyParameter;
  return FindFixtureParameter(FixtureAttributeIndex(fixture, attribute));
}

u8 OrderAttribute(u8 slot, u32 position) {
  if (position >= kOrderPositions) return kAttributeNone;
  const u8 index = OrderEntry(slot, static_cast<u8>(position));
  // Tested before the fixed places below, so a type without a dimmer gives no attribute for
  // position 0 rather than attribute 0.
  if (index >= kOrderEmpty) return kAttributeNone;
  // The dimmer and the position pair have their attribute numbers fixed by their place.
  if (position < 3) return static_cast<u8>(position);
  const u32 parameter = FixtureParameterAt(slot, index);
  if (parameter == kDummyParameter) return kAttributeNone;
  const u8 attribute = TypeByte(parameter + kParamAttribute);
  return attribute < kFixtureAttributes ? attribute : kAttributeNone;
}

bool FixtureHasDimmer(u32 fixture) {
  return FixturePatched(fixture) && OrderEntry(FixtureSlotOf(fixture), 0) < kOrderEmpty;
}

StepRange IntensityStep(u32 fixture) {
  const u32 step = FindStepCode7(AttributeParameter(fixture, 0));
  StepRange r{TypeWord(step + kStepMinimum), TypeWord(step + kStepMaximum)};
  // Keeps upper at or above lower for callers: a minimum of 200 with a maximum of 100 becomes the
  // range 200 to 200.
  if (r.upper < r.lower) r.upper = r.lower;
  return r;
}

void PostEditorChange() {
  // Blind values do not reach the output, so the mix is rebuilt for the live buffer alone; the
  // update event goes out for both.
  if (CurrentIsLive()) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kEditorUpdateEvent, 0);
}

void PostEditorUpdate() { PostEventSet(UpdateQueue, kEditorUpdateEvent, 0); }

// ---- Buffers ----

namespace {

// The mark goes into the run at the given offset, so this empties a whole list when given its
// start and ends a filled one when given the place after its last run.
void EmptyList(u32 list) { Store16(RunAt(list, 0) + kValueState, kRunEnd); }

void InitBuffer(u32 buffer) {
  // Zeroing has to come first, as it would wipe the end marks and the "none" values stored after
  // it.
  std::memset(ArenaPtr(buffer), 0, kEditorBufferSize);
  EmptyList(ChannelList(buffer));
  EmptyList(FixtureList(buffer));
  Store8(buffer + kBufFocusType, kNoFocusFixtureType);
  Store8(buffer + kBufEditedAttribute, kEditedNone);
  Store16(buffer + kBufCurrentShape, 0xFFFF);
}

void StoreRunValue(u32 run, const EditorValue& v, u16 first, u16 last) {
  StoreValueAt(run, v);
  Store16(run + kRunFirst, first);
  Store16(run + kRunLast, last);
}

// A run carries one fade slot, so entries that are fading join a run only when they fade
// in the same slot: two batches that happen to pass the same value keep their own times.
// Settled values ignore the slot they faded in.
bool SameRunValue(const EditorValue& a, const EditorValue& b) {
  // These are the states whose slot matters. Two neighbours in kStateSelected with equal values
  // but slots 3 and 7 share a run; in kStateSelectedFading they need two.
  constexpr u16 kFading = kStateReleased | kStateHeldFading | kStateSelectedFading;
  return a.state == b.state && a.part == b.part && a.palette == b.palette && a.value == b.value &&
         a.target == b.target && a.start == b.start &&
         ((a.state & kFading) == 0 || a.fadeSlot == b.fadeSlot);
}

}  // namespace

void InitEditor() {
  RegisterImageShapeTable(0, kLiveEditorOffset + kBufShapeTable, kEditorShapeTableSize);
  RegisterImageShapeTable(1, kBlindEditorOffset + kBufShapeTable, kEditorShapeTableSize);
  InitBuffer(kLiveEditorOffset);
  InitBuffer(kBlindEditorOffset);
  std::memset(ArenaPtr(kEditorFadeTableOffset), 0, kEditorFadeEntries * kEditorFadeSize);
  std::memset(ArenaPtr(kLastSelectionOffset), 0, kLastSelectionSize);
  std::memset(ArenaPtr(kBlindShapeMapOffset), 0, kEditorEntries);
  Editor.fadeOrder = 0;
  Editor.lastLevel = 0;
  Editor.batchFadeSlot = kNoBatchSlot;
  Editor.fixturesReleased = 0;
  Editor.current = kLiveEditorOffset;
  SetKeyLed(kBlindLed, kLedOff);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kEditorUpdateEvent, 0);
}

void SetBlind(u8 on) {
  // No values move between the buffers. The switch must precede the focus call, which reads the
  // selection of the buffer that is now current. The live contents are unchanged, so no mix
  // rebuild is posted.
  Editor.current = on ? kBlindEditorOffset : kLiveEditorOffset;
  SetKeyLed(kBlindLed, on ? kLedOn : kLedOff);
  FocusSelectedFixtureType();
  PostEditorUpdate();
}

void LeaveBlind() {
  if (IsBlind()) SetBlind(0);
}

bool IsBlind() { return Editor.current == kBlindEditorOffset; }

void UnpackEditorLists() {
  const u32 buffer = CurrentBuffer();
  // Without the flag the table is already up to date, and rebuilding it would discard entries
  // edited since but not yet packed.
  if (Load8(buffer + kBufListsNewer) == 0) return;
  Store8(buffer + kBufListsNewer, 0);
  // Entries that no run covers would otherwise keep values from before the lists changed.
  std::memset(ArenaPtr(buffer + kBufValues), 0, kEditorEntries * kEditorValueSize);
  const u32 channels = FixtureEntryBase();
  const u32 fixtureEntries = FixtureEntries();
  // The lists may have been packed under another channel or fixture count; runs beyond
  // the entries now in use are dropped rather than written past the channel part.
  const u32 channelList = ChannelList(buffer);
  for (u32 i = 0; i < kChannelRunRoom; ++i) {
    const u32 run = RunAt(channelList, i);
    if (RunIsEnd(run)) break;
    const EditorValue v = LoadValueAt(run);
    const u32 first = RunFirst(run);
    const u32 last = RunLast(run);
    // The run's ends are inclusive entry indexes. With 512 channels in use, a run from 500 to 600
    // fills entries 500 to 511 and stops there.
    for (u32 e = first; e <= last && e < channels; ++e) StoreEntry(buffer, e, v);
  }
  const u32 fixtureList = FixtureList(buffer);
  for (u32 i = 0; i < kFixtureRunRoom; ++i) {
    const u32 run = RunAt(fixtureList, i);
    if (RunIsEnd(run)) break;
    // Fixture runs hold one entry each, so the first index is enough. It counts from the start of
    // the fixture part: 130 is fixture 2, attribute 2 (both from 0), stored at channels + 130.
    const u32 index = RunFirst(run);
    if (index < fixtureEntries) StoreEntry(buffer, channels + index, LoadValueAt(run));
  }
}

// Writes the table over both lists of the current buffer. The lists must have been unpacked before
// the edit, or a stale table would replace newer runs.
void PackEditorLists() {
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  const u32 channelList = ChannelList(buffer);
  u32 runs = 0;
  for (u32 e = 0; e < channels;) {
    const EditorValue v = LoadEntry(buffer, e);
    if (v.state == kStateAbsent) {
      ++e;
      continue;
    }
    u32 last = e;
    u16 slot = v.fadeSlot;
    while (last + 1 < channels) {
      const EditorValue next = LoadEntry(buffer, last + 1);
      // Neighbours are compared with the run's first entry, and an absent entry ends the run
      // because its state differs.
      if (!SameRunValue(v, next)) break;
      slot = next.fadeSlot;
      ++last;
    }
    EditorValue run = v;
    // The run takes the slot of its last entry. Three settled entries with slots 3, 3 and 7 become
    // one run with slot 7, and unpacking gives all three slot 7. For fading entries the slots are
    // equal anyway.
    run.fadeSlot = slot;
    StoreRunValue(RunAt(channelList, runs++), run, static_cast<u16>(e), static_cast<u16>(last));
    e = last + 1;
  }
  // Runs left over from a longer list stay in memory behind this mark, where readers that stop at
  // the end do not reach them.
  EmptyList(RunAt(channelList, runs));
  const u32 fixtureList = FixtureList(buffer);
  const u32 fixtureEntries = FixtureEntries();
  runs = 0;
  for (u32 i = 0; i < fixtureEntries; ++i) {
    const EditorValue v = LoadEntry(buffer, channels + i);
    if (v.state == kStateAbsent) continue;
    // Equal neighbours are not merged here: each value gets its own run with first equal to last,
    // which lets the fixture be read from a run as its index >> 6.
    StoreRunValue(RunAt(fixtureList, runs++), v, static_cast<u16>(i), static_cast<u16>(i));
  }
  EmptyList(RunAt(fixtureList, runs));
}

EditorValue GetEditorEntry(u32 entry) {
  UnpackEditorLists();
  return entry < kEditorEntries ? LoadEntry(CurrentBuffer(), entry) : EditorValue{};
}

bool RunSweep::Close() {
  // Equal positions mean that no run was dropped, so the list is already in order and nothing
  // needs moving.
  if (write_ == read_) return false;
  while (!AtEnd()) Keep();
  // After the remaining runs have moved up, the gap is filled with copies of the end run, so the
  // list ends right after the last kept run.
  for (u32 at = write_; at != read_; at += kEditorRunSize) {
    std::memcpy(ArenaPtr(at), ArenaPtr(read_), kEditorRunSize);
  }
  return true;
}

// A value that goes to `to`: live fading from the item's output in the slot, Blind at once.
void FadeEntryTo(u32 entry, u16 to, u16 slot) {
  // Works on the table without a range check, so the caller has to unpack first and pass a valid
  // entry.
  EditorValue v = LoadEntry(CurrentBuffer(), entry);
  v.part = 0;
  v.palette = 0;
  if (CurrentIsLive()) {
    // Start and value both take the present output, so the fade begins without a jump: with an
    // output of 12000 and a goal of 40000, the value starts at 12000 and the target is 40000.
    const u16 from = OutputLevelOf(entry);
    v.state = kStateSelectedFading;
    v.start = from;
    v.value = from;
    v.target = to;
    v.fadeSlot = slot;
    Editor.batchFadeSlot = slot;
  } else {
    // Blind has no output to fade from, so the entry takes its final value directly and start and
    // target stay unused.
    v.state = kStateSelected;
    v.value = to;
    v.target = 0;
    v.start = 0;
  }
  StoreEntry(CurrentBuffer(), entry, v);
  SetChangeFlag(entry);
}

// ---- Change flags ----

void ClearEditorChanges() {
  std::memset(ArenaPtr(CurrentBuffer() + kBufChangeFlags), 0, EntriesInUse());
}

bool EditorCellChanged(u32 cell) {
  return cell < kEditorEntries && Load8(CurrentBuffer() + kBufChangeFlags + cell) != 0;
}

bool GetEditorChanges() {
  return !AllBytesEqual(EntriesInUse(), 0, ArenaPtr(CurrentBuffer() + kBufChangeFlags));
}

// ---- State primitives ----

void SelectEntry(u32 entry, u8 addEmpty) {
  if (entry >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  EditorValue v = LoadEntry(buffer, entry);
  // An entry with a value keeps it and becomes plainly selected. One that was fading stops at the
  // value it holds, since target and start are cleared.
  if (v.state & kMaskValued) {
    v.state = kStateSelected;
    v.target = 0;
    v.start = 0;
  } else if (addEmpty) {
    v = EditorValue{};
    v.state = kStateSelectedEmpty;
    // The fresh value would bring the default slot number, so the entry's own slot is carried
    // over.
    v.fadeSlot = LoadEntry(buffer, entry).fadeSlot;
  } else {
    return;
  }
  StoreEntry(buffer, entry, v);
}

void DeselectEntry(u32 entry) {
  if (entry >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  EditorValue v = LoadEntry(buffer, entry);
  switch (v.state) {
    case kStateSelectedEmpty:
      // A selection without a value has nothing to hold, so the entry disappears; the next pack
      // leaves it out.
      v.state = kStateAbsent;
      break;
    case kStateSelected:
    case kStateLoaded:
      v.state = kStateHeld;
      v.target = 0;
      v.start = 0;
      break;
    case kStateSelectedFading:
      // Target, start and slot stay as they are, so the fade runs on to its goal and only the
      // selection is given up.
      v.state = kStateHeldFading;
      break;
    default:
      return;
  }
  StoreEntry(buffer, entry, v);
}

// Edits the table alone: the caller unpacks before, and packs and posts after. A fade in progress
// on the entry is replaced by the settled value.
void SetEditorValue(u32 entry, u16 value, u8 keepPalette) {
  if (entry >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  EditorValue v = LoadEntry(buffer, entry);
  v.state = kStateSelected;
  v.value = value;
  v.part = 0;
  v.target = 0;
  v.start = 0;
  if (!keepPalette) v.palette = 0;
  StoreEntry(buffer, entry, v);
  SetChangeFlag(entry);
  const u32 base = FixtureEntryBase();
  if (entry >= base) {
    // With 512 channels, entry 645 gives index 133, which is fixture 2 (133 >> 6) and attribute 5,
    // both counted from 0. Setting a value also selects that fixture.
    const u32 index = entry - base;
    SetFixtureSelectionOf(index >> 6, kFixtureSelected);
    MarkFamilyChanged(index);
  }
}

// ---- Wheels and focus ----

void SetWheelValid(u32 record, bool valid) {
  if (record < kWheelRecordCount) {
    Store8(WheelOffset(CurrentBuffer(), record) + kWheelValid, valid ? 1 : 0);
  }
}

void InvalidateWheels() {
  for (u32 r = 0; r < kWheelRecordCount; ++r) SetWheelValid(r, false);
  SetEditedAttribute(kEditedNone);
}

// The result counts from 0, unlike the 1-based number FocusFixture takes.
u16 FirstSelectedFixture() {
  const u32 buffer = CurrentBuffer();
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (Load8(FixtureSelectionOffset(buffer, f)) == kFixtureSelected) return static_cast<u16>(f);
  }
  return kNoSelectedFixture;
}

void FocusSelectedFixtureType() {
  const u16 f = FirstSelectedFixture();
  const u8 slot = f == kNoSelectedFixture ? kNoFocusFixtureType : FixtureSlotOf(f);
  Store8(CurrentBuffer() + kBufFocusType, slot);
  SetFocusFixtureType(slot);
}

void FocusFixture(u16 fixture) {
  // Fixture 0 must be refused before the subtraction below, which would wrap round; fixture 5
  // reads the slot of index 4.
  if (fixture == 0 || fixture > kFixtureCount) return;
  const u8 slot = FixtureSlotOf(fixture - 1u);
  Store8(CurrentBuffer() + kBufFocusType, slot);
  SetFocusFixtureType(slot);
}

u8 UpdateFocusFixtureType() {
  const u16 f = FirstSelectedFixture();
  // With nothing selected the stored focus is left alone, whereas FocusSelectedFixtureType
  // overwrites it with none. SetFocusFixtureType is not called here either.
  if (f == kNoSelectedFixture) return kNoFocusFixtureType;
  const u8 slot = FixtureSlotOf(f);
  Store8(CurrentBuffer() + kBufFocusType, slot);
  return slot;
}

u8 GetPartMode() { return Load8(CurrentBuffer() + kBufPartMode); }
void SetPartMode(u8 mode) { Store8(CurrentBuffer() + kBufPartMode, mode); }

u8 GetFocusFixtureType() { return Load8(CurrentBuffer() + kBufFocusType); }

u8 FocusFixtureType() {
  const u8 slot = GetFocusFixtureType();
  // The focus functions store a fixture's slot unchecked, so an unpatched fixture can leave a
  // number here that is no type slot; it reads as no focus.
  return slot < kFixtureTypeSlots ? slot : kNoFocusFixtureType;
}

// ---- Family marks ----

u8 FamilyOfAttribute(u8 slot, u8 position) {
  if (position == 0) return kFamilyDim;
  if (position < 3) return kFamilyPos;
  // The type's family starts in order XTRA, BEAM, GOB, COL, DIM: the last one at or below
  // the position names its family.
  for (u8 family = kFamilyXtra; family >= kFamilyDim; --family) {
    const u8 start = FamilyOrderStart(slot, family);
    // A start outside the order means the type lacks that family, so it is passed over. With COL
    // starting at 3, GOB at 8 and BEAM at 12, position 9 fails BEAM and matches GOB.
    if (start < kOrderPositions && start <= position) return family;
  }
  return kFamilyPos;
}

void MarkFamilyChanged(u32 attributeIndex) {
  const u32 fixture = attributeIndex >> 6;
  if (!FixturePatched(fixture)) return;
  const u8 position = ChannelOrderPosition(attributeIndex);
  if (position >= kOrderPositions) return;
  const u8 family = FamilyOfAttribute(FixtureSlotOf(fixture), position);
  // Only the third byte is set; the palette number in the two bytes before it stays, so the mark
  // still tells which palette the family was showing.
  Store8(FamilyMarkOffset(CurrentBuffer(), fixture, family) + 2, 1);
}

void MarkFamilyChangedOfEntry(u32 entry) {
  const u32 base = FixtureEntryBase();
  // Channel entries belong to no family, and subtracting the base from one would wrap to a huge
  // index.
  if (entry >= base) MarkFamilyChanged(entry - base);
}

void SetFamilyPaletteShown(u16 fixture, u8 family, u16 paletteIndex) {
  if (fixture >= kFixtureCount || family >= kFamilyCount) return;
  const u32 mark = FamilyMarkOffset(CurrentBuffer(), fixture, family);
  Store16(mark, paletteIndex);
  // Showing a palette afresh takes back the changed mark that MarkFamilyChanged sets.
  Store8(mark + 2, 0);
}

void MarkFixtureValuesPaletteChanged(u32 fixture, u16 palette) {
  if (palette == 0 || fixture >= kFixtureCount) return;
  const u32 buffer = CurrentBuffer();
  const u32 first = FixtureEntryBase() + fixture * kFixtureAttributes;
  for (u32 a = 0; a < kFixtureAttributes; ++a) {
    const u32 at = ValueOffset(buffer, first + a) + kValuePalette;
    // The bit is added to the palette number, so a value marked earlier no longer equals the plain
    // number and is not touched again.
    if (Load16(at) == palette) Store16(at, palette | kPaletteChangedBit);
  }
}

// Does in the packed fixture list what MarkFixtureValuesPaletteChanged does in the table. The
// attribute part of the index is ignored: every value of the fixture that uses this palette is
// marked.
void MarkFixturePaletteChanged(u32 attributeIndex, u16 palette) {
  if (palette == 0) return;
  const u32 fixture = attributeIndex >> 6;
  const u32 list = FixtureList(CurrentBuffer());
  for (u32 i = 0; i < kFixtureRunRoom; ++i) {
    const u32 run = RunAt(list, i);
    if (RunIsEnd(run)) break;
    if ((RunFirst(run) >> 6) != fixture) continue;
    const u32 at = run + kValuePalette;
    if (Load16(at) == palette) Store16(at, palette | kPaletteChangedBit);
  }
}

// ---- Last selection ----

void SaveLastChannelSelection() {
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  for (u32 c = 0; c < kMaxChannels; ++c) {
    // Channels beyond the count in use are saved as 0, so no states from an earlier, larger count
    // remain. The states come from the table, which must be unpacked.
    const u8 state = c < channels ? static_cast<u8>(EntryState(buffer, c)) : 0;
    Store8(kLastSelectionOffset + c, state);
  }
}

void SaveLastFixtureSelection() {
  const u32 buffer = CurrentBuffer();
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // Fixture marks follow the room for kMaxChannels channel states, so saving one kind of
    // selection leaves the other intact.
    Store8(kLastSelectionOffset + kMaxChannels + f, Load8(FixtureSelectionOffset(buffer, f)));
  }
}

// ---- Timed fades ----

namespace {

i32 FadeUnits(i16 tenths) {
  // Zero and negative times count as one tenth, so a fade's total is never 0. A delay passes
  // through here too, so a fade-in given delay 0 still gets one tenth.
  return (tenths <= 0 ? 1 : static_cast<i32>(tenths)) * kFadeUnitsPerTenth;
}

void StartFade(u16 slot, u8 kind, u8 fraction, i32 delay, i32 total, i32 elapsed) {
  if (slot >= kEditorFadeSlots) return;
  const u32 at = FadeOffset(slot);
  Store8(at + kEditorFadeKind, kind);
  Store8(at + kEditorFadeFraction, fraction);
  // The running number tells TakeEditorFadeSlot which fade started first.
  Store16(at + kEditorFadeOrder, Editor.fadeOrder++);
  Store32(at + kEditorFadeDelay, static_cast<u32>(delay));
  Store32(at + kEditorFadeTotal, static_cast<u32>(total));
  Store32(at + kEditorFadeElapsed, static_cast<u32>(elapsed));
}

}  // namespace

void StartEditorFadeIn(u16 slot, i16 delay, i16 time) {
  StartFade(slot, kFadeIn, 0, FadeUnits(delay), FadeUnits(time), 0);
}

void StartEditorFadeOut(u16 slot, i16 time) {
  const i32 total = FadeUnits(time);
  // A fade-out runs backwards: it starts at fraction 255 with all its time elapsed and is finished
  // when both reach 0.
  StartFade(slot, kFadeOut, 255, 0, total, total);
}

// Works on the packed live lists even while Blind is on. The slot's fraction decides: at 0 its
// released runs are dropped, at 255 its fading runs settle on their targets, and anything between
// changes nothing.
void SettleFadeSlot(u32 slot) {
  const u32 fraction = Load8(FadeOffset(slot) + kEditorFadeFraction);
  const u32 lists[2] = {ChannelList(kLiveEditorOffset), FixtureList(kLiveEditorOffset)};
  bool changed = false;
  for (const u32 list : lists) {
    RunSweep sweep(list);
    for (u32 i = 0; i < kFixtureRunRoom && !sweep.AtEnd(); ++i) {
      const u32 run = sweep.Run();
      EditorValue v = LoadValueAt(run);
      if (v.fadeSlot == slot && v.state == kStateReleased && fraction == 0) {
        sweep.Drop();
        continue;
      }
      if (v.fadeSlot == slot && (v.state == kStateHeldFading || v.state == kStateSelectedFading) &&
          fraction == 255) {
        v.state = v.state == kStateHeldFading ? kStateHeld : kStateSelected;
        v.value = v.target;
        v.target = 0;
        v.start = 0;
        StoreValueAt(run, v);
        changed = true;
      }
      sweep.Keep();
    }
    // Close has to stand first: with the operands swapped, a settled value would skip the call and
    // leave the list with an unclosed gap.
    changed = sweep.Close() || changed;
  }
  // The live table is now behind its lists. The flag makes the next unpack rebuild it, which is
  // why a slot is taken before unpacking.
  if (changed) SetListsNewer(kLiveEditorOffset);
}

u16 TakeEditorFadeSlot() {
  for (u16 slot = 0; slot < kEditorFadeSlots; ++slot) {
    const u8 kind = Load8(FadeOffset(slot) + kEditorFadeKind);
    if (kind == kFadeIn || kind == kFadeOut) continue;
    // A fade that ended on the last tick leaves its entries for the next rebuild to
    // settle; an operation may come first, and its new fade must not restart them.
    SettleFadeSlot(slot);
    return slot;
  }
  // Every slot runs: the oldest start, counted back from the next order number so that a
  // wrapped or restarted counter still finds it, is finished at once.
  u16 oldest = 0;
  u16 oldestAge = 0xFFFF;
  for (u16 slot = 0; slot < kEditorFadeSlots; ++slot) {
    // The subtraction wraps at 16 bits and the smallest result is the oldest. With 5 as the next
    // number, a fade started as 65530 gives 65525 and one started as 3 gives 65534, so the first
    // is chosen.
    const u16 age = static_cast<u16>(Load16(FadeOffset(slot) + kEditorFadeOrder) - Editor.fadeOrder);
    if (age < oldestAge || slot == 0) {
      oldestAge = age;
      oldest = slot;
    }
  }
  const u32 at = FadeOffset(oldest);
  // The fade is set to its end state, 255 for a fade-in and 0 for a fade-out. This must happen
  // before SettleFadeSlot, which acts only on those two fractions.
  if (Load8(at + kEditorFadeKind) == kFadeIn) {
    Store8(at + kEditorFadeFraction, 255);
    Store32(at + kEditorFadeElapsed, Load32(at + kEditorFadeTotal));
  } else {
    Store8(at + kEditorFadeFraction, 0);
    Store32(at + kEditorFadeElapsed, 0);
  }
  Store8(at + kEditorFadeKind, kFadeFree);
  // The entries of that batch settle before the slot times another one: the rebuild does
  // it as it mixes, and doing it here as well keeps them right whatever the rebuild mixes.
  SettleFadeSlot(oldest);
  DispatchEvent(kRebuildMixEvent, 0);
  return oldest;
}

// ---- Queries ----

bool IsEditorEmpty() {
  const u32 buffer = CurrentBuffer();
  if (!RunIsEnd(ChannelList(buffer))) return false;
  // Fixtures are judged by their selection bytes, where any nonzero value counts, and not by the
  // fixture list.
  if (!AllBytesEqual(kFixtureCount, 0, ArenaPtr(buffer + kBufFixtureSelection))) return false;
  return Load16(buffer + kBufShapeTable) == 0;
}

// Looks only at the packed list, so table edits count once they are packed.
bool EditorHasChannels() { return !RunIsEnd(ChannelList(CurrentBuffer())); }

bool EditorHasFixtureValues() { return !RunIsEnd(FixtureList(CurrentBuffer())); }

bool SelectionHasDimmer(u8 withColourMix) {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected || !FixturePatched(f)) continue;
    if (FixtureHasDimmer(f)) return true;
    // A fixture without a dimmer of its own counts if the caller asks for it, the virtual dimmer
    // is on and the type has this colour capability bit.
    if (withColourMix && VirtualDimmer() != 0 &&
        (TypeByte(FixtureSlotOffset(FixtureSlotOf(f)) + kTypeColourCaps) & 0x10) != 0) {
      return true;
    }
  }
  return false;
}

bool SelectionHasPosition() {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) == kFixtureSelected && FixturePatched(f) &&
        OrderEntry(FixtureSlotOf(f), 1) < kOrderEmpty) {
      return true;
    }
  }
  return false;
}

bool AnyChannelSelected(u8 emptyOnly) {
  const u32 list = ChannelList(CurrentBuffer());
  for (u32 i = 0; i < kChannelRunRoom; ++i) {
    const u32 run = RunAt(list, i);
    if (RunIsEnd(run)) break;
    const u16 state = RunState(run);
    // With emptyOnly the state must match exactly; otherwise any state with a selected bit will
    // do, with or without a value.
    if (emptyOnly ? state == kStateSelectedEmpty : (state & kMaskSelected) != 0) return true;
  }
  return false;
}

bool AnyFixtureSelected() {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // The selection byte alone is not enough, since a fixture that is not patched may still carry
    // it.
    if (FixtureSelectionOf(f) == kFixtureSelected && FixturePatched(f)) return true;
  }
  return false;
}

bool IsWheelValid(u8 record) {
  return record < kWheelRecordCount &&
         Load8(WheelOffset(CurrentBuffer(), record) + kWheelValid) != 0;
}

i32 GetWheelPercent(u8 record) {
  if (record >= kWheelRecordCount) return 0;
  const i32 position = static_cast<i32>(Load32(WheelOffset(CurrentBuffer(), record)));
  // The wheel holds level x 256 and can be negative. Division rounds toward zero, so -300 gives
  // -1, where a right shift would give -2.
  return LevelToPercentSigned(position / 256);
}

i32 GetLevelWheelPercent() { return GetWheelPercent(kIntensityWheel); }

u32 GetEditorValues() {
  // Unpacking first matters because the caller reads the table directly through the returned
  // offset. The offset belongs to the buffer current at the call and does not follow a later
  // SetBlind.
  UnpackEditorLists();
  return CurrentBuffer() + kBufValues;
}

u32 GetFixtureSelection() { return CurrentBuffer() + kBufFixtureSelection; }

// The map lies outside both buffers, so the answer does not depend on which one is current.
bool BlindShapeTouches(u32 cell) { return cell < kEditorEntries && Load8(kBlindShapeMapOffset + cell) != 0; }

}  // namespace zn
