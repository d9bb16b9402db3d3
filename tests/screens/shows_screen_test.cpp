/*
 * Drives the screen that lists, saves, loads, renames and deletes show files, using key events,
 * and checks the drawn rows, the files on disk and the show in memory. A test puts its files into
 * the data folder first, then opens the screen, then posts keys; the console does its work when it
 * is run until idle, so results are read only after that. The cursor, list, drive and message
 * state sits in globals such as ShowsScreen, ShowBrowserSelection and g_Messages, which the tests
 * read and sometimes set directly. Titles and cues live in the arena, so saving a file through the
 * helpers also changes the show in memory.
 */
#include "screens/shows_screen.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "platform/floppy.h"
#include "storage/drives.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// Key numbers as Keys() posts them, added to kKeyEventBase. The digit keys have no constant: the
// tests pass 0 to 7 directly, so {2, kEnter} types a 2 and enters it.
constexpr u8 kUp = 63;
constexpr u8 kLeft = 64;
constexpr u8 kEnter = 65;
constexpr u8 kRight = 66;
constexpr u8 kDown = 67;
constexpr u8 kExit = 60;
constexpr u8 kMenu = 57;
constexpr u8 kX1 = 98;
constexpr u8 kX2 = 99;
constexpr u8 kDelete = 62;

class ShowsScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    // The start has to finish before the folder is removed, or it could still be made afterwards.
    // fs::remove takes away only an empty folder and throws on a filled one; a folder that is not
    // there is no error.
    RunUntilIdle();
    // The start makes the autosave's empty RESTORE folder; the lists here are of the
    // tests' own files only.
    fs::remove(ShowPath("RESTORE"));
  }

  // Clears the whole field first so that a short title keeps no tail of a longer one before it.
  // The text must fit in kShowTitleLength, as nothing here cuts it.
  static void SetTitle(const char* title) {
    std::memset(g_Arena + kShowTitleOffset, 0, kShowTitleLength);
    std::memcpy(g_Arena + kShowTitleOffset, title, std::strlen(title));
  }
  // A show file of the show in memory under the title, in C:SHOWS\ (or a folder below).
  void SaveShow(const std::string& name, const char* title) {
    // The title stays in memory after the save. A test that needs the show in memory to differ
    // from the file must call SetTitle again afterwards.
    SetTitle(title);
    ASSERT_EQ(SaveShowFile("C:SHOWS\\" + name), 1) << name;
  }
  // Cues of channel 5 at full.
  static void StoreCues(std::initializer_list<u16> numbers) {
    // Cells count from 0, so cell 4 is channel 5. One image serves every number in the list, which
    // gives the cues the same content.
    const u32 image = AcquireLevelImage();
    ASSERT_NE(image, 0u);
    Store16(CellAt(image, 4), 0x8000);
    Store16(CellAt(image, 4) + kCellFlagsField, 1);
    for (u16 n : numbers) ASSERT_TRUE(StoreCue(n, image, 1)) << n;
    ReleaseLevelImage(image);
  }
  // The host's path of what the console calls C:SHOWS\, so a file saved by SaveShow("X") is found
  // at ShowPath("X"). An empty argument gives the folder itself.
  std::string ShowPath(const std::string& relative) const { return DataPath("C/SHOWS/" + relative); }
  // A file that cannot be opened reads as no bytes rather than failing, so a comparison with a
  // missing file shows up as a difference in length.
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes the parent folders as needed and replaces a file that is already there. The stream is a
  // temporary, so the file is closed by the end of the statement and can be listed at once.
  static void Write(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Takes local time as a person writes it: 2025, 3 becomes tm_year 125 and tm_mon 2. With
  // tm_isdst at -1, mktime works out daylight saving itself, so the hour is not shifted in summer.
  // Access and modification time are both set.
  static void Stamp(const std::string& path, int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // Asks for a full redraw besides the change of screen, then runs the console, so rows and list
  // can be checked on return. Files that the list should show have to be in place before this
  // call.
  void Open() {
    SetScreen(kShowsScreen, 0);
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    RunUntilIdle();
  }
  // Keys pressed and released one after the other before the console runs: a question
  // that one of them asks takes its answer from the keys behind it.
  void Keys(std::initializer_list<u8> keys) {
    // The event number names the key and the value gives its state, 1 for down and 0 for up.
    // Nothing runs inside the loop; the whole sequence is queued before the console sees its first
    // key.
    for (u8 k : keys) {
      PostInput(static_cast<u16>(kKeyEventBase + k), 1);
      PostInput(static_cast<u16>(kKeyEventBase + k), 0);
    }
    RunUntilIdle();
  }
  static std::string Row(u32 row) { return ScreenRow(1, row); }
  // Valid for i below ShowsScreen.count. The cursor may also stand at count itself, which is the
  // new line and has no entry.
  static std::string Entry(u16 i) { return ShowsScreen.entries[i].name; }
  // Moves the cursor without keys and only posts the redraw. The caller must still run the
  // console, by RunUntilIdle() or Keys(), before reading rows.
  static void Select(u16 index) {
    ShowsScreen.selected = index;
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
  }
};

TEST_F(ShowsScreenTest, ListsFoldersThenShowsWithTitleModelVersionSizeAndDate) {
  // Saved in reverse order of name, so the expected order below cannot come from the order of
  // creation.
  SaveShow("GALA.ZN", "Gala night");
  SaveShow("ARIA.ZN", "Aria");
  Stamp(ShowPath("GALA.ZN"), 2025, 3, 7, 14, 5);
  fs::create_directories(ShowPath("TOUR"));
  fs::create_directories(ShowPath("LONGFOLDERNAME"));
  // Not listed: a name that is no 8.3 name (never cut to one), a header that is short, of
  // another signature or of another model.
  fs::copy_file(ShowPath("GALA.ZN"), ShowPath("gala night show.zn"));
  Bytes header = Read(ShowPath("GALA.ZN"));
  // Cuts a good file to its first 151 bytes, so its length is the only thing wrong with it.
  Write(ShowPath("SHORT.ZN"), Bytes(header.begin(), header.begin() + 151));
  Bytes other = header;
  other[0] = 'X';
  Write(ShowPath("SIGN.ZN"), other);
  // Starts again from the good header, so that each bad file differs in one respect only and its
  // absence has one cause.
  other = header;
  std::memcpy(other.data() + kShowModelField, "OTHER_", 6);
  Write(ShowPath("MODEL.ZN"), other);
  // Listed, with its header texts bounded: a model without its zero, unprintable bytes.
  other = header;
  // All 12 bytes become unprintable, then the first 6 get the known prefix back, which is enough
  // to be listed. The model column is 11 wide: 6 letters and 5 question marks show, and the
  // twelfth byte is cut off. The 22 letters of the title are likewise cut to 20.
  std::memset(other.data() + kShowModelField, 0x07, 12);
  std::memcpy(other.data() + kShowModelField, "KORVO_", 6);
  other[kShowVersionTextField + 3] = 0x01;
  std::memset(other.data() + kShowTitleField, 'T', 22);
  Write(ShowPath("ODD.ZN"), other);

  Open();
  ASSERT_EQ(ShowsScreen.count, 4);
  EXPECT_EQ(Entry(0), "TOUR");
  EXPECT_EQ(Entry(1), "ARIA.ZN");
  EXPECT_EQ(Entry(2), "GALA.ZN");
  EXPECT_EQ(Entry(3), "ODD.ZN");
  // Entries have the indexes 0 to 3, so a selection equal to the count stands on the line after
  // them.
  EXPECT_EQ(ShowsScreen.selected, 4) << "the new line";
  EXPECT_EQ(Row(2), "Name         Title                Board       Ver  F Kbytes Date       Time     ");
  EXPECT_EQ(Row(3).substr(0, 13), "TOUR         ");
  const std::string gala = Row(5);
  // Entry i is drawn on row 3 + i while the list is not scrolled, so entry 2 is on row 5. The
  // title is set to the right of its 20 columns: "Gala night" has 10 characters and gets 10 blanks
  // before it.
  EXPECT_EQ(gala.substr(0, 12), "GALA.ZN     ");
  EXPECT_EQ(gala.substr(13, 20), "          Gala night");
  EXPECT_EQ(gala.substr(34, 11), "KORVO_ZEL  ");
  EXPECT_EQ(gala.substr(46, 4), "3.30");
  // The size is in whole Kbytes, rounded down. Three blanks and the number fill the four columns
  // only while the file is smaller than 10 Kbytes.
  EXPECT_EQ(gala.substr(55, 4), "   " + std::to_string(fs::file_size(ShowPath("GALA.ZN")) / 1024));
  EXPECT_EQ(gala.substr(61, 16), "07-03-2025 14:05");
  const std::string odd = Row(6);
  EXPECT_EQ(odd.substr(13, 20), std::string(20, 'T'));
  EXPECT_EQ(odd.substr(34, 12), "KORVO_????? ");
  EXPECT_EQ(odd.substr(46, 4), "3.3?");
  EXPECT_EQ(ScreenAttr(1, 7, 0), 0xE0) << "the selected new line";
  EXPECT_NE(Row(1).find("Hard Disk"), std::string::npos);
  EXPECT_NE(Row(1).find("SHOWS\\"), std::string::npos);
  EXPECT_NE(Row(0).find("bytes free"), std::string::npos) << Row(0);

  // The exam of a show: its lists' counts and its configuration from the header.
  Keys({kUp, kUp});
  // Two steps up from the new line at 4 pass ODD.ZN at 3 and stop at 2.
  ASSERT_EQ(Entry(ShowsScreen.selected), "GALA.ZN");
  EXPECT_EQ(Row(17).substr(0, 3), "POS");
  EXPECT_EQ(Row(28).substr(0, 5), "Macro");
  char channels[16];
  std::snprintf(channels, sizeof channels, "Channels %4u", ChannelCount());
  EXPECT_EQ(Row(29).substr(0, 13), channels);
  EXPECT_EQ(Row(33).substr(0, 11), "Midi Patch:");
}

TEST_F(ShowsScreenTest, PagesByElevenAndWrapsPastTheNewLine) {
  for (int n = 0; n < 30; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d.ZN", n);
    fs::create_directories(ShowPath(""));
    // Only the first file is saved by the console. The others are plain copies, since paging
    // depends on the names and not on what the files hold.
    if (n == 0) {
      SaveShow(name, "one");
    } else {
      fs::copy_file(ShowPath("S00.ZN"), ShowPath(name));
    }
  }
  Open();
  ASSERT_EQ(ShowsScreen.count, 30);
  Keys({kDown});
  EXPECT_EQ(ShowsScreen.selected, 0) << "down from the new line wraps to the first entry";
  Keys({kX1});
  // The entry reached by paging becomes the top line of the list, as row 3 shows.
  EXPECT_EQ(ShowsScreen.selected, 11);
  EXPECT_EQ(Row(3).substr(0, 6), "S11.ZN");
  // The first press goes from 11 to 22. The second would reach 33, beyond the new line at 30, and
  // so lands on 0.
  Keys({kX1, kX1});
  EXPECT_EQ(ShowsScreen.selected, 0) << "past the new line back to the top";
  Keys({kX2});
  EXPECT_EQ(ShowsScreen.selected, 30) << "back from the top: the last page";
  // With 19 on top, the new line at 30 is the twelfth line of the list.
  EXPECT_EQ(ShowsScreen.first, 19);
  Keys({kUp});
  EXPECT_EQ(ShowsScreen.selected, 29);
}

TEST_F(ShowsScreenTest, SavesOnTheNewLineUnderTheFirstFreeNewName) {
  // Takes the first two numbers, so the first free name is NEW_002.ZN.
  SaveShow("NEW_000.ZN", "a");
  SaveShow("NEW_001.ZN", "b");
  Open();
  SetTitle("Saved now");
  // Sets the mark by hand; otherwise the check that saving clears it could pass without the save
  // doing anything.
  Store8(kShowModifiedOffset, 1);
  // 2 ENTER asks 307; ENTER confirms.
  Keys({2, kEnter, kEnter});
  ASSERT_TRUE(fs::exists(ShowPath("NEW_002.ZN")));
  EXPECT_EQ(Entry(ShowsScreen.selected), "NEW_002.ZN") << "the new file is selected";
  EXPECT_EQ(ShowsScreen.savedEntry, ShowsScreen.selected);
  EXPECT_EQ(ShowModified(), 0);
  EXPECT_EQ(std::string(ShowsScreen.entries[ShowsScreen.selected].title), "Saved now");

  // Over an entry: 329 asks; another key than ENTER changes nothing.
  const Bytes before = Read(ShowPath("NEW_000.ZN"));
  // Entry 0 is NEW_000.ZN, the lowest name of the three.
  Select(0);
  RunUntilIdle();
  Keys({2, kEnter, kExit});
  EXPECT_EQ(Read(ShowPath("NEW_000.ZN")), before);
  Keys({2, kEnter, kEnter});
  // The file was saved with the title "a" and memory now holds "Saved now", so an overwrite is
  // bound to change its bytes.
  EXPECT_NE(Read(ShowPath("NEW_000.ZN")), before);
  EXPECT_EQ(std::string(ShowsScreen.entries[0].title), "Saved now");
}

TEST_F(ShowsScreenTest, AFullListRefusesANewShow) {
  SaveShow("F000.ZN", "full");
  // Makes 310 files with the first one, ten more than the list takes. The name NEW_000.ZN is free
  // on the disk, so it is the full list that stops the save.
  for (int n = 1; n < 310; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ZN", n);
    fs::copy_file(ShowPath("F000.ZN"), ShowPath(name));
  }
  Open();
  EXPECT_EQ(ShowsScreen.count, 300);
  Keys({2, kEnter, kEnter});
  EXPECT_EQ(g_Messages.current, kMsgNoRoomForShow);
  EXPECT_FALSE(fs::exists(ShowPath("NEW_000.ZN")));
}

TEST_F(ShowsScreenTest, RenamesThroughTheNameColumnAndNeverOverAnotherShow) {
  SaveShow("GALA.ZN", "Gala");
  SaveShow("ARIA.ZN", "Aria");
  const Bytes gala = Read(ShowPath("GALA.ZN"));
  const Bytes aria = Read(ShowPath("ARIA.ZN"));
  Open();
  // GALA.ZN, two columns left: the name's editor. DELETE empties it.
  Keys({kUp, kLeft, kLeft});
  // The cursor starts in column 2, the choice box; column 1 is the title and column 0 the name.
  ASSERT_EQ(Entry(ShowsScreen.selected), "GALA.ZN");
  ASSERT_EQ(ShowsScreen.column, 0);
  ASSERT_NE(TextEntryLine.active, 0);
  Keys({kDelete});
  // Typed in small letters, yet it must clash with ARIA.ZN, so the typed name is matched without
  // regard to case.
  TypePcText("aria.zn");
  Keys({kEnter, kEnter});
  EXPECT_EQ(g_Messages.current, kMsgNameExists);
  EXPECT_EQ(Read(ShowPath("GALA.ZN")), gala) << "both files stay";
  EXPECT_EQ(Read(ShowPath("ARIA.ZN")), aria);

  // Places the cursor afresh instead of relying on where the refused rename left it. ARIA.ZN sorts
  // first, which makes GALA.ZN entry 1.
  Select(1);
  ShowsScreen.column = 0;
  RunUntilIdle();
  ASSERT_EQ(Entry(ShowsScreen.selected), "GALA.ZN");
  Keys({kDelete});
  TypePcText("opera.zn");
  Keys({kEnter, kEnter});
  EXPECT_FALSE(fs::exists(ShowPath("GALA.ZN")));
  // The renamed file must hold the same bytes as before: a rename does not save the show in memory
  // again.
  EXPECT_EQ(Read(ShowPath("OPERA.ZN")), gala);
  EXPECT_EQ(Entry(ShowsScreen.selected), "OPERA.ZN") << "selected under its new name";

  // A name that is cleaned to nothing renames nothing.
  Keys({kDelete});
  TypePcText("...");
  Keys({kEnter, kEnter});
  EXPECT_EQ(g_Messages.current, kMsgFileOperationFailed);
  EXPECT_TRUE(fs::exists(ShowPath("OPERA.ZN")));
}

TEST_F(ShowsScreenTest, RetitlingTheShowJustSavedRetitlesTheShowInMemoryToo) {
  SaveShow("ARIA.ZN", "Aria");
  Open();
  // Memory held "Aria" from the helper's save. A different title makes the file saved next
  // distinct from ARIA.ZN.
  SetTitle("Gala");
  Keys({2, kEnter, kEnter});  // saved as NEW_000.ZN
  ASSERT_EQ(Entry(ShowsScreen.selected), "NEW_000.ZN");
  const Bytes before = Read(ShowPath("NEW_000.ZN"));
  Keys({kLeft});
  ASSERT_EQ(ShowsScreen.column, 1);
  // savedEntry is what ties a list entry to the show in memory. If a move between columns lost it,
  // the retitle below would reach the file alone.
  EXPECT_EQ(ShowsScreen.savedEntry, ShowsScreen.selected) << "moving the column keeps it";
  Keys({kDelete});
  TypePcText("Premiere");
  Keys({kEnter, kEnter});
  Bytes after = Read(ShowPath("NEW_000.ZN"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + kShowTitleField)), "Premiere");
  // The field has 22 bytes, of which the text may use 20; the last two must stay zero.
  EXPECT_EQ(after[kShowTitleField + 20], 0);
  EXPECT_EQ(after[kShowTitleField + 21], 0);
  // Puts the old title back into the copy that was read, so that one comparison covers every byte
  // outside the title.
  std::memcpy(after.data() + kShowTitleField, before.data() + kShowTitleField, 22);
  EXPECT_EQ(after, before) << "only the title changed";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Arena + kShowTitleOffset)), "Premiere");

  // Another entry: only its file takes the title.
  Keys({kUp});
  ASSERT_EQ(Entry(ShowsScreen.selected), "ARIA.ZN");
  // The move up changed the row and not the column, so DELETE empties the title of ARIA.ZN
  // straight away.
  Keys({kDelete});
  TypePcText("Aria two");
  Keys({kEnter, kEnter});
  EXPECT_EQ(std::string(ShowsScreen.entries[0].title), "Aria two");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Arena + kShowTitleOffset)), "Premiere");
}

