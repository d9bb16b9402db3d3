/*
 * Draws and drives a two-row strip for one object, reusing the list screens' routines.
 * WindowRoutines picks the callback table by ListWindow.kind and points the shared ListCursor at
 * the right palette family, so it must run before the list helpers are used. ListWindow.number
 * decides which object is shown, and the cursor is looked up again from it after commits and
 * before drawing. Shapes take a separate path through the shape editor's current layer. Arrows and
 * clicks on an active window commit first, then step, refresh and queue a redraw.
 */
#include "screens/list_window_strip.h"

#include <algorithm>

#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/keys.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/editor_shapes.h"
#include "screens/list_frame.h"
#include "screens/shape_editor_screen.h"
#include "screens/shape_rows.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"

namespace zn {

namespace {

// The ObjectTable descriptor that a ListWindow of this kind lists; 0 for none.
u32 ListWindowTable(const ListWindowState& window) {
  if (window.kind >= kListPosPalettes && window.kind <= kListXtraPalettes) {
    // The family base wins when it leads to a table. Otherwise the token's distance from
    // kListPosPalettes selects the descriptor, so a distance of 2 gives the third palette table.
    if (const u32 table = PaletteFamilyTable(window.familyBase); table != 0) return table;
    // The palette tokens follow the order of the palette tables: POS, DIM, COL, GOB,
    // BEAM, XTRA.
    return kPosPaletteTableOffset + (window.kind - kListPosPalettes) * kObjectTableSize;
  }
  switch (window.kind) {
    case kListCues:
      return kCueTableOffset;
    case kListGroups:
      return kGroupTableOffset;
    case kListEffects:
      return kEffectTableOffset;
    case kListPages:
      return kPageTableOffset;
    case kListMacros:
      return kMacroTableOffset;
    default:
      return 0;
  }
}

}  // namespace

namespace {

bool IsPaletteWindow() {
  return ListWindow.kind >= kListPosPalettes && ListWindow.kind <= kListXtraPalettes;
}

constexpr u8 kNoKind = 0xFF;
// Indexed by the token's distance from kListPosPalettes, so the order is that of the tokens and
// not of the values.
constexpr u16 kFamilyBases[6] = {0x4000, 0x7000, 0x2000, 0x1000, 0x6000, 0x5000};

// The object kind of the lists that the ListWindow's kind stands for; kNoKind for shapes.
u8 ObjectKindOfWindow() {
  if (IsPaletteWindow()) return kObjectPalettes;
  switch (ListWindow.kind) {
    case kListCues:
      return kObjectCues;
    case kListGroups:
      return kObjectGroups;
    case kListEffects:
      return kObjectEffects;
    case kListPages:
      return kObjectPages;
    case kListMacros:
      return kObjectMacros;
    default:
      return kNoKind;
  }
}

// The kind's list routines with the list state pointed at the ListWindow's object.
const CursorListRoutines* WindowRoutines() {
  const u8 kind = ObjectKindOfWindow();
  if (kind == kNoKind) return nullptr;
  if (kind == kObjectPalettes) {
    // TableOf in the list frame reads this word for palettes, so a stale family would make the
    // strip draw and count another family's table.
    ListCursor.parameter = ListWindow.familyBase != 0
                               ? (ListWindow.familyBase & kPaletteFamilyMask)
                               : kFamilyBases[ListWindow.kind - kListPosPalettes];
  }
  return CursorListOfKind(kind);
}

// The commit of the kind on the ListWindow's object; the cursor stays on that object.
u8 CommitStep(const CursorListRoutines* r) {
  const u8 result = r->commit != nullptr ? r->commit() : 0;
  // A commit may have moved the shared cursor. It is looked up again just when the number differs,
  // so a cursor already on a row of this number stays there.
  if (ListNumberAtIndex(static_cast<u16>(ListCursor.cursor)) != ListWindow.number) {
    ListCursor.cursor = static_cast<i16>(ListIndexOfNumber(ListWindow.number));
  }
  return result;
}

void RefreshWindow(const CursorListRoutines* r) {
  if (r->refresh != nullptr) r->refresh(1);
}

// ---- the shape strip: the Editor layer under edit, through the shape editor's routines ----

bool IsShapeWindow() { return ListWindow.kind == kListShapes; }

void RefreshShapeWindow() {
  FinishCommand();
  NormaliseShapeEditorCursor();
  // A negative layer is raised to 0 first, as -1 would become 65535 in the unsigned index.
  ListWindow.index = static_cast<u16>(std::max<i16>(GetCurrentEditorLayer(), 0));
}

// The typed value to the layer; the strip stays on its layer whatever the entry moved.
u8 ShapeCommitStep() {
  const i16 layer = GetCurrentEditorLayer();
  const u8 result = EnterShapeValue();
  // The entry may have left the editor without shapes, and then there is no layer to go back to.
  if (EditorHasShapes() && GetCurrentEditorLayer() != layer) SetCurrentEditorLayer(layer);
  return result;
}

bool FirstLayerOfShape(i16 index) {
  u8 first = 0;
  return GetEditorLayer(index, &first) != 0 && first != 0;
}

void ShapeWindowArrow(u8 key) {
  if (ShapeCommitStep() >= 2) return;
  ShapeEditorStateRecord& s = ShapeEditorState;
  const i16 layer = GetCurrentEditorLayer();
  const i16 last = LastEditorLayerIndex();
  switch (key) {
    case kKeyUp:
      // Steps stay inside one shape. If layers 0 and 3 of five are marked as first layers, up from
      // 3 and down from 2 both leave the layer unchanged.
      if (layer > 0 && !FirstLayerOfShape(layer)) SetCurrentEditorLayer(static_cast<i16>(layer - 1));
      break;
    case kKeyDown: {
      const i16 next = layer >= last ? 0 : static_cast<i16>(layer + 1);
      // The next shape's first layer is another shape's: the strip stays in its own.
      if (!FirstLayerOfShape(next)) SetCurrentEditorLayer(next);
      break;
    }
    case kKeyLeft:
      s.column = static_cast<i16>(s.column == 0 ? kShapeEditorColumns - 1 : s.column - 1);
      break;
    default:
      s.column = static_cast<i16>(s.column >= kShapeEditorColumns - 1 ? 0 : s.column + 1);
      break;
  }
  RefreshShapeWindow();
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

void DrawShapeWindow() {
  if (!EditorHasShapes()) return CloseListWindow();
  constexpr u8 screen = kMainTextScreen;
  ShapeEditorStateRecord& s = ShapeEditorState;
  s.column = std::clamp<i16>(s.column, 0, kShapeEditorColumns - 1);
  FillRows(screen, kCharPlane, TextCell(1, 0), 2, ' ', kTextColumns);
  FillRows(screen, kAttrPlane, TextCell(1, 0), 1, 0x7F, kTextColumns);
  // True in the active state, not in kListWindowOpen: a window that is merely shown keeps the body
  // attribute and gets no pop-ups.
  const bool open = ListWindow.state >= kListWindowActive;
  FillRows(screen, kAttrPlane, TextCell(2, 0), 1, open ? 0xE0 : BodyAttr(), kTextColumns);
  const u8 pair = s.column >= 20 ? 1 : 0;
  DrawShapeLayerHeader(1, pair != 0 ? kLayerHeaderGames34 : kLayerHeaderGames12);
  // The clamp needs a last index of at least 0, which is why the test for shapes comes first.
  const i16 index = std::clamp<i16>(GetCurrentEditorLayer(), 0, LastEditorLayerIndex());
  u8 first = 0;
  const u32 layer = GetEditorLayer(index, &first);
  DrawShapeLayerRow(2, 0, layer, first != 0, static_cast<u32>(index), pair, kLayerRowFull);
  if (open) ShapeEditorPopups(2);
}

}  // namespace

void DrawListWindowInfo() {
  if (IsShapeWindow()) return DrawShapeWindow();
  const CursorListRoutines* r = WindowRoutines();
  if (r == nullptr) return;
  constexpr u8 s = kMainTextScreen;
  FillRows(s, kCharPlane, TextCell(1, 0), 2, ' ', kTextColumns);
  FillRows(s, kAttrPlane, TextCell(1, 0), 1, 0x7F, kTextColumns);
  const bool open = ListWindow.state >= kListWindowActive;
  FillRows(s, kAttrPlane, TextCell(2, 0), 1, open ? 0xE0 : BodyAttr(), kTextColumns);
  DrawObjectHeader(r->kind, 1);
  // The strip shows the window's object, wherever another list left the cursor.
  if (ListCursor.cursor < 0 || ListNumberAtIndex(static_cast<u16>(ListCursor.cursor)) != ListWindow.number) {
    ListCursor.cursor = static_cast<i16>(ListIndexOfNumber(ListWindow.number));
  }
  // An empty table has no row to draw, and then no entry field is opened either.
  if (!DrawObjectRowAt(r->kind, 2, static_cast<u32>(ListCursor.cursor))) return;
  if (open && r->entry != nullptr) r->entry(2);
}

void RefreshListWindow() {
  if (IsShapeWindow()) return RefreshShapeWindow();
  const CursorListRoutines* r = WindowRoutines();
  if (r == nullptr) return;
  if (r->kind == kObjectCues) {
    // The strip works on the whole cue list, so a header mode or master's range left by the cue
    // list screen is dropped.
    ListCursor.headerMode = 0;
    ListCursor.rangeFirst = 0;
    ListCursor.rangeLast = kAllCueRows;
  }
  ListCursor.cursor = static_cast<i16>(ListIndexOfNumber(ListWindow.number));
  RefreshWindow(r);
}

u16 ListIndexOfNumber(u16 number) {
  const u32 table = ListWindowTable(ListWindow);
  // A table that was never created has no block to search.
  if (table == 0 || TableHandle(table) == 0 || TableCount(table) == 0) return 0;
  // Cues count their part rows too.
  if (table == kCueTableOffset) return static_cast<u16>(CueRowIndex(number));
  // Palettes are keyed by their number within the family.
  const u16 key = IsPaletteWindow() && number > kPaletteNumberTop ? kPaletteNumberTop : number;
  // The table holds at least one record here. With numbers 10, 20 and 40, a search for 30 gives
  // the record of 40, and so does 50.
  const u32 record = FindRecord(table, kFindAtOrLast, key);
  // Records lie one after another in equal sizes, so the byte distance gives the index: 60 bytes
  // into the block with 20-byte records is index 3.
  return static_cast<u16>((record - TableBlock(table)) / TableRecordSize(table));
}

u16 ListNumberAtIndex(u16 index) {
  const u32 table = ListWindowTable(ListWindow);
  if (table == 0 || TableHandle(table) == 0) return 0;
  // Must come before the count test, because index counts part rows too: two cues with one extra
  // part have three rows but a table count of 2.
  if (table == kCueTableOffset) return CueRowAt(index).cue;
  if (index >= TableCount(table)) return 0;
  const u16 key = RecordKey(RecordAt(table, index));
  return IsPaletteWindow() ? PaletteNumber(key) : key;
}

void ListWindowArrow(u8 key) {
  if (IsShapeWindow()) {
    if (ListWindow.state >= kListWindowActive) ShapeWindowArrow(key);
    return;
  }
  const CursorListRoutines* r = WindowRoutines();
  if (r == nullptr || ListWindow.state < kListWindowActive) return;
  if (CommitStep(r) >= 2) return;
  const bool upDown = key == kKeyUp || key == kKeyDown;
  if (r->move != nullptr) {
    r->move(key, static_cast<i32>(ObjectListRowCount(r->kind)));
    // Without this the next CommitStep would find a different number and pull the cursor back to
    // the old object.
    if (upDown) {
      // The window follows the cue the step reached.
      ListWindow.number = ListNumberAtIndex(static_cast<u16>(ListCursor.cursor));
      ListWindow.index = static_cast<u16>(ListCursor.cursor);
    }
  } else if (!upDown && r->columns > 0) {
    const i16 step = key == kKeyLeft ? -1 : 1;
    // Adding the count keeps the sum from going negative: left from column 0 of 5 gives (0 - 1 +
    // 5) % 5 = 4. The test for columns above 0 prevents a division by zero.
    ListCursor.column = static_cast<i16>((ListCursor.column + step + r->columns) % r->columns);
  }
  RefreshWindow(r);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

u8 ListWindowEnter() {
  if (IsShapeWindow()) {
    const u8 result = ShapeCommitStep();
    RefreshShapeWindow();
    return result;
  }
  const CursorListRoutines* r = WindowRoutines();
  if (r == nullptr) return 0;
  const u8 result = CommitStep(r);
  // Runs even after a refused entry, unlike in ListWindowArrow, and the redraw is not queued here.
  RefreshWindow(r);
  return result;
}

void ListWindowClick() {
  if (IsShapeWindow()) {
    // The first click on a shown strip just activates it; committing and choosing a column start
    // with the next one.
    if (ListWindow.state == kListWindowOpen) {
      ListWindow.state = kListWindowActive;
    } else {
      const i16 layer = GetCurrentEditorLayer();
      if (ShapeCommitStep() >= 2) return;
      ShapeEditorState.column = ShapeEditorColumnAt(g_Mouse.column);
      SetCurrentEditorLayer(layer);
    }
    RefreshShapeWindow();
    return PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  }
  const CursorListRoutines* r = WindowRoutines();
  if (r == nullptr) return;
  if (ListWindow.state == kListWindowOpen) {
    ListWindow.state = kListWindowActive;
    RefreshListWindow();
  } else {
    // A refused entry ends the click before the column changes, and no redraw is queued.
    if (CommitStep(r) >= 2) return;
    ListCursor.column = ColumnAtMouse(g_Mouse.column, r->columnStarts, r->columns);
    ListCursor.cursor = static_cast<i16>(ListIndexOfNumber(ListWindow.number));
    RefreshWindow(r);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

}  // namespace zn
