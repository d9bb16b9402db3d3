#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <climits>
#include <set>
#include <string>

#include "platform/files.h"
#include "support/test_files.h"

namespace zn {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

constexpr const char* kSample =
    "; zn settings\n"
    "\n"
    "[KorvoZelB]\n"
    "XYw = 10,20,30\n"
    "Name = \"  padded  \"\n"
    "Empty=\n"
    "Other=keep me   \n"
    "\n"
    "[Display]\n"
    "# mode=9\n"
    "mode=3\n"
    "[korvozelb]\n"
    "Late=1\n";

TEST(ProfileTest, MissingFileReadsAsEmpty) {
  TempFolder tmp;
  std::string out = "preset";
  EXPECT_FALSE(ReadProfileString(tmp / "none/zn.ini", "KorvoZelB", "XYw", out));
  EXPECT_EQ(out, "preset");
  EXPECT_EQ(ReadProfileInt(tmp / "none/zn.ini", "KorvoZelB", "XYw", -5), -5);
  EXPECT_FALSE(FolderExists(tmp / "none"));
}

TEST(ProfileTest, LookupIgnoresCaseAndBlanks) {
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  WriteText(path, kSample);
  struct Case {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"korvozelb", "xyw", true, "10,20,30"}, {"KORVOZELB", "name", true, "  padded  "},
      {"KorvoZelB", "Empty", true, ""},       {"KorvoZelB", "other", true, "keep me"},
      {"display", "MODE", true, "3"},         {"KorvoZelB", "Late", false, ""},  // 2nd section
      {"KorvoZelB", "mode", false, ""},       {"Missing", "XYw", false, ""},
      {"Display", "# mode", false, ""},       {"", "XYw", false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "unset";
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, out), c.found) << c.section << "/" << c.key;
    EXPECT_EQ(out, c.found ? c.value : "unset") << c.section << "/" << c.key;
  }
}

TEST(ProfileTest, ReadProfileIntTakesTheLeadingNumber) {
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  struct Case {
    const char* value;
    int want;
  };
  const Case cases[] = {{"42", 42},
                        {"-7", -7},
                        {"+5", 5},
                        {"12,0,3", 12},
                        {"abc", 99},
                        {"", 99},
                        {"-", 99},
                        {"99999999999", INT_MAX},
                        {"-99999999999", INT_MIN}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteProfileString(path, "N", "v", c.value));
    EXPECT_EQ(ReadProfileInt(path, "n", "V", 99), c.want) << c.value;
  }
}

TEST(ProfileTest, WritingChangesOneLineAndKeepsTheRest) {
  struct Case {
    const char* original;
    const char* section;
    const char* key;
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      // Existing key: the key's spelling and the blanks before the value stay.
      {"; c\n[KorvoZelB]\nXYw = 1,2\nOther=keep me   \n\n[Display]\nmode=3\n", "korvozelb", "xyw",
       "5,6", "; c\n[KorvoZelB]\nXYw = 5,6\nOther=keep me   \n\n[Display]\nmode=3\n"},
      // New key: after the section's last line, before the blank line.
      {"; c\n[KorvoZelB]\nXYw = 1,2\nOther=keep me   \n\n[Display]\nmode=3\n", "KORVOZELB", "New",
       "x", "; c\n[KorvoZelB]\nXYw = 1,2\nOther=keep me   \nNew=x\n\n[Display]\nmode=3\n"},
      // New key in an empty section at the end of a file without a final line break.
      {"[A]\nk=1\n[B]", "b", "j", "2", "[A]\nk=1\n[B]\nj=2"},
      // New section at the end, one blank line before it.
      {"[A]\nk=1", "Fresh", "k", "v", "[A]\nk=1\n\n[Fresh]\nk=v\n"},
      {"[A]\nk=1\n\n", "Fresh", "k", "v", "[A]\nk=1\n\n[Fresh]\nk=v\n"},
      {"", "KorvoZelB", "XYw", "1", "[KorvoZelB]\nXYw=1\n"},
      // The file's own line endings.
      {"[A]\r\nk=1\r\n", "a", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
      {"[A]\r\nk=1\r\n", "a", "K", "3", "[A]\r\nk=3\r\n"},
      // Values that would lose their blanks or quotes are quoted.
      {"[A]\n", "A", "k", " spaced ", "[A]\nk=\" spaced \"\n"},
      {"[A]\n", "A", "k", "'q'", "[A]\nk=\"'q'\"\n"},
  };
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    WriteText(path, c.original);
    ASSERT_TRUE(WriteProfileString(path, c.section, c.key, c.value));
    EXPECT_EQ(ReadText(path), c.want);
    std::string back;
    ASSERT_TRUE(ReadProfileString(path, c.section, c.key, back));
    EXPECT_EQ(back, c.value);
  }
}

