// Screen 56, "Console Configuration": the number of masters the panel works with (24 or
// 48) and the number of channels of the show (0 to 2000 in steps of 20). Every store of
// the show is laid out for them, so a change empties the show once the operator confirms.
//
// Cursor: row 0 the master count, 1 the channel count.
#include <algorithm>

#include "command/command_line.h"
#include "core/arena.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "core/screens_calls.h"
#include "core/settings.h"
#include "ui/text_screen.h"
#include "engine/used_channels.h"
#include "setup/hardware_screens.h"
#include "setup/main_menu.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"
#include "setup/storage_calls.h"

namespace zn {

namespace {


constexpr u8 kWarningRow = 4;
constexpr u8 kMastersRow = 6;
constexpr u8 kFieldColumn = 20;
constexpr u8 kFieldWidth = 4;
constexpr u8 kHintColumn = 26;
constexpr u8 kLimitHintColumn = 20;
constexpr u8 kWarningAttr[3] = {0xFC, 0x8C, 0x0C};
constexpr u8 kHintAttr[3] = {0xF7, 0x87, 0x07};
constexpr i16 kLastRow = 1;

void ClampConsoleConfigCursor() {
  SetupCursor.row = std::clamp<i16>(SetupCursor.row, 0, kLastRow);
}

// The question, with the new value not yet stored: the output and every screen drawn
// while it waits still see the old size, so nothing jumps before the answer. ENTER stores
// the value and empties the show for it.
u8 ApplyConsoleConfig(u32 offset, u32 value, bool wide) {
  if (!AskOnMessageLine(kMsgApplyConfiguration)) return kApplyRefused;
  if (wide) {
    Store32(offset, value);
  } else {
    Store8(offset, static_cast<u8>(value));
  }
  ClearShow(2);
  BuildUsedChannelList();
  LayoutChannelRows();
  return kApplyHandled;
}

// A number typed with a tenths digit (even .0) is no count.
bool Whole(u8 typed, i32 tenths) { return typed != 1 && tenths >= 0 && tenths % 10 == 0; }

bool PickConsoleConfigRow(u8, u8 row) {
  SetupCursor.row = row > kMastersRow ? 1 : 0;
  return true;
}

constexpr SetupScreenRoutines kConsoleConfigRoutines = SetupRoutines(
    EditConsoleConfig, ClampConsoleConfigCursor, nullptr, PickConsoleConfigRow, kLastRow + 1, 0);

}  // namespace

u8 SetupHintAttr() { return kHintAttr[ColourScheme()]; }

u8 EditConsoleConfig() {
  i32 tenths = 0;
  const u8 typed = ReadNumberToken(nullptr, &tenths);
  FinishCommand();
  if (typed == 0) return kApplyNothingTyped;
  if (SetupCursor.row == 0) {
    const i32 n = tenths / 10;
    if (!Whole(typed, tenths) || (n != kDefaultMasters && n != kMaxMasterCount)) {
      ShowMessage(kMsgValueNotAllowed);
      return kApplyRefused;
    }
    return ApplyConsoleConfig(kSettingMasterCount, static_cast<u32>(n), false);
  }
  if (!Whole(typed, tenths) || tenths / 10 > static_cast<i32>(kMaxChannels)) {
    ShowMessage(kMsgInvalidChannel);
    return kApplyRefused;
  }
  const u32 n = static_cast<u32>(tenths / 10);
  const u32 channels = (n + kChannelStep - 1) / kChannelStep * kChannelStep;
  return ApplyConsoleConfig(kSettingChannelCount, channels, true);
}

void InitConsoleConfigScreen(i16 parameter) {
  InstallSetupScreen(&kConsoleConfigRoutines, parameter);
}

void DrawConsoleConfigScreen() {
  BeginSetupDraw("Console Configuration", kMsgValueHint);
  const u8 scheme = ColourScheme();
  const u32 warning = TextCell(kWarningRow, 0);
  FillRows(kMainTextScreen, kAttrPlane, warning, 1, kWarningAttr[scheme], kTextColumns);
  PutText(kMainTextScreen, warning + 4, MessageText(kMsgConfigurationClearsShow));

  PrintAt(kMainTextScreen, TextCell(kMastersRow, 1), "Masters Number.....%-4u  (24, 48)",
          static_cast<unsigned>(MasterCount()));
  PrintAt(kMainTextScreen, TextCell(kMastersRow + 1, 1),
          "Channels Number....%-4u  (0, 20, 40, ... %u)", static_cast<unsigned>(ChannelCount()),
          static_cast<unsigned>(kMaxChannels));
  PrintAt(kMainTextScreen, TextCell(kMastersRow + 2, 1), "Attributes Number..%-4u  (Max)",
          static_cast<unsigned>(g_OutputsBeyondChannels));
  const u8 hint = kHintAttr[scheme];
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kMastersRow, kHintColumn), 2, hint,
           kTextColumns - kHintColumn);
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kMastersRow + 2, kLimitHintColumn), 1, hint,
           kTextColumns - kLimitHintColumn);
  DrawNumberEntry(kFieldColumn, static_cast<u8>(kMastersRow + SetupCursor.row), kFieldWidth);
}

}  // namespace zn
