// Keeping the monitor configuration consistent, and screen 50, "Monitors Configuration":
// how many monitors the console drives, which of them show a panel (base screens) and
// which panel, how many show fixed pages of the channel display, how the channel display
// orders channels and fixtures, auto scroll, and whether only stored channels are listed.
//
// Cursor: row 0 monitors, 1 base screens, 2-4 base screens 1-3, 5 channels, 6 fixtures,
// 7 aux fix, 8 auto scroll, 9 only stored channels; column 0 ORDER, 1 NEW PAGE (rows 5
// and 6 only).
#include <algorithm>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/arena.h"
#include "core/events.h"
#include "ui/input_fields.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/message_numbers.h"
#include "core/screens_calls.h"
#include "core/settings.h"
#include "ui/text_screen.h"
#include "engine/used_channels.h"
#include "setup/hardware_screens.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

// Keeps the monitor settings in agreement with each other and lets the operator edit them.
// NormaliseMonitorConfig works down from the monitor count to base screens, fixed pages and pages
// per step, taking each limit from the values settled before it. On the screen,
// EditMonitorsSetting stores a typed number if it fits the present counts, and ApplyMonitorConfig
// is the routine that brings the cursor and the dependent settings back into range. The drawing
// code reads the settings afresh, and g_AvailableMonitors limits the monitor count throughout.
u8 g_AvailableMonitors = 2;

u8 AvailableMonitorCount() { return g_AvailableMonitors; }

// The order matters, since base screens depend on monitors, aux fix on both, and pages per step on
// all three. With four monitors, two base screens and one aux fix, pages per step is 4 - 2 - 1 =
// 1. Running it again on its own result changes nothing.
void NormaliseMonitorConfig() {
  u8 monitors = Load8(kMonitorConfigCount);
  if (monitors == 0 || monitors > g_AvailableMonitors) monitors = 1;
  Store8(kMonitorConfigCount, monitors);

  if (Load8(kMonitorConfigAssignment) >= monitors) Store8(kMonitorConfigAssignment, 0);

  // Base screen 1's panel is also the saved output screen, so it falls back to screen 0;
  // the further base screens fall back to the parts panel.
  if (Load8(kMonitorConfigBase) > 1) Store8(kMonitorConfigBase, 0);
  for (u32 i = 1; i < 3; ++i) {
    if (Load8(kMonitorConfigBase + i) > 1) Store8(kMonitorConfigBase + i, 1);
  }

  // Keeps one monitor free of base screens when there are several; a single monitor is itself the
  // base screen.
  const int maxBase = std::max(1, monitors - 1);
  u8 base = Load8(kMonitorConfigBaseScreens);
  if (base == 0 || base > maxBase) base = 1;
  Store8(kMonitorConfigBaseScreens, base);

  // Keeps at least one monitor that is neither base screen nor aux fix when there are two or more.
  // A count that is too large is cut to the limit, whereas the base count goes back to 1.
  const int maxAux = std::max(0, monitors - base - 1);
  u8 aux = Load8(kMonitorConfigAuxFix);
  if (aux > maxAux) aux = static_cast<u8>(maxAux);
  Store8(kMonitorConfigAuxFix, aux);

  // One monitor would give 1 - 1 - 0 = 0, so that case is set to 1. With more monitors the limits
  // above keep the result at 1 or higher.
  Store8(kMonitorConfigPagesPerStep, monitors == 1 ? 1 : static_cast<u8>(monitors - base - aux));
}

