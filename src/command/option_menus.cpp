// The fixed option menus of the option pop-ups: MODIFY OPTIONS, ASSIGN, RESCUE, BANKS, the
// part TIMING, LOAD, SHAPE, the shape filter and the attribute numbers after ID. Every
// usable option is a mouse item that types its number; an option the command cannot take
// is dim and gets no item; the current choice is marked.
#include <cstdio>

#include "command/command_line.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/option_popups.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/editor.h"
#include "engine/scratch.h"
#include "screens/screen_services.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// An option on a row: a number item of option x 10, without follow-up.
void Option(u32 row, u32 first, u32 last, u32 option) {
  // `last` is the last column that belongs to the item, while the item takes the column behind it
  // as its end, hence the + 1. Option 3 on columns 38 to 62 is stored with end 63 and value 30,
  // since number items carry tenths.
  AddNumberPopupItem(row, first, last + 1, static_cast<i32>(option * 10), kPopupNoFollowUp);
}

// The array starts zeroed and the loop stops one short of its size, so the text always ends in
// NUL; a wider request is cut at 63 dashes.
void DashRow(u32 row, u32 column, u32 n) {
  char text[64] = {};
  for (u32 i = 0; i < n && i + 1 < sizeof text; ++i) text[i] = '-';
  PopupText(row, column, text);
}

// The menu is answered with two digits, first the mode on the left, then the attributes on the
// right. Both columns are always written, but just the column whose turn it is gets mouse items.
void DrawModifyOptions() {
  ClearPopupBox(25, 14, 50, 8);
  PopupText(25, 14, "     MODIFY OPTIONS   #\xCD#\xCE   (REC to confirm)");
  DashRow(26, 14, 50);
  PopupText(27, 14, " #\xCD HTP/LTP Mode        #\xCE Attributes");
  DashRow(28, 14, 50);
  PopupText(29, 14, " 1: ABSOLUTE/ABSOLUTE   0: Normal");
  PopupText(30, 14, " 2: RELATIVE/BASE       1: +News");
  PopupText(31, 14, " 3: BASE    /BASE       2: Not \x01 HTPs @FF");
  PopupText(32, 14, "                        3: +News & Not \x01 HTPs @FF");
  const u16 last = LastCommandToken();
  // A digit at the end of the line means the left column is answered, so the right one becomes
  // clickable. The count is tested first so that an empty line counts as nothing typed yet.
  if (CommandLine.count > 0 && last <= kTokenDigit0 + 9) {
    for (u32 b = 0; b < 4; ++b) Option(29 + b, 38, 62, b);
  } else {
    // The left column counts from 1, so its rows start from 28: option 1 lands on row 29, beside
    // option 0 of the right column.
    for (u32 a = 1; a <= 3; ++a) Option(28 + a, 15, 34, a);
  }
}

void DrawAssignX() {
  ClearPopupBox(15, 34, 12, 6);
  PopupText(15, 35, "     X");
  DashRow(16, 34, 12);
  PopupText(17, 35, "0: T\x04 On");
  PopupText(18, 35, "1: T\x04 Off");
  PopupText(19, 35, "2: Dipless");
  PopupText(20, 35, "3: Split");
  for (u32 o = 0; o < 4; ++o) Option(17 + o, 35, 44, o);
}

// Each row carries two choices, Y alone on the left and X+Y on the right, and the right number is
// the left one plus 6. Row 18 therefore types 1 or 7; 4 and 5 are not offered.
void DrawAssignY() {
  ClearPopupBox(15, 27, 25, 6);
  PopupText(15, 28, "     Y     |    X+Y");
  DashRow(16, 27, 25);
  PopupText(17, 28, "0: T\x04 On   | 6: T\x04 On");
  PopupText(18, 28, "1: T\x04 Off  | 7: T\x04 Off");
  PopupText(19, 28, "2: Dipless | 8: Dipless");
  PopupText(20, 28, "3: Split   | 9: Split");
  for (u32 o = 0; o < 4; ++o) {
    Option(17 + o, 28, 37, o);
    Option(17 + o, 41, 50, 6 + o);
  }
}

