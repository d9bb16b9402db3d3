// The executors the parser calls, each with position at the token that selected it. An
// executor consumes tokens by advancing CommandLine.position and leaves one of three ways:
// incomplete (position at count: the parser waits for the next token), complete (start :=
// position, flags set), or an error (ReportCommandError cuts the line).
#pragma once

#include "platform/bytes.h"

namespace zn {

// Channel and fixture selections (command/selection_commands.cpp).
void ExecChannelCommand();
void ExecFixtureCommand();
// CUE n or GROUP n followed by CHANNEL or FIXTURE ranges and CALL.
void ExecCallRange(u16 number, u8 groupFlag);

// The executors of the stored objects and of MODIFY, EXAM, DELETE, ENTER/CALL and LOAD
// (command/object_executors.cpp).
void ExecPaletteCommand();
void ExecShapeCommand();
// The SHAPE dialogue's choice: 1 NEW, 0 ADD; and the families a shape must suit (1 DIM,
// 2 POS, 4 COL, 8 GOB, 16 BEAM, 32 XTRA, 0x3F free) (command/palette_shape_commands.cpp).
extern u8 NewShapeFlag;
extern u8 ShapeFilter;
// 1 when the screen shows the contents of a cue or group (the SHAPE exam views apply).
u8 IsObjectContentsScreen();
// 1 when a stored shape (its record) suits the filter and at least one of its layers can
// act on the selection (mode 1) or the current Editor shape's targets (mode 0).
u8 ShapeFitsSelection(u32 record, u8 filter, u8 mode);
// 1 when the shape is not stored or does not fit ShapeFilter and NewShapeFlag.
u8 IsShapeUnusable(u16 number);
// The Editor shape layers the SHAPE dialogue fills: a new Editor shape over the selection
// with a stored shape's layers, or its layers after the current layer (attribute 255: the
// shape's own), and the layer under edit (-1 none).
void AddShapeToEditor(u16 shape, u8 attribute);
void AddShapeLayers(u16 shape, u8 attribute);
i16 GetCurrentEditorLayer();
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
