// The option pop-ups: while a command is typed, a box on the console screen offers what
// may follow the last key (the stored macros after MACRO, the palettes after a palette
// key, the parameters after PARAM, the options after LOAD, SHAPE, ASSIGN, RESCUE, BANKS and
// so on). Each offered choice is a PopupItem: a click types it as if it had been keyed.
//
// This file's body chooses the pop-up from the command line, draws the list pop-ups and
// pages the long ones with X1 and X2; the parameter pop-ups are in param_popups.cpp and the
// fixed option menus in option_menus.cpp. Every pop-up draws on text screen 1.
#pragma once

#include "platform/bytes.h"
#include "screens/command_calls.h"
#include "ui/popup_items.h"

namespace zn {

enum OptionPopupNumber : u16 {
  kPopupNone = 0,
  kPopupMacros = 1,
  kPopupPosPalettes = 2,  // 2..7: the stored palettes of POS, DIM, COL, GOB, BEAM, XTRA
  kPopupParam = 8,
  kPopupParamLevels = 9,
  kPopupParamDmx = 10,
  kPopupModifyOptions = 11,
  kPopupAssignX = 12,
  kPopupAssignY = 13,
  kPopupRescue = 14,
  kPopupBanks = 15,
  kPopupTiming = 16,
  kPopupPosBuiltins = 17,  // 17..22: the built-in palettes of the families
  kPopupColBuiltins = 19,
  kPopupLoad = 23,
  kPopupShape = 24,
  kPopupShapeFilter = 25,
  kPopupShapeList = 26,
  kPopupAttributeId = 27,
};

// The pop-up shown (0 none), written only by SelectPopupFromCommandLine, and the first
// entry a paged pop-up shows (0 whenever the pop-up changes).
extern u16 OptionPopup;
extern i16 PopupTopRow;

// The built-in palettes a family offers after family @ (1..N; built-in 0 is not offered).
inline constexpr u8 kBuiltInPaletteChoices[6] = {9, 17, 39, 10, 14, 8};

// Paged pop-ups show 30 entries, entry k of the page on row 4 + k.
inline constexpr u8 kPopupPageRows = 30;
inline constexpr u8 kPopupFirstRow = 4;

// The attributes of the pop-ups' boxes: the box, an entry that cannot be chosen, the
// current choice.
inline constexpr u8 kPopupBoxAttr = 0x4F;
inline constexpr u8 kPopupDimAttr = 0x47;
inline constexpr u8 kPopupMarkAttr = 0x4E;

// The pop-up routines' drawing: a box cleared to blanks in the box attribute, a text, an
// attribute over columns of a row, and the items (a follow-up of 96 types nothing).
void ClearPopupBox(u32 row, u32 column, u32 width, u32 rows);
void PopupText(u32 row, u32 column, const char* text);
void PopupTextN(u32 row, u32 column, const char* text, u32 length);
void PopupAttr(u32 row, u32 column, u32 width, u8 attr);
void AddNumberPopupItem(u32 row, u32 first, u32 end, i32 value, i16 followUp);
void AddCodePopupItem(u32 row, u32 first, u32 end, i16 value, i16 followUp);

// The parameter pop-ups (param_popups.cpp): 8 the focus type's parameters, 9 and 10 the
// steps of the chosen parameter (form 0 percent, 1 DMX), and their entry counts.
void DrawParamPopup();
void DrawParamStepsPopup(u8 form);
u16 ParamRowCount();
u16 ParamStepCount();

// The fixed option menus (option_menus.cpp): pop-ups 11..16 and 23..25, 27.
void DrawOptionMenu(u16 popup);

// Program-start state.
void ResetOptionPopups();

}  // namespace zn
