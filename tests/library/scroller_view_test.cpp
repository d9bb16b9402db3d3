// The scroller table of screen 48 as the operator works it: the step rows that edit the
// cached type, the cursor's ranges, and SCROLLER TEST on the published DMX frame with the
// fixture's outputs patched and unpatched.
#include <cstring>
#include <string>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "library/fixture_patch_screen.h"
#include "library/scroller_view.h"
#include "support/hardware_screens_fixture.h"
#include "ui/console_calls.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

constexpr u8 kScroller = 23;  // slot 24: SCR11, an external dimmer and an 11-step wheel
constexpr u16 kWheelOutput = 300;   // 301.1
constexpr u16 kDimmerOutput = 299;  // 300.1

class ScrollerViewTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("04");
    ASSERT_EQ(CurrentScreen(), kFixturesPatchScreen);
  }
  // Fixtures 1 and 2 of the scroller type: fixture 1 with its wheel and dimmer where asked.
  static void PatchScrollers(bool wheel, bool dimmer) {
    ASSERT_TRUE(RetypeFixture(0, kScroller));
    ASSERT_TRUE(RetypeFixture(1, kScroller));
    if (wheel) {
      ASSERT_EQ(PatchFixtureOutputs(0, kWheelOutput, 2), kPatchFixtureDone);
    }
    if (dimmer) {
      ASSERT_EQ(PatchFixtureOutputs(0, kDimmerOutput, 1), kPatchFixtureDone);
    }
    ASSERT_EQ(PatchFixtureOutputs(1, 400, 2), kPatchFixtureDone);
  }
  // The patch list's Sc column of fixture 1 (LEFT from Fxt wraps to it), then ENTER.
  void OpenTable() {
    for (int k = 0; k < 6 && FixturePatchScreen.column != kColumnFixture; ++k) Keys("LEFT");
    TypeValue("1");
    Keys("LEFT");
    ASSERT_EQ(FixturePatchScreen.column, kColumnScroller);
    Keys("ENTER");
    ASSERT_EQ(FixturePatchScreen.view, kFixtureViewScroller);
  }
  static u32 Step(u32 step) { return FixtureStepAt(FindScrollParameter(kScroller), step); }
  static u16 Frame(u32 fixture, u32 step) {
    return Load16(kFixtureRowsOffset + fixture * kFixtureRowSize + step * 2);
  }
  static bool MessageIs(u16 number) { return ScreenRow(1, 35).rfind(MessageText(number), 0) == 0; }
  static std::string InfoLine() { return std::string(reinterpret_cast<const char*>(GetLcdText()) + 3 * 40, 40); }
  static std::string Published(u16 output) {
    u8 frame[kDmxOutputFrameSize];
    CopyPublishedDmxFrame(frame);
    return std::to_string(frame[output]);
  }
};

