// Screens 10 to 15: the inside of one stored object, a palette (10), a cue (11), a group
// (12), the steps of an effect (13), the master entries of a page (14) and the keys of a
// macro (15). Up and down step through the object and on to the previous or next object
// of its table. Palettes, cues and groups are expanded into one scratch image of the pool
// at every draw and shown through the contents view.
#include "screens/contents_screens.h"

#include <algorithm>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "engine/masters.h"
#include "screens/channel_display.h"
#include "screens/contents_view.h"
#include "screens/editor_view.h"
#include "screens/fixture_rows.h"
#include "screens/list_frame.h"
#include "screens/object_rows.h"
#include "screens/output_panels.h"
#include "screens/screen_services.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kTitleAttr = 0x2F;
constexpr u8 kHeaderAttr = 0x7F;
// Sixteen step cells of 5 columns and eight macro cells of 10 both come to 80 columns. Rows 3 to
// 33 are 31 rows, so a screen holds 496 steps or 248 macro keys.
constexpr u32 kStepCellColumns = 5;
constexpr u32 kStepsPerRow = 16;
constexpr u32 kStepFirstRow = 3;
constexpr u32 kStepLastRow = 33;
constexpr u32 kMacroCellColumns = 10;
constexpr u32 kMacroKeysPerRow = 8;

u32 CountOf(u32 table) { return table == 0 || TableHandle(table) == 0 ? 0 : TableCount(table); }

// The frame of every contents screen: the title, top fitted to the table; false (the
// empty-list message shown) for an empty table. Otherwise the record at top.
u32 DrawFrame(u8 kind) {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), kTitleAttr);
  const u32 table = ObjectListTable(kind);
  const u32 count = CountOf(table);
  // The init functions store the wanted position without comparing it to the table's size. A
  // position outside the table becomes the last object: with 5 objects, 7 becomes 4.
  if (ListCursor.top < 0 || static_cast<u32>(ListCursor.top) >= count) {
    ListCursor.top = static_cast<i16>(count == 0 ? 0 : count - 1);
  }
  if (count == 0) {
    DrawListTitleRow(kind);
    return 0;
  }
  const u32 record = RecordAt(table, static_cast<u32>(ListCursor.top));
  DrawObjectHeader(kind, 0);
  switch (kind) {
    case kObjectPalettes:
      DrawPaletteRow(1, record);
      break;
    case kObjectCues:
      DrawCueRow(1, record, false);
      break;
    case kObjectGroups:
      DrawGroupRow(1, record);
      break;
    case kObjectEffects:
      DrawEffectRow(1, record);
      break;
    case kObjectPages:
      DrawPageRow(1, record);
      break;
    default:
      DrawMacroRow(1, record, false);
      break;
  }
  return record;
}

// The previous or next object of the table, wrapping.
void StepObject(u8 kind, i32 step) {
  const u32 count = CountOf(ObjectListTable(kind));
  if (count == 0) return;
  // The sum is wrapped in 32 bits before it is narrowed. With 5 objects, a step of -1 from 0 gives
  // 4 and a step of 1 from 4 gives 0.
  i32 top = ListCursor.top + step;
  if (top < 0) top = static_cast<i32>(count) - 1;
  if (top >= static_cast<i32>(count)) top = 0;
  ListCursor.top = static_cast<i16>(top);
}


// Derives the object kind from the current screen, so that one pair of key handlers can serve
// several screens. A screen not listed counts as macros.
u8 ViewKind() {
  switch (CurrentScreen()) {
    case kPaletteContentsViewScreen:
      return kObjectPalettes;
    case kCueContentsViewScreen:
      return kObjectCues;
    case kGroupContentsViewScreen:
      return kObjectGroups;
    case kEffectContentsViewScreen:
      return kObjectEffects;
    case kPageContentsViewScreen:
      return kObjectPages;
    default:
      return kObjectMacros;
  }
}

