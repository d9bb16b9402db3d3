// The mouse areas of the option pop-ups and of the menus drawn like them: one PopupItem
// per clickable entry, written by the routine that draws the entries, the list ended by
// an item of kind 0. ClickPopupItem, installed as the PopupMouseHook by whoever wrote the
// list, types the clicked entry exactly as its keys would.
//
// Only the list and the click are built here; the option pop-ups that also write it come
// with the command line.
#pragma once

#include "platform/bytes.h"
#include "ui/input_fields.h"

namespace zn {

enum PopupItemKind : u8 {
  kPopupItemEnd = 0,
  kPopupItemNumber = 1,  // the value, in tenths, is typed as a number
  kPopupItemCode = 2,    // the value is a digit 0..9 for the DigitHook or a token (10..)
};

// A follow-up from this value on types nothing (TypeItemCode).
inline constexpr i16 kPopupNoFollowUp = kNoItemCode;

struct PopupItem {
  u8 kind = kPopupItemEnd;
  u8 firstColumn = 0;
  u8 endColumn = 0;  // exclusive
  u8 row = 0;
  i16 value = 0;
  i16 followUp = kPopupNoFollowUp;  // a digit 0..9, a token 10..95, 96 or more nothing
};

// The attribute ID pop-up writes 43 items and the end mark.
inline constexpr u32 kPopupItemCapacity = 48;
extern PopupItem PopupItems[kPopupItemCapacity];

// Empties the list.
void ClearPopupItems();
// Appends an item and keeps the end mark behind it; false (nothing written) when full.
bool AddPopupItem(const PopupItem& item);

// The PopupMouseHook: with the left button down, the first item under the mouse cell
// types its value and its follow-up; a click outside every item does nothing.
void ClickPopupItem();

}  // namespace zn
