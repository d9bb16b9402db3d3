// The shape editor's picture (shape_editor_screen.h): the settings, the layer rows, the
// items, the pop-ups and pick lists, and the shape parameter panel on the info line.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/arena.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "core/ui_calls.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/editor_shapes.h"
#include "engine/used_channels.h"
#include "screens/command_calls.h"
#include "screens/screen_services.h"
#include "screens/shape_rows.h"
#include "ui/beeper.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"



#include "screens/shape_editor_parts.h"

namespace zn {

namespace {

using namespace shape_editor;

// ---- drawing ----

void PutAt(u32 row, u32 column, const char* text) {
  // A column at or past the right edge draws nothing. Without the test the remaining width,
  // kTextColumns - column, would wrap round to a huge unsigned number.
  if (column < kTextColumns) PutTextField(kScreen, TextCell(row, column), text, kTextColumns - column);
}

void DrawSettings() {
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, kHeaderAttr, kTextColumns);
  PutAt(1, 0, "Edit");
  const bool parts = PartModeOn();
  PutAt(1, 12, parts ? "Tim Part Control" : "Tim");
  PutAt(2, 0, S.editMode == 0 ? "Shapes" : "Selections");
  // The low seven bits are the timing number. Part control takes precedence over it, and 0 means
  // the default timing, whose number comes from the settings and is dimmed to set it apart from a
  // chosen one.
  const u8 mode = GetPartMode() & 0x7F;
  if (parts) {
    static constexpr const char* kControls[3] = {"SzShp", "RtShp", "Shape"};
    const u16 control = Load16(EditorShapeControl());
    // Controls count from 1, so 2 shows "RtShp"; a value outside 1 to 3 shows no name instead of
    // reading past the table.
    PrintAt(kScreen, TextCell(2, 12), "P   %u    %s", Load16(EditorShapePart()),
            control >= 1 && control <= 3 ? kControls[control - 1] : "");
  } else if (mode != 0) {
    PrintAt(kScreen, TextCell(2, 12), "T%u", mode);
  } else {
    PrintAt(kScreen, TextCell(2, 12), "T%u", Load16(kDefaultTimingOffset));
    FillRows(kScreen, kAttrPlane, TextCell(2, 12), 1, ShapeDimAttr(), 2);
  }
}

void DrawLayerRows() {
  const i16 last = LastEditorLayerIndex();
  const i16 current = GetCurrentEditorLayer();
  // Games take five columns each from column 10, so columns 10 to 19 are games 1 and 2 and column
  // 20 starts game 3. DrawShapeEditorScreen picks the header by the same test, and the two must
  // agree or the headings name the wrong pair.
  const u8 pair = S.column >= 20 ? 1 : 0;
  for (u32 r = 0; r < kLayerRows; ++r) {
    const i32 index = S.firstRow + static_cast<i32>(r);
    if (index > last) break;
    u8 first = 0;
    const u32 layer = GetEditorLayer(static_cast<i16>(index), &first);
    const u32 row = kFirstLayerRow + r;
    if (S.editMode == 0) {
      if (index == current) FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, kCursorAttr, kTextColumns);
      DrawShapeLayerRow(row, 0, layer, first != 0, static_cast<u32>(index), pair, kLayerRowFull);
    } else {
      if (index == current) {
        // In the selections view the bar covers only the 20 columns of the layer part. Its colour
        // tells where the cursor is: a negative item column means it stands on the layers and not
        // on an item.
        FillRows(kScreen, kAttrPlane, TextCell(row, 3), 1, S.itemColumn < 0 ? kItemCursorAttr : kCursorAttr, 20);
      }
      DrawShapeLayerRow(row, 0, layer, first != 0, static_cast<u32>(index), pair, kLayerRowAttribute);
    }
  }
}

void DrawItems() {
  FillRows(kScreen, kAttrPlane, TextCell(kFirstLayerRow, 0), kLayerRows, kHeaderAttr, 3);
  FillRows(kScreen, kAttrPlane, TextCell(kFirstLayerRow, 23), kLayerRows, kHeaderAttr, 1);
  const u32 count = ItemCount();
  PrintAt(kScreen, TextCell(3, 43), "%u", count);
  // The grid stops at kItemRows * kItemsPerRow items, while the number printed above is the full
  // count and can be larger than what is visible.
  for (u32 i = 0; i < count && i < kItemRows * kItemsPerRow; ++i) DrawShapeTargetWord(kFirstLayerRow, i, Load16(ItemWord(i)));
}

