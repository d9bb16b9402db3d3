// Screen 38, "Autosave": the autosave period in minutes, 0 to switch the autosave off.
// One row; the setup screens' pattern does the keys and the mouse.
#include <cstdio>

#include "command/command_line.h"
#include "core/heap.h"
#include "core/settings.h"
#include "storage/storage_services.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kPeriodRow = 2;
constexpr u8 kValueColumn = 19;
constexpr u8 kFieldWidth = 8;
constexpr u16 kBottomMessage = 502;
constexpr const char* kPeriodChoices = "------------- 0: DISABLED ";

u8 ApplyAutosavePeriod() {
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothingTyped;
  FinishCommand();
  if (tenths < 0) return kApplyHandled;
  const u16 period = static_cast<u16>(tenths / 10);
  // Switched on from off: the first autosave comes one whole period from now.
  if (AutosavePeriod() == 0 && period != 0) g_AutosaveCounter = 0;
  Store16(kSettingAutosavePeriod, period);
  return kApplyHandled;
}

constexpr SetupScreenRoutines kAutosaveRoutines = SetupRoutines(ApplyAutosavePeriod);

}  // namespace

void InitAutosaveScreen(i16 parameter) { InstallSetupScreen(&kAutosaveRoutines, parameter); }

void DrawAutosaveScreen() {
  BeginSetupDraw("Autosave", kBottomMessage);
  PutText(kMainTextScreen, TextCell(kPeriodRow, 0), "Autosave.......... ");
  const u16 period = AutosavePeriod();
  if (period == 0) {
    PutText(kMainTextScreen, TextCell(kPeriodRow, kValueColumn), "DISABLED");
  } else {
    PrintAt(kMainTextScreen, TextCell(kPeriodRow, kValueColumn), "%u", unsigned{period});
  }
  PutText(kMainTextScreen, TextCell(kPeriodRow, kValueColumn + kFieldWidth + 1), "minute(s)");
  DrawSetupChoiceList(kPeriodChoices, 13, kValueColumn, kPeriodRow, kFieldWidth);
}

}  // namespace zn