// Each column is a block of five memories, numbered from 10, 20 and 30. The numbers are written
// for all fifteen, but a memory that is not found gets no mark and no item, so row 19 can offer 22
// while 12 stays unclickable.
void DrawRescue() {
  ClearPopupBox(15, 24, 31, 7);
  PopupText(15, 25, "SELECTION | EDITOR |   CUE");
  DashRow(16, 24, 31);
  char text[40];
  for (u32 i = 0; i < 5; ++i) {
    const u32 row = 17 + i;
    std::snprintf(text, sizeof text, "%u:      | %u:    | %u:", 10 + i, 20 + i, 30 + i);
    PopupText(row, 26, text);
    if (FindScratchMemory(10 + i) != 0) {
      PopupText(row, 30, "*");
      Option(row, 26, 33, 10 + i);
    }
    if (FindScratchMemory(20 + i) != 0) {
      PopupText(row, 41, "*");
      Option(row, 37, 42, 20 + i);
    }
    // The third column shows the number held in the memory's source field, formatted from tenths,
    // where the other two show a star. The item still types the memory number, 30 to 34, and not
    // the number displayed.
    if (const u32 record = FindScratchMemory(30 + i)) {
      FormatTenths(text, sizeof text, Load16(record + kScratchSourceField), false);
      PopupText(row, 50, text);
      Option(row, 46, 53, 30 + i);
    }
  }
}

void DrawBanks() {
  static constexpr const char* kRows[9] = {" 0: Auto  ", " 1: Macro ", " 2: Group ",
                                           " 3: POS   ", " 4: DIM   ", " 5: COL   ",
                                           " 6: GOB   ", " 7: BEAM  ", " 8: XTRA  "};
  ClearPopupBox(1, 0, 10, 11);
  const u8 previous = PreviousBankMode();
  // The options start on row 3, so mode 4 marks row 7, where DIM is written. A value of 9 or more
  // has no row here and marks nothing.
  if (previous < 9) PopupAttr(previous + 3u, 0, 10, kPopupMarkAttr);
  PopupText(1, 0, "  BANKS   ");
  PopupText(2, 0, "----------");
  for (u32 o = 0; o < 9; ++o) {
    PopupText(3 + o, 0, kRows[o]);
    Option(3 + o, 1, 8, o);
  }
}

// The top bit of the part mode tells whether the timing was set by hand, and the low seven bits
// then hold the chosen option. Mode 0x82 marks row 5 (T2) and dims TO PART; with the top bit clear
// nothing is marked and option 7 can be clicked.
void DrawTiming() {
  ClearPopupBox(1, 37, 13, 11);
  const u8 mode = GetPartMode();
  const bool byHand = (mode & 0x80) != 0;
  if (byHand) {
    PopupAttr(11, 37, 13, kPopupDimAttr);
    const u32 current = mode & 0x7F;
    // Without the limit a larger value would put the mark on the dashes of row 10 or below them.
    if (current <= 6) PopupAttr(current + 3, 37, 13, kPopupMarkAttr);
  }
  PopupText(1, 37, "   TIMING    ");
  PopupText(2, 37, "-------------");
  PopupText(10, 37, "-------------");
  PopupText(3, 37, " 0: TdEFAULT ");
  char text[16];
  for (u32 o = 1; o <= 6; ++o) {
    std::snprintf(text, sizeof text, " %u: T%u       ", o, o);
    PopupText(3 + o, 37, text);
  }
  PopupText(11, 37, " 7: TO PART  ");
  for (u32 o = 0; o <= 6; ++o) Option(3 + o, 38, 48, o);
  if (!byHand) Option(11, 38, 48, 7);
}

// The options of a numbered menu: option n's row and text.
struct MenuRow {
  // An absolute screen row, not an offset into the box. The rows of a menu skip those taken by its
  // dashed lines, so they cannot be computed from the option number.
  u8 row;
  const char* text;
};

