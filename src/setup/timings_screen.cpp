// Screen 58, "Define Timings" (setup item 06): the six timing profiles side by side, their
// rows edited, a profile restored from the built-in ones, the default profile chosen and
// a profile's fade played as a test.
//
// Cursor words: row the profile row (0..8), column the grid column (0..17: profile
// column / 3, field column mod 3: 0 type, 1 begin, 2 end), menuFlag the command menu,
// menuRow the profile (0..5) it acts on, testState the test position (255 none) and
// subCursor the test step.
#include <cstdio>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/cues.h"
#include "core/groups.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "platform/window_link.h"
#include "setup/curves_screen.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

constexpr i16 kRows = 9;
constexpr i16 kGridColumns = 18;
constexpr i16 kProfiles = static_cast<i16>(kTimingProfileCount);
// Must stay ascending, as ProfileUnder takes the last start at or left of a column. The three
// offsets below are counted from these starts.
constexpr u8 kProfileColumns[6] = {1, 14, 27, 40, 53, 66};
constexpr u8 kFirstRow = 4;
constexpr u8 kTypeOffset = 1;
constexpr u8 kBeginOffset = 6;
constexpr u8 kEndOffset = 10;
constexpr u8 kTitleMarker = 31;
// Equal to the last test position, so a test is running only while testState is 0..254, and
// reaching 255 ends it.
constexpr i16 kNoTest = 255;
constexpr u8 kGraphRow = 15;
constexpr u8 kEditColumn = 20;
constexpr u8 kTestColumn = 46;
constexpr u8 kBarRows = 10;
constexpr u8 kBeforeAttr = 0x08;
constexpr u8 kRampAttr = 0x0E;
constexpr u8 kAfterAttr = 0x0A;
constexpr u8 kWaitingAttr = 0x0C;
constexpr u8 kRunningAttr = 0x0A;
constexpr u8 kFullBlock = 219;
constexpr u8 kLastShapeType = kTimingShape;
constexpr u8 kFirstShapeType = kTimingSizeShape;

// Indexed by the stored type byte, so the order must follow the type values and the numbers in
// kTypeChoices.
constexpr const char* kTypeNames[15] = {"NONE", "HTP", "Dimm", "CHAN", "LTP", "XY", "POS", "DIM",
                                        "COL", "GOB", "BEAM", "XTRA", "SzShp", "RtShp", "Shape"};
constexpr const char* kTypeChoices =
    "-----------  0: NONE    1: HTP     2: Dimm    3: CHAN    4: LTP     5: XY      6: POS     "
    "7: DIM     8: COL     9: GOB    10: BEAM   11: XTRA   12: SzShp  13: RtShp  14: Shape ";
constexpr const char* kMenuChoices =
    "---------------- 0: Set default  1: Restore     ---------------- 2: Test Slow    "
    "3: Test Middle  4: Test Fast   ";
// One id per 16-character item of kMenuChoices, the dashed lines included. The ids are in tenths,
// which EditTimingProfile divides by 10: 30 becomes 3, Test Middle.
constexpr i16 kMenuIds[7] = {kPickNoItem, 0, 10, kPickNoItem, 20, 30, 40};
// Added to the test position on each tick: from 0 to 255 takes 255, 85 or 51 ticks.
constexpr i16 kTestSteps[3] = {1, 3, 5};

