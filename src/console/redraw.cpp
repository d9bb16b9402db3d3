/*
 * Turns changes of stored objects into redraw requests and carries those requests out on the text
 * screens. An update event reaches UpdateEvent, which compares the change with what the current
 * screen and the output monitors show and posts redraw bits or a bank redraw to RedrawQueue. The
 * posted redraw comes back through DispatchUpdateEvent to RedrawScreens. That pass draws the
 * current screen, then the output monitors, the status rows, the command band, the message line,
 * the popup and the notice boxes, and repaints the monitors after that. The order matters, because
 * later parts write over earlier ones in the same text screens.
 */
#include "console/redraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command_state.h"
#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "console/hot_spots.h"
#include "console/panel_link.h"
#include "core/events.h"
#include "core/heap.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/time_learn.h"
#include "network/network.h"
#include "platform/clock.h"
#include "platform/window_link.h"
#include "screens/screen_services.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "screens/list_window_strip.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kStatusRows = 3;
constexpr u8 kDimmedForeground = 0x08;
// TimeLearnState values from this one up have no learned time to show, so DrawClockField keeps the
// clock on display for them.
constexpr u8 kLearnNothingYet = 52;

// Posts instead of drawing, so the caller does not wait for a repaint; the event later reaches
// RedrawScreens through DispatchUpdateEvent. The bits tell that pass which areas to draw, while
// the bank redraw carries none.
void Redraw(u8 bits) { PostEventOr(RedrawQueue, kRedrawEvent, bits); }
void BankLines() { PostEventSet(RedrawQueue, kBankRedrawEvent, 0); }

u8 Screen() { return CurrentScreen(); }

bool OnScreen(std::initializer_list<u8> screens) {
  const u8 current = Screen();
  for (u8 s : screens) {
    if (s == current) return true;
  }
  return false;
}

// The monitor layout of the settings, brought into range.
struct MonitorLayout {
  u8 monitors;  // 1..4
  u8 base;      // monitors that show a base screen panel, 1..3
  u8 aux;       // monitors with fixed channel pages
  u8 panel2;    // 0 masters, 1 parts
  u8 panel3;
};

// Read from the settings on every call, so a changed setup counts from the next redraw on. Stored
// values out of range are pulled to the nearest limit: a base of 0 becomes 1 and a base of 7
// becomes 3. Any non-zero panel choice counts as 1.
MonitorLayout Layout() {
  MonitorLayout l{};
  l.monitors = std::clamp<u8>(MonitorCount(), 1, 4);
  l.base = std::clamp<u8>(Load8(kSettingBaseScreens), 1, 3);
  l.aux = std::min<u8>(Load8(kSettingAuxFixtureMonitors), 3);
  l.panel2 = Load8(kSettingBase2Panel) == 0 ? 0 : 1;
  l.panel3 = Load8(kSettingBase3Panel) == 0 ? 0 : 1;
  return l;
}

// Whether an output monitor shows the panel (0 masters, 1 parts and time code).
bool MonitorShowsPanel(u8 panel) {
  // The settings can ask for more panels than there are monitors. With 2 monitors, base 3, panel2
  // 0 and panel3 1, panel 0 is found but panel 1 is not, because text screen 3 reaches no monitor.
  const MonitorLayout l = Layout();
  if (l.monitors < 2 || l.base < 2) return false;
  if (l.panel2 == panel) return true;
  return l.base > 2 && l.monitors > 2 && l.panel3 == panel;
}

// With more than one monitor the cue display counts as visible whatever screen is current.
bool CueDisplayVisible() { return Screen() <= kPartsBaseScreen || MonitorCount() > 1; }

// The loop LED tells whether crossfader X runs a loop: blinking in a nested loop.
void ShowLoopLed() {
  // The counter at offset 4 belongs to the nested loop and is tested first, so blinking wins when
  // both counters are running.
  const u32 loops = CrossfaderOffset(0) + kPlayerLoopCountersField;
  u8 state = kLedOff;
  if (Load16(loops + 4) != 0) {
    state = kLedBlink;
  } else if (Load16(loops) != 0) {
    state = kLedOn;
  }
  SetKeyLed(kCrossfaderLoopLed, state);
}

