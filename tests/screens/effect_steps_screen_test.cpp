/*
 * Edits one effect through its step screen and checks the stored record, the cursor and the
 * messages. Open stores effect 10, shown as effect 1, and enters the screen by the command line;
 * the tests then type values, insert and delete steps or move through the header. The cursor is
 * either in the header, where headerField names the field, or among the steps, where row and
 * column give the step index. One index past the last step is the append position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "core/tokens.h"
#include "screens/list_frame.h"
#include "screens/object_list_support.h"
#include "support/console_fixture.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

class EffectStepsScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  // An effect of the item kind with the steps, opened with EFFECT 1 MODIFY.
  void Open(u16 kind, const std::vector<u16>& steps) {
    ASSERT_TRUE(StoreEffect(10, 0));
    SetEffectModeBits(10, kEffectItemKindMask, kind);
    // Inserting at the current count appends, so the steps end up in the order given.
    for (u16 item : steps) ASSERT_TRUE(InsertEffectStep(10, EffectStepCount(10), item));
    TapKeys("EFFECT 1 MODIFY");
    ASSERT_EQ(CurrentScreen(), kEffectStepsScreen);
  }
  void Enter(const char* typed) {
    TypePcText(typed);
    TapKey("ENTER");
  }
  // Reads the steps from the effect record and not from the screen, so a drawing error cannot hide
  // a wrong edit.
  static std::vector<u16> Steps() {
    std::vector<u16> steps;
    for (u32 i = 0; i < EffectStepCount(10); ++i) steps.push_back(EffectStepItem(10, i));
    return steps;
  }
  // The steps stand 16 to a row: row 1, column 0 is index 16.
  static u32 Index() { return static_cast<u32>(ListCursor.cursor * 16 + ListCursor.column); }
  // Down from the header line to the steps, then right to the step index.
  void ToStep(u32 index) {
    if (ListCursor.headerMode != 0) TapKey(kKeyDown);
    // Going right wraps from the append position to step 0, so going one way reaches every index
    // of a short list. The limit of 40 presses makes a wrong index fail instead of looping for
    // ever.
    for (int i = 0; i < 40 && Index() != index; ++i) TapKey(kKeyRight);
    ASSERT_EQ(Index(), index);
  }
  static void StoreGroup5() {
    const u32 image = test::LookImage({0});
    ASSERT_TRUE(StoreGroup(50, image, 0));
    ReleaseLevelImage(image);
  }
};

// The kind is header field 0. Once a step exists the arrows pass over it, so left from field 1
// wraps to 7 and right from 7 goes back to 1.
TEST_F(EffectStepsScreenTest, ANewEffectOpensOnItsItemKindWhichTheFirstStepFixes) {
  Open(kEffectOnCues, {});
  EXPECT_EQ(ListCursor.headerMode, 1);
  EXPECT_EQ(ListCursor.headerField, 0);
  EXPECT_EQ(static_cast<u8>(ScreenRow(1, 0)[6]), 0x1F) << "the kind can be chosen";
  EXPECT_NE(ScreenRow(1, 3).find("CHANNELS"), std::string::npos) << ScreenRow(1, 3);
  Enter("0");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectModeField) & kEffectItemKindMask, kEffectOnChannels);
  TapKey(kKeyDown);
  Enter("5");
  EXPECT_EQ(Steps(), std::vector<u16>{5});
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 2), "5 ");
  TapKey("MENU");
  ASSERT_EQ(ListCursor.headerMode, 1);
  EXPECT_EQ(ListCursor.headerField, 1) << "the kind is out of reach";
  EXPECT_NE(static_cast<u8>(ScreenRow(1, 0)[6]), 0x1F);
  TapKey(kKeyLeft);
  EXPECT_EQ(ListCursor.headerField, 7);
  TapKey(kKeyRight);
  EXPECT_EQ(ListCursor.headerField, 1);
  MoveMouse(6, 1);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(ListCursor.headerField, 1) << "nor by the mouse";
  // A click on a field that may be chosen does move the cursor, which shows that the click before
  // it was refused and not simply lost.
  MoveMouse(54, 1);
  MouseButtons(1);
  MouseButtons(0);
  EXPECT_EQ(ListCursor.headerField, 7);
}

TEST_F(EffectStepsScreenTest, InsertWithNothingTypedAppendsTheNextChannel) {
  Open(kEffectOnChannels, {3, 12});
  EXPECT_EQ(ListCursor.headerField, 2) << "an effect with steps opens on its in/out time";
  ToStep(2);
  TapKey("INSERT");
  // With nothing typed, the new step is the last channel plus one: 12 gives 13.
  EXPECT_EQ(Steps(), (std::vector<u16>{3, 12, 13}));
  EXPECT_EQ(Index(), 3u) << "the cursor moves on";
  // A typed number goes in before the cursor's step, which stays.
  ToStep(0);
  TypePcText("7");
  TapKey("INSERT");
  EXPECT_EQ(Steps(), (std::vector<u16>{7, 3, 12, 13}));
  EXPECT_EQ(Index(), 0u);
  TypePcText("7.5");
  TapKey("INSERT");
  EXPECT_EQ(g_Messages.current, kMsgInvalidChannel);
  EXPECT_EQ(Steps().size(), 4u);
}

// Sixteen steps fill the first row exactly, so the append position stands alone at the start of
// the second. Up or down from index 5 therefore lands on 16, the only cell that row has.
TEST_F(EffectStepsScreenTest, TheArrowsWalkTheStepsAndTheAppendPosition) {
  Open(kEffectOnChannels, std::vector<u16>(16, 1));
  TapKey(kKeyDown);
  struct Case {
    u32 from;
    u8 key;
    u32 to;
  };
  const Case cases[] = {
      {15, kKeyRight, 16}, {16, kKeyRight, 0}, {0, kKeyLeft, 16}, {16, kKeyLeft, 15},
      {0, kKeyUp, 16},     {5, kKeyUp, 16},    {5, kKeyDown, 16}, {16, kKeyDown, 0},
      {16, kKeyUp, 0},     {3, kKeyRight, 4},
  };
  for (const Case& c : cases) {
    // The cursor is set directly, so no case depends on the one before it.
    ListCursor.cursor = static_cast<i16>(c.from / 16);
    ListCursor.column = static_cast<i16>(c.from % 16);
    TapKey(c.key);
    EXPECT_EQ(Index(), c.to) << "from " << c.from << " key " << int{c.key};
  }
  // Steps deleted elsewhere: a cursor beyond the append position goes back to the first.
  ToStep(16);
  ASSERT_TRUE(DeleteEffectStep(10, 0));
  RunUntilIdle();
  // Fifteen steps are left, so the append position is 15 and the cursor at 16 lies beyond it.
  EXPECT_EQ(Index(), 0u);
  TapKey("DELETE");
  EXPECT_EQ(Steps().size(), 14u);
  ToStep(14);
  TapKey("DELETE");
  EXPECT_EQ(Steps().size(), 14u) << "nothing to delete on the append position";
}

// Groups and cues are stored in tenths, so 5 becomes 50 and 2.5 becomes 25, while a channel is
// stored as typed. A fraction is good only for a cue, and group 0 is accepted although no such
// group is stored.
TEST_F(EffectStepsScreenTest, EachItemKindTakesItsOwnNumbers) {
  StoreGroup5();
  const u32 image = test::LookImage({0});
  ASSERT_TRUE(StoreCue(25, image, 1));
  ReleaseLevelImage(image);
  struct Case {
    u16 kind;
    const char* typed;
    u16 message;  // 0: stored
    u16 item;
  };
  const Case cases[] = {
      {kEffectOnGroups, "5", 0, 50},   {kEffectOnGroups, "5.5", kMsgNotWhole, 0},
      {kEffectOnGroups, "7", kMsgGroupNotStored, 0}, {kEffectOnGroups, "0", 0, 0},
      {kEffectOnCues, "2.5", 0, 25},   {kEffectOnCues, "9", kMsgNotStored, 0},
      {kEffectOnChannels, "2", 0, 2},  {kEffectOnChannels, "2.5", kMsgInvalidChannel, 0},
  };
  for (const Case& c : cases) {
    DeleteEffects(0, 0);
    Open(c.kind, {});
    // Cleared after Open, so that only the typed value can account for the message checked below.
    g_Messages.current = 0;
    ToStep(0);
    Enter(c.typed);
    EXPECT_EQ(g_Messages.current, c.message) << c.typed;
    EXPECT_EQ(Steps(), c.message == 0 ? std::vector<u16>{c.item} : std::vector<u16>{}) << c.typed;
    TapKey(kKeyExit);
  }
}

TEST_F(EffectStepsScreenTest, TheHeaderLineEditsTheEffectsOwnFields) {
  const u32 image = test::LookImage({0});
  ASSERT_TRUE(StoreCue(30, image, 1));
  ReleaseLevelImage(image);
  Open(kEffectOnChannels, {1});
  Store8(kShowModifiedOffset, 0);
  Enter("2");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectInOutTimeField), 20);
  TapKey(kKeyRight);
  Enter("1.5");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectStepTimeField), 15);
  TapKey(kKeyRight);
  Enter("1");
  // The mode word also holds the item kind, so only its low two bits are compared.
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectModeField) & 3, 1);
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  // Three presses lead from field 4 to field 7, the effect's cue. Cue 4 is not stored and is
  // refused with a message; cue 3 is stored as 30.
  Enter("4");
  EXPECT_EQ(g_Messages.current, kMsgNotStored);
  Enter("3");
  EXPECT_EQ(Load16(FindEffectRecord(10) + kEffectCueField), 30);
  TapKey(kKeyRight);
  // Right from field 7 goes to 1 and not 0, because the effect has a step and its kind is fixed.
  ASSERT_EQ(ListCursor.headerField, 1);
  TypePcText("Chase");
  TapKey("ENTER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindEffectRecord(10) + kEffectTextField)), 5),
            "Chase");
  EXPECT_NE(ScreenRow(1, 1).find("Chase"), std::string::npos);
  EXPECT_NE(Mem8(kShowModifiedOffset), 0);
}

TEST_F(EffectStepsScreenTest, ExitLeavesTheEffectUnderTheCommandLineOrGoesBackToItsView) {
  Open(kEffectOnChannels, {1});
  TapKey(kKeyExit);
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
  EXPECT_EQ(ListWindow.state, kListWindowOpen);
  EXPECT_EQ(ListWindow.kind, kTokenEffect);
  EXPECT_EQ(ListWindow.number, 10);

  // The view is opened by position in the table and the step screen by effect number. With effect
  // 5 stored first, position 1 and number 10 both mean effect 1, so mixing the two up would show.
  ASSERT_TRUE(StoreEffect(5, 0));  // before effect 1 in the table
  SetScreen(kEffectContentsViewScreen, 1);
  TapKeys("EXAM MODIFY");
  ASSERT_EQ(CurrentScreen(), kEffectStepsScreen);
  EXPECT_EQ(ListCursor.parameter, 10) << "the view's index names effect 1";
  TapKey(kKeyExit);
  EXPECT_EQ(CurrentScreen(), kEffectContentsViewScreen);
  EXPECT_EQ(g_Screens.CurrentParameter, 1);
  // The way back is used once: leaving clears it, so a later EXIT does not return to this view.
  EXPECT_EQ(ListCursor.returnToView, 0);

  DeleteEffects(0, 0);
  SetScreen(kEffectStepsScreen, 10);
  RunUntilIdle();
  EXPECT_NE(CurrentScreen(), kEffectStepsScreen) << "no effect to edit";
}

}  // namespace
}  // namespace zn