void DrawItemPopup() {
  if (!OnItems()) return;
  const u32 index = static_cast<u32>(S.itemRow) * kItemsPerRow + static_cast<u32>(S.itemColumn);
  if (index >= ItemCount()) return;
  const u8 row = static_cast<u8>(kFirstLayerRow + S.itemRow);
  // Items stand six columns apart from column 25, so item column 2 opens its box at column 37.
  const u8 column = static_cast<u8>(25 + 6 * S.itemColumn);
  // A pending insert replaces the menu with a number entry, placed nine columns in and one row
  // down so that it falls inside the box just drawn.
  if (S.pending != 0) {
    DrawListBox(S.pending == kPendingChannel ? "------------- INSERT CH # " : "------------- INSERT FX # ",
                column, row, 13, 2, 4, nullptr, nullptr);
    return DrawNumberEntry(static_cast<u8>(column + 9), static_cast<u8>(row + 1), 4);
  }
  static constexpr i16 kIds[8] = {-1, 0, 10, 20, 30, 40, 50, 60};
  const bool off = (Load16(ItemWord(index)) & kShapeTargetOff) != 0;
  // Pairs of box row and attribute, ended by 0xFF. Row 0 is the heading, so choice n is on row n +
  // 1: a disabled item greys row 2, an enabled one row 1, which is the state it already has. A
  // lone item can move neither way and greys both moves too, which fills 7 of the 8 bytes.
  u8 greyed[8] = {static_cast<u8>(off ? 2 : 1), kDisabledAttr};
  u32 n = 2;
  if (index == 0) {
    greyed[n++] = 3;
    greyed[n++] = kDisabledAttr;
  }
  if (index + 1 >= ItemCount()) {
    greyed[n++] = 4;
    greyed[n++] = kDisabledAttr;
  }
  greyed[n] = 0xFF;
  DrawListBox("---------------- 0: ENABLED      1: DISABLED     2: MOVE -1      3: MOVE +1      "
              "4: INSERT CH #  5: INSERT FX #  6: DELETE      ",
              column, row, 16, 8, 4, greyed, kIds);
}

void DrawSettingsPopup() {
  static constexpr i16 kIds2[3] = {-1, 0, 10};
  static constexpr i16 kIds3[4] = {-1, 0, 10, 20};
  // One id per box row, in the order of the text: the choice number times ten, or -1 on a heading
  // or dividing row. A row added to the text needs its id at the same place here.
  static constexpr i16 kTimingIds[10] = {-1, 0, 10, 20, 30, 40, 50, 60, -1, 70};
  switch (S.settingsRow) {
    case 0:
      return DrawListBox("--------------- 0: SHAPES      1: SELECTIONS ", 0, 2, 15, 3, 6, nullptr, kIds2);
    case 1: {
      // A leading 0xFF means no marks. With part control on, timing 3 marks row 4, since the
      // heading and the default come before T1, and row 9, the change to parts, is greyed because
      // it is already in effect.
      u8 marks[6] = {0xFF};
      if (PartModeOn()) {
        marks[0] = static_cast<u8>(1 + (GetPartMode() & 0x7F));
        marks[1] = kChosenAttr;
        marks[2] = 9;
        marks[3] = kDisabledAttr;
        marks[4] = 0xFF;
      }
      return DrawListBox("------------- 0: TdEFAULT  1: T1        2: T2        3: T3        "
                         "4: T4        5: T5        6: T6       ------------- 7: TO PART  ",
                         12, 2, 13, 10, 2, marks, kTimingIds);
    }
    case 2:
      return DrawNumberEntry(16, 2, 2);
    default:
      return DrawListBox("---------- 0: SzShp  1: RtShp  2: Shape ", 21, 2, 10, 4, 5, nullptr, kIds3);
  }
}

void DrawStorePopup(u8 row) {
  constexpr u32 kWidth = 18;
  constexpr u32 kFree = 28;
  // The array starts as zeros and has one byte more than the rows need, so the text stays
  // terminated even with all 28 free rows filled; memcpy brings no terminator of its own.
  char rows[(2 + kFree) * kWidth + 1] = {};
  i16 ids[2 + kFree] = {-1, -1};
  std::memcpy(rows, "--------------------Store in Shape--", 2 * kWidth);
  // The text and the ids both skip the two heading rows, which keeps each free shape's id on the
  // row of its text.
  const u32 free = FreeUserShapeRows(rows + 2 * kWidth, ids + 2, kFree, kWidth, 7, 4);
  DrawListBox(rows, 0, row, kWidth, static_cast<u8>(2 + free), 1, nullptr, ids);
}