// Up and down of the level screens (11, 12): through the pages, then to the next object.
void LevelsUpKey(u8 value) {
  if (!Pressed(value)) return;
  // Zero means the scroll stayed within this object; any other result moves on to the neighbouring
  // one.
  if (ScrollContentsUp() != 0) StepObject(ViewKind(), -1);
  PostListRedraw();
}
void LevelsDownKey(u8 value) {
  if (!Pressed(value)) return;
  if (ScrollContentsDown() != 0) StepObject(ViewKind(), 1);
  PostListRedraw();
}
// Up and down of the screens that show a whole object (13-15).
void ObjectUpKey(u8 value) {
  if (!Pressed(value)) return;
  StepObject(ViewKind(), -1);
  PostListRedraw();
}
void ObjectDownKey(u8 value) {
  if (!Pressed(value)) return;
  StepObject(ViewKind(), 1);
  PostListRedraw();
}

void StartLevels(i16 parameter) {
  // Reactivation leaves the object, the page and the windows as they were.
  if (parameter == kReactivateScreen) return;
  ListCursor.top = parameter;
  ListCursor.cursor = 1;
  Contents.mode = 0;
  ResetContentsWindows();
}

void StartObject(i16 parameter) {
  // The keys are installed on reactivation too; only the position is then left alone.
  KeyHandlerTable[kKeyUp] = ObjectUpKey;
  KeyHandlerTable[kKeyDown] = ObjectDownKey;
  KeyHandlerTable[kKeyExit] = BackKey;
  if (parameter != kReactivateScreen) ListCursor.top = parameter;
}

// ---- palettes ----

// The palette pages of the families other than DIM: one row range of fixtures (POS) or
// of type slots (the families stored per type) each.
struct PalettePage {
  u8 used = kPageFree;
  u8 firstRow = 0;
  // The range is [first, end), in fixture numbers for POS and in slot numbers for the other
  // families.
  u16 first = 0;
  u16 end = 0;
};
constexpr u32 kPalettePages = 100;
// Shared by the paging keys and the drawing, which both rebuild it through BuildPalettePages
// before they use it.
PalettePage g_PalettePages[kPalettePages];

// Fills rows 2 to 33, with a header row wherever the type changes or a page starts. With a single
// type, the header takes row 2 and 31 fixtures take rows 3 to 33; the next fixture opens a new
// page. Fixtures that do not fit in 100 pages are left out.
u32 BuildPosPages() {
  u32 pages = 0;
  u32 row = 2;
  u8 previous = kNoFixtureType;
  const u32 fixtures = std::min<u32>(FixturePatchInfo.fixtureCount, kFixtureCount);
  for (u32 f = 0; f < fixtures && pages <= kPalettePages; ++f) {
    const u8 slot = FixtureSlotOf(f);
    if (slot == kNoFixtureType) continue;
    const bool pageStart = pages == 0 || g_PalettePages[pages - 1].end == g_PalettePages[pages - 1].first;
    const u32 needed = (slot != previous || pageStart) ? 2 : 1;
    if (pages == 0 || row + needed > 34) {
      if (pages == kPalettePages) break;
      g_PalettePages[pages] = {kPageUsed, 2, static_cast<u16>(f), static_cast<u16>(f)};
      ++pages;
      row = 2;
      // Forgetting the type makes the fixture count a header again, since the new page has to
      // repeat it.
      previous = kNoFixtureType;
    }
    row += slot != previous ? 2 : 1;
    previous = slot;
    g_PalettePages[pages - 1].end = static_cast<u16>(f + 1);
  }
  return pages;
}

// The order matters: the type byte is read only for a slot that FixtureSlotUsed accepts.
bool SlotInUse(u8 slot) { return FixtureSlotUsed(slot) && TypeByte(FixtureSlotOffset(slot) + kTypeInUse) != 0; }

// Each type in use takes two rows, so pairs start at rows 2, 4 and so on to 32, and a page holds
// 16 types. A slot number is a byte, so at most 16 pages arise and the array cannot fill up.
u32 BuildTypePages() {
  u32 pages = 0;
  u32 row = 2;
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
    if (!SlotInUse(slot)) continue;
    if (pages == 0 || row >= 33) {
      g_PalettePages[pages] = {kPageUsed, 2, slot, slot};
      ++pages;
      row = 2;
    }
    row += 2;
    g_PalettePages[pages - 1].end = static_cast<u16>(slot + 1);
  }
  return pages;
}

// Clears the table first, so no entry of another family remains. The pages follow from the family
// in ListCursor.parameter and from the patch or the type slots, not from the palette being shown.
u32 BuildPalettePages() {
  for (PalettePage& p : g_PalettePages) p = PalettePage{};
  return ListCursor.parameter == kPaletteFamilyMask ? 0
         : ListCursor.parameter == 0x4000         ? BuildPosPages()
                                                  : BuildTypePages();
}

