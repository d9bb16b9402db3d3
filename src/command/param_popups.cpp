// The parameter pop-ups: after PARAM the focus type's parameters grouped by attribute
// family with the lamp commands (8); after PARAM n @ the named steps of the chosen
// parameter, or the type's controls, as percent levels (9) or, after @ OPTIONS, as DMX
// values (10). Names from the type files are printed 8 characters at most and cut at the
// box's edge.
#include <cstdio>

#include "command/command_state.h"
#include "command/option_popups.h"
#include "core/fixture_accessors.h"
#include "core/fixture_types.h"
#include "core/level_math.h"
#include "core/tokens.h"
#include "engine/editor.h"
#include "engine/wheel_page.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Draws the parameter, control and step pop-ups and registers each printed choice as an item that
// puts words on the command line. What they show comes from ParamPopupState, which the PARAM
// clause fills as it is typed. Lists are laid out in virtual rows, and PageRow maps these to the
// screen through PopupTopRow. ParamRowCount and ParamStepCount give the list lengths, the former
// by running the same walk that draws the rows, so layout and count cannot drift apart.
constexpr u32 kBoxRow = 3;
constexpr u32 kBoxColumn = 58;
constexpr u32 kBoxWidth = 20;
constexpr u32 kBoxRows = 31;
constexpr u32 kBoxEnd = kBoxColumn + kBoxWidth;
constexpr u32 kItemFirst = 59;
constexpr u32 kItemEnd = 77;
constexpr u8 kControlList = kControlListParameter;

u8 ShownType() { return ParamPopupState.shownType; }
// The range is tested first, so FixtureSlotUsed is not asked about a slot beyond the table.
bool ShownTypeValid() {
  return ShownType() < kFixtureTypeSlotCount && FixtureSlotUsed(ShownType());
}

// A fixed-size name of the type store (8 bytes, need not end in NUL).
void ReadName(u32 at, char (&out)[kParamNameSize + 1]) {
  for (u32 c = 0; c < kParamNameSize; ++c) out[c] = static_cast<char>(TypeByte(at + c));
  out[kParamNameSize] = 0;
}

// Text cut at the box's right edge.
void BoxText(u32 row, u32 column, const char* text) {
  // The column test also protects the unsigned subtraction, which would wrap to a huge length past
  // column 78. From column 66 there is room for 12 characters.
  if (column < kBoxEnd) PopupTextN(row, column, text, kBoxEnd - column);
}

// The screen row of virtual row v, or 0 when it is off the page.
u32 PageRow(i32 v) {
  // With PopupTopRow at 10, virtual row 12 lands two rows below kPopupFirstRow. Callers treat 0 as
  // "do not draw".
  const i32 r = v - PopupTopRow;
  return r >= 0 && r < kPopupPageRows ? static_cast<u32>(kPopupFirstRow + r) : 0;
}

// An empty place in the wheel order gives kDummyParameter, which ParamStepCount turns into no
// steps.
u32 ParameterAtPosition(u8 type, u8 position) {
  const u8 entry = WheelOrderEntry(type, position);
  return entry < kOrderEmpty ? FixtureParameterAt(type, entry) : kDummyParameter;
}

struct FamilyWalk {
  u8 group;
  const char* header;
};
constexpr FamilyWalk kFamilyWalks[] = {
    {kOrderPos, "---POS--------"},  {kOrderDim, "---DIM--------"},
    {kOrderCol, "---COL--------"},  {kOrderGob, "---GOB--------"},
    {kOrderBeam, "---BEAM-------"}, {kOrderXtra, "---XTRA-------"},
};

