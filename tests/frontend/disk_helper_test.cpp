/*
 * Checks a disk service at three levels: the byte layout of requests and replies, the result of
 * whole commands, and the bytes left in the floppy image file. The codec tests compare against
 * fixed byte tables and need no files. The fixture tests send commands through RunDiskHelper,
 * which takes command, drive, head, cylinder, sector, count and a buffer that supplies or receives
 * the data. Their shared state is the image file at FloppyImagePath, so CreateBlankFloppyImage has
 * to come before any command that is expected to succeed.
 */
#include "frontend/disk_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/floppy.h"
#include "support/console_fixture.h"
#include "support/test_files.h"

namespace zn {
namespace {

using test::FirstDifference;

using Bytes = std::vector<u8>;

// Fills whole sectors with a repeatable pattern: byte i is the seed XORed with the low byte of i *
// 13. Seed 0x5A starts 0x5A, 0x57, 0x40. Since 13 is odd, the pattern repeats only after 256
// bytes, so a shift by fewer bytes shows up in a comparison.
Bytes Sectors(u8 count, u8 seed) {
  Bytes bytes(count * kFloppySectorSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(seed ^ (i * 13));
  return bytes;
}

// Takes head by value and appends to that copy, so a header constant can be reused for several
// requests.
Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The format data of one track: 18 entries {cylinder, head, sector, size code 2}, padded to
// the request's count x 512 bytes.
Bytes FormatData(u8 cylinder, u8 head) {
  // The 18 entries fill the first 72 of 9,216 bytes and the rest stays zero. Sector numbers start
  // at 1, hence s + 1 below.
  Bytes bytes(18 * kFloppySectorSize, 0);
  for (u8 s = 0; s < 18; ++s) {
    bytes[s * 4 + 0] = cylinder;
    bytes[s * 4 + 1] = head;
    bytes[s * 4 + 2] = static_cast<u8>(s + 1);
    bytes[s * 4 + 3] = 2;
  }
  return bytes;
}

// The high byte holds cylinder bits 0 to 7, the top two bits of the low byte hold cylinder bits 8
// and 9, and the low six bits hold the sector. Cylinder 300 is 0x12C, so with sector 5 the bytes
// are 0x2C and 0x40 | 5, giving 0x2C45.
TEST(DiskRequestCodec, CylinderSectorWordCarriesTenCylinderBits) {
  struct Case {
    u16 cylinder;
    u8 sector;
    u16 word;
  };
  const Case cases[] = {
      {0, 1, 0x0001},   {79, 1, 0x4F01},  {79, 18, 0x4F12},   {300, 5, 0x2C45},
      {256, 1, 0x0041}, {512, 0, 0x0080}, {1023, 63, 0xFFFF}, {0x2AA, 0x15, 0xAA95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cylinder << "/" << int(c.sector));
    u16 word = 0;
    ASSERT_TRUE(PackCylinderSector(c.cylinder, c.sector, word));
    EXPECT_EQ(word, c.word);
    u16 cylinder = 0;
    u8 sector = 0;
    UnpackCylinderSector(c.word, cylinder, sector);
    EXPECT_EQ(cylinder, c.cylinder);
    EXPECT_EQ(sector, c.sector);
  }
  u16 word = 0x1234;
  // Cylinder 1024 needs an eleventh bit and sector 64 a seventh; packing has to fail instead of
  // spilling into the neighbouring field.
  EXPECT_FALSE(PackCylinderSector(1024, 1, word));
  EXPECT_FALSE(PackCylinderSector(0, 64, word));
}

// The six header bytes are count, command, the cylinder and sector word with its low byte first,
// drive, head. The initializers list command, count, cylinder, sector, head, drive, so head and
// drive swap places between the two columns. Only write and format append data here.
TEST(DiskRequestCodec, RequestsEncodeAndDecodeByteForByte) {
  struct Case {
    const char* what;
    DiskRequest request;
    Bytes bytes;
  };
  const Bytes write = Sectors(1, 0x5A);
  const Bytes format = FormatData(7, 1);
  const Case cases[] = {
      {"read 18 sectors of c79 h1", {2, 18, 79, 1, 1, 0, {}}, {0x12, 0x02, 0x01, 0x4F, 0x00, 0x01}},
      {"reset", {0, 0, 0, 0, 0, 0, {}}, {0, 0, 0, 0, 0, 0}},
      {"media type", {24, 0, 79, 18, 0, 0, {}}, {0x00, 0x18, 0x12, 0x4F, 0x00, 0x00}},
      {"cylinder 300 drive 1", {2, 1, 300, 5, 0, 1, {}}, {0x01, 0x02, 0x45, 0x2C, 0x01, 0x00}},
      {"write", {3, 1, 2, 9, 1, 0, write}, Concat({0x01, 0x03, 0x09, 0x02, 0x00, 0x01}, write)},
      {"format", {5, 18, 7, 1, 1, 0, format}, Concat({0x12, 0x05, 0x01, 0x07, 0x00, 0x01}, format)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes encoded;
    ASSERT_TRUE(EncodeDiskRequest(c.request, encoded));
    EXPECT_EQ(encoded, c.bytes);
    DiskRequest decoded;
    // Decodes the table's bytes and not the encoder's output, so an identical mistake in both
    // directions cannot cancel out.
    ASSERT_TRUE(DecodeDiskRequest(c.bytes, decoded));
    EXPECT_EQ(decoded.command, c.request.command);
    EXPECT_EQ(decoded.count, c.request.count);
    EXPECT_EQ(decoded.cylinder, c.request.cylinder);
    EXPECT_EQ(decoded.sector, c.request.sector);
    EXPECT_EQ(decoded.head, c.request.head);
    EXPECT_EQ(decoded.drive, c.request.drive);
    EXPECT_EQ(decoded.data, c.request.data);
  }
}

// The length must match the header exactly: six bytes for a read, six plus count sectors for a
// write.
TEST(DiskRequestCodec, RequestsOfTheWrongLengthAreRefused) {
  const Bytes readHeader = {0x01, 0x02, 0x01, 0x00, 0x00, 0x00};
  const Bytes writeHeader = {0x02, 0x03, 0x01, 0x00, 0x00, 0x00};
  const Bytes cases[] = {
      {},
      {0x01, 0x02, 0x01, 0x00, 0x00},      // a header cut short
      Concat(readHeader, {0}),             // a read carries no data
      Concat(writeHeader, Sectors(1, 1)),  // one sector where two were announced
      Concat(writeHeader, Sectors(3, 1)),  // and three
  };
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    DiskRequest decoded;
    // A value other than zero shows that a failed decode clears the request and does not merely
    // leave it alone.
    decoded.command = 99;
    EXPECT_FALSE(DecodeDiskRequest(bytes, decoded));
    EXPECT_EQ(decoded.command, 0);
    EXPECT_TRUE(decoded.data.empty());
  }
  DiskRequest decoded;
  // The same write header passes once its two announced sectors follow.
  EXPECT_TRUE(DecodeDiskRequest(Concat(writeHeader, Sectors(2, 1)), decoded));

  // Starts filled so that the refused encode is seen to empty it. The refusals are, in order, a
  // read with data, a write of two sectors holding one, a cylinder over ten bits and a sector over
  // six.
  Bytes out = {1, 2, 3};
  EXPECT_FALSE(EncodeDiskRequest({2, 1, 0, 1, 0, 0, Sectors(1, 0)}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(EncodeDiskRequest({3, 2, 0, 1, 0, 0, Sectors(1, 0)}, out));
  EXPECT_FALSE(EncodeDiskRequest({2, 1, 1024, 1, 0, 0, {}}, out));
  EXPECT_FALSE(EncodeDiskRequest({2, 1, 0, 64, 0, 0, {}}, out));
}

// A reply is the transferred count, then the status, then the data of a read. It does not name its
// command, so both codec directions are given the command and count to know how much data belongs
// to it. A failed read of two has transferred 0 but still carries 1,024 bytes.
TEST(DiskReplyCodec, RepliesEncodeAndDecodeByteForByte) {
  const Bytes sectors = Sectors(2, 0x33);
  struct Case {
    const char* what;
    u8 command;
    u8 count;
    DiskReply reply;
    Bytes bytes;
  };
  const Case cases[] = {
      {"read of two", 2, 2, {0, 2, sectors}, Concat({0x02, 0x00}, sectors)},
      {"failed read still carries its sectors",
       2,
       2,
       {4, 0, sectors},
       Concat({0x00, 0x04}, sectors)},
      {"write", 3, 1, {0, 1, {}}, {0x01, 0x00}},
      {"not ready", 0, 0, {0x80, 0, {}}, {0x00, 0x80}},
      {"format", 5, 18, {3, 0, {}}, {0x00, 0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes encoded;
    ASSERT_TRUE(EncodeDiskReply(c.reply, c.command, c.count, encoded));
    EXPECT_EQ(encoded, c.bytes);
    DiskReply decoded;
    ASSERT_TRUE(DecodeDiskReply(c.bytes, c.command, c.count, decoded));
    EXPECT_EQ(decoded.status, c.reply.status);
    EXPECT_EQ(decoded.transferred, c.reply.transferred);
    EXPECT_EQ(decoded.data, c.reply.data);
  }
  DiskReply decoded;
  // Refused for length: a reply without its status byte, a read of two with one sector, and a
  // write reply with a trailing byte.
  EXPECT_FALSE(DecodeDiskReply(Bytes{0x00}, 0, 0, decoded));
  EXPECT_FALSE(DecodeDiskReply(Concat({0x02, 0x00}, Sectors(1, 0)), 2, 2, decoded));
  EXPECT_FALSE(DecodeDiskReply(Bytes{0x01, 0x00, 0x00}, 3, 1, decoded));
  Bytes out;
  // Encoding applies the same rule: a read of one sector needs its 512 bytes.
  EXPECT_FALSE(EncodeDiskReply({0, 1, {}}, 2, 1, out));
}

class DiskHelperTest : public test::ConsoleFixture {
 protected:
  // Reads the file afresh on each call, so a test sees what a command really stored.
  std::string Image() const { return test::ReadText(FloppyImagePath()); }
};

TEST_F(DiskHelperTest, TheImageLivesInTheDataRoot) {
  EXPECT_EQ(FloppyImagePath(), DataPath("A.img"));
}

TEST_F(DiskHelperTest, WithoutAnImageEveryCommandAnswersNotReady) {
  // The fill of 0x55 makes any stray write into the caller's buffer visible, even one of zeros.
  Bytes buffer(18 * kFloppySectorSize, 0x55);
  const Bytes untouched = buffer;
  EXPECT_EQ(RunDiskHelper(kDiskReset, 0, 0, 0, 0, 0, buffer), kDiskNotReady);
  EXPECT_EQ(RunDiskHelper(kDiskRead, 0, 0, 0, 1, 1, buffer), kDiskNotReady);
  EXPECT_EQ(RunDiskHelper(kDiskWrite, 0, 0, 0, 1, 1, buffer), kDiskNotReady);
  Bytes format = FormatData(0, 0);
  EXPECT_EQ(RunDiskHelper(kDiskFormatTrack, 0, 0, 0, 1, 18, format), kDiskNotReady);
  EXPECT_EQ(RunDiskHelper(kDiskSetMediaType, 0, 0, 79, 18, 0, {}), kDiskNotReady);
  EXPECT_EQ(buffer, untouched);
  // A refused command, write and format included, must not create the image as a side effect.
  EXPECT_FALSE(FileExists(FloppyImagePath()));
}

TEST_F(DiskHelperTest, ReadsWritesAndFormatsThroughTheImage) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  EXPECT_EQ(RunDiskHelper(kDiskReset, 0, 0, 0, 0, 0, {}), kDiskOk);
  EXPECT_EQ(RunDiskHelper(kDiskSetMediaType, 0, 0, 79, 18, 0, {}), kDiskOk);

  // Works on the last track, where an offset error would run past the end of the image or land on
  // another track.
  Bytes format = FormatData(79, 1);
  EXPECT_EQ(RunDiskHelper(kDiskFormatTrack, 0, 1, 79, 1, 18, format), kDiskOk);
  Bytes track(18 * kFloppySectorSize);
  EXPECT_EQ(RunDiskHelper(kDiskRead, 0, 1, 79, 1, 18, track), kDiskOk);
  EXPECT_EQ(track, Bytes(track.size(), kFloppyFormatFill));

  Bytes sector = Sectors(1, 0xC3);
  EXPECT_EQ(RunDiskHelper(kDiskWrite, 0, 1, 79, 18, 1, sector), kDiskOk);
  // Cylinder 79, head 1, sector 18 is sector (79 * 2 + 1) * 18 + 17 = 2879 counting from 0, the
  // last of 2,880, so its bytes are the final 512 of the file. A result of -1 means no difference.
  EXPECT_EQ(FirstDifference(Image().substr(kFloppyImageSize - 512),
                            std::string(sector.begin(), sector.end())),
            -1);
  Bytes back(kFloppySectorSize);
  EXPECT_EQ(RunDiskHelper(kDiskRead, 0, 1, 79, 18, 1, back), kDiskOk);
  EXPECT_EQ(back, sector);

  // A request served directly gives the same bytes, with the sectors counted.
  DiskRequest read{kDiskRead, 1, 79, 18, 1, 0, {}};
  const DiskReply reply = ServeDiskRequest(read);
  EXPECT_EQ(reply.status, kDiskOk);
  EXPECT_EQ(reply.transferred, 1);
  EXPECT_EQ(reply.data, sector);
}

TEST_F(DiskHelperTest, BadRequestsAreRefusedBeforeTheImageChanges) {
  ASSERT_TRUE(CreateBlankFloppyImage());
  struct Case {
    const char* what;
    u8 command;
    u8 drive;
    u8 head;
    u16 cylinder;
    u8 sector;
    u8 count;
    std::size_t bufferSize;
    u8 status;
  };
  // The status depends on the kind of error. Cylinder 80 fits the request word but is not on the
  // disk, so the sector is not found; cylinder 1024 cannot be encoded at all and is a bad
  // parameter. Sectors 17 to 19 run past the 18 of a track, and two sectors need 1,024 bytes, one
  // more than the short buffer has.
  const Case cases[] = {
      {"drive B", kDiskWrite, 1, 0, 0, 1, 1, 512, kDiskNotReady},
      {"hard disk", kDiskWrite, 0x80, 0, 0, 1, 1, 512, kDiskNotReady},
      {"unknown command", 8, 0, 0, 0, 1, 1, 512, kDiskBadParameter},
      {"verify is not served", 4, 0, 0, 0, 1, 1, 512, kDiskBadParameter},
      {"cylinder 80", kDiskWrite, 0, 0, 80, 1, 1, 512, kDiskSectorNotFound},
      {"cylinder beyond the word", kDiskWrite, 0, 0, 1024, 1, 1, 512, kDiskBadParameter},
      {"sector beyond the word", kDiskWrite, 0, 0, 0, 64, 1, 512, kDiskBadParameter},
      {"sector 0", kDiskWrite, 0, 0, 0, 0, 1, 512, kDiskSectorNotFound},
      {"past the track", kDiskWrite, 0, 0, 0, 17, 3, 3 * 512, kDiskSectorNotFound},
      {"head 2", kDiskWrite, 0, 2, 0, 1, 1, 512, kDiskBadParameter},
      {"count 0", kDiskWrite, 0, 0, 0, 1, 0, 512, kDiskBadParameter},
      {"buffer too short", kDiskWrite, 0, 0, 0, 1, 2, 1023, kDiskBadParameter},
      {"format data too short", kDiskFormatTrack, 0, 0, 0, 1, 18, 18 * 512 - 1, kDiskBadParameter},
      {"format of 17", kDiskFormatTrack, 0, 0, 0, 1, 17, 17 * 512, kDiskBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pattern is not all zero, so a write that slipped through would show in the blank image
    // checked at the end.
    Bytes buffer = c.command == kDiskFormatTrack ? FormatData(0, 0) : Sectors(3, 0x11);
    buffer.resize(c.bufferSize);
    EXPECT_EQ(RunDiskHelper(c.command, c.drive, c.head, c.cylinder, c.sector, c.count, buffer),
              c.status);
    Bytes read(c.bufferSize, 0x55);
    const u8 readStatus =
        RunDiskHelper(kDiskRead, c.drive, c.head, c.cylinder, c.sector, c.count, read);
    // The same position is tried as a read. Some rows are wrong only in their command or format
    // count and read normally, so the untouched buffer is required only after a failure.
    if (readStatus != kDiskOk) {
      EXPECT_EQ(read, Bytes(c.bufferSize, 0x55));
    }
  }
  // One check after the loop covers all the cases, because none of them may change a byte of the
  // zero-filled image.
  EXPECT_EQ(FirstDifference(Image(), std::string(kFloppyImageSize, '\0')), -1);
  EXPECT_EQ(RunDiskHelper(kDiskSetMediaType, 0, 0, 79, 9, 0, {}), kDiskMediaNotSupported);
}

}  // namespace
}  // namespace zn
