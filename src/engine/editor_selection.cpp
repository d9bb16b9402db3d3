// Which channels, fixtures and fixture attributes the next edit applies to.
#include <utility>

#include "core/fixture_accessors.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/used_channels.h"

namespace zn {

namespace {

struct EntryRange {
  u32 first = 0;
  u32 end = 0;  // exclusive
};

// A typed channel range (either order) as channel entries, clipped to the channel count.
EntryRange ChannelEntries(u16 first, u16 last) {
  // Typed numbers count from 1 and entries from 0, so 8 and 5 are swapped and give first 4 and end
  // 8, which covers four channels. A typed 0 starts at entry 0 instead of wrapping below it.
  if (last < first) std::swap(first, last);
  const u32 channels = FixtureEntryBase();
  EntryRange r;
  r.first = first == 0 ? 0 : first - 1u;
  r.end = last < channels ? last : channels;
  // A range wholly past the last channel would leave first above end. With 512 channels, 600 to
  // 610 gives first 599 and end 512, which becomes the empty range 599 to 599.
  if (r.end < r.first) r.end = r.first;
  return r;
}

struct FixtureRange {
  u32 first = 0;
  u32 end = 0;  // exclusive, 0-based fixtures
};

// Clips to kFixtureCount, not to the patched count. Callers that walk attribute entries must
// shorten the end again with FixtureAttributesEnd.
FixtureRange Fixtures(u16 first, u16 last) {
  if (last < first) std::swap(first, last);
  FixtureRange r;
  r.first = first == 0 ? 0 : first - 1u;
  r.end = last < kFixtureCount ? last : kFixtureCount;
  if (r.end < r.first) r.end = r.first;
  return r;
}

// Fixture entries exist for the patched range only.
u32 FixtureAttributesEnd(u32 fixtureEnd) {
  const u32 count = FixturePatchInfo.fixtureCount;
  return fixtureEnd < count ? fixtureEnd : count;
}

// Fixture entries lie behind the channel entries, kFixtureAttributes to a fixture. Nothing is
// checked here, so callers keep the fixture below fixtureCount and the attribute below
// kFixtureAttributes.
u32 AttributeEntry(u32 fixture, u32 attribute) {
  return FixtureEntryBase() + fixture * kFixtureAttributes + attribute;
}

// Any state but absent counts, selected or not, so after a deselect this separates a fixture that
// still has values from an empty one.
bool FixtureHoldsEntries(u32 fixture) {
  if (fixture >= FixturePatchInfo.fixtureCount) return false;
  const u32 buffer = CurrentBuffer();
  for (u32 a = 0; a < kFixtureAttributes; ++a) {
    if (EntryState(buffer, AttributeEntry(fixture, a)) != kStateAbsent) return true;
  }
  return false;
}

// One matching attribute is enough. A mask of 0xFFFF accepts any owner bit, while 0x7F looks at
// the low seven bits only.
bool FixtureDriven(u32 fixture, u16 ownerMask) {
  if (fixture >= FixturePatchInfo.fixtureCount) return false;
  for (u32 a = 0; a < kFixtureAttributes; ++a) {
    if ((OutputOwnerOf(AttributeEntry(fixture, a)) & ownerMask) != 0) return true;
  }
  return false;
}

// Closes a channel edit that the caller opened with UnpackEditorLists.
void FinishChannelEdit() {
  PackEditorLists();
  PostEditorChange();
  SetWheelValid(kIntensityWheel, false);
}

// Pass true whenever the caller has unpacked the lists, because only that branch packs them again.
// Edits that touch nothing but the fixture selection flags pass false.
void FinishFixtureEdit(bool entriesChanged) {
  if (entriesChanged) {
    PackEditorLists();
    PostEditorChange();
  } else {
    PostEditorUpdate();
  }
  FocusSelectedFixtureType();
  InvalidateWheels();
}

}  // namespace

// ---- Entry ranges ----

void DeselectRange(u32 first, u32 end) {
  // The end is clipped to all editor entries, so fixture attributes can be deselected here too,
  // whereas SelectRange stops where the fixture entries begin.
  UnpackEditorLists();
  const u32 stop = end < kEditorEntries ? end : kEditorEntries;
  for (u32 e = first; e < stop; ++e) DeselectEntry(e);
  PackEditorLists();
  PostEditorChange();
}

void SelectRange(u32 first, u32 end, u8 addEmpty) {
  UnpackEditorLists();
  const u32 channels = FixtureEntryBase();
  const u32 stop = end < channels ? end : channels;
  for (u32 e = first; e < stop; ++e) {
    // IsUsedChannel takes the channel number counted from 1, hence the e + 1.
    if (IsUsedChannel(e + 1)) SelectEntry(e, addEmpty);
  }
  PackEditorLists();
  PostEditorChange();
}

void SelectDrivenEntries(u32 first, u32 end, u32 cells) {
  UnpackEditorLists();
  const u32 stop = end < kEditorEntries ? end : kEditorEntries;
  for (u32 e = first; e < stop; ++e) {
    // The 16-bit word two bytes into the cell decides: an entry whose word is zero is left as it
    // is.
    if (Load16(CellAt(cells, e) + 2) != 0) SelectEntry(e, 1);
  }
  PackEditorLists();
  PostEditorChange();
}

// ---- Channels ----

void SelectChannels(u16 first, u16 last) {
  const EntryRange r = ChannelEntries(first, last);
  SelectRange(r.first, r.end, 1);
  SetWheelValid(kIntensityWheel, false);
}

void SelectAllChannels() {
  // Here addEmpty is 0, while a typed range passes 1.
  SelectRange(0, FixtureEntryBase(), 0);
  SetWheelValid(kIntensityWheel, false);
}

void DeselectChannels(u16 first, u16 last) {
  const EntryRange r = ChannelEntries(first, last);
  DeselectRange(r.first, r.end);
  SetWheelValid(kIntensityWheel, false);
  FocusSelectedFixtureType();
}

void SelectActiveChannels(u16 first, u16 last) {
  const EntryRange r = ChannelEntries(first, last);
  SelectDrivenEntries(r.first, r.end, kMixBufferOffset);
  SetWheelValid(kIntensityWheel, false);
}

void DeselectActiveChannels(u16 first, u16 last) {
  const EntryRange r = ChannelEntries(first, last);
  UnpackEditorLists();
  for (u32 e = r.first; e < r.end; ++e) {
    // Goes by the low seven owner bits, whereas SelectActiveChannels goes by the words in the mix
    // buffer, so the two need not touch the same channels.
    if ((OutputOwnerOf(e) & 0x7F) != 0) DeselectEntry(e);
  }
  FinishChannelEdit();
  FocusSelectedFixtureType();
}

void ReselectLastChannels() {
  UnpackEditorLists();
  const u32 channels = FixtureEntryBase();
  for (u32 e = 0; e < channels; ++e) {
    const u8 last = Load8(kLastSelectionOffset + e);
    // The remembered byte is a set of state bits and any of the three is enough. The channel must
    // also still be in use now.
    if ((last & (kStateSelected | kStateSelectedFading | kStateLoaded)) != 0 && IsUsedChannel(e + 1)) {
      SelectEntry(e, 1);
    }
  }
  FinishChannelEdit();
}

// ---- Fixtures ----

void SelectFixtures(u16 first, u16 last) {
  const FixtureRange r = Fixtures(first, last);
  for (u32 f = r.first; f < r.end; ++f) {
    if (FixturePatched(f)) SetFixtureSelectionOf(f, kFixtureSelected);
  }
  FinishFixtureEdit(false);
}

void SelectAllFixtures() {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // Only fixtures that already hold values are raised to selected; a patched fixture without any
    // stays unselected.
    if (FixturePatched(f) && FixtureSelectionOf(f) == kFixtureHolds) {
      SetFixtureSelectionOf(f, kFixtureSelected);
    }
  }
  FinishFixtureEdit(false);
}