TEST_F(ShowsScreenTest, DeletesOnlyAfterEnter) {
  SaveShow("GALA.ZN", "Gala");
  Open();
  Keys({kUp});
  // Choice 3 deletes the selected entry. The key after ENTER answers the question, so EXIT here
  // and ENTER below are the only difference between the two attempts.
  Keys({3, kEnter, kExit});
  EXPECT_TRUE(fs::exists(ShowPath("GALA.ZN"))) << "any other key cancels";
  Keys({3, kEnter, kEnter});
  EXPECT_FALSE(fs::exists(ShowPath("GALA.ZN")));
  EXPECT_EQ(ShowsScreen.count, 0);
}

TEST_F(ShowsScreenTest, LoadAllBringsTheShowBackAndOpensTheShowInformation) {
  StoreCues({50});
  SaveShow("GALA.ZN", "Gala");
  // Clears the cue and replaces the title, so that both can come back only from the file.
  ClearShow(0);
  SetTitle("Empty");
  ASSERT_FALSE(CueExists(50));
  Open();
  Keys({kUp});
  // Choice 0 loads the whole show. After a refusal the screen must stay where it is, whereas a
  // completed load moves on to the show information.
  Keys({0, kEnter, kExit});
  EXPECT_FALSE(CueExists(50)) << "not confirmed";
  EXPECT_EQ(CurrentScreen(), kShowsScreen);
  Keys({0, kEnter, kEnter});
  EXPECT_TRUE(CueExists(50));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Arena + kShowTitleOffset)), "Gala");
  EXPECT_EQ(CurrentScreen(), kShowInfoScreen);
}