TEST_F(ScrollerViewTest, TheStepRowsEditTheCachedTypeAsDrawn) {
  PatchScrollers(true, true);
  OpenTable();
  EXPECT_EQ(FixturePatchScreen.row, kScrollerNameRow);
  EXPECT_EQ(ScreenRow(1, 2).substr(0, 36), "Fixture(Scroller)  SCR11  Definition");
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 4), "Name");
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 7), "Palette");
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 4), "Dark");
  EXPECT_EQ(ScreenRow(1, 6).substr(0, 19), "Steps->   01     02");
  EXPECT_EQ(ScreenRow(1, 7).substr(0, 5), "Fxt 1");
  EXPECT_EQ(ScreenRow(1, 7).substr(10, 3), std::to_string(1000 + (Frame(0, 0) >> 8)).substr(1));
  EXPECT_EQ(ScreenRow(1, 8).substr(0, 5), "Fxt 2");

  // The name row: text typed over the step's name goes straight into the slot.
  Store8(kFixtureTypeModifiedOffset + kScroller, 0);
  Keys("RIGHT");
  Keys("C C C");  // over "Red"
  TypePcText("Rosso");
  Keys("ENTER");
  char name[7] = {};
  for (u32 i = 0; i < 6; ++i) name[i] = static_cast<char>(TypeByte(Step(1) + kStepName + i));
  EXPECT_STREQ(name, "Rosso");
  EXPECT_EQ(ScreenRow(1, 3).substr(17, 6), "Rosso ");
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kScroller), 1) << "the slot shows it was changed";
  // Step 11 stands alone on the second page, where step 1 stood on the first.
  Keys("LEFT LEFT");
  EXPECT_EQ(ScreenRow(1, 6).substr(0, 14), "Steps->   11  ");
  EXPECT_EQ(ScreenRow(1, 3).substr(10, 6), "Congo ") << "the text line holds step 11's name";
  Keys("C C C C C C");  // over "Congo"
  TypePcText("Last");
  Keys("ENTER");
  for (u32 i = 0; i < 6; ++i) name[i] = static_cast<char>(TypeByte(Step(10) + kStepName + i));
  EXPECT_STREQ(name, "Last");
  for (u32 i = 0; i < 6; ++i) name[i] = static_cast<char>(TypeByte(Step(0) + kStepName + i));
  EXPECT_STREQ(name, "Clear");
  Keys("RIGHT RIGHT");

  // The palette row: 0 none, n the colour n - 1; a set palette on a type without colour
  // capabilities gives it the colour wheel's.
  Keys("DOWN");
  ASSERT_EQ(FixturePatchScreen.row, kScrollerPaletteRow);
  const u32 caps = FixtureSlotOffset(kScroller) + kTypeColourCaps;
  FixtureTypeCache.store[caps] = 0;
  struct Case {
    const char* typed;
    u8 code;  // the code stored after it (kept when refused)
    bool refused;
  };
  const Case cases[] = {{"5", 4, false}, {"0", kNoPaletteCode, false}, {"14", 13, false},
                        {"15", 13, true}, {"2.5", 13, true}};
  for (const Case& c : cases) {
    TypeValue(c.typed);
    EXPECT_EQ(TypeByte(Step(1) + kStepPaletteCode), c.code) << c.typed;
    EXPECT_EQ(MessageIs(kMsgValueNotAllowed), c.refused) << c.typed;
    Keys("C");
  }
  EXPECT_EQ(TypeByte(caps), 8);
  EXPECT_EQ(ScreenRow(1, 4).substr(17, 4), "Col>");

  // The dark row: a flag never next to another one; the last step cannot carry it.
  Keys("DOWN");
  ASSERT_EQ(FixturePatchScreen.row, kScrollerDarkRow);
  TypeValue("1");
  EXPECT_NE(TypeByte(Step(1) + kStepStop), 0);
  EXPECT_EQ(ScreenRow(1, 5).substr(17, 3), "<Y>");
  Keys("LEFT");
  TypeValue("1");
  EXPECT_TRUE(MessageIs(kMsgValueNotAllowed));
  EXPECT_EQ(TypeByte(Step(0) + kStepStop), 0);
  Keys("C LEFT");
  EXPECT_EQ(FixturePatchScreen.column, 9) << "left of the first step: the last but one";
  Keys("RIGHT RIGHT RIGHT");
  EXPECT_EQ(FixturePatchScreen.column, 2);
  TypeValue("1");
  EXPECT_EQ(TypeByte(Step(2) + kStepStop), 0);
  Keys("C RIGHT");
  TypeValue("1");
  EXPECT_NE(TypeByte(Step(3) + kStepStop), 0);
}

// DELETE on the name row clears the text being edited, as on the editor's text fields: the
// name is neither stored by it nor kept under the text typed after it.
TEST_F(ScrollerViewTest, DeleteClearsTheStepNameBeingEdited) {
  PatchScrollers(true, true);
  OpenTable();
  Keys("RIGHT");  // step 2, "Red"
  const auto name = [] {
    char text[7] = {};
    for (u32 i = 0; i < 6; ++i) text[i] = static_cast<char>(TypeByte(Step(1) + kStepName + i));
    return std::string(text);
  };
  TypePcText("x");
  Keys("DELETE");
  EXPECT_EQ(name(), "Red") << "DELETE stores nothing";
  EXPECT_EQ(ScreenRow(1, 3).substr(17, 6), "      ");
  TypePcText("Rosso");
  Keys("ENTER");
  EXPECT_EQ(name(), "Rosso");
  EXPECT_EQ(FixturePatchScreen.row, kScrollerNameRow);
}

