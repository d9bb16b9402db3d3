// The wheel keys through the panel: FINE, FANoUT and TB cycling their modes and LEDs, the
// step keys typing a relative intensity step or stepping the edited attribute, R1..R3 and
// the previous and next parameter keys moving the wheel page of the focus type, RATE with
// the step keys on the crossfader rate, and WHEEL holding the turns for the stepper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "command/wheel_page.h"
#include "command_test_support.h"
#include "core/fixture_record_builder.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/wheel_page.h"
#include "ui/beeper.h"

namespace zn {
namespace {

using test::EditorText;
using test::LineText;

class WheelKeysTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    tone_.calls.clear();
  }
  // Keys apart, so that no two presses of one key pair into a second-level press.
  void Keys(std::initializer_list<u8> keys) {
    for (const u8 key : keys) {
      TapKey(key);
      AdvanceTicks(kGap);
    }
  }
  void Type(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      TapKey(key);
      AdvanceTicks(kGap);
    }
  }
  std::vector<i16> Tokens() const {
    return std::vector<i16>(CommandLine.tokens + CommandLine.start, CommandLine.tokens + CommandLine.count);
  }
  int Beeps() {
    for (int i = 0; i < 64; ++i) BeeperTick();
    int starts = 0;
    for (const auto& call : tone_.calls) starts += call.start ? 1 : 0;
    return starts;
  }
  static constexpr unsigned kGap = 11;
};

// A type of many parameters: dimmer, pan, tilt and eight XTRA parameters at positions 3..10.
test::TypeSpec LongType() {
  test::TypeSpec t;
  t.footprint = 11;
  t.params = {{"Dimmer", 20, 0}, {"Pan", 0, 1}, {"Tilt", 1, 2}};
  for (u8 i = 0; i < 8; ++i)
    t.params.push_back({"Extra" + std::to_string(i), static_cast<u8>(100 + i % 6), static_cast<u8>(3 + i)});
  return t;
}

TEST_F(WheelKeysTest, FineAndFanOutCycleTheirModesWithTheirLeds) {
  struct Case {
    u8 key;
    u8 bits;
    u8 led;
    u8 modes[3];
  };
  const Case cases[] = {
      {kKeyFine, kWheelResolution, kTrackballLed, {kWheelFine, kWheelCoarse, 0}},
      {kKeyFanOut, kWheelFanOut, kTrackballPointerLed, {kWheelFanOutLinear, kWheelFanOutCentre, 0}},
  };
  const u8 leds[3] = {kLedOn, kLedBlink, kLedOff};
  for (const Case& c : cases) {
    for (u32 press = 0; press < 3; ++press) {
      Keys({c.key});
      EXPECT_EQ(WheelModeFlags & c.bits, c.modes[press]) << int{c.key} << " press " << press;
      EXPECT_EQ(GetKeyLed(c.led), leds[press]) << int{c.key} << " press " << press;
    }
  }
}

TEST_F(WheelKeysTest, FineScalesTheWheelsAndThreePressesGiveTheNormalScaleBack) {
  const i32 scales[4] = {8, 2048, 256, 8};
  EXPECT_EQ(ScaleWheelDelta(1), 256);
  for (const i32 scale : scales) {
    Keys({kKeyFine});
    EXPECT_EQ(ScaleWheelDelta(1), scale);
  }
}

TEST_F(WheelKeysTest, TheTrackballKeyStepsItsModesAndGivesTheAxesBackLast) {
  Type({"FIXTURE", "1", "ENTER"});
  ASSERT_EQ(FocusFixtureType(), 0);
  EXPECT_EQ(WheelModeFlags & kWheelAxes, kWheelAxes) << "a type with a position takes the axes";
  Keys({kKeyTrackball});
  EXPECT_EQ(WheelModeFlags & (kWheelTrackballModes | kWheelAxes), kWheelTrackball1);
  EXPECT_EQ(GetKeyLed(kTrackballAxisLed), kLedOn);
  Keys({kKeyTrackball});
  EXPECT_EQ(WheelModeFlags & (kWheelTrackballModes | kWheelAxes), kWheelTrackball2);
  EXPECT_EQ(GetKeyLed(kTrackballAxisLed), kLedBlink);
  Keys({kKeyTrackball});
  EXPECT_EQ(WheelModeFlags & (kWheelTrackballModes | kWheelAxes), kWheelAxes);
  EXPECT_EQ(GetKeyLed(kTrackballAxisLed), kLedOff);
}

TEST_F(WheelKeysTest, TheLevelDownKeyWithoutAFocusTypeTypesMinusTheLevelStepInPercent) {
  Type({"CHANNEL", "1", "@", "5", "0"});
  ASSERT_EQ(test::EntryOfChannel(1).value, PercentToLevel(50));
  Keys({kKeyStepDown});
  EXPECT_EQ(test::EntryOfChannel(1).value, PercentToLevel(45)) << "50 % less the 5 % step";
  Keys({kKeyStepUp, kKeyStepUp});
  EXPECT_EQ(test::EntryOfChannel(1).value, PercentToLevel(55));
}