TEST_F(ShowsScreenTest, LoadSelectedTakesTheChosenRowsOnly) {
  StoreCues({50, 70});
  SaveShow("GALA.ZN", "Gala");
  ClearShow(0);
  Open();
  Keys({kUp});
  Keys({1, kEnter});
  ASSERT_NE(ShowsScreen.viewOpen, 0);
  EXPECT_NE(Row(0).find(MessageText(kMsgViewTitle)), std::string::npos);
  EXPECT_EQ(Row(17).substr(41, 3), "Cue");
  // The upper end of the cue range before anything is typed. The test changes only From, so cues
  // from there upwards are loaded.
  EXPECT_EQ(LoadSelectedTable[kLoadCues].to, 20009);
  // Cue row: Load YES, From 6 (the From column is two to the right of Load).
  Keys({1, kRight, kRight, 6, kEnter});
  EXPECT_EQ(LoadSelectedTable[kLoadCues].load, 1);
  // Cue numbers are kept in tenths, so a typed 6 is stored as 60. Cue 50 lies below that and is
  // left out; cue 70 is within the range and is loaded.
  EXPECT_EQ(LoadSelectedTable[kLoadCues].from, 60);
  // ENTER with nothing typed asks; the load ends with its report, which ENTER closes.
  Keys({kEnter, kEnter, kEnter});
  EXPECT_FALSE(CueExists(50));
  EXPECT_TRUE(CueExists(70));
  EXPECT_EQ(CurrentScreen(), kShowInfoScreen);
}

