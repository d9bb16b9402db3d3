// The "Patch Tools" panel of the channel and dimmer patch screen (screen 33, rows 31..33):
// reset a range of DMX outputs to the default patch, unpatch it, copy it to another start
// or exchange it with another range.
//
// Outputs are DimmerNumbers, as the operator types them: address x 10 + line (121 is
// address 12 of line 1, 5122 address 512 of line 2); a whole line is its line digit alone
// (typed 0.1 or 0.2). The screen hands typed numbers over in tenths.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum PatchToolOperation : i16 {
  kPatchToolDefault = 0,
  kPatchToolDelete = 1,
  kPatchToolCopy = 2,
  kPatchToolExchange = 3,
};

// Columns under the cursor: operation, kind, from, to, then the item (Default) or the
// destination (Copy, Exchange).
enum PatchToolColumn : i16 {
  kPatchToolOperationColumn = 0,
  kPatchToolKindColumn = 1,
  kPatchToolFromColumn = 2,
  kPatchToolToColumn = 3,
  kPatchToolTargetColumn = 4,
};

struct PatchToolsState {
  i16 operation = kPatchToolDefault;
  i16 kind = 0;  // 0 Dimmer; Channel and Fixture are listed, never chosen
  i16 from = 1;  // the whole of line 1
  i16 to = 1;
  i16 destination = 0;  // Default: the item (0 All); Copy, Exchange: first destination
  i16 column = kPatchToolOperationColumn;
};
extern PatchToolsState PatchTools;

// Rows of the panel on the patch screen.
inline constexpr u8 kPatchToolsTitleRow = 31;
inline constexpr u8 kPatchToolsHeaderRow = 32;
inline constexpr u8 kPatchToolsValuesRow = 33;

// A DimmerNumber typed in range: with a tenths digit, address 0..512 and line 1..2;
// typed whole (tenths), 10..5120 (address 1..512, its line still to come).
bool IsValidDimmerNumber(i16 value, bool withTenths);
// "%u" and the line glyph (177 line 1, 178 line 2), or the glyph alone for a whole line,
// into `out` (at least 8 bytes). Returns the length.
u32 FormatDimmerNumber(i16 number, char* out);

// The reset values, every time screen 33 is entered afresh.
void ResetPatchTools();
// Brings the state into range; the screen calls it after every key.
void ClampPatchToolsRange();
void HomePatchToolsColumn();
void MovePatchToolsColumnLeft();
void MovePatchToolsColumnRight();
// The column under a click at a screen column of row 33.
void PickPatchToolsColumn(u8 screenColumn);

enum PatchToolsEditResult : int {
  kPatchToolsEditIgnored = 0,
  kPatchToolsEditApplied = 1,
  kPatchToolsEditRefused = 2,  // message 116 shown
};
// A number typed into the current column, in tenths; `withTenths` when it was typed with a
// point.
int EditPatchToolsField(i16 value, bool withTenths);
// Runs the operation on the patch (Dimmer kind only), then one confirmation beep.
void RunPatchTool();

// The panel's rows on text screen 1, and the option box or number field of the current
// column; the patch screen's draw calls both while the panel is open.
void DrawPatchTools();
void DrawPatchToolsLists();

// Program-start state (the folder's reset is ResetLibraryState).
void ResetPatchToolsState();

}  // namespace zn