void DrawLoad() {
  static constexpr MenuRow kOptions[10] = {
      {20, "  0: GROUP          "}, {21, "  1: GROUP Absolute "}, {22, "  2: GROUP Inhibit  "},
      {24, "  3: CUE            "}, {25, "  4: CUE Absolute   "}, {26, "  5: CUE Inhibit    "},
      {27, "  6: CUE List       "}, {29, "  7: EFFECT Rate    "}, {30, "  8: EFFECT Level   "},
      {32, "  9: CHANNEL        "}};
  ClearPopupBox(18, 30, 20, 15);
  PopupText(18, 30, "        LOAD        ");
  for (const u32 row : {19u, 23u, 28u, 31u}) PopupText(row, 30, "--------------------");
  const u16 last = LastCommandToken();
  // The option tokens follow one another, so the distance from the first is the option number; -1
  // matches no row when the line ends in another token.
  const i32 current = last >= kTokenLoadOption0 && last <= kTokenLoadOption0 + 9
                          ? static_cast<i32>(last - kTokenLoadOption0)
                          : -1;
  for (u32 o = 0; o < 10; ++o) {
    const u32 row = kOptions[o].row;
    PopupText(row, 30, kOptions[o].text);
    const bool dim = LoadOptionAllowed[o] == 0;
    if (dim) PopupAttr(row, 30, 20, kPopupDimAttr);
    // The mark is painted after the dim attribute and replaces it, so a current option that is not
    // allowed looks marked but still gets no item. DrawShape decides this the other way round.
    if (static_cast<i32>(o) == current) PopupAttr(row, 30, 20, kPopupMarkAttr);
    if (!dim) Option(row, 32, 48, o);
  }
}

// Works like DrawLoad, with one difference: dim wins over the mark. A current option that cannot
// be taken is shown dim, and the mark is left to a current option that can still be clicked.
void DrawShape() {
  static constexpr MenuRow kOptions[7] = {
      {23, "  0: NEW        "}, {24, "  1: ADD        "}, {25, "  2: EDITOR     "},
      {27, "  3: PLAYBACKS  "}, {28, "  4: LIST       "}, {30, "  5: EXAM SHP   "},
      {31, "  6: EXAM SEL   "}};
  ClearPopupBox(21, 30, 16, 11);
  PopupText(21, 30, "     SHAPE      ");
  for (const u32 row : {22u, 26u, 29u}) PopupText(row, 30, "----------------");
  const u16 last = LastCommandToken();
  const i32 current = last >= kTokenShapeOption0 && last <= kTokenShapeOption0 + 6
                          ? static_cast<i32>(last - kTokenShapeOption0)
                          : -1;
  for (u32 o = 0; o < 7; ++o) {
    const u32 row = kOptions[o].row;
    PopupText(row, 30, kOptions[o].text);
    const bool isCurrent = static_cast<i32>(o) == current;
    bool dim = ShapeOptionAllowed[o] == 0;
    // An exam view already open cannot be chosen again.
    if (o >= 5 && isCurrent) dim = true;
    if (isCurrent && !dim) PopupAttr(row, 30, 16, kPopupMarkAttr);
    if (dim) PopupAttr(row, 30, 16, kPopupDimAttr);
    if (!dim) Option(row, 32, 43, o);
  }
}

void DrawShapeFilter() {
  static constexpr const char* kRows[7] = {"  0: FREE     ", "  1: DIM      ", "  2: POS      ",
                                           "  3: COL      ", "  4: GOB      ", "  5: BEAM     ",
                                           "  6: XTRA     "};
  ClearPopupBox(24, 30, 14, 9);
  PopupText(24, 30, " SHAPE FILTER ");
  PopupText(25, 30, "--------------");
  for (u32 o = 0; o < 7; ++o) {
    PopupText(26 + o, 30, kRows[o]);
    Option(26 + o, 32, 38, o);
  }
}