// Picks a small redraw that covers the change. Where the changed object shows in an area of its
// own, just the bits of that area are posted; otherwise a full redraw is posted, and then only if
// the current screen is in the list of the case. A screen that starts to show a kind of object has
// to be added to that list, or it keeps old data until something else redraws it. The bank lines
// are requested whether or not anything else is.
void UpdateEvent(u8 index) {
  const bool visible = OutputVisible();
  switch (index) {
    case EventIndex(kPaletteUpdateEvent):
      if (visible) {
        Redraw(kRedrawStatus);
      } else if (OnScreen({kPaletteListViewScreen, kPaletteContentsViewScreen, kPaletteListScreen,
                           kFixtureUsesScreen})) {
        Redraw(kRedrawAll);
      }
      BankLines();
      break;
    case EventIndex(kShapeUpdateEvent):
      if (visible) {
        Redraw(kRedrawMarks);
      } else if (OnScreen({kShapeEditorScreen, kPlaybackShapesScreen, kShapeListScreen})) {
        Redraw(kRedrawAll);
      }
      BankLines();
      break;
    case EventIndex(kCueUpdateEvent):
      // With several monitors this branch is taken even while a cue list is the current screen.
      // The list is still refreshed, because its draw function in the screen table ignores the
      // bits and draws the whole screen.
      if (CueDisplayVisible()) {
        Redraw(kRedrawTimeCode | kRedrawCrossfaders);
      } else if (OnScreen({kCueListViewScreen, kCueContentsViewScreen, kCueListScreen,
                           kChannelUsesScreen, kFixtureUsesScreen, kTimeCodeScreen})) {
        Redraw(kRedrawAll);
      }
      break;
    case EventIndex(kGroupUpdateEvent):
      if (visible) {
        Redraw(kRedrawStatus);
      } else if (OnScreen({kGroupListViewScreen, kGroupContentsViewScreen, kGroupListScreen,
                           kChannelUsesScreen, kFixtureUsesScreen})) {
        Redraw(kRedrawAll);
      }
      BankLines();
      break;
    case EventIndex(kEffectUpdateEvent):
      if (OnScreen({kEffectListViewScreen, kEffectContentsViewScreen, kEffectListScreen,
                    kEffectStepsScreen, kChannelUsesScreen})) {
        Redraw(kRedrawAll);
      }
      break;
    case EventIndex(kPageUpdateEvent):
      if (OnScreen({kPageListViewScreen, kPageContentsViewScreen, kPageListScreen, kPageEditScreen,
                    kChannelUsesScreen})) {
        Redraw(kRedrawAll);
      }
      break;
    case EventIndex(kMacroUpdateEvent):
      if (visible) {
        Redraw(kRedrawStatus);
      } else if (OnScreen({kMacroListViewScreen, kMacroContentsViewScreen, kMacroListScreen,
                           kMacroKeysScreen})) {
        Redraw(kRedrawAll);
      }
      BankLines();
      break;
    case EventIndex(kMasterUpdateEvent):
      if (Screen() == kMastersBaseScreen || MonitorShowsPanel(0)) {
        Redraw(kRedrawMasters);
      } else if (OnScreen({kMastersViewScreen, kMasterContentsScreen, kMastersScreen,
                           kChannelUsesScreen, kPlaybackShapesScreen})) {
        Redraw(kRedrawAll);
      }
      break;
    case EventIndex(kCrossfaderUpdateEvent):
      // The LED follows the loop counters on each crossfader update, also when no screen shows the
      // crossfaders and nothing is posted.
      ShowLoopLed();
      if (CueDisplayVisible()) {
        Redraw(kRedrawCrossfaders);
      } else if (OnScreen({kCueListScreen, kPlaybackShapesScreen})) {
        Redraw(kRedrawAll);
      }
      break;
    case EventIndex(kTimeCodeUpdateEvent):
      TimeCodeRedraw();
      break;
    case EventIndex(kPatchUpdateEvent):
      if (OnScreen({kPatchScreen, kFixturesPatchScreen})) Redraw(kRedrawAll);
      break;
    case EventIndex(kEditorUpdateEvent):
      if (visible) {
        Redraw(kRedrawStatus | kRedrawMarks);
      } else if (OnScreen({kShapeEditorScreen, kPlaybackShapesScreen})) {
        Redraw(kRedrawAll);
      }
      BankLines();
      break;
    case EventIndex(kModesUpdateEvent):
      if (visible) Redraw(kRedrawStatus);
      break;
    case EventIndex(kMemoryEvent):
      // Holes close one per idle pass (the memory queue is served last), so deleting
      // objects never stalls a command.
      if (CompactHeapOnce(kHeapControlOffset)) {
        // The event posts itself again for as long as CompactHeapOnce reports work. The first pass
        // that finds none redraws the status line instead, which brings its free-memory figure and
        // the highlight for holes up to date.
        PostEventSet(MemoryQueue, kMemoryEvent, 0);
      } else if (visible) {
        Redraw(kRedrawStatus);
      }
      break;
    case EventIndex(kBankRedrawEvent):
      DrawBankLines();
      break;
    default:
      break;
  }
}

