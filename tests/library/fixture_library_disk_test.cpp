// The fixture library on disk, driven from screen 48's cache and library views: a slot saved
// and loaded back byte for byte, files acted on by the names they have in their folders,
// hostile header names and loose files, and the 8.3 form of typed names.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "library/fixture_library_disk.h"
#include "library/fixture_patch_screen.h"
#include "platform/floppy.h"
#include "storage/storage_services.h"
#include "support/hardware_screens_fixture.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

constexpr u8 kSlot = 5;  // cache slot 6

class FixtureLibraryDiskTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("04");
    ASSERT_EQ(CurrentScreen(), kFixturesPatchScreen);
  }
  static std::vector<u8> UserType(const std::string& fileName) {
    test::TypeSpec t;
    t.name = "USR1";
    t.fileName = fileName;
    t.comment = "Own type";
    t.footprint = 3;
    t.params = {{"Dimmer", 20, 0}, {"Pan", 0, 1}, {"Tilt", 1, 2}};
    std::vector<u8> r = test::BuildRecord(t);
    r[kFileManufacturer] = kUserManufacturer;
    // The checksum covers the header bytes: set it again for the new manufacturer.
    const u16 sum = static_cast<u16>(FixtureTypeChecksum(r.data(), kFileChecksum) + 1);
    r[kFileChecksum] = static_cast<u8>(sum);
    r[kFileChecksum + 1] = static_cast<u8>(sum >> 8);
    return r;
  }
  static std::vector<u8> SlotRecord(u8 slot) {
    std::vector<u8> out;
    SerialiseFixtureType(slot, out);
    return out;
  }
  std::string Library(const std::string& relative) const { return DataPath("C/FIXTURES/" + relative); }
  void WriteFile(const std::string& path, const std::vector<u8>& bytes) const {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::set<std::string> AllFiles() const {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(DataRoot())) {
      if (e.is_regular_file() && e.path().string().find("/TEMP/") == std::string::npos) {
        files.insert(e.path().string());
      }
    }
    return files;
  }
  // The cache view on the slot, from the patch view's choice line.
  void CacheViewAt(u8 slot) {
    Menu();
    TypeValue("1");
    Menu();
    while (FixturePatchScreen.row != slot) Keys("DOWN");
  }
  // Load (2) or File Tools delete: folder typed, then 0 on the file's row.
  void PickFile(u8 folder, u32 row) {
    TypeValue(std::to_string(folder));
    Keys("RIGHT");
    for (u32 k = 0; k < row; ++k) Keys("DOWN");
    TypeValue("0");
  }
  static bool MessageIs(u16 number) { return ScreenRow(1, 35).rfind(MessageText(number), 0) == 0; }
  // MENU as a first press, after the double-press window of the last one.
  void Menu() {
    AdvanceTicks(11);
    Keys("MENU");
  }
  // The choice line's drive item typed, staying in choice mode.
  void TypeDriveChoice(const std::string& kind) {
    while (FixturePatchScreen.choice != 1) Keys("RIGHT");
    TypeValue(kind);
  }
  // The same from outside choice mode, and back out of it on the view item.
  void ChooseDrive(const std::string& kind) {
    Menu();
    TypeDriveChoice(kind);
    Keys("LEFT");
    Menu();
  }
};

TEST_F(FixtureLibraryDiskTest, ASavedTypeLoadsBackByteForByte) {
  const std::vector<u8> own = UserType("USR1TYPE.FIX");
  ASSERT_EQ(LoadFixtureTypeRecord(kSlot, own.data(), own.size()), kFixtureLoadDone);
  const std::vector<u8> before = SlotRecord(kSlot);
  Store8(kFixtureTypeModifiedOffset + kSlot, 1);
  CacheViewAt(kSlot);
  TypeValue("3");
  const std::string saved = Library("99/USR1TYPE.FIX");
  ASSERT_TRUE(fs::exists(saved)) << ScreenRow(1, 35);
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 0) << "saving clears the modified mark";
  // Another type in the slot, then the saved one loaded back from folder 99.
  const std::vector<u8> other = UserType("USR3TYPE.FIX");
  ASSERT_EQ(LoadFixtureTypeRecord(kSlot, other.data(), other.size()), kFixtureLoadDone);
  TypeValue("2");
  ASSERT_EQ(FixturePatchScreen.view, kFixtureViewLibrary);
  ASSERT_EQ(FixtureLibrary.pickCount, 2u) << "the one folder is listed";
  EXPECT_EQ(FixtureLibrary.picks[1].number, kUserManufacturer);
  PickFile(kUserManufacturer, 0);
  EXPECT_EQ(FixturePatchScreen.view, kFixtureViewCache);
  EXPECT_EQ(SlotRecord(kSlot), before);
  // Saving again over the file asks first; any key but ENTER keeps the file.
  std::error_code ec;
  fs::resize_file(saved, 60, ec);
  RunScript({[] { TapInWait(kKeyExit); }});
  TypeValue("3");
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(fs::file_size(saved), 60u);
}