void DrawShapePick(u8 row) {
  constexpr u32 kWidth = 19;
  constexpr u32 kShown = 30;
  char rows[(2 + kShown) * kWidth + 1] = {};
  i16 ids[2 + kShown] = {-1, 0};
  std::memcpy(rows, "------Shape--------", kWidth);
  std::memcpy(rows + kWidth, "-- 0: None --------", kWidth);
  u32 n = 0;
  const u8 filter = ShapeFilterOfShape();
  u32 seen = 0;
  for (u32 i = 0; i < TableCount(kShapeTableOffset) && n < kShown; ++i) {
    const u32 record = RecordAt(kShapeTableOffset, i);
    if (ShapeFitsSelection(record, filter, 0) == 0) continue;
    // Counts only shapes that passed the filter, so scrolling moves by visible entries. With
    // pickFirst 5 the first five fitting shapes are passed over and the sixth heads the list.
    if (seen++ < static_cast<u32>(S.pickFirst)) continue;
    char number[kFieldTextSize] = {};
    FormatTenths(number, sizeof number, RecordKey(record), false);
    char text[kShapeTextSize + 1] = {};
    std::memcpy(text, ArenaPtr(record + kShapeTextField), kShapeTextSize);
    char line[40] = {};
    FormatConsole(line, sizeof line, "%s:%s", number, text);
    char* at = rows + (2 + n) * kWidth;
    // Rows have a fixed width and no separators, so each is filled with blanks first and the label
    // is cut at kWidth. A shorter or longer row would shift all the rows after it.
    std::memset(at, ' ', kWidth);
    std::memcpy(at, line, std::min<std::size_t>(std::strlen(line), kWidth));
    ids[2 + n] = static_cast<i16>(RecordKey(record) / 10 * 10);
    ++n;
  }
  DrawListBox(rows, 3, row, kWidth, static_cast<u8>(2 + n), 12, nullptr, ids);
}

// Builds the complete list of attributes and family headings first, then copies a window of 33
// rows around the layer's current attribute into the box.
void DrawAttributePick(u8 row) {
  struct Head {
    u8 from;  // first code of the family
    const char* text;
  };
  static constexpr Head kHeads[6] = {{0, "------------POS-------------"},   {20, "------------DIM-------------"},
                                     {40, "------------COL-------------"},  {60, "------------GOB-------------"},
                                     {80, "------------BEAM------------"},  {100, "------------XTRA------------"}};
  constexpr u32 kWidth = 28;
  constexpr u32 kAll = kShapeAttributeNameCount + 6;
  char all[kAll * kWidth] = {};
  i16 allIds[kAll] = {};
  bool missing[kAll] = {};
  u32 n = 0;
  u32 head = 0;
  u32 currentRow = 0;
  for (u32 a = 0; a < kShapeAttributeNameCount; ++a) {
    const u8 code = ShapeAttributeCode(a);
    // A heading goes in before the first code that reaches its family. The loop lets one code
    // bring in several headings, as when the codes jump from below 20 to 40. This relies on
    // ShapeAttributeCode giving ascending codes.
    while (head < 6 && code >= kHeads[head].from) {
      std::memcpy(all + n * kWidth, kHeads[head].text, kWidth);
      allIds[n++] = -1;
      ++head;
    }
    char line[kWidth + 1] = {};
    FormatConsole(line, sizeof line, "%3u: %s", code, ShapeAttributeName(a));
    std::memset(all + n * kWidth, ' ', kWidth);
    std::memcpy(all + n * kWidth, line, std::strlen(line));
    allIds[n] = static_cast<i16>(code * 10);
    missing[n] = IsAttributeMissing(code, 0) != 0;
    // Stays at 0 when the layer's code is not among the names, and the window then opens at the
    // top.
    if (code == LayerCode()) currentRow = n;
    ++n;
  }
  // The window of rows that holds the current attribute.
  constexpr u32 kShown = 33;
  // Half of 33 is 16: row 20 gives first 4, which puts the current attribute on window row 16.
  // Near the end the minimum keeps the window full. The list must have at least 33 rows, because n
  // - kShown is unsigned and the loop below copies 33 rows regardless.
  const u32 first = currentRow < kShown / 2 ? 0 : std::min(currentRow - kShown / 2, n - kShown);
  char rows[kShown * kWidth + 1] = {};
  i16 ids[kShown] = {};
  u8 marks[2 * kShown + 1] = {};
  u32 m = 0;
  for (u32 r = 0; r < kShown; ++r) {
    std::memcpy(rows + r * kWidth, all + (first + r) * kWidth, kWidth);
    // An attribute that none of the shape's fixtures has loses its own id as well as its colour,
    // so a pick of that row cannot pass for its code.
    ids[r] = missing[first + r] ? kPickDisabled : allIds[first + r];
    if (missing[first + r]) {
      marks[m++] = static_cast<u8>(r);
      marks[m++] = kDisabledAttr;
    }
  }
  marks[m] = 0xFF;
  DrawListBox(rows, 16, row, kWidth, kShown, 6, marks, ids);
}

}  // namespace

