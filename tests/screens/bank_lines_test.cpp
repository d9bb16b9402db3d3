// The bank lines of the panel display: the title of the kind in force, the ten button
// cells with their objects' names, the inverse mask and the buttons' LEDs.
#include <string>

#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "command/command_test_support.h"
#include "engine/editor.h"
#include "engine/editor_calls.h"
#include "engine/wheel_page.h"
#include "output_screen_support.h"
#include "screens/fixture_rows.h"
#include "ui/list_window.h"
#include "screens/object_list_support.h"
#include "screens/screen_services.h"
#include "ui/console_calls.h"

namespace zn {
namespace {

class BankLinesTest : public test::ScreenFixture {
 protected:
  static std::string LcdLine(u32 line) { return LcdLineOf(line); }

 public:
  static std::string LcdLineOf(u32 line) {
    return std::string(reinterpret_cast<const char*>(GetLcdText()) + line * 40, 40);
  }
 protected:
  // The button cell of button n (1..10): its digit and seven characters.
  static std::string Cell(u32 n) { return LcdLine(n % 2 != 0 ? 1 : 2).substr(8 * ((n - 1) / 2), 8); }
  static bool Inverse(u32 line, u32 column) { return InverseAt(line, column); }

 public:
  static bool InverseAt(u32 line, u32 column) {
    const u32 c = line * 40 + column;
    return (GetLcdInverse()[c / 8] & (0x80 >> (c % 8))) != 0;
  }
};

TEST_F(BankLinesTest, EachKindShowsItsTitleAndWhatItsButtonsCall) {
  // Auto mode on GOB, first page: the built-in gobos.
  Store8(kSettingBankMode, 0);
  Store8(kSettingAutoBankKind, 6);
  DrawBankLines();
  EXPECT_EQ(LcdLine(0).substr(0, 37), "  GOB-Auto  Palette-Page   0:    1-10");
  EXPECT_EQ(Cell(1)[0], '1');
  EXPECT_EQ(Cell(10)[0], '0');
  EXPECT_NE(Cell(1).substr(1), std::string(7, ' ')) << "a built-in gobo's name";
  EXPECT_EQ(GetKeyLed(0), kLedOn);
  EXPECT_EQ(GetKeyLed(9), kLedOn) << "GOB has eleven built-ins";
  // COL page 4: the stored palettes, number 41 being stored COL palette 1.
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    ASSERT_TRUE(StorePalette(MakePaletteId(2, 10), image.offset()));
  }
  Store8(kSettingBankMode, 5);
  SetBankBase(4, 400);
  DrawBankLines();
  EXPECT_EQ(LcdLine(0).substr(0, 37), "  COL-Bank          Page   4:   41-50");
  EXPECT_EQ(Cell(1), "11      ") << "the stored palette without text by its number";
  EXPECT_EQ(Cell(2), "2       ");
  EXPECT_EQ(GetKeyLed(0), kLedOn);
  EXPECT_EQ(GetKeyLed(1), kLedOff);
  // Macros: a stored macro without text shows its number.
  ASSERT_TRUE(StoreMacro(30));
  Store8(kSettingBankMode, 1);
  DrawBankLines();
  EXPECT_EQ(LcdLine(0).substr(0, 37), "Macro-Bank          Page   0:    1-10");
  EXPECT_EQ(Cell(3), "33      ");
  EXPECT_EQ(GetKeyLed(2), kLedOn);
  EXPECT_EQ(GetKeyLed(3), kLedOff);
}

TEST_F(BankLinesTest, TheInverseMaskMarksTitlesAndCells) {
  DrawBankLines();
  EXPECT_TRUE(Inverse(0, 17));
  EXPECT_TRUE(Inverse(1, 8));
  EXPECT_FALSE(Inverse(1, 9));
  EXPECT_TRUE(Inverse(3, 20));
  EXPECT_TRUE(Inverse(5, 13));
  EXPECT_TRUE(Inverse(6, 28)) << "the current-step field of block 2";
  EXPECT_FALSE(Inverse(6, 8));
  EXPECT_FALSE(Inverse(7, 5));
}


// The info line under the bank lines: the wheels' parameters or palette families of the
// focus type, read for the first selected fixture.
class InfoLineTest : public test::ConsoleFixture {
 protected:
  static constexpr u8 kSlot = 2;
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    Store32(kSettingChannelCount, 8);
    ClearFixturePatch();
    test::TypeSpec t;
    t.footprint = 6;
    t.params = {{"Dimmer", 20, 0},
                {"Pan", 0, 1},
                {"Tilt", 1, 2},
                {"Colour", 47, 3, kOffsetNone,
                 {{"Open", 0, 0x3FFF}, {"Red", 0x4000, 0x7FFF}, {"Blue", 0x8000, 0xBFFF}, {"Green", 0xC000, 0xFFFF}}},
                {"Gobo", 60, 4},
                {"Zoom", 80, 5}};
    test::LoadType(kSlot, t);
    SetFixtureType(0, kSlot);
    RunUntilIdle();
  }
  void SelectFirstFixture() {
    for (const char* key : {"FIXTURE", "1", "ENTER"}) {
      TapKey(key);
      AdvanceTicks(11);
    }
    ASSERT_EQ(GetFocusFixtureType(), kSlot);
    ASSERT_EQ(FirstSelectedFixture(), 0);
  }
  static u32 Cell(u8 position) {
    return ChannelCount() + TypeByte(FixtureParameterAt(kSlot, OrderEntry(kSlot, position)) + kParamAttribute);
  }
  static std::string Block(u32 line, u32 block) { return BankLinesTest::LcdLineOf(line).substr(13 * block, 13); }
};