// More folders than one page of 31 lines: X1 and X2 page the folder column's pick list,
// wrapping both ways, and a line of the second page picks its folder.
TEST_F(FixtureLibraryDiskTest, TheFolderColumnPagesThroughManyFolders) {
  for (u32 n = 0; n < 40; ++n) fs::create_directories(Library((n < 10 ? "0" : "") + std::to_string(n)));
  CacheViewAt(kSlot);
  TypeValue("2");
  ASSERT_EQ(FixturePatchScreen.view, kFixtureViewLibrary);
  ASSERT_EQ(FixtureLibrary.pickCount, 41u);
  // The folder lines shown beside the column, row by row: {row, "NN"}.
  const auto shown = [] {
    std::vector<std::pair<u32, std::string>> lines;
    const std::regex folder(" ([0-9]{2}): ");
    for (u32 r = 2; r < 36; ++r) {
      std::smatch m;
      const std::string cells = ScreenRow(1, r).substr(12, 12);
      if (std::regex_search(cells, m, folder)) lines.emplace_back(r, m[1].str());
    }
    return lines;
  };
  EXPECT_EQ(shown().size(), 30u) << "the empty line and 30 folders";
  Keys("X1");
  const auto second = shown();
  ASSERT_EQ(second.size(), 10u);
  Keys("X1");
  EXPECT_EQ(shown().size(), 30u) << "forward from the last page wraps to the first";
  Keys("X2");
  EXPECT_EQ(shown(), second) << "back from the first page to the last";
  const auto [row, line] = second.back();
  const size_t at = ScreenRow(1, row).find(" " + line + ": ");
  Click(static_cast<u8>(at + 2), static_cast<u8>(row));
  EXPECT_EQ(FixturePatchScreen.folder, std::stoi(line));
}

// The listing names each file by its own directory entry: a file whose header names another
// file is loaded and deleted as itself. A header name that is no plain 8.3 name loads
// nothing and writes nothing.
TEST_F(FixtureLibraryDiskTest, FilesAreActedOnByTheirOwnNamesAndHostileHeadersAreRefused) {
  const std::string real = Library("99/MAC500M4.---");
  const std::string other = Library("99/OTHER.FIX");
  WriteFile(real, UserType("USR2TYPE.FIX"));
  WriteFile(other, UserType("MAC500M4.---"));
  WriteFile(Library("99/HOSTILE.FIX"), UserType("..\\X.FIX"));
  ASSERT_TRUE(ScanFixtureLibrary(kUserManufacturer));
  ASSERT_EQ(FixtureLibrary.entryCount, 3u);
  const std::set<std::string> before = AllFiles();
  for (u32 i = 0; i < 3; ++i) {
    const FixtureListEntry& e = FixtureLibrary.entries[i];
    EXPECT_LE(std::strlen(e.fileName), 12u);
    EXPECT_LE(std::strlen(e.comment), 25u);
  }
  // Loading the hostile entry is refused and changes no file.
  u32 hostile = 0;
  while (std::string(FixtureLibrary.entries[hostile].dirName) != "HOSTILE.FIX") ++hostile;
  FixturePatchScreen.folder = kUserManufacturer;
  const std::vector<u8> slotBefore = SlotRecord(kSlot);
  EXPECT_FALSE(LoadLibraryEntry(kSlot, hostile));
  RunUntilIdle();
  EXPECT_TRUE(MessageIs(kMsgFileOperationFailed)) << ScreenRow(1, 35);
  EXPECT_EQ(SlotRecord(kSlot), slotBefore);
  EXPECT_EQ(AllFiles(), before);

  // File Tools: delete the entry of OTHER.FIX; MAC500M4.--- stays.
  Menu();
  Keys("RIGHT RIGHT");
  TypeValue("0");
  ASSERT_EQ(FixturePatchScreen.view, kFixtureViewLibrary);
  ASSERT_EQ(FixturePatchScreen.libraryMode, kLibraryDelete);
  TypeValue("99");
  u32 row = 0;
  while (std::string(FixtureLibrary.entries[row].dirName) != "OTHER.FIX") ++row;
  Keys("RIGHT");
  for (u32 k = 0; k < row; ++k) Keys("DOWN");
  TypeValue("0");
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(real));
}