// ---- Status line and bank rows -----------------------------------------------------------

constexpr const char* kBankModeNames[9] = {"",    "Macro", "Group", "POS", "DIM",
                                           "COL", "GOB",   "BEAM",  "XTRA"};
constexpr u8 kBankModeMark = 0x1a;
// Indexed by ColourScheme(), which therefore has to stay within 0 to 2.
constexpr u8 kSchemeRed[3] = {0xF4, 0x8C, 0x0C};

// Keeps the background in the high four bits and replaces the foreground in the low four: 0x1F
// becomes 0x18.
u8 Dimmed(u8 attr) { return static_cast<u8>((attr & 0xf0) | kDimmedForeground); }

void PutField(u8 screen, u32 column, const char* text, u8 attr) {
  PutTextAttr(screen, TextCell(0, column), text, attr);
}

// The mode the bank keys follow; in Auto mode the kind shown.
u8 ShownBankMode() { return BankKindInForce(); }

// In mode 1 the fader spans 0 to 200 percent, and adding 127 before the division rounds to the
// nearest value: level 255 gives 200, level 128 gives 100. Mode 2 reports a fixed 100 whatever the
// level is, which also keeps the field in the status line from being highlighted.
u8 GmPercent() {
  switch (GmMode()) {
    case 1:
      return static_cast<u8>(std::min<u32>(200, (u32{GrandMasterLevel} * 200 + 127) / 255));
    case 2:
      return 100;
    default:
      return LevelToPercent(GrandMasterLevel);
  }
}

// Lower case stands for palettes, upper case for cues and groups; a token outside this list shows
// as a question mark.
char ObjectLetter(u16 token) {
  switch (token) {
    case kTokenPosPalette:
      return 'p';
    case kTokenDimPalette:
      return 'd';
    case kTokenColPalette:
      return 'c';
    case kTokenGobPalette:
      return 'g';
    case kTokenBeamPalette:
      return 'b';
    case kTokenXtraPalette:
      return 'x';
    case kListCues:
      return 'Q';
    case kListGroups:
      return 'G';
    default:
      return '?';
  }
}

void DrawModifyField(u8 s, u8 band) {
  if (ExamFlag != 0) PutField(s, 40, "e", band);
  if (UpdateTarget.token == 0) return;
  char text[32];
  // A range of cues or groups has no single number to show, so it is named by its kind. A range of
  // palettes falls to the other branch and shows its start number.
  if (UpdateTarget.endNumber != UpdateTarget.startNumber &&
      (UpdateTarget.token == kListCues || UpdateTarget.token == kListGroups)) {
    std::snprintf(text, sizeof text, "Mdfy %s", UpdateTarget.token == kListCues ? "CUEs" : "GRPs");
  } else {
    char number[kFieldTextSize];
    FormatTenths(number, sizeof number, UpdateTarget.startNumber, false);
    std::snprintf(text, sizeof text, "Mdfy %c%s", ObjectLetter(UpdateTarget.token), number);
  }
  // The field starts at column 41 and the macro field at 52, so ten characters leave one blank
  // cell between them.
  text[10] = 0;
  PutField(s, 41, text, kAttrHighlight);
}