i16 Profile() { return static_cast<i16>(SetupCursor.column / 3); }
i16 Field() { return static_cast<i16>(SetupCursor.column % 3); }
bool MenuOn() { return SetupCursor.menuFlag != 0; }
// Does no range check; the cursor words must have been through ClampTimings. Profile 1, row 2 lies
// 36 + 8 = 44 bytes past the start of the profiles.
u32 RowAt(i16 profile, i16 row) {
  return kTimingProfilesOffset + static_cast<u32>(profile) * kTimingProfileSize + static_cast<u32>(row) * 4;
}
u8 RowType(i16 profile, i16 row) { return Load8(RowAt(profile, row)); }
u8 RowBegin(i16 profile, i16 row) { return Load8(RowAt(profile, row) + 1); }
u8 RowEnd(i16 profile, i16 row) { return Load8(RowAt(profile, row) + 2); }
bool IsShapeType(u8 t) { return t >= kFirstShapeType && t <= kLastShapeType; }
// Stored as 1..6, while profiles are indexed 0..5 elsewhere; a stored value outside that range
// reads as 1.
u16 DefaultProfile() {
  const u16 d = Load16(kDefaultTimingOffset);
  return d >= 1 && d <= kTimingProfileCount ? d : 1;
}

u8 Refuse() {
  ShowMessage(kMsgValueNotAllowed);
  return kApplyRefused;
}

void RefreshTimingUsers() {
  RefreshMastersForCue(0, true);
  RefreshCrossfadersForCue(0, true);
  RefreshMastersForGroup(0, true);
}

// A word out of range goes to 0, not to the nearest bound. The drawing and row lookups index with
// these words unchecked.
void ClampTimings() {
  if (SetupCursor.row < 0 || SetupCursor.row >= kRows) SetupCursor.row = 0;
  if (SetupCursor.menuRow < 0 || SetupCursor.menuRow >= kProfiles) SetupCursor.menuRow = 0;
  if (SetupCursor.column < 0 || SetupCursor.column >= kGridColumns) SetupCursor.column = 0;
}

// Call after menuFlag has changed. It keeps the same profile selected across the switch: column 13
// enters the menu on profile 4, and leaving from profile 4 lands on column 12, its type field.
void MenuToggled() {
  if (MenuOn()) SetupCursor.menuRow = Profile();
  else SetupCursor.column = static_cast<i16>(SetupCursor.menuRow * 3);
}

void MoveTimings(i8 rowStep, i8 columnStep) {
  if (rowStep != 0) {
    // Moving down out of the menu only returns to the grid; the row stays where it was.
    if (MenuOn() && rowStep > 0) {
      SetupCursor.menuFlag = 0;
      MenuToggled();
      return;
    }
    SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, kRows);
    return;
  }
  if (MenuOn()) SetupCursor.menuRow = WrapSetupStep(SetupCursor.menuRow, columnStep, kProfiles);
  else SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, kGridColumns);
}

// Columns left of the first profile count as profile 0. Column 30 gives 2, since 27 <= 30 < 40.
i16 ProfileUnder(u8 column) {
  i16 p = 0;
  for (i16 k = 0; k < kProfiles; ++k) {
    if (column >= kProfileColumns[k]) p = k;
  }
  return p;
}

bool PickTiming(u8 column, u8 row) {
  const i16 p = ProfileUnder(column);
  if (row == 1) {
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = p;
    return true;
  }
  if (row < kFirstRow || row >= kFirstRow + kRows) return false;
  SetupCursor.menuFlag = 0;
  SetupCursor.row = static_cast<i16>(row - kFirstRow);
  // Negative left of the first profile, which falls through to the type field. Column 33 is 6 into
  // profile 2, so field 1 and grid column 2 * 3 + 1 = 7.
  const int within = column - kProfileColumns[p];
  const i16 field = within >= kEndOffset ? 2 : within >= kBeginOffset ? 1 : 0;
  SetupCursor.column = static_cast<i16>(p * 3 + field);
  return true;
}

void TimingsMenuKey(u8 value) {
  const i16 before = SetupCursor.menuFlag;
  SetupMenuKey(value);
  // The generic handler may leave this screen or leave the flag as it was; the profile is carried
  // over only when the flag really flipped here.
  if (CurrentScreen() == kTimingsScreen && SetupCursor.menuFlag != before) MenuToggled();
}