// Opens the box or number entry that belongs to the cursor's column, at the given row. Columns
// below 10 are the layer's own fields; from 10 on GameOf splits the column into a game and one of
// its parts.
void ShapeEditorPopups(u8 row) {
  if (!EditorHasShapes()) return;
  const i16 column = S.column;
  const u8 at = FieldColumn(column);
  switch (column) {
    case 0:
      return DrawStorePopup(row);
    case 2:
      return DrawShapePick(row);
    case 3:
      if (AttributeEditable()) DrawAttributePick(row);
      return;
    case 4: {
      static constexpr i16 kIds[12] = {-1, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
      return DrawListBox("------------  0: Free0    1: Free1    2: Free2    3: Free3    4: Free4    "
                         "5: Free5    6: Free6    7: Free7    8: Free8    9: Chase0  10: Chase1 ",
                         at, row, 12, 12, 6, nullptr, kIds);
    }
    case 6: {
      static constexpr i16 kIds[4] = {-1, 0, 10, 20};
      return DrawListBox("------ 0: \x02  1: \x03  2: \x01 ", at, row, 6, 4, 1, nullptr, kIds);
    }
    case 8: {
      static constexpr i16 kIds[3] = {-1, 0, 10};
      return DrawListBox("------ 0: -  1: + ", at, row, 6, 3, 1, nullptr, kIds);
    }
    default:
      break;
  }
  // The cases above leave columns 1, 5, 7 and 9 here, which are plain numbers.
  if (column < 10) return DrawNumberEntry(at, row, column == 1 ? 2 : 3);
  const GameField f = GameOf(column);
  static constexpr i16 kIds[7] = {-1, 0, 10, 20, 30, 40, 50};
  switch (f.part) {
    case 0: {
      u8 marks[3] = {0xFF};
      // Row 6 is Form, which is offered only on a layer that drives several attributes.
      if (!IsMultiAttribute()) {
        marks[0] = 6;
        marks[1] = kDisabledAttr;
        marks[2] = 0xFF;
      }
      return DrawListBox("----------- 0: None    1: SizeIt  2: RateIt  3: SizeCy  4: RateCy  5: Form   ",
                         at, row, 11, 7, 6, marks, kIds);
    }
    case 2:
      if (f.mode == kSlotNone) return;
      // What the parameter means depends on the game's mode: none has nothing to pick, Form offers
      // axes for pan and tilt and colour pairings otherwise, and the remaining modes share one
      // list of curves.
      if (f.mode != kSlotForm) {
        return DrawListBox("-------- 0: Lin  1: Fn1  2: Fn2  3: Sin  4: Rnd ", at, row, 8, 6, 3, nullptr, kIds);
      }
      if (LayerCode() == kShapeCodePanTilt) return DrawListBox("-------- 0: Pan  1: Til ", at, row, 8, 3, 3, nullptr, kIds);
      return DrawListBox("-------- 0: CBR  1: MMG  2: YAB ", at, row, 8, 4, 3, nullptr, kIds);
    case 3:
      return DrawListBox("------ 0: -  1: + ", at, row, 6, 3, 1, nullptr, kIds);
    default:
      return DrawNumberEntry(at, row, f.part == 1 ? 2 : 3);
  }
}

void DrawShapeEditorScreen() {
  // The cursor is brought into range first, since the rows, header and pop-ups below all read it.
  // The old pick list is cleared before a new one may be drawn, so that none outlives its box.
  NormaliseShapeEditorCursor();
  ClearPickList();
  DrawScreenTitle("Shape Editor", MessageText(kMsgChooseHint), BandAttr());
  DrawSettings();
  FillRows(kScreen, kAttrPlane, TextCell(3, 0), 1, kHeaderAttr, kTextColumns);
  DrawShapeLayerHeader(3, S.editMode != 0 ? kLayerHeaderItems : S.column >= 20 ? kLayerHeaderGames34
                                                                                : kLayerHeaderGames12);
  if (!EditorHasShapes()) {
    PutAt(0, 30, "No Shapes");
  } else if (S.editMode == 0) {
    DrawLayerRows();
    if (S.view == 0) {
      // The box follows the current layer's place in the scrolled list: with firstRow 4 and
      // current layer 6 it opens two rows below the first layer row.
      ShapeEditorPopups(static_cast<u8>(kFirstLayerRow + GetCurrentEditorLayer() - S.firstRow));
    }
  } else {
    DrawLayerRows();
    DrawItems();
    if (S.view == 0) DrawItemPopup();
  }
  // Drawn last, over the layers, and outside the branches above because the settings can be edited
  // even when the Editor holds no shapes.
  if (S.view == 1) DrawSettingsPopup();
}

void DrawShapeParamPanel(u8& paletteView) {
  paletteView = 0;
  MarkLcdChanged();
  u8* lcd = GetLcdText();
  for (u32 row = 3; row < 8; ++row) std::memset(lcd + row * 40 + 27, ' ', 13);
  if (!TakesWheel()) return;
  const i16 column = S.column;
  const WheelField w = WheelFieldOf(column);
  auto put = [lcd](u32 row, u32 at, const char* text) {
    // Stops at column 40, since a longer text would run on into the start of the next line.
    for (u32 i = 0; text[i] != 0 && at + i < 40; ++i) lcd[row * 40 + at + i] = static_cast<u8>(text[i]);
  };
  const char* label = "";
  switch (column) {
    case 1: label = "SelShape"; break;
    case 2: label = "Palette"; break;
    case 3: label = "Id"; break;
    case 4: label = "Effect"; break;
    case 5: label = "Nm"; break;
    case 6:
    case 7: label = "Base & Size"; break;
    case 8:
    case 9: label = "Rate"; break;
    default: {
      const GameField f = GameOf(column);
      static constexpr const char* kGameLabels[5] = {"Game-", "Nm", "Mode", "Value", "Value"};
      label = f.part == 2 && f.mode == kSlotForm ? "Param" : kGameLabels[f.part];
      break;
    }
  }
  char text[16];
  if (column >= 10 && GameOf(column).part == 0) {
    FormatConsole(text, sizeof text, "Game-%u", static_cast<u32>(column - 10) / 5 + 1);
    put(3, 27, text);
  } else {
    put(3, 27, label);
  }
  if (!w.takes) return;
  // The neighbours of the current value: two and one above it, it, one below.
  for (i32 d = -2; d <= 1; ++d) {
    const i32 v = w.value - d;
    if (v < w.low || v > w.high) continue;
    const u32 row = static_cast<u32>(6 + d);
    text[0] = 0;
    switch (column) {
      case 1: {
        u8 first = 0;
        GetEditorLayer(static_cast<i16>(v), &first);
        FormatConsole(text, sizeof text, "%c%u", first != 0 ? 0x10 : ' ', static_cast<u32>(v));
        break;
      }
      case 2: {
        const u32 record = FittingRecord(static_cast<u32>(v));
        // Position without a record is "None". A shape whose name is empty shows its number in its
        // place.
        if (record == 0) {
          FormatConsole(text, sizeof text, "None");
        } else if (Load8(record + kShapeTextField) != 0) {
          // The name may fill its whole field without a terminator, so one is added. Since text
          // has 16 bytes, kShapeTextSize must stay below 16.
          std::memcpy(text, ArenaPtr(record + kShapeTextField), kShapeTextSize);
          text[kShapeTextSize] = 0;
        } else {
          FormatTenths(text, sizeof text, RecordKey(record), false);
        }
        break;
      }
      case 3:
        FormatConsole(text, sizeof text, "%s", ShapeAttributeName(static_cast<u32>(v)));
        break;
      case 4:
        FormatConsole(text, sizeof text, "%s", ShapeTypeName(static_cast<u32>(v)));
        break;
      case 8:
      case 9:
        FormatConsole(text, sizeof text, "%+d", v);
        break;
      default:
        if (column >= 10) {
          const GameField f = GameOf(column);
          if (f.part == 0) FormatConsole(text, sizeof text, "%s", ShapeModeName(static_cast<u32>(v)));
          if (f.part == 1) FormatConsole(text, sizeof text, "%u", ShownGameCount(f.mode, static_cast<u8>(v)));
          if (f.part == 2) FormatConsole(text, sizeof text, "%s", ShapeGameParameterName(f.mode, static_cast<u8>(v), LayerCode()));
          if (f.part >= 3) FormatConsole(text, sizeof text, "%+d", v);
        } else {
          FormatConsole(text, sizeof text, "%u", static_cast<u32>(v));
        }
        break;
    }
    put(row, column == 6 || column == 7 ? 29 : 28, text);
  }
  if (column == 6 || column == 7) {
    lcd[6 * 40 + 28] = ShapeBaseGlyph(Signed(Layer() + kLayerDirectionField));
  }
}

}  // namespace zn
