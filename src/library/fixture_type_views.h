// The fixture type editor's screen side: views 2 "Fixture Definition" and 3 "Steps
// Definition" of screen 48 (fixture_patch_screen.h) over the edit buffer of
// fixture_type_editor.h, and the definition panel that views 0 and 1 show of the cached type.
//
// View 2 edits the header (row 64 name and comment, row 65 manufacturer, model, file name,
// kind and ranges, row 66 the control channel) and the 64 parameter rows; view 3 the steps
// of one parameter or the control commands. The cursor is the screen's own
// (FixturePatchScreen): view, row, column and, in view 3, the steps parameter. The buffer is
// committed by CommitFixtureEdit (library_services.h) whenever a view of the editor is left.
//
// fixture_type_views.cpp holds the cursor, typed values, keys, mouse, wheel and commit;
// fixture_type_panel.cpp draws.
#pragma once

#include "platform/bytes.h"

namespace zn {

struct FixtureTypeViewsState {
  u8 manufacturerFirst = 0;  // first entry of the manufacturer pick list shown (pages of 31)
};
extern FixtureTypeViewsState FixtureTypeViews;

// ---- Used by the fixture patch screen ---------------------------------------------------

// Apply (0 nothing typed, 1 applied, 2 refused with a message) of views 2 and 3: the edited
// text of a text field, or the typed whole number.
u8 EditFixtureTypeEntry();
// Views 2 and 3: the cursor into the view's range and the text field under it opened.
void RefreshFixtureTypeCursor();
void MoveFixtureTypeCursor(i8 rowStep, i8 columnStep);
// A click in views 2 and 3 (the definition panel or the steps list); false when no field
// lies there.
bool PickFixtureTypeField(u8 column, u8 row);
// The keys of views 2 and 3; true when the key was the editor's.
bool FixtureTypeEnterKey();
bool FixtureTypeExitKey();
// DELETE in views 2 and 3 and on the step names of view 5 (it clears the text being edited);
// X1/X2 page the manufacturer pick list on its field and on the library view's folder column.
bool FixtureTypeDeleteKey(u8 value);
void FixtureTypePageForwardKey(u8 value);
void FixtureTypePageBackKey(u8 value);
// The cache view's choices 0 Edit and 1 New for the slot shown.
u8 EditCachedFixtureType();
u8 NewCachedFixtureType();
// Wheel 2 (the fine values) and the info line of screen 48, wheels 1 and 3 idle.
void InstallFixtureTypeHooks();

// The definition panel (columns 12..46) of views 0..3: in views 0 and 1 the buffer is first
// reloaded from the type shown. Then, in views 2 and 3, the steps list (columns 48..79) and
// the field under the cursor with its option box.
void DrawFixtureDefinitionPanel();
void DrawFixtureStepsView();

// Program-start state of the views.
void ResetFixtureTypeViews();

// ---- Shared by the two files of the views ----------------------------------------------

inline constexpr u8 kDefinitionColumn = 12;
inline constexpr u8 kStepsColumn = 48;
inline constexpr u8 kFirstParameterScreenRow = 9;
inline constexpr i16 kShownParameters = 25;
inline constexpr u8 kFirstStepScreenRow = 4;
inline constexpr i16 kShownSteps = 30;
inline constexpr u8 kNameScreenRow = 4;
inline constexpr u8 kFileScreenRow = 6;
inline constexpr u8 kControlScreenRow = 8;

// The first parameter row the definition panel shows, and the first step row of the steps
// list: the list scrolls so that the cursor row is the last one shown.
i16 FirstShownParameter();
i16 FirstShownStep();
// The parameter whose steps the steps list shows: view 3's, in view 2 that of the cursor
// row (66 the control commands); -1 for none.
i16 StepsListParameter();
// The steps rows and columns of the steps list of `parameter` (66 the control commands).
i16 StepRowsOf(i16 parameter);
i16 StepColumnsOf(i16 parameter);

// The function code box: six headed groups, three codes a row.
inline constexpr u8 kFunctionBoxWidth = 36;
inline constexpr u8 kFunctionBoxCell = 12;
inline constexpr u8 kFunctionBoxMaxRows = 24;
struct FunctionBoxRow {
  char text[kFunctionBoxWidth + 1] = {};
  i16 codes[3] = {-1, -1, -1};  // -1: no code in that cell (a group's heading)
};
struct FunctionBox {
  FunctionBoxRow rows[kFunctionBoxMaxRows];
  u8 count = 0;
  i16 column = 0;  // where it lies on the screen
  i16 row = 0;
};
// The box under the cursor's Num field; count 0 when the cursor is on no Num field.
FunctionBox FunctionBoxAtCursor();

// The manufacturer pick list of the Manuf field: entry 0 empty, the named manufacturers by
// code, then 99 "USER ".
inline constexpr u8 kManufacturerPage = 31;
struct ManufacturerList {
  u8 numbers[101] = {};
  u8 count = 0;
};
ManufacturerList BuildManufacturerPickList();
// The first entry of the page after (forward) or before the page that starts at `first` in
// a pick list of `count` entries: forward wraps from the last page to the first, back from
// the first page to the last.
u8 TurnManufacturerPage(u8 first, u32 count, bool forward);
// True while the cursor stands on the Manuf field of the definition view.
bool OnManufacturerField();

// The 16-bit value wheel 2 adjusts under the cursor (Hom of a parameter with a fine channel,
// Min or Max of one of its steps) with its info line label; null when there is none.
u16* FineValueAtCursor(const char** label);

}  // namespace zn
