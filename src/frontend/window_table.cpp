/*
 * Turns the window table into one comma-separated line of ten numbers and back, works out default
 * places inside a work area, and counts elapsed time in steps. Loading lays the default line under
 * the stored one, then marks windows as unplaced. PlacePanel and PlaceMonitor fill in only windows
 * so marked, so they have to run after loading. TakeWindowSteps works on the step mark and blink
 * phase of the same table.
 */
#include "frontend/window_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/show_memory.h"
#include "frontend/monitor_paint.h"
#include "frontend/panel_layout.h"
#include "frontend/panel_side.h"
#include "platform/profile.h"
#include "setup/setup_services.h"

namespace zn {

WindowTable g_Windows;

namespace {

constexpr u32 kPositionCount = 2 + 2 * kWindowSlots;

// Indexes 0 and 1 are the panel; after them even indexes are x and odd ones y. Index 5 gives (5 -
// 2) / 2 = 1 and is odd, so it is the y of slot 1. The index must stay below kPositionCount.
i32* PositionField(WindowTable& table, u32 index) {
  if (index < 2) return index == 0 ? &table.panel.x : &table.panel.y;
  WindowPlace& slot = table.slots[(index - 2) / 2];
  return index % 2 == 0 ? &slot.x : &slot.y;
}

}  // namespace

void ParseWindowPositions(const std::string& text, WindowTable& table) {
  const char* p = text.c_str();
  for (u32 i = 0; i < kPositionCount; ++i) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p) return;  // no more numbers: the rest keeps its defaults
    // A number outside the i32 range is skipped but still uses up its position, so the numbers
    // after it do not shift.
    if (errno == 0 && value >= INT32_MIN && value <= INT32_MAX) {
      *PositionField(table, i) = static_cast<i32>(value);
    }
    p = end;
    if (*p != ',') return;
    ++p;
  }
}

std::string FormatWindowPositions(const WindowTable& table, u8 masterCount) {
  WindowTable copy = table;
  // The marker value must be written unshifted, or the next load would take it for a real place.
  if (masterCount != 48 && copy.panel.x != kNotPlaced) copy.panel.x -= kPanelWideShift;
  std::string out;
  for (u32 i = 0; i < kPositionCount; ++i) {
    if (i != 0) out += ',';
    out += std::to_string(*PositionField(copy, i));
  }
  return out;
}

bool IsPointOnScreen(i32, i32, u32) { return false; }

void LoadWindowPositions(const std::string& profilePath, WindowTable& table) {
  std::string value = kDefaultWindowPositions;
  ReadProfileString(profilePath, kProfileSection, kProfileKey, value);
  if (value.size() > 99) value.resize(99);  // the value is read into 100 characters
  // Parsing the defaults first gives every field a known value when the stored text ends early.
  ParseWindowPositions(kDefaultWindowPositions, table);
  ParseWindowPositions(value, table);
  if (!IsPointOnScreen(table.panel.x, table.panel.y)) table.panel.x = kNotPlaced;
  for (WindowPlace& slot : table.slots) {
    if (!IsPointOnScreen(slot.x, slot.y)) slot.x = kNotPlaced;
  }
}

bool SaveWindowPositions(const std::string& profilePath, const WindowTable& table, u8 masterCount,
                         std::string* error) {
  return WriteProfileString(profilePath, kProfileSection, kProfileKey,
                            FormatWindowPositions(table, masterCount), error);
}

void PlacePanel(WindowPlace& place, const WorkArea& area, i32 width, i32 captionHeight) {
  if (place.x != kNotPlaced) return;
  place.x = area.right - width;
  place.y = area.bottom - captionHeight - kPanelHeight;
}

void PlaceMonitor(WindowPlace& place, u32 slot, const WorkArea& area) {
  if (place.x != kNotPlaced) return;
  // Slot 3 is in column 2 and row 2: two monitor widths from the right edge, two monitor heights
  // above the panel.
  place.x = area.right - static_cast<i32>((slot % 2) + 1) * kMonitorWidth;
  place.y = area.bottom - kPanelHeight - static_cast<i32>((slot / 2) + 1) * kMonitorHeight;
}

u32 WantedMonitorWindows() {
  const u32 count = g_PanelSide.monitorCount.load(std::memory_order_relaxed);
  if (count < 1) return 1;
  return count > kWindowSlots ? kWindowSlots : count;
}

u32 TakeWindowSteps(WindowTable& table, u32 nowMs) {
  u32 steps = 0;
  // The unsigned difference stays right when the millisecond counter wraps. With the mark at 100
  // and nowMs at 230, two steps are taken, the mark becomes 200 and the remaining 30 ms count
  // towards the next step.
  while (nowMs - table.stepMark >= kWindowStepMs) {
    table.stepMark += kWindowStepMs;
    table.blinkPhase = static_cast<u8>((table.blinkPhase + 1) % kBlinkPhases);
    ++steps;
  }
  return steps;
}

void ResetWindowTable() { g_Windows = WindowTable{}; }

}  // namespace zn
