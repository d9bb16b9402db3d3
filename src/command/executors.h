// The executors the parser calls, each with position at the token that selected it. An
// executor consumes tokens by advancing CommandLine.position and leaves one of three ways:
// incomplete (position at count: the parser waits for the next token), complete (start :=
// position, flags set), or an error (ReportCommandError cuts the line).
#pragma once

#include "core/heap.h"
#include "platform/bytes.h"
#include "screens/command_calls.h"

namespace zn {

// Channel and fixture selections (command/selection_commands.cpp).
void ExecChannelCommand();
void ExecFixtureCommand();
// CUE n or GROUP n followed by CHANNEL or FIXTURE ranges and CALL.
void ExecCallRange(u16 number, u8 groupFlag);

// The executors of the stored objects (command/object_executors.cpp, cue_group_commands.cpp)
// and of MODIFY and EXAM (modify_exam_executors.cpp), ENTER/CALL (enter_call_executor.cpp),
// DELETE and LOAD (delete_load_executors.cpp).
void ExecPaletteCommand();
void ExecShapeCommand();
// The SHAPE dialogue's choice: 1 NEW, 0 ADD; and the families a shape must suit (1 DIM,
// 2 POS, 4 COL, 8 GOB, 16 BEAM, 32 XTRA, 0x3F free) (command/palette_shape_commands.cpp).
extern u8 NewShapeFlag;
extern u8 ShapeFilter;
// Program-start state of both: ADD, no filter.
void ResetShapeDialogue();
// 1 when the screen shows the contents of a cue or group (the SHAPE exam views apply).
u8 IsObjectContentsScreen();
// ShapeFitsSelection is declared with what the screens ask of the command line
// (screens/command_calls.h).
// 1 when the shape is not stored or does not fit ShapeFilter and NewShapeFlag.
u8 IsShapeUnusable(u16 number);
void ExecCueCommand();
void ExecGroupCommand();
// Before a record: each stored palette that hand-changed Editor values refer to (only
// those of one family when a PaletteId of it is given, 0 all) is offered for update with
// question 332; REC writes the changes back. The number of palettes asked about.
u16 AskUpdatePalettes(u16 familyBase);
void ExecEffectCommand();
void ExecPageCommand();
void ExecMacroCommand();
void ExecModifyCommand();
void ExecExamCommand();
void ExecDeleteCommand();
void ExecEnterCommand();
void ExecLoadCommand();
// Leaves the view that EXAM MODIFY turned into a command: back to the contents screen it
// showed, on its object and cursor item (after the object is recorded, and from RST).
void ExamReset();

// The MODIFY helpers, over a level image (arena offset) and a stored object's lists.
// Cells that were palette references in the object and now hold the palette's own level
// refer to it again; cells changed away from it are marked, and for each marked palette
// the operator is asked whether REC writes the changes into the palette.
void ResolveModifiedPaletteRefs(u32 image, BlockHandle channels, BlockHandle attributes,
                                BlockHandle parts);
// Writes the cells marked for the palette into it; those cells then refer to it again.
bool UpdatePaletteFromImage(u32 image, u16 palette);
// The cells marked for the palette become plain levels; the object's other references to
// it on the same fixtures take the palette's level as plain levels.
void DropPaletteRefs(u32 image, BlockHandle parts, u16 palette, BlockHandle attributes);
// What is seen at a master's level is stored at full: each set channel level and fixture
// intensity becomes value x 255 / level.
void ScaleImageLevels(u32 image, u8 level);
// Appends key unless it is among the first count entries or the list holds `room`
// already; the new count.
u32 AddDistinctKey(u16* list, u16 key, u32 count, u32 room);

// Shared by the executors: the family word of a PaletteId ("POS" .. "XTRA"); the strip of
// an object under the command line, OpenObjectListWindow, is declared with what the
// screens ask of the command line (screens/command_calls.h).
const char* PaletteFamilyWord(u16 id);
// A palette question on the message line (two beeps, the mouse held): the key that
// answered it.
u8 AskPaletteQuestion(const char* line);

// What the executors and key handlers that are not built yet were reached with, one line
// each ("ExecCueCommand CUE 5 REC"), so tests can follow a command to its executor.
inline constexpr u32 kExecutorLogRoom = 32;
inline constexpr u32 kExecutorLogTextSize = 64;
struct ExecutorLogRecord {
  char lines[kExecutorLogRoom][kExecutorLogTextSize] = {};
  u32 count = 0;
};
extern ExecutorLogRecord ExecutorLog;
void ClearExecutorLog();
// Adds `name` and the tokens of the current command from the parse position.
void NoteExecutorReached(const char* name);

}  // namespace zn