namespace {

constexpr i16 kLastRow = 9;
constexpr i16 kChannelsRow = 5;
constexpr i16 kFixturesRow = 6;
constexpr u8 kValueColumn = 18;
constexpr u8 kNewPageColumn = 26;
constexpr u8 kHintColumn = 22;
constexpr u8 kBandAttr = 0x7F;
constexpr u8 kBandWidth = 32;
constexpr u8 kMapColumn = 45;
constexpr u8 kMapWidth = 9;
constexpr u8 kMapRow = 30;

// The choice strings consist of equal cells, dashes first, 17 characters wide in this one. The
// width is passed along when drawing, so new wording must keep the padding.
constexpr const char* kBaseChoices = "----------------- 0: Masters+XFs   1: Parts+TC+XFs ";
constexpr const char* kYesNoChoices = "-------- 0: NO   1: YES ";
constexpr const char* kScrollChoices = "------------- 0: ENABLED   1: DISABLED ";
constexpr const char* kStoredChoices = "------------------- 0: NO              1: YES(calculate) ";

u8 Monitors() { return Load8(kMonitorConfigCount); }
u8 BaseScreens() { return Load8(kMonitorConfigBaseScreens); }
u8 AuxFix() { return Load8(kMonitorConfigAuxFix); }
// These two limits repeat those in NormaliseMonitorConfig and must change together with them.
int MaxBaseScreens() { return std::max(1, Monitors() - 1); }
int MaxAuxFix() { return std::max(0, Monitors() - BaseScreens() - 1); }
bool HasNewPageColumn(i16 row) { return row == kChannelsRow || row == kFixturesRow; }

void ApplyMonitorConfig() {
  SetupCursor.row = std::clamp<i16>(SetupCursor.row, 0, kLastRow);
  const i16 lastColumn = HasNewPageColumn(SetupCursor.row) ? 1 : 0;
  SetupCursor.column = std::clamp<i16>(SetupCursor.column, 0, lastColumn);
  NormaliseMonitorConfig();
  LayoutChannelRows();
}

// The column step looks at the row already moved. A row step alone can leave column 1 on a row
// without NEW PAGE, which ApplyMonitorConfig then cuts to 0.
void MoveMonitorsCursor(i8 rowStep, i8 columnStep) {
  if (rowStep != 0) SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, kLastRow + 1);
  if (columnStep != 0) {
    SetupCursor.column = HasNewPageColumn(SetupCursor.row)
                             ? WrapSetupStep(SetupCursor.column, columnStep, 2)
                             : 0;
  }
}

bool PickMonitorsRow(u8 column, u8 row) {
  // Last screen row of cursor rows 0..8; anything lower is row 9. Screen row 10 is past 8 and
  // within 14, so it picks row 4, base screen 3.
  static constexpr u8 kBandEnds[kLastRow] = {3, 5, 7, 8, 14, 17, 22, 24, 28};
  i16 cursor = kLastRow;
  for (i16 i = 0; i < kLastRow; ++i) {
    if (row <= kBandEnds[i]) {
      cursor = i;
      break;
    }
  }
  SetupCursor.row = cursor;
  SetupCursor.column = column >= 24 ? 1 : 0;
  return true;
}

// The two section orders stay different: taking the other's order hands it the old one.
void SetOrder(u32 own, u32 other, u8 order) {
  const u8 old = Load8(own);
  Store8(own, order);
  // With channels at 0 and fixtures at 1, giving channels 1 hands fixtures 0.
  if (Load8(other) == order) Store8(other, old);
}

// Rows 2..4 stand for base screens 1..3. The value is in tenths, so 0 and 10 pass while a typed
// 0.5, which is 5, is dropped, as is a base screen beyond the configured count.
void ApplyBaseConfig(i16 row, i32 tenths) {
  const int baseScreen = row - 1;
  if ((tenths != 0 && tenths != 10) || baseScreen > BaseScreens()) return;
  const u8 panel = static_cast<u8>(tenths / 10);
  Store8(kMonitorConfigBase + static_cast<u32>(baseScreen - 1), panel);
  if (baseScreen != 1) return;
  // The chosen panel's output screen becomes the one EXIT returns to.
  SetScreen(panel, 0);
  SetScreen(kMonitorsScreen, 0);
  // The screen was just opened again, so the cursor is put back on base screen 1's row.
  SetupCursor.row = 2;
}

