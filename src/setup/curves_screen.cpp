// Screen 51, "Define Curves" (setup item 05): the three user output curves US6, US7 and
// US8, each edited through 11 points and rebuilt between them softly (straight lines) or
// hard (steps), or copied from any curve through the command menu.
//
// Cursor words: column the cursor point p (0..32: curve 6 + p / 11, point p mod 11),
// menuFlag the command menu, menuRow the curve (0..2) the menu acts on.
#include <cstdio>
#include <cstring>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/events.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/patch.h"
#include "setup/curves_screen.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

// Edits three user curves directly in their working tables: the 11 points are entries of the table
// itself, with no separate record of them. An edit by number, by step or by Soft/Hard choice
// changes the table or the curve's bit, RebuildUserCurve then fills the entries between the
// points, and PublishUserCurves hands the result to the show and the output. A menu copy takes a
// whole table and publishes it without a rebuild. The cursor column holds curve and point
// together, and division by 11 takes them apart; the menu keeps its own curve in menuRow, which
// MenuToggled matches up with the cursor.
constexpr i16 kPointsPerCurve = 11;
constexpr i16 kCursorPoints = 33;
constexpr i16 kMenuColumns = 3;
constexpr u8 kGraphColumns[3] = {4, 30, 56};
constexpr u8 kTitleColumns[3] = {13, 39, 65};
constexpr u8 kGraphBaseRow = 25;
constexpr u8 kStepsPerRow = 11;
constexpr u8 kFirstBlockGlyph = 192;  // + 1..11 steps
// Rows 25 up to 3 are 23 rows of 11 steps, 253 in all; a taller bar would run into the Soft/Hard
// band on row 2.
constexpr u8 kMaxBar = 253;
constexpr u8 kTitleMarker = 31;
constexpr u8 kBandAttr = 0x7F;

constexpr const char* kMenuText =
    "--------------  1: Copy LIN   2: Copy SQR   3: Copy INV   4: Copy 0-F   5: Copy PRK   "
    "6: Copy US6   7: Copy US7   8: Copy US8 -------------- 90: Soft      91: Hard     ";
constexpr u8 kMenuWidth = 14;
constexpr i16 kMenuIds[12] = {kPickNoItem, 10, 20, 30, 40, 50, 60, 70, 80, kPickNoItem, 900, 910};

i16 CursorCurve() { return static_cast<i16>(kFirstUserCurve + SetupCursor.column / kPointsPerCurve); }
i16 CursorPoint() { return static_cast<i16>(SetupCursor.column % kPointsPerCurve); }
bool MenuOn() { return SetupCursor.menuFlag != 0; }

// Bit 0 stands for US6, bit 1 for US7 and bit 2 for US8. The curve must be 6 or higher, since a
// lower one would give a negative shift.
bool IsHard(int curve) { return (Load16(kCurveEditorWordOffset) >> (curve - kFirstUserCurve) & 1) != 0; }
// Changes only this curve's bit and neither rebuilds nor publishes; the caller does that
// afterwards.
void SetHard(int curve, bool hard) {
  const u16 bit = static_cast<u16>(1u << (curve - kFirstUserCurve));
  const u16 word = Load16(kCurveEditorWordOffset);
  Store16(kCurveEditorWordOffset, static_cast<u16>(hard ? word | bit : word & ~bit));
}

// The working user curves into the show's copy, and the output rebuilt with them.
void PublishUserCurves() {
  // One copy starting at curve 6 takes the user curves together, so their tables must lie one
  // after another in memory.
  std::memcpy(ArenaPtr(kUserCurvesOffset), GetCurveTable(kFirstUserCurve), kUserCurvesSize);
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
}

u8 Refuse(u16 message) {
  ShowMessage(message);
  return kApplyRefused;
}

// A word out of range goes to 0, not to the nearest end. The drawing indexes kGraphColumns with
// column / 11, so it depends on this range.
void ClampCurves() {
  if (SetupCursor.column < 0 || SetupCursor.column >= kCursorPoints) SetupCursor.column = 0;
  if (SetupCursor.menuRow < 0 || SetupCursor.menuRow >= kMenuColumns) SetupCursor.menuRow = 0;
}

// The menu toggled: entering it picks the cursor's curve; leaving it puts the cursor on
// the menu's curve unless it stands there already.
void MenuToggled() {
  if (MenuOn()) {
    SetupCursor.menuRow = static_cast<i16>(SetupCursor.column / kPointsPerCurve);
  } else if (SetupCursor.column / kPointsPerCurve != SetupCursor.menuRow) {
    // The cursor lands on the first point of the menu's curve: menuRow 2 gives column 22, point 0
    // of US8.
    SetupCursor.column = static_cast<i16>(SetupCursor.menuRow * kPointsPerCurve);
  }
}