// The family rows of pop-up 8 from virtual row 9 on: `header(v, text)` for each header row
// and `row(v, position)` for each parameter row. The number of virtual rows used.
template <class Header, class Row>
i32 WalkParamRows(u8 type, Header header, Row row) {
  // Virtual rows 5 to 8 belong to the dividing line, the dimmer and the two position rows, which
  // DrawParamPopup places itself.
  i32 v = 9;
  for (const FamilyWalk& f : kFamilyWalks) {
    u8 start = 0;
    if (f.group == kOrderPos) {
      // Positions 0 to 2 are the dimmer and the position pair with their fixed rows, so the POS
      // group starts behind them. DIM likewise starts at the next DIM entry after position 0.
      start = 3;
    } else if (f.group == kOrderDim) {
      start = OrderPositionOf(type, kOrderDim, 0);
    } else {
      start = GroupOrderStart(type, f.group);
    }
    const u8 end = KindOrderStart(type, f.group);
    u8 p = start;
    for (u32 guard = 0; p < end && p < kWheelPositions && guard < kWheelPositions; ++guard) {
      if (WheelOrderEntry(type, p) < kOrderEmpty) {
        if (p == start) header(v++, f.header);
        // Every page begins with the header of its first parameter's family.
        if ((v - PopupTopRow) % kPopupPageRows == 0) header(v++, f.header);
        row(v++, p);
      }
      const u8 next = OrderPositionOf(type, f.group, p);
      // The walk must move forward. A next position that is not higher ends the family, and the
      // guard bounds the loop as well.
      if (next <= p) break;
      p = next;
    }
  }
  return v;
}

// The value is in tenths, so 910 types 91. Rows with a follow-up of @ lead on to a level, while
// the lamp commands have none because ParamClause acts on 91 to 93 as soon as both digits are
// there.
void ParamRow(u32 row, const char* text, i32 value, i16 followUp) {
  if (row == 0) return;
  BoxText(row, 60, text);
  AddNumberPopupItem(row, kItemFirst, kItemEnd, value, followUp);
}

}  // namespace

void DrawParamPopup() {
  ClearPopupBox(kBoxRow, kBoxColumn, kBoxWidth, kBoxRows);
  PopupText(kBoxRow, 65, "Param");
  if (!ShownTypeValid()) return;
  const u8 type = ShownType();
  // The lamp and control commands act on fixtures, so they are offered when the shown type is that
  // of the first selected fixture, and on the first page alone.
  const bool own = ParamPopupState.selectionType == type;
  if (PopupTopRow == 0 && own) {
    for (u32 row = 4; row <= 8; ++row) PopupAttr(row, kBoxColumn, kBoxWidth, kPopupMarkAttr);
    BoxText(4, 59, "---COMMANDS---");
    ParamRow(5, "91: Lamp ON", 910, kPopupNoFollowUp);
    ParamRow(6, "92: Lamp OFF", 920, kPopupNoFollowUp);
    ParamRow(7, "93: Fixture RST", 930, kPopupNoFollowUp);
    if (TypeByte(FixtureSlotOffset(type) + kTypeControlCount) != 0)
      ParamRow(8, " 0: Control", 0, kTokenAt);
  }
  if (const u32 row = PageRow(5)) BoxText(row, 59, "--------------");
  if (WheelOrderEntry(type, 0) < kOrderEmpty) ParamRow(PageRow(6), " 1: Dimmer", 10, kTokenAt);
  // For the selection's own type the selected fixtures decide; for another type its wheel order
  // does.
  const bool position = own ? SelectionHasPosition() : WheelOrderEntry(type, 1) < kOrderEmpty;
  if (position) {
    ParamRow(PageRow(7), " 2: X", 20, kTokenAt);
    ParamRow(PageRow(8), " 3: Y", 30, kTokenAt);
  }
  WalkParamRows(
      type,
      [](i32 v, const char* text) {
        if (const u32 row = PageRow(v)) BoxText(row, 59, text);
      },
      [type](i32 v, u8 p) {
        char name[kParamNameSize + 1];
        ReadName(ParameterAtPosition(type, p) + kParamName, name);
        char text[24];
        // Positions count from 0 and PARAM numbers from 1: position 3 prints as 4 and types 40
        // tenths.
        std::snprintf(text, sizeof text, "%2u: %.8s", p + 1u, name);
        ParamRow(PageRow(v), text, (p + 1) * 10, kTokenAt);
      });
}

u16 ParamRowCount() {
  // An unusable type counts the same 9 rows as a walk that finds no family.
  if (!ShownTypeValid()) return 9;
  // The count of a walk from the first page: the headers repeated at each page's top.
  const i16 top = PopupTopRow;
  // WalkParamRows reads this global to place the repeated headers, so it is set to the first page
  // for the count and put back afterwards; otherwise counting would scroll the pop-up.
  PopupTopRow = 0;
  const i32 rows = WalkParamRows(ShownType(), [](i32, const char*) {}, [](i32, u8) {});
  PopupTopRow = top;
  return static_cast<u16>(rows);
}

