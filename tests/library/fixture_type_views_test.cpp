// The fixture type editor on screen 48 as the operator works it: New from the cache view, the
// name and the file name typed on the PC keyboard, parameters by their function codes with
// channels and steps, a control command, and EXIT with the store question; the changes
// dropped by any other key; commit errors that keep the editor with the cursor on the field;
// the mouse on the fields and on the function code box; the fine values on the info line and
// wheel 2.
#include <cstring>
#include <string>
#include <utility>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/fixture_accessors.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "library/fixture_patch_screen.h"
#include "library/fixture_type_editor.h"
#include "support/hardware_screens_fixture.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

constexpr u8 kSlot = 19;  // cache slot 20, used by no fixture

class FixtureTypeViewsTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("04");
    ASSERT_EQ(CurrentScreen(), kFixturesPatchScreen);
  }
  static FixturePatchScreenState& Screen() { return FixturePatchScreen; }
  // The cache view at a slot, by a click on its row of the cache list.
  void OpenCacheSlot(u8 slot) {
    Click(2, static_cast<u8>(4 + slot));
    ASSERT_EQ(Screen().view, kFixtureViewCache);
    ASSERT_EQ(Screen().slot, slot);
  }
  // The cursor to a field by the arrows, as the operator moves it.
  void GoTo(i16 row, i16 column) {
    // The definition view's rows in cursor order: name, file, control row, the parameters.
    const bool definition = Screen().view == kFixtureViewDefinition;
    const auto order = [definition](i16 r) { return definition ? (r >= kEditNameRow ? r - kEditNameRow : r + 3) : r; };
    for (int k = 0; k < 70 && Screen().row != row; ++k) Keys(order(Screen().row) < order(row) ? "DOWN" : "UP");
    ASSERT_EQ(Screen().row, row);
    for (int k = 0; k < 10 && Screen().column != column; ++k) Keys(Screen().column < column ? "RIGHT" : "LEFT");
    ASSERT_EQ(Screen().column, column);
  }
  // A text field cleared with DELETE, the text typed on the PC keyboard, then ENTER.
  void TypeText(const char* text) {
    ASSERT_EQ(TextEntryLine.active, 1) << "no text field under the cursor";
    Keys("DELETE");
    TypePcText(text);
    Keys("ENTER");
  }
  // EXIT answered by `answer` at the store question.
  void ExitAnswering(u8 answer) {
    RunScript({[answer] { TapInWait(answer); }});
    Keys("EXIT");
    EXPECT_TRUE(ScriptDone()) << "no store question";
  }
  static bool MessageIs(u16 number) { return ScreenRow(1, 35).rfind(MessageText(number), 0) == 0; }
  static std::string Panel(u32 row) { return ScreenRow(1, row).substr(12, 35); }
  static std::string Steps(u32 row) { return ScreenRow(1, row).substr(48, 32); }
  static std::string TypeName(u8 slot) {
    char name[kTypeNameSize] = {};
    for (u32 i = 0; i + 1 < kTypeNameSize; ++i) name[i] = static_cast<char>(TypeByte(FixtureSlotOffset(slot) + kTypeName + i));
    return name;
  }
  static std::string LcdLine(u32 line) { return std::string(reinterpret_cast<const char*>(GetLcdText()) + line * 40, 40); }

  // A type of three parameters: Dimmer on channel 1, X on 2 with its fine byte on 3, Y on 4.
  void TypeThreeParameters() {
    GoTo(0, kEditColumnNum);
    TypeValue("20");
    GoTo(0, kEditColumnCh);
    TypeValue("1");
    GoTo(1, kEditColumnNum);
    TypeValue("0");
    GoTo(1, kEditColumnCh);
    TypeValue("2");
    Keys("RIGHT");
    TypeValue("3");
    GoTo(2, kEditColumnNum);
    TypeValue("1");
    GoTo(2, kEditColumnCh);
    TypeValue("4");
  }
};

