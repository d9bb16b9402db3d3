// The Tools menu and the File Tools on this console's own disks, driven by the keys: the
// screen as it is drawn, the disk paths the layer takes, copying and comparing between the
// panes, Copy refused for a folder into itself, renames that never replace, links that
// are never listed.
#include "storage/file_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/keys.h"
#include "core/screen_manager.h"
#include "core/text_screen.h"
#include "storage/remote_disk.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

class FileToolsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
  }
  void WriteText(const std::string& relative, const char* text) {
    fs::create_directories(fs::path(DataPath(relative)).parent_path());
    std::ofstream(DataPath(relative)) << text;
  }
  std::string ReadText(const std::string& relative) {
    std::ifstream in(DataPath(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The Tools menu, then its first tool.
  void OpenFileTools() {
    SetScreen(kToolsScreen, 0);
    RunUntilIdle();
    TapKey(kKeyDigit0);
    ASSERT_EQ(CurrentScreen(), kFileToolsScreen);
  }
  // Posts a key's press and release without running: a box waiting later takes them.
  void QueueKey(u8 key) {
    PostInput(static_cast<u16>(kKeyEventBase + key), 1);
    PostInput(static_cast<u16>(kKeyEventBase + key), 0);
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
  // The cursor onto the row of that name (from the path row, downwards).
  void CursorTo(const char* name) {
    for (int i = 0; i <= g_FileTools.rowCount; ++i) {
      if (g_FileTools.cursor >= 0 && std::string(g_FileTools.rows[g_FileTools.cursor].name) == name) {
        return;
      }
      TapKey(kKeyDown);
    }
    FAIL() << "no row " << name;
  }
};

TEST_F(FileToolsTest, TheMenuAndTheScreenAreDrawnAsTheyOpen) {
  WriteText("C/A.TXT", "twelve bytes");
  fs::create_directories(DataPath("C/X"));
  SetScreen(kToolsScreen, 0);
  RunUntilIdle();
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 26), "Tools, Software Updates...");
  EXPECT_EQ(ScreenRow(1, 2).substr(1, 7), " TOOLS ");
  EXPECT_EQ(ScreenAttr(1, 2, 1), 0x7F);
  EXPECT_EQ(ScreenAttr(1, 2, 30), 0x7F);
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 14), " 0: File Tools");
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 33), " 1: ZN-Gleam ZNodes Configuration");
  EXPECT_EQ(ScreenRow(1, 35).substr(0, 32), "Type a number or click to choose");
  // A click on the first tool's line opens it.
  MoveMouse(5, 3);
  MouseButtons(1);
  MouseButtons(0);
  ASSERT_EQ(CurrentScreen(), kFileToolsScreen);

  EXPECT_EQ(ScreenRow(1, 0), "File Tools" + std::string(70, ' '));
  EXPECT_EQ(ScreenAttr(1, 0, 0), BandAttr());
  EXPECT_EQ(Cells(1, 0, 11), "Hard   disk");
  EXPECT_EQ(Cells(1, 42, 11), "Hard   disk");
  EXPECT_EQ(Cells(2, 0, 2), ". ");
  EXPECT_EQ(Cells(2, 42, 2), ". ");
  // SHOWS (made at start), X and A.TXT on both sides.
  const std::string heading = "Name(3)      Size     Date       Time";
  EXPECT_EQ(Cells(3, 0, heading.size()), heading);
  EXPECT_EQ(Cells(3, 42, heading.size()), heading);
  EXPECT_EQ(ScreenAttr(1, 3, 20), 0x7F);
  for (u32 row = 1; row <= 34; ++row) EXPECT_EQ(ScreenAttr(1, row, 38), 0x7F) << row;
  // The path row first, highlighted in the left pane; then folders, then the file.
  EXPECT_EQ(Cells(4, 0, 2), ". ");
  EXPECT_EQ(ScreenAttrs(1, 4).substr(0, 38), std::string(38, '\xE0'));
  EXPECT_EQ(ScreenAttr(1, 4, 42), BodyAttr());
  EXPECT_EQ(Cells(5, 0, 6), "SHOWS ");
  EXPECT_EQ(Cells(6, 0, 2), "X\xF9");  // guide dots every third row from row 6
  EXPECT_EQ(Cells(7, 0, 22), "A.TXT        12       ");
  EXPECT_EQ(Cells(7, 42, 22), "A.TXT        12       ");
  EXPECT_EQ(Cells(7, 38, 4), "    ");
  EXPECT_EQ(ScreenRow(1, 35),
            "ChangeDisk[0]    NewFolder[1]    Rename[2]    Compare[3]    Copy[4]    Delete[5]");
  const std::string attrs = ScreenAttrs(1, 35);
  // On the path row: Rename, Copy and Delete cannot act; Compare can.
  EXPECT_EQ(attrs.substr(0, 33), std::string(33, '\x2F'));
  EXPECT_EQ(attrs.substr(33, 9), std::string(9, '\x27'));
  EXPECT_EQ(attrs.substr(42, 18), std::string(18, '\x2F'));
  EXPECT_EQ(attrs.substr(60, 7), std::string(7, '\x27'));
  EXPECT_EQ(attrs.substr(71, 9), std::string(9, '\x27'));
}

