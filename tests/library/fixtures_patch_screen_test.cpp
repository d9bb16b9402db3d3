// Screen 48 (setup item 04) as the operator works it: types and addresses typed on the patch
// list, INSERT for a run of like fixtures, refused values, the conflict question, DELETE on
// each column, and the output the patch feeds.
#include <string>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "library/fixture_patch_screen.h"
#include "library/library_services.h"
#include "support/hardware_screens_fixture.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

constexpr u8 kMc500 = 0;      // slot 1: 16 channels
constexpr u8 kScroller = 23;  // slot 24: one channel

class FixturesPatchScreenTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("04");
    ASSERT_EQ(CurrentScreen(), kFixturesPatchScreen);
  }
  // The cursor to a fixture row and column by the screen's own keys: the fixture number
  // typed in the Fxt column, then RIGHT as often as the column asks.
  void GoTo(u32 fixture, i16 column) {
    while (FixturePatchScreen.column != kColumnFixture) Keys("LEFT");
    TypeValue(std::to_string(fixture));
    for (int k = 0; k < 6 && FixturePatchScreen.column != column; ++k) Keys("RIGHT");
    ASSERT_EQ(FixturePatchScreen.column, column);
  }
  void Patch(u32 fixture, u8 slot, const std::string& address) {
    GoTo(fixture, kColumnType);
    TypeValue(std::to_string(slot + 1));
    GoTo(fixture, kColumnDmx);
    TypeValue(address);
  }
  static u16 FirstOutput(u32 fixture) {
    // The fixture's coarse byte of its first channel is the lowest output it feeds.
    for (u32 o = 0; o < kPatchEntryCount; ++o) {
      const u16 f = GetPatchField(o, 2);
      if (f != kPatchUnpatched && f / kFixtureTargetBytes == fixture) return static_cast<u16>(o);
    }
    return kPatchUnpatched;
  }
  static bool MessageIs(u16 number) {
    return ScreenRow(1, 35).rfind(MessageText(number), 0) == 0;
  }
};

TEST_F(FixturesPatchScreenTest, TypedTypesAndAddressesPatchARunOfFixtures) {
  EXPECT_NE(ScreenRow(1, 0).find("Fixtures Patch"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 3).substr(48, 31), "Fxt Type  Dmx--dmx  X-Y  dm  Sc");
  Patch(1, kMc500, "201.1");
  EXPECT_EQ(FixtureSlotOf(0), kMc500);
  EXPECT_EQ(FirstOutput(0), 200);
  // INSERT on the next row's Dmx column: the same type from the output after the last.
  Keys("DOWN");
  for (int k = 0; k < 3; ++k) Keys("INSERT");
  EXPECT_EQ(FixturePatchScreen.row, 4) << "each INSERT moves down a row";
  for (u32 f = 1; f < 4; ++f) {
    EXPECT_EQ(FixtureSlotOf(f), kMc500) << f;
    EXPECT_EQ(FirstOutput(f), 200 + 16 * f) << f;
  }
  // The rows as drawn: number, type, start and end address in the address form.
  const std::string row = ScreenRow(1, 5).substr(48, 31);
  EXPECT_EQ(row.substr(0, 2), "2 ");
  EXPECT_EQ(row.substr(4, 5), "MC500");
  EXPECT_EQ(row.substr(10, 3), "217");
  EXPECT_EQ(static_cast<u8>(row[13]), 0xB1) << row;
  EXPECT_EQ(row.substr(15, 3), "232");
  // The Fxt column goes at most to the row after the last fixture; a whole number in the
  // Dmx column is an address of line 2.
  GoTo(9, kColumnType);
  EXPECT_EQ(FixturePatchScreen.row, 4);
  Patch(5, kMc500, "1");
  EXPECT_EQ(FixtureSlotOf(4), kMc500);
  EXPECT_EQ(FirstOutput(4), 512);
}