// Moves the point by raw levels, not percent, and rebuilds the curve at once. A step past 0 or 255
// is dropped whole, without a rebuild.
void StepCursorPoint(int step) {
  const int curve = CursorCurve();
  u8* table = GetCurveTable(curve);
  const u8 index = GetCurvePointLevel(static_cast<u8>(CursorPoint()));
  const int v = table[index] + step;
  if (v < 0 || v > 255) return;  // the ends stop the point
  table[index] = static_cast<u8>(v);
  RebuildUserCurve(curve);
}

// With the menu off, a row step changes the level, negated so that moving up raises it. With the
// menu on, a step down closes the menu and a step up does nothing. Column steps wrap over the 3
// menus or the 33 points.
void MoveCurves(i8 rowStep, i8 columnStep) {
  if (rowStep != 0) {
    if (!MenuOn()) return StepCursorPoint(-rowStep);
    if (rowStep > 0) {
      SetupCursor.menuFlag = 0;
      MenuToggled();
    }
    return;
  }
  if (MenuOn()) SetupCursor.menuRow = WrapSetupStep(SetupCursor.menuRow, columnStep, kMenuColumns);
  else SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, kCursorPoints);
}

// Row 1 holds the curve titles and opens the menu of the one picked; a pick on another row closes
// the menu and selects a point. The bar between two points counts with the point to its right:
// columns 5 and 6 both give point 1. The gaps between graphs go to the last point of the graph on
// their left.
bool PickCurvePoint(u8 column, u8 row) {
  if (row == 1) {
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = column <= 37 ? 0 : column <= 63 ? 1 : 2;
    return true;
  }
  SetupCursor.menuFlag = 0;
  i16 p;
  if (column <= 2) p = 0;
  else if (column <= 22) p = static_cast<i16>((column - 3) / 2);
  else if (column <= 28) p = 10;
  else if (column <= 48) p = static_cast<i16>(11 + (column - 29) / 2);
  else if (column <= 54) p = 21;
  else if (column <= 74) p = static_cast<i16>(22 + (column - 55) / 2);
  else p = 32;
  SetupCursor.column = p;
  return true;
}

void CurvesMenuKey(u8 value) {
  const i16 before = SetupCursor.menuFlag;
  SetupMenuKey(value);
  // SetupMenuKey may leave the flag as it was or change the screen, so the cursor words are
  // adjusted only when the flag really changed and this screen is still shown.
  if (CurrentScreen() == kCurvesScreen && SetupCursor.menuFlag != before) MenuToggled();
}

// Takes one typed number, either as a menu command or as the cursor point's percentage. In the
// menu, 1 to 8 copy a curve, 90 and 91 choose Soft and Hard, and other numbers are consumed
// without effect. Outside the menu, anything but a whole 0 to 100 is refused with a message.
u8 EditCurvePoint() {
  i32 tenths = 0;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  if (kind == 0) return kApplyNothingTyped;
  FinishCommand();
  const bool whole = kind != 1 && tenths >= 0;
  const u32 n = static_cast<u32>(tenths) / 10;
  if (MenuOn()) {
    if (!whole) return kApplyHandled;
    const int curve = kFirstUserCurve + SetupCursor.menuRow;
    if (n >= 1 && n <= kOutputCurveCount) {
      const int from = static_cast<int>(n);
      // The bit is read before the copy, so a copied user curve brings its Soft/Hard choice along;
      // a built-in curve has no bit and counts as Soft.
      const bool hard = from >= kFirstUserCurve && IsHard(from);
      // A curve may be copied onto itself, which memmove allows. The full table is kept, with its
      // shape between the points, until the next rebuild replaces that with lines or steps.
      std::memmove(GetCurveTable(curve), GetCurveTable(from), kOutputCurveSize);
      SetHard(curve, hard);
      PublishUserCurves();
    } else if (n == 90 || n == 91) {
      SetHard(curve, n == 91);
      RebuildUserCurve(curve);
    }
    return kApplyHandled;
  }
  if (!whole || n > 100) return Refuse(kMsgPercentRange);
  GetCurveTable(CursorCurve())[GetCurvePointLevel(static_cast<u8>(CursorPoint()))] = PercentToLevel(n);
  RebuildUserCurve(CursorCurve());
  return kApplyHandled;
}

constexpr SetupScreenRoutines kCurvesRoutines =
    SetupRoutines(EditCurvePoint, ClampCurves, MoveCurves, PickCurvePoint, 1, kCursorPoints)
        .WithCommandMenu();

void PutChar(u32 row, u32 column, u8 c) { SetTextChar(kMainTextScreen, TextCell(row, column), c); }

void DrawBar(u32 column, u8 value) { DrawBlockBar(column, kGraphBaseRow, value < kMaxBar ? value : kMaxBar); }

}  // namespace

// Full glyphs are stacked upwards and the remainder goes on top: 25 steps give 11, 11 and 3,
// glyphs 203, 203 and 195. Zero steps draw nothing, and row 0 ends the loop before the unsigned
// row can wrap.
void DrawBlockBar(u32 column, u32 baseRow, u32 steps) {
  for (u32 row = baseRow; steps > 0 && row < kTextRows; --row) {
    const u32 here = steps < kStepsPerRow ? steps : kStepsPerRow;
    PutChar(row, column, static_cast<u8>(kFirstBlockGlyph + here));
    steps -= here;
    if (row == 0) break;
  }
}