TEST_F(ScrollerViewTest, TheCursorWrapsOverTheStepRowsAndTheFixtureColumn) {
  PatchScrollers(true, true);
  OpenTable();
  struct Move {
    const char* keys;
    i16 row;
    i16 column;
  };
  const Move moves[] = {
      {"LEFT", kScrollerNameRow, 10},        // the name row has every step
      {"DOWN DOWN", kScrollerDarkRow, 9},    // the dark row lacks the last
      {"DOWN", 0, 9},
      {"RIGHT RIGHT", 0, -1},                // past the last step: the Fxt column
      {"UP", kScrollerDarkRow, 0},           // no Fxt column on the step rows
      {"DOWN DOWN", 1, 0},                   // fixture 2, the last row
      {"DOWN", kScrollerNameRow, 0},         // wraps to the step names
      {"UP", 1, 0},
  };
  for (const Move& m : moves) {
    Keys(m.keys);
    EXPECT_EQ(FixturePatchScreen.row, m.row) << m.keys;
    EXPECT_EQ(FixturePatchScreen.column, m.column) << m.keys;
  }
  // A click on a cell of the table puts the cursor there.
  Click(18, 4);
  EXPECT_EQ(FixturePatchScreen.row, kScrollerPaletteRow);
  EXPECT_EQ(FixturePatchScreen.column, 1);
  EXPECT_EQ(FixturePatchScreen.view, kFixtureViewScroller);
  Click(2, 8);
  EXPECT_EQ(FixturePatchScreen.row, 1);
  EXPECT_EQ(FixturePatchScreen.column, kScrollerFixtureColumn);
}

// SCROLLER TEST sends the dimmer at full and the wheel at the value wheel 2 sets, on the
// outputs the fixture has; one it does not have is left alone.
TEST_F(ScrollerViewTest, ScrollerTestDrivesOnlyThePatchedOutputs) {
  struct Case {
    bool wheel;
    bool dimmer;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string("wheel ") + (c.wheel ? "patched" : "unpatched") + ", dimmer " +
                 (c.dimmer ? "patched" : "unpatched"));
    PatchScrollers(c.wheel, c.dimmer);
    OpenTable();
    Keys("DOWN DOWN DOWN RIGHT RIGHT");  // fixture 1, step 3
    AdvanceTicks(4);
    u8 before[kDmxOutputFrameSize];
    CopyPublishedDmxFrame(before);
    const u16 value = static_cast<u16>((Frame(0, 2) >> 8) + 3);
    std::string wheel, dimmer, info, typed;
    u8 during[kDmxOutputFrameSize] = {};
    RunScript({[] { PostEvent(InputQueue, kWheelEventBase + 1, 3); },
               [] { PostEvent(InputQueue, kWheelEventBase + 0, 9); },
               [] {},
               [&] {
                 CopyPublishedDmxFrame(during);
                 info = InfoLine();
                 typed = ScreenRow(1, 7).substr(24, 3);
               },
               [] { TapInWait(kKeyDown); },  // applies the value, goes on at fixture 2
               [] {},
               [&] {
                 wheel = Published(400);
                 info += "|" + InfoLine();
               },
               [] { TapInWait(kKeyExit); }});
    Keys("TEST");
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(info.substr(0, 13), "SCROLLER TEST");
    EXPECT_EQ(std::stoi(typed), value) << "the value under test is typed";
    for (u32 o = 0; o < kDmxOutputFrameSize; ++o) {
      u8 expected = before[o];
      if (c.wheel && o == kWheelOutput) expected = static_cast<u8>(value);
      if (c.dimmer && o == kDimmerOutput) expected = 255;
      ASSERT_EQ(during[o], expected) << "output " << o;
    }
    EXPECT_EQ(Frame(0, 2), value << 8) << "the arrow key applied the tested value";
    EXPECT_EQ(wheel, std::to_string(Frame(1, 2) >> 8)) << "the test went on at fixture 2";
    // EXIT ended the test and the table; the info line is the screen's own again.
    AdvanceTicks(4);
    EXPECT_EQ(FixturePatchScreen.view, kFixtureViewPatch);
    EXPECT_EQ(InfoLine().find("SCROLLER TEST"), std::string::npos);
    EXPECT_EQ(Published(kWheelOutput), std::to_string(before[kWheelOutput]));
    EXPECT_EQ(Published(kDimmerOutput), std::to_string(before[kDimmerOutput]));
    UnpatchFixture(0);
    UnpatchFixture(1);
    Keys("C");
  }
}

}  // namespace
}  // namespace zn