TEST_F(WheelKeysTest, TheStepKeysOnAFocusTypeStepTheEditedAttribute) {
  Type({"FIXTURE", "1", "ENTER"});
  ASSERT_EQ(WheelPage.page, 0);
  Keys({kKeyNextParam});  // from the dimmer page, outside the basic page: the type's page
  ASSERT_EQ(WheelPage.page, 3);
  const u32 before = test::EntryOfFixture(1, 3).value;
  Keys({kKeyStepUp});
  EXPECT_NE(test::EntryOfFixture(1, 3).value, before) << "the colour took the next step";
  EXPECT_EQ(test::EntryOfChannel(1).value, 0) << "no intensity step";
}

TEST_F(WheelKeysTest, ThePreviousAndNextParameterKeysWalkTheTypesPositions) {
  test::LoadType(0, LongType());
  Type({"FIXTURE", "1", "ENTER"});
  ASSERT_EQ(FocusFixtureType(), 0);
  struct Case {
    u8 page;
    u8 basic;
    u8 mode;
    u8 key;
    u8 page_after;
    u8 mode_after;
    u8 basic_after;
  };
  const Case cases[] = {
      // The type's page moves back one page when the previous parameter leaves it.
      {6, 0, 6, kKeyPrevParam, 5, 3, 0},
      {9, 0, 9, kKeyPrevParam, 8, 6, 0},
      {3, 0, 3, kKeyPrevParam, 2, 3, 1},
      // Next from the dimmer page outside the basic page starts at the type's page.
      {0, 0, 6, kKeyNextParam, 6, 6, 0},
      // On the basic page the walk goes on from the page itself.
      {2, 1, 6, kKeyNextParam, 3, 6, 0},
      {8, 0, 6, kKeyNextParam, 9, 9, 0},
      {10, 0, 9, kKeyNextParam, 10, 9, 0},  // the type's last parameter
  };
  for (const Case& c : cases) {
    WheelPage.page = c.page;
    WheelPage.basicPage = c.basic;
    SetTypeWheelMode(0, c.mode);
    Keys({c.key});
    EXPECT_EQ(WheelPage.page, c.page_after) << int{c.page} << " key " << int{c.key};
    EXPECT_EQ(TypeWheelMode(0), c.mode_after) << int{c.page} << " key " << int{c.key};
    EXPECT_EQ(WheelPage.basicPage, c.basic_after) << int{c.page} << " key " << int{c.key};
    EXPECT_EQ(WheelPage.attributeSelected, 0);
  }
}

TEST_F(WheelKeysTest, AWheelPositionPastTheOrderTableIsNoParameter) {
  Type({"FIXTURE", "1", "ENTER"});
  // A type's wheel mode near the end of the table, or damaged in a file.
  for (const u8 mode : {u8{65}, u8{66}, u8{70}, u8{79}}) {
    SetTypeWheelMode(0, mode);
    WheelPage.page = 0;
    WheelPage.basicPage = 0;
    EXPECT_EQ(WheelDrivenPosition(2), mode + 2 < kWheelPositions ? mode + 2 : 255) << int{mode};
    Keys({kKeyWheelParam1, kKeyWheelParam2, kKeyWheelParam3, kKeyNextParam});
    EXPECT_EQ(WheelPage.page, 0) << int{mode};
  }
}

TEST_F(WheelKeysTest, TheWheelKeysChooseTheWheelOnTheTypesPage) {
  test::LoadType(0, LongType());
  Type({"FIXTURE", "1", "ENTER"});
  SetTypeWheelMode(0, 6);
  WheelPage.basicPage = 0;
  Keys({kKeyWheelParam2});
  EXPECT_EQ(WheelPage.page, 7);
  WheelPage.basicPage = 1;
  Keys({kKeyWheelParam3});
  EXPECT_EQ(WheelPage.page, 2);
  // The line shows the driven parameter's name: position 7 of the type's channel order,
  // where the parameters stand by function code (100, 100, 101, 101, 102 ...).
  WheelPage.basicPage = 0;
  TurnWheel2(4);
  RunUntilIdle();
  EXPECT_NE(LineText().find("@Extra2"), std::string::npos) << LineText();
}

TEST_F(WheelKeysTest, PaletteWheelsStepThroughTheFamiliesPalettesAndTheirPages) {
  Type({"FIXTURE", "1", "ENTER"});
  SetTypeWheelMode(0, kPaletteWheelPage);  // POS, DIM, COL
  // Wheel 1 moves the POS wheel by palettes of 8; at the first palette it holds with mark 2.
  g_Beeper = BeeperState{};
  TurnWheel1(8);
  RunUntilIdle();
  EXPECT_EQ(WheelPage.page, kPaletteWheelPage);
  EXPECT_EQ(WheelPage.paletteWheel[0], 8);
  EXPECT_EQ(GetFeedbackMark(), 1) << "a new palette";
  g_Beeper = BeeperState{};
  TurnWheel1(-8);
  RunUntilIdle();
  EXPECT_EQ(WheelPage.paletteWheel[0], 8);
  EXPECT_EQ(GetFeedbackMark(), 2) << "held at the first palette";
  // The parameter keys walk the families; from DIM on every type shows the second bank.
  struct Step {
    u8 key;
    u8 page;
    u8 mode;
  };
  const Step steps[] = {
      {kKeyWheelParam3, 82, 80}, {kKeyNextParam, 83, 83}, {kKeyNextParam, 84, 83},
      {kKeyNextParam, 85, 83},   {kKeyNextParam, 85, 83}, {kKeyWheelParam1, 83, 83},
      {kKeyPrevParam, 82, 80},   {kKeyPrevParam, 81, 80},
  };
  for (const Step& st : steps) {
    Keys({st.key});
    EXPECT_EQ(WheelPage.page, st.page) << int{st.key};
    EXPECT_EQ(TypeWheelMode(0), st.mode) << int{st.key};
  }
}

