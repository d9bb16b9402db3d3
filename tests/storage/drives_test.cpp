/*
 * Checks the drive layer against host files: each drive letter is a folder under the data root,
 * and the floppy is the single image file at FloppyImagePath(). The drive queries depend on the
 * global DriveState, so tests that need a known start call InitDriveState() first, and again after
 * stick folders change. Refusals show up in the return value and, for several calls, in the
 * message left in g_Messages.current. Results are read back from the host files directly, past the
 * layer under test.
 */
#include "storage/drives.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/message_numbers.h"
#include "platform/floppy.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

class DrivesTest : public test::ConsoleFixture {
 protected:
  // A missing image file gives an empty vector, so callers create the image before they compare or
  // slice it.
  static Bytes Image() {
    std::ifstream in(FloppyImagePath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Sectors count from 0 and hold 512 bytes: sector 1 is bytes 512 to 1023. There is no range
  // check, so the image must hold at least (n + 1) * 512 bytes.
  static Bytes Sector(const Bytes& image, u32 n) {
    return Bytes(image.begin() + n * 512, image.begin() + (n + 1) * 512);
  }
  // The stream is a temporary, so the text is flushed and the file closed before the next
  // statement looks at it. An existing file is replaced.
  void WriteText(const std::string& relative, const char* text) {
    fs::create_directories(fs::path(DataPath(relative)).parent_path());
    std::ofstream(DataPath(relative)) << text;
  }
  // A missing file reads as an empty string, so a test that a file is gone has to use fs::exists.
  std::string ReadText(const std::string& relative) {
    std::ifstream in(DataPath(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(DrivesTest, DriveNumbersFollowTheKindAndTheUsbStickCount) {
  // The start-up state: a floppy, no USB sticks, the sector buffer attached.
  InitDriveState();
  EXPECT_NE(DriveState.sectorBuffer, nullptr);
  EXPECT_EQ(DriveState.floppyPresent, 1);
  EXPECT_EQ(DriveState.usbStickCount, 0);
  struct Case {
    u8 usbSticks;
    char hardDisk, floppy, usbA, usbB;
  };
  // Numbers start at 1 for A, hence the 0x40: drive 6 gives 0x46, 'F'. With exactly one stick both
  // USB kinds mean E; with none or two, USB A is F and USB B is E.
  for (const Case c :
       {Case{0, 'C', 'A', 'F', 'E'}, Case{1, 'C', 'A', 'E', 'E'}, Case{2, 'C', 'A', 'F', 'E'}}) {
    DriveState.usbStickCount = c.usbSticks;
    EXPECT_EQ(GetDriveNumber(kDriveHardDisk) + 0x40, c.hardDisk);
    EXPECT_EQ(GetDriveNumber(kDriveFloppy) + 0x40, c.floppy);
    EXPECT_EQ(GetDriveNumber(kDriveUsbA) + 0x40, c.usbA) << int{c.usbSticks};
    EXPECT_EQ(GetDriveNumber(kDriveUsbB) + 0x40, c.usbB) << int{c.usbSticks};
  }
}

TEST_F(DrivesTest, UsbDrivesAreTheDriveFoldersTheOperatorAdds) {
  struct Case {
    const char* folders;
    u8 count;
    const char* usbA;
    const char* usbB;
  };
  // Folder E has to be there for any stick to count: F alone still gives 0, while E and F together
  // give 2.
  for (const Case c : {Case{"", 0, "USB-A-Stick", "USB-B-Stick"}, Case{"F", 0, "USB-A-Stick", "USB-B-Stick"},
                       Case{"E", 1, "USB-Stick", "USB-Stick"}, Case{"EF", 2, "USB-A-Stick", "USB-B-Stick"}}) {
    SCOPED_TRACE(c.folders);
    // Folders of the previous case would otherwise be counted again.
    fs::remove_all(DataPath("E"));
    fs::remove_all(DataPath("F"));
    for (const char* f = c.folders; *f != 0; ++f) fs::create_directories(DataPath(std::string(1, *f)));
    InitDriveState();
    EXPECT_EQ(DriveState.usbStickCount, c.count);
    EXPECT_STREQ(GetDriveKindName(kDriveUsbA), c.usbA);
    EXPECT_STREQ(GetDriveKindName(kDriveUsbB), c.usbB);
    EXPECT_EQ(IsDriveOffered(kDriveUsbA), c.count >= 1);
    // With one stick both kinds name the same drive E, so only USB A is offered and the stick is
    // not listed twice.
    EXPECT_EQ(IsDriveOffered(kDriveUsbB), c.count == 2);
  }
  EXPECT_STREQ(GetDriveKindName(kDriveHardDisk), "Hard Disk");
  EXPECT_STREQ(GetDriveKindName(kDriveFloppy), "Floppy Disk");
}

TEST_F(DrivesTest, OnlyShortNamesAreTheConsolesNames) {
  struct Case {
    const char* name;
    const char* shortName;  // null: no 8.3 name
  };
  // The limits are eight characters and three: LONGNAME1 has nine, ZNXX four. The extension may be
  // left out together with its dot, but a dot with nothing after it is refused.
  for (const Case c : {Case{"DEMO.ZN", "DEMO.ZN"}, Case{"demo.zn", "DEMO.ZN"}, Case{"README", "README"},
                       Case{"NEW_000.TXT", "NEW_000.TXT"}, Case{"A#B$.Z~", "A#B$.Z~"},
                       Case{"LONGNAME1.ZN", nullptr}, Case{"SHOW.ZNXX", nullptr}, Case{".ZN", nullptr},
                       Case{"SHOW.", nullptr}, Case{"A B.ZN", nullptr}, Case{"A.B.C", nullptr},
                       Case{"", nullptr}, Case{"SH*W.ZN", nullptr}, Case{"SH\\W.ZN", nullptr}}) {
    std::string shortName;
    EXPECT_EQ(IsShortName(c.name, shortName), c.shortName != nullptr) << c.name;
    if (c.shortName != nullptr) {
      EXPECT_EQ(shortName, c.shortName) << c.name;
    }
  }
}

TEST_F(DrivesTest, ThePathFieldsRefuseWhatDoesNotFit) {
  std::string path = "C:SHOWS\\";
  EXPECT_TRUE(AppendPathField(path, "FOLDER00\\", 60));
  EXPECT_EQ(path, "C:SHOWS\\FOLDER00\\");
  // The path holds 8 + 9 = 17 characters by now; 43 more make 60, which need 61 bytes with the
  // closing zero.
  EXPECT_FALSE(AppendPathField(path, std::string(43, 'X'), 60)) << "no room for the zero";
  EXPECT_EQ(path, "C:SHOWS\\FOLDER00\\") << "never cut";
  EXPECT_EQ(g_Messages.current, kMsgPathTooLong);
}

TEST_F(DrivesTest, TheWriteProbeNeverFormatsTheDisk) {
  InitDriveState();
  // No image: no disk.
  EXPECT_FALSE(IsFloppyPresent());
  EXPECT_EQ(ProbeFloppy(), FloppyState::kNoDisk);
  EXPECT_FALSE(DriveReadyForWriting(kDriveFloppy));
  EXPECT_EQ(g_Messages.current, kMsgNoFloppyDisk);
  EXPECT_FALSE(DriveReadyForReading(kDriveFloppy));

  // A blank, unformatted disk reads and writes back what it holds: unchanged, unformatted.
  ASSERT_TRUE(CreateBlankFloppyImage());
  Bytes image = Image();
  image[600] = 0x5A;  // sector 1 holds something of its own
  std::ofstream(FloppyImagePath(), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  EXPECT_TRUE(IsFloppyPresent());
  EXPECT_EQ(ProbeFloppy(), FloppyState::kWritable);
  EXPECT_FALSE(IsFloppyWriteProtected());
  EXPECT_TRUE(DriveReadyForWriting(kDriveFloppy));
  EXPECT_EQ(Image(), image);

  // The write-protect tab.
  ASSERT_EQ(chmod(FloppyImagePath().c_str(), 0444), 0);
  // Mode 0444 on the image file plays the part of the tab. Reading must still work, so only the
  // write check fails.
  EXPECT_EQ(ProbeFloppy(), FloppyState::kWriteProtected);
  EXPECT_TRUE(IsFloppyWriteProtected());
  EXPECT_FALSE(DriveReadyForWriting(kDriveFloppy));
  EXPECT_EQ(g_Messages.current, kMsgWriteProtected);
  EXPECT_TRUE(DriveReadyForReading(kDriveFloppy));
  EXPECT_EQ(Image(), image);
}

TEST_F(DrivesTest, FormattingWritesTheSystemAreaOfAnEmptyDosDisk) {
  InitDriveState();
  ASSERT_TRUE(CreateBlankFloppyImage());
  ASSERT_EQ(FormatFloppy(), 0);
  const Bytes image = Image();
  const Bytes boot = Sector(image, 0);
  EXPECT_EQ(std::string(boot.begin() + 3, boot.begin() + 11), "ZN V1.00");
  EXPECT_EQ(boot[0], 0xEB);
  EXPECT_EQ(LoadLE16(boot.data() + 11), 512);
  // 2880 sectors of 512 bytes make the 1,474,560 bytes of a 1.44 MB disk.
  EXPECT_EQ(LoadLE16(boot.data() + 19), 2880);
  EXPECT_EQ(boot[21], 0xF0);
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);
  // The first three bytes are the two reserved 12-bit entries, beginning with the same media byte
  // 0xF0 as boot[21]. Every other entry is zero, meaning free.
  Bytes fat(512, 0);
  fat[0] = 0xF0;
  fat[1] = 0xFF;
  fat[2] = 0xFF;
  EXPECT_EQ(Sector(image, 1), fat);
  // Each table copy takes nine sectors, so the second starts at 1 + 9 = 10. The root directory
  // follows in sectors 19 to 32, which puts the data area at 33.
  EXPECT_EQ(Sector(image, 10), fat);
  for (u32 n : {2u, 9u, 11u, 32u}) EXPECT_EQ(Sector(image, n), Bytes(512, 0)) << n;
  // The data area keeps what the track format left.
  EXPECT_EQ(Sector(image, 33), Bytes(512, kFloppyFormatFill));
  EXPECT_EQ(Sector(image, 2879), Bytes(512, kFloppyFormatFill));

  // A protected disk fails at its first track and keeps its contents.
  ASSERT_EQ(chmod(FloppyImagePath().c_str(), 0444), 0);
  EXPECT_EQ(FormatFloppy(), 1);
  EXPECT_EQ(Image(), image);
}

TEST_F(DrivesTest, AUsbDriveIsWritableWhenItsProbeFileComesAndGoes) {
  InitDriveState();
  EXPECT_EQ(IsDriveWriteProtected(kDriveUsbB), 1) << "no folder E: nothing can be created";
  EXPECT_FALSE(DriveReadyForWriting(kDriveUsbB));
  EXPECT_EQ(g_Messages.current, kMsgWriteProtected);
  fs::create_directories(DataPath("E"));
  // The stick count is still 0 here, and with 0 sticks USB B is drive E. The new folder is enough,
  // without another InitDriveState().
  EXPECT_EQ(IsDriveWriteProtected(kDriveUsbB), 0);
  EXPECT_TRUE(fs::is_empty(DataPath("E"))) << "the probe file is gone again";
  EXPECT_TRUE(DriveReadyForWriting(kDriveHardDisk));
}

TEST_F(DrivesTest, RenamingNeverReplacesAnEntry) {
  WriteText("C/SHOWS/GALA.ZN", "gala");
  WriteText("C/SHOWS/ARIA.ZN", "aria");
  EXPECT_EQ(RenameFile("C:SHOWS\\GALA.ZN", "C:SHOWS\\ARIA.ZN"), kRenameTargetExists);
  // A host file system that tells case apart would see aria.zn as a free name, so the layer has to
  // search for the entry itself.
  EXPECT_EQ(RenameFile("C:SHOWS\\GALA.ZN", "C:SHOWS\\aria.zn"), kRenameTargetExists)
      << "the names are found whatever their case";
  EXPECT_EQ(ReadText("C/SHOWS/GALA.ZN"), "gala");
  EXPECT_EQ(ReadText("C/SHOWS/ARIA.ZN"), "aria");
  EXPECT_EQ(RenameFile("C:SHOWS\\GALA.ZN", "C:SHOWS\\OPERA.ZN"), 0);
  EXPECT_EQ(ReadText("C/SHOWS/OPERA.ZN"), "gala");
  EXPECT_FALSE(fs::exists(DataPath("C/SHOWS/GALA.ZN")));
  EXPECT_EQ(RenameFile("C:SHOWS\\GONE.ZN", "C:SHOWS\\NEW.ZN"), -1);
  fs::create_directories(DataPath("C/SHOWS/TOUR"));
  EXPECT_EQ(RemoveFolder("C:SHOWS\\TOUR"), 0);
  // The second removal fails because the first one really took the folder away.
  EXPECT_EQ(RemoveFolder("C:SHOWS\\TOUR"), -1);
}

}  // namespace
}  // namespace zn