TEST_F(FixtureTypeViewsTest, ANewTypeTypedInTheEditorIsStoredByExitAndEnter) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  ASSERT_EQ(Screen().view, kFixtureViewDefinition);
  EXPECT_EQ(Screen().row, kEditNameRow);
  EXPECT_NE(ScreenRow(1, 2).find("Fixture Definition"), std::string::npos);
  EXPECT_NE(ScreenRow(1, 2).find("Steps Definition"), std::string::npos);
  EXPECT_EQ(Panel(6).substr(0, 23), "USER  9900 NEW-----.---");
  TypeText("SPOT1");
  GoTo(kEditNameRow, kEditColumnComment);
  TypeText("A test spot");
  GoTo(kEditFileRow, kEditColumnFile);
  TypeText("SPOT1---.FIX");
  EXPECT_EQ(Panel(6).substr(11, 12), "SPOT1---.FIX");
  GoTo(kEditControlRow, kEditColumnCh);
  TypeValue("9");
  TypeThreeParameters();
  EXPECT_EQ(Panel(10), " 2   0 X         2  3   p f 127   1");
  // The X parameter's steps: its Pan step up to 99, then a second step 100-200.
  GoTo(1, kEditColumnSteps);
  Keys("ENTER");
  ASSERT_EQ(Screen().view, kFixtureViewSteps);
  EXPECT_EQ(Screen().stepsParameter, 1);
  EXPECT_EQ(Steps(4).substr(0, 17), " 1 Pan      0 255");
  GoTo(0, kStepColumnMaximum);
  TypeValue("99");
  GoTo(1, kStepColumnName);
  TypeText("Right");
  GoTo(1, kStepColumnMinimum);
  TypeValue("100");
  Keys("RIGHT");
  TypeValue("200");
  Keys("EXIT");
  ASSERT_EQ(Screen().view, kFixtureViewDefinition);
  EXPECT_EQ(Screen().row, 1);
  EXPECT_EQ(Screen().column, kEditColumnSteps);
  EXPECT_EQ(Panel(10).substr(32, 3), "  2");
  // A control command on the control channel.
  GoTo(kEditControlRow, kEditColumnSteps);
  Keys("ENTER");
  ASSERT_EQ(Screen().view, kFixtureViewSteps);
  EXPECT_EQ(Screen().stepsParameter, kEditControlsRow);
  TypeText("LampOn");
  GoTo(0, 1);
  TypeValue("200");
  Keys("RIGHT");
  TypeValue("5");
  Keys("RIGHT");
  TypeValue("1");
  EXPECT_EQ(Steps(4).substr(0, 21), " 1 LampOn 200  5  On ");
  Keys("EXIT");
  ASSERT_EQ(Screen().view, kFixtureViewDefinition);
  ExitAnswering(kKeyEnter);
  ASSERT_EQ(Screen().view, kFixtureViewCache);
  EXPECT_EQ(TypeName(kSlot), "SPOT1");
  const u32 type = FixtureSlotOffset(kSlot);
  EXPECT_EQ(TypeByte(type + kTypeParameterCount), 3);
  EXPECT_EQ(TypeByte(type + kTypeControlCount), 1);
  EXPECT_EQ(TypeByte(type + kTypeFootprint), 9);
  EXPECT_EQ(ParameterStepCount(FixtureParameterAt(kSlot, 1)), 2u);
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 1);
  // The cache list and the definition panel show the stored type.
  EXPECT_EQ(ScreenRow(1, 4 + kSlot).substr(0, 11), "20 SPOT1 9 ");
  EXPECT_EQ(Panel(4).substr(0, 20), "SPOT1  9 A test spot");
  EXPECT_EQ(Panel(8).substr(0, 35), "-- --- Control   9  - - - -   0   1");
}

TEST_F(FixtureTypeViewsTest, AnyKeyButEnterAtTheQuestionDropsTheChanges) {
  const std::string stored = TypeName(kSlot);
  const u16 home = TypeWord(FixtureParameterAt(kSlot, 0) + kParamHome);
  OpenCacheSlot(kSlot);
  TypeValue("0");
  ASSERT_EQ(Screen().view, kFixtureViewDefinition);
  EXPECT_EQ(Screen().row, 0);
  EXPECT_EQ(Screen().column, kEditColumnSteps);
  GoTo(0, kEditColumnHome);
  TypeValue("100");
  GoTo(kEditNameRow, kEditColumnName);
  TypeText("OTHER");
  ExitAnswering(kKeyExit);
  EXPECT_EQ(Screen().view, kFixtureViewCache);
  EXPECT_EQ(TypeName(kSlot), stored);
  EXPECT_EQ(TypeWord(FixtureParameterAt(kSlot, 0) + kParamHome), home);
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 0);
  // Unchanged, EXIT asks nothing.
  TypeValue("0");
  RunScript({[] { TapInWait(kKeyEnter); }});
  Keys("EXIT");
  EXPECT_FALSE(ScriptDone());
  EXPECT_EQ(Screen().view, kFixtureViewCache);
}