bool IsDimFamily() { return ListCursor.parameter == kPaletteDimFamily; }

// Family 0..5 (POS .. XTRA) of a family base.
u8 PaletteFamilyOf(u16 base) {
  for (u8 f = 0; f < 6; ++f) {
    if (kBankFamilies[f].base == base) return f;
  }
  return 5;
}

// The type rows of a palette stored per type: a header, then the values of the type.
void DrawTypeRows(const PalettePage& page) {
  u32 row = page.firstRow;
  for (u32 slot = page.first; slot < page.end && row + 1 <= 33; ++slot) {
    if (!SlotInUse(static_cast<u8>(slot))) continue;
    DrawFixtureSection(kScreen, kRedrawAll, row + 1, slot, slot + 1);
    row += 2;
  }
}

// DIM palettes scroll the way cues and groups do. For the other families the cursor is a page
// index, and going up from page 0 opens the previous palette at its last page. The page count
// taken before the step still holds, because stepping to another palette does not change the
// pages.
void PaletteUpKey(u8 value) {
  if (!Pressed(value)) return;
  if (IsDimFamily()) return LevelsUpKey(value);
  const u32 pages = BuildPalettePages();
  if (--ListCursor.cursor < 0) {
    StepObject(kObjectPalettes, -1);
    ListCursor.cursor = static_cast<i16>(pages == 0 ? 0 : pages - 1);
  }
  PostListRedraw();
}

void PaletteDownKey(u8 value) {
  if (!Pressed(value)) return;
  if (IsDimFamily()) return LevelsDownKey(value);
  const u32 pages = BuildPalettePages();
  // With 3 pages, going down from index 2 opens the next palette at index 0. Without pages, each
  // press moves on to the next palette.
  if (++ListCursor.cursor >= static_cast<i16>(pages)) {
    ListCursor.cursor = 0;
    StepObject(kObjectPalettes, 1);
  }
  PostListRedraw();
}

}  // namespace

// Highlights currentStep if it is among the steps shown; -1 highlights none. An effect that is not
// found gets the heading alone.
void DrawEffectSteps(u16 effect, i32 currentStep) {
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, kHeaderAttr, kTextColumns);
  PutText(kScreen, TextCell(2, 0), "Steps");
  const u32 record = FindEffectRecord(effect);
  if (record == 0) return;
  const bool channels = (Load16(record + kEffectModeField) & kEffectItemKindMask) == kEffectOnChannels;
  const u32 steps = EffectStepCount(effect);
  constexpr u32 kShownSteps = (kStepLastRow - kStepFirstRow + 1) * kStepsPerRow;
  // Up to step index 495 the list starts at 0. Beyond that it starts where the current step falls
  // into the last row: 500 rounds down to 496, less 480 gives 16, so indices 16 to 511 are shown
  // and 500 stands in row 33.
  const u32 first = currentStep >= 496 ? static_cast<u32>(currentStep) / kStepsPerRow * kStepsPerRow - 480 : 0;
  for (u32 i = first; i < steps && i - first < kShownSteps; ++i) {
    const u32 cell = TextCell(kStepFirstRow + (i - first) / kStepsPerRow,
                              (i - first) % kStepsPerRow * kStepCellColumns);
    char text[kFieldTextSize];
    const u16 item = EffectStepItem(effect, i);
    if (channels) {
      FormatCompactNumber(text, sizeof text, item, false);
    } else {
      FormatTenths(text, sizeof text, item, false);
    }
    PutTextField(kScreen, cell, text, kStepCellColumns);
    if (static_cast<i32>(i) == currentStep) FillRows(kScreen, kAttrPlane, cell, 1, 0xE0, kStepCellColumns);
  }
}

// ---- 10 ----

void InitPaletteContentsView(i16 parameter) {
  InstallContentsKeys(PaletteUpKey, PaletteDownKey);
  if (parameter == kReactivateScreen) return;
  // The parameter packs the family bits and, in its low ten bits, the position in the table:
  // 0x4003 gives position 3. The reactivation value is no such pack, so it has to be sorted out
  // first. The family must be stored before IsDimFamily reads it.
  const u16 id = static_cast<u16>(parameter);
  ListCursor.parameter = static_cast<u16>(id & kPaletteFamilyMask);
  ListCursor.top = static_cast<i16>(id & 0x3FF);
  ListCursor.cursor = IsDimFamily() ? 1 : 0;
  Contents.mode = 0;
  SetContentsWindowsToFamily(PaletteFamilyOf(ListCursor.parameter));
}

