// Screens 26 and 27: every stored object that uses one channel, or one fixture with the
// fixture's attribute values in each. The lists are gathered again at every draw, so the
// views always show the current show.
#include <algorithm>
#include <array>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/messages.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/masters.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "screens/show_info.h"
#include "engine/used_channels.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "screens/contents_view.h"
#include "screens/editor_view.h"
#include "screens/fixture_rows.h"
#include "storage/show_statistics.h"

namespace zn {

namespace {

// Two paged views walk the show's tables and list the objects that refer to one channel or one
// fixture. A gather step refills a fixed-size record of object numbers, one list per kind of
// object, and the draw step treats those lists as one long list addressed by a single entry
// number. The page keys change only the view's index and top entry, gathering to learn the length,
// and then post a redraw. The record is shared by keys and drawing, so it describes the index
// gathered last and must be refilled before it is read for another one.
constexpr u8 kScreen = kMainTextScreen;
// Equals the entry rows a draw fills, rows 2 to 33; the two must change together or paging would
// skip or repeat entries.
constexpr i32 kPage = 32;

// One list of object numbers with its capacity: entries past it are never written.
template <u32 N>
struct UseList {
  // Stops at N, so a total made from it counts the stored entries: a 100th number offered to a
  // list of 99 leaves count at 99.
  u16 count = 0;
  std::array<u16, N> numbers{};
  void Add(u16 number) {
    if (count < N) numbers[count++] = number;
  }
};

struct ChannelUsesRecord {
  UseList<99> dims;
  UseList<20000> cues;
  UseList<2000> groups;
  UseList<2000> effects;
  // A flag, 0 or 1, not a tally: all matching masters share the single entry "Page 0".
  u16 masters = 0;
  UseList<2000> pages;
  // The sum covers the lists DrawChannelEntry walks, in the same order; a list added to one needs
  // adding to the other, or entries at the end are lost or left blank.
  u32 Total() const { return dims.count + cues.count + groups.count + effects.count + masters + pages.count; }
};
ChannelUsesRecord ChannelUses;

// index counts channels or fixtures from 0, while the screens print index + 1. top is the entry
// shown on the first list row.
struct UsesView {
  u32 index = 0;
  i32 top = 0;
};
UsesView g_Channel;

// Adds the key of each record that the predicate accepts, in table order. A table that is absent,
// by offset or by handle, leaves the list as it was, which is empty after the callers' reset.
template <u32 N, typename Uses>
void GatherTable(UseList<N>& list, u32 table, Uses uses) {
  if (table == 0 || TableHandle(table) == 0) return;
  for (u32 i = 0; i < TableCount(table); ++i) {
    const u32 record = RecordAt(table, i);
    if (uses(record)) list.Add(RecordKey(record));
  }
}

bool ListHasChannel(BlockHandle list, u32 c) { return FindLevelInList(ListOfHandle(list), c).flags != 0; }

}  // namespace

// c counts from 0. Level lists and shapes are asked with c itself, while effect steps, masters and
// page entries hold the channel number counted from 1, hence the two forms used below.
void GatherChannelUses(u32 c) {
  ChannelUsesRecord& u = ChannelUses;
  // Starts from empty lists, as Add only appends; without this the previous channel's objects
  // would stay in front.
  u = ChannelUsesRecord{};
  const u16 channelNumber = static_cast<u16>(c + 1);
  GatherTable(u.dims, kDimPaletteTableOffset,
              [c](u32 p) { return ListHasChannel(Load32(p + kPaletteChannelListField), c); });
  GatherTable(u.cues, kCueTableOffset, [c](u32 q) {
    // A channel touched only by a shape counts as used too, so a listed cue may have no level for
    // it.
    return ListHasChannel(Load32(q + kCueChannelListField), c) ||
           ShapeListUsesChannel(Load32(q + kCueShapeListField), c);
  });
  GatherTable(u.groups, kGroupTableOffset, [c](u32 g) {
    return ListHasChannel(Load32(g + kGroupChannelListField), c) ||
           ShapeListUsesChannel(Load32(g + kGroupShapeListField), c);
  });
  GatherTable(u.effects, kEffectTableOffset, [channelNumber](u32 e) {
    // Step items are compared as channel numbers, which holds only for effects of this kind; the
    // others are passed over.
    if ((Load16(e + kEffectModeField) & kEffectItemKindMask) != kEffectOnChannels) return false;
    const LevelListRef steps = ListOfHandle(Load32(e + kEffectStepsField));
    // Steps are 16-bit words, and the bound keeps a read inside the list even without an end mark:
    // with 5 bytes, offsets 0 and 2 are read and 4 is not.
    for (u32 at = 0; at + 2 <= steps.bytes; at += 2) {
      const u16 item = Load16(steps.offset + at);
      if (item == kEffectStepsEnd) break;
      if (item == channelNumber) return true;
    }
    return false;
  });
  for (u32 m = 0; m < 48; ++m) {
    const u32 master = MasterOffset(m);
    // Assigned numbers are in tenths: for c = 4 the channel number is 5, and a stored 50 gives 50
    // / 10 = 5. The kind is tested as well because the same number can stand for another kind of
    // object.
    if (Load8(master + kMasterKindField) == kAssignChannel &&
        Load16(master + kMasterNumberField) / 10 == channelNumber) {
      u.masters = 1;
    }
  }
  GatherTable(u.pages, kPageTableOffset, [channelNumber](u32 p) {
    for (u32 m = 0; m < kPageMasterEntries; ++m) {
      const u32 entry = p + kPageMastersField + m * kPageEntrySize;
      if (Load16(entry + kPageEntryKindField) == kAssignChannel &&
          Load16(entry + kPageEntryNumberField) / 10 == channelNumber) {
        // Leaves at the first match, so a page with the channel on several masters is still listed
        // once.
        return true;
      }
    }
    return false;
  });
}

// Reads the lists of the last gather, so GatherChannelUses must run first for the wanted channel.
// list picks 0 DIMs, 1 cues, 2 groups, 3 effects, 4 masters, 5 pages; a higher value gives 0.
u16 ChannelUseCount(u8 list) {
  const ChannelUsesRecord& u = ChannelUses;
  const u16 counts[6] = {u.dims.count, u.cues.count, u.groups.count, u.effects.count, u.masters,
                         u.pages.count};
  return list < 6 ? counts[list] : 0;
}

namespace {

void PutNumberAt(u32 row, u32 column, u16 tenths) {
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, false);
  PutTextField(kScreen, TextCell(row, column), text, 6);
}

// The object's level of the channel at column 10: a palette's number, or the level.
void PutChannelValue(u32 row, BlockHandle list, u32 c) {
  const LevelPair pair = FindLevelInList(ListOfHandle(list), c);
  // Objects that use the channel only through a shape end here, and their value columns are left
  // unwritten.
  if (pair.flags == 0) return;
  char text[kFieldTextSize];
  u8 attr = 0x4F;
  // Either of the top two flag bits marks a palette reference, whose number is kept in tenths: a
  // masked value of 120 shows 12. Otherwise the high byte of the 16-bit value is the level, so
  // 0xFFFF is passed on as 255.
  if ((pair.flags & 0xC000) != 0) {
    FormatConsole(text, sizeof text, "%2u", static_cast<u32>((pair.value & kPaletteNumberMask) / 10));
    attr = 0xDF;
  } else {
    FormatLevel(text, sizeof text, static_cast<u8>(pair.value >> 8));
  }
  PutTextField(kScreen, TextCell(row, 10), text, 2);
  FillRows(kScreen, kAttrPlane, TextCell(row, 10), 1, attr, 2);
}

// Finds the list an entry falls in by subtracting the lengths of the lists before it. With 3 DIMs,
// 5 cues and 2 groups, entry 9 becomes 6 after the DIMs, which is past the 5 cues, so it is group
// number 1 counted from 0.
void DrawChannelEntry(u32 row, u32 entry, u32 c) {
  const ChannelUsesRecord& u = ChannelUses;
  if (entry < u.dims.count) {
    const u16 id = u.dims.numbers[entry];
    PutText(kScreen, TextCell(row, 0), "DIM ");
    PutNumberAt(row, 4, PaletteNumber(id));
    const u32 palette = FindPalette(kFindExact, MakePaletteId(kPaletteFamilyDim, id));
    if (palette != 0) PutChannelValue(row, Load32(palette + kPaletteChannelListField), c);
    return;
  }
  entry -= u.dims.count;
  if (entry < u.cues.count + u.groups.count) {
    const bool cue = entry < u.cues.count;
    const u16 number = cue ? u.cues.numbers[entry] : u.groups.numbers[entry - u.cues.count];
    PutText(kScreen, TextCell(row, 0), cue ? "Cue " : "Group ");
    PutNumberAt(row, cue ? 4 : 6, number);
    const u32 record = cue ? FindCue(number) : FindGroup(number);
    // The lists hold numbers, not record offsets, so the record is looked up again; if it is not
    // found, the label stands without a value.
    if (record == 0) return;
    PutChannelValue(row, Load32(record + (cue ? kCueChannelListField : kGroupChannelListField)), c);
    if (ShapeListUsesChannel(Load32(record + (cue ? kCueShapeListField : kGroupShapeListField)), c)) {
      // Column 12 follows the two value columns, so the shape mark can stand beside a level or
      // alone.
      SetTextChar(kScreen, TextCell(row, 12), 0x1D);
    }
    return;
  }
  entry -= u.cues.count + u.groups.count;
  if (entry < u.effects.count) {
    PutText(kScreen, TextCell(row, 0), "Effect ");
    PutNumberAt(row, 7, u.effects.numbers[entry]);
    return;
  }
  entry -= u.effects.count;
  if (entry < u.masters) {
    PutText(kScreen, TextCell(row, 0), "Page 0");
    return;
  }
  entry -= u.masters;
  if (entry < u.pages.count) {
    PutText(kScreen, TextCell(row, 0), "Page ");
    PutNumberAt(row, 5, u.pages.numbers[entry]);
  }
}

// The channel list works with numbers from 1 and returns 0 when empty; both helpers convert and
// fall back to index 0. Index 4 asks for the channel after 5, and an answer of 6 becomes index 5.
// Past either end the list wraps round.
u32 ChannelAfter(u32 index) {
  const u32 next = NextUsedChannel(index + 1);
  return next == 0 ? 0 : next - 1;
}
u32 ChannelBefore(u32 index) {
  const u32 previous = PrevUsedChannel(index + 1);
  return previous == 0 ? 0 : previous - 1;
}

// Down: the next page, past the list's end the next channel or fixture from its start.
// Up: the page before, before the first the last page of the one before. total(index)
// gathers the lists of an index and gives their entry count.
template <typename Total, typename Step>
void UsesDown(UsesView& v, Total total, Step next) {
  v.top += kPage;
  // With 40 entries, top goes from 0 to 32 and shows the last 8; the next press gives 64, which is
  // past the end, so the view moves to the next index. An empty list moves on at once.
  if (v.top >= total(v.index)) {
    v.index = next(v.index);
    v.top = 0;
  }
  PostListRedraw();
}
template <typename Total, typename Step>
void UsesUp(UsesView& v, Total total, Step previous) {
  if (v.top == 0) {
    v.index = previous(v.index);
    // Setting top to the total puts it just past the end, and the step below brings it back one
    // page: 40 entries give top 8, showing entries 8 to 39, and 32 or fewer give 0.
    v.top = total(v.index);
  }
  v.top = v.top <= kPage ? 0 : v.top - kPage;
  PostListRedraw();
}

// Refills ChannelUses as a side effect; the paging templates call it to measure an index, and the
// redraw gathers again for the index finally chosen.
i32 ChannelTotal(u32 c) {
  GatherChannelUses(c);
  return static_cast<i32>(ChannelUses.Total());
}

void ChannelUsesDown(u8 value) {
  if (value != 0) UsesDown(g_Channel, ChannelTotal, ChannelAfter);
}

void ChannelUsesUp(u8 value) {
  if (value != 0) UsesUp(g_Channel, ChannelTotal, ChannelBefore);
}

}  // namespace

void InitChannelUsesScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = ChannelUsesUp;
  KeyHandlerTable[kKeyDown] = ChannelUsesDown;
  KeyHandlerTable[kKeyExit] = BackKey;
  KeyHandlerTable[kKeyLeft] = nullptr;
  KeyHandlerTable[kKeyRight] = nullptr;
  // Returning to the screen needs its keys installed again but keeps the channel and page last
  // shown, so this test comes after the key table and before the view is set.
  if (parameter == kReactivateScreen) return;
  // The parameter is a channel number from 1, so 12 opens index 11; zero or a negative value opens
  // the first channel.
  g_Channel.index = parameter > 0 ? static_cast<u32>(parameter - 1) : 0;
  g_Channel.top = 0;
}

void DrawChannelUsesScreen() {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), 0x2F);
  PrintAt(kScreen, TextCell(0, 0), "Channel %u", g_Channel.index + 1);
  GatherChannelUses(g_Channel.index);
  const ChannelUsesRecord& u = ChannelUses;
  const i32 total = static_cast<i32>(u.Total());
  if (g_Channel.top >= total && g_Channel.top > 0) g_Channel.top = total - 1;
  if (total == 0) {
    PutText(kScreen, TextCell(0, 20), MessageText(kMsgChannelUnused));
    return;
  }
  PrintAt(kScreen, TextCell(0, 15), "DIMs:%u", static_cast<u32>(u.dims.count));
  PrintAt(kScreen, TextCell(0, 28), "Cues:%u", static_cast<u32>(u.cues.count));
  PrintAt(kScreen, TextCell(0, 41), "Groups:%u", static_cast<u32>(u.groups.count));
  PrintAt(kScreen, TextCell(0, 54), "Effects:%u", static_cast<u32>(u.effects.count));
  // The masters' entry is labelled as a page in the list, so it is counted with the pages here.
  PrintAt(kScreen, TextCell(0, 67), "Pages:%u", static_cast<u32>(u.pages.count + u.masters));
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, 0x7F, kTextColumns);
  PutText(kScreen, TextCell(1, 0), "Item      Value");
  // Row 2 shows entry top. With top 32 and 40 entries, rows 2 to 9 are filled and the loop ends.
  for (u32 row = 2; row <= 33 && g_Channel.top + static_cast<i32>(row) - 2 < total; ++row) {
    DrawChannelEntry(row, static_cast<u32>(g_Channel.top) + row - 2, g_Channel.index);
  }
  DrawRowGuides(kScreen, TextCell(4, 0), 10, 10);
}