// Loose files in FIXTURES move into their folders after the question, but only with a
// manufacturer below 100, a plain 8.3 header name, and no file of that name in the folder.
TEST_F(FixtureLibraryDiskTest, LooseFilesMoveOnlyWhereTheyCanWithoutOverwriting) {
  struct Loose {
    const char* file;
    u8 manufacturer;
    const char* header;
    bool moves;
  };
  const Loose files[] = {
      {"A.FIX", 12, "AAAAAAAA.FIX", true},
      {"B.FIX", 100, "BBBBBBBB.FIX", false},
      {"C.FIX", 200, "CCCCCCCC.FIX", false},
      {"D.FIX", 12, "..\\X.FIX", false},
      {"E.FIX", 12, "AAAAAAAA.FIX", false},  // the name A takes
  };
  for (const Loose& l : files) {
    std::vector<u8> r = UserType(l.header);
    r[kFileManufacturer] = l.manufacturer;
    const u16 sum = static_cast<u16>(FixtureTypeChecksum(r.data(), kFileChecksum) + 1);
    r[kFileChecksum] = static_cast<u8>(sum);
    r[kFileChecksum + 1] = static_cast<u8>(sum >> 8);
    WriteFile(Library(l.file), r);
  }
  WriteFile(Library("SHORT.FIX"), std::vector<u8>(52, 0));
  const std::vector<u8> first = [&] {
    std::ifstream in(Library("A.FIX"), std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
  }();
  RunScript({[] { TapInWait(kKeyEnter); }});
  ASSERT_TRUE(OpenFixtureLibrary(kLibraryLoad));
  EXPECT_TRUE(ScriptDone()) << "the question came";
  for (const Loose& l : files) EXPECT_EQ(fs::exists(Library(l.file)), !l.moves) << l.file;
  EXPECT_TRUE(fs::exists(Library("SHORT.FIX")));
  const std::string moved = Library("12/AAAAAAAA.FIX");
  ASSERT_TRUE(fs::exists(moved));
  std::ifstream in(moved, std::ios::binary);
  EXPECT_EQ(std::vector<u8>(std::istreambuf_iterator<char>(in), {}), first) << "never overwritten by E";
  EXPECT_FALSE(fs::exists(DataPath("C/X.FIX")));
  EXPECT_FALSE(fs::exists(DataPath("C/FIXTURES/X.FIX")));
  ASSERT_EQ(FixtureLibrary.pickCount, 2u);
  EXPECT_EQ(FixtureLibrary.picks[1].number, 12);
}

// The library on the floppy disk and on the USB sticks: saved, listed, loaded and deleted
// there, and nowhere else.
TEST_F(FixtureLibraryDiskTest, TheLibraryWorksOnEveryDriveTheConsoleHas) {
  struct Drive {
    const char* typed;
    u8 sticks;
    const char* folder;  // the drive's folder in the data root
    const char* name;
  };
  const Drive drives[] = {{"1", 0, "A", "Floppy Disk"},
                          {"2", 1, "E", "USB-Stick"},
                          {"2", 2, "F", "USB-A-Stick"},
                          {"3", 2, "E", "USB-B-Stick"}};
  ASSERT_TRUE(CreateBlankFloppyImage());
  fs::create_directories(DataPath("E"));
  fs::create_directories(DataPath("F"));
  const std::vector<u8> own = UserType("USR1TYPE.FIX");
  const std::vector<u8> other = UserType("USR3TYPE.FIX");
  for (const Drive& d : drives) {
    SCOPED_TRACE(d.name);
    DriveState.usbStickCount = d.sticks;
    ASSERT_EQ(LoadFixtureTypeRecord(kSlot, own.data(), own.size()), kFixtureLoadDone);
    const std::vector<u8> saved = SlotRecord(kSlot);
    ChooseDrive(d.typed);
    ASSERT_EQ(FixturePatchScreen.drive, d.typed[0] - '0');
    EXPECT_NE(ScreenRow(1, 1).find(d.name), std::string::npos) << ScreenRow(1, 1);
    CacheViewAt(kSlot);
    TypeValue("3");
    const std::string file = DataPath(std::string(d.folder) + "/FIXTURES/99/USR1TYPE.FIX");
    EXPECT_TRUE(fs::exists(file)) << ScreenRow(1, 35);
    EXPECT_FALSE(fs::exists(Library("99/USR1TYPE.FIX"))) << "nothing on the hard disk";

    ASSERT_EQ(LoadFixtureTypeRecord(kSlot, other.data(), other.size()), kFixtureLoadDone);
    TypeValue("2");
    ASSERT_EQ(FixturePatchScreen.view, kFixtureViewLibrary);
    EXPECT_NE(ScreenRow(1, 2).find(std::string("Load ") + d.name), std::string::npos) << ScreenRow(1, 2);
    ASSERT_EQ(FixtureLibrary.pickCount, 2u);
    PickFile(kUserManufacturer, 0);
    EXPECT_EQ(SlotRecord(kSlot), saved) << "loaded back from the drive";

    Menu();
    Keys("RIGHT RIGHT");
    TypeValue("0");
    ASSERT_EQ(FixturePatchScreen.libraryMode, kLibraryDelete);
    PickFile(kUserManufacturer, 0);
    EXPECT_FALSE(fs::exists(file)) << "deleted from the drive";
    ChooseDrive("0");
  }
}

// The drive item offers only the drives the console has; the library view lists again on
// a new drive; a floppy drive without a disk refuses, and a USB stick's loose files stay.
TEST_F(FixtureLibraryDiskTest, TheDriveChoiceFollowsTheDrivesAndTheirDisks) {
  struct Refused {
    u8 floppyDrive;
    u8 sticks;
    const char* typed;
  };
  for (const Refused r : {Refused{0, 2, "1"}, Refused{1, 0, "2"}, Refused{1, 1, "3"}, Refused{1, 2, "4"},
                          Refused{1, 2, "1.5"}}) {
    DriveState.floppyPresent = r.floppyDrive;
    DriveState.usbStickCount = r.sticks;
    Menu();
    TypeDriveChoice(r.typed);
    EXPECT_TRUE(MessageIs(kMsgValueNotAllowed)) << r.typed << ": " << ScreenRow(1, 35);
    EXPECT_EQ(FixturePatchScreen.drive, 0) << r.typed;
    Keys("LEFT");
    Menu();
  }
  DriveState.floppyPresent = 1;
  DriveState.usbStickCount = 1;

  // Load on the hard disk lists its folders; choosing the stick lists the stick's.
  WriteFile(Library("12/AAAAAAAA.FIX"), UserType("AAAAAAAA.FIX"));
  WriteFile(DataPath("E/FIXTURES/99/BBBBBBBB.FIX"), UserType("BBBBBBBB.FIX"));
  CacheViewAt(kSlot);
  TypeValue("2");
  ASSERT_EQ(FixturePatchScreen.view, kFixtureViewLibrary);
  ASSERT_EQ(FixtureLibrary.pickCount, 2u);
  EXPECT_EQ(FixtureLibrary.picks[1].number, 12);
  Menu();
  TypeDriveChoice("2");
  EXPECT_EQ(FixturePatchScreen.choiceMode, 1) << "the choice line keeps the cursor";
  Keys("LEFT");
  Menu();
  ASSERT_EQ(FixtureLibrary.pickCount, 2u);
  EXPECT_EQ(FixtureLibrary.picks[1].number, kUserManufacturer);
  EXPECT_NE(ScreenRow(1, 2).find("Load USB-Stick"), std::string::npos) << ScreenRow(1, 2);

  // Loose files on the stick are neither listed nor moved, and nobody is asked.
  fs::remove_all(DataPath("E/FIXTURES/99"));
  WriteFile(DataPath("E/FIXTURES/LOOSE.FIX"), UserType("LOOSE---.FIX"));
  RunScript({[] { TapInWait(kKeyEnter); }});
  ASSERT_TRUE(OpenFixtureLibrary(kLibraryLoad));
  EXPECT_FALSE(ScriptDone()) << "no question on a USB stick";
  RunScript({});
  EXPECT_EQ(FixtureLibrary.pickCount, 1u);
  EXPECT_TRUE(fs::exists(DataPath("E/FIXTURES/LOOSE.FIX")));

  // The floppy drive without a disk: no save, no listing.
  Keys("EXIT");
  ChooseDrive("1");
  ASSERT_EQ(FixturePatchScreen.drive, 1);
  std::remove(DataPath("A.img").c_str());
  const std::set<std::string> before = AllFiles();
  CacheViewAt(kSlot);
  for (const char* typed : {"3", "2"}) {
    TypeValue(typed);
    EXPECT_TRUE(MessageIs(kMsgNoFloppyDisk)) << typed << ": " << ScreenRow(1, 35);
    EXPECT_EQ(FixturePatchScreen.view, kFixtureViewCache) << typed;
    Keys("C");
  }
  EXPECT_EQ(AllFiles(), before);
}

TEST(PadFileName83Test, TypedNamesTakeThePaddedForm) {
  struct Case {
    const char* text;
    const char* padded;
  };
  for (const Case& c : {Case{"NEW", "NEW-----.---"}, Case{"Mac500m4", "MAC500M4.---"},
                        Case{"studcol.575", "STUDCOL-.575"}, Case{"PROFILE-.PLS", "PROFILE-.PLS"},
                        Case{"..\\X.FIX", "---X-FIX.---"}, Case{"", "--------.---"},
                        Case{"ABCDEFGHIJKLMN", "ABCDEFGH.IJK"}}) {
    char out[13] = {};
    PadFileName83(c.text, out);
    EXPECT_STREQ(out, c.padded) << c.text;
  }
}

}  // namespace
}  // namespace zn