void DrawPaletteContentsView() {
  const u32 record = DrawFrame(kObjectPalettes);
  if (record == 0) return;
  ScratchLevelImage image;
  if (!image) return;
  ExpandPalette(record, image.offset(), PaletteAttributeCount(RecordKey(record)));
  if (IsDimFamily()) return DrawContentsView(image.offset());
  const u32 pages = BuildPalettePages();
  if (pages == 0) return;
  // The page count follows the present patch, so a cursor kept from an earlier draw can lie past
  // the end and then starts again at page 0.
  if (ListCursor.cursor < 0 || static_cast<u32>(ListCursor.cursor) >= pages) ListCursor.cursor = 0;
  const PalettePage& page = g_PalettePages[ListCursor.cursor];
  // The scratch image is the shown one only while the rows are drawn. It is set after the last
  // early return, so the reset below is always reached; the image is local, and its offset must
  // not stay set once this function ends.
  SetShownImage(image.offset());
  if (ListCursor.parameter == 0x4000) {
    DrawFixtureSection(kScreen, kRedrawAll, page.firstRow, page.first, page.end);
  } else {
    DrawTypeRows(page);
  }
  SetShownImage(0);
}

// ---- 11, 12 ----

void InitCueContentsView(i16 parameter) {
  // The keys are installed on every call; StartLevels decides whether the position is set anew.
  InstallContentsKeys(LevelsUpKey, LevelsDownKey);
  StartLevels(parameter);
}

void DrawCueContentsView() {
  const u32 record = DrawFrame(kObjectCues);
  if (record == 0) return;
  ScratchLevelImage image;
  if (!image) return;
  ExpandCue(record, image.offset());
  DrawContentsView(image.offset());
}

void InitGroupContentsView(i16 parameter) {
  InstallContentsKeys(LevelsUpKey, LevelsDownKey);
  StartLevels(parameter);
}

void DrawGroupContentsView() {
  const u32 record = DrawFrame(kObjectGroups);
  if (record == 0) return;
  ScratchLevelImage image;
  if (!image) return;
  ExpandGroup(record, image.offset());
  DrawContentsView(image.offset());
}

// ---- 13 ----

void InitEffectContentsView(i16 parameter) { StartObject(parameter); }

void DrawEffectContentsView() {
  const u32 record = DrawFrame(kObjectEffects);
  if (record != 0) DrawEffectSteps(RecordKey(record), -1);
}

// ---- 14 ----

void InitPageContentsView(i16 parameter) { StartObject(parameter); }

