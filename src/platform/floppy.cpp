#include "platform/floppy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace zn {
namespace {

// An open image for the length of one request.
struct ImageFile {
  int fd = -1;
  bool writable = false;
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() {
    if (fd >= 0) close(fd);
  }
};

bool IsUsableImage(int fd, struct stat& st) {
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<u64>(st.st_size) == kFloppyImageSize;
}

// Not ready unless the image is a regular file of exactly the disk's size: a stray file of
// another size is no disk this drive can read.
u8 OpenImage(bool forWriting, ImageFile& image) {
  const std::string path = FloppyImagePath();
  if (forWriting) {
    image.fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (image.fd >= 0) {
      struct stat st {};
      if (!IsUsableImage(image.fd, st)) return kDiskNotReady;
      // The write-protect tab: root may write any file, so the permission bits themselves
      // decide, not whether the open succeeded.
      image.writable = (st.st_mode & 0222) != 0;
      return image.writable ? kDiskOk : kDiskWriteProtected;
    }
    if (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) {
      return kDiskNotReady;
    }
  }
  image.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (image.fd < 0) return kDiskNotReady;
  struct stat st {};
  if (!IsUsableImage(image.fd, st)) return kDiskNotReady;
  return forWriting ? kDiskWriteProtected : kDiskOk;
}

// Checks a run of sectors of one track; the BIOS reads no further than a track's end.
u8 CheckRun(u8 head, u16 cylinder, u8 sector, u8 count) {
  if (head >= kFloppyHeads || count == 0) return kDiskBadParameter;
  if (cylinder >= kFloppyCylinders || sector == 0 || sector > kFloppySectorsPerTrack) {
    return kDiskSectorNotFound;
  }
  if (static_cast<u32>(sector) - 1 + count > kFloppySectorsPerTrack) return kDiskSectorNotFound;
  return kDiskOk;
}

u64 SectorOffset(u8 head, u16 cylinder, u8 sector) {
  return ((static_cast<u64>(cylinder) * kFloppyHeads + head) * kFloppySectorsPerTrack + sector -
          1) *
         kFloppySectorSize;
}

bool ReadAt(int fd, u8* out, std::size_t size, u64 offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Returns the number of bytes written before a failure (size when all went).
std::size_t WriteAt(int fd, const u8* data, std::size_t size, u64 offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Writes one run of whole sectors; on a failure part way, writes the old bytes back over
// the part that had already changed.
u8 WriteRun(int fd, const u8* data, std::size_t size, u64 offset) {
  std::vector<u8> old(size);
  if (!ReadAt(fd, old.data(), size, offset)) return kDiskControllerFailure;
  const std::size_t written = WriteAt(fd, data, size, offset);
  if (written == size) return kDiskOk;
  WriteAt(fd, old.data(), written, offset);
  return kDiskControllerFailure;
}

}  // namespace

std::string FloppyImagePath() { return DataRoot() + "/A.img"; }

bool CreateBlankFloppyImage() {
  if (!MakeFolders(DataRoot())) return false;
  const std::vector<u8> zeros(kFloppyImageSize, 0);
  return WriteFileAtomic(FloppyImagePath(), zeros.data(), zeros.size());
}

u8 FloppyReset() {
  ImageFile image;
  return OpenImage(false, image);
}

u8 FloppyRead(u8 head, u16 cylinder, u8 sector, u8 count, std::span<u8> out) {
  ImageFile image;
  if (const u8 status = OpenImage(false, image); status != kDiskOk) return status;
  if (const u8 status = CheckRun(head, cylinder, sector, count); status != kDiskOk) return status;
  const std::size_t size = static_cast<std::size_t>(count) * kFloppySectorSize;
  if (out.size() < size) return kDiskBadParameter;
  // Into a scratch buffer first, so that a failed read leaves the caller's bytes alone.
  std::vector<u8> bytes(size);
  if (!ReadAt(image.fd, bytes.data(), size, SectorOffset(head, cylinder, sector))) {
    return kDiskControllerFailure;
  }
  std::memcpy(out.data(), bytes.data(), size);
  return kDiskOk;
}

u8 FloppyWrite(u8 head, u16 cylinder, u8 sector, u8 count, std::span<const u8> data) {
  ImageFile image;
  const u8 open = OpenImage(true, image);
  if (open == kDiskNotReady) return open;
  if (const u8 status = CheckRun(head, cylinder, sector, count); status != kDiskOk) return status;
  const std::size_t size = static_cast<std::size_t>(count) * kFloppySectorSize;
  if (data.size() < size) return kDiskBadParameter;
  if (open != kDiskOk) return open;
  return WriteRun(image.fd, data.data(), size, SectorOffset(head, cylinder, sector));
}

// Format entries: `count` records of 4 bytes {cylinder, head, sector, size code}, size code
// 2 meaning 128 << 2 = 512 bytes.
u8 FloppyFormatTrack(u8 head, u16 cylinder, u8 count, std::span<const u8> entries) {
  ImageFile image;
  const u8 open = OpenImage(true, image);
  if (open == kDiskNotReady) return open;
  if (head >= kFloppyHeads) return kDiskBadParameter;
  if (cylinder >= kFloppyCylinders) return kDiskSectorNotFound;
  if (count != kFloppySectorsPerTrack) return kDiskBadParameter;
  ByteReader reader(entries.data(), entries.size());
  bool seen[kFloppySectorsPerTrack + 1] = {};
  for (u32 i = 0; i < count; ++i) {
    const u8 entryCylinder = reader.Read8();
    const u8 entryHead = reader.Read8();
    const u8 entrySector = reader.Read8();
    const u8 sizeCode = reader.Read8();
    if (!reader.Ok() || entryCylinder != cylinder || entryHead != head || sizeCode != 2 ||
        entrySector == 0 || entrySector > kFloppySectorsPerTrack || seen[entrySector]) {
      return kDiskBadParameter;
    }
    seen[entrySector] = true;
  }
  if (open != kDiskOk) return open;
  const std::vector<u8> fill(kFloppyTrackSize, kFloppyFormatFill);
  return WriteRun(image.fd, fill.data(), fill.size(), SectorOffset(head, cylinder, 1));
}

u8 FloppySetMediaType(u16 lastCylinder, u8 sectorsPerTrack) {
  if (const u8 status = FloppyReset(); status != kDiskOk) return status;
  if (lastCylinder != kFloppyCylinders - 1 || sectorsPerTrack != kFloppySectorsPerTrack) {
    return kDiskMediaNotSupported;
  }
  return kDiskOk;
}

}  // namespace zn