TEST_F(ShowsScreenTest, FoldersAreMadeEnteredLeftAndRemoved) {
  // No show is saved beforehand, so the test makes the SHOWS folder itself.
  fs::create_directories(ShowPath(""));
  Open();
  // Choice 4 makes a folder, 5 enters the selected one, 6 goes back up and 7 removes one. Making a
  // folder also selects it, which is why 5 can follow at once.
  Keys({4, kEnter});
  ASSERT_TRUE(fs::is_directory(ShowPath("FOLDER00")));
  EXPECT_EQ(Entry(ShowsScreen.selected), "FOLDER00");
  Keys({5, kEnter});
  EXPECT_EQ(std::string(ShowDrives[0].path), "C:SHOWS\\FOLDER00\\");
  // The depth counts the folders entered below SHOWS, so it is 1 here and 0 in SHOWS itself.
  EXPECT_EQ(ShowDrives[0].depth, 1);
  EXPECT_NE(Row(1).find("SHOWS\\FOLDER00\\"), std::string::npos);
  Keys({2, kEnter, kEnter});
  EXPECT_TRUE(fs::exists(ShowPath("FOLDER00/NEW_000.ZN")));
  Keys({6, kEnter});
  EXPECT_EQ(std::string(ShowDrives[0].path), "C:SHOWS\\");
  EXPECT_EQ(ShowDrives[0].depth, 0);
  Keys({6, kEnter});
  EXPECT_EQ(ShowDrives[0].depth, 0) << "greyed at depth 0";
  Select(0);
  Keys({7, kEnter});
  EXPECT_EQ(g_Messages.current, kMsgFolderNotRemoved) << "a folder that holds a show stays";
  // Empties the folder from outside the console, after which the same choice succeeds.
  fs::remove(ShowPath("FOLDER00/NEW_000.ZN"));
  Keys({7, kEnter});
  EXPECT_FALSE(fs::exists(ShowPath("FOLDER00")));
}