void DrawClockField(u8 s, u8 band) {
  char text[32];
  // A running time learn takes over the clock's cells, so both texts have to fit the 8 cells from
  // column 72. The learned time is cut to that length below.
  if (TimeLearnActive != 0 && TimeLearnState < kLearnNothingYet) {
    char time[kFieldTextSize] = "";
    FormatTime(time, sizeof time, static_cast<u16>(TimeLearnCounter / 2), true);
    std::snprintf(text, sizeof text, "LNtM%s", time);
    text[8] = 0;
    PutField(s, 72, text, kAttrHighlight);
    return;
  }
  // The remainders hold each part to two digits, which keeps the text at exactly 8 characters.
  const LocalTime now = GetLocalTime();
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.hour % 100u, now.minute % 100u,
                now.second % 100u);
  PutField(s, 72, text, band);
}

// Ten keys fill two rows of five cells, 16 columns each: key 7 lands in row 2 at column 32. The
// mode counts from 1 here, while BankBase takes an index from 0, so a mode of 0 must not reach
// this function.
void DrawBankCell(u8 s, u32 key, u8 mode) {
  const u32 row = 1 + key / 5;
  const u32 column = (key % 5) * 16;
  const u8 body = BodyAttr();
  FillRows(s, kAttrPlane, TextCell(row, column), 1, body, 16);
  // Keys are numbered from 0 but labelled 1 to 9 and then 0, so key 9 shows the digit 0.
  const char digit[2] = {static_cast<char>('0' + (key + 1) % 10), 0};
  PutTextAttr(s, TextCell(row, column), digit, kAttrHighlight);
  // Record numbers are in tenths, so neighbouring keys lie 10 apart: with a base of 0, key 0
  // stands for 10, which is number 1, and key 9 for 100, which is number 10.
  const u16 number = static_cast<u16>(BankBase(mode - 1u) + 10 * (key + 1));
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, number, true);
  PutText(s, TextCell(row, column + 1), text);
  if (mode == 1) {
    const u32 macro = FindRecord(kMacroTableOffset, kFindExact, number);
    if (macro != 0) {
      // The stored name is copied as 12 bytes without relying on a terminator; the thirteenth byte
      // stays zero. Ten cells are left for it, since the name starts 6 columns into a cell of 16.
      char name[13] = {};
      for (u32 i = 0; i < 12; ++i) name[i] = static_cast<char>(Load8(macro + kMacroTextField + i));
      PutTextFieldN(s, TextCell(row, column + 6), name, 12, 10);
    }
  }
}

// A box of 5 rows and 30 cells with a frame and one or two centred lines of text.
void DrawNoticeBox(u8 s, const char* line1, const char* line2) {
  constexpr u32 kTop = 15;
  constexpr u32 kLeft = 25;
  constexpr u32 kWidth = 30;
  for (u32 r = 0; r < 5; ++r) {
    const u32 cell = TextCell(kTop + r, kLeft);
    FillRows(s, kCharPlane, cell, 1, ' ', kWidth);
    FillRows(s, kAttrPlane, cell, 1, kAttrHighlight, kWidth);
    // The first and last rows carry corners joined by a horizontal line, the three rows between
    // carry the two side pieces.
    const bool edge = r == 0 || r == 4;
    SetTextChar(s, cell, edge ? (r == 0 ? 0xc9 : 0xc8) : 0xba);
    SetTextChar(s, cell + kWidth - 1, edge ? (r == 0 ? 0xbb : 0xbc) : 0xba);
    if (edge) FillRows(s, kCharPlane, cell + 1, 1, 0xcd, kWidth - 2);
  }
  const char* lines[2] = {line1, line2};
  for (u32 i = 0; i < 2; ++i) {
    if (lines[i] == nullptr) continue;
    const u32 length = static_cast<u32>(std::strlen(lines[i]));
    // The 26 characters of the take-control text give (30 - 26) / 2 = 2 and start at column 27. A
    // text as wide as the box or wider starts at its left edge, which keeps the unsigned
    // subtraction from wrapping.
    const u32 column = kLeft + (length < kWidth ? (kWidth - length) / 2 : 0);
    PutText(s, TextCell(kTop + 1 + i, column), lines[i]);
  }
}

