#include "storage/storage_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class DrivesTest : public test::ConsoleFixture {};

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
  for (const Case c :
       {Case{0, 'C', 'A', 'F', 'E'}, Case{1, 'C', 'A', 'E', 'E'}, Case{2, 'C', 'A', 'F', 'E'}}) {
    DriveState.usbStickCount = c.usbSticks;
    EXPECT_EQ(GetDriveNumber(kDriveHardDisk) + 0x40, c.hardDisk);
    EXPECT_EQ(GetDriveNumber(kDriveFloppy) + 0x40, c.floppy);
    EXPECT_EQ(GetDriveNumber(kDriveUsbA) + 0x40, c.usbA) << int{c.usbSticks};
    EXPECT_EQ(GetDriveNumber(kDriveUsbB) + 0x40, c.usbB) << int{c.usbSticks};
  }
}

}  // namespace
}  // namespace zn