TEST_F(ShowsScreenTest, TheMenuBarChoosesTheDriveAndTheFloppyNeedsADisk) {
  SaveShow("GALA.ZN", "Gala");
  Open();
  Keys({kMenu});
  ASSERT_NE(ShowsScreen.menuOpen, 0);
  EXPECT_EQ(ShowsScreen.menuField, 0);
  // In the menu bar's first field a digit picks the drive: 0 the hard disk, 1 the floppy, 2 the
  // first USB drive. A drive that is not there leaves the selection as it was.
  Keys({3, kEnter});
  EXPECT_EQ(ShowBrowserSelection.drive, kDriveHardDisk) << "no USB drive folder: not offered";
  Keys({1, kEnter});
  EXPECT_EQ(ShowBrowserSelection.drive, kDriveFloppy);
  EXPECT_EQ(ShowsScreen.count, 0) << "no disk: nothing listed";
  EXPECT_EQ(ShowBrowserSelection.freeSpace, 0u);
  EXPECT_NE(Row(1).find("Floppy Disk"), std::string::npos);
  // Saving onto the floppy without a disk: message 135.
  Keys({kDown, 2, kEnter, kEnter});
  // Down left the menu bar, so the 2 after it was taken as the list's save choice and not as a
  // drive number.
  EXPECT_EQ(ShowsScreen.menuOpen, 0);
  EXPECT_EQ(g_Messages.current, kMsgNoFloppyDisk);
  Keys({kMenu, 0, kEnter});
  EXPECT_EQ(ShowBrowserSelection.drive, kDriveHardDisk);
  EXPECT_EQ(ShowsScreen.count, 1);
}