void DeselectFixtures(u16 first, u16 last) {
  const FixtureRange r = Fixtures(first, last);
  UnpackEditorLists();
  // The attributes go first because FixtureHoldsEntries below reads what is left of them. The flag
  // loop then runs to r.end, since flags are kept for fixtures beyond the patched count as well.
  const u32 attributesEnd = FixtureAttributesEnd(r.end);
  for (u32 f = r.first; f < attributesEnd; ++f) {
    for (u32 a = 0; a < kFixtureAttributes; ++a) DeselectEntry(AttributeEntry(f, a));
  }
  for (u32 f = r.first; f < r.end; ++f) {
    if (FixtureSelectionOf(f) == kFixtureSelected) {
      SetFixtureSelectionOf(f, FixtureHoldsEntries(f) ? kFixtureHolds : 0);
    }
  }
  FinishFixtureEdit(true);
}

void SelectActiveFixtures(u16 first, u16 last) {
  const FixtureRange r = Fixtures(first, last);
  for (u32 f = r.first; f < r.end; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected && FixturePatched(f) && FixtureDriven(f, 0xFFFF)) {
      SetFixtureSelectionOf(f, kFixtureSelected);
    }
  }
  FinishFixtureEdit(false);
}

void DeselectActiveFixtures(u16 first, u16 last) {
  const FixtureRange r = Fixtures(first, last);
  UnpackEditorLists();
  for (u32 f = r.first; f < r.end; ++f) {
    // Fixtures that are driven only through higher owner bits stay selected, and their attributes
    // keep their state in the loop below.
    if (FixtureSelectionOf(f) == kFixtureSelected && FixtureDriven(f, 0x7F)) {
      SetFixtureSelectionOf(f, kFixtureHolds);
    }
  }
  const u32 attributesEnd = FixtureAttributesEnd(r.end);
  for (u32 f = r.first; f < attributesEnd; ++f) {
    for (u32 a = 0; a < kFixtureAttributes; ++a) {
      const u32 e = AttributeEntry(f, a);
      if ((OutputOwnerOf(e) & 0x7F) != 0) DeselectEntry(e);
    }
  }
  FinishFixtureEdit(true);
}