TEST_F(FixtureTypeViewsTest, ACommitErrorKeepsTheEditorWithTheCursorOnItsField) {
  // A step whose maximum lies below its minimum: EXIT from the steps view refuses at once.
  const std::string stored = TypeName(kSlot);
  OpenCacheSlot(kSlot);
  TypeValue("1");
  TypeThreeParameters();
  GoTo(0, kEditColumnSteps);
  Keys("ENTER");
  GoTo(0, kStepColumnMinimum);
  TypeValue("100");
  Keys("RIGHT");
  TypeValue("50");
  Keys("LEFT LEFT");
  Keys("EXIT");
  EXPECT_TRUE(MessageIs(kMsgBadStepDefinition)) << ScreenRow(1, 35);
  EXPECT_EQ(Screen().view, kFixtureViewSteps);
  EXPECT_EQ(Screen().row, 0);
  EXPECT_EQ(Screen().column, kStepColumnMaximum);
  TypeValue("200");
  Keys("EXIT");
  ASSERT_EQ(Screen().view, kFixtureViewDefinition);
  // A channel taken twice, then no name: ENTER at the question shows each error on its field.
  struct Case {
    i16 row;
    i16 column;
    const char* typed;
    u16 message;
    i16 errorRow;
    i16 errorColumn;
  };
  const Case cases[] = {
      {2, kEditColumnCh, "1", kMsgChannelUsedTwice, 2, kEditColumnCh},
      {kEditNameRow, kEditColumnName, "", kMsgNameOrChannelMissing, kEditNameRow, kEditColumnName},
  };
  for (const Case& c : cases) {
    GoTo(c.row, c.column);
    if (c.column == kEditColumnName) {
      TypeText(c.typed);
    } else {
      TypeValue(c.typed);
    }
    GoTo(kEditFileRow, kEditColumnModel);
    ExitAnswering(kKeyEnter);
    EXPECT_TRUE(MessageIs(c.message)) << c.typed << ": " << ScreenRow(1, 35);
    EXPECT_EQ(Screen().view, kFixtureViewDefinition);
    EXPECT_EQ(Screen().row, c.errorRow);
    EXPECT_EQ(Screen().column, c.errorColumn);
    // Leaving the screen is refused the same way.
    RunScript({[] { TapInWait(kKeyEnter); }});
    Keys("MENU");
    EXPECT_EQ(Screen().choiceMode, 0);
    EXPECT_EQ(CurrentScreen(), kFixturesPatchScreen);
  }
  EXPECT_EQ(TypeName(kSlot), stored) << "nothing stored";
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 0);
}

TEST_F(FixtureTypeViewsTest, RefusedValuesKeepTheField) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  GoTo(0, kEditColumnNum);
  struct Case {
    i16 row;
    i16 column;
    const char* typed;
  };
  const Case cases[] = {
      {0, kEditColumnNum, "3"},       // no such function code
      {0, kEditColumnNum, "20.5"},    // tenths
      {kEditFileRow, kEditColumnPan, "721"},
      {kEditFileRow, kEditColumnManufacturer, "70"},  // an unassigned manufacturer
      {kEditNameRow, kEditColumnName, "5"},           // a number on a text field
  };
  for (const Case& c : cases) {
    GoTo(c.row, c.column);
    TypeValue(c.typed);
    EXPECT_TRUE(MessageIs(kMsgValueNotAllowed)) << c.typed << ": " << ScreenRow(1, 35);
    EXPECT_EQ(Screen().row, c.row);
    EXPECT_EQ(Screen().column, c.column);
    Keys("C");
  }
  EXPECT_EQ(FixtureEditBuffer.parameters[0].name[0], 0);
  EXPECT_EQ(FixtureEditBuffer.pan, 0);
  EXPECT_EQ(FixtureEditBuffer.manufacturer, 99);
  EXPECT_STREQ(FixtureEditBuffer.name, "NEW");
}

