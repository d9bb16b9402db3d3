// The window thread's table of windows and its 50 ms step clock: where the panel and the
// four monitor slots stand, how their places are read from and written to zn.ini, where
// a window that was never placed opens, and how many monitor windows the console wants.
//
// All of it is plain state of the window thread; the SDL layer creates, moves and
// destroys the windows it describes.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

// An x of this value marks a window that is not placed yet: it takes its default place
// when it is created.
inline constexpr i32 kNotPlaced = 12345678;
inline constexpr u32 kWindowSlots = 4;
inline constexpr u32 kWindowStepMs = 50;
inline constexpr u8 kBlinkPhases = 10;
inline constexpr const char* kProfileSection = "KorvoZelB";
inline constexpr const char* kProfileKey = "XYw";
inline constexpr const char* kDefaultWindowPositions =
    "12345678,0,12345678,0,12345678,0,12345678,0,12345678,0";

struct WindowPlace {
  i32 x = kNotPlaced;
  i32 y = 0;
};

struct WindowTable {
  WindowPlace panel;
  WindowPlace slots[kWindowSlots];
  u8 blinkPhase = 0;  // 0..9, one step per 50 ms
  u32 stepMark = 0;   // milliseconds
};
extern WindowTable g_Windows;

// The ten integers of "XYw": panel x, panel y, then x and y of slots 0 to 3. A value that
// is missing or not a number keeps its default.
void ParseWindowPositions(const std::string& text, WindowTable& table);
// The value written at exit. The stored panel x is the wide panel's: with another master
// count the narrow panel's x is moved back by the width the wide panel adds.
std::string FormatWindowPositions(const WindowTable& table, u8 masterCount);

// The check applied to every stored place at start-up. It answers false for every place,
// so every window opens at its default place and the stored ones are only written back.
bool IsPointOnScreen(i32 x, i32 y, u32 flags = 0);
// Reads zn.ini, then unplaces every window whose place IsPointOnScreen refuses.
void LoadWindowPositions(const std::string& profilePath, WindowTable& table);
bool SaveWindowPositions(const std::string& profilePath, const WindowTable& table, u8 masterCount,
                         std::string* error = nullptr);

struct WorkArea {
  i32 left = 0;
  i32 top = 0;
  i32 right = 0;
  i32 bottom = 0;
};
// Default places: the panel at the bottom right of the work area, the monitors above it
// from the right, two to a row.
void PlacePanel(WindowPlace& place, const WorkArea& area, i32 width, i32 captionHeight);
void PlaceMonitor(WindowPlace& place, u32 slot, const WorkArea& area);

// The monitor windows the console wants: the monitor count of its configuration (as the
// panel side last published it), clamped to 1..4 so a damaged byte cannot index beyond the
// slots.
u32 WantedMonitorWindows();

// The number of 50 ms steps due at `nowMs` (a late thread catches up with several); the
// mark advances by one step each. Each step advances the blink phase.
u32 TakeWindowSteps(WindowTable& table, u32 nowMs);

// Program-start state: every window unplaced, the step clock at 0.
void ResetWindowTable();

}  // namespace zn