// The screen's keys act on their press: a key released alone changes nothing, and MENU
// pressed again at once opens the main menu in place of a second toggle of the choice line.
TEST_F(FixturesPatchScreenTest, KeysActOnTheirPressAndMenuAgainAtOnceOpensTheMainMenu) {
  Patch(1, kMc500, "201.1");
  const auto unchanged = [&](u8 key, i16 row) {
    EXPECT_EQ(CurrentScreen(), kFixturesPatchScreen) << int{key};
    EXPECT_EQ(FixturePatchScreen.choiceMode, 0) << int{key};
    EXPECT_EQ(FixturePatchScreen.row, row) << int{key};
    EXPECT_EQ(FirstOutput(0), 200) << int{key};
    EXPECT_EQ(FixtureSlotOf(1), kNoFixtureType) << int{key};
  };
  GoTo(1, kColumnDmx);
  for (const u8 key : {kKeyDelete, kKeyMenu, kKeyDown, kKeyEnter, kKeyExit}) {
    AdvanceTicks(11);
    ReleaseKey(key);
    RunUntilIdle();
    unchanged(key, 0);
  }
  Keys("DOWN");
  AdvanceTicks(11);
  ReleaseKey(kKeyInsert);
  RunUntilIdle();
  unchanged(kKeyInsert, 1);
  AdvanceTicks(11);
  Keys("MENU");
  EXPECT_EQ(FixturePatchScreen.choiceMode, 1);
  Keys("MENU");
  EXPECT_EQ(CurrentScreen(), kMainMenuScreen);
}

TEST_F(FixturesPatchScreenTest, RefusedValuesLeaveThePatchAsItWas) {
  Patch(1, kMc500, "201.1");
  struct Case {
    i16 column;
    const char* typed;
    u16 message;
  };
  const Case cases[] = {
      {kColumnType, "0", kMsgValueNotAllowed},
      {kColumnType, "25", kMsgValueNotAllowed},
      {kColumnType, "1.5", kMsgValueNotAllowed},
      {kColumnDmx, "500.1", kMsgFixtureCrossesLine},
      {kColumnDmx, "513.1", kMsgBadDimmerNumber},
      {kColumnDmx, "1.3", kMsgBadDimmerNumber},
      {kColumnXy, "8", kMsgValueNotAllowed},
  };
  for (const Case& c : cases) {
    GoTo(1, c.column);
    TypeValue(c.typed);
    EXPECT_TRUE(MessageIs(c.message)) << c.typed << ": " << ScreenRow(1, 35);
    EXPECT_EQ(FixtureSlotOf(0), kMc500) << c.typed;
    EXPECT_EQ(FirstOutput(0), 200) << c.typed;
    Keys("C");
  }
}

TEST_F(FixturesPatchScreenTest, TheConflictQuestionReplacesOnlyOnEnter) {
  Patch(1, kMc500, "201.1");
  GoTo(2, kColumnType);
  TypeValue("1");
  GoTo(2, kColumnDmx);
  for (const u8 answer : {kKeyExit, kKeyEnter}) {
    RunScript({[answer] { TapInWait(answer); }});
    TypeValue("209.1");
    ASSERT_TRUE(ScriptDone());
    if (answer == kKeyExit) {
      EXPECT_EQ(FirstOutput(0), 200) << "cancelled: fixture 1 keeps its outputs";
      EXPECT_EQ(FirstOutput(1), kPatchUnpatched);
    } else {
      EXPECT_EQ(FirstOutput(1), 208);
      EXPECT_EQ(FirstOutput(0), kPatchUnpatched) << "fixture 1 lost the outputs it shared";
    }
  }
}

TEST_F(FixturesPatchScreenTest, DeleteUnpatchesByColumnAndTheFootprintLimitHolds) {
  Patch(1, kMc500, "201.1");
  GoTo(1, kColumnDmx);
  Keys("DELETE");
  EXPECT_EQ(FixtureSlotOf(0), kMc500);
  EXPECT_EQ(FirstOutput(0), kPatchUnpatched);
  GoTo(1, kColumnType);
  Keys("DELETE");
  EXPECT_EQ(FixtureSlotOf(0), kNoFixtureType);
  EXPECT_EQ(FixturePatchInfo.fixtureCount, 0u);
  // 1000 channels leave 24 outputs to the fixtures: a 16-channel type fits once.
  Store32(kSettingChannelCount, 1000);
  Patch(1, kMc500, "201.1");
  GoTo(2, kColumnType);
  TypeValue("1");
  EXPECT_TRUE(MessageIs(kMsgFixtureOutputsDoNotFit));
  EXPECT_EQ(FixtureSlotOf(1), kNoFixtureType);
  TypeValue(std::to_string(kScroller + 1));
  EXPECT_EQ(FixtureSlotOf(1), kScroller);
  Store32(kSettingChannelCount, 100);
}

