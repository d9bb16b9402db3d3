// The fixture type editor's model: one private edit buffer of a fixture type (views 2
// "Fixture Definition" and 3 "Steps Definition" of screen 48 edit it), the rules of every
// typed value, the checks of a commit and the store into a cache slot with the re-patch of
// every fixture of that type.
//
// The screen side (drawing, cursor, keys, mouse, the store question) is
// fixture_type_views.cpp's; this file knows nothing of the screen.
#pragma once

#include "core/fixture_types.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr i16 kEditControlsRow = 66;  // the steps view's "parameter" of the controls
inline constexpr i16 kEditNameRow = 64;      // definition view rows of the header fields
inline constexpr i16 kEditFileRow = 65;
inline constexpr i16 kEditControlRow = 66;
inline constexpr u8 kControlKindNone = 99;  // stored kinds 0 On, 1 Off, 2 Rst

// Columns of the definition view: the parameter rows (0..63) and the control row (66, only
// Ch, Hom and St+) ...
enum FixtureDefinitionColumn : i16 {
  kEditColumnNum = 0,
  kEditColumnParameterName = 1,
  kEditColumnCh = 2,
  kEditColumnFn = 3,
  kEditColumnInvert = 4,
  kEditColumnFamily = 5,
  kEditColumnFade = 6,
  kEditColumnHome = 7,
  kEditColumnSteps = 8,
};
// ... the name row (64) and the file row (65).
enum FixtureHeaderColumn : i16 {
  kEditColumnName = 0,
  kEditColumnComment = 1,
  kEditColumnManufacturer = 0,
  kEditColumnModel = 1,
  kEditColumnFile = 2,
  kEditColumnMount = 3,
  kEditColumnPan = 4,
  kEditColumnTilt = 5,
};
// Columns of the steps view; for the control commands Lev, Tim and the kind.
enum FixtureStepColumn : i16 {
  kStepColumnName = 0,
  kStepColumnMinimum = 1,
  kStepColumnMaximum = 2,
  kStepColumnFlag = 3,
  kStepColumnPalette = 4,
};

struct FixtureEditStep {
  char name[8] = {};  // 6 characters
  u16 minimum = 0;
  u16 maximum = 0;
  u8 flag = 0;  // stop, or dark for a scroller
  u8 palette = kNoPaletteCode;
};

struct FixtureEditParameter {
  char name[10] = {};  // 8 characters
  u16 home = 0;
  u8 function = 0;
  u8 subIndex = 0;  // derived: index among the parameters of the same function code
  u8 coarse = kOffsetNone;
  u8 fine = kOffsetNone;
  u8 invert = 0;
  u8 family = 0;  // stored family: 0 none, 1 POS, 2 COL, 3 GOB, 4 BEAM, 5 XTRA, 6 DIM
  u8 fade = 0;
  u8 attribute = 0;  // set by the cache
  u16 stepCount = 0;
  FixtureEditStep steps[kMaxSteps];
};

struct FixtureEditControl {
  char name[8] = {};  // 6 characters
  u8 level = 0;
  u8 time = 0;
  u8 kind = kControlKindNone;
  u8 spare = 0;
};

struct FixtureEditBufferState {
  char name[6] = {};
  char fileName[14] = {};
  char comment[26] = {};
  u16 pan = 0;
  u16 tilt = 0;
  u8 manufacturer = 0;
  u8 model = 0;
  u8 footprint = 0;                 // derived
  u8 kind = 0;                      // 0 none, 1 mirror, 2 head
  u8 controlChannel = kOffsetNone;  // 0..97, 98 every channel, 99 none
  u8 controlHome = 0;
  u8 controlCount = 0;
  u8 parameterCount = 0;
  FixtureEditControl controls[kMaxControls];
  FixtureEditParameter parameters[kMaxParameters + 1];
  u8 derived[3] = {kMaxParameters, kMaxParameters,
                   kMaxParameters};  // [1] first X, [2] first Y with steps
};
extern FixtureEditBufferState FixtureEditBuffer;

// Where a commit check found its first error: the message and the field to put the cursor
// on (view 2 or 3; in view 3 `parameter` is the steps view's parameter, 66 the controls).
struct FixtureEditError {
  u16 message = 0;  // 0: no error
  i16 view = 2;
  i16 parameter = 0;
  i16 row = 0;
  i16 column = 0;
};

// Clears the buffer and copies the slot's header, controls, parameters and steps into it.
void LoadFixtureEditBuffer(u8 slot);
// The buffer of New: cleared, name "NEW", file name "NEW-----.---", manufacturer 99, no
// control channel.
void NewFixtureEditBuffer();
// Nonzero when the buffer differs from the slot in any edited field.
int CompareFixtureEditBuffer(u8 slot);

// Typed values. `row`/`column` are the view's (definition view: 0..63 parameters, 64 the
// name row, 65 the file row, 66 the control row; steps view of `parameter`, 66 the
// controls). Numbers are whole numbers (the caller refuses tenths). Result 0 applied, else
// the message to show (140 for a refused value); nothing changes on a refusal.
u16 ApplyFixtureDefinitionNumber(i16 row, i16 column, u32 value);
u16 ApplyFixtureDefinitionText(i16 row, i16 column, const char* text);
u16 ApplyFixtureStepNumber(i16 parameter, i16 row, i16 column, u32 value);
u16 ApplyFixtureStepText(i16 parameter, i16 row, i16 column, const char* text);
// Column I: flips the invert flag and mirrors home, steps and, on a control channel of the
// parameter, the controls.
void InvertFixtureParameter(u8 parameter);

// Names and tables the views draw: the function code's name in the option list (nullptr
// for a code the editor refuses); the palette limit of a function code (0 none) and entry
// `index` (0-based) of its palette list.
const char* FixtureFunctionName(u8 code);
u8 FixturePaletteLimit(u8 function);
const char* FixturePaletteName(u8 function, u8 index);

// The commit's checks of the buffer edited for `slot` (mode 0 everything, mode 1 the steps
// and controls only): drops the unnamed controls, steps and (mode 0) parameters, sorts
// them, recomputes the derived data, and returns the first error found.
FixtureEditError CheckFixtureEdit(u8 slot, u8 mode);
// Writes the buffer into the slot in memory form and derives its channel order: nonzero
// (message 115) when it does not fit the pool beside the other slots (nothing changes).
int RebuildFixtureEditData(u8 slot);
// Writes the buffer into the slot and its working file and re-patches every fixture of the
// type (a footprint that grew leaves them without address), rebuilds the shape map and
// reloads the masters and crossfaders. Result 0, or 115 when the record does not fit (the
// slot unchanged).
u16 StoreFixtureEdit(u8 slot);
// The record size of the buffer in memory form.
u32 FixtureEditRecordSize();

// The step rows a parameter has: 64 for a scroller's colour wheel, else 256.
u32 FixtureStepLimit(const FixtureEditParameter& parameter);
// The derived data of a buffer from its first `parameterCount` parameters: each one's index
// among those of its function code, the footprint, the first X and Y parameters with steps.
void RecomputeFixtureEditDerived(FixtureEditBufferState& buffer);

// Program-start state of the buffer.
void ResetFixtureTypeEditor();

}  // namespace zn