TEST_F(ShowsScreenTest, AUsbDriveFolderIsADriveOfTheList) {
  fs::create_directories(DataPath("E"));
  // The console started in SetUp, before this folder existed, so the drives have to be looked for
  // again.
  InitDriveState();
  Open();
  Keys({kMenu, 2, kEnter});
  ASSERT_EQ(ShowBrowserSelection.drive, kDriveUsbA);
  EXPECT_NE(Row(1).find("USB-Stick"), std::string::npos);
  EXPECT_EQ(std::string(ShowDrives[kDriveUsbA].path), "E:SHOWS\\");
  Keys({kDown, 2, kEnter, kEnter});
  // The test made only E; the SHOWS folder below it comes from the console.
  EXPECT_TRUE(fs::exists(DataPath("E/SHOWS/NEW_000.ZN")));
  EXPECT_EQ(Entry(ShowsScreen.selected), "NEW_000.ZN");
}

// A stick may hold names that differ only in case; the console name is one, and the list
// shows it once, with the header of the file that loading and retitling it reach.
TEST_F(ShowsScreenTest, NamesThatDifferOnlyInCaseAreListedOnceAsTheFileTheyReach) {
  SaveShow("ARIA.ZN", "Upper case");
  SaveShow("OTHER.ZN", "Lower case");
  // Renamed through the host, because the console takes both spellings for one name and could not
  // make the second file beside the first. The host's file system must tell upper and lower case
  // apart for this test.
  fs::rename(ShowPath("OTHER.ZN"), ShowPath("aria.zn"));
  fs::create_directories(ShowPath("TOUR"));
  fs::create_directories(ShowPath("tour"));
  Open();
  // Two folders and two files shrink to one entry of each kind.
  ASSERT_EQ(ShowsScreen.count, 2);
  EXPECT_EQ(Entry(0), "TOUR");
  EXPECT_EQ(Entry(1), "ARIA.ZN");
  EXPECT_EQ(std::string(ShowsScreen.entries[1].title), "Upper case");
  // The retitle changes the file the entry shows.
  Keys({kUp, kLeft, kDelete});
  TypePcText("Premiere");
  Keys({kEnter, kEnter});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Read(ShowPath("ARIA.ZN")).data() + kShowTitleField)),
            "Premiere");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Read(ShowPath("aria.zn")).data() + kShowTitleField)),
            "Lower case");
  ASSERT_EQ(ShowsScreen.count, 2);
  EXPECT_EQ(std::string(ShowsScreen.entries[1].title), "Premiere");
}