u8 ApplyMenu(u32 n) {
  const i16 p = SetupCursor.menuRow;
  if (n == 0) {
    Store16(kDefaultTimingOffset, static_cast<u16>(p + 1));
    RefreshTimingUsers();
  } else if (n == 1) {
    CopyDefaultTimingProfile(static_cast<u8>(p));
  } else if (n <= 4) {
    // Only arms the test: position 0 makes the next DrawTimingsScreen run it. Choices 2..4 index
    // the steps 0..2.
    SetupCursor.subCursor = kTestSteps[n - 2];
    SetupCursor.testState = 0;
  } else {
    return Refuse();
  }
  return kApplyHandled;
}

u8 ApplyType(u32 n) {
  const i16 p = Profile();
  const i16 r = SetupCursor.row;
  const u32 at = RowAt(p, r);
  if (n == 0) {
    // NONE clears the whole row, so no old begin or end survives under an empty type.
    for (u32 b = 0; b < 4; ++b) Store8(at + b, 0);
    return kApplyHandled;
  }
  if (n > kLastShapeType) return Refuse();
  const u8 type = static_cast<u8>(n);
  // A type may occur once per profile, and the shape types share a single place: with RtShp on one
  // row, Shape is refused on another. The row's own type is refused too, unless it is a shape
  // type, which is accepted and gets the full range again.
  for (i16 k = 0; k < kRows; ++k) {
    const u8 other = RowType(p, k);
    if (other == type && (k != r || !IsShapeType(type))) return Refuse();
    if (k != r && IsShapeType(type) && IsShapeType(other)) return Refuse();
  }
  // Written only after the whole scan has passed, so a refusal leaves the row unchanged. A new
  // type starts with the full fade, 0 to 255.
  Store8(at, type);
  Store8(at + 1, 0);
  Store8(at + 2, 255);
  Store8(at + 3, 0);
  return kApplyHandled;
}

u8 EditTimingProfile() {
  i32 tenths = 0;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  // With nothing typed, the command is left unfinished and the caller is told so.
  if (kind == 0) return kApplyNothingTyped;
  FinishCommand();
  if (kind == 1 || tenths < 0) return Refuse();
  // Drops the fraction: 75.5 arrives as 755 and becomes 75. Negative values were refused above, so
  // the cast keeps the value.
  const u32 n = static_cast<u32>(tenths) / 10;
  if (MenuOn()) return ApplyMenu(n);
  const i16 p = Profile();
  const i16 r = SetupCursor.row;
  u8 result;
  if (Field() == 0) {
    result = ApplyType(n);
  } else {
    // Begin and end mean nothing on a row without a type, so a valid percentage there is accepted
    // but not stored.
    if (n > 100 || RowType(p, r) == kTimingNone) return n > 100 ? Refuse() : kApplyHandled;
    const u8 level = PercentToLevel(n);
    if (Field() == 1) {
      if (level > RowEnd(p, r)) return Refuse();
      // Begin stops at 254. Since it may not exceed the end, a full begin needs an end of 255, and
      // the row becomes 254..255 like the built-in T3, with one level of ramp left.
      Store8(RowAt(p, r) + 1, level == 255 ? 254 : level);
    } else {
      if (level < RowBegin(p, r)) return Refuse();
      Store8(RowAt(p, r) + 2, level);
    }
    result = kApplyHandled;
  }
  if (result == kApplyHandled) RefreshTimingUsers();
  return result;
}

constexpr SetupScreenRoutines kTimingsRoutines =
    SetupRoutines(EditTimingProfile, ClampTimings, MoveTimings, PickTiming, kRows, kGridColumns)
        .WithCommandMenu();

// ---- Draw ----------------------------------------------------------------------------------

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }

void PutLevel(u32 row, u32 column, u8 level) {
  char text[kFieldTextSize];
  FormatLevel(text, sizeof text, level);
  Put(row, column, text);
}

// Rounded to the nearest 5 %: 0..20 steps of the graphs.
u32 FivePercentSteps(u8 level) { return (LevelToPercent(level) + 2u) / 5u; }

