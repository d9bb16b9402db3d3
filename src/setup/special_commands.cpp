// Screen 52, "Special Commands" (setup items 70 and 71): the multimedia inputs and outputs
// switched on or off in one place, and the console brought back to a known state by
// leaving its pending modes or zeroing the playbacks.
//
// Cursor word: row (0, then 3 to 10; rows 1 and 2 do not exist).
#include <cstdio>

#include "core/message_numbers.h"
#include "command/command_line.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/time_code.h"
#include "platform/port_hooks.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

constexpr i16 kLastRow = 10;
// Rows 0 and 3 to 6 are switches that take 0 or 1; from this row on a row is a command that only 0
// sets off.
constexpr i16 kFirstZeroRow = 7;
constexpr u8 kColumn = 1;
constexpr u8 kBandAttr = 0x7F;
constexpr u8 kBandWidth = 30;
constexpr u8 kValueOffset = 14;
constexpr u8 kResetAllModes = 3;
constexpr u32 kPortAOnOffset = kDeviceOptionsOffset + 1;

// Entries have a fixed width, the dashes first: 8 characters each here, 9 in the next string.
// DrawSpecialCommandsScreen passes these widths, so text and width must change together.
constexpr const char* kOnOffChoices = "-------- 0: OFF  1: ON  ";
constexpr const char* kZeroChoice = "--------- 0: ZERO ";

// The screen row of each cursor row (rows 1 and 2 have none).
constexpr u8 kScreenRows[kLastRow + 1] = {3, 0, 0, 6, 7, 8, 9, 12, 13, 14, 15};

// Row 6, the time code, falls to the default. The draw loop also asks for rows 7 to 10, whose
// labels have no %s, so that answer is not printed.
bool Switch(i16 row) {
  switch (row) {
    case 0: return Load8(kPortAOnOffset) != 0;
    case 3: return MidiOn() != 0;
    case 4: return ExtInputsEnabled() != 0;
    case 5: return SoundInputEnabled() != 0;
    default: return IsTimeCodeEnabled();
  }
}

void SetSwitch(i16 row, bool on) {
  const u8 v = on ? 1 : 0;
  switch (row) {
    case 0: Store8(kPortAOnOffset, v); break;
    case 3:
      // Stored first, so that the new setting is in place when ApplyMidiHw runs.
      Store8(kSettingMidiOn, v);
      ApplyMidiHw();
      break;
    case 4: Store8(kSettingExtInputsEnabled, v); break;
    case 5: Store8(kSettingSoundInputEnabled, v); break;
    default: SetTimeCodeEnabled(on); break;
  }
}

u8 EditSpecialCommand() {
  i32 tenths = 0;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  if (kind == 0) return kApplyNothingTyped;
  FinishCommand();
  if (kind == 1 || tenths < 0) return kApplyHandled;
  // The division drops the tenths: 1.5 arrives as 15 and counts as 1.
  const u32 n = static_cast<u32>(tenths) / 10;
  const i16 row = SetupCursor.row;
  if (row < kFirstZeroRow) {
    if (n <= 1) SetSwitch(row, n == 1);
    return kApplyHandled;
  }
  if (n != 0) return kApplyHandled;
  if (row == kFirstZeroRow) ResetConsoleModes(kResetAllModes);
  // Row 8 passes this test and the next and so zeroes masters and crossfaders; row 9 does the
  // masters alone, row 10 the crossfaders alone.
  if (row == 8 || row == 9) ZeroAllMasters();
  if (row == 8 || row == 10) ZeroAllCrossfaders();
  return kApplyHandled;
}

// Rows 1 and 2 lie inside the range but have no label and no screen row, so they go to 0 as well.
void ClampSpecialCommands() {
  i16& row = SetupCursor.row;
  if (row < 0 || row > kLastRow || row == 1 || row == 2) row = 0;
}

// Down skips from 0 to 3 and goes from 10 to 0. Up from 3 gives 2, which ClampSpecialCommands
// turns into 0.
void MoveSpecialCommands(i8 rowStep, i8) {
  i16& row = SetupCursor.row;
  if (rowStep > 0) row = row == 0 ? 3 : row == kLastRow ? 0 : static_cast<i16>(row + 1);
  else if (rowStep < 0) row = row == 0 ? kLastRow : static_cast<i16>(row - 1);
}

// Blank lines and bands go to a neighbouring row: screen rows 6 to 9 are rows 3 to 6 (row - 3), 10
// is still row 6, and 11 and 12 are row 7.
bool PickSpecialCommand(u8, u8 row) {
  i16 r;
  if (row <= 5) r = 0;
  else if (row <= 9) r = static_cast<i16>(row - 3);
  else if (row <= 10) r = 6;
  else if (row <= 12) r = 7;
  else if (row == 13) r = 8;
  else if (row == 14) r = 9;
  else r = kLastRow;
  SetupCursor.row = r;
  return true;
}

constexpr SetupScreenRoutines kSpecialCommandsRoutines =
    SetupRoutines(EditSpecialCommand, ClampSpecialCommands, MoveSpecialCommands, PickSpecialCommand,
                  kLastRow + 1, 0);

void PutBand(u8 row, const char* title) {
  const u32 cell = TextCell(row, kColumn);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kBandAttr, kBandWidth);
  PutText(kMainTextScreen, cell + 1, title);
}

}  // namespace

void InitSpecialCommandsScreen(i16 parameter) {
  InstallSetupScreen(&kSpecialCommandsRoutines, parameter);
  // Item 70 opens on the switches, other items on the zero commands; a reactivated screen keeps
  // its cursor.
  if (parameter != kReactivateScreen) SetupCursor.row = parameter == 70 ? 0 : kFirstZeroRow;
}

void DrawSpecialCommandsScreen() {
  static constexpr const char* kLabels[kLastRow + 1] = {
      "A-232........ %s", nullptr, nullptr, "Midi......... %s", "Ext.......... %s",
      "Sound........ %s", "Time Code.... %s", "Status........... Zero", "All Playbacks.... Zero",
      "All Masters...... Zero", "All Crossfaders.. Zero"};
  BeginSetupDraw("Special Commands", kMsgSpecialCommandsBottom);
  PutBand(2, "MULTIMEDIA PANEL");
  PutBand(11, "STATUS & PLAYBACKS ZERO");
  for (i16 r = 0; r <= kLastRow; ++r) {
    if (kLabels[r] == nullptr) continue;
    char line[40];
    std::snprintf(line, sizeof line, kLabels[r], Switch(r) ? "On " : "Off");
    PutText(kMainTextScreen, TextCell(kScreenRows[r], kColumn), line);
  }
  const i16 row = SetupCursor.row;
  // A switch label has 14 characters before its value, which so starts at 1 + 14 = 15; the zero
  // labels have 18, which gives 19.
  const u8 column = static_cast<u8>(kColumn + (row < kFirstZeroRow ? kValueOffset : kValueOffset + 4));
  if (row < kFirstZeroRow) DrawSetupChoiceList(kOnOffChoices, 8, column, kScreenRows[row], 3);
  else DrawSetupChoiceList(kZeroChoice, 9, column, kScreenRows[row], 4);
}

}  // namespace zn
