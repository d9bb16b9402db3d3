// The simple lists with a cursor: palettes of one family (16), pages (20) and macros (21),
// each with a number column and a text column.
#include "core/arena.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "ui/input_fields.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"

namespace zn {

namespace {

// What sets the three lists apart, so that one Commit, Refresh and Draw serve them all: textField
// is an offset from the record's start, and textSize is the length of the stored text.
struct SimpleList {
  u8 kind;
  u16 updateEvent;
  u8 textColumn;  // screen column of the text
  u32 textField;
  u32 textSize;
};
constexpr SimpleList kPaletteList = {kObjectPalettes, kPaletteUpdateEvent, 6, kPaletteTextField, 12};
constexpr SimpleList kPageList = {kObjectPages, kPageUpdateEvent, 5, kPageTextField, kPageTextSize};
constexpr SimpleList kMacroList = {kObjectMacros, kMacroUpdateEvent, 6, kMacroTextField,
                                   kMacroTextSize};

// Gives 0 for a missing table and for a cursor before the first or past the last record, so
// callers test the result before adding a field offset.
u32 CursorRecord(const SimpleList& list) {
  const u32 table = ObjectListTable(list.kind);
  if (table == 0 || ListCursor.cursor < 0 || ListCursor.cursor >= TableCount(table)) return 0;
  return RecordAt(table, static_cast<u32>(ListCursor.cursor));
}

// Column 0 takes a typed number and moves the cursor to a record; column 1 stores the typed text
// in the cursor's record. A number that finds no table or record still returns 1 and leaves the
// cursor where it was.
u8 Commit(const SimpleList& list) {
  const ListEntry entry = ReadListEntry();
  if (ListCursor.column == 0) {
    if (entry.code == 0) return 0;
    const u32 table = ObjectListTable(list.kind);
    if (table == 0) return 1;
    u32 key = static_cast<u32>(entry.value < 0 ? 0 : entry.value);
    u32 record = 0;
    if (list.kind == kObjectPalettes) {
      // The number is clamped within the family before its base is added, so a typed
      // number never wraps into the PaletteId's family bits.
      key = key > kPaletteNumberTop ? kPaletteNumberTop : key;
      // The family comes from the list parameter, so the number typed is looked up in the family
      // on show.
      record = FindPalette(kFindAtOrLast,
                           static_cast<u16>((ListCursor.parameter & kPaletteFamilyMask) | key));
    } else {
      // The cap at 0xFFFE keeps a large number from being cut to 16 bits: 65537 would otherwise
      // become 1.
      record = FindRecord(table, kFindAtOrLast, static_cast<u16>(key > 0xFFFE ? 0xFFFE : key));
    }
    if (record == 0) return 1;
    // The third record starts two record sizes into the block, which gives cursor 2.
    ListCursor.cursor = static_cast<i16>((record - TableBlock(table)) / TableRecordSize(table));
    return 1;
  }
  const u32 record = CursorRecord(list);
  return record == 0 ? 0 : CommitListText(record + list.textField, list.textSize, list.updateEvent);
}

void Refresh(const SimpleList& list, u8 mode) {
  if (ListCursor.column > 1) ListCursor.column = 1;
  if (ListCursor.column < 0) ListCursor.column = 0;
  // The record is looked up after this call, so the text opened below belongs to the row the
  // cursor then stands on.
  RefreshListCursor(mode, ObjectListRowCount(list.kind));
  const u32 record = CursorRecord(list);
  if (ListCursor.column == 1 && record != 0) {
    OpenListText(mode, record + list.textField, list.textColumn, static_cast<u8>(list.textSize));
  }
}

void DrawEntry(u8 row) {
  if (ListCursor.column == 0) {
    DrawNumberEntry(0, row, 4);
  } else if (TextEntryLine.active != 0) {
    DrawTextEntryLine();
  }
}

void Draw(const SimpleList& list) {
  // List rows start at screen row 3: cursor 7 with top 5 puts the entry in row 5. No entry is
  // drawn when the frame routine returns false.
  if (DrawCursorListFrame(list.kind)) DrawEntry(static_cast<u8>(ListCursor.cursor - ListCursor.top + 3));
  DrawRowGuides(kMainTextScreen, TextCell(5, 0), 10, kTextColumns);
}

u8 CommitPalettes() { return Commit(kPaletteList); }
u8 CommitPages() { return Commit(kPageList); }
u8 CommitMacros() { return Commit(kMacroList); }
void RefreshPalettes(u8 mode) { Refresh(kPaletteList, mode); }
void RefreshPages(u8 mode) { Refresh(kPageList, mode); }
void RefreshMacros(u8 mode) { Refresh(kMacroList, mode); }

// A click on the text column: above column 5 (palettes, macros) or 4 (pages).
constexpr u8 kPaletteStarts[2] = {0, 6};
// The 5 is the textColumn of kPageList again; a text column that moves has to change in both
// places.
constexpr u8 kPageStarts[2] = {0, 5};
const CursorListRoutines kPaletteRoutines = {
    kObjectPalettes, CommitPalettes, RefreshPalettes, 2, kPaletteStarts, nullptr, nullptr, 0,
    nullptr,         DrawEntry};
const CursorListRoutines kPageRoutines = {kObjectPages, CommitPages, RefreshPages, 2,
                                          kPageStarts,  nullptr,     nullptr,      0,
                                          nullptr,      DrawEntry};
const CursorListRoutines kMacroRoutines = {kObjectMacros, CommitMacros, RefreshMacros, 2,
                                           kPaletteStarts, nullptr,    nullptr,       0,
                                           nullptr,        DrawEntry};

}  // namespace

const CursorListRoutines* PaletteListRoutines() { return &kPaletteRoutines; }
const CursorListRoutines* PageListRoutines() { return &kPageRoutines; }
const CursorListRoutines* MacroListRoutines() { return &kMacroRoutines; }

void InitPaletteListScreen(i16 parameter) {
  InstallCursorList(&kPaletteRoutines, parameter);
  // Reactivation keeps the family already stored, from which Commit builds the key it looks up.
  if (parameter != kReactivateScreen) ListCursor.parameter = static_cast<u16>(parameter);
  RefreshPalettes(0);
}
void DrawPaletteListScreen() { Draw(kPaletteList); }

void InitPageListScreen(i16 parameter) {
  InstallCursorList(&kPageRoutines, parameter);
  RefreshPages(0);
}
void DrawPageListScreen() { Draw(kPageList); }

void InitMacroListScreen(i16 parameter) {
  InstallCursorList(&kMacroRoutines, parameter);
  if (parameter != kReactivateScreen && RecordingMacro() != 0) {
    // Opening the list ends a recording, with the cursor on the recorded macro.
    const u32 table = ObjectListTable(kObjectMacros);
    // The recording number is read here, before SetRecordingMacro(0) below clears it; a macro that
    // is not in the table leaves the cursor alone.
    const u32 record = table == 0 ? 0 : FindRecord(table, kFindExact, RecordingMacro());
    if (record != 0) {
      ListCursor.cursor = static_cast<i16>((record - TableBlock(table)) / TableRecordSize(table));
    }
    SetRecordingMacro(0);
    SetKeyLed(kMacroRecordLed, kLedOff);
  }
  // Runs last so that it works on the cursor just placed on the recorded macro.
  RefreshMacros(0);
}
void DrawMacroListScreen() { Draw(kMacroList); }

}  // namespace zn