void DrawPageContentsView() {
  const u32 record = DrawFrame(kObjectPages);
  if (record == 0) return;
  u8 page[kPageSize];
  // The entry helpers read through plain pointers, so the record is first copied out of the pool
  // into a local array.
  for (u32 i = 0; i < kPageSize; ++i) page[i] = Load8(record + i);
  const u32 masters = MasterCount();
  for (u32 m = 0; m < masters; ++m) {
    // Twelve masters share a band of four rows, six columns each: m = 14 goes to row 6, column 16,
    // and is labelled 15. The band's two heading rows are coloured at its first master, before
    // text is put into them.
    const u32 r = 2 + m / 12 * 4;
    const u32 k = 4 + m % 12 * 6;
    if (m % 12 == 0) FillRows(kScreen, kAttrPlane, TextCell(r, 0), 2, kHeaderAttr, kTextColumns);
    PrintAt(kScreen, TextCell(r, k), "%02u", (m + 1) % 100u);
    const u8* entry = page + PageMasterEntry(m);
    char text[24] = {};
    if (PageEntryTargetText(entry, text) != 0) PutTextFieldN(kScreen, TextCell(r + 1, k), text, 5, 5);
    const u16 kind = LoadLE16(entry + kPageEntryKindField);
    const u16 number = LoadLE16(entry + kPageEntryNumberField);
    const u16 second = LoadLE16(entry + kPageEntryLastField);
    const u32 cell = TextCell(r + 2, k);
    // The kind selects the label and which words of the entry it receives; a kind in none of these
    // branches gets no label.
    if (IsContentKind(static_cast<u8>(kind))) {
      DrawAssignLabel(kScreen, cell, static_cast<u8>(kind), number);
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      DrawEffectLabel(kScreen, cell, static_cast<u8>(kind), number);
    } else if (kind == kAssignCueListKind) {
      DrawCueListLabel(kScreen, cell, number, second);
    } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
      DrawLevelRateLabel(kScreen, cell, static_cast<u8>(second), static_cast<u8>(kind),
                         static_cast<u8>(number), static_cast<u8>(LoadLE16(entry + 6)));
    }
  }
  for (u32 x = 0; x < kCrossfaderCount; ++x) {
    const u32 r = 20 + 2 * x;
    const char letter = static_cast<char>('X' + x);
    FillRows(kScreen, kAttrPlane, TextCell(r, 0), 1, kHeaderAttr, kTextColumns);
    // The spacing puts the last three headings at columns 12, 18 and 24, exactly above the fields
    // written into the next row.
    PrintAt(kScreen, TextCell(r, 0), "%c-Cues      %c1    %c2    Text", letter, letter, letter);
    const u8* entry = page + PageCrossfaderEntry(x);
    const u16 out = LoadLE16(entry + 0);
    const u16 in = LoadLE16(entry + 2);
    const u16 first = LoadLE16(entry + 4);
    const u16 last = LoadLE16(entry + 6);
    char text[kFieldTextSize];
    // A first cue of 0 and a last cue of 0xFFFF are left blank, so an open range shows just the
    // dash on that side.
    if (first != 0) {
      FormatTenths(text, sizeof text, first, true);
      PutTextField(kScreen, TextCell(r + 1, 1), text, 4);
    }
    PutText(kScreen, TextCell(r + 1, 5), "-");
    if (last != 0xFFFF) {
      FormatTenths(text, sizeof text, last, false);
      PutTextField(kScreen, TextCell(r + 1, 6), text, 5);
    }
    // Both values are printed as soon as one of them is nonzero, so a zero beside a set value
    // still appears.
    if (out != 0 || in != 0) {
      FormatTenths(text, sizeof text, out, false);
      PutTextField(kScreen, TextCell(r + 1, 12), text, 5);
      FormatTenths(text, sizeof text, in, false);
      PutTextField(kScreen, TextCell(r + 1, 18), text, 5);
    }
    char cueText[24] = {};
    if (CueListEntryText(entry, cueText) != 0) PutTextFieldN(kScreen, TextCell(r + 1, 24), cueText, 20, 20);
  }
}

// ---- 15 ----

void InitMacroContentsView(i16 parameter) { StartObject(parameter); }

void ResetContentsScreens() {
  for (PalettePage& p : g_PalettePages) p = PalettePage{};
}

void DrawMacroContentsView() {
  const u32 record = DrawFrame(kObjectMacros);
  if (record == 0) return;
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, kHeaderAttr, kTextColumns);
  PutText(kScreen, TextCell(2, 0), "Keys");
  const LevelListRef steps = ListOfHandle(Load32(record + kMacroStepsField));
  const u32 room = (kStepLastRow - kStepFirstRow + 1) * kMacroKeysPerRow;
  u32 i = 0;
  // The bound makes sure the two-byte code can be read. The loop ends at the end marker, at the
  // end of the list's bytes or when all 248 cells are filled.
  for (u32 at = 0; at + 2 <= steps.bytes && i < room; at += kMacroStepSize, ++i) {
    const u32 step = steps.offset + at;
    const u16 code = Load16(step);
    if (code == kMacroStepsEnd) break;
    // A step other than a mouse step is shown only if its full size lies within the list.
    if (code != kMacroMouseStep && at + kMacroStepSize > steps.bytes) break;
    char word[kMacroStepWordSize + 1] = {};
    const u32 length = FormatMacroStep(step, word);
    // Step index 10 goes to row 4, column 20.
    const u32 cell = TextCell(kStepFirstRow + i / kMacroKeysPerRow, i % kMacroKeysPerRow * kMacroCellColumns);
    PutTextFieldN(kScreen, cell, word, length, kMacroCellColumns);
  }
}

}  // namespace zn
