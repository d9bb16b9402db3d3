/*
 * Checks the life of the device cache's working file and, separately, the position test offsets.
 * InitDeviceSlots with 0 builds the slots and writes the file, and with 2 it reads the file back;
 * SaveDeviceCacheFile writes the slots in memory, but only after a successful load. The cache and
 * its loaded state are global, so ResetLibraryServices stands in for a restart between the steps.
 * Failures are told apart by the text of DeviceCacheFailureMessage.
 */
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/events.h"
#include "library/library_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class DeviceCacheTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    path_ = DataPath("TEMP/wQteKorvoZel.dev");
  }
  // A missing file and an empty one both give 0, so callers that must tell them apart also check
  // that the file exists.
  std::uintmax_t FileSize() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    return error ? 0 : size;
  }
  void WriteFile(std::size_t size, u8 fill) const {
    std::filesystem::create_directories(DataPath("TEMP"));
    std::ofstream(path_, std::ios::binary) << std::string(size, static_cast<char>(fill));
  }
  // A recognisable slot 1, as the Devices screen would leave it.
  static void FillSlot1() {
    const u32 slot = DeviceSlotOffset(1);
    // The cache begins with a table of 13-byte names, so offset 13 is slot 1's entry. The slot
    // itself holds the same name again.
    std::memcpy(g_DeviceCache.bytes + 13, "EKT-20--.KDK", 12);
    std::memcpy(g_DeviceCache.bytes + slot + kDeviceSlotFileName, "EKT-20--.KDK", 12);
    g_DeviceCache.bytes[slot + kDeviceSlotCommandCount] = 44;
    // With a count of 44 the last command has index 43; filling that one shows that the whole
    // command table is saved.
    std::memcpy(g_DeviceCache.bytes + slot + kDeviceSlotCommands + 43 * kDeviceCommandSize,
                "2 diapo 12", 10);
    // A marker in the very last byte makes a file cut short by even one byte fail the comparison.
    g_DeviceCache.bytes[kDeviceCacheSize - 1] = 0x5a;  // the last slot's reserved word
  }

  std::string path_;
};

TEST_F(DeviceCacheTest, AFreshStartWritesTheWorkingFileAndAContinueReadsItBack) {
  ASSERT_TRUE(InitDeviceSlots(0, nullptr));
  EXPECT_TRUE(DeviceCacheLoaded());
  EXPECT_EQ(FileSize(), kDeviceCacheSize);

  FillSlot1();
  u8 saved[kDeviceCacheSize];
  std::memcpy(saved, g_DeviceCache.bytes, kDeviceCacheSize);
  ASSERT_TRUE(SaveDeviceCacheFile());

  ResetLibraryServices();  // a new run
  EXPECT_FALSE(DeviceCacheLoaded());
  ASSERT_TRUE(InitDeviceSlots(2, nullptr));
  EXPECT_TRUE(DeviceCacheLoaded());
  EXPECT_EQ(std::memcmp(saved, g_DeviceCache.bytes, kDeviceCacheSize), 0);
  EXPECT_STREQ(DeviceCacheFailureMessage(), "");
}

TEST_F(DeviceCacheTest, AMissingOrWrongSizedFileFailsAndIsNeverOverwritten) {
  struct Case {
    bool exists;
    std::size_t size;
    const char* message;
  };
  for (const Case c : {Case{false, 0, "Error: DEVICE open\n"},
                       Case{true, kDeviceCacheSize - 1, "Error: DEVICE read\n"},
                       Case{true, kDeviceCacheSize + 1, "Error: DEVICE read\n"},
                       Case{true, 0, "Error: DEVICE read\n"}}) {
    ResetLibraryServices();
    std::filesystem::remove(path_);
    if (c.exists) WriteFile(c.size, 0x11);
    // The marker differs from the 0x11 that fills the file, so a read that copied bytes before
    // checking the size would show.
    g_DeviceCache.bytes[100] = 0x77;

    EXPECT_FALSE(InitDeviceSlots(2, nullptr)) << c.size;
    EXPECT_STREQ(DeviceCacheFailureMessage(), c.message);
    EXPECT_FALSE(DeviceCacheLoaded());
    EXPECT_EQ(g_DeviceCache.bytes[100], 0x77) << "a failed read changed the slots";

    // The exit saves only a cache that was loaded: the file on disk stays as it is.
    EXPECT_TRUE(SaveDeviceCacheFile());
    EXPECT_EQ(std::filesystem::exists(path_), c.exists);
    if (c.exists) {
      EXPECT_EQ(FileSize(), c.size);
    }
  }
}

TEST_F(DeviceCacheTest, AWorkingFileThatCannotBeWrittenIsAWriteFailure) {
  // A plain file where the TEMP folder belongs.
  std::ofstream(DataPath("TEMP")) << "x";
  EXPECT_FALSE(InitDeviceSlots(0, nullptr));
  EXPECT_STREQ(DeviceCacheFailureMessage(), "Error: DEVICE write\n");
}

TEST_F(DeviceCacheTest, PositionTestTurnsAccumulateClampedAndRebuildTheOutput) {
  AddPositionTestTurn(1, 100);
  // One turn is 256 units: 100 turns give 25,600. Another 200 would make 76,800, which is held at
  // 65,535.
  EXPECT_EQ(FixturePositionTest.offsets[1], 25'600);
  AddPositionTestTurn(1, 200);
  EXPECT_EQ(FixturePositionTest.offsets[1], 65'535);
  // Multiplied by 256, this count no longer fits 32 bits, yet the offset must stop at the negative
  // limit and not wrap.
  AddPositionTestTurn(2, -0x7fffffff);
  EXPECT_EQ(FixturePositionTest.offsets[2], -65'535);
  AddPositionTestTurn(3, 5);  // no such axis
  EXPECT_EQ(FixturePositionTest.offsets[0], 0);

  Event e;
  ASSERT_TRUE(TakeEvent(InputQueue, e));
  EXPECT_EQ(e.code, kRebuildMixEvent);
  EXPECT_FALSE(TakeEvent(InputQueue, e)) << "the rebuilds should merge into one";
}

}  // namespace
}  // namespace zn