void DrawProfiles() {
  for (i16 p = 0; p < kProfiles; ++p) {
    const u32 base = kProfileColumns[p];
    char title[16];
    std::snprintf(title, sizeof title, "T%d", p + 1);
    SetTextChar(kMainTextScreen, TextCell(1, base + 4), kTitleMarker);
    Put(1, base + 5, title);
    Put(2, base + 5, title);
    if (p + 1 == DefaultProfile()) FillRows(kMainTextScreen, kAttrPlane, TextCell(2, base + 4), 1, kAttrHighlight, 4);
    Put(3, base, " Type Beg End");
    for (i16 r = 0; r < kRows; ++r) {
      const u8 type = RowType(p, r);
      // A stored type beyond the table is shown as NONE, which keeps the index within kTypeNames.
      Put(kFirstRow + r, base + kTypeOffset, kTypeNames[type <= kLastShapeType ? type : 0]);
      if (type == kTimingNone) continue;
      PutLevel(kFirstRow + r, base + kBeginOffset, RowBegin(p, r));
      PutLevel(kFirstRow + r, base + kEndOffset, RowEnd(p, r));
    }
  }
}

// The profile under the cursor as a graph: per typed row a column of 10 rows (5 % a half
// row), the part before its begin, its ramp and the part after its end in their colours.
void DrawEditGraph(i16 p) {
  char title[24];
  std::snprintf(title, sizeof title, " T%d Edition", p + 1);
  Put(kGraphRow, kEditColumn, title);
  // Moves on by 2 for typed rows only, so empty rows leave no gap in the graph.
  u32 column = kEditColumn + 1;
  for (i16 r = 0; r < kRows; ++r) {
    if (RowType(p, r) == kTimingNone) continue;
    const u32 begin = FivePercentSteps(RowBegin(p, r));
    const u32 end = FivePercentSteps(RowEnd(p, r));
    for (u32 k = 0; k < kBarRows; ++k) {
      const u32 step = 2 * k + 1;  // the row's middle, in 5 % steps from the start
      // With begin at 50 % and end at 100 % the steps are 10 and 20: rows with middles 1..9 get
      // the before colour, 11..19 the ramp. Equal begin and end give no ramp row.
      const u8 attr = step < begin ? kBeforeAttr : step < end ? kRampAttr : kAfterAttr;
      // k = 0 is the bottom row, so the fade's start is at the foot of the graph.
      const u32 cell = TextCell(kGraphRow + kBarRows - k, column);
      SetTextChar(kMainTextScreen, cell, kFullBlock);
      FillRows(kMainTextScreen, kAttrPlane, cell, 1, attr, 1);
    }
    column += 2;
  }
}

void DrawTestFrame(i16 p) {
  static constexpr const char* kScale = "-FF- 90  80  70  60 -50- 40  30  20  10 -00-";
  char title[24];
  std::snprintf(title, sizeof title, " T%d Test", p + 1);
  Put(kGraphRow, kTestColumn, title);
  for (u32 k = 0; k <= kBarRows; ++k) {
    char label[5] = {};
    // Each label is 4 characters of kScale; the zeroed fifth character ends the string.
    for (u32 c = 0; c < 4; ++c) label[c] = kScale[4 * k + c];
    Put(kGraphRow + 1 + k, kTestColumn, label);
  }
  Put(kGraphRow + kBarRows + 2, kTestColumn + 5, "Fn");
}