// The scroller table: frame values typed and copied only in ascending order, and the
// type's own table back with DELETE.
TEST_F(FixturesPatchScreenTest, ScrollerFramesStayInOrderWhetherTypedOrCopied) {
  Patch(1, kScroller, "301.1");
  Patch(2, kScroller, "302.1");
  GoTo(1, kColumnScroller);
  Keys("ENTER");
  ASSERT_EQ(FixturePatchScreen.view, kFixtureViewScroller);
  EXPECT_NE(ScreenRow(1, 2).find("Fixture(Scroller)  SCR11  Definition"), std::string::npos);
  const auto frame = [](u32 fixture, u32 step) {
    return Load16(kFixtureRowsOffset + fixture * kFixtureRowSize + step * 2);
  };
  const u16 step0 = frame(0, 0);
  const u16 step2 = frame(0, 2);
  ASSERT_LT(step0 >> 8, (step2 >> 8) - 1);
  Keys("RIGHT");  // step 2 of fixture 1
  const u16 middle = static_cast<u16>(((step0 >> 8) + (step2 >> 8)) / 2);
  TypeValue(std::to_string(middle));
  EXPECT_EQ(frame(0, 1), middle << 8);
  TypeValue(std::to_string((step2 >> 8) + 1));
  EXPECT_TRUE(MessageIs(kMsgValueNotAllowed));
  EXPECT_EQ(frame(0, 1), middle << 8);
  // Fixture 2's step 3 below fixture 1's step 2: copying that step down is refused.
  Keys("C");
  Store16(kFixtureRowsOffset + kFixtureRowSize + 4, static_cast<u16>((middle - 1) << 8));
  const u16 kept = frame(1, 1);
  Keys("DOWN INSERT");
  EXPECT_TRUE(MessageIs(kMsgValueNotAllowed));
  EXPECT_EQ(frame(1, 1), kept);
  // The whole table copies; DELETE on the Fxt column gives the type's table back.
  Keys("LEFT LEFT INSERT");
  EXPECT_EQ(frame(1, 1), middle << 8);
  EXPECT_EQ(frame(1, 2), step2);
  Keys("DELETE");
  EXPECT_EQ(frame(1, 1), TypeWord(FixtureSlotOffset(kScroller) + kTypeFrameTable + 2));
  Keys("EXIT");
  EXPECT_EQ(FixturePatchScreen.view, kFixtureViewPatch);
}

// The "dm & X-Y Test" runs while the cursor is in the X-Y column, and ends with the screen.
TEST_F(FixturesPatchScreenTest, ThePositionTestHoldsOnlyInTheXyColumnOfTheScreen) {
  Patch(1, kMc500, "201.1");
  GoTo(1, kColumnXy);
  EXPECT_EQ(FixturePositionTest.active, 1);
  EXPECT_NE(ScreenRow(1, 1).find("dm & X-Y Test"), std::string::npos);
  AddPositionTestTurn(1, 10);
  EXPECT_EQ(FixturePositionTest.offsets[1], 2560);
  Keys("EXIT");
  EXPECT_NE(CurrentScreen(), kFixturesPatchScreen);
  EXPECT_EQ(FixturePositionTest.active, 0);
  EXPECT_EQ(FixturePositionTest.offsets[1], 0);
}

// The patched fixture plays: FIXTURE 2 @ 50 puts half on its intensity output.
TEST_F(FixturesPatchScreenTest, APatchedFixtureFeedsItsOutputs) {
  Patch(1, kMc500, "201.1");
  Patch(2, kMc500, "217.1");
  Keys("EXIT");
  ASSERT_NE(CurrentScreen(), kFixturesPatchScreen);
  SendFaderMessage(kAnalogGm, 255);
  AdvanceTicks(5);
  Keys("FIXTURE 2 @ 5 0 ENTER");
  AdvanceTicks(4);
  const u16 dimmer = FindPatchedOutput(static_cast<u16>(ChannelCount() + 1 * kFixtureTargetBytes + 1), 0);
  ASSERT_NE(dimmer, kPatchUnpatched);
  EXPECT_GE(dimmer, 216);
  EXPECT_LT(dimmer, 232);
  EXPECT_EQ(GetDmxOutputFrame()[dimmer], 128);
}

}  // namespace
}  // namespace zn
