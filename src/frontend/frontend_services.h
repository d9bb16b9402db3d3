// What the console core and the engine need of the PC front end: the panel
// side's start-up answer, the exit message and exit flag, the monitor repaint requests
// and pointer cell, the console's clock of day, the monitor font and the panel's control
// messages. The microsecond timer, sleeping, the local time and the clock registers are
// the platform's (platform/clock.h); the tone is platform/tone.h.
//
// Questions and error texts go through the message-box mailbox (message_box.h): the
// window thread shows them; without a display a question takes the answer of the
// program's options and error texts go to standard error only.
#pragma once

#include <atomic>

#include "platform/bytes.h"

namespace zn {

// The start-up words the panel side answers with: fresh start, or continue
// with the restored show memory.
inline constexpr u16 kPanelAnswerFresh = 0x4444;
inline constexpr u16 kPanelAnswerContinue = 0x0000;

// The answer to "Continue last show?" without a display: set by the program's options
// (--continue / --fresh, default fresh) and by tests.
extern std::atomic<bool> g_ContinueAnswer;

// The panel side's start-up decision (its answer to the console's open request): fresh when one of
// the working files "TEMP\wQteKorvoZel.mem", ".fix" or ".dev" is missing, or the snapshot
// is not exactly 4,194,310 bytes beginning with "3.34" and two zero bytes; otherwise the
// answer to "Continue last show?".
u16 PanelStartupAnswer();
// The panel side of the panel link (panel_side.cpp), run on the console thread at every
// DecodePanelMessages pass and while the start-up waits for its answer: it blinks the
// LEDs, works out the levels shown, repeats a held arrow key and reads the console's
// frames.
void ServePanelLink();

// The panel's control frames, written by the window thread into the panel-to-console
// ring (panel_side.cpp).
void SendFaderMessage(u8 index, u8 value);
void SendPanelKeyMessage(u8 key, u8 pressed);
void SendEncoderMessage(u8 index, i8 delta);

// The last step of FatalExit: a non-empty text is shown (on standard error, without a
// display), the window thread's exit flag is set, then the console thread waits 100 ms.
void ShowExitMessage(const char* text);
extern std::atomic<bool> g_ExitRequested;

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

// The PC clock as the time code's CLOCK source sees it. ClockTick (called first by
// TimeCodeTick on every tick) reads the console's local time, keeps it as a PackedTime
// (hour << 24 | minute << 16 | second << 8 | milliseconds x 30 / 1000) and, when the
// value changed and the time code source is CLOCK, posts 0x0700 (PostEventSet, value 0)
// on the InputQueue.
void ClockTick(u32 ticks);
u32 GetClockTime();
// True when the time code source of the TimeCodeState (show memory 0x4b4a6, byte 1) is
// CLOCK (2).
bool TimeCodeSourceIsClock();

struct ClockTickState {
  u32 packed = 0;
  u16 lastSecond = 0xffff;  // none yet: the first tick sees a new second
};
extern ClockTickState g_ClockTick;

// The console's 8 x 11 monitor font: 256 glyphs of 11 rows, bit 7 the leftmost pixel. All
// zero until the font is drawn.
extern const u8 MonitorFont[256][11];

// Program-start state of everything in this folder.
void ResetFrontendServices();

}  // namespace zn