// The test graph at position x: per typed row its output's progress, then x itself.
void DrawTestGraph(i16 p, u32 x) {
  const u32 baseRow = kGraphRow + kBarRows;
  u32 column = kTestColumn + 5;
  // Blanks the old bars first, since a waiting bar shrinks from one frame to the next.
  FillRows(kMainTextScreen, kCharPlane, TextCell(kGraphRow + 1, column), kBarRows, ' ', kTextColumns - column);
  auto bar = [&](u32 value, u8 attr) {
    DrawBlockBar(column, baseRow, ScaleLevel(static_cast<u8>(value), 110));
    for (u32 k = 0; k < kBarRows; ++k) FillRows(kMainTextScreen, kAttrPlane, TextCell(baseRow - k, column), 1, attr, 1);
    column += 2;
  };
  // The column limit keeps room for the bar of x drawn after the loop.
  for (i16 r = 0; r < kRows && column < kTextColumns - 2; ++r) {
    if (RowType(p, r) == kTimingNone) continue;
    const u32 begin = RowBegin(p, r);
    const u32 end = RowEnd(p, r);
    // Before its begin a row shows the wait left, shrinking to 0: begin 100 at x 25 gives 75 * 255
    // / 100 = 191. After that the bar grows: 100..200 at x 150 gives 127. Neither divisor can be
    // 0, because x < begin and begin <= x < end hold in their branches.
    if (x < begin) bar((begin - x) * 255 / begin, kWaitingAttr);
    else bar(x < end ? (x - begin) * 255 / (end - begin) : 255, kRunningAttr);
  }
  bar(x, kRunningAttr);
}

// TestStep receives only the step kind, so RunTest must set the profile here before the modal
// steps begin.
i16 g_TestProfile = 0;

bool TestStep(u8 kind) {
  i16& x = SetupCursor.testState;
  if (kind == kModalExit) x = kNoTest;
  // Capped at 255, so a step that overshoots still draws the end position before the test
  // finishes.
  if (kind == kModalTick) x = static_cast<i16>(x + SetupCursor.subCursor >= 255 ? 255 : x + SetupCursor.subCursor);
  DrawTestGraph(g_TestProfile, static_cast<u32>(x == kNoTest ? 255 : x));
  RepaintMonitor();
  // Reached by the last tick and by an exit alike; true ends the steps, and kNoTest keeps the next
  // draw from starting the test again.
  if (x >= 255) {
    x = kNoTest;
    return true;
  }
  return false;
}

void RunTest(i16 p) {
  g_TestProfile = p;
  // Shows the starting position before the first tick moves it.
  DrawTestGraph(p, static_cast<u32>(SetupCursor.testState));
  RepaintMonitor();
  RunModalSteps(TestStep);
}

void DrawCursorField() {
  if (MenuOn()) {
    return DrawListBox(kMenuChoices, kProfileColumns[SetupCursor.menuRow], 1, 16, 7, 2, nullptr, kMenuIds);
  }
  const u8 base = kProfileColumns[Profile()];
  const u8 row = static_cast<u8>(kFirstRow + SetupCursor.row);
  if (Field() == 0) return DrawSetupChoiceList(kTypeChoices, 11, static_cast<u8>(base + kTypeOffset), row, 2);
  DrawNumberEntry(static_cast<u8>(base + (Field() == 1 ? kBeginOffset : kEndOffset)), row, 2);
}

}  // namespace

void InitTimingsScreen(i16 parameter) {
  InstallSetupScreen(&kTimingsRoutines, parameter);
  KeyHandlerTable[kKeyMenu] = TimingsMenuKey;
  // A reactivated screen keeps its test position, so a test still at 0..254 runs on with the next
  // draw.
  if (parameter != kReactivateScreen) SetupCursor.testState = kNoTest;
}

void DrawTimingsScreen() {
  BeginSetupDraw("Define Timings", kMsgChooseHint);
  DrawProfiles();
  // In the menu the graphs follow the profile it acts on, otherwise the one under the grid cursor.
  const i16 p = MenuOn() ? SetupCursor.menuRow : Profile();
  DrawEditGraph(p);
  DrawTestFrame(p);
  DrawCursorField();
  // Comes last because the test repaints only its bars and relies on the scale and the rest of the
  // screen being drawn already.
  if (SetupCursor.testState >= 0 && SetupCursor.testState < kNoTest) RunTest(p);
}

void ResetTimingsScreen() { g_TestProfile = 0; }

}  // namespace zn
