/*
 * Drives the floppy functions against an image file in a temporary data folder and compares their
 * status codes with the bytes that end up in the file. Most tests first create a blank image,
 * which is filled with zeros, so a stray write stands out as a nonzero byte. Reads, writes and
 * track formatting address the image by head, cylinder and sector. Refused requests must leave
 * both the caller's buffer and the image as they were, and a write that fails midway must put the
 * old sectors back.
 */
#include "platform/floppy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace zn {
namespace {

using test::FirstDifference;

using test::ReadText;
using test::TempFolder;

class FloppyTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDataRoot(tmp_.Path()); }
  void TearDown() override { ResetPaths(); }

  // Reads the file directly instead of through FloppyRead, so a mistake shared by reading and
  // writing cannot hide.
  std::string Image() const { return ReadText(FloppyImagePath()); }
  // A sector whose bytes tell where they were written and with which pattern.
  static std::vector<u8> Pattern(u8 count, u8 seed) {
    std::vector<u8> bytes(count * kFloppySectorSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(seed + i * 7);
    return bytes;
  }

  TempFolder tmp_;
};

TEST_F(FloppyTest, WithoutAUsableImageTheDriveIsNotReady) {
  // The 0x55 filling makes it visible if a refused read touches the buffer.
  std::vector<u8> buffer(kFloppySectorSize, 0x55);
  EXPECT_EQ(FloppyReset(), kDiskNotReady);
  EXPECT_EQ(FloppyRead(0, 0, 1, 1, buffer), kDiskNotReady);
  EXPECT_EQ(FloppyWrite(0, 0, 1, 1, buffer), kDiskNotReady);
  EXPECT_EQ(FloppySetMediaType(79, 18), kDiskNotReady);
  EXPECT_EQ(buffer, std::vector<u8>(kFloppySectorSize, 0x55));
  EXPECT_FALSE(FileExists(FloppyImagePath()));

  // A file of the wrong size is no disk either, and is not grown into one.
  test::WriteText(FloppyImagePath(), std::string(kFloppyImageSize - 1, 'x'));
  EXPECT_EQ(FloppyReset(), kDiskNotReady);
  EXPECT_EQ(FloppyWrite(0, 0, 1, 1, buffer), kDiskNotReady);
  EXPECT_EQ(Image().size(), kFloppyImageSize - 1);
}

TEST_F(FloppyTest, SectorsLandAtTheirChsOffsetAndReadBack) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  EXPECT_EQ(Image().size(), kFloppyImageSize);
  EXPECT_EQ(FloppyReset(), kDiskOk);

  struct Case {
    u8 head;
    u16 cylinder;
    u8 sector;
    u8 count;
    std::size_t offset;
  };
  // The offset is ((cylinder * 2 + head) * 18 + sector - 1) * 512, with sectors counted from 1.
  // Cylinder 40, head 1, sector 3 gives (81 * 18 + 2) * 512 = 747520, and 16 sectors from there
  // reach the track's end.
  const Case cases[] = {
      {0, 0, 1, 1, 0},
      {1, 0, 1, 1, 18 * 512},
      {0, 1, 1, 1, 36 * 512},
      {1, 79, 18, 1, kFloppyImageSize - 512},
      {1, 40, 3, 16, ((40 * 2 + 1) * 18 + 2) * 512},
      {0, 12, 1, 18, (12 * 2) * 18 * 512},
  };
  u8 seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "c" << c.cylinder << " h" << int(c.head) << " s" << int(c.sector));
    // A new seed for each case keeps bytes left by an earlier case from passing as this one's.
    const std::vector<u8> data = Pattern(c.count, seed++);
    ASSERT_EQ(FloppyWrite(c.head, c.cylinder, c.sector, c.count, data), kDiskOk);
    const std::string image = Image();
    ASSERT_EQ(image.size(), kFloppyImageSize);
    EXPECT_EQ(
        FirstDifference(image.substr(c.offset, data.size()), std::string(data.begin(), data.end())),
        -1);
    std::vector<u8> back(data.size());
    EXPECT_EQ(FloppyRead(c.head, c.cylinder, c.sector, c.count, back), kDiskOk);
    EXPECT_EQ(back, data);
  }
}

