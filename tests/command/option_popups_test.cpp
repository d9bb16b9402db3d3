// The option pop-ups on text screen 1: which pop-up the command line opens, the macro list
// with its paging by X1 and X2 and its mouse items, the parameter pop-ups of the focus
// type, and the option menus' dim and marked rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/option_popups.h"
#include "command_test_support.h"
#include "core/fixture_record_builder.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/engine_calls.h"
#include "core/macros.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/editor.h"
#include "screens/list_frame.h"
#include "ui/screen_manager.h"
#include "ui/popup_items.h"

namespace zn {
namespace {

using test::LineText;

class OptionPopupsTest : public test::CommandFixture {
 protected:
  void Type(const std::string& keys) {
    TapKeys(keys);
    AdvanceTicks(kGap);
  }
  // The line as these tokens, the command starting at the first.
  static void SetLine(std::initializer_list<i16> tokens) {
    CommandLine = CommandLineRecord{};
    for (const i16 t : tokens) CommandLine.tokens[CommandLine.count++] = t;
  }
  static std::string Text(u32 row, u32 column, u32 length) {
    return ScreenRow(1, row).substr(column, length);
  }
  void Click(u8 column, u8 row) {
    MoveMouse(column, row);
    MouseButtons(1);
    MouseButtons(0);
    AdvanceTicks(kGap);
  }
  static std::vector<PopupItem> Items() {
    std::vector<PopupItem> items;
    for (u32 i = 0; i < kPopupItemCapacity && PopupItems[i].kind != kPopupItemEnd; ++i)
      items.push_back(PopupItems[i]);
    return items;
  }
  static void StoreMacros(u16 count) {
    for (u16 n = 1; n <= count; ++n) ASSERT_TRUE(StoreMacro(static_cast<u16>(n * 10)));
  }
  static constexpr unsigned kGap = 11;
};

TEST_F(OptionPopupsTest, TheLastWordOfTheCommandChoosesThePopup) {
  struct Case {
    std::vector<i16> tokens;
    u16 popup;
  };
  const i16 value = kValueWordBase + 5;
  const Case cases[] = {
      {{kTokenMacro, 1, 2}, kPopupMacros},  // digits are skipped
      {{kTokenMacro, kTokenWheel1Turn, value}, kPopupNone},  // a value word opens nothing
      {{kTokenGobPalette}, kPopupPosPalettes + 3},
      {{kTokenAssign}, kPopupAssignX},
      {{kTokenAssignY}, kPopupAssignY},
      {{kTokenRescue, 2}, kPopupRescue},
      {{kTokenBanks}, kPopupBanks},
      {{kTokenPartPart}, kPopupTiming},
      {{kTokenPosFamily + 2, kTokenAt}, kPopupColBuiltins},
      {{kTokenLoad}, kPopupLoad},
      {{kTokenLoadOption0 + 4}, kPopupLoad},
      {{kTokenShape}, kPopupShape},
      {{kTokenFilter}, kPopupShapeFilter},
      {{kTokenList}, kPopupShapeList},
      {{kTokenId}, kPopupAttributeId},
      {{kTokenAt}, kPopupNone},  // no parameter pop-up type
      {{kTokenParam}, kPopupNone},
      {{kTokenRec}, kPopupNone},  // no range to merge into
      {{1, 2}, kPopupNone},
      {{}, kPopupNone},
  };
  for (const Case& c : cases) {
    CommandLine = CommandLineRecord{};
    for (const i16 t : c.tokens) CommandLine.tokens[CommandLine.count++] = t;
    SelectPopupFromCommandLine();
    EXPECT_EQ(OptionPopup, c.popup) << c.tokens.size() << " words, first " << (c.tokens.empty() ? -1 : c.tokens[0]);
  }
}

TEST_F(OptionPopupsTest, MacroKeepsItsPopupWhileItsNumberIsTypedAndEnterClosesIt) {
  StoreMacros(12);
  Type("MACRO 1 2");
  EXPECT_EQ(OptionPopup, kPopupMacros);
  EXPECT_EQ(Text(3, 65, 5), "Macro");
  EXPECT_EQ(Text(4, 59, 1), "1");
  EXPECT_EQ(Text(4, 63, 1), ":");
  EXPECT_EQ(ScreenAttr(1, 3, 58), 0x4F);
  EXPECT_EQ(ScreenAttr(1, 33, 77), 0x4F);
  Type("ENTER");
  EXPECT_EQ(OptionPopup, kPopupNone);
}

TEST_F(OptionPopupsTest, SixtyFiveMacrosPageThirtyAtATimeAndWrap) {
  StoreMacros(65);
  Type("MACRO");
  struct Step {
    u8 key;
    i16 top;
    const char* first;  // the number on the page's first row
  };
  const Step steps[] = {
      {kKeyPopupForward, 30, "31"}, {kKeyPopupForward, 60, "61"}, {kKeyPopupForward, 0, "1 "},
      {kKeyPopupBack, 60, "61"},    {kKeyPopupBack, 30, "31"},    {kKeyPopupBack, 0, "1 "},
  };
  for (const Step& s : steps) {
    TapKey(s.key);
    AdvanceTicks(kGap);
    EXPECT_EQ(PopupTopRow, s.top);
    EXPECT_EQ(Text(4, 59, 2), s.first) << s.top;
  }
  TapKey(kKeyPopupForward);
  TapKey(kKeyPopupForward);
  AdvanceTicks(kGap);
  EXPECT_EQ(Text(8, 59, 2), "65") << "the last page holds 61..65";
  EXPECT_EQ(Text(9, 59, 2), "  ");
}

TEST_F(OptionPopupsTest, AClickOnAMacrosRowTypesItsNumberAndEnter) {
  StoreMacros(65);
  const std::string direct = [this] {
    Type("MACRO 1 2 ENTER");
    const std::string text = LineText();
    ResetCommandLine();
    return text;
  }();
  Type("MACRO");
  const std::string before = LineText();
  Click(59, 3);  // the title
  Click(58, 15);  // the box's edge beside macro 12
  EXPECT_EQ(LineText(), before) << "no item there";
  Click(70, 15);
  EXPECT_EQ(LineText(), direct);
  EXPECT_EQ(OptionPopup, kPopupNone);
}

TEST_F(OptionPopupsTest, OnAListScreenX1PagesAnOpenPopupAndOtherwiseTheList) {
  StoreMacros(65);
  SetScreen(kMacroListScreen, 0);
  RunUntilIdle();
  SetLine({kTokenMacro});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupMacros);
  const i16 cursor = ListCursor.cursor;
  TapKey(kKeyPopupForward);
  EXPECT_EQ(PopupTopRow, 30);
  EXPECT_EQ(ListCursor.cursor, cursor) << "the list stays";
  TapKey(kKeyPopupBack);
  EXPECT_EQ(PopupTopRow, 0);
  SetLine({});
  SelectPopupFromCommandLine();
  ASSERT_EQ(OptionPopup, kPopupNone);
  TapKey(kKeyPopupForward);
  EXPECT_NE(ListCursor.cursor, cursor) << "the list pages";
}

TEST_F(OptionPopupsTest, TheParamPopupListsTheFocusTypesParametersByFamily) {
  Type("FIXTURE 1 ENTER PARAM");
  ASSERT_EQ(OptionPopup, kPopupParam);
  EXPECT_EQ(Text(3, 65, 5), "Param");
  EXPECT_EQ(Text(4, 59, 14), "---COMMANDS---");
  EXPECT_EQ(Text(5, 60, 11), "91: Lamp ON");
  EXPECT_EQ(Text(8, 60, 11), " 0: Control") << "the head has a control";
  EXPECT_EQ(ScreenAttr(1, 6, 60), 0x4E);
  EXPECT_EQ(Text(10, 60, 10), " 1: Dimmer");
  EXPECT_EQ(Text(11, 60, 5), " 2: X");
  EXPECT_EQ(Text(12, 60, 5), " 3: Y");
  EXPECT_EQ(Text(13, 59, 14), "---COL--------");
  EXPECT_EQ(Text(14, 60, 9), " 4: Color");
  // A click on the colour's row types PARAM 4 @.
  Click(62, 14);
  EXPECT_EQ(OptionPopup, kPopupParamLevels);
  EXPECT_EQ(ParamPopupState.parameter, 3);
}

TEST_F(OptionPopupsTest, ATypeWithoutADimmerLeavesTheDimmerRowBlankAndLongNamesStayInTheBox) {
  test::TypeSpec t;
  t.footprint = 3;
  t.params = {{"Pan", 0, 0}, {"Tilt", 1, 1}, {"ABCDEFGH", 80, 2}};
  test::LoadType(2, t);
  SetFixtureType(2, 2);
  RunUntilIdle();
  const std::string right = ScreenRow(1, 14).substr(78);
  Type("FIXTURE 3 ENTER PARAM");
  ASSERT_EQ(OptionPopup, kPopupParam);
  EXPECT_EQ(Text(10, 59, 18), std::string(18, ' '));
  EXPECT_EQ(Text(13, 59, 14), "---BEAM-------");
  EXPECT_EQ(Text(14, 60, 12), " 4: ABCDEFGH");
  EXPECT_EQ(Text(14, 72, 6), std::string(6, ' ')) << "eight characters at most";
  EXPECT_EQ(ScreenRow(1, 14).substr(78), right) << "nothing past the box";
}

TEST_F(OptionPopupsTest, TheStepPopupsTypeAPercentOrADmxValue) {
  Type("FIXTURE 1 ENTER PARAM 1 @");
  ASSERT_EQ(OptionPopup, kPopupParamLevels);
  // The dimmer's one step 0..65535: mid level 127, 50 %.
  std::vector<PopupItem> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, kPopupItemCode);
  EXPECT_EQ(items[0].value, 5);
  EXPECT_EQ(items[0].followUp, 0);
  Type("OPTIONS");
  ASSERT_EQ(OptionPopup, kPopupParamDmx);
  items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, kPopupItemNumber);
  EXPECT_EQ(items[0].value, 1270);
  EXPECT_EQ(items[0].followUp, kPopupNoFollowUp) << "127 waits for ENTER";
  EXPECT_EQ(Text(4, 59, 12), "000-255: Dim");
}