namespace {

struct FixtureUsesRecord {
  UseList<99> pos;
  UseList<99> dims;
  UseList<20000> cues;
  UseList<2000> groups;
  u32 Total() const { return pos.count + dims.count + cues.count + groups.count; }
};
FixtureUsesRecord FixtureUses;
UsesView g_Fixture;

// One attribute with flags set is enough for the fixture to count as used by the list.
bool ListHasFixture(BlockHandle list, u32 f) {
  const FixtureLevels levels = GatherFixtureLevels(ListOfHandle(list), f);
  for (u32 a = 0; a < kFixtureAttributes; ++a) {
    if (levels[a].flags != 0) return true;
  }
  return false;
}

void GatherFixtureUses(u32 f) {
  FixtureUsesRecord& u = FixtureUses;
  u = FixtureUsesRecord{};
  // Both palette tables use this one test, since their records keep fixture values in the same
  // attribute list field.
  auto palette = [f](u32 p) { return ListHasFixture(Load32(p + kPaletteAttributeListField), f); };
  GatherTable(u.pos, kPosPaletteTableOffset, palette);
  GatherTable(u.dims, kDimPaletteTableOffset, palette);
  GatherTable(u.cues, kCueTableOffset, [f](u32 q) {
    return ListHasFixture(Load32(q + kCueAttributeListField), f) ||
           ShapeListUsesFixture(Load32(q + kCueShapeListField), f);
  });
  GatherTable(u.groups, kGroupTableOffset, [f](u32 g) {
    return ListHasFixture(Load32(g + kGroupAttributeListField), f) ||
           ShapeListUsesFixture(Load32(g + kGroupShapeListField), f);
  });
}

bool HasType(u32 f) { return FixtureSlotOf(f) < kFixtureTypeSlotCount; }

// The next (step 1) or previous (-1) fixture that has a type, each fixture visited once;
// the same fixture when no other has one.
u32 FixtureWithType(u32 from, i32 step) {
  // At least 1, so the modulo below never divides by zero, and at most kFixtureCount, so the slot
  // lookup stays within the fixtures.
  const u32 count = std::max<u32>(1, std::min<u32>(FixturePatchInfo.fixtureCount, kFixtureCount));
  u32 f = from;
  for (u32 visited = 0; visited < count; ++visited) {
    // Adding count - 1 steps back without going below zero in unsigned arithmetic: with 4
    // fixtures, from 0 it gives (0 + 3) % 4 = 3.
    f = step > 0 ? (f + 1) % count : (f + count - 1) % count;
    if (HasType(f)) return f;
  }
  return from;
}

i32 FixtureTotal(u32 f) {
  GatherFixtureUses(f);
  return static_cast<i32>(FixtureUses.Total());
}
u32 FixtureAfter(u32 f) { return FixtureWithType(f, 1); }
u32 FixtureBefore(u32 f) { return FixtureWithType(f, -1); }

void FixtureUsesDown(u8 value) {
  if (value != 0) UsesDown(g_Fixture, FixtureTotal, FixtureAfter);
}

void FixtureUsesUp(u8 value) {
  if (value != 0) UsesUp(g_Fixture, FixtureTotal, FixtureBefore);
}

// One entry: its label and, from the object expanded into the image, the fixture's values.
void DrawFixtureEntry(u32 row, u32 entry, u32 f, u8 slot, u32 image) {
  const FixtureUsesRecord& u = FixtureUses;
  // One image serves all rows, so it is emptied first; otherwise values from the row above would
  // show through where this object has none.
  ClearLevelImage(image);
  // Channel cells come first in the image and attribute cells follow, so a palette's attribute
  // list is expanded from cell ChannelCount() on, with room limiting it to the cells left.
  const u32 cells = CellAt(image + kImageCellsField, ChannelCount());
  const u32 room = kLevelImageCells - ChannelCount();
  const u32 palettes = u32{u.pos.count} + u.dims.count;
  // Running bounds over the joined lists: with 2 POS, 3 DIM and 10 cues, palettes is 5 and cues is
  // 15, so entry 7 is cue 2 and entry 16 is group 1, both counted from 0.
  const u32 cues = palettes + u.cues.count;
  if (entry < palettes) {
    const bool pos = entry < u.pos.count;
    const u16 id = pos ? u.pos.numbers[entry] : u.dims.numbers[entry - u.pos.count];
    PutText(kScreen, TextCell(row, 0), pos ? "P" : "D");
    PutNumberAt(row, 2, PaletteNumber(id));
    const u32 palette = FindPalette(kFindExact, MakePaletteId(pos ? 4 : kPaletteFamilyDim >> kPaletteFamilyShift, id));
    if (palette != 0) ExpandPlainHandle(cells, 1, Load32(palette + kPaletteAttributeListField), room);
  } else if (entry < cues) {
    const u16 number = u.cues.numbers[entry - palettes];
    PutNumberAt(row, 1, number);
    if (const u32 cue = FindCue(number); cue != 0) ExpandCue(cue, image);
  } else {
    const u32 at = entry - cues;
    if (at >= u.groups.count) return;
    PutText(kScreen, TextCell(row, 0), "G");
    PutNumberAt(row, 2, u.groups.numbers[at]);
    if (const u32 group = FindGroup(u.groups.numbers[at]); group != 0) ExpandGroup(group, image);
  }
  // DrawFixtureCells is given no image, so the image is set just for the call and put back to 0,
  // because it belongs to a local of the caller and must not stay set after it.
  SetShownImage(image);
  DrawFixtureCells(kScreen, row, f, slot);
  SetShownImage(0);
}

}  // namespace

