// Floppy requests: reads, writes, track formats, media and reset requests with any
// parameters, against the image file, with the write-protect tab and the image itself
// changed in between.
//
// Input: requests of 6 bytes {kind, head, cylinder (LE), sector, count}; a write takes
// the next bytes of the input as its data (as far as they go), a format the next 72
// bytes as its address entries.
// A copy of the image in memory follows every request that succeeded. Invariants: a
// request that succeeded had parameters inside the disk (and data enough); one that
// failed changed neither the image nor the caller's buffer; a read gives the copy's
// bytes; the image file equals the copy at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/floppy.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::vector<u8> g_Pattern;  // what every run's image starts as
std::vector<u8> g_Image;    // what the image file holds
std::string g_Path;

u64 Offset(u8 head, u16 cylinder, u8 sector) {
  return ((u64{cylinder} * kFloppyHeads + head) * kFloppySectorsPerTrack + sector - 1) *
         kFloppySectorSize;
}

bool RunInside(u8 head, u16 cylinder, u8 sector, u8 count) {
  return head < kFloppyHeads && cylinder < kFloppyCylinders && sector >= 1 && count >= 1 &&
         u32{sector} - 1 + count <= kFloppySectorsPerTrack;
}

// The image as every run starts: the file is written again only when the last run
// changed it, took it away or protected it.
void ResetImage(bool always) {
  struct stat st {};
  const bool asBefore = stat(g_Path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0644 &&
                        g_Image == g_Pattern;
  g_Image = g_Pattern;
  if (asBefore && !always) return;
  ZN_FUZZ_CHECK(fuzz::WriteRawFile(g_Path, g_Image.data(), g_Image.size()));
  chmod(g_Path.c_str(), 0644);
}

void CheckImage() {
  std::vector<u8> bytes;
  ZN_FUZZ_CHECK(ReadWholeFile(g_Path, bytes, kFloppyImageSize) && bytes == g_Image);
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The whole disk written once in track requests, then one format request.
  fuzz::SetMaxLen(argc, argv,
                  kFloppyCylinders * kFloppyHeads * (6 + kFloppyTrackSize) + 6 + 4 * kFloppySectorsPerTrack);
  fuzz::FuzzDataRoot();
  g_Path = FloppyImagePath();
  g_Pattern.resize(kFloppyImageSize);
  for (u32 i = 0; i < kFloppyImageSize; ++i) g_Pattern[i] = static_cast<u8>(i * 131 >> 9);
  ResetImage(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ResetImage(false);
  bool present = true;
  ByteReader r(data, size);
  while (r.Has(6)) {
    const u8 kind = r.Read8();
    const u8 head = r.Read8();
    const u16 cylinder = r.Read16();
    const u8 sector = r.Read8();
    const u8 count = r.Read8();
    switch (kind % 8) {
      case 0: {  // read, into a buffer with room to spare
        std::vector<u8> out(u32{count} * kFloppySectorSize + kFloppySectorSize, 0x5A);
        const std::vector<u8> old = out;
        const std::size_t room = (head & 0x80) ? out.size() / 2 : out.size();
        const u8 status = FloppyRead(head, cylinder, sector, count, std::span<u8>(out.data(), room));
        if (status == kDiskOk) {
          ZN_FUZZ_CHECK(present && RunInside(head, cylinder, sector, count));
          const std::size_t n = u32{count} * kFloppySectorSize;
          ZN_FUZZ_CHECK(n <= room);
          ZN_FUZZ_CHECK(std::memcmp(out.data(), &g_Image[Offset(head, cylinder, sector)], n) == 0);
          ZN_FUZZ_CHECK(std::memcmp(out.data() + n, old.data() + n, out.size() - n) == 0);
        } else {
          ZN_FUZZ_CHECK(out == old);
        }
        break;
      }
      case 1: {  // write
        const std::size_t n = std::min<std::size_t>(r.Remaining(), u32{count} * kFloppySectorSize);
        const u8* bytes = r.Cursor();
        r.Skip(n);
        const u8 status = FloppyWrite(head, cylinder, sector, count, std::span<const u8>(bytes, n));
        if (status == kDiskOk) {
          ZN_FUZZ_CHECK(present && RunInside(head, cylinder, sector, count));
          ZN_FUZZ_CHECK(n == u32{count} * kFloppySectorSize);
          std::memcpy(&g_Image[Offset(head, cylinder, sector)], bytes, n);
        }
        break;
      }
      case 2: {  // format a track
        const std::size_t n = std::min<std::size_t>(r.Remaining(), 4 * kFloppySectorsPerTrack);
        const u8* entries = r.Cursor();
        r.Skip(n);
        const u8 status = FloppyFormatTrack(head, cylinder, count, std::span<const u8>(entries, n));
        if (status == kDiskOk) {
          ZN_FUZZ_CHECK(present && head < kFloppyHeads && cylinder < kFloppyCylinders);
          std::memset(&g_Image[Offset(head, cylinder, 1)], kFloppyFormatFill, kFloppyTrackSize);
        }
        break;
      }
      case 3:
        if (FloppySetMediaType(cylinder, sector) == kDiskOk) {
          ZN_FUZZ_CHECK(present && cylinder == kFloppyCylinders - 1 && sector == kFloppySectorsPerTrack);
        }
        break;
      case 4:
        ZN_FUZZ_CHECK((FloppyReset() == kDiskOk) == present);
        break;
      case 5:  // the write-protect tab
        if (present) chmod(g_Path.c_str(), (head & 1) != 0 ? 0444 : 0644);
        break;
      case 6:  // the disk taken out, or put back
        if (present) {
          unlink(g_Path.c_str());
          present = false;
        } else {
          ResetImage(true);
          present = true;
        }
        break;
      default:  // a file of another size where the image belongs
        if (!present) {
          fuzz::WriteRawFile(g_Path, data, size);
          ZN_FUZZ_CHECK(FloppyReset() == (size == kFloppyImageSize ? kDiskOk : kDiskNotReady));
          unlink(g_Path.c_str());
        }
        break;
    }
  }
  if (present) CheckImage();
  return 0;
}
