// What the console core, the engine and the command line need of the console screens:
// the init and draw routines of screens 0-30, 49 and 59, the output panels
// and bank lines, and a few queries. The used-channel list and the ListWindow have headers
// of their own, included here.
//
// Until the screens themselves are built every routine here does the least its callers
// rely on: inits install nothing, draws draw nothing, queries answer as for an empty
// Editor. What is already real is noted at each declaration.
//
// The screen contract: an init routine takes the screen parameter (-1
// re-activates the screen with its own state kept), may overwrite key slots and screen
// hooks and must not draw; a draw routine writes text screen 1 and posts no redraw for
// itself. The screen table that binds them to screen numbers is the screen manager's.
#pragma once

#include "engine/used_channels.h"
#include "platform/bytes.h"
#include "screens/channel_display.h"
#include "screens/output_panels.h"
#include "ui/list_window.h"
#include "ui/screen_manager.h"

namespace zn {

// Screens 0 and 1: the output screens (screens/channel_display.h). Their draw routines
// are the panels below (with one monitor the core draws DrawChannelRows instead while the
// view row is not 0).

// Screen 2: masters view; 3: master contents.
void InitMastersView(i16 parameter);
void DrawMastersView();
void InitMasterContentsScreen(i16 parameter);
void DrawMasterContentsScreen();
// 1 when the master screen 3 shows holds a group or a cue (its contents are levels).
u8 ContentsMasterHoldsLook();

// Screens 4-9: the view lists (parameter 0; palettes the family base).
void InitPaletteListView(i16 parameter);
void DrawPaletteListView();
void InitCueListView(i16 parameter);
void DrawCueListView();
void InitGroupListView(i16 parameter);
void DrawGroupListView();
void InitEffectListView(i16 parameter);
void DrawEffectListView();
void InitPageListView(i16 parameter);
void DrawPageListView();
void InitMacroListView(i16 parameter);
void DrawMacroListView();

// Screens 10-15: the contents views (parameter the object's index; palettes the family
// base plus the index).
void InitPaletteContentsView(i16 parameter);
void DrawPaletteContentsView();
void InitCueContentsView(i16 parameter);
void DrawCueContentsView();
void InitGroupContentsView(i16 parameter);
void DrawGroupContentsView();
void InitEffectContentsView(i16 parameter);
void DrawEffectContentsView();
void InitPageContentsView(i16 parameter);
void DrawPageContentsView();
void InitMacroContentsView(i16 parameter);
void DrawMacroContentsView();

// Screens 16-21: the lists with a cursor (16: the palette family base; 17: 0, or 1 when
// the cue list is already shown).
void InitPaletteListScreen(i16 parameter);
void DrawPaletteListScreen();
void InitCueListScreen(i16 parameter);
void DrawCueListScreen();
void InitGroupListScreen(i16 parameter);
void DrawGroupListScreen();
void InitEffectListScreen(i16 parameter);
void DrawEffectListScreen();
void InitPageListScreen(i16 parameter);
void DrawPageListScreen();
void InitMacroListScreen(i16 parameter);
void DrawMacroListScreen();

// Screens 22-30: the editors and where-used views (22 effect number, 23 page number,
// 25 macro number, 26 channel number, 27 fixture number).
void InitEffectStepsScreen(i16 parameter);
void DrawEffectStepsScreen();
void InitPageEditScreen(i16 parameter);
void DrawPageEditScreen();
void InitMastersScreen(i16 parameter);
void DrawMastersScreen();
void InitMacroKeysScreen(i16 parameter);
void DrawMacroKeysScreen();
void InitChannelUsesScreen(i16 parameter);
void DrawChannelUsesScreen();
// Screen 26's lists for channel index c (from 0): DIM palettes (at most 99), cues, groups,
// effects, the masters entry (0 or 1) and pages, by list 0-5.
void GatherChannelUses(u32 c);
u16 ChannelUseCount(u8 list);
void ResetWhereUsed();
void InitFixtureUsesScreen(i16 parameter);
void DrawFixtureUsesScreen();
void InitShapeEditorScreen(i16 parameter);
void DrawShapeEditorScreen();
void InitPlaybackShapesScreen(i16 parameter);
void DrawPlaybackShapesScreen();
void ResetPlaybackShapesScreen();
void InitShapeListScreen(i16 parameter);
void DrawShapeListScreen();

// Screen 49: show information; 59: the @User page (parameter ignored).
void InitShowInfoScreen(i16 parameter);
void DrawShowInfoScreen();
void InitUserPageScreen(i16 parameter);
void DrawUserPage();

// The output panels and the channel display, drawn into text screen 1-4. Redraw bits
// 0xFF clear the area and draw everything.

// The bank title rows and the info line of the panel display (event 0x0c0f).
void DrawBankLines();
// DefaultInfoLine (declared with the screen hooks, core/screen_manager.h) writes lines 3
// to 7 of the panel display for the wheels; it sets paletteView to 1 when the
// palette-family view applies (it selects the inverse pattern).

// Wheel 3 of the shape editor and the shape ListWindow (screens/shape_editor_screen.h).
void ShapeEditorWheel(i16 turns);
// The ▲▲ and ▼▼ actions of the shape parameter panel, for press and release.
void StepShapeParamUp(u8 keyValue);
void StepShapeParamDown(u8 keyValue);
// mode != 0: 1 when no fixture type is in focus (only channels selected); mode 0: 1 when
// the current Editor shape drives no fixture (only channels, or there is none).
u8 IsShapeTargetEmpty(u8 mode);
// 0 when the fixture function code can be driven, 1 when not. Codes outside the shape
// attribute names (and "S-Xtra") are missing; with an empty shape target every code but
// 20, the dimmer, is missing; otherwise a type of the selected fixtures (mode != 0) or of
// the current Editor shape's fixtures (mode 0) must have a parameter of that code.
u8 IsAttributeMissing(u16 functionCode, u8 mode);
// The number of stored shapes that fit the selection (the SHAPE LIST length), by
// ShapeFitsSelection with the filter and the NEW flag.
u16 CountMatchingShapes(u16 shapeFilter, u8 newShapeFlag);

// Real: 1 when bank value v (tenths) of the palette family (base 0x4000 POS, 0x7000 DIM,
// 0x2000 COL, 0x1000 GOB, 0x6000 BEAM, 0x5000 XTRA) names a usable palette: above the
// family's built-in range (100 POS, GOB, XTRA; 200 DIM, BEAM; 400 COL) the stored palette
// v - range must exist; at or below it v / 10 must be a built-in index (POS up to 9,
// DIM 17, COL 39, GOB 10, BEAM 14, XTRA 8). Any other base gives 0.
u8 ResolveBankPalette(u16 familyBase, u16 value);

// Wheel 1 in the crossfader wheel mode: changes the rate of crossfader X, Y or both (by
// CrossfaderWheelTarget) by the turns; one error beep and nothing else while time learning
// runs on a crossfader it would change; a click (feedback mark 1) when the rate class of
// the watched crossfader (Y for target 1, else X) changes.
void TurnCrossfaderWheel(i16 turns);

// Set by SHAPE 5 ENTER (1, EXAM SHP) and SHAPE 6 ENTER (2, EXAM SEL).
extern u8 ShapeExamMode;
// The effect and the page that screens 22 and 23 edit; the LOAD key reads them.
extern u16 EditedEffectNumber;
extern u16 EditedPageNumber;

// Program-start state of the three values above (the folder's whole reset is
// ResetScreensState, screens_reset.h).
void ResetScreenServices();

}  // namespace zn
