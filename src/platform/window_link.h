// What the console thread and the window thread share besides the event queues and the
// panel link: the repaint requests of the monitor windows and their pointer cell, the
// exit message and exit flag, and the answer to "Continue last show?" without a display.
// Questions and error texts go through the message-box mailbox (message_box.h): the window
// thread shows them; without a display a question takes the answer of the program's
// options and error texts go to standard error only.
#pragma once

#include <atomic>

#include "platform/bytes.h"

namespace zn {

// The answer to "Continue last show?" without a display: set by the program's options
// (--continue / --fresh, default fresh) and by tests.
extern std::atomic<bool> g_ContinueAnswer;

// The last step of FatalExit: a non-empty text goes to standard error and is shown in the
// Error box (not after a stop signal: nobody may be there to answer it), the exit code
// is set (non-zero for a non-empty text: the console ended on an error), the window
// thread's exit flag is set, then the console thread waits 100 ms.
void ShowExitMessage(const char* text);
extern std::atomic<bool> g_ExitRequested;
// The program's exit status once g_ExitRequested is set.
extern std::atomic<int> g_ExitCode;
// Set by the SIGINT and SIGTERM handler and never cleared: from then on the program ends
// without waiting for an operator.
extern std::atomic<bool> g_StopSignalled;

// Repaint requests of the windows that show text screens 1 to 4; the window thread takes
// them with TakeRepaintRequest.
void RepaintMonitor();
void RepaintMonitor2();
void RepaintMonitor3();
void RepaintMonitor4();
// monitor 0..3 for text screens 1..4: true once for every request since the last take.
bool TakeRepaintRequest(u8 monitor);

// The mouse pointer cell drawn inverted on text screen 1's window; 255, 255 hides it.
void SetMonitorCursor(u8 column, u8 row);  // and asks for a repaint of its window
struct MonitorCursorCell {
  std::atomic<u8> column{255};
  std::atomic<u8> row{255};
};
extern MonitorCursorCell g_MonitorCursor;

// Called (from any thread) when the window thread has something to do that is not an
// event of its display: a repaint request, a message box, the exit. The SDL layer sets it
// to wake its event wait; nullptr without windows. Wakes are folded: one per
// TakeWindowWake.
using WindowWakeFn = void (*)();
void SetWindowWake(WindowWakeFn wake);
void WakeWindowThread();
// The window thread, once woken: later wakes reach it again.
void TakeWindowWake();

// Program-start state of everything above, the message boxes included.
void ResetWindowLink();

}  // namespace zn