// ---- The redraw --------------------------------------------------------------------------

void DrawOutputMonitors(u8 bits) {
  // Deals out text screens 2 to 4, counted from 1 here: panels come first, then fixed channel
  // pages, then the current channel row and the rows after it. With base 1, no fixed pages and 4
  // monitors, a current row of 3 puts rows 3, 4 and 5 on the three screens. Some screens are drawn
  // even without a monitor to show them; Repaint sends out those that have one.
  const MonitorLayout l = Layout();
  const i16 current = GetChannelViewRow();
  auto panel = [&](u8 textScreen, u8 choice) {
    if (choice == 0) {
      DrawMastersPanel(textScreen, bits);
    } else {
      DrawPartsPanel(textScreen, bits);
    }
  };
  if (l.base > 2) {
    panel(2, l.panel2);
    panel(3, l.panel3);
    DrawChannelRows(4, bits, current);
  } else if (l.base == 2) {
    panel(2, l.panel2);
    if (l.aux > 0) {
      DrawChannelRows(3, bits, 1);
      DrawChannelRows(4, bits, current);
    } else {
      DrawChannelRows(3, bits, current);
      if (l.monitors == 4) DrawChannelRows(4, bits, static_cast<i16>(current + 1));
    }
  } else if (l.aux > 1) {
    DrawChannelRows(2, bits, 1);
    DrawChannelRows(3, bits, 2);
    DrawChannelRows(4, bits, current);
  } else if (l.aux == 1) {
    DrawChannelRows(2, bits, 1);
    DrawChannelRows(3, bits, current);
    if (l.monitors == 4) DrawChannelRows(4, bits, static_cast<i16>(current + 1));
  } else {
    DrawChannelRows(2, bits, current);
    if (l.monitors >= 3) DrawChannelRows(3, bits, static_cast<i16>(current + 1));
    if (l.monitors == 4) DrawChannelRows(4, bits, static_cast<i16>(current + 2));
  }
}

// Draws the status line and bank rows once, on text screen 2, and copies all three rows to screens
// 3 and 4. It has to run after DrawOutputMonitors so that these rows end up on top.
void DrawSharedStatus() {
  DrawStatusLine();
  DrawBankRows();
  CopyScreenRows(kTextScreen2, kTextScreen3, 0, kStatusRows);
  CopyScreenRows(kTextScreen2, kTextScreen4, 0, kStatusRows);
  if (Screen() <= kPartsBaseScreen) {
    // A base screen takes just the status line, because the bank rows are not part of it; an open
    // list window then adds its own information.
    CopyScreenRows(kTextScreen2, kMainTextScreen, 0, 1);
    if (ListWindow.state != kListWindowClosed) DrawListWindowInfo();
  }
}

// Runs after the other drawing so that the boxes cover what lies beneath. Roles 2 and 3 get the
// prompt on every text screen, role 4 a notice on the two network screens alone.
void DrawTakeControl() {
  const u8 role = NetworkRole.load(std::memory_order_relaxed);
  if (role == 2 || role == 3) {
    for (u8 s = 0; s < kTextScreenCount; ++s)
      DrawNoticeBox(s, "Push ENTER to take control", nullptr);
  } else if (role == 4 && OnScreen({kNodeConfigScreen, kEthernetScreen})) {
    ShowMenuNotOperative();
  }
}

void Repaint() {
  RepaintMonitor();
  void (*const others[3])() = {RepaintMonitor2, RepaintMonitor3, RepaintMonitor4};
  const u8 monitors = std::clamp<u8>(MonitorCount(), 1, 4);
  for (u8 m = 1; m < monitors; ++m) {
    // The command band and the row below it exist only on the main text screen, so they are copied
    // to the other monitors before each of those is repainted. Index m stands for monitor m + 1,
    // and others starts at monitor 2, hence m - 1.
    CopyScreenRows(kMainTextScreen, m, kCommandBandRow, 2);
    others[m - 1]();
  }
}