TEST_F(FileToolsTest, CopyOfAFolderIntoItselfIsDimAndDoesNothing) {
  WriteText("C/X/F.TXT", "inside");
  OpenFileTools();
  // The right pane into X.
  TapKey(kKeyRight);
  CursorTo("X");
  TapKey(kKeyEnter);
  EXPECT_EQ(std::string(g_FileTools.panes[1].folder), ".\\X");
  EXPECT_EQ(Cells(2, 42, 4), ".\\X ");
  // The left pane on X.
  TapKey(kKeyLeft);
  CursorTo("X");
  EXPECT_FALSE(CopyAllowed());
  const std::string attrs = ScreenAttrs(1, 35);
  EXPECT_EQ(attrs.substr(60, 7), std::string(7, '\x27'));
  EXPECT_EQ(attrs.substr(33, 9), std::string(9, '\x2F'));  // Rename can act on X
  // Copy does nothing: no box takes the EXIT behind it, which leaves the screen.
  QueueKey(kKeyDigit4);
  QueueKey(kKeyExit);
  RunUntilIdle();
  EXPECT_NE(CurrentScreen(), kFileToolsScreen);
  EXPECT_FALSE(fs::exists(DataPath("C/X/X")));

  // The same folder reached through a link inside the drive is the same place.
  OpenFileTools();
  ASSERT_EQ(symlink(DataPath("C/X").c_str(), DataPath("C/Y").c_str()), 0);
  std::snprintf(g_FileTools.panes[1].folder, kPaneFolderSize, ".\\Y");
  ReadDirectoryPane();
  CursorTo("X");
  EXPECT_FALSE(CopyAllowed());
}

TEST_F(FileToolsTest, AFileAndAFolderAreCopiedComparedAndDeletedBetweenThePanes) {
  WriteText("C/A.TXT", "first file");
  WriteText("C/SRC/B.TXT", "second file");
  WriteText("C/SRC/SUB/C.TXT", "third file");
  fs::create_directories(DataPath("C/DEST"));
  OpenFileTools();
  TapKey(kKeyRight);
  CursorTo("DEST");
  TapKey(kKeyEnter);
  TapKey(kKeyLeft);
  for (const char* name : {"A.TXT", "SRC"}) {
    TapKey(kKeyUp);  // back to the path row, then down again
    while (g_FileTools.cursor != -1) TapKey(kKeyUp);
    CursorTo(name);
    QueueKey(kKeyDigit4);
    QueueKey(kKeyEnter);
    RunUntilIdle();
  }
  EXPECT_EQ(ReadText("C/DEST/A.TXT"), "first file");
  EXPECT_EQ(ReadText("C/DEST/SRC/SUB/C.TXT"), "third file");
  // Compare on the path row marks every row present on both sides.
  while (g_FileTools.cursor != -1) TapKey(kKeyUp);
  QueueKey(kKeyDigit3);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  int marked = 0;
  for (u16 i = 0; i < g_FileTools.rowCount; ++i) {
    const FileRow& r = g_FileTools.rows[i];
    EXPECT_EQ(r.mark, r.presence == 3 ? '=' : ' ') << r.name;
    marked += r.mark == '=';
  }
  EXPECT_EQ(marked, 2);
  // A changed byte makes the folder differ.
  WriteText("C/DEST/SRC/SUB/C.TXT", "third filE");
  ReadDirectoryPane();
  CursorTo("SRC");
  QueueKey(kKeyDigit3);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  EXPECT_EQ(g_FileTools.rows[g_FileTools.cursor].mark, 'x');
  // Delete the copy from the right pane.
  TapKey(kKeyRight);
  QueueKey(kKeyDigit5);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  EXPECT_FALSE(fs::exists(DataPath("C/DEST/SRC")));
  EXPECT_TRUE(fs::exists(DataPath("C/SRC/SUB/C.TXT")));
}

