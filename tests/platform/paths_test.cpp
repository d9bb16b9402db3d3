/*
 * Checks how DOS-style names become Linux paths under a data root, and which names are refused.
 * The fixture builds a real folder tree with links in a temporary folder and makes it the data
 * root; the tests then map names and compare the paths, or create folders and look at the disk.
 * The data root is state shared through SetDataRoot and ResetPaths, so a test that changes it
 * resets it at the end.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/test_files.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A data root with a few existing entries in other spellings than the console uses, links
// that stay inside their root, and links that lead out of it into `outside`.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.Path().empty());
    root_ = tmp_ / "data";
    outside_ = tmp_ / "outside";
    fs::create_directories(root_ + "/temp");
    fs::create_directories(root_ + "/C/Shows");
    // None of the five is the DUP that the mapping test asks for, so an exact match cannot decide.
    // Capitals sort before small letters in byte order, which puts DuP first although it is
    // created last.
    for (const char* spelling : {"dup", "dUp", "Dup", "duP", "DuP"}) {
      fs::create_directories(root_ + "/C/" + spelling);
    }
    fs::create_directories(outside_ + "/floppy");
    test::WriteText(root_ + "/temp/88888888.000", "x");
    test::WriteText(root_ + "/C/Shows/old.shw", "x");
    test::WriteText(outside_ + "/passwd", "secret");
    fs::create_directory_symlink("Shows", root_ + "/C/INNER");
    fs::create_directory_symlink(outside_, root_ + "/C/OUT");
    // Seen from C/Shows this leads to the data root itself: out of drive C, yet not out of the
    // data root. Refusing C:SHOWS\UP\x therefore shows that a drive's folder is a boundary of its
    // own.
    fs::create_directory_symlink("../..", root_ + "/C/Shows/UP");
    fs::create_symlink(outside_ + "/none", root_ + "/C/DANGLING");
    fs::create_directory_symlink(outside_, root_ + "/LINKOUT");
    // A user may keep a whole drive elsewhere.
    fs::create_directory_symlink(outside_ + "/floppy", root_ + "/A");
    // The trailing slash must not survive into mapped paths: the tests expect a single slash
    // between root_ and the rest.
    SetDataRoot(root_ + "/");
  }
  void TearDown() override { ResetPaths(); }

  TempFolder tmp_;
  std::string root_, outside_;
};

TEST_F(PathsTest, DosNamesMapUnderTheDataRoot) {
  struct Case {
    std::string dos, linux;
  };
  // An existing part takes the spelling on disk and a missing one keeps the caller's: in
  // c:\SHOWS\NEW.SHW the folder becomes Shows while NEW.SHW stays. The drive letter becomes a
  // capital even where its folder does not exist (b:X), and a link keeps its own name, INNER, not
  // its target's.
  const Case cases[] = {
      {"66666666.000", "66666666.000"},                     // working folder
      {"TEMP\\88888888.000", "temp/88888888.000"},          // existing entries, any case
      {"TEMP\\wQteKorvoZel.mem", "temp/wQteKorvoZel.mem"},  // new file kept as given
      {"WORK\\NEW.DAT", "WORK/NEW.DAT"},
      {"C:SHOWS\\OLD.SHW", "C/Shows/old.shw"},
      {"c:\\SHOWS\\NEW.SHW", "C/Shows/NEW.SHW"},
      {"C:SHOWS/OLD.SHW", "C/Shows/old.shw"},
      {"C:", "C"},
      {"C:SHOWS\\", "C/Shows"},
      {".\\TEMP\\.\\88888888.000", "temp/88888888.000"},
      {"TEMP\\\\88888888.000", "temp/88888888.000"},
      {"C:DUP\\X", "C/DuP/X"},  // several matches: the first in byte order
      {"C:inner\\OLD.SHW", "C/INNER/old.shw"},
      {"A:DISK.IMG", "A/DISK.IMG"},
      {"b:X", "B/X"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(MapDosPath(c.dos, out)) << c.dos;
    EXPECT_EQ(out, root_ + "/" + c.linux) << c.dos;
  }
}

TEST_F(PathsTest, UntrustedNamesMapOnlyWithTheStricterRules) {
  struct Case {
    std::string name;
    bool allowDrive;
    std::string linux;
  };
  const Case cases[] = {
      {"DEMO.SHW", false, "DEMO.SHW"},
      {"temp\\88888888.000", false, "temp/88888888.000"},
      {"C:\\SHOWS\\OLD.SHW", true, "C/Shows/old.shw"},
      {"C:SHOWS\\", true, "C/Shows"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(MapUntrustedName(c.name, out, c.allowDrive)) << c.name;
    EXPECT_EQ(out, root_ + "/" + c.linux) << c.name;
  }
}

TEST_F(PathsTest, HostileNamesAreRefused) {
  const std::string refusedAlways[] = {
      "",
      "..\\..\\x",
      "C:..\\x",
      "C:..",
      "TEMP\\..\\..\\x",
      "C:SHOWS\\..",
      "/etc/passwd",
      "\\etc\\passwd",
      std::string("TEMP\\a\0b", 8),
      "C:OUT\\passwd",   // link to a folder outside
      "C:out\\passwd",   // found case-insensitively, still the same link
      "C:OUT",           // the link itself
      "C:DANGLING",      // creating it would create outside
      "C:SHOWS\\UP\\x",  // relative link climbing out
      "LINKOUT\\passwd",
      "AB:X",
      "C:X:Y",
      std::string(300, 'A'),
  };
  for (const std::string& name : refusedAlways) {
    // A refusal must also empty the output, so a caller that ignores the result cannot go on with
    // an old path.
    std::string out = "stale";
    EXPECT_FALSE(MapDosPath(name, out)) << name;
    EXPECT_TRUE(out.empty()) << name;
    EXPECT_FALSE(MapUntrustedName(name, out, true)) << name;
  }
  struct Untrusted {
    std::string name;
    bool allowDrive;
  };
  // Some of what MapDosPath accepts is refused here: a drive letter when allowDrive is false, and
  // a doubled backslash even when it is true.
  const Untrusted refusedFromOutside[] = {
      {"C:X", false},      {"a:\\X", false}, {"A\\\\B", false}, {"C:\\\\X", true},
      {"SHOWS\\\\", true}, {"a*b", false},   {"a?b", false},    {"a|b", false},
      {"x\x01y", false},   {"\"q\"", false}, {"a<b>", false},   {"del\x7f", false},
  };
  for (const Untrusted& c : refusedFromOutside) {
    std::string out;
    EXPECT_FALSE(MapUntrustedName(c.name, out, c.allowDrive)) << c.name;
  }
  EXPECT_EQ(test::ReadText(outside_ + "/passwd"), "secret");
}

TEST_F(PathsTest, SafeFileNamesAreSingleHarmlessComponents) {
  for (const char* name : {"DEMO.SHW", "66666666.000", "...", "a b"}) {
    EXPECT_TRUE(IsSafeFileName(name)) << name;
  }
  for (const char* name : {"", ".", "..", "A\\B", "A/B", "C:X", "a*b", "x\ty"}) {
    EXPECT_FALSE(IsSafeFileName(name)) << name;
  }
}

TEST_F(PathsTest, EnsureDosFolderCreatesTheMappedFolderOnly) {
  ASSERT_TRUE(EnsureDosFolder("C:SHOWS\\NEW\\DEEP"));
  EXPECT_TRUE(FolderExists(root_ + "/C/Shows/NEW/DEEP"));
  EXPECT_FALSE(fs::exists(root_ + "/C/SHOWS"));
  // If the link or the ".." were followed, MADE would appear in outside_ or beside the data root,
  // which is where the last two checks look.
  EXPECT_FALSE(EnsureDosFolder("C:OUT\\MADE"));
  EXPECT_FALSE(EnsureDosFolder("..\\MADE"));
  EXPECT_FALSE(fs::exists(outside_ + "/MADE"));
  EXPECT_FALSE(fs::exists(tmp_ / "MADE"));
}

TEST_F(PathsTest, EnsureDosFolderCreatesAMissingDataRoot) {
  SetDataRoot(tmp_ / "fresh/zn");
  ASSERT_TRUE(EnsureDosFolder("TEMP"));
  EXPECT_TRUE(FolderExists(tmp_ / "fresh/zn/TEMP"));
  ASSERT_TRUE(EnsureDosFolder("C:"));
  EXPECT_TRUE(FolderExists(tmp_ / "fresh/zn/C"));
}

TEST(DataRootTest, ComesFromZnHomeElseTheHomeFolder) {
  struct Case {
    std::optional<std::string> znHome, home;
    std::string want;
  };
  const Case cases[] = {
      {"/srv/zn/", "/home/u", "/srv/zn"},
      {std::nullopt, "/home/u", "/home/u/.local/share/zn"},
      {"", "/home/u/", "/home/u/.local/share/zn"},
  };
  for (const Case& c : cases) {
    test::ScopedEnv znHome("ZN_HOME", c.znHome);
    test::ScopedEnv home("HOME", c.home);
    // Drops any root kept from before, so that DataRoot() has to follow the environment just set.
    ResetPaths();
    EXPECT_EQ(DefaultDataRoot(), c.want);
    EXPECT_EQ(DataRoot(), c.want);
    EXPECT_EQ(DriveFolder('c'), c.want + "/C");
  }
  ResetPaths();
}

}  // namespace
}  // namespace zn