void ShowPointer() {
  // The pointer is shown only while a screen or a popup has a mouse hook. Otherwise it is sent to
  // 255, 255, a position outside the text screen.
  const bool hooked = g_ScreenHooks.MouseHook != nullptr || g_ScreenHooks.PopupMouseHook != nullptr;
  if (hooked && g_Mouse.pointerShown != 0) {
    SetMonitorCursor(g_Mouse.column, g_Mouse.row);
  } else {
    SetMonitorCursor(255, 255);
  }
}

}  // namespace

void TimeCodeRedraw() {
  // Both tests can hold at once: the time code screen on the main monitor and the parts panel on
  // another one. Each then posts its own request.
  if (Screen() == kPartsBaseScreen || MonitorShowsPanel(1)) Redraw(kRedrawTimeCode);
  if (Screen() == kTimeCodeScreen) Redraw(kRedrawAll);
}

void DispatchUpdateEvent(u16 code, u8 value) {
  const u8 index = EventIndex(code);
  // The redraw event is the one that carries its work in value; for the update events the index
  // alone decides.
  if (index == EventIndex(kRedrawEvent)) {
    RedrawScreens(value);
  } else {
    UpdateEvent(index);
  }
}

void ShowMenuNotOperative() {
  DrawNoticeBox(kMainTextScreen, "  Menu not operative", "Control from the Master");
}

void DrawStatusLine() {
  const u8 s = kTextScreen2;
  const u8 band = BandAttr();
  FillRows(s, kCharPlane, TextCell(0, 0), 1, ' ', kTextColumns);
  FillRows(s, kAttrPlane, TextCell(0, 0), 1, band, kTextColumns);

  const u8 mode = ShownBankMode();
  const char mark[2] = {static_cast<char>(kBankModeMark), 0};
  PutField(s, 0, mark, band);
  // In Auto mode, where BankMode() is 0, the name is drawn in the scheme's red to tell a followed
  // kind from one chosen by hand.
  PutField(s, 1, kBankModeNames[mode], BankMode() == 0 ? kSchemeRed[ColourScheme()] : band);

  char text[40];
  const u8 percent = GmPercent();
  std::snprintf(text, sizeof text, "GM%c%3u", GmMode() == 1 ? '\xfd' : ' ', percent % 1000u);
  PutField(s, 7, text, percent != 100 ? kAttrHighlight : band);
  // An active blackout is highlighted even if blackout is disabled as well; dimming applies only
  // when it is disabled and not active.
  PutField(
      s, 14, "BO",
      BlackoutActive() != 0 ? kAttrHighlight : (BlackoutDisabled() != 0 ? Dimmed(band) : band));
  const bool blind = GetKeyLed(kBlindLed) != 0;
  PutField(s, 25, blind ? "Blind" : "Stage", blind ? kAttrHighlight : band);
  PutField(s, 31, "Q", band);

  char cue[kFieldTextSize];
  FormatTenths(cue, sizeof cue, NextRecordNumber(kCueTableOffset), true);
  PutField(s, 32, cue, band);
  const u16 timing = Load16(kDefaultTimingOffset);
  std::snprintf(text, sizeof text, "T%u", timing % 10u);
  PutField(s, 36, text, timing == 0 ? Dimmed(band) : band);
  if (UserPageEmpty == 0) PutField(s, 39, "@", kAttrHighlight);
  DrawModifyField(s, band);

  if (MacroRecording != 0) {
    PutField(s, 52, "RecMac", kAttrHighlight);
  } else {
    PutField(s, 52, ShapeBase() == 1 ? "~" : "-", band);
  }
  if (RemoteKind() == kRemoteHandheld) {
    std::snprintf(text, sizeof text, "RMT %u", RemoteId() % 1000u);
  } else if (RemoteKind() == kRemotePocketPc) {
    std::snprintf(text, sizeof text, "POCKTpc");
  } else {
    text[0] = 0;
  }
  // The field starts at column 59 and the memory figure at 67, so at most seven characters are
  // kept.
  text[7] = 0;
  PutField(s, 59, text, RemoteControlActive != 0 ? kAttrHighlight : band);
  std::snprintf(text, sizeof text, "%2u%%", HeapFreePercent(kHeapControlOffset) % 100u);
  PutField(s, 67, text, HeapHasHoles(kHeapControlOffset) ? kAttrHighlight : band);
  const char tc[2] = {'\x0e', 0};
  PutField(s, 71, tc, Load8(kTimeCodeStateOffset) != 0 ? kAttrHighlight : band);
  DrawClockField(s, band);
}