TEST_F(FixtureTypeViewsTest, ClicksPickTheFieldsAndTheFunctionCodes) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  struct Case {
    u8 column;
    u8 row;
    i16 view;
    i16 fieldRow;
    i16 fieldColumn;
  };
  const Case cases[] = {
      {14, 4, kFixtureViewDefinition, kEditNameRow, kEditColumnName},
      {30, 4, kFixtureViewDefinition, kEditNameRow, kEditColumnComment},
      {21, 6, kFixtureViewDefinition, kEditFileRow, kEditColumnModel},
      {30, 6, kFixtureViewDefinition, kEditFileRow, kEditColumnFile},
      {43, 6, kFixtureViewDefinition, kEditFileRow, kEditColumnTilt},
      {29, 10, kFixtureViewDefinition, 1, kEditColumnCh},
      {12, 9, kFixtureViewDefinition, 0, kEditColumnNum},
  };
  for (const Case& c : cases) {
    Click(c.column, c.row);
    EXPECT_EQ(Screen().view, c.view) << int{c.column} << "," << int{c.row};
    EXPECT_EQ(Screen().row, c.fieldRow) << int{c.column} << "," << int{c.row};
    EXPECT_EQ(Screen().column, c.fieldColumn) << int{c.column} << "," << int{c.row};
  }
  // On Num the function code box is open in six headed groups: a click on "Dimmer" types 20.
  u32 dimmerRow = 0;
  size_t dimmerColumn = std::string::npos;
  for (u32 r = 10; r < 34 && dimmerColumn == std::string::npos; ++r) {
    dimmerColumn = ScreenRow(1, r).find("  20 Dimmer");
    dimmerRow = r;
  }
  ASSERT_NE(dimmerColumn, std::string::npos);
  EXPECT_NE(ScreenRow(1, dimmerRow - 1).find("------------DIM-------------"), std::string::npos);
  Click(static_cast<u8>(dimmerColumn + 5), static_cast<u8>(dimmerRow));
  EXPECT_STREQ(FixtureEditBuffer.parameters[0].name, "Dimmer");
  // The steps of the Dimmer by a click in the steps list, on its first step's Max.
  Click(63, 4);
  EXPECT_EQ(Screen().view, kFixtureViewSteps);
  EXPECT_EQ(Screen().stepsParameter, 0);
  EXPECT_EQ(Screen().column, kStepColumnMaximum);
  Click(70, 4);
  EXPECT_EQ(Screen().column, kStepColumnPalette);
  // A click on the cache list leaves the editor through the store question.
  RunScript({[] { TapInWait(kKeyExit); }});
  Click(2, 4);
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(Screen().view, kFixtureViewCache);
  EXPECT_EQ(Screen().slot, 0);
}

// The Manuf field's pick list: the named manufacturers by code, then USER, 31 lines a page
// that X1 and X2 turn; a click on a line picks its number.
TEST_F(FixtureTypeViewsTest, TheManufacturerPickListPagesAndPicks) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  GoTo(kEditFileRow, kEditColumnManufacturer);
  const auto find = [](const std::string& text) {
    for (u32 r = 2; r < 34; ++r) {
      const size_t at = ScreenRow(1, r).find(text);
      if (at != std::string::npos) return std::pair<u32, size_t>{r, at};
    }
    return std::pair<u32, size_t>{0, std::string::npos};
  };
  EXPECT_NE(find("-----------").second, std::string::npos);
  EXPECT_NE(find(" 30: 5STAR ").second, std::string::npos) << "digits sort first";
  EXPECT_EQ(find(" 99: USER  ").second, std::string::npos);
  Keys("X1");
  EXPECT_EQ(find(" 30: 5STAR ").second, std::string::npos);
  Keys("X1");
  EXPECT_NE(find(" 99: USER  ").second, std::string::npos) << "USER last, on the third page";
  Keys("X1");
  EXPECT_NE(find(" 30: 5STAR ").second, std::string::npos) << "forward from the last page wraps";
  Keys("X2");
  EXPECT_NE(find(" 99: USER  ").second, std::string::npos) << "back from the first page to the last";
  Keys("X2");  // the second page
  const auto [row, column] = find(" 10: MARTN ");
  ASSERT_NE(column, std::string::npos);
  Click(static_cast<u8>(column + 3), static_cast<u8>(row));
  EXPECT_EQ(FixtureEditBuffer.manufacturer, 10);
  EXPECT_EQ(Panel(6).substr(0, 5), "MARTN");
}

