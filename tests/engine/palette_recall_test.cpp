// The built-in palettes computed from the fixture types, stored palette codes, and the
// palette lists' names, counts and shown palette.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/palettes.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "editor_test_support.h"

namespace zn {
namespace {

// Fixture 13 "Cmy": dimmer, cyan, magenta, yellow and a colour wheel with WHITE and COL>
// steps; 14 "Whl": a colour wheel with YELLOW and AMBER steps only; 15 "Rgb": red, green
// and blue, four blades, effect and prism, a shutter with OPEN and STROBE steps.
class PaletteRecallTest : public test::EditorFixture {
 protected:
  static constexpr u16 kWheelHome = 500;

  void SetUp() override {
    EditorFixture::SetUp();
    test::TypeSpec cmy;
    cmy.footprint = 5;
    cmy.params = {{"Dimmer", 20, 0},
                  {"Cyan", 40, 1},
                  {"Magenta", 41, 2},
                  {"Yellow", 42, 3},
                  {"Color", 47, 4, kOffsetNone, {{"White", 0, 999, 1, 0}, {"Next", 1000, 1999, 1, 13}}, kWheelHome}};
    test::TypeSpec wheel;
    wheel.footprint = 1;
    wheel.params = {{"Color", 47, 0, kOffsetNone, {{"Yellow", 0, 999, 1, 1}, {"Amber", 1000, 2001, 1, 2}}}};
    test::TypeSpec rgb;
    rgb.footprint = 11;
    rgb.params = {{"Red", 43, 0},     {"Green", 44, 1},   {"Blue", 45, 2},
                  {"BladeA", 85, 3},  {"BladeB", 86, 4},  {"BladeC", 87, 5},
                  {"BladeD", 88, 6},  {"Effect", 100, 7}, {"Prism", 101, 8},
                  {"Shutter", 21, 9, kOffsetNone, {{"Open", 0, 99, 1, 0}, {"Strobe", 100, 201, 1, 2}}},
                  {"Dimmer", 20, 10}};
    Load(2, cmy);
    Load(3, wheel);
    Load(4, rgb);
    SetFixtureType(12, 2);
    SetFixtureType(13, 3);
    SetFixtureType(14, 4);
    RunUntilIdle();
  }