// The command is finished before typed is tested, so it ends even without a number. A number that
// does not fit changes no setting, but still counts as handled and posts a full redraw.
u8 EditMonitorsSetting() {
  i32 v = 0;
  const u8 typed = ReadNumberToken(nullptr, &v);
  FinishCommand();
  if (typed == 0) return kApplyNothingTyped;
  const i32 n = v / 10;
  // Compares the tenths, because a typed 0.5 gives n = 0 and would otherwise pass as choice 0.
  const bool choice = v == 0 || v == 10;
  switch (SetupCursor.row) {
    case 0:
      if (n >= 1 && n <= g_AvailableMonitors) Store8(kMonitorConfigCount, static_cast<u8>(n));
      break;
    case 1:
      if (n >= 1 && n <= MaxBaseScreens()) Store8(kMonitorConfigBaseScreens, static_cast<u8>(n));
      break;
    case 2:
    case 3:
    case 4:
      ApplyBaseConfig(SetupCursor.row, v);
      break;
    case kChannelsRow:
    case kFixturesRow: {
      const bool channels = SetupCursor.row == kChannelsRow;
      if (SetupCursor.column == 0) {
        if (n == 1 || n == 2) {
          SetOrder(channels ? kMonitorConfigChannelsOrder : kMonitorConfigFixturesOrder,
                   channels ? kMonitorConfigFixturesOrder : kMonitorConfigChannelsOrder,
                   static_cast<u8>(n - 1));
        }
      } else if (choice) {
        Store8(channels ? kMonitorConfigChannelsNewPage : kMonitorConfigFixturesNewPage,
               static_cast<u8>(n));
      }
      break;
    }
    case 7:
      if (n >= 0 && n <= MaxAuxFix()) Store8(kMonitorConfigAuxFix, static_cast<u8>(n));
      break;
    case 8:
      // The stored flag is the reverse of the list, where 0 is ENABLED: typed 0 stores 1 and typed
      // 1 stores 0.
      if (choice) Store8(kMonitorConfigAutoScroll, n == 0 ? 1 : 0);
      break;
    default:
      if (choice) Store8(kMonitorConfigOnlyStored, static_cast<u8>(n));
      // Runs even if the setting stays the same, so typing 1 again recalculates the list.
      BuildUsedChannelList();
      LayoutChannelRows();
      break;
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  return kApplyHandled;
}

constexpr SetupScreenRoutines kMonitorsRoutines = SetupRoutines(
    EditMonitorsSetting, ApplyMonitorConfig, MoveMonitorsCursor, PickMonitorsRow, kLastRow + 1, 2);

void DrawBand(u8 row, const char* title) {
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 1), 1, kBandAttr, kBandWidth);
  PutText(kMainTextScreen, TextCell(row, 12), title);
}

void HintFrom(u8 row) {
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, kHintColumn), 1, SetupHintAttr(),
           kTextColumns - kHintColumn);
}

const char* YesNo(u32 offset) { return Load8(offset) != 0 ? "YES" : "NO "; }

// Draws the monitors from left to right as base screens, aux fix, then aux. Four monitors with two
// base screens and one aux fix give Base1, Base2, AuxFix, Aux.
void DrawMonitorMap() {
  const u8 m = Monitors();
  const u8 b = BaseScreens();
  const u8 a = AuxFix();
  for (u8 i = 1; i <= m; ++i) {
    const u32 column = kMapColumn + kMapWidth * (i - 1u);
    PrintAt(kMainTextScreen, TextCell(kMapRow, column), "MON%u", static_cast<unsigned>(i));
    PutText(kMainTextScreen, TextCell(kMapRow + 1, column), "-------");
    PutText(kMainTextScreen, TextCell(kMapRow + 3, column), "-------");
    if (i <= b) {
      PrintAt(kMainTextScreen, TextCell(kMapRow + 2, column), "Base%u", static_cast<unsigned>(i));
    } else {
      PutText(kMainTextScreen, TextCell(kMapRow + 2, column), i <= b + a ? "AuxFix" : "Aux");
    }
  }
}