TEST_F(OptionPopupsTest, TheOptionMenusDimWhatTheCommandCannotTakeAndMarkTheCurrentChoice) {
  // LOAD with only the cue options allowed, LOAD 4 current.
  for (u8& allowed : LoadOptionAllowed) allowed = 0;
  for (const u32 o : {3u, 4u, 5u, 6u}) LoadOptionAllowed[o] = 1;
  SetLine({kTokenLoadOption0 + 4});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupLoad);
  EXPECT_EQ(ScreenAttr(1, 20, 31), 0x47) << "GROUP dim";
  EXPECT_EQ(ScreenAttr(1, 32, 31), 0x47) << "CHANNEL dim";
  EXPECT_EQ(ScreenAttr(1, 25, 31), 0x4E) << "CUE Absolute marked";
  std::vector<u8> rows;
  for (const PopupItem& item : Items()) rows.push_back(item.row);
  EXPECT_EQ(rows, (std::vector<u8>{24, 25, 26, 27}));
  // SHAPE 5: the exam view it opened cannot be chosen again.
  for (u8& allowed : ShapeOptionAllowed) allowed = 1;
  SetLine({kTokenShapeOption0 + 5});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupShape);
  EXPECT_EQ(ScreenAttr(1, 30, 31), 0x47);
  EXPECT_EQ(Items().size(), 6u);
  // BANKS marks the mode that RbANKS returns to.
  Store8(kSettingPreviousBankMode, 3);
  SetLine({kTokenBanks});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  EXPECT_EQ(ScreenAttr(1, 6, 4), 0x4E);
  EXPECT_EQ(ScreenAttr(1, 5, 4), 0x4F);
  EXPECT_EQ(Items().size(), 9u);
  // TIMING with parts given by hand offers no TO PART.
  SetPartMode(0x80 | 2);
  SetLine({kTokenPartPart});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  EXPECT_EQ(ScreenAttr(1, 11, 40), 0x47);
  EXPECT_EQ(ScreenAttr(1, 5, 40), 0x4E);
  EXPECT_EQ(Items().size(), 7u);
}

