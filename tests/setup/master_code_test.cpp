// The master code as zn.ini keeps it: only a salted hash, matched by its own eight digits
// and nothing else; an unset, plain, damaged or tampered entry matches no code; the
// program's --master-code reads the digits from its input; on the Security row the master
// code clears any security code.
#include "setup/master_code.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "setup/setup_screen_fixture.h"
#include "support/test_files.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

// Few rounds where the test makes many checks; the rounds are the entry's own.
constexpr u32 kQuickRounds = 1000;

TEST(MasterCodeEntryTest, AnEntryMatchesOnlyItsOwnDigits) {
  const std::string entry = MakeMasterCodeEntry("20481024", kQuickRounds);
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry.find("20481024"), std::string::npos) << entry;
  EXPECT_EQ(entry.rfind("pbkdf2-sha256$1000$", 0), 0u) << entry;
  struct Case {
    const char* digits;
    bool matches;
  };
  const Case cases[] = {
      {"20481024", true},  {"20481025", false}, {"00000000", false}, {"2048102", false},
      {"204810240", false}, {"2048102a", false}, {"", false},        {"02048102", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MasterCodeEntryMatches(entry, c.digits), c.matches) << c.digits;
  // A fresh salt each time: the same digits never give the same entry.
  const std::string again = MakeMasterCodeEntry("20481024", kQuickRounds);
  EXPECT_NE(again, entry);
  EXPECT_TRUE(MasterCodeEntryMatches(again, "20481024"));
  // No entry from digits that are not a code.
  for (const char* bad : {"1234567", "123456789", "1234567x", " 1234567"}) {
    EXPECT_EQ(MakeMasterCodeEntry(bad, kQuickRounds), "") << bad;
  }
}

TEST(MasterCodeEntryTest, ADamagedOrTamperedEntryMatchesNothing) {
  const std::string good = MakeMasterCodeEntry("13572468", kQuickRounds);
  ASSERT_TRUE(MasterCodeEntryMatches(good, "13572468"));
  const std::size_t hashAt = good.rfind('$') + 1;
  const std::size_t saltAt = good.rfind('$', hashAt - 2) + 1;
  auto flip = [&](std::size_t at) {
    std::string s = good;
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
  };
  auto withRounds = [&](const std::string& rounds) {
    return "pbkdf2-sha256$" + rounds + good.substr(saltAt - 1);
  };
  std::string upper = good;
  for (std::size_t i = saltAt; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  const std::vector<std::string> damaged = {
      "",
      "13572468",  // the digits in the clear, as an older zn.ini kept them
      flip(hashAt),
      flip(good.size() - 1),
      flip(saltAt),
      withRounds("1001"),
      withRounds("01000"),
      withRounds("0"),
      withRounds("-1000"),
      withRounds(std::to_string(kMostMasterCodeRounds + 1)),
      withRounds(""),
      "pbkdf2-sha1" + good.substr(good.find('$')),
      good + "$",
      good + "00",
      good.substr(0, good.size() - 2),
      good.substr(0, hashAt - 1),
      good.substr(0, saltAt) + good.substr(hashAt),
      upper == good ? good + "x" : upper,
      good.substr(0, hashAt) + std::string(64, 'g'),
      good.substr(0, hashAt) + "\0" + good.substr(hashAt + 1),
  };
  for (const std::string& d : damaged) EXPECT_FALSE(MasterCodeEntryMatches(d, "13572468")) << d;
}

class MasterCodeTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    config_.emplace("XDG_CONFIG_HOME", DataPath("cfg"));
  }
  void TearDown() override {
    config_.reset();
    SetupScreenFixture::TearDown();
  }
  static std::string IniText() {
    std::vector<u8> bytes;
    ReadWholeFile(ProfilePath(), bytes, kMaxProfileSize);
    return std::string(bytes.begin(), bytes.end());
  }
  static bool SetFrom(const std::string& input, std::string& error) {
    std::FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    const bool set = SetMasterCodeFromInput(in, error);
    std::fclose(in);
    return set;
  }
  std::optional<test::ScopedEnv> config_;
};

TEST_F(MasterCodeTest, UnsetOrPlainNoCodeMatchesASetOneOnlyItsDigitsAndIniNeverHoldsThem) {
  for (u32 code : {0u, 12345678u, 99999999u}) EXPECT_FALSE(MasterCodeMatches(code)) << "unset";
  ASSERT_TRUE(WriteProfileString(ProfilePath(), "Security", "MasterCode", "12345678"));
  EXPECT_FALSE(MasterCodeMatches(12345678)) << "plain digits are no entry";

  std::string error;
  ASSERT_TRUE(SetMasterCode("12345678", error)) << error;
  EXPECT_EQ(IniText().find("12345678"), std::string::npos) << IniText();
  EXPECT_TRUE(MasterCodeMatches(12345678));
  for (u32 code : {0u, 12345677u, 12345679u, 112345678u, 1234567u}) {
    EXPECT_FALSE(MasterCodeMatches(code)) << code;
  }
  // Refused codes keep the stored one.
  for (const char* bad : {"1234", "123456789", "abcdefgh"}) {
    EXPECT_FALSE(SetMasterCode(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(MasterCodeMatches(12345678));
  // A code with leading zeros is its eight digits.
  ASSERT_TRUE(SetMasterCode("00004711", error));
  EXPECT_TRUE(MasterCodeMatches(4711));
  EXPECT_FALSE(MasterCodeMatches(12345678));
}

TEST_F(MasterCodeTest, TheProgramOptionReadsTheCodeFromItsInput) {
  struct Case {
    std::string input;
    bool stored;
  };
  const Case cases[] = {
      {"87654321\n", true}, {"87654321", true},  {"87654321\r\n", true},
      {"", false},          {"\n", false},       {"876543\n", false},
      {"87654321 \n", false}, {std::string(100, '8') + "\n", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteProfileString(ProfilePath(), "Security", "MasterCode", "none"));
    std::string error;
    EXPECT_EQ(SetFrom(c.input, error), c.stored) << c.input;
    EXPECT_EQ(MasterCodeMatches(87654321), c.stored) << c.input;
    EXPECT_EQ(error.empty(), c.stored) << error;
  }
}

TEST_F(MasterCodeTest, TheMasterCodeClearsAnySecurityCodeOnTheSecurityRow) {
  std::string error;
  ASSERT_TRUE(SetMasterCode("24682468", error));
  OpenItem("3 4", kSetupScreen);
  TapKeys("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
  ASSERT_EQ(SecurityCode(), 11111111u);
  TapKeys("2 4 6 8 2 4 6 9");
  EXPECT_EQ(SecurityCode(), 11111111u) << "a wrong code clears nothing";
  TapKeys("2 4 6 8 2 4 6 8");
  EXPECT_GE(SecurityCode(), 100'000'000u) << "the master code clears it";
}

}  // namespace
}  // namespace zn
