// The Patch Tools panel: typed DimmerNumbers, its columns, its range rules, what each
// operation does to the patch and the frame, and its rows on screen 33.
#include "library/patch_tools.h"

#include <cstring>
#include <string>

#include "console/panel_link.h"
#include "core/message_numbers.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

using test::ConsoleFixture;

constexpr u8 kLine1 = kGlyphDmxLine1;
constexpr u8 kLine2 = kGlyphDmxLine2;

class PatchToolsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  static bool Refused() {
    return std::string(g_Messages.line).rfind(MessageText(kMsgBadDimmerNumber), 0) == 0;
  }
  // Types into a column as the screen hands a number over: in tenths, with or without a
  // point.
  static int Type(i16 column, i16 tenths, bool point) {
    PatchTools.column = column;
    ClearMessageLine();
    return EditPatchToolsField(tenths, point);
  }
  // Every channel at its own number, through the DMX input, so outputs show where each
  // channel went.
  void LevelsByChannel() {
    Store8(kSettingDmxInStatus, 0);
    Store8(kSettingDmxInMode, 0);
    Store16(kSettingDmxInPermitted, 100);
    for (u32 i = 0; i < 100; ++i) HardwareBlock.dmxInput[i] = static_cast<u8>(i + 100);
    HardwareBlock.newInput = 1;
    AdvanceTicks(1);
  }
  void Run(i16 operation, i16 from, i16 to, i16 destination = 0) {
    PatchTools = PatchToolsState{operation, 0, from, to, destination, 0};
    RunPatchTool();
    RunUntilIdle();
  }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
};

TEST_F(PatchToolsTest, TypedNumbersBecomeDimmerNumbersOfTheRightForm) {
  EXPECT_EQ(PatchTools.from, 1);  // the whole of line 1
  EXPECT_EQ(Type(kPatchToolFromColumn, 120, false), kPatchToolsEditApplied);  // 12
  EXPECT_EQ(PatchTools.from, 121);
  EXPECT_EQ(PatchTools.to, 121);  // they were equal
  EXPECT_EQ(Type(kPatchToolToColumn, 200, false), kPatchToolsEditApplied);  // 20
  EXPECT_EQ(PatchTools.to, 201);
  EXPECT_EQ(Type(kPatchToolToColumn, 2, true), kPatchToolsEditRefused);  // 0.2: a line
  EXPECT_TRUE(Refused());
  EXPECT_EQ(PatchTools.to, 201);
  // A from beyond the to pulls the to along; a to before the from pulls the from back.
  EXPECT_EQ(Type(kPatchToolFromColumn, 302, true), kPatchToolsEditApplied);  // 30.2
  EXPECT_EQ(PatchTools.to, 302);
  EXPECT_EQ(Type(kPatchToolToColumn, 51, true), kPatchToolsEditApplied);  // 5.1
  EXPECT_EQ(PatchTools.from, 51);

  const struct {
    i16 value;
    bool point;
  } refused[] = {{5130, false}, {0, false}, {5, false}, {5133, true}, {5, true}, {-10, false}};
  for (const auto& r : refused) {
    EXPECT_EQ(Type(kPatchToolFromColumn, r.value, r.point), kPatchToolsEditRefused) << r.value;
    EXPECT_TRUE(Refused()) << r.value;
  }
  EXPECT_EQ(PatchTools.from, 51);

  // Only Dimmer, and for Default only the item All, can be chosen.
  EXPECT_EQ(Type(kPatchToolKindColumn, 10, false), kPatchToolsEditIgnored);
  EXPECT_EQ(Type(kPatchToolTargetColumn, 10, false), kPatchToolsEditIgnored);
  EXPECT_EQ(Type(kPatchToolOperationColumn, 40, false), kPatchToolsEditIgnored);
  EXPECT_EQ(Type(kPatchToolOperationColumn, 20, false), kPatchToolsEditApplied);
  EXPECT_EQ(PatchTools.operation, kPatchToolCopy);
  // A destination takes the to's line when typed whole, and the to's form.
  EXPECT_EQ(Type(kPatchToolTargetColumn, 70, false), kPatchToolsEditApplied);
  EXPECT_EQ(PatchTools.destination, 71);
  EXPECT_EQ(Type(kPatchToolTargetColumn, 1, true), kPatchToolsEditRefused);
}

TEST_F(PatchToolsTest, ColumnsMoveWithinTheOperationsFields) {
  PatchTools.operation = kPatchToolDelete;
  PatchTools.column = kPatchToolToColumn;
  MovePatchToolsColumnRight();
  EXPECT_EQ(PatchTools.column, kPatchToolOperationColumn);  // Delete has no fifth column
  PatchTools.operation = kPatchToolCopy;
  MovePatchToolsColumnLeft();
  EXPECT_EQ(PatchTools.column, kPatchToolTargetColumn);
  MovePatchToolsColumnRight();
  EXPECT_EQ(PatchTools.column, kPatchToolOperationColumn);
  const struct {
    u8 screen;
    i16 column;
  } picks[] = {{0, 0}, {9, 0}, {10, 1}, {17, 1}, {18, 2}, {22, 2}, {23, 3}, {31, 3}, {32, 4}, {79, 4}};
  for (const auto& p : picks) {
    PickPatchToolsColumn(p.screen);
    EXPECT_EQ(PatchTools.column, p.column) << +p.screen;
  }
  HomePatchToolsColumn();
  EXPECT_EQ(PatchTools.column, 0);
}