  static std::string ValuesDump() {
    UnpackEditorLists();
    return std::string(reinterpret_cast<const char*>(ArenaPtr(GetEditorValues())),
                       EntriesInUse() * kEditorValueSize);
  }
  static u8 Attr(u8 slot, u8 function) { return FindParameterByCode(slot, function).attribute; }
  static void Only(u16 fixture) {
    ClearEditor(1);
    SelectFixtures(fixture, fixture);
  }
};

TEST_F(PaletteRecallTest, ColoursMixOnCmyAndRgbAndFallBackOnWheels) {
  Only(13);
  SetTypeParameter(ChannelOrderPosition(FixtureAttributeIndex(12, Attr(2, 47))), 1500);
  RecallPalette(5, kFamilyCol, 0);  // "Yellow+"
  EXPECT_EQ(Value(Fx(13, Attr(2, 40))), 0);
  EXPECT_EQ(Value(Fx(13, Attr(2, 41))), 0);
  EXPECT_EQ(Value(Fx(13, Attr(2, 42))), 65280);
  EXPECT_EQ(Value(Fx(13, Attr(2, 47))), kWheelHome) << "the wheel went home";
  EXPECT_EQ(GetFixturePaletteIndex(12, kFamilyCol, 0), 5);

  Only(15);
  RecallPalette(10, kFamilyCol, 0);  // "Red"
  EXPECT_EQ(Value(Fx(15, Attr(4, 43))), 65280);
  EXPECT_EQ(Value(Fx(15, Attr(4, 44))), 0);
  EXPECT_EQ(Value(Fx(15, Attr(4, 45))), 26112);

  Only(14);
  RecallPalette(8, kFamilyCol, 0);  // "Orange": the wheel has no ORANGE, AMBER comes first
  EXPECT_EQ(Value(Fx(14, Attr(3, 47))), 1500);
  EXPECT_EQ(State(Fx(14, Attr(3, 47))), 16);
}

TEST_F(PaletteRecallTest, NextColourStepsOnlyAWheel) {
  SelectFixtures(13, 13);
  SelectFixtures(15, 15);
  RecallPalette(39, kFamilyCol, 0);  // "COL>"
  EXPECT_EQ(Value(Fx(13, Attr(2, 47))), 1499);
  EXPECT_EQ(State(Fx(13, Attr(2, 42))), 16) << "the other colour attributes went home";
  for (u8 f : {43, 44, 45}) EXPECT_EQ(State(Fx(15, Attr(4, f))), 0) << "mixing only: nothing";
}

TEST_F(PaletteRecallTest, BladesEffectsPrismsAndShutterStepsOfTheSelectedFixtures) {
  Only(15);
  RecallPalette(9, kFamilyBeam, 0);  // "Bld t1"
  const u16 blades[] = {0, 32768, 32768, 0};
  for (u8 k = 0; k < 4; ++k) EXPECT_EQ(Value(Fx(15, Attr(4, static_cast<u8>(85 + k)))), blades[k]);
  RecallPalette(3, kFamilyXtra, 0);  // "Effct 3"
  EXPECT_EQ(Value(Fx(15, Attr(4, 100))), 48896);
  EXPECT_EQ(State(Fx(15, Attr(4, 101))), 0);
  RecallPalette(8, kFamilyXtra, 0);  // "Prism 4"
  EXPECT_EQ(Value(Fx(15, Attr(4, 101))), 65280);
  RecallPalette(13, kFamilyDim, 0);  // "Strobe": shutter step STROBE
  EXPECT_EQ(Value(Fx(15, Attr(4, 21))), 150);
  EXPECT_EQ(GetFixturePaletteIndex(14, kFamilyDim, 0), 13);
  EXPECT_EQ(State(Fx(14, 0)), 0) << "an unselected fixture takes nothing";
}

TEST_F(PaletteRecallTest, PositionsAndLevelsGoToEverySelectedFixture) {
  SelectFixtures(1, 2);
  RecallPalette(6, kFamilyPos, 0);  // "T-LEFT"
  EXPECT_EQ(Value(Fx(1, 1)), 20480);
  EXPECT_EQ(Value(Fx(2, 2)), 20480);
  EXPECT_EQ(GetFixturePaletteIndex(1, kFamilyPos, 2), 6);
  RecallPalette(10, kFamilyDim, 0);  // " FF%"
  EXPECT_EQ(Value(Fx(1, 0)), kIntensityTop * 65280u / 65535u) << "level 255 within the intensity step";
  // A hand change afterwards: the list shows no palette in mode 2.
  SetSelectedAttribute(1, 100);
  EXPECT_EQ(GetFixturePaletteIndex(0, kFamilyPos, 2), -1);
  EXPECT_EQ(GetFixturePaletteIndex(0, kFamilyPos, 0), 6);
}

TEST_F(PaletteRecallTest, GoboHomeAndStoredCodesBeyondTheTable) {
  SelectFixtures(1, 1);
  SetTypeParameter(PositionOf(kFunctionGobo), 250);
  SetBlind(1);  // Blind edits are not faded: the home value is there at once
  SelectFixtures(1, 1);
  SetTypeParameter(PositionOf(kFunctionGobo), 250);
  RecallPalette(0, kFamilyGob, 0);
  EXPECT_EQ(Value(Fx(1, AttributeOf(kFunctionGobo))), 0);
  const std::string before = ValuesDump();
  RecallPalette(11, kFamilyGob, 0);  // the first stored gobo palette: there is none
  RecallPalette(999, kFamilyCol, 0);
  EXPECT_EQ(ValuesDump(), before);
  SetBlind(0);
}

TEST_F(PaletteRecallTest, NamesAndCountsOfThePaletteLists) {
  struct Case {
    u8 family;
    u16 code;
    u8 form;
    const char* name;
  };
  const Case cases[] = {
      {kFamilyPos, 0, 1, "Home"},     {kFamilyPos, 0, 0, ""},         {kFamilyCol, 5, 1, "Yellow+"},
      {kFamilyPos, 4, 2, "TOP   "},   {kFamilyGob, 10, 0, "GOB>"},    {kFamilyDim, 1, 1, " 10%"},
      {kFamilyBeam, 14, 3, "Bld U1"}, {kFamilyXtra, 8, 1, "Prism 4"}, {kFamilyCol, 40, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.family) << " " << c.code << " form " << int(c.form));
    char text[16];
    std::memset(text, 0, sizeof text);
    GetBuiltinPaletteName(text, sizeof text, c.code, c.family, c.form);
    EXPECT_EQ(std::string(text), c.name);
  }
  // Never past the room the caller gives.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetBuiltinPaletteName(small, 3, 5, kFamilyCol, 0), 3u);
  EXPECT_EQ(small[3], 'x');
  EXPECT_EQ(CountFamilyPalettes(kFamilyCol, true), 39);
  EXPECT_EQ(CountFamilyPalettes(kFamilyPos, false), 9);
}

}  // namespace
}  // namespace zn