TEST_F(WheelKeysTest, RateAndTheStepUpKeyGoFasterThenCutAndStayThere) {
  ASSERT_EQ(GetCrossfaderRateClass(0), 2);
  Keys({kKeyRate});
  ASSERT_EQ(CrossfaderWheelMode, 1);
  const u8 classes[3] = {1, 0, 0};
  for (const u8 expected : classes) {
    Keys({kKeyStepUp});
    EXPECT_EQ(GetCrossfaderRateClass(0), expected);
  }
  EXPECT_EQ(LineText(), "") << "nothing typed";
  Keys({kKeyRate});
  EXPECT_EQ(CrossfaderWheelMode, 0);
}

TEST_F(WheelKeysTest, TurnsWhileWheelIsHeldReachTheSelectionOnRelease) {
  Type({"FIXTURE", "1", "THRU", "2", "ENTER"});
  WheelPage.basicPage = 1;
  const std::string before = EditorText();
  PressKey(kKeyWheel);
  TurnWheel2(20);
  RunUntilIdle();
  EXPECT_EQ(EditorText(), before) << "held: the stepper keeps the value";
  EXPECT_EQ(WheelStepTable[1].touched, 1);
  const u16 reached = WheelStepTable[1].value;
  ReleaseKey(kKeyWheel);
  EXPECT_EQ(test::EntryOfFixture(1, 1).value, reached);
  EXPECT_EQ(test::EntryOfFixture(2, 1).value, reached);
  EXPECT_EQ(WheelPage.stepHeld, 0);
}

TEST_F(WheelKeysTest, TheStepperStopsAtTheBoundsOfItsFirstUseAndMarksTheSteps) {
  // Steps A | B C: A ends in a stop, so a value in B is held to B .. C.
  test::TypeSpec t;
  t.footprint = 4;
  t.params = {{"Dimmer", 20, 0},
              {"Pan", 0, 1},
              {"Tilt", 1, 2},
              {"Colour", 47, 3, kOffsetNone,
               {{"A", 0, 0x3FFF, 1}, {"B", 0x4000, 0x7FFF}, {"C", 0x8000, 0xFFFF}}}};
  test::LoadType(0, t);
  Type({"FIXTURE", "1", "ENTER"});
  SetTypeParameter(3, 0x5000);
  RunUntilIdle();
  struct Case {
    i32 delta;
    u16 value;
    u8 mark;  // 0 none, 1 a new step, 2 held at a bound inside the range
  };
  const Case cases[] = {
      {0x1000, 0x6000, 0},    // within B
      {0x3000, 0x9000, 1},    // into C
      {0x8000, 0xFFFF, 0},    // held at the last step's end: no mark
      {-0xA000, 0x5FFF, 1},   // back into B
      {-0x3000, 0x4000, 2},   // held at B's start, the stop of A below
  };
  PressKey(kKeyWheel);
  for (const Case& c : cases) {
    g_Beeper = BeeperState{};
    EXPECT_EQ(WheelStepMove(3, c.delta), 1);
    EXPECT_EQ(WheelStepTable[3].value, c.value) << c.delta;
    EXPECT_EQ(GetFeedbackMark(), c.mark) << c.delta;
  }
  // The step keys jump to the middle of the next step.
  EXPECT_EQ(WheelStepJump(3, 1), 1);
  EXPECT_EQ(WheelStepTable[3].value, (0x8000 + 0xFFFF) / 2);
  ReleaseKey(kKeyWheel);
  EXPECT_EQ(test::EntryOfFixture(1, 3).value, (0x8000 + 0xFFFF) / 2) << "set on release";
  EXPECT_EQ(WheelStepMove(3, 1), 0) << "the key is up";
}

TEST_F(WheelKeysTest, ANewFocusTypeWhileWheelIsHeldBeepsThreeTimesAndForgetsTheSteps) {
  Type({"FIXTURE", "1", "ENTER"});
  PressKey(kKeyWheel);
  ASSERT_EQ(WheelPage.stepHeld, 1);
  tone_.calls.clear();
  SetFocusFixtureType(1);
  EXPECT_EQ(Beeps(), 3);
  EXPECT_EQ(WheelPage.stepHeld, 0);
  ReleaseKey(kKeyWheel);
}

}  // namespace
}  // namespace zn