void InitFixtureUsesScreen(i16 parameter) {
  InstallContentsKeys(FixtureUsesUp, FixtureUsesDown);
  if (parameter == kReactivateScreen) return;
  g_Fixture.index = parameter > 0 ? static_cast<u32>(parameter - 1) : 0;
  g_Fixture.top = 0;
  // Done only on a fresh opening, so coming back to the screen does not reset the windows.
  ResetContentsWindows();
}

void DrawFixtureUsesScreen() {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), 0x2F);
  const u32 f = g_Fixture.index;
  PrintAt(kScreen, TextCell(0, 0), "Fxt %u", f + 1);
  // The index comes from the screen parameter and may lie past the last fixture, so it is checked
  // before the slot lookup; such a fixture is treated as having no type.
  const u8 slot = f < kFixtureCount ? FixtureSlotOf(f) : kNoFixtureType;
  if (slot < kFixtureTypeSlotCount) {
    const u8 start = ContentsWindowStart(slot);
    if (start >= kFamilyViewStart) {
      DrawFamilyViewHeader(kScreen, TextCell(1, 0), slot);
    } else {
      DrawFixtureTypeHeader(kScreen, TextCell(1, 0), slot, start);
    }
    // Copies the first five characters of the header just drawn on row 1 up beside the fixture
    // number. This has to happen before "Item " is written over those same five cells below.
    for (u32 c = 0; c < 5; ++c) SetTextChar(kScreen, TextCell(0, 8 + c), GetTextChar(kScreen, TextCell(1, c)));
  }
  GatherFixtureUses(f);
  const FixtureUsesRecord& u = FixtureUses;
  const i32 total = static_cast<i32>(u.Total());
  if (g_Fixture.top >= total && g_Fixture.top > 0) g_Fixture.top = total - 1;
  if (total == 0) {
    PutText(kScreen, TextCell(0, 20), MessageText(kMsgFixtureUnused));
    return;
  }
  PrintAt(kScreen, TextCell(0, 20), "POSs:%u", static_cast<u32>(u.pos.count));
  PrintAt(kScreen, TextCell(0, 35), "DIMs:%u", static_cast<u32>(u.dims.count));
  PrintAt(kScreen, TextCell(0, 50), "Cues:%u", static_cast<u32>(u.cues.count));
  PrintAt(kScreen, TextCell(0, 65), "Groups:%u", static_cast<u32>(u.groups.count));
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, 0x7F, 5);
  PutText(kScreen, TextCell(1, 0), "Item ");
  // Without a type there are no columns to draw values in, so only the counts appear. The rows are
  // also left out when no scratch image could be had.
  if (slot < kFixtureTypeSlotCount) {
    ScratchLevelImage image;
    if (image) {
      for (u32 row = 2; row <= 33 && g_Fixture.top + static_cast<i32>(row) - 2 < total; ++row) {
        DrawFixtureEntry(row, static_cast<u32>(g_Fixture.top) + row - 2, f, slot, image.offset());
      }
    }
  }
  DrawRowGuides(kScreen, TextCell(4, 0), 10, kTextColumns);
}

// Puts both screens back to the first index and top entry and empties the gathered lists, so
// ChannelUseCount gives 0 until the next gather.
void ResetWhereUsed() {
  ChannelUses = ChannelUsesRecord{};
  g_Channel = UsesView{};
  FixtureUses = FixtureUsesRecord{};
  g_Fixture = UsesView{};
}

}  // namespace zn
