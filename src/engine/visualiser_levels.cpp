/*
 * Collects the levels received per output during one pass, then writes them through the patch into
 * the current buffer as selected values. Storing only fills a level array and a flag array.
 * Applying walks the outputs in ascending order and takes a patch target below the channel count
 * as a channel, a higher one as a byte of a fixture's attribute words. The reset must come before
 * the first store of a pass, because it makes that store clear the previous pass's flags. The
 * selection map shares none of this state.
 */
#include "engine/visualiser_levels.h"

#include <cstring>

#include "core/fixture_types.h"
#include "core/patch_table.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"

namespace zn {

VisualiserLevelsState VisualiserLevels;

namespace {

constexpr u16 kFullWord = 0xFFFF;
constexpr u8 kOptionInvertY = 1;
constexpr u8 kOptionInvertX = 2;
constexpr u8 kOptionSwap = 4;

// Whether the output stage inverts the attribute word `attribute` of a fixture of `slot`
// through the type's own inversions (applied to the words as they leave, after the swap).
bool TypeInverts(u32 fixture, u8 slot, u32 attribute) {
  if ((TypeByte(FixtureSlotOffset(slot) + kTypeFlags) & kTypeFlagInverted) == 0) return false;
  return TypeByte(AttributeParameter(fixture, attribute) + kParamInvert) != 0;
}

// One received byte of a fixture's attribute word (output index r past the channels). The
// output stage inverts X and Y by the patch option, then swaps them, then applies the
// type's inversions; the value that would leave as the received byte is found backwards.
bool ApplyFixtureByte(u32 r, u8 level) {
  const u32 fixture = r / (kFixtureAttributes * 2);
  const u32 outputAttribute = (r / 2) % kFixtureAttributes;
  // Each attribute takes two consecutive bytes, the low one first: r = 2 and r = 3 are the fine
  // and coarse bytes of attribute 1 of fixture 0.
  const bool coarse = (r % 2) != 0;
  if (fixture >= FixturePatchInfo.fixtureCount) return false;
  const u8 slot = FixtureSlotOf(fixture);
  if (slot >= kFixtureTypeSlotCount) return false;
  const u8 options = Load8(FixturePatchEntry(fixture) + kFixturePatchOption);
  u32 attribute = outputAttribute;
  if ((options & kOptionSwap) != 0 && (attribute == 1 || attribute == 2)) attribute = 3 - attribute;
  // The type's inversion is looked up by the attribute as it leaves, the patch options below by
  // the attribute before the swap. Each match toggles the flag, so two inversions cancel out.
  bool invert = TypeInverts(fixture, slot, outputAttribute);
  if (attribute == 1 && (options & kOptionInvertX) != 0) invert = !invert;
  if (attribute == 2 && (options & kOptionInvertY) != 0) invert = !invert;
  const u32 buffer = CurrentBuffer();
  const u32 entry = FixtureEntryBase() + fixture * kFixtureAttributes + attribute;
  if (entry >= kEditorEntries) return false;
  bool newlySelected = false;
  if (FixtureSelectionOf(fixture) != kStateSelected) {
    SetFixtureSelectionOf(fixture, kStateSelected);
    newlySelected = true;
  }
  EditorValue v = LoadEntry(buffer, entry);
  // The stored word is brought into its output form, one byte is replaced there, and the result is
  // turned back, which leaves the other byte as it was. Inverted, 0x1234 becomes 0xEDCB; a coarse
  // level of 0x80 makes it 0x80CB, stored as 0x7F34.
  u16 word = invert ? static_cast<u16>(kFullWord - v.value) : v.value;
  word = coarse ? static_cast<u16>((word & 0x00FF) | (level << 8))
                : static_cast<u16>((word & 0xFF00) | level);
  v.value = invert ? static_cast<u16>(kFullWord - word) : word;
  v.state = kStateSelected;
  v.target = 0;
  v.start = 0;
  StoreEntry(buffer, entry, v);
  SetChangeFlag(entry);
  MarkFixtureValuesPaletteChanged(fixture, v.palette);
  MarkFamilyChangedOfEntry(entry);
  return newlySelected;
}

}  // namespace

void ResetVisualiserLevels() { VisualiserLevels.valid = 0; }

void StoreVisualiserLevels(u32 first, u32 count, const u8* data) {
  if (VisualiserLevels.valid == 0) {
    VisualiserLevels.valid = 1;
    std::memset(VisualiserLevels.received, 0, sizeof VisualiserLevels.received);
  }
  if (first >= kVisualiserOutputs) return;
  // The subtraction cannot wrap, since first was checked above. With first 1000 and count 100, 24
  // levels are kept.
  if (count > kVisualiserOutputs - first) count = kVisualiserOutputs - first;
  std::memcpy(VisualiserLevels.levels + first, data, count);
  std::memset(VisualiserLevels.received + first, 1, count);
}

void ApplyVisualiserLevels() {
  if (VisualiserLevels.valid == 0) return;
  VisualiserLevels.valid = 0;
  UnpackEditorLists();
  const u32 buffer = CurrentBuffer();
  const u32 channels = ChannelCount();
  bool refocus = false;
  for (u32 o = 0; o < kVisualiserOutputs; ++o) {
    if (VisualiserLevels.received[o] == 0) continue;
    const u16 t = Load16(PatchEntryOffset(o) + kPatchTargetField);
    if (t == kPatchUnpatched || t == kPatchEnd) continue;
    // When several outputs are patched to one channel, the highest received output decides its
    // value, as it is written last.
    if (t < channels) {
      EditorValue v = LoadEntry(buffer, t);
      v.state = kStateSelected;
      v.value = VisualiserLevels.levels[o];
      v.palette = 0;
      v.target = 0;
      v.start = 0;
      StoreEntry(buffer, t, v);
      SetChangeFlag(t);
      continue;
    }
    if (ApplyFixtureByte(t - channels, VisualiserLevels.levels[o])) refocus = true;
  }
  PackEditorLists();
  PostEditorChange();
  // Refocusing waits until the whole pass is stored and posted, and runs once however many
  // fixtures were newly selected.
  if (refocus) FocusSelectedFixtureType();
}

u32 SelectionMapSize() { return ChannelCount() + FixturePatchInfo.fixtureCount; }

void MapSelectedOutputs(u8* map) {
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  std::memset(map, 0, channels + fixtures);
  const u32 list = ChannelList(CurrentBuffer());
  for (u32 i = 0; i < kChannelRunRoom; ++i) {
    const u32 run = RunAt(list, i);
    if (RunIsEnd(run)) break;
    if ((RunState(run) & kMaskSelected) == 0) continue;
    // The last entry of a run is inclusive. The channel limit keeps a run from marking the fixture
    // bytes that follow the channels in the map.
    for (u32 e = RunFirst(run); e <= RunLast(run) && e < channels; ++e) map[e] = 1;
  }
  for (u32 f = 0; f < fixtures; ++f) {
    if (FixtureSelectionOf(f) == kStateSelected) map[channels + f] = 1;
  }
}

}  // namespace zn
