#include "frontend/frontend_services.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/events.h"
#include "core/show_memory.h"
#include "frontend/message_box.h"
#include "library/library_services.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zn {

std::atomic<bool> g_ContinueAnswer{false};
std::atomic<bool> g_ExitRequested{false};
MonitorCursorCell g_MonitorCursor;
ClockTickState g_ClockTick;

namespace {

// The three working files the console writes at every exit.
constexpr const char* kSnapshotName = "TEMP\\wQteKorvoZel.mem";
constexpr const char* kFixtureCacheName = "TEMP\\wQteKorvoZel.fix";
constexpr char kSnapshotVersion[6] = {'3', '.', '3', '4', 0, 0};
constexpr std::uintmax_t kSnapshotBytes = sizeof kSnapshotVersion + kShowMemorySize;

constexpr u8 kClockSource = 2;  // TimeCodeSource CLOCK
constexpr u32 kTimeCodeSourceField = 1;

std::atomic<bool> g_RepaintRequests[4];

bool WorkingFileExists(const char* dosName) {
  std::string path;
  return MapDosPath(dosName, path) && FileExists(path);
}

// A snapshot is used only with the exact header and the exact size (DESIGN.md): a short
// file would leave part of the show memory as it was.
bool SnapshotUsable() {
  std::string path;
  if (!MapDosPath(kSnapshotName, path)) return false;
  std::error_code error;
  if (std::filesystem::file_size(path, error) != kSnapshotBytes || error) return false;
  std::ifstream in(path, std::ios::binary);
  char header[sizeof kSnapshotVersion] = {};
  if (!in.read(header, sizeof header)) return false;
  return std::memcmp(header, kSnapshotVersion, sizeof header) == 0;
}

}  // namespace

u16 PanelStartupAnswer() {
  if (!WorkingFileExists(kSnapshotName) || !WorkingFileExists(kFixtureCacheName) ||
      !WorkingFileExists(kDeviceCacheFile) || !SnapshotUsable()) {
    return kPanelAnswerFresh;
  }
  // Without a display the answer is the program's option.
  const bool yes = AskMessageBox(kMessageBoxQuestion, "WKorvoZel", "Continue last show?",
                                 g_ContinueAnswer.load());
  return yes ? kPanelAnswerContinue : kPanelAnswerFresh;
}

// ServePanelLink and the panel's control messages live in panel_side.cpp.

void ShowExitMessage(const char* text) {
  if (text != nullptr && text[0] != '\0') {
    std::fputs(text, stderr);
    std::fflush(stderr);
    AskMessageBox(kMessageBoxError, "Error", text, true);
  }
  g_ExitRequested.store(true);
  // The console has finished: this pause only lets the window thread act, so it is real
  // time even under a test clock, and the parked thread never touches the clock again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void RepaintMonitor() { g_RepaintRequests[0].store(true, std::memory_order_release); }
void RepaintMonitor2() { g_RepaintRequests[1].store(true, std::memory_order_release); }
void RepaintMonitor3() { g_RepaintRequests[2].store(true, std::memory_order_release); }
void RepaintMonitor4() { g_RepaintRequests[3].store(true, std::memory_order_release); }

bool TakeRepaintRequest(u8 monitor) {
  if (monitor >= 4) return false;
  return g_RepaintRequests[monitor].exchange(false, std::memory_order_acq_rel);
}

void SetMonitorCursor(u8 column, u8 row) {
  g_MonitorCursor.column.store(column, std::memory_order_relaxed);
  g_MonitorCursor.row.store(row, std::memory_order_relaxed);
  RepaintMonitor();
}

bool TimeCodeSourceIsClock() {
  return Load8(kTimeCodeStateOffset + kTimeCodeSourceField) == kClockSource;
}

void ClockTick(u32 /*ticks*/) {
  const LocalTime now = GetLocalTime();
  const u32 packed = static_cast<u32>(now.hour) << 24 | static_cast<u32>(now.minute) << 16 |
                     static_cast<u32>(now.second) << 8 | (now.millisecond * 30u / 1000u);
  if (packed == g_ClockTick.packed) return;
  g_ClockTick.packed = packed;
  if (TimeCodeSourceIsClock()) PostEventSet(InputQueue, kTimeCodeEvent, 0);
  if (now.second != g_ClockTick.lastSecond) {
    g_ClockTick.lastSecond = now.second;
    // Here the weekday is recomputed (UpdateWeekday) once the time code engine exists.
  }
}

u32 GetClockTime() { return g_ClockTick.packed; }

void ResetFrontendServices() {
  ResetMessageBoxes();
  g_ContinueAnswer.store(false);
  g_ExitRequested.store(false);
  SetMonitorCursor(255, 255);
  for (auto& request : g_RepaintRequests) request.store(false);
  g_ClockTick = ClockTickState{};
}

}  // namespace zn
