/*
 * Carries repaint requests, the pointer cell and the exit state between threads in atomics. A
 * requester sets its flag first and then calls WakeWindowThread. The woken side has to call
 * TakeWindowWake before it looks at the flags: a request made between the look and the take would
 * have its wake folded away and go unnoticed.
 */
#include "platform/window_link.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/message_box.h"

namespace zn {

std::atomic<bool> g_ContinueAnswer{false};
std::atomic<bool> g_ExitRequested{false};
std::atomic<int> g_ExitCode{0};
std::atomic<bool> g_StopSignalled{false};
MonitorCursorCell g_MonitorCursor;

namespace {

std::atomic<bool> g_RepaintRequests[4];
std::atomic<WindowWakeFn> g_WindowWake{nullptr};
std::atomic<bool> g_WakePending{false};

}  // namespace

void ShowExitMessage(const char* text) {
  if (text != nullptr && text[0] != '\0') {
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (!g_StopSignalled.load()) AskMessageBox(kMessageBoxError, "Error", text, true);
    g_ExitCode.store(1);
  }
  // Set after the exit code, so that a thread seeing the flag also sees the code.
  g_ExitRequested.store(true);
  WakeWindowThread();
  // The console has finished: this pause only lets the window thread act, so it is real
  // time even under a test clock, and the parked thread never touches the clock again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void SetWindowWake(WindowWakeFn wake) { g_WindowWake.store(wake); }

void WakeWindowThread() {
  const WindowWakeFn wake = g_WindowWake.load();
  // The exchange lets one caller through until the next TakeWindowWake. Without a hook the pending
  // flag is not touched, so it cannot hold back the first wake of a hook set later.
  if (wake != nullptr && !g_WakePending.exchange(true)) wake();
}

void TakeWindowWake() { g_WakePending.store(false); }

void RepaintMonitor() {
  g_RepaintRequests[0].store(true, std::memory_order_release);
  WakeWindowThread();
}
void RepaintMonitor2() {
  g_RepaintRequests[1].store(true, std::memory_order_release);
  WakeWindowThread();
}
void RepaintMonitor3() {
  g_RepaintRequests[2].store(true, std::memory_order_release);
  WakeWindowThread();
}
void RepaintMonitor4() {
  g_RepaintRequests[3].store(true, std::memory_order_release);
  WakeWindowThread();
}

bool TakeRepaintRequest(u8 monitor) {
  if (monitor >= 4) return false;
  return g_RepaintRequests[monitor].exchange(false, std::memory_order_acq_rel);
}

void SetMonitorCursor(u8 column, u8 row) {
  // Relaxed stores are enough, because the release store in RepaintMonitor publishes both to the
  // thread that takes the request.
  g_MonitorCursor.column.store(column, std::memory_order_relaxed);
  g_MonitorCursor.row.store(row, std::memory_order_relaxed);
  RepaintMonitor();
}

void ResetWindowLink() {
  ResetMessageBoxes();
  g_ContinueAnswer.store(false);
  g_ExitRequested.store(false);
  g_ExitCode.store(0);
  g_StopSignalled.store(false);
  g_WindowWake.store(nullptr);
  g_WakePending.store(false);
  // This raises a repaint request itself, so the requests are cleared after it; the hook is
  // already gone, so no wake goes out.
  SetMonitorCursor(255, 255);
  for (auto& request : g_RepaintRequests) request.store(false);
}

}  // namespace zn