TEST_F(PatchToolsTest, ClampingBringsADamagedStateIntoRange) {
  PatchTools = PatchToolsState{kPatchToolDelete, 2, 9999, 7, 50, 4};
  ClampPatchToolsRange();
  EXPECT_EQ(PatchTools.kind, 0);
  EXPECT_EQ(PatchTools.column, kPatchToolToColumn);
  EXPECT_EQ(PatchTools.from, 1);
  EXPECT_EQ(PatchTools.to, 1);  // no line

  PatchTools = PatchToolsState{kPatchToolExchange, 0, 201, 101, 2, 0};
  ClampPatchToolsRange();
  EXPECT_EQ(PatchTools.to, 201);           // before the from
  EXPECT_EQ(PatchTools.destination, 201);  // a line against addresses

  PatchTools = PatchToolsState{kPatchToolDefault, 0, 1, 2, 77, 0};
  ClampPatchToolsRange();
  EXPECT_EQ(PatchTools.destination, 0);
  EXPECT_EQ(PatchTools.to, 2);
}

TEST_F(PatchToolsTest, EachOperationReshapesTheFrame) {
  LevelsByChannel();
  ASSERT_EQ(Dmx(0), 100);
  ASSERT_EQ(Dmx(9), 109);

  const std::size_t tones = tone_.calls.size();
  Run(kPatchToolCopy, 11, 101, 51);  // 1.1-10.1 onto 5.1: outputs 5..14 = channels 1..10
  for (u32 o = 0; o < 4; ++o) EXPECT_EQ(Dmx(o), 100 + o) << o;
  for (u32 o = 4; o < 14; ++o) EXPECT_EQ(Dmx(o), 100 + o - 4) << o;
  EXPECT_EQ(Dmx(14), 114);
  ASSERT_GT(tone_.calls.size(), tones);
  EXPECT_TRUE(tone_.calls[tones].start);  // the confirmation beep

  Run(kPatchToolExchange, 11, 21, 901);  // 1.1-2.1 with 90.1-91.1
  EXPECT_EQ(Dmx(0), 189);
  EXPECT_EQ(Dmx(1), 190);
  EXPECT_EQ(Dmx(89), 100);
  EXPECT_EQ(Dmx(90), 101);

  Run(kPatchToolDelete, 301, 401);  // 30.1-40.1
  for (u32 o = 29; o <= 39; ++o) EXPECT_EQ(Dmx(o), 0) << o;
  EXPECT_EQ(Dmx(28), 128);

  Run(kPatchToolCopy, 1, 1, 2);  // line 1 onto line 2
  EXPECT_EQ(Dmx(512 + 50), 150);

  Run(kPatchToolDefault, 1, 2);  // 0.1-0.2: both lines back to one to one
  for (u32 o = 0; o < 100; ++o) EXPECT_EQ(Dmx(o), 100 + o) << o;
  for (u32 o = 100; o < 1024; ++o) EXPECT_EQ(Dmx(o), 0) << o;
  EXPECT_TRUE(GetPatchStatus(kPatchStatusOneToOne));
}

TEST_F(PatchToolsTest, ACopyRunningPastTheLastOutputIsCut) {
  LevelsByChannel();
  Run(kPatchToolCopy, 11, 101, 5082);  // 1.1-10.1 onto 508.2: five fit, nothing wraps
  for (u32 o = 1019; o < 1024; ++o) EXPECT_EQ(Dmx(o), 100 + o - 1019) << o;
  for (u32 o = 0; o < 10; ++o) EXPECT_EQ(Dmx(o), 100 + o) << o;
}

TEST_F(PatchToolsTest, ThePanelDrawsItsRowsAndTheDestination) {
  PatchTools = PatchToolsState{kPatchToolCopy, 0, 11, 101, 51, 0};
  DrawPatchTools();
  const std::string title = ScreenRow(1, kPatchToolsTitleRow);
  const std::string header = ScreenRow(1, kPatchToolsHeaderRow);
  const std::string values = ScreenRow(1, kPatchToolsValuesRow);
  EXPECT_EQ(title.rfind("Patch Tools", 0), 0u);
  EXPECT_EQ(header.substr(0, 9), "\x1f" "Command ");
  EXPECT_EQ(header.substr(9, 22), "\x1f" "Item    From-To   -> ");
  EXPECT_EQ(header.substr(31, 21), "\x1f" "Item    Target     [");
  EXPECT_EQ(values.substr(1, 4), "Copy");
  EXPECT_EQ(values.substr(10, 6), "Dimmer");
  EXPECT_EQ(values.substr(18, 2), std::string("1") + static_cast<char>(kLine1));
  EXPECT_EQ(values.substr(23, 3), std::string("10") + static_cast<char>(kLine1));
  EXPECT_EQ(values.substr(32, 6), "Dimmer");
  EXPECT_EQ(values.substr(40, 2), std::string("5") + static_cast<char>(kLine1));
  EXPECT_EQ(values.substr(45, 3), std::string("14") + static_cast<char>(kLine1));
  EXPECT_NE(ScreenAttr(1, kPatchToolsValuesRow, 40), ScreenAttr(1, kPatchToolsValuesRow, 18));

  PatchTools = PatchToolsState{kPatchToolDefault, 0, 1, 2, 0, 0};
  DrawPatchTools();
  const std::string lines = ScreenRow(1, kPatchToolsValuesRow);
  EXPECT_EQ(lines.substr(18, 1), std::string(1, static_cast<char>(kLine1)));
  EXPECT_EQ(lines.substr(23, 1), std::string(1, static_cast<char>(kLine2)));
  EXPECT_EQ(lines.substr(32, 3), "All");
}

}  // namespace
}  // namespace zn
