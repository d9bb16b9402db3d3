// Console-thread state of the keys, the command line, the executors and the option pop-ups
// that the console's run-time reset puts back whenever a show is started, cleared, loaded
// or continued. The command line itself and its handlers build on these.
#pragma once

#include "engine/command_calls.h"
#include "platform/bytes.h"
#include "ui/command_calls.h"

namespace zn {

// Set by the MOUSE key: the trackball moves the monitor's mouse pointer and the MOUSE key
// clicks. LEDs 30 and 32 are lit while it is set.
extern u8 MouseMode;

// The object a bare REC records into, remembered when an object is loaded for editing:
// the object token (CUE, GROUP or a palette list token; 0 none), the end and the start
// number (equal for one object, a range after MODIFY of a cue or group range). The status
// line shows it as the MODIFY display; LED 22 is lit while one is remembered.
struct UpdateTargetRecord {
  u16 token = 0;
  u16 endNumber = 0;
  u16 startNumber = 0;
};
extern UpdateTargetRecord UpdateTarget;

// The parameter pop-ups' choice, 255 = none: the fixture type slot of the selection when
// PARAM was read, the type slot the pop-ups show, and the chosen parameter.
inline constexpr u8 kNoPopupSelection = 255;
// The chosen parameter that stands for the type's control list (PARAM 0).
inline constexpr u8 kControlListParameter = 67;
struct ParamPopupRecord {
  u8 selectionType = kNoPopupSelection;
  u8 shownType = kNoPopupSelection;
  u8 parameter = kNoPopupSelection;
};
extern ParamPopupRecord ParamPopupState;


// Set while the EXAM executor's view is open (the status line marks it).
extern u8 ExamFlag;

// Program-start state of everything above (the folder's whole reset is ResetCommandState,
// command_reset.h).
void ResetCommandRecords();

}  // namespace zn
