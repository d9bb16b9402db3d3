// Copies, exchanges and FLIP between Editor items, and trimming to the focus type.
#include <gtest/gtest.h>

#include "engine/editor_calls.h"
#include "editor_test_support.h"

namespace zn {
namespace {

// Each test builds a selection through the Editor's own calls, gives it values, runs one copy,
// exchange, flip or trim, and reads the outcome cell by cell. Ch and Fx turn channel and fixture
// numbers into the entries that State and Value read from whichever buffer, live or Blind, is
// being edited. The states met here are 16 for selected, 4 for held but no longer selected and 0
// for no value; FixtureSelection reports the same numbers for a whole fixture.
class EditorCopyTest : public test::EditorFixture {};

// SetSelectionLevel takes a 16-bit level while a channel keeps only the high byte, so 100 * 256 is
// read back as 100.
TEST_F(EditorCopyTest, ChannelsExchangeTwiceToWhereTheyWereAndCopyOverwrites) {
  SelectChannels(1, 1);
  SetSelectionLevel(100 * 256);
  DeselectChannels(1, 1);
  SelectChannels(2, 2);
  SetSelectionLevel(200 * 256);
  ExchangeChannels(1, 2);
  EXPECT_EQ(Value(Ch(1)), 200);
  EXPECT_EQ(Value(Ch(2)), 100);
  ExchangeChannels(1, 2);
  EXPECT_EQ(Value(Ch(1)), 100);
  EXPECT_EQ(Value(Ch(2)), 200);
  CopyChannel(1, 3);
  EXPECT_EQ(Value(Ch(3)), 100);
  EXPECT_EQ(State(Ch(3)), State(Ch(1)));
  EXPECT_EQ(Value(Ch(1)), 100) << "the source keeps its value";
  // A channel beyond the channels in use is refused, not written past them.
  const std::string before = std::to_string(Value(Ch(1)));
  CopyChannel(1, static_cast<u16>(ChannelCount() + 1));
  // Channels count from 1, so 0 is the refused number at the lower end, as ChannelCount() + 1 is
  // at the upper one.
  ExchangeChannels(0, 1);
  EXPECT_EQ(std::to_string(Value(Ch(1))), before);
}

TEST_F(EditorCopyTest, AFamilyCopyMovesOnlyThatFamilyAndTheFixturesLeaveTheSelection) {
  const u8 colour = AttributeOf(kFunctionColor);
  const u8 gobo = AttributeOf(kFunctionGobo);
  SelectFixtures(1, 1);
  SetTypeParameter(PositionOf(kFunctionColor), 1500);
  SetTypeParameter(PositionOf(kFunctionGobo), 250);
  SelectFixtures(2, 2);
  // Key 83 names the colour family, so of the two values set on fixture 1 only the 1500 goes
  // across.
  CopyFixtureValues(1, 2, 83);
  EXPECT_EQ(Value(Fx(2, colour)), 1500);
  EXPECT_EQ(State(Fx(2, gobo)), 0) << "the gobo is not of the family";
  EXPECT_EQ(Value(Fx(1, colour)), 1500);
  EXPECT_EQ(Value(Fx(1, gobo)), 250);
  EXPECT_EQ(FixtureSelection(2), 4);

  // Nothing to copy: the destination ends with no value and out of the selection.
  SelectFixtures(4, 4);
  CopyFixtureValues(3, 4, 83);
  EXPECT_EQ(FixtureSelection(4), 0);

  // An exchange of every attribute swaps both ways and both leave the selection.
  SelectFixtures(5, 5);
  // Fixture 5 holds nothing, so the swap leaves fixture 1 empty. That is why it ends at 0 while
  // fixture 5, now holding values, ends at 4.
  ExchangeFixtureValues(1, 5, 0);
  EXPECT_EQ(Value(Fx(5, gobo)), 250);
  EXPECT_EQ(State(Fx(1, gobo)), 0);
  EXPECT_EQ(FixtureSelection(1), 0);
  EXPECT_EQ(FixtureSelection(5), 4);
}

// Mode 1 turns pan, 2 mirrors tilt and 3 does both. Pan moves by 32767 in the direction that stays
// in range: 0 goes up to 32767, 40000 comes down to 7233. Tilt becomes 65535 minus itself.
TEST_F(EditorCopyTest, FlipTurnsPanHalfItsRangeAndMirrorsTilt) {
  struct Case {
    u8 mode;
    u16 pan, tilt;
    u16 pan2, tilt2;
  };
  const Case cases[] = {
      {1, 0, 100, 32767, 100},
      {1, 40000, 100, 7233, 100},
      {2, 500, 0, 500, 65535},
      {3, 32767, 65535, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " pan " << c.pan);
    ClearEditor(1);
    SelectFixtures(1, 1);
    SetSelectedAttribute(1, c.pan);
    SetSelectedAttribute(2, c.tilt);
    FlipFixtures(c.mode);
    EXPECT_EQ(Value(Fx(1, 1)), c.pan2);
    EXPECT_EQ(Value(Fx(1, 2)), c.tilt2);
  }
}

TEST_F(EditorCopyTest, FlipOfAFixtureWithoutPanStartsFromItsOutput) {
  SelectFixtures(3, 3);
  ClearMix(1000);
  FlipFixtures(1);
  EXPECT_EQ(State(Fx(3, 1)), 16);
  EXPECT_EQ(Value(Fx(3, 1)), 1000 + 32767);
  EXPECT_EQ(State(Fx(3, 2)), 0) << "tilt was not asked for";
  EXPECT_EQ(State(Fx(4, 1)), 0) << "an unselected fixture stays";
}

TEST_F(EditorCopyTest, InBlindTheBlindBufferChangesAndTheLiveOneKeepsItsValues) {
  SelectChannels(1, 1);
  SetSelectionLevel(50 * 256);
  RunUntilIdle();
  SetBlind(1);
  // The Blind buffer has its own selection, so channel 1 must be selected again before it can take
  // a level there.
  SelectChannels(1, 1);
  SetSelectionLevel(150 * 256);
  CopyChannel(1, 2);
  EXPECT_EQ(Value(Ch(2)), 150);
  SetBlind(0);
  EXPECT_EQ(State(Ch(2)), 0);
  RunUntilIdle();
  EXPECT_EQ(MixLevel(Ch(2)), 0) << "no Blind value reaches the output";
}

TEST_F(EditorCopyTest, KeepingTheFocusTypeDropsChannelsAndOtherTypesButKeepsTheirValues) {
  SelectChannels(1, 2);
  SetSelectionLevel(255 * 256);
  SelectFixtures(1, 1);
  SelectFixtures(11, 11);
  // Both fixtures take the 1234, which lets the checks below tell a dropped selection from a lost
  // value.
  SetSelectedAttribute(1, 1234);
  KeepFocusTypeSelected();
  EXPECT_EQ(FixtureSelection(1), 16);
  EXPECT_EQ(FixtureSelection(11), 4);
  EXPECT_EQ(State(Fx(11, 1)), 4) << "held, no longer selected";
  EXPECT_EQ(Value(Fx(11, 1)), 1234);
  EXPECT_EQ(State(Ch(1)), 4);
  EXPECT_EQ(State(Fx(1, 1)), 16);
}

}  // namespace
}  // namespace zn