u16 ParamStepCount() {
  if (!ShownTypeValid()) return 0;
  const u8 type = ShownType();
  const u8 p = ParamPopupState.parameter;
  if (p == kControlList) return TypeByte(FixtureSlotOffset(type) + kTypeControlCount);
  const u32 parameter = ParameterAtPosition(type, p);
  if (parameter == kDummyParameter) return 0;
  return ParameterStepCount(parameter);
}

void DrawParamStepsPopup(u8 form) {
  ClearPopupBox(kBoxRow, kBoxColumn, kBoxWidth, kBoxRows);
  if (!ShownTypeValid()) return;
  const u8 type = ShownType();
  const u8 p = ParamPopupState.parameter;
  const u32 count = ParamStepCount();
  char name[kParamNameSize + 1];
  char text[32];
  if (p == kControlList) {
    PopupText(kBoxRow, 64, "Control");
    const u32 controls = FixtureSlotOffset(type) + TypeLong(FixtureSlotOffset(type) + kTypeControlsOffset);
    for (u32 i = 0; i < count; ++i) {
      const u32 row = PageRow(static_cast<i32>(i));
      if (row == 0) continue;
      ReadName(controls + i * kControlSize + kControlName, name);
      // An entry without a name leaves its row blank and the numbers of the others unchanged.
      if (name[0] == 0) continue;
      std::snprintf(text, sizeof text, "%02u: %.8s", i, name);
      BoxText(row, 59, text);
      // The control number is typed as two separate digits, 7 as 0 and 7, which is the form
      // ParamClause reads after PARAM 0 @.
      AddCodePopupItem(row, kItemFirst, kItemEnd, static_cast<i16>(i / 10), static_cast<i16>(i % 10));
    }
    return;
  }
  const u32 parameter = ParameterAtPosition(type, p);
  ReadName(parameter + kParamName, name);
  std::snprintf(text, sizeof text, "Param %.8s", name);
  BoxText(kBoxRow, 61, text);
  for (u32 i = 0; i < count; ++i) {
    const u32 row = PageRow(static_cast<i32>(i));
    if (row == 0) continue;
    const u32 step = FixtureStepAt(parameter, i);
    char stepName[kParamNameSize + 1];
    ReadName(step + kStepName, stepName);
    if (stepName[0] == 0) continue;
    const u16 low = StepMinimumOf(parameter, i);
    const u16 high = StepMaximumOf(parameter, i);
    // The item picks the middle of the step. A step from 0 to 65535 gives 32767 and level 127; if
    // the bounds are reversed, the lower bound is used alone.
    const u16 mid = static_cast<u16>(low + (high >= low ? (high - low) / 2 : 0));
    const u8 level = static_cast<u8>(mid / 256);
    if (form == 0) {
      FormatLevel(text, sizeof text, static_cast<u8>(low / 256));
      BoxText(row, 59, text);
      BoxText(row, 61, "-");
      FormatLevel(text, sizeof text, static_cast<u8>(high / 256));
      BoxText(row, 62, text);
      std::snprintf(text, sizeof text, ": %.6s", stepName);
      BoxText(row, 64, text);
      const u8 q = LevelToPercent(level);
      // ReadLevel takes exactly two percent digits, so 100 cannot be typed as a number and FULL
      // stands in for it.
      if (q < 100) {
        AddCodePopupItem(row, kItemFirst, kItemEnd, static_cast<i16>(q / 10), static_cast<i16>(q % 10));
      } else {
        AddCodePopupItem(row, kItemFirst, kItemEnd, kTokenFull, kPopupNoFollowUp);
      }
    } else {
      std::snprintf(text, sizeof text, "%03u", low / 256u);
      BoxText(row, 59, text);
      BoxText(row, 62, "-");
      std::snprintf(text, sizeof text, "%03u", high / 256u);
      BoxText(row, 63, text);
      std::snprintf(text, sizeof text, ": %.6s", stepName);
      BoxText(row, 66, text);
      // ReadLevel ends a raw level by itself after three digits and needs ENTER after fewer. So
      // 127 has no follow-up and 45 brings ENTER with it.
      AddNumberPopupItem(row, kItemFirst, kItemEnd, level * 10,
                         level < 100 ? static_cast<i16>(kTokenEnter) : kPopupNoFollowUp);
    }
  }
}

}  // namespace zn