TEST_F(ShowsScreenTest, TheAsciiListHoldsTextFilesWithAShortPrintableFirstLine) {
  fs::create_directories(ShowPath(""));
  std::ofstream(ShowPath("CUES.TXT")) << "Ident 3:0\r\nManufacturer X\r\n";
  // A tab is accepted in the first line, while the byte 0x01 in BIN.TXT keeps that file out.
  // LONG.TXT is left out for its first line of 81 characters.
  std::ofstream(ShowPath("TABS.TXT")) << "a\tb\n";
  std::ofstream(ShowPath("LONG.TXT")) << std::string(81, 'x') << "\n";
  Write(ShowPath("BIN.TXT"), Bytes{'a', 0x01, 'b', '\n'});
  SaveShow("GALA.ZN", "Gala");
  Open();
  // Right moves from the drive to the second field, 1 picks the text files, and Down returns to
  // the list. GALA.ZN then drops out, as it is no text file.
  Keys({kMenu, kRight, 1, kEnter, kDown});
  ASSERT_EQ(ShowBrowserSelection.fileKind, 1);
  ASSERT_EQ(ShowsScreen.count, 2);
  EXPECT_EQ(Entry(0), "CUES.TXT");
  EXPECT_EQ(Entry(1), "TABS.TXT");
  EXPECT_NE(Row(1).find("ASCII Shows"), std::string::npos);
  // No title column in this list: left of the choice box is the name.
  Keys({kUp, kLeft});
  EXPECT_EQ(ShowsScreen.column, 0);
}

TEST_F(ShowsScreenTest, FormattingTheFloppyAsksAndLeavesAProtectedDiskAlone) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  Open();
  Keys({kMenu, 1, kEnter});
  ASSERT_EQ(ShowBrowserSelection.drive, kDriveFloppy);
  // Three steps right from the drive field, number 0, reach field 3, where choice 0 starts the
  // format.
  Keys({kRight, kRight, kRight});
  ASSERT_EQ(ShowsScreen.menuField, 3);
  Keys({0, kEnter, kExit});
  std::ifstream blank(FloppyImagePath(), std::ios::binary);
  // The first byte of the image tells the two states apart: 0 while it is blank, 0xEB once it is
  // formatted.
  EXPECT_EQ(blank.get(), 0) << "not confirmed: not formatted";
  Keys({0, kEnter, kEnter});
  // Opens the image anew, since the first stream may still hold bytes it buffered before the
  // format.
  std::ifstream formatted(FloppyImagePath(), std::ios::binary);
  EXPECT_EQ(formatted.get(), 0xEB);
  EXPECT_EQ(ShowsScreen.count, 0);

  ASSERT_EQ(chmod(FloppyImagePath().c_str(), 0444), 0);
  std::ofstream(FloppyImagePath(), std::ios::binary | std::ios::in).put('\x55');
  Keys({0, kEnter, kEnter});
  EXPECT_EQ(g_Messages.current, kMsgWriteProtected);
  std::ifstream kept(FloppyImagePath(), std::ios::binary);
  EXPECT_EQ(kept.get(), 0x55) << "a protected disk is not formatted";
}

}  // namespace
}  // namespace zn