// The division rounds down, giving 0, 25, 51, 76 and so on up to 255, so neighbouring points lie
// 25 or 26 entries apart.
u8 GetCurvePointLevel(u8 point) { return static_cast<u8>(point * 255u / 10u); }

// Works through the ten stretches between neighbouring points. A curve outside 6 to 8 is not
// rebuilt, but the user curves are still published.
void RebuildUserCurve(int curve) {
  if (curve >= kFirstUserCurve && curve < kFirstUserCurve + static_cast<int>(kUserOutputCurves)) {
    u8* table = GetCurveTable(curve);
    const bool hard = IsHard(curve);
    for (u8 i = 1; i < kPointsPerCurve; ++i) {
      const int s = GetCurvePointLevel(static_cast<u8>(i - 1));
      const int e = GetCurvePointLevel(i);
      const int len = e - s;
      const int d = table[e] - table[s];
      for (int k = 0; k < len; ++k) {
        // Only entries s to e - 1 are written, and entry s gets its own value back, so the points
        // survive. Soft from 0 at entry 0 to 100 at entry 25 gives entry 10 the value 100 - 100 *
        // 15 / 25 = 40.
        table[s + k] = static_cast<u8>(hard ? table[s] : table[e] - d * (len - k) / len);
      }
    }
  }
  PublishUserCurves();
}

void DrawCurveGraph(int curve, u8 firstColumn, i16 cursorPoint) {
  const u8* table = GetCurveTable(curve);
  for (u8 i = 0; i < kPointsPerCurve; ++i) {
    const u32 column = firstColumn + 2u * i;
    const u8 value = table[GetCurvePointLevel(i)];
    DrawBar(column, value);
    // The bar between two points shows the entry 12 past the left one, about halfway. The last
    // point has none, as 255 + 12 would lie outside the table.
    if (i + 1 < kPointsPerCurve) DrawBar(column + 1, table[GetCurvePointLevel(i) + 12]);
    PutChar(26, column, static_cast<u8>(i < 10 ? '0' + i : 'F'));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", value);
    for (u32 d = 0; d < 3; ++d) PutChar(28 + d, column, static_cast<u8>(digits[d]));
    FormatLevel(digits, sizeof digits, value);
    PutChar(32, column, static_cast<u8>(digits[0]));
    PutChar(33, column, static_cast<u8>(digits[1]));
    if (i == cursorPoint) FillRows(kMainTextScreen, kAttrPlane, TextCell(26, column), 8, kAttrHighlight, 1);
  }
}

void InitCurvesScreen(i16 parameter) {
  InstallSetupScreen(&kCurvesRoutines, parameter);
  // Set after InstallSetupScreen, so that this handler is the one left in the table.
  KeyHandlerTable[kKeyMenu] = CurvesMenuKey;
}

void DrawCurvesScreen() {
  BeginSetupDraw("Define Curves", kMsgChooseHint);
  char band[80];
  // Hard and Soft have the same length, so the following labels keep their columns above the
  // graphs.
  std::snprintf(band, sizeof band, "US6-%s                  US7-%s                  US8-%s",
                IsHard(6) ? "Hard" : "Soft", IsHard(7) ? "Hard" : "Soft", IsHard(8) ? "Hard" : "Soft");
  FillRows(kMainTextScreen, kAttrPlane, TextCell(2, 0), 1, kBandAttr, kTextColumns);
  PutText(kMainTextScreen, TextCell(2, kGraphColumns[0]), band);
  for (int c = 0; c < 3; ++c) {
    char title[4];
    std::snprintf(title, sizeof title, "US%d", kFirstUserCurve + c);
    PutChar(1, kTitleColumns[c] - 1u, kTitleMarker);
    PutText(kMainTextScreen, TextCell(1, kTitleColumns[c]), title);
    FillRows(kMainTextScreen, kAttrPlane, TextCell(1, kTitleColumns[c] - 1u), 1, kAttrHighlight, 4);
    const bool here = !MenuOn() && SetupCursor.column / kPointsPerCurve == c;
    DrawCurveGraph(kFirstUserCurve + c, kGraphColumns[c], here ? CursorPoint() : -1);
  }
  for (u32 d = 0; d < 3; ++d) PutChar(28 + d, 1, static_cast<u8>("dig"[d]));
  PutChar(32, 1, '%');
  PutChar(33, 1, '%');
  if (MenuOn()) {
    DrawListBox(kMenuText, static_cast<u8>(14 + 26 * SetupCursor.menuRow), 2, kMenuWidth, 12, 2, nullptr, kMenuIds);
  } else {
    // The entry field stands on row 27, just above the cursor point's three digits.
    const u8 column = static_cast<u8>(kGraphColumns[SetupCursor.column / kPointsPerCurve] + 2 * CursorPoint());
    DrawNumberEntry(column, 27, 3);
  }
}

}  // namespace zn