// `code` is the attribute number that is shown, tested for availability and typed by a click;
// `name` serves the display alone.
struct AttributeEntry {
  u8 code;
  const char* name;
};
struct AttributeRow {
  u8 row;
  AttributeEntry first;
  AttributeEntry second;  // name nullptr: none
};
// Each family owns a block of twenty numbers: POS from 0, DIM from 20, COL from 40, GOB from 60,
// BEAM from 80 and XTRA from 100. The last number of a block, such as 19 or 119, is its S- entry.
// The rows left out are those of kAttributeHeaders, so a new row must not land on one of them.
constexpr AttributeRow kAttributeRows[] = {
    {5, {0, "X"}, {1, "Y"}},           {6, {2, "XY-Func"}, {19, "S-Pos"}},
    {8, {20, "Dimmer"}, {21, "Shutter"}}, {9, {22, "Strobo"}, {39, "S-Dim"}},
    {11, {40, "Cyan"}, {41, "Magenta"}}, {12, {42, "Yellow"}, {43, "Red"}},
    {13, {44, "Green"}, {45, "Blue"}},  {14, {46, "Amber"}, {47, "Color"}},
    {15, {48, "Col-Fnc"}, {49, "Correct"}}, {16, {50, "Scroll"}, {59, "S-Col"}},
    {18, {60, "Gobo"}, {61, "Gobo->"}}, {19, {79, "S-Gob"}, {0, nullptr}},
    {21, {80, "Focus"}, {81, "Iris"}},  {22, {82, "Frost"}, {83, "Zoom"}},
    {23, {84, "Shaper"}, {85, "Blade A"}}, {24, {86, "Blade B"}, {87, "Blade C"}},
    {25, {88, "Blade D"}, {89, "Blade->"}}, {26, {99, "S-Beam"}, {0, nullptr}},
    {28, {100, "Effect"}, {101, "Prism"}}, {29, {102, "Prism->"}, {103, "XY-Spd"}},
    {30, {104, "Col-Spd"}, {105, "Speed"}}, {31, {106, "Control"}, {107, "User"}},
    {32, {119, "S-Xtra"}, {0, nullptr}},
};
struct AttributeHeader {
  u8 row;
  const char* text;
};
constexpr AttributeHeader kAttributeHeaders[] = {
    {4, "------------POS-------------"},  {7, "------------DIM-------------"},
    {10, "------------COL-------------"}, {17, "------------GOB-------------"},
    {20, "------------BEAM------------"}, {27, "------------XTRA------------"},
};

// Draws one half of a row, 14 columns wide, which is why DrawAttributeId places the halves at 50
// and 64. With four places for the number and two for the colon and blank, a name of up to eight
// letters stays within its half.
void AttributeEntryAt(u32 row, u32 column, const AttributeEntry& e) {
  char text[24];
  std::snprintf(text, sizeof text, "%4u: %s", e.code, e.name);
  PopupText(row, column, text);
  // Whether an attribute counts as missing depends on NewShapeFlag as well as on its number, so
  // the same entry can be dim at one drawing and clickable at another.
  if (IsAttributeMissing(e.code, NewShapeFlag) != 0) {
    PopupAttr(row, column, 14, kPopupDimAttr);
    return;
  }
  // Unlike the options of the other menus, an attribute number is followed by ENTER, so one click
  // completes it: Blade A is typed as 850 tenths, then ENTER.
  AddNumberPopupItem(row, column, column + 13, e.code * 10, kTokenEnter);
}

void DrawAttributeId() {
  ClearPopupBox(4, 50, 28, 29);
  for (const AttributeHeader& h : kAttributeHeaders) PopupText(h.row, 50, h.text);
  for (const AttributeRow& r : kAttributeRows) {
    AttributeEntryAt(r.row, 50, r.first);
    if (r.second.name != nullptr) AttributeEntryAt(r.row, 64, r.second);
  }
}

}  // namespace

// DrawOptionPopup hands over every pop-up it does not draw itself, after emptying the item list. A
// number without a case draws nothing and so leaves no items.
void DrawOptionMenu(u16 popup) {
  switch (popup) {
    case kPopupModifyOptions: return DrawModifyOptions();
    case kPopupAssignX: return DrawAssignX();
    case kPopupAssignY: return DrawAssignY();
    case kPopupRescue: return DrawRescue();
    case kPopupBanks: return DrawBanks();
    case kPopupTiming: return DrawTiming();
    case kPopupLoad: return DrawLoad();
    case kPopupShape: return DrawShape();
    case kPopupShapeFilter: return DrawShapeFilter();
    case kPopupAttributeId: return DrawAttributeId();
    default: return;
  }
}

}  // namespace zn