// Clears both rows before the cells are drawn, since a shorter number or a missing macro name
// would otherwise leave old characters standing.
void DrawBankRows() {
  const u8 s = kTextScreen2;
  FillRows(s, kCharPlane, TextCell(1, 0), 2, ' ', kTextColumns);
  FillRows(s, kAttrPlane, TextCell(1, 0), 2, BodyAttr(), kTextColumns);
  const u8 mode = ShownBankMode();
  for (u32 key = 0; key < 10; ++key) DrawBankCell(s, key, mode);
}

void DrawCommandBand() {
  const u8 s = kMainTextScreen;
  const u32 row = TextCell(kCommandBandRow, 0);
  const u8 band = BandAttr();
  FillRows(s, kCharPlane, row, 1, ' ', kTextColumns);
  FillRows(s, kAttrPlane, row, 1, band, kTextColumns);
  const u8 role = NetworkRole.load(std::memory_order_relaxed);
  // Outside a session (role state 5) both cells of the session mark stay blank.
  if (role < 5) {
    SetTextChar(s, row, static_cast<u8>("MMMFF"[role]));
    SetTextChar(s, row + 1, CheckSessionMembersOnline() != 0 ? kGlyphNetUp : kGlyphNetDown);
  }

  const u8 stepping = StepWithinSelectionSet();
  // The two key LEDs are refreshed along with the band, so a change of either mode must request a
  // command band redraw to reach its LED.
  SetKeyLed(kStepWithinSelectionLed, stepping != 0 ? kLedOn : kLedOff);
  SetKeyLed(kCrossfaderRateLed, CrossfaderWheelMode != 0 ? kLedOn : kLedOff);
  const char* prompt = "channel";
  switch (NumberObjectToken()) {
    case kTokenFixture:
      prompt = "fixture";
      break;
    case kTokenCue:
      prompt = "cue";
      break;
    case kTokenGroup:
      prompt = "group";
      break;
    default:
      break;
  }
  std::string text = prompt;
  text += static_cast<char>(kGlyphPrompt);
  const u32 promptLength = static_cast<u32>(text.size());
  char tokens[kCommandLineSize];
  CommandLineText(tokens, sizeof tokens);
  text += tokens;
  // The end of a long command stays visible.
  constexpr u32 kVisible = kTextColumns - 2;
  // Two cells go to the session mark. With 80 columns, 78 stay for the text, so a text of 90
  // characters is shown from character 12 on.
  u32 first = 0;
  if (text.size() > kVisible) first = static_cast<u32>(text.size() - kVisible);
  PutTextFieldN(s, row + 2, text.c_str() + first, static_cast<u32>(text.size() - first), kVisible);
  // Highlights what is left of the prompt. "channel" and its glyph take 8 cells; with first at 3
  // five of them are coloured, and from 8 on the prompt has scrolled away and the subtraction
  // would wrap.
  if (stepping != 0 && first < promptLength) {
    FillRows(s, kAttrPlane, row + 2, 1, kAttrHighlight, promptLength - first);
  }
}

