// Selection and value edits of the Editor: @, FULL, HOME, the wheels with their steps and
// fan-out, and Blind.
#include "editor_test_support.h"
#include "engine/wheel_page.h"
#include "ui/beeper.h"

namespace zn {
namespace {

using test::EditorFixture;

class EditorValuesTest : public EditorFixture {};

TEST_F(EditorValuesTest, ChannelsThruAtFiftyPercentGiveHalfLevelSelectedAndMixed) {
  SelectChannels(1, 5);
  for (u32 n = 1; n <= 5; ++n) EXPECT_EQ(State(Ch(n)), 1) << n;
  EXPECT_EQ(State(Ch(6)), 0);
  // Selected without value: the playbacks' level stays, the owner word shows the selection.
  Rebuild(40, 9);
  EXPECT_EQ(MixLevel(Ch(1)), 40);
  EXPECT_EQ(MixOwner(Ch(1)), 9 | 0x80);

  ClearDispatched();
  SetSelectionLevel(PercentToLevel(50) * 256);
  for (u32 n = 1; n <= 5; ++n) {
    EXPECT_EQ(State(Ch(n)), 16) << n;
    EXPECT_EQ(Value(Ch(n)), 128) << n;
  }
  EXPECT_EQ(State(Ch(6)), 0);
  EXPECT_FALSE(IsWheelValid(kIntensityWheel));
  Rebuild(40, 9);
  for (u32 n = 1; n <= 5; ++n) {
    EXPECT_EQ(MixLevel(Ch(n)), 128) << n;
    EXPECT_EQ(MixOwner(Ch(n)), kMixOwnerEditorSelected) << n;
  }
  EXPECT_EQ(MixLevel(Ch(6)), 40);
  // Both posts of a live edit.
  RunUntilIdle();
  bool rebuild = false, update = false;
  for (const Event& e : Dispatched()) {
    rebuild = rebuild || e.code == kRebuildMixEvent;
    update = update || e.code == kEditorUpdateEvent;
  }
  EXPECT_TRUE(rebuild);
  EXPECT_TRUE(update);

  // @ with no number repeats the last level on a new selection; deselecting holds.
  DeselectChannels(1, 5);
  EXPECT_EQ(State(Ch(3)), 4);
  SelectChannels(8, 8);
  SetSelectionLevel(-1);
  EXPECT_EQ(Value(Ch(8)), 128);
  EXPECT_EQ(State(Ch(8)), 16);
  EXPECT_TRUE(EditorHasChannels());
  EXPECT_TRUE(AnyChannelSelected(0));
  EXPECT_FALSE(AnyChannelSelected(1));
}

TEST_F(EditorValuesTest, AtFullAndFullKeyAndDimmersFollowTheIntensityStep) {
  SelectChannels(1, 2);
  SelectFixtures(1, 1);
  SelectFixtures(11, 11);  // a scan has no dimmer and takes no level
  SetSelectionLevel(0xFFFF);
  EXPECT_EQ(Value(Ch(1)), 255);
  EXPECT_EQ(State(Fx(1, 0)), 16);
  EXPECT_EQ(Value(Fx(1, 0)), kIntensityTop);
  EXPECT_EQ(State(Fx(11, 0)), 0);
  SetSelectionLevel(128 * 256);
  EXPECT_EQ(Value(Fx(1, 0)), kIntensityTop * 32768u / 0xFFFF);

  // FULL gives the selected items without a value their full level, fading live.
  ClearEditor(1);
  SelectChannels(3, 3);
  SelectFixtures(2, 2);
  EXPECT_TRUE(CallSelectionFull(0));
  EXPECT_EQ(State(Ch(3)), 32);
  EXPECT_EQ(At(Ch(3)).target, 255);
  EXPECT_EQ(State(Fx(2, 0)), 32);
  EXPECT_EQ(At(Fx(2, 0)).target, kIntensityTop);
  Tick();
  Tick();
  EXPECT_EQ(State(Ch(3)), 16);
  EXPECT_EQ(Value(Ch(3)), 255);
  EXPECT_EQ(Value(Fx(2, 0)), kIntensityTop);
  // Nothing left without a value: nothing changes.
  EXPECT_FALSE(CallSelectionFull(0));
}

TEST_F(EditorValuesTest, BlindEditsLandInTheBlindBufferOnly) {
  SelectChannels(1, 1);
  SetSelectionLevel(100 * 256);
  Rebuild();
  SetBlind(1);
  EXPECT_TRUE(IsBlind());
  EXPECT_EQ(State(Ch(1)), 0);
  SelectChannels(2, 3);
  SetSelectionLevel(255 * 256);
  SelectFixtures(1, 1);
  SetSelectedAttribute(1, 0x1234);
  EXPECT_EQ(Value(Ch(2)), 255);
  EXPECT_EQ(Value(Fx(1, 1)), 0x1234);
  // Blind FULL sets at once; the mix still shows the live buffer only.
  SelectChannels(4, 4);
  EXPECT_TRUE(CallSelectionFull(20));
  EXPECT_EQ(State(Ch(4)), 16);
  Rebuild();
  EXPECT_EQ(MixLevel(Ch(1)), 100);
  EXPECT_EQ(MixLevel(Ch(2)), 0);
  EXPECT_EQ(MixLevel(Fx(1, 1)), 0);
  LeaveBlind();
  EXPECT_FALSE(IsBlind());
  EXPECT_EQ(Value(Ch(1)), 100);
  EXPECT_EQ(State(Ch(2)), 0);
  EXPECT_EQ(FixtureSelection(1), 0);
  SetBlind(1);
  EXPECT_EQ(Value(Ch(2)), 255);
  EXPECT_EQ(FixtureSelection(1), 16);
}

TEST_F(EditorValuesTest, LevelWheelKeepsTheSpreadAndLeavesStrobeDimmersAlone) {
  SelectChannels(1, 1);
  SetSelectionLevel(100 * 256);
  DeselectChannels(1, 1);
  SelectChannels(2, 2);
  SetSelectionLevel(200 * 256);
  SelectChannels(1, 2);
  // A dimmer in its strobe range stays where it is; one inside its step moves.
  SelectFixtures(1, 2);
  SetFixtureDimmers(0xF800);
  DeselectFixtures(1, 2);
  SelectFixtures(3, 3);
  SetFixtureDimmers(0x4000);
  SelectFixtures(1, 1);
  Rebuild();
  MoveLevelWheel(60 * 256, 0);
  EXPECT_EQ(Value(Ch(1)), 160);
  EXPECT_EQ(Value(Ch(2)), 255);
  EXPECT_EQ(State(Fx(1, 0)), 4);
  EXPECT_EQ(Value(Fx(1, 0)), 0xF800);
  EXPECT_EQ(Value(Fx(3, 0)), 0x4000 + 60 * 256);
  MoveLevelWheel(-60 * 256, 0);
  EXPECT_EQ(Value(Ch(1)), 100);
  EXPECT_EQ(Value(Ch(2)), 200);
  EXPECT_EQ(Value(Fx(3, 0)), 0x4000);
  // Down to the floor of the lowest and no further: turning back restores the spread.
  MoveLevelWheel(-250 * 256, 0);
  EXPECT_EQ(Value(Ch(1)), 0);
  EXPECT_EQ(Value(Ch(2)), 0);
  MoveLevelWheel(-10 * 256, 0);
  MoveLevelWheel(150 * 256, 0);
  EXPECT_EQ(Value(Ch(1)), 50);
  EXPECT_EQ(Value(Ch(2)), 150);
}

TEST_F(EditorValuesTest, RelativeLevelsInPercentMoveFromTheLevelsAsTheyWere) {
  SelectChannels(1, 1);
  SetSelectionLevel(128 * 256);  // 50 %
  MoveLevelWheel(10, 1);
  EXPECT_EQ(Value(Ch(1)), PercentToLevel(60));
  MoveLevelWheel(10, 1);
  EXPECT_EQ(Value(Ch(1)), PercentToLevel(70));
  EXPECT_EQ(GetLevelWheelPercent(), 20);
  EXPECT_TRUE(IsWheelValid(kIntensityWheel));
  // No further than full.
  MoveLevelWheel(90, 1);
  EXPECT_EQ(Value(Ch(1)), 255);
}

TEST_F(EditorValuesTest, AttributeStepsFollowFineAndCoarse) {
  // The level step is 5 %, 13 levels: a step is 13 x 8, x 256 or x 2048 of the value.
  struct Case {
    u8 flags;
    u16 moved;
  };
  const Case cases[] = {{kWheelFine, 13 * 8}, {0, 13 * 256}, {kWheelCoarse, 13 * 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ClearEditor(1);
    Rebuild();
    WheelModeFlags = c.flags;
    SelectFixtures(1, 2);
    SetSelectedAttribute(1, 0x1000);
    Rebuild();
    SelectFixtureAttribute(1);
    StepAttribute(1);
    EXPECT_EQ(Value(Fx(1, 1)), 0x1000 + c.moved);
    EXPECT_EQ(Value(Fx(2, 1)), 0x1000 + c.moved);
    StepAttribute(0);
    EXPECT_EQ(Value(Fx(1, 1)), 0x1000);
    EXPECT_EQ(State(Fx(1, 2)), 0);
  }
  WheelModeFlags = 0;
}

TEST_F(EditorValuesTest, TypeWheelsStayInTheirSectionAndMarkTheLimit) {
  const u8 zoom = AttributeOf(83);
  const u8 colour = AttributeOf(47);
  SelectFixtures(1, 2);
  SetTypeParameter(PositionOf(47), 500);
  SetFixtureDimmers(0xE000);
  Rebuild();
  MoveParameterWheel(PositionOf(83), 0x100, 1);
  EXPECT_EQ(Value(Fx(1, zoom)), 0x100);
  EXPECT_EQ(Value(Fx(2, zoom)), 0x100);
  // A colour wheel slot closed by its flag is a section of its own: the wheel stops at its
  // end, and a further turn sounds the mark for a value that could go on.
  MoveParameterWheel(PositionOf(47), 600, 1);
  EXPECT_EQ(Value(Fx(1, colour)), 999);
  EXPECT_EQ(GetFeedbackMark(), 0);  // still in its step: no click
  MoveParameterWheel(PositionOf(47), 100, 1);
  EXPECT_EQ(Value(Fx(1, colour)), 999);
  EXPECT_EQ(GetFeedbackMark(), 2);
  // The dimmer wheel keeps to the intensity step.
  MoveDimmerWheel(0x2000, 0);
  EXPECT_EQ(Value(Fx(1, 0)), kIntensityTop);
  EXPECT_EQ(State(Fx(1, 0)), 16);
  EXPECT_EQ(State(Fx(1, colour)), 4);  // the attribute edited before is held
  MoveDimmerWheel(-0x1000, 0);
  EXPECT_EQ(Value(Fx(1, 0)), kIntensityTop - 0x1000);
}

TEST_F(EditorValuesTest, StepsOfAWheelParameterGoToTheNextSlot) {
  const u8 gobo = AttributeOf(60);
  SelectFixtures(1, 1);
  SelectFixtureAttribute(PositionOf(60));
  EXPECT_EQ(State(Fx(1, gobo)), 1);
  // Steps without a flag go to the middle of the next slot; the last slot stays.
  StepAttribute(1);
  EXPECT_EQ(Value(Fx(1, gobo)), 149);
  StepAttribute(1);
  EXPECT_EQ(Value(Fx(1, gobo)), 249);
  StepAttribute(1);
  EXPECT_EQ(Value(Fx(1, gobo)), 349);
  StepAttribute(1);
  EXPECT_EQ(Value(Fx(1, gobo)), 349);
  StepAttribute(0);
  EXPECT_EQ(Value(Fx(1, gobo)), 249);
  // Flagged slots: the next one's lower end.
  const u8 colour = AttributeOf(47);
  SelectFixtureAttribute(PositionOf(47));
  StepAttribute(1);
  EXPECT_EQ(Value(Fx(1, colour)), 1000);
  StepAttribute(0);
  EXPECT_EQ(Value(Fx(1, colour)), 999);
}

TEST_F(EditorValuesTest, FanOutSpreadsThePanMoveOverTheSelection) {
  struct Case {
    u8 mode;
    u16 count;
    std::vector<i32> factors;
  };
  const Case cases[] = {
      {0, 3, {1, 1, 1}},
      {kWheelFanOutLinear, 4, {0, 1, 2, 3}},
      {kWheelFanOutCentre, 5, {2, 1, 0, 1, 2}},
      {kWheelFanOutCentre, 4, {1, 0, 0, 1}},
      {kWheelFanOutCentre, 10, {4, 3, 2, 1, 0, 0, 1, 2, 3, 4}},
      {kWheelFanOutCentre, 2, {0, 0}},
      {kWheelFanOutCentre, 1, {0}},
      {kWheelFanOutLinear, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " x" << c.count);
    ClearEditor(1);
    WheelModeFlags = 0;
    SelectChannels(1, 3);  // channels never fan out and take no part in a pan move
    SetSelectionLevel(50 * 256);
    SelectFixtures(1, c.count);
    SetSelectedAttribute(1, 30000);
    Rebuild();
    WheelModeFlags = c.mode;
    RestartPanTiltWheels();
    MoveAttributeWheel(1, 1000);
    for (u16 i = 0; i < c.count; ++i) EXPECT_EQ(Value(Fx(i + 1, 1)), 30000 + 1000 * c.factors[i]) << i;
    EXPECT_EQ(Value(Ch(1)), 50);
  }
  // Nothing selected: the turn moves nothing and leaves the Editor as it was.
  ClearEditor(1);
  MoveAttributeWheel(1, 1000);
  EXPECT_TRUE(IsEditorEmpty());
  WheelModeFlags = 0;
}

TEST_F(EditorValuesTest, HomeFadesLiveAndSetsAtOnceInBlind) {
  SelectFixtures(1, 2);
  SetSelectedAttribute(1, 100);
  SetSelectedAttribute(2, 200);
  Rebuild();
  HomeFamily(kOrderPos, 0);
  EXPECT_EQ(State(Fx(1, 1)), 32);
  EXPECT_EQ(At(Fx(1, 1)).start, 100);
  EXPECT_EQ(At(Fx(1, 1)).target, kPanHome);
  Tick();
  Tick();
  EXPECT_EQ(State(Fx(1, 1)), 16);
  EXPECT_EQ(Value(Fx(1, 1)), kPanHome);
  EXPECT_EQ(Value(Fx(2, 2)), kPanHome);

  SelectChannels(1, 2);
  SetSelectionLevel(200 * 256);
  Rebuild();
  HomeChannels(0);
  EXPECT_EQ(State(Ch(1)), 32);
  Tick();
  Tick();
  EXPECT_EQ(Value(Ch(1)), 0);
  EXPECT_EQ(State(Ch(1)), 16);

  SetBlind(1);
  SelectFixtures(3, 3);
  HomeFamily(0, 20);
  EXPECT_EQ(State(Fx(3, 1)), 16);
  EXPECT_EQ(Value(Fx(3, AttributeOf(83))), 0x1000);
}

TEST_F(EditorValuesTest, AttributeSelectionFollowsTheFocusType) {
  SelectFixtures(1, 1);
  SelectFixtures(11, 11);
  EXPECT_EQ(FocusFixtureType(), 0);
  EXPECT_EQ(FirstSelectedFixture(), 0);
  SelectFixtureAttribute(0);
  EXPECT_EQ(State(Fx(1, 0)), 1);
  EXPECT_EQ(State(Fx(11, 0)), 0);
  SelectFixtureAttribute(1);
  EXPECT_EQ(State(Fx(1, 0)), 0);
  EXPECT_EQ(State(Fx(1, 1)), 1);
  EXPECT_EQ(State(Fx(11, 1)), 1);
  // Deselecting a fixture whose attributes are all empty leaves it unselected.
  DeselectFixtures(1, 12);
  EXPECT_EQ(FixtureSelection(1), 0);
  EXPECT_EQ(FocusFixtureType(), kNoFocusFixtureType);
  // With a held value it holds.
  SelectFixtures(1, 1);
  SetSelectedAttribute(2, 5);
  DeselectFixtures(1, 1);
  EXPECT_EQ(FixtureSelection(1), 4);
  EXPECT_EQ(State(Fx(1, 2)), 4);
  SelectAllFixtures();
  EXPECT_EQ(FixtureSelection(1), 16);
  EXPECT_EQ(FixtureSelection(2), 0);
  // Unpatched fixtures are never selected.
  SelectFixtures(13, 20);
  EXPECT_EQ(FixtureSelection(13), 0);
}

TEST_F(EditorValuesTest, OrderPositionsAndListsFromOutsideAreCheckedBeforeUse) {
  // A damaged order table entry naming a parameter beyond the type's count, and positions
  // beyond the table, set nothing.
  const u32 table = FixtureSlotOffset(0) + kTypeOrderTable;
  const u8 position = PositionOf(83);
  FixtureTypeCache.store[table + position] = 60;
  SelectFixtures(1, 1);
  SetTypeParameter(position, 0x2222);
  SetTypeParameter(70, 0x2222);
  SetSelectedAttribute(200, 0x2222);
  MoveParameterWheel(position, 256, 1);
  SelectFixtureAttribute(90);
  for (u32 a = 3; a < 64; ++a) EXPECT_EQ(State(Fx(1, a)), 0) << a;

  // Lists packed under a larger channel count never write past the channels now in use.
  ClearEditor(1);
  Store32(kSettingChannelCount, 2000);
  BuildUsedChannelList();
  SelectChannels(1990, 2000);
  SetSelectionLevel(255 * 256);
  Rebuild();
  ReleaseSelection(0);
  Rebuild();  // a fading release leaves the lists newer than the values
  Store32(kSettingChannelCount, 1000);
  BuildUsedChannelList();
  EXPECT_EQ(State(Ch(1)), 0);
  for (u32 e = 1989; e < 2000; ++e) EXPECT_EQ(State(e), 0) << e;
  Rebuild();
  EXPECT_EQ(MixOwner(1989), 0);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

using test::EditorFixture;
using test::TypeSpec;

// Fixture 13: an RGB mixer without a dimmer; fixture 14: a lamp with two controls.
class EditorTypesTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    TypeSpec led;
    led.footprint = 3;
    led.params = {{"Red", 43, 0}, {"Green", 44, 1}, {"Blue", 45, 2}};
    Load(2, led);
    TypeSpec lamp;
    lamp.footprint = 3;
    lamp.controlOffset = 2;
    lamp.controls = 2;
    lamp.params = {{"Dimmer", 20, 0}, {"Pan", 0, 1}};
    Load(3, lamp);
    SetFixtureType(12, 2);
    SetFixtureType(13, 3);
    RunUntilIdle();
  }
  static u8 LedAttribute(u8 function) { return FindParameterByCode(2, function).attribute; }
};

TEST_F(EditorTypesTest, AColourMixerWithoutDimmerDimsThroughItsColoursWhenVirtualDimmerIsOn) {
  Store8(kSettingVirtualDimmer, 1);
  SelectFixtures(13, 13);
  EXPECT_TRUE(SelectionHasDimmer(1));
  EXPECT_FALSE(SelectionHasDimmer(0));
  for (const u8 f : {u8{43}, u8{44}, u8{45}}) SetTypeParameter(ChannelOrderPosition(FixtureAttributeIndex(12, LedAttribute(f))), 0x8000);
  Rebuild();
  MoveLevelWheel(-0x1000, 0);
  for (const u8 f : {u8{43}, u8{44}, u8{45}}) {
    EXPECT_EQ(Value(Fx(13, LedAttribute(f))), 0x7000) << int{f};
    EXPECT_EQ(State(Fx(13, LedAttribute(f))), 4) << int{f};
  }
  Rebuild();
  MoveDimmerWheel(-0x1000, 0);
  for (const u8 f : {u8{43}, u8{44}, u8{45}}) EXPECT_EQ(Value(Fx(13, LedAttribute(f))), 0x6000) << int{f};
  // Without the setting the mixer takes no part in a level move.
  Store8(kSettingVirtualDimmer, 0);
  ClearEditor(1);
  SelectFixtures(13, 13);
  MoveLevelWheel(-0x1000, 0);
  EXPECT_EQ(State(Fx(13, LedAttribute(43))), 0);
}

TEST_F(EditorTypesTest, FixtureControlsGoToTheOverridesOfTheSelectedFixtures) {
  SelectFixtures(14, 14);
  SelectFixtures(1, 1);  // a head has no control channel
  ClearDispatched();
  SendFixtureControl(91);  // the first control coded "On"
  const u32 block = ControlOverrideBlockOffset(13);
  u32 set = 0;
  u16 word = 0;
  for (u32 w = 0; w < kControlOverrideWords; ++w) {
    if (Load16(block + 2 * w) != 0) {
      ++set;
      word = Load16(block + 2 * w);
    }
  }
  EXPECT_EQ(set, 1u);
  EXPECT_EQ(word, 0x100 | 200);
  EXPECT_EQ(ControlOverridesActive, 1);
  EXPECT_EQ(ControlOverrideTimers[13], 6);
  EXPECT_TRUE(AllBytesEqual(kControlOverrideBlockSize, 0, ArenaPtr(ControlOverrideBlockOffset(0))));
  // A control by number works on the focus type only: the head comes first here.
  auto holds = [&](u16 value) {
    bool found = false;
    for (u32 w = 0; w < kControlOverrideWords; ++w) found = found || Load16(block + 2 * w) == value;
    return found;
  };
  SendFixtureControl(1);
  EXPECT_FALSE(holds(0x100 | 201));
  DeselectFixtures(1, 1);
  SendFixtureControl(1);
  EXPECT_TRUE(holds(0x100 | 201));
}

TEST_F(EditorTypesTest, ActiveSelectionsAndTheLastSelectionFollowTheMix) {
  ClearMix();
  Store16(MixCellOffset(Ch(4)) + 2, 9);     // a master drives channel 4
  Store16(MixCellOffset(Fx(2, 1)) + 2, 9);  // and fixture 2's pan
  SelectActiveChannels(1, 10);
  EXPECT_EQ(State(Ch(4)), 1);
  EXPECT_EQ(State(Ch(5)), 0);
  SelectActiveFixtures(1, 5);
  EXPECT_EQ(FixtureSelection(2), 16);
  EXPECT_EQ(FixtureSelection(1), 0);
  SetSelectionLevel(30 * 256);
  DeselectActiveChannels(1, 10);
  EXPECT_EQ(State(Ch(4)), 4);
  // CHANNEL . and FIXTURE . select what the last level went to.
  DeselectFixtures(1, 512);
  ReselectLastChannels();
  ReselectLastFixtures();
  EXPECT_EQ(State(Ch(4)), 16);
  EXPECT_EQ(FixtureSelection(2), 16);
  // Hand changes are flagged until cleared.
  EXPECT_TRUE(GetEditorChanges());
  EXPECT_TRUE(EditorCellChanged(Ch(4)));
  EXPECT_FALSE(EditorCellChanged(Ch(5)));
  ClearEditorChanges();
  EXPECT_FALSE(GetEditorChanges());
}

}  // namespace
}  // namespace zn