TEST_F(FloppyTest, RequestsOutsideTheDiskAreRefusedAndChangeNothing) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  struct Case {
    u8 head;
    u16 cylinder;
    u8 sector;
    u8 count;
    u8 status;
  };
  // Cylinders and sectors off the disk count as not found, while a missing head or a count of 0 is
  // a bad parameter. A run may not leave its track: two sectors from sector 18 do not continue on
  // the other head.
  const Case cases[] = {
      {0, 80, 1, 1, kDiskSectorNotFound},  {0, 1023, 1, 1, kDiskSectorNotFound},
      {0, 0, 0, 1, kDiskSectorNotFound},   {0, 0, 19, 1, kDiskSectorNotFound},
      {0, 0, 18, 2, kDiskSectorNotFound},  {0, 0, 1, 19, kDiskSectorNotFound},
      {0, 0, 2, 255, kDiskSectorNotFound}, {2, 0, 1, 1, kDiskBadParameter},
      {255, 0, 1, 1, kDiskBadParameter},   {0, 0, 1, 0, kDiskBadParameter},
  };
  // Large enough for the biggest count in the table, so a short buffer cannot be the reason for a
  // refusal.
  std::vector<u8> data = Pattern(255, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "c" << c.cylinder << " h" << int(c.head) << " s"
                                    << int(c.sector) << " n" << int(c.count));
    std::vector<u8> back(data.size(), 0x55);
    EXPECT_EQ(FloppyRead(c.head, c.cylinder, c.sector, c.count, back), c.status);
    EXPECT_EQ(back, std::vector<u8>(data.size(), 0x55));
    EXPECT_EQ(FloppyWrite(c.head, c.cylinder, c.sector, c.count, data), c.status);
  }
  EXPECT_EQ(FirstDifference(Image(), std::string(kFloppyImageSize, '\0')), -1);

  // A buffer shorter than the run moves nothing.
  std::vector<u8> small(kFloppySectorSize);
  EXPECT_EQ(FloppyRead(0, 0, 1, 2, small), kDiskBadParameter);
  EXPECT_EQ(FloppyWrite(0, 0, 1, 2, small), kDiskBadParameter);
  EXPECT_EQ(FirstDifference(Image(), std::string(kFloppyImageSize, '\0')), -1);
}

TEST_F(FloppyTest, AnImageWithoutWritePermissionIsWriteProtected) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  ASSERT_EQ(chmod(FloppyImagePath().c_str(), 0444), 0);
  const std::vector<u8> data = Pattern(1, 3);
  std::vector<u8> entries;
  // Each entry has four bytes: cylinder, head, sector and a size code, where 2 stands for 512
  // bytes.
  for (u8 s = 1; s <= 18; ++s) entries.insert(entries.end(), {0, 0, s, 2});
  EXPECT_EQ(FloppyWrite(0, 0, 1, 1, data), kDiskWriteProtected);
  EXPECT_EQ(FloppyFormatTrack(0, 0, 18, entries), kDiskWriteProtected);
  std::vector<u8> back(kFloppySectorSize, 0x55);
  EXPECT_EQ(FloppyRead(0, 0, 1, 1, back), kDiskOk);
  EXPECT_EQ(back, std::vector<u8>(kFloppySectorSize, 0));
  EXPECT_EQ(FirstDifference(Image(), std::string(kFloppyImageSize, '\0')), -1);
}

TEST_F(FloppyTest, AWriteThatFailsPartWayLeavesTheOldSectors) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  const std::vector<u8> old = Pattern(18, 5);
  ASSERT_EQ(FloppyWrite(1, 0, 1, 18, old), kDiskOk);
  const std::string before = Image();
  {
    // The host refuses bytes past the middle of track (0, 1), as a full disk would.
    test::ScopedFileSizeLimit limit((18 + 9) * kFloppySectorSize);
    // The track starts at byte 9216 and the limit lies at 27 * 512 = 13824, so nine sectors fit
    // and the other nine fail. The first nine may already be overwritten by then and must hold the
    // old pattern again afterwards.
    EXPECT_EQ(FloppyWrite(1, 0, 1, 18, Pattern(18, 77)), kDiskControllerFailure);
  }
  EXPECT_EQ(FirstDifference(Image(), before), -1);
}