TEST_F(FileToolsTest, ARenameNeverReplacesAndLinksAreNeitherListedNorFollowed) {
  WriteText("C/A.TXT", "a");
  WriteText("C/B.TXT", "b");
  WriteText("OUTSIDE.TXT", "keep");
  ASSERT_EQ(symlink(DataPath("OUTSIDE.TXT").c_str(), DataPath("C/LINK.TXT").c_str()), 0);
  ASSERT_EQ(symlink(DataPath("").c_str(), DataPath("C/ROOT").c_str()), 0);
  OpenFileTools();
  for (u16 i = 0; i < g_FileTools.rowCount; ++i) {
    EXPECT_NE(std::string(g_FileTools.rows[i].name), "LINK.TXT");
    EXPECT_NE(std::string(g_FileTools.rows[i].name), "ROOT");
  }
  CursorTo("A.TXT");
  // Rename A.TXT to B.TXT: DELETE clears the name, the PC keyboard types the new one.
  QueueKey(kKeyDigit2);
  QueueKey(kKeyDelete);
  for (char c : std::string("B.TXT")) PostInput(kPcCharEvent, static_cast<u8>(c));
  QueueKey(kKeyEnter);
  QueueKey(kKeyEnter);  // the "A file of that name exists" box
  RunUntilIdle();
  EXPECT_EQ(ReadText("C/A.TXT"), "a");
  EXPECT_EQ(ReadText("C/B.TXT"), "b");
  // A free name is taken; C deletes the character before the cursor.
  CursorTo("A.TXT");
  QueueKey(kKeyDigit2);
  QueueKey(kKeyDelete);
  for (char c : std::string("D.TXTX")) PostInput(kPcCharEvent, static_cast<u8>(c));
  QueueKey(kKeyC);
  QueueKey(kKeyEnter);
  RunUntilIdle();
  EXPECT_FALSE(fs::exists(DataPath("C/A.TXT")));
  EXPECT_EQ(ReadText("C/D.TXT"), "a");
  // The disk layer refuses the links too.
  const DiskEntry& hard = g_DiskList.entries[0];
  EXPECT_EQ(OpenDiskFile(hard, "0:.\\LINK.TXT", kOpenReadBinary, 0), -1);
  EXPECT_EQ(DeleteDiskFile(hard, "0:.\\ROOT\\OUTSIDE.TXT"), -1);
  EXPECT_EQ(ReadText("OUTSIDE.TXT"), "keep");
}

TEST_F(FileToolsTest, DiskPathsAreConfinedToTheirDrive) {
  fs::create_directories(DataPath("C/SHOWS"));
  struct Case {
    const char* path;
    bool remote;
    bool pattern;
    const char* host;  // relative to the data root; null: refused
  };
  const Case cases[] = {
      {"0:.", true, false, nullptr},  // the drive's root is only searched
      {"0:.\\*.*", true, true, "C"},
      {"0:.\\SHOWS", true, false, "C/SHOWS"},
      {"0:.\\shows\\DEMO.ZN", true, false, "C/SHOWS/DEMO.ZN"},
      {"0:.\\SHOWS\\*.*", true, true, "C/SHOWS"},
      {"1:.\\A.ZN", true, false, "A/A.ZN"},
      {"2:.\\TEMP", false, false, "TEMP"},
      {"2:.\\TEMP", true, false, nullptr},  // the system disk is never served
      {"0:..\\..\\etc", true, false, nullptr},
      {"0:.\\SHOWS\\..\\..", true, false, nullptr},
      {"0:\\etc", true, false, nullptr},
      {"0:/etc", true, false, nullptr},
      {"0:.\\a/b", true, false, nullptr},
      {"/etc/passwd", true, false, nullptr},
      {"C:SHOWS", true, false, nullptr},
      {"0:C:SHOWS", true, false, nullptr},
      {"0:.\\\\SHOWS", true, false, nullptr},
      {"0:.\\SHOWS\\", true, false, nullptr},
      {"0:.\\CON", true, false, nullptr},
      {"0:.\\lpt1.txt", true, false, nullptr},
      {"0:.\\LONGFILENAME.TXT", true, false, nullptr},
      {"0:.\\*.*", true, false, nullptr},
      {"0:.\\SHOWS\\*.ZN", true, true, nullptr},
      {"3:.", false, false, nullptr},
      {"0:", true, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string host;
    const bool mapped = MapDiskPath(c.path, c.remote, c.pattern, host);
    if (c.host == nullptr) {
      EXPECT_FALSE(mapped) << c.path << " -> " << host;
    } else {
      EXPECT_TRUE(mapped) << c.path;
      EXPECT_EQ(host, DataPath(c.host)) << c.path;
    }
  }
  std::string host;
  EXPECT_FALSE(MapDiskPath("0:.\\" + std::string(96, 'A'), true, false, host));
  ASSERT_EQ(symlink("/etc", DataPath("C/ETC").c_str()), 0);
  EXPECT_FALSE(MapDiskPath("0:.\\ETC\\PASSWD", true, false, host));
}

}  // namespace
}  // namespace zn