void DrawMessageLine() {
  const u8 s = kMainTextScreen;
  const u32 row = TextCell(kMessageRow, 0);
  if (g_Messages.line[0] != 0) {
    // The message blinks with the error beeps: the bottom-line colour between them.
    const bool between = g_Beeper.timer != 0 && g_Beeper.toneOn == 0 && g_Beeper.feedbackMark == 0;
    PutTextFieldN(s, row, g_Messages.line, kMessageLineSize, kTextColumns);
    FillRows(s, kAttrPlane, row, 1, between ? BodyAttr() : kAttrHighlight, kTextColumns);
    return;
  }
  // Without a message, screens other than the base screens keep this row for themselves.
  if (Screen() > kPartsBaseScreen) return;
  FillRows(s, kCharPlane, row, 1, ' ', kTextColumns);
  FillRows(s, kAttrPlane, row, 1, BodyAttr(), kTextColumns);
  if (ListWindow.state != kListWindowClosed) {
    PutText(s, row, "OPTIONS edition");
  } else if (OptionPopupOpen() != 0) {
    PutTextField(s, row, MessageText(kMsgPopupHint), 60);
  } else {
    PutTextField(
        s, row,
        MessageText(RemoteControlActive != 0 ? kMsgRemoteHoldsControl : kMsgRemoteNotInControl),
        60);
  }
  // The extra zeroed byte ends the text when the stored title fills its whole length.
  char title[kShowTitleLength + 1] = {};
  for (u32 i = 0; i < kShowTitleLength; ++i)
    title[i] = static_cast<char>(Load8(kShowTitleOffset + i));
  PutTextFieldN(s, row + 60, title, kShowTitleLength, kShowTitleLength);
  const u32 period = AutosavePeriod();
  if (Load8(kShowModifiedOffset) != 0 && period != 0) {
    // The countdown appears for the last 60 counts only. A period of 5 gives a total of 300, so a
    // counter of 250 shows 50; a counter at or past the total shows 0 instead of wrapping. The
    // longest text ends at column 55, short of the title at 60.
    const u32 total = period * 60;
    const u32 left = g_AutosaveCounter < total ? total - g_AutosaveCounter : 0;
    if (left <= 60) {
      char text[24];
      std::snprintf(text, sizeof text, "AUTOSAVE(sg)%u", left);
      PutTextAttr(s, row + 42, text, kAttrHighlight);
    }
  }
}

void RedrawScreens(u8 bits) {
  g_RedrawBitsNow = bits;
  // Cleared on each pass, so a popup that is still open has to set its hook again while drawing.
  // ShowPointer looks at the result and therefore runs after DrawOptionPopup.
  g_ScreenHooks.PopupMouseHook = nullptr;
  const u8 screen = Screen();
  // Clearing is tied to the full set of bits; a partial redraw draws over the existing contents
  // and must cover its own area.
  if (bits == kRedrawAll) {
    ClearTextScreen(kMainTextScreen, BodyAttr());
    for (u8 s = kTextScreen2; s < kTextScreenCount; ++s) ClearTextScreen(s, BodyAttr());
  }
  // A separate copy, since the bits added here are meant for the current screen and the shared
  // areas; DrawOutputMonitors gets the bits as they were requested. An open list window needs the
  // status bit because its information is drawn in DrawSharedStatus.
  u8 drawBits = bits;
  if (screen <= kPartsBaseScreen && ListWindow.state != kListWindowClosed)
    drawBits |= kRedrawStatus;
  if (ScreenTable[screen].draw != nullptr) ScreenTable[screen].draw(drawBits);
  // This screen has the main monitor to itself: the other monitors, the shared areas and the
  // remote display are left untouched.
  if (screen == kFileToolsScreen) {
    if (NetworkRole.load(std::memory_order_relaxed) == kStateSlaveFollowing) ShowMenuNotOperative();
    RepaintMonitor();
    return;
  }
  DrawOutputMonitors(bits);
  if (drawBits & kRedrawStatus) DrawSharedStatus();
  // Repaint copies the band from the main text screen to the other monitors on every pass, so it
  // is drawn again after a screen that may have used those rows.
  if (screen > kPartsBaseScreen && MonitorCount() > 1) drawBits |= kRedrawCommandBand;
  if (drawBits & kRedrawCommandBand) DrawCommandBand();
  if (drawBits & kRedrawMessageLine) DrawMessageLine();
  DrawOptionPopup();
  DrawTakeControl();
  Repaint();
  ShowPointer();
  UpdateRemoteDisplay();
}

}  // namespace zn
