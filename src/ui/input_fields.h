// Interaction pieces the screens share: the number field that mirrors the command line,
// the one-line text editor, drop-down list boxes that the monitor mouse can click, typing
// a number as if its digits were pressed, the ENTER and DELETE variants of edit and list
// screens, the @User page, and the resets that bring the console back to its base screen.
#pragma once

#include "platform/bytes.h"

namespace zn {

// ---------------------------------------------------------------------------------------
// The number being typed, as the number field shows it.

enum NumberEntryKind : u8 {
  kNumberEntryNone = 0,   // nothing typed
  kNumberEntryWhole = 1,  // "12"
  kNumberEntryPoint = 2,  // "12."
  kNumberEntryTenth = 3,  // "12.5"
};
struct NumberEntry {
  u8 kind = kNumberEntryNone;
  u32 whole = 0;
  u8 tenth = 0;
};

// ---------------------------------------------------------------------------------------
// The one-line text editor.

inline constexpr u32 kTextEntryCapacity = 82;
struct TextEntryLineRecord {
  u8 active = 0;
  char saved[kTextEntryCapacity] = {};
  char edited[kTextEntryCapacity] = {};
  u8 column = 0;
  u8 row = 0;
  u8 length = 0;  // editable width, at most 80
  u8 cursor = 0;  // 0..length
};
extern TextEntryLineRecord TextEntryLine;

// Opens the line over `text` (at most `length` characters are taken) at (column, row).
void OpenTextEntry(const char* text, u8 column, u8 row, u8 length);
// Pads the edited text with blanks to its length, saves it and puts the cursor after the
// last non-blank character.
void BeginTextEntry();
void DrawTextEntryLine();
// Cuts the trailing blanks of the edited text; returns its new length.
u8 TrimTextEntry();
// A typed character: stored at the cursor; false (one beep) at the end of the line.
bool TypeTextEntryChar(char c);
bool TextEntryChanged();

// The number being typed on the command line (ReadNumberToken), in a field of text
// screen 1.
void DrawNumberEntry(u8 column, u8 row, u8 width);
// The field for a given entry: nothing typed keeps the text and gives background 6; a
// number is right-aligned in the width, with its point or tenth glyph last.
void ShowNumberEntry(const NumberEntry& entry, u8 column, u8 row, u8 width);

// The code of a popup item or a remote hot spot, typed as a click types it: 0..9 a digit
// through the DigitHook, 10..95 a token onto the command line, 96 and above nothing.
inline constexpr i16 kFirstItemToken = 10;
inline constexpr i16 kNoItemCode = 96;
void TypeItemCode(i16 code);

// Types a value in tenths (0..9999) through the DigitHook as if digits were pressed; with
// run set, executes the command line and redraws the command line band.
void TypeNumber(u16 value, u8 run);
// 1 when the current command holds only digits and points (also when it is empty).
u8 IsNumberOnlyCommand();
// ENTER and DELETE of edit and list screens: 1 when the screen should apply its edit or
// delete its item, 0 when the normal key ran.
u8 ScreenEnterKey(u8 value);
u8 ScreenDeleteKey(u8 value);

// ---------------------------------------------------------------------------------------
// List boxes and their mouse pick area.

inline constexpr u32 kPickListRows = 36;
inline constexpr i16 kPickNoItem = -1;
inline constexpr i16 kPickDisabled = -2;
struct PickListRecord {
  u8 firstColumn = 0;
  u8 endColumn = 0;  // exclusive
  u8 firstRow = 0;
  u8 endRow = 0;  // exclusive
  u8 secondColumn = 0;
  i16 column1[kPickListRows] = {};
  i16 column2[kPickListRows] = {};
};
extern PickListRecord PickList;

// Where DrawListBox puts a box: its first column and first row, and which id each screen
// row of the box takes (ids[row + idShift]).
struct ListBoxPlacement {
  i16 column = 0;
  i16 row = 0;
  u8 idShift = 0;
};
ListBoxPlacement PlaceListBox(u8 column, u8 row, u8 width, u8 count, i8 fieldWidth);

void ClearPickList();
// Draws `count` rows of `width` characters (`rows` packed, the first row the header) for a
// field at (column, row) of text screen 1 and fills the PickList. `itemAttributes` is a
// list of {item, attribute} pairs ended by 0xFF (or null); `ids` holds one id per row, or
// with ids[0] == -2 a pair per row for two columns (or null: no pick area).
void DrawListBox(const char* rows, u8 column, u8 row, u8 width, u8 count, i8 fieldWidth,
                 const u8* itemAttributes, const i16* ids);
// The id at a cell of the pick area: kPickNoItem outside it, a negative id for a row
// without an item or a disabled one.
i16 PickListItemAt(u8 column, u8 row);
// A click at the mouse cell: the id under it is typed and ENTER given; 1 when the mouse
// lies inside the pick area.
u8 ClickPickList();
i16 LastPickListIndex();
u16 FindPickListItem(i16 id);
i16 GetPickListItem(u16 ordinal);

// Rows for a list box of the macros (rows: kMacroListMaxRows x 19 characters, ids: one per
// row): a header, then one row per macro from the first-th (at most 31). Returns the row
// count.
inline constexpr u32 kMacroListWidth = 19;
inline constexpr u32 kMacroListMaxRows = 32;
u8 BuildMacroListRows(char* rows, i16* ids, u16 first);

// Cells with foreground 15 become attribute 0, then every cell gets background 14.
void EmphasizeRow(u8* attributes, u32 length);

// "hh:mm:ss:ff" of a packed time code, "XX:mm:ss:ff" from 24 hours; `out` holds 12.
void FormatTimeCode(char* out, u32 timeCode);

// ---------------------------------------------------------------------------------------
// Closes the ListWindow (the base screen's modes are reset by console/console_modes.h).

void CloseListWindow();

// The attribute each cached fixture type shows in its channel rows (below 64, or from
// 0x50 a palette-row variant), the one shown for the focus type and the force flag.
inline constexpr u8 kPaletteRowVariant = 0x50;
struct AttributeDisplayRecord {
  u8 shown[24] = {};
  u8 focus = 0;
  u8 force = 0;
};
extern AttributeDisplayRecord AttributeDisplay;
void SelectAttributeFamily(u8 family);

// The executors' current object kind; a change away from a kind below 6 forgets the list
// position.
extern u16 CurrentObjectKind;
void SetObjectKind(u16 kind);

// ---------------------------------------------------------------------------------------
// The @User page: 33 rows of 80 characters in the show memory.
inline constexpr u16 kUserPageRows = 33;
inline constexpr u16 kUserPageColumns = 80;
// PC-key flags (the low byte of the PC-key event code).
inline constexpr u8 kPcCharacterFlag = 0x01;
inline constexpr u8 kPcControlFlag = 0x02;
inline constexpr u8 kPcScanFlag = 0x04;
inline constexpr u8 kPcShiftFlag = 0x08;
// Typing on the @User page: 1 when the key was used.
u8 TypeUserPage(u8 flags, u8 character);
// The cursor as stored, brought into the page.
u16 UserPageCursorRow();
u16 UserPageCursorColumn();
// Stores the cursor brought into the page, after a snapshot or a show put its words back.
void ClampUserPageCursor();

// Program-start state of this file's globals.
void ResetInputFields();

}  // namespace zn