void DrawMonitorsCursorField() {
  const i16 row = SetupCursor.row;
  switch (row) {
    case 0:
      DrawNumberEntry(kValueColumn, 2, 1);
      break;
    case 1:
      DrawNumberEntry(kValueColumn, 4, 1);
      break;
    case 2:
    case 3:
    case 4:
      DrawSetupChoiceList(kBaseChoices, 17, kValueColumn, static_cast<u8>(row + 5), 12);
      break;
    case kChannelsRow:
    case kFixturesRow:
      if (SetupCursor.column == 0) {
        DrawNumberEntry(kValueColumn, static_cast<u8>(row + 12), 1);
      } else {
        DrawSetupChoiceList(kYesNoChoices, 8, kNewPageColumn, static_cast<u8>(row + 12), 3);
      }
      break;
    case 7:
      DrawNumberEntry(kValueColumn, 23, 1);
      break;
    case 8:
      DrawSetupChoiceList(kScrollChoices, 13, kValueColumn, 25, 8);
      break;
    default:
      DrawSetupChoiceList(kStoredChoices, 19, kValueColumn, 29, 3);
      break;
  }
}

}  // namespace

void InitMonitorsScreen(i16 parameter) { InstallSetupScreen(&kMonitorsRoutines, parameter); }

void DrawMonitorsScreen() {
  BeginSetupDraw("Monitors Configuration", kMsgValueHint);
  const u8 m = Monitors();
  PrintAt(kMainTextScreen, TextCell(2, 1), "Monitors.........%u   (1, ... %u)",
          static_cast<unsigned>(m), static_cast<unsigned>(g_AvailableMonitors));
  PrintAt(kMainTextScreen, TextCell(4, 1), "Base Screens.....%u   (1, ... %u)",
          static_cast<unsigned>(BaseScreens()), static_cast<unsigned>(MaxBaseScreens()));
  HintFrom(2);
  HintFrom(4);

  DrawBand(6, "Base Config");
  static constexpr const char* kPanels[2] = {"Masters+XFs", "Parts+TC+XFs"};
  for (u8 i = 0; i < 3; ++i) {
    PrintAt(kMainTextScreen, TextCell(7u + i, 1), "Base%u............", i + 1u);
    if (i >= BaseScreens()) continue;
    // A stored panel above 1 is shown as x's instead of reading past kPanels.
    const u8 panel = Load8(kMonitorConfigBase + i);
    PutText(kMainTextScreen, TextCell(7u + i, kValueColumn),
            panel < 2 ? kPanels[panel] : "xxxxxxxxxxxx");
  }

  DrawBand(15, "Aux Config");
  PutText(kMainTextScreen, TextCell(16, 1), "               ORDER   NEW PAGE");
  PrintAt(kMainTextScreen, TextCell(17, 1), "Channels.........%u       %s",
          Load8(kMonitorConfigChannelsOrder) + 1u, YesNo(kMonitorConfigChannelsNewPage));
  PrintAt(kMainTextScreen, TextCell(18, 1), "Fixtures.........%u       %s",
          Load8(kMonitorConfigFixturesOrder) + 1u, YesNo(kMonitorConfigFixturesNewPage));
  PrintAt(kMainTextScreen, TextCell(23, 1), "Aux Fix..........%u   (0, ... %u)",
          static_cast<unsigned>(AuxFix()), static_cast<unsigned>(MaxAuxFix()));
  HintFrom(23);
  PrintAt(kMainTextScreen, TextCell(25, 1), "Auto Scroll......%s",
          Load8(kMonitorConfigAutoScroll) != 0 ? "ENABLED" : "DISABLED");
  PrintAt(kMainTextScreen, TextCell(29, 1), "Only Stored Chs..%s",
          Load8(kMonitorConfigOnlyStored) != 0 ? "YES" : "NO");
  DrawMonitorMap();
  DrawMonitorsCursorField();
}

}  // namespace zn
