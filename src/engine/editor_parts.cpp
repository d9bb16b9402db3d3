// The parts of the Editor's values: PART n by hand, the part templates from the show's
// timing profiles, and the PartMode that remembers which was used.
#include "core/fixture_accessors.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/masters_contents.h"

namespace zn {

namespace {

// Gives part codes to the values in the Editor's current buffer, either to the selection or by the
// rows of a timing profile. Values exist as packed run lists and as expanded entries, so changes
// to single entries are made between an unpack and a pack, while whole-run changes go straight
// into the lists and flag them as newer. The part mode keeps the template number together with a
// bit saying that parts were written into the values.
inline constexpr u16 kNoPartCode = 0x0F00;
// Shares a byte with the template number: 0x83 is template 3 with parts written into the values.
inline constexpr u8 kHandPartsBit = 0x80;
inline constexpr u8 kTemplateMask = 0x7F;
inline constexpr u8 kLastTemplate = 6;

// Entries start with the channels, then hold one block of attributes per fixture, with the dimmer
// at attribute 0.
u32 FixtureEntry(u32 fixture, u32 attribute) {
  return FixtureEntryBase() + fixture * kFixtureAttributes + attribute;
}
u32 Fixtures() { return FixturePatchInfo.fixtureCount; }

bool EntrySelected(u32 entry) {
  return (EntryState(CurrentBuffer(), entry) & (kStateSelectedEmpty | kStateSelected)) != 0;
}

void SetEntryPart(u32 entry, u16 code) {
  const u32 at = ValueOffset(CurrentBuffer(), entry) + kValuePart;
  Store16(at, code);
}

void MarkHandParts() { SetPartMode(static_cast<u8>(GetPartMode() | kHandPartsBit)); }

u16 TemplatePart(u32 profile, u8 rowType) { return static_cast<u16>(FindTemplateRow(profile, rowType)); }

// Gives a part to an entry that holds something; part 0 (no such row) changes nothing.
void GivePart(u32 entry, u16 part) {
  // The part number sits in the high byte of the word, so part 3 is stored as 0x0300.
  if (part == 0 || EntryState(CurrentBuffer(), entry) == kStateAbsent) return;
  SetEntryPart(entry, static_cast<u16>(part << 8));
}

void GiveKindPart(u32 profile, u8 rowType, u8 kind) {
  const u16 part = TemplatePart(profile, rowType);
  if (part == 0) return;
  for (u32 f = 0; f < Fixtures() && f < kFixtureCount; ++f) {
    if (!FixturePatched(f)) continue;
    const u8 slot = FixtureSlotOf(f);
    WalkKind(slot, kind, [&](u8 position) {
      const u8 attribute = OrderAttribute(slot, position);
      // An attribute beyond the block would land in the next fixture's entries.
      if (attribute < kFixtureAttributes) GivePart(FixtureEntry(f, attribute), part);
    });
  }
}

// Goes from broad rows to specific ones, and the order matters because a later row overwrites an
// earlier one. With HTP in part 1 and CHAN in part 4, channels end with 0x0400; without a CHAN row
// they keep 0x0100.
void ApplyPartTemplate() {
  const u32 profile = ProfileOfTiming(GetPartMode() & kTemplateMask);
  UnpackEditorLists();
  const u32 channels = FixtureEntryBase();
  const u32 fixtures = Fixtures() < kFixtureCount ? Fixtures() : kFixtureCount;
  if (const u16 part = TemplatePart(profile, kRowHtp)) {
    for (u32 c = 0; c < channels; ++c) GivePart(c, part);
    for (u32 f = 0; f < fixtures; ++f) GivePart(FixtureEntry(f, 0), part);
  }
  if (const u16 part = TemplatePart(profile, kRowLtp)) {
    for (u32 f = 0; f < fixtures; ++f) {
      for (u32 a = 1; a < kFixtureAttributes; ++a) GivePart(FixtureEntry(f, a), part);
    }
  }
  GiveKindPart(profile, kRowPos, kOrderPos);
  GiveKindPart(profile, kRowDim, kOrderDim);
  GiveKindPart(profile, kRowCol, kOrderCol);
  GiveKindPart(profile, kRowGob, kOrderGob);
  GiveKindPart(profile, kRowBeam, kOrderBeam);
  GiveKindPart(profile, kRowXtra, kOrderXtra);
  if (const u16 part = TemplatePart(profile, kRowChan)) {
    for (u32 c = 0; c < channels; ++c) GivePart(c, part);
  }
  if (const u16 part = TemplatePart(profile, kRowDimm)) {
    for (u32 f = 0; f < fixtures; ++f) GivePart(FixtureEntry(f, 0), part);
  }
  if (const u16 part = TemplatePart(profile, kRowXy)) {
    for (u32 f = 0; f < fixtures; ++f) {
      GivePart(FixtureEntry(f, 1), part);
      GivePart(FixtureEntry(f, 2), part);
    }
  }
  // Only the first shape row counts. Its position is stored plus one, because 0 is what
  // ClearHandParts writes for no shape part.
  for (u32 row = 0; row < kPartSlotCount; ++row) {
    const u8 type = Load8(kTimingProfilesOffset + profile * kTimingProfileSize + row * 4);
    if (type < kRowSizeShape) continue;
    const u32 buffer = CurrentBuffer();
    Store16(buffer + kBufShapePart, static_cast<u16>(row + 1));
    // A size row gives 1, a rate row 2, and any later row type 3, which covers both.
    const u16 control = static_cast<u16>((type != kRowRateShape ? 1 : 0) | (type != kRowSizeShape ? 2 : 0));
    Store16(buffer + kBufShapeControl, control);
    break;
  }
  PackEditorLists();
  MarkHandParts();
  PostEditorChange();
}

}  // namespace

// Works on packed runs, so the code applies to a run's whole range.
void SetRunListPart(u32 list, u16 code) {
  const u32 room = list == ChannelList(CurrentBuffer()) ? kChannelRunRoom : kFixtureRunRoom;
  for (u32 i = 0; i < room; ++i) {
    const u32 run = RunAt(list, i);
    if (RunIsEnd(run)) break;
    if ((RunState(run) & (kStateSelectedEmpty | kStateSelected)) != 0) Store16(run + kValuePart, code);
  }
  SetListsNewer(CurrentBuffer());
  MarkHandParts();
}

void SetSelectionPart(u8 part) {
  if (part > 9) return;
  // Part 0 stores 0x0F00 rather than 0, which keeps a deliberate "no part" distinct from a value
  // never given one; parts 1 to 9 cannot collide with it.
  const u16 code = part == 0 ? kNoPartCode : static_cast<u16>(part << 8);
  UnpackEditorLists();
  SetRunListPart(ChannelList(CurrentBuffer()), code);
  // The channel runs changed under the values: read them back before the fixtures.
  UnpackEditorLists();
  const u32 fixtures = Fixtures() < kFixtureCount ? Fixtures() : kFixtureCount;
  // One answer for all selected fixtures: a single selected attribute on any of them limits the
  // change to selected attributes everywhere. With none, each fixture's dimmer takes the code if
  // it holds something.
  bool attributeSelected = false;
  for (u32 f = 0; f < fixtures && !attributeSelected; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected) continue;
    for (u32 a = 0; a < kFixtureAttributes && !attributeSelected; ++a)
      attributeSelected = EntrySelected(FixtureEntry(f, a));
  }
  for (u32 f = 0; f < fixtures; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected) continue;
    if (!attributeSelected) {
      const u32 entry = FixtureEntry(f, 0);
      if (EntryState(CurrentBuffer(), entry) != kStateAbsent) SetEntryPart(entry, code);
      continue;
    }
    for (u32 a = 0; a < kFixtureAttributes; ++a) {
      const u32 entry = FixtureEntry(f, a);
      if (EntrySelected(entry)) SetEntryPart(entry, code);
    }
  }
  PackEditorLists();
  MarkHandParts();
  PostEditorChange();
}

// Numbers 0 to 6 choose a template; a higher one writes the template already chosen into the
// values.
void SetEditorParts(u8 templateNumber) {
  if (templateNumber > kLastTemplate) {
    ApplyPartTemplate();
    return;
  }
  // Must run before SetPartMode, which overwrites the bit tested here.
  if ((GetPartMode() & kHandPartsBit) != 0) ClearHandParts();
  SetPartMode(templateNumber);
  PostEditorUpdate();
}

// Clears every run, selected or not, including 0x0F00 codes. The part mode is left for the caller
// to replace.
void ClearHandParts() {
  const u32 buffer = CurrentBuffer();
  for (u32 list : {ChannelList(buffer), FixtureList(buffer)}) {
    const u32 room = list == ChannelList(buffer) ? kChannelRunRoom : kFixtureRunRoom;
    for (u32 i = 0; i < room; ++i) {
      const u32 run = RunAt(list, i);
      if (RunIsEnd(run)) break;
      Store16(run + kValuePart, 0);
    }
  }
  SetListsNewer(buffer);
  Store16(buffer + kBufShapePart, 0);
  Store16(buffer + kBufShapeControl, 0);
  PostEditorChange();
}

}  // namespace zn