// The steps list scrolls so that the cursor row is the last one shown.
TEST_F(FixtureTypeViewsTest, TheStepsListScrollsWithTheCursor) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  TypeThreeParameters();
  GoTo(1, kEditColumnSteps);
  Keys("ENTER");
  Keys("UP");
  EXPECT_EQ(Screen().row, 255);
  EXPECT_EQ(Steps(33).substr(0, 3), "256");
  EXPECT_EQ(Steps(4).substr(0, 3), "227");
  Keys("DOWN");
  EXPECT_EQ(Steps(4).substr(0, 17), " 1 Pan      0 255");
  // The flag column's box: a click on STOP is refused on the last step, taken before a
  // named one.
  GoTo(1, kStepColumnName);
  TypeText("Right");
  GoTo(1, kStepColumnFlag);
  u32 row = 0;
  size_t item = std::string::npos;
  for (row = 5; row < 34 && item == std::string::npos; ++row) item = ScreenRow(1, row).find(" 1: STOP ");
  ASSERT_NE(item, std::string::npos);
  Click(static_cast<u8>(item + 2), static_cast<u8>(row - 1));
  EXPECT_TRUE(MessageIs(kMsgValueNotAllowed));
  GoTo(0, kStepColumnFlag);
  for (row = 5, item = std::string::npos; row < 34 && item == std::string::npos; ++row) item = ScreenRow(1, row).find(" 1: STOP ");
  ASSERT_NE(item, std::string::npos);
  Click(static_cast<u8>(item + 2), static_cast<u8>(row - 1));
  EXPECT_EQ(FixtureEditBuffer.parameters[1].steps[0].flag, 1);
  EXPECT_EQ(Steps(4).substr(18, 1), "s");
}

TEST_F(FixtureTypeViewsTest, TheInfoLineShowsTheFineValueThatWheelTwoTurns) {
  OpenCacheSlot(kSlot);
  TypeValue("1");
  TypeThreeParameters();
  const auto turnWheel2 = [this](i8 turns) {
    PostInput(static_cast<u16>(kWheelEventBase + 1), static_cast<u8>(turns));
    RunUntilIdle();
  };
  GoTo(1, kEditColumnHome);
  EXPECT_EQ(LcdLine(3).substr(13, 9), "Home.Fine");
  EXPECT_EQ(LcdLine(6).substr(13, 13), "127.255 32767");
  turnWheel2(3);
  EXPECT_EQ(FixtureEditBuffer.parameters[1].home, 32770);
  EXPECT_EQ(LcdLine(6).substr(13, 13), "128.002 32770");
  // Inverting X mirrors its home, and its I and Hom cells are emphasised.
  GoTo(1, kEditColumnInvert);
  TypeValue("1");
  EXPECT_EQ(FixtureEditBuffer.parameters[1].home, 65535 - 32770);
  EXPECT_EQ(Panel(10).substr(22, 1), "i");
  // Without a fine channel the Dimmer's Hom takes no wheel.
  GoTo(0, kEditColumnHome);
  EXPECT_EQ(ScreenAttr(1, 10, 34), kAttrHighlight);
  for (u32 c = 40; c < 43; ++c) EXPECT_EQ(ScreenAttr(1, 10, c), kAttrHighlight) << c;
  EXPECT_NE(ScreenAttr(1, 9, 34), kAttrHighlight) << "the Dimmer is not inverted";
  EXPECT_EQ(LcdLine(3).substr(13, 9), "         ");
  const u16 dimmerHome = FixtureEditBuffer.parameters[0].home;
  turnWheel2(5);
  EXPECT_EQ(FixtureEditBuffer.parameters[0].home, dimmerHome);
  // A step maximum of X, clamped at 65535.
  GoTo(1, kEditColumnSteps);
  Keys("ENTER");
  GoTo(0, kStepColumnMaximum);
  EXPECT_EQ(LcdLine(3).substr(13, 9), " Max.Fine");
  EXPECT_EQ(LcdLine(6).substr(13, 13), "255.255 65535");
  turnWheel2(4);
  EXPECT_EQ(FixtureEditBuffer.parameters[1].steps[0].maximum, 65535);
  turnWheel2(-6);
  EXPECT_EQ(FixtureEditBuffer.parameters[1].steps[0].maximum, 65529);
}

// New and Load only while no fixture uses the type; Edit always.
TEST_F(FixtureTypeViewsTest, NewIsRefusedWhileAFixtureUsesTheType) {
  SetFixtureType(0, kSlot);
  OpenCacheSlot(kSlot);
  u32 row = 0;
  size_t item = std::string::npos;
  for (row = 4; row < 34 && item == std::string::npos; ++row) item = ScreenRow(1, row).find(" 1: New");
  ASSERT_NE(item, std::string::npos);
  EXPECT_EQ(ScreenAttr(1, row - 1, static_cast<u32>(item) + 1) & 0x0F, 0x07) << "New dimmed";
  TypeValue("1");
  EXPECT_TRUE(MessageIs(kMsgValueNotAllowed));
  EXPECT_EQ(Screen().view, kFixtureViewCache);
  TypeValue("0");
  EXPECT_EQ(Screen().view, kFixtureViewDefinition);
}

}  // namespace
}  // namespace zn