TEST_F(OptionPopupsTest, RescueOffersOnlyTheScratchMemoriesInUse) {
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, 200);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    StoreScratchMemory(20, image.offset(), 1);  // source 0 would mark it empty
  }
  SetLine({kTokenRescue});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupRescue);
  const std::vector<PopupItem> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].row, 17);
  EXPECT_EQ(items[0].firstColumn, 37);
  EXPECT_EQ(items[0].value, 200);
  EXPECT_EQ(Text(17, 41, 1), "*");
  EXPECT_EQ(Text(17, 30, 1), " ");
}

TEST_F(OptionPopupsTest, TheAttributeIdMenuOffersOnlyWhatTheSelectedTypesHave) {
  SetFixtureType(4, 1);  // fixture 5: a dimmer alone
  RunUntilIdle();
  Type("FIXTURE 5 ENTER");
  NewShapeFlag = 1;  // NEW: the selection decides
  SetLine({kTokenId});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupAttributeId);
  EXPECT_EQ(Text(4, 50, 28), "------------POS-------------");
  EXPECT_EQ(Text(8, 50, 28), "  20: Dimmer    21: Shutter ");
  const std::vector<PopupItem> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].row, 8);
  EXPECT_EQ(items[0].firstColumn, 50);
  EXPECT_EQ(items[0].endColumn, 63);
  EXPECT_EQ(items[0].value, 200);
  EXPECT_EQ(items[0].followUp, kTokenEnter);
  EXPECT_EQ(ScreenAttr(1, 8, 64), 0x47) << "the shutter is not there";
  EXPECT_EQ(ScreenAttr(1, 5, 50), 0x47);
}

TEST_F(OptionPopupsTest, ModifyOptionsOfferTheModesFirstAndTheAttributeOptionsAfterADigit) {
  UpdateTarget = UpdateTargetRecord{kTokenCue, 50, 10};
  SetLine({kTokenRec});
  SelectPopupFromCommandLine();
  RunUntilIdle();
  ASSERT_EQ(OptionPopup, kPopupModifyOptions);
  std::vector<i16> values;
  for (const PopupItem& item : Items()) values.push_back(item.value);
  EXPECT_EQ(values, (std::vector<i16>{10, 20, 30}));
  SetLine({kTokenRec, 2});
  SelectPopupFromCommandLine();
  PostEventOr(RedrawQueue, kRedrawEvent, 0xFF);
  RunUntilIdle();
  values.clear();
  for (const PopupItem& item : Items()) values.push_back(item.value);
  EXPECT_EQ(values, (std::vector<i16>{0, 10, 20, 30}));
  EXPECT_EQ(Items()[0].firstColumn, 38);
}

}  // namespace
}  // namespace zn