TEST_F(FloppyTest, FormatFillsExactlyItsTrack) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  // Interleaved on purpose: any order of sectors 1-18 is one valid track.
  std::vector<u8> entries;
  // 5 and 18 have no common factor, so the steps 1, 6, 11, 16, 3 and so on reach each sector
  // exactly once.
  for (u8 i = 0; i < 18; ++i)
    entries.insert(entries.end(), {5, 1, static_cast<u8>((i * 5) % 18 + 1), 2});
  // The call takes the head before the cylinder, while the entries hold the cylinder first: 1, 5
  // here against 5, 1 above.
  EXPECT_EQ(FloppyFormatTrack(1, 5, 18, entries), kDiskOk);
  const std::string image = Image();
  const std::size_t start = (5 * 2 + 1) * kFloppyTrackSize;
  EXPECT_EQ(FirstDifference(image.substr(0, start), std::string(start, '\0')), -1);
  EXPECT_EQ(
      FirstDifference(image.substr(start, kFloppyTrackSize), std::string(kFloppyTrackSize, '\xF6')),
      -1);
  EXPECT_EQ(FirstDifference(image.substr(start + kFloppyTrackSize),
                            std::string(kFloppyImageSize - start - kFloppyTrackSize, '\0')),
            -1);
}

TEST_F(FloppyTest, FormatRefusesEntriesTheImageCannotHold) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  auto track = [] {
    std::vector<u8> entries;
    for (u8 s = 1; s <= 18; ++s) entries.insert(entries.end(), {3, 0, s, 2});
    return entries;
  };
  struct Case {
    const char* what;
    std::size_t index;  // byte of the entries changed
    u8 value;
  };
  // An index is 4 * entry + field. For the repeated sector, 4 * 1 + 2 is the sector byte of the
  // second entry; setting it to 1 repeats the first entry and leaves sector 2 out.
  const Case cases[] = {
      {"other cylinder", 4 * 7 + 0, 4}, {"other head", 4 * 2 + 1, 1},
      {"sector 0", 4 * 3 + 2, 0},       {"sector 19", 4 * 17 + 2, 19},
      {"sector twice", 4 * 1 + 2, 1},   {"1024-byte sectors", 4 * 5 + 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> entries = track();
    entries[c.index] = c.value;
    EXPECT_EQ(FloppyFormatTrack(0, 3, 18, entries), kDiskBadParameter);
  }
  const std::vector<u8> good = track();
  EXPECT_EQ(FloppyFormatTrack(0, 3, 17, good), kDiskBadParameter);
  // 18 entries of four bytes make 72, so this list is one byte short.
  EXPECT_EQ(FloppyFormatTrack(0, 3, 18, std::span(good).first(71)), kDiskBadParameter);
  EXPECT_EQ(FloppyFormatTrack(2, 3, 18, good), kDiskBadParameter);
  // The entries name cylinder 3, yet the answer is not the bad parameter of a mismatch: a cylinder
  // off the disk takes precedence.
  EXPECT_EQ(FloppyFormatTrack(0, 80, 18, good), kDiskSectorNotFound);
  EXPECT_EQ(FirstDifference(Image(), std::string(kFloppyImageSize, '\0')), -1);
  EXPECT_EQ(FloppyFormatTrack(0, 3, 18, good), kDiskOk);
}

TEST_F(FloppyTest, OnlyTheHighDensityMediaTypeIsOffered) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  // The first argument is the highest cylinder number, 79 for 80 cylinders, and the second the
  // sectors per track.
  EXPECT_EQ(FloppySetMediaType(79, 18), kDiskOk);
  EXPECT_EQ(FloppySetMediaType(79, 9), kDiskMediaNotSupported);
  EXPECT_EQ(FloppySetMediaType(39, 18), kDiskMediaNotSupported);
}

}  // namespace
}  // namespace zn