// A file cut off after the "\r" of its last "\r\n": whatever a write appends must not turn
// that "\r" into part of the last line's value, nor make it change on the write.
TEST(ProfileTest, ALastLineEndingInALoneCarriageReturnKeepsItsValue) {
  struct Case {
    const char* original;
    const char* section;
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"[S]\r\nk=v\r", "S", "new", "[S]\r\nk=v\r\nnew=x"},  // a new key after it
      {"[S]\nk=v\r", "Other", "j", "[S]\nk=v\r\n\n[Other]\nj=x\n"},  // a new section
      {"k=1\n[S]\nk=v\r", "S", "new", "k=1\n[S]\nk=v\r\nnew=x"},
  };
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    WriteText(path, c.original);
    std::string before;
    ASSERT_TRUE(ReadProfileString(path, "S", "k", before));
    EXPECT_EQ(before, "v");
    ASSERT_TRUE(WriteProfileString(path, c.section, c.key, "x"));
    EXPECT_EQ(ReadText(path), c.want);
    std::string after;
    ASSERT_TRUE(ReadProfileString(path, "S", "k", after));
    EXPECT_EQ(after, "v");
  }
  // The value of that last line itself is replaced in front of the "\r".
  WriteText(path, "[S]\nk=v\r");
  ASSERT_TRUE(WriteProfileString(path, "S", "k", "w"));
  EXPECT_EQ(ReadText(path), "[S]\nk=w\r");
}

TEST(ProfileTest, WritingCreatesTheFolder) {
  TempFolder tmp;
  std::string path = tmp / "config/zn/zn.ini";
  ASSERT_TRUE(WriteProfileString(path, "KorvoZelB", "XYw", "12345678,0"));
  std::string out;
  ASSERT_TRUE(ReadProfileString(path, "KorvoZelB", "XYw", out));
  EXPECT_EQ(out, "12345678,0");
  EXPECT_EQ(test::ListFolder(tmp / "config/zn"), std::set<std::string>{"zn.ini"});
}

// A user's zn.ini may be a link (into a dotfiles folder beside it, say): it stays a link.
// A link out of the folder is not written through, and every failed write says why.
TEST(ProfileTest, ALinkedFileStaysALinkAndAFailedWriteSaysWhy) {
  namespace fs = std::filesystem;
  TempFolder tmp;
  fs::create_directories(tmp / "cfg/zn/dotfiles");
  WriteText(tmp / "cfg/zn/dotfiles/zn.ini", "[A]\nk=1\n");
  fs::create_symlink("dotfiles/zn.ini", tmp / "cfg/zn/zn.ini");
  std::string error;
  ASSERT_TRUE(WriteProfileString(tmp / "cfg/zn/zn.ini", "A", "k", "2", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(tmp / "cfg/zn/zn.ini"));
  EXPECT_EQ(ReadText(tmp / "cfg/zn/dotfiles/zn.ini"), "[A]\nk=2\n");

  struct Case {
    const char* what;
    const char* target;  // of the link zn.ini in a folder of its own; nullptr: no link
    bool folderIsFile;
  };
  const Case cases[] = {
      {"a link out of the folder", "../outside.ini", false},
      {"a dangling link", "gone.ini", false},
      {"a folder that cannot be made", nullptr, true},
  };
  for (const Case& c : cases) {
    TempFolder t;
    WriteText(t / "outside.ini", "[A]\nk=1\n");
    if (c.folderIsFile) {
      WriteText(t / "zn", "a file");
    } else {
      fs::create_directories(t / "zn");
      fs::create_symlink(c.target, t / "zn/zn.ini");
    }
    error.clear();
    EXPECT_FALSE(WriteProfileString(t / "zn/zn.ini", "A", "k", "2", &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(ReadText(t / "outside.ini"), "[A]\nk=1\n") << c.what;
    if (!c.folderIsFile) {
      EXPECT_TRUE(fs::is_symlink(t / "zn/zn.ini")) << c.what;
    }
  }
}

TEST(ProfileTest, RefusedWritesLeaveTheFileAlone) {
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  WriteText(path, kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"", "k", "v"},    {"A", "", "v"},    {"a]b", "k", "v"}, {"A", "a=b", "v"},
      {"A", "[x", "v"},  {"A", ";x", "v"},  {"A", " k", "v"},  {"A", "k", "a\nb"},
      {"A\n", "k", "v"}, {"A", "k\r", "v"}, {" A", "k", "v"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value))
        << "[" << c.section << "] " << c.key << "=" << c.value;
  }
  EXPECT_EQ(ReadText(path), kSample);
}

TEST(ProfileTest, FailedWriteKeepsTheOldFile) {
  TempFolder tmp;
  std::string path = tmp / "zn.ini";
  std::string original = std::string(kSample) + "[Big]\nblob=" + std::string(4000, 'b') + "\n";
  WriteText(path, original);
  {
    test::ScopedFileSizeLimit limit(1024);
    EXPECT_FALSE(WriteProfileString(path, "KorvoZelB", "XYw", "1,2"));
  }
  EXPECT_EQ(ReadText(path), original);
  EXPECT_EQ(test::ListFolder(tmp.Path()), std::set<std::string>{"zn.ini"});
  // An existing entry that is no profile is never replaced.
  std::filesystem::create_directories(tmp / "dir.ini/x");
  EXPECT_FALSE(WriteProfileString(tmp / "dir.ini", "A", "k", "v"));
  EXPECT_TRUE(FolderExists(tmp / "dir.ini/x"));
}

TEST(ProfilePathTest, FollowsXdgConfigHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string want;
  };
  const Case cases[] = {
      {"/x/cfg/", "/x/cfg/zn/zn.ini"},
      {std::nullopt, "/home/u/.config/zn/zn.ini"},
      {"", "/home/u/.config/zn/zn.ini"},
      {"relative/cfg", "/home/u/.config/zn/zn.ini"},  // not absolute: ignored
  };
  test::ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(ProfilePath(), c.want);
  }
}

}  // namespace
}  // namespace zn