TEST_F(InfoLineTest, TheBlocksShowTheDrivenParametersWithTheStepsAroundTheValue) {
  SelectFirstFixture();
  test::SetMixCell(Cell(3), 0x9000, 57);  // the colour on "Blue"
  struct Case {
    u8 fixed;
    u8 target;
    const char* line3;
    u32 colourBlock;  // 3: the colour is not driven
  };
  const Case cases[] = {
      {1, 1, " Dimmer  :DIM*Pan     :POS Tilt    :POS ", 3},
      {0, 3, "*Colour  :COL Gobo    :GOB Zoom    :BEA ", 0},
  };
  for (const Case& c : cases) {
    WheelPage.basicPage = c.fixed;
    WheelPage.page = c.target;
    DrawBankLines();
    EXPECT_EQ(BankLinesTest::LcdLineOf(3), c.line3) << int{c.fixed};
    if (c.colourBlock > 2) continue;
    EXPECT_EQ(Block(4, 0), "             ") << "no step beyond the last";
    EXPECT_EQ(Block(5, 0), "  Green      ");
    EXPECT_EQ(Block(6, 0).substr(0, 8), "  Blue  ");
    EXPECT_EQ(Block(7, 0), "  Red        ");
  }
  // Without a selected fixture only the names are shown.
  Store8(GetFixtureSelection(), 0);
  ASSERT_EQ(FirstSelectedFixture(), kNoSelectedFixture);
  DrawBankLines();
  EXPECT_EQ(BankLinesTest::LcdLineOf(3), cases[1].line3);
  EXPECT_EQ(Block(5, 0), "             ");
}

TEST_F(InfoLineTest, ThePaletteViewFollowsTheFixturesPaletteUnlessTheWheelKeyHoldsIt) {
  SelectFirstFixture();
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) SetOutputWindowStart(slot, kFamilyViewStart);
  WheelPage.page = kPaletteWheelPage + 1;
  RecallPalette(5, 1, 0);
  ASSERT_EQ(GetFixturePaletteIndex(0, 1, 0), 5);
  auto name = [](u16 code) {
    char text[12] = {};
    GetBuiltinPaletteName(text, 10, code, 1, 0);
    return std::string(text);
  };
  struct Case {
    u8 held;
    u16 wheel;  // the palette wheel before the draw
    u16 shown;  // the palette at line 6
  };
  const Case cases[] = {
      {0, 9 * 8, 5},      // the fixture's palette is taken
      {1, 7 * 8 + 3, 7},  // the WHEEL key holds the wheel's own
      {0, 5 * 8 + 3, 5},  // a turn's part of the shown palette is kept
  };
  for (const Case& c : cases) {
    WheelPage.stepHeld = c.held;
    WheelPage.paletteWheel[1] = c.wheel;
    DrawBankLines();
    EXPECT_EQ(Block(3, 1).substr(0, 4), "*DIM") << c.wheel;
    EXPECT_EQ(BankLinesTest::LcdLineOf(3).substr(0, 4), " POS");
    EXPECT_EQ(Block(6, 1).substr(1, 1 + name(c.shown).size()), "p" + name(c.shown)) << c.wheel;
    EXPECT_EQ(Block(4, 1).substr(2, name(c.shown + 2).size()), name(c.shown + 2)) << c.wheel;
    EXPECT_EQ(Block(7, 1).substr(2, name(c.shown - 1).size()), name(c.shown - 1)) << c.wheel;
    EXPECT_EQ(WheelPage.paletteWheel[1], c.wheel == 9 * 8 ? 5 * 8 : c.wheel) << c.wheel;
  }
  WheelPage.stepHeld = 0;
  EXPECT_EQ(GetLcdInverse()[0], 0x00) << "the palette view shows the whole display reversed";
  EXPECT_FALSE(BankLinesTest::InverseAt(6, 9)) << "the palette step field, reversed";
  // The shape strip's panel takes the info line: the attribute pattern then.
  ListWindow.state = kListWindowOpen;
  ListWindow.kind = kListShapes;
  DrawBankLines();
  EXPECT_TRUE(BankLinesTest::InverseAt(6, 9));
  EXPECT_EQ(BankLinesTest::LcdLineOf(3).substr(0, 4), "    ");
  ListWindow.state = kListWindowClosed;
}

}  // namespace
}  // namespace zn