void ReselectLastFixtures() {
  for (u32 f = 0; f < kFixtureCount; ++f) {
    // The remembered fixture flags start kMaxChannels bytes into the same area that holds the
    // remembered channel states.
    if (Load8(kLastSelectionOffset + kMaxChannels + f) == kFixtureSelected && FixturePatched(f)) {
      SetFixtureSelectionOf(f, kFixtureSelected);
    }
  }
  FinishFixtureEdit(false);
}

// Neither unpacks nor packs, so call it between UnpackEditorLists and PackEditorLists.
void DeselectAllFixtureAttributes() {
  const u32 end = EntriesInUse();
  for (u32 e = FixtureEntryBase(); e < end; ++e) DeselectEntry(e);
}

void SelectFixtureAttribute(u8 code) {
  if (code >= kOrderPositions) return;
  const u8 focus = UpdateFocusFixtureType();
  UnpackEditorLists();
  DeselectAllFixtureAttributes();
  const u8 focusAttribute = OrderAttribute(focus, code);
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected || !FixturePatched(f)) continue;
    const u8 slot = FixtureSlotOf(f);
    u8 attribute = kAttributeNone;
    if (code == 1 || code == 2) {
      attribute = OrderAttribute(slot, code);  // the position pair, on any type that has it
    } else if (slot == focus) {
      attribute = focusAttribute;  // the dimmer and the type's own parameters: focus type only
    }
    // Filters out kAttributeNone and any order position that this type does not fill, so no entry
    // outside the fixture is selected.
    if (attribute < kFixtureAttributes) SelectEntry(AttributeEntry(f, attribute), 1);
  }
  PackEditorLists();
  InvalidateWheels();
  PostEditorChange();
}

}  // namespace zn
