// The bank lines of the panel display: the title of the kind in force, the ten button
// cells with their objects' names, the inverse mask and the buttons' LEDs.
#include <string>

#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "screens/object_list_support.h"
#include "screens/screen_services.h"
#include "ui/console_calls.h"

namespace zn {
namespace {

class BankLinesTest : public test::ScreenFixture {
 protected:
  static std::string LcdLine(u32 line) {
    return std::string(reinterpret_cast<const char*>(GetLcdText()) + line * 40, 40);
  }
  // The button cell of button n (1..10): its digit and seven characters.
  static std::string Cell(u32 n) { return LcdLine(n % 2 != 0 ? 1 : 2).substr(8 * ((n - 1) / 2), 8); }
  static bool Inverse(u32 line, u32 column) {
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

}  // namespace
}  // namespace zn
