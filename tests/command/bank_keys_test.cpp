// The bank buttons as the operator presses them: in Auto mode after an object key and in
// each fixed mode, the pages with their wrap, RbANKS, and damaged bank settings.
#include <string>

#include "command/bank_keys.h"
#include "command/command_line.h"
#include "command_test_support.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/settings.h"
#include "ui/command_calls.h"

namespace zn {
namespace {

class BankKeysTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 0), 200);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreGroup(30, image.offset(), 0));
    // Macro 2 types CUE.
    ASSERT_TRUE(StoreMacro(20));
    ASSERT_TRUE(InsertMacroKey(20, 1000, static_cast<u16>(kKeyEventBase + kKeyCue),
                               kInsertPressAndRelease));
  }
  // Keys a tick apart, so that no two presses pair into a second-level press.
  void Type(const std::string& keys) {
    std::string key;
    for (char c : keys + " ") {
      if (c != ' ') {
        key += c;
        continue;
      }
      if (key.empty()) continue;
      TapKey(key.c_str());
      AdvanceTicks(11);
      key.clear();
    }
  }
  static void SetMode(u8 mode) { Store8(kSettingBankMode, mode); }
  // The line as the band prints it, without its blanks.
  static std::string Line() {
    std::string line;
    for (char c : test::LineText()) {
      if (c != ' ') line += c;
    }
    return line;
  }
};

TEST_F(BankKeysTest, AButtonTypesTheCommandOfItsObjectByTheKindInForce) {
  struct Case {
    u8 mode;
    const char* before;  // keys typed first
    const char* button;
    bool fixtureSelected;
    const char* line;
  };
  const Case cases[] = {
      {0, "GROUP", "3B", false, "GROUP3ENTER"},  // Auto follows GROUP
      {0, "GROUP", "4B", false, "GROUP"},        // group 4 is not stored
      {0, "MACRO", "2B", false, "CUE"},          // Auto follows MACRO: macro 2 runs
      {1, "", "2B", false, "CUE"},
      {2, "", "1B", false, ""},                  // group 1 is not stored
      {3, "", "0B", true, ""},                   // value 100: index 10 is no POS
      {3, "", "3B", true, "POS@3ENTER"},
      // No fixture type in focus: the family alone, which the line drops as the POS key's.
      {3, "", "3B", false, ""},
      {6, "", "0B", true, "GOB@10ENTER"},
      {4, "CHANNEL 1 ENTER", "5B", false, "DIM@5ENTER"},  // channels only
  };
  for (const Case& c : cases) {
    Type("C C");
    SetMode(c.mode);
    Store8(kSettingAutoBankKind, 1);
    if (c.fixtureSelected) Type("FIXTURE 1 ENTER");
    if (*c.before != 0) Type(c.before);
    // A selection typed first stays; the bank command follows it on the line.
    const bool selection = c.fixtureSelected || std::string(c.before).starts_with("CHANNEL");
    const std::string before = selection ? Line() : "";
    Type(c.button);
    std::string line = Line();
    if (line.starts_with(before)) line = line.substr(before.size());
    EXPECT_EQ(line, c.line) << "mode " << int{c.mode} << " " << c.before << " " << c.button;
    Type("C C");
  }
}

TEST_F(BankKeysTest, AQuickSecondPressOfAGroupButtonCallsTheGroup) {
  Type("GROUP");
  TapKey("3B");
  TapKey("3B");
  EXPECT_EQ(Line(), "GROUP3CALL");
}

TEST_F(BankKeysTest, PagesWrapAtEachKindsLargestBase) {
  struct Case {
    u8 mode;
    u32 kind;  // bank base index
    u16 largest;
  };
  const Case cases[] = {{1, 0, 19900}, {2, 1, 19900}, {3, 2, 1000}, {4, 3, 1100},
                        {5, 4, 1300},  {6, 5, 1000},  {7, 6, 1100}, {8, 7, 1000}};
  for (const Case& c : cases) {
    SetMode(c.mode);
    SetBankBase(c.kind, 0);
    TapKey(kKeyBankPageBack);
    EXPECT_EQ(BankBase(c.kind), c.largest) << "mode " << int{c.mode};
    TapKey(kKeyBankPageForward);
    EXPECT_EQ(BankBase(c.kind), 0) << "mode " << int{c.mode};
    TapKey(kKeyBankPageForward);
    EXPECT_EQ(BankBase(c.kind), 100) << "mode " << int{c.mode};
  }
  // BANKS 1: the macros; back from the first page is the page of macros 1991..2000.
  SetMode(0);
  Type("RbANKS 1");
  EXPECT_EQ(BankMode(), 1);
  SetBankBase(0, 0);
  TapKey(kKeyBankPageBack);
  EXPECT_EQ(BankBase(0), 19900);
  EXPECT_EQ(BankButtonValue(1, 10), 20000);
}

TEST_F(BankKeysTest, RbanksTwiceQuicklyAfterBanksGoesBackToThePreviousMode) {
  Type("RbANKS 3");
  EXPECT_EQ(BankMode(), 3);
  TapKey("RbANKS");
  TapKey("RbANKS");
  EXPECT_EQ(BankMode(), 0) << "back to the mode before BANKS 3";
  EXPECT_EQ(PreviousBankMode(), 3);
}

TEST_F(BankKeysTest, DamagedBankSettingsStayWithinTheBanks) {
  // An Auto kind outside 1..8 and bases that are no page start, as a show file may bring.
  for (u8 kind : {u8{0}, u8{9}, u8{200}}) {
    SetMode(0);
    Store8(kSettingAutoBankKind, kind);
    EXPECT_EQ(BankKindInForce(), 1) << int{kind};
    Store16(kSettingBankBases, 50);
    EXPECT_EQ(BankBase(0), 0) << "clamped at use";
    TapKey(kKeyBankPageBack);
    EXPECT_EQ(BankBase(0), 19900) << "a back step from 50 wraps to the last page, never below 0";
    TapKey("2B");  // macro 19,920 does not exist
    EXPECT_EQ(Line(), "");
  }
  Store8(kSettingBankMode, 77);
  Store8(kSettingPreviousBankMode, 12);
  Store8(kSettingAutoBankKind, 0);
  Store16(kSettingBankBases + 2 * 4, 1399);  // COL beyond its last page
  Store16(kSettingBankBases + 2 * 1, 65535);
  RepairBankSettings();
  EXPECT_EQ(Mem8(kSettingBankMode), 0);
  EXPECT_EQ(Mem8(kSettingPreviousBankMode), 0);
  EXPECT_EQ(Mem8(kSettingAutoBankKind), 1);
  EXPECT_EQ(Mem16(kSettingBankBases + 2 * 4), 1300);
  EXPECT_EQ(Mem16(kSettingBankBases + 2 * 1), 19900);
}

}  // namespace
}  // namespace zn
