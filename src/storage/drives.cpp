/*
 * Tells which drives can be used and works on them, through disk requests for the floppy and file
 * calls on the host folders behind the drives. The floppy functions share one sector buffer in
 * DriveState: a boot sector read fills it, and a sector write sends whatever it holds at that
 * moment. The readiness checks show the operator a message themselves before they return false.
 * Formatting lays down the tracks first, then an empty FAT12 system area. Removing and renaming by
 * DOS name stop with a failure when the name cannot be mapped to a host path.
 */
#include "storage/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/modal.h"
#include "core/redraw.h"
#include "core/text_screen.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zn {
namespace {

constexpr u8 kCmdReset = 0;
constexpr u8 kCmdRead = 2;
constexpr u8 kCmdWrite = 3;
constexpr u8 kCmdFormatTrack = 5;
constexpr u8 kCmdSetMediaType = 24;
constexpr u8 kStatusNotReady = 0x80;
constexpr u8 kStatusWriteProtected = 3;
constexpr u8 kFloppyDrive = 0;

constexpr u16 kCylinders = 80;
constexpr u8 kHeads = 2;
constexpr u8 kSectorsPerTrack = 18;
constexpr u8 kSizeCode512 = 2;
// With one reserved sector and 9 sectors per FAT, the first FAT starts at sector 1 and the second
// at 1 + 9 = 10.
constexpr u32 kFatSectors[2] = {1, 10};
// Exclusive end: 1 + 2 * 9 + 14 = 33, so the area is sectors 0 to 32. The 14 come from 224 root
// entries of 32 bytes.
constexpr u32 kSystemAreaEnd = 33;  // boot sector, two FATs of 9, a root of 14 sectors

// The boot sector of a 1.44 MB disk: the parameter block, then a few real-mode
// instructions that print the note below and wait for a key, so a PC started from the disk
// says what it is instead of hanging.
constexpr u8 kBootHead[] = {
    0xEB, 0x3E, 0x90, 'Z', 'N', ' ', 'V', '1', '.', '0', '0',
    0x00, 0x02,  // 512 bytes per sector
    0x01,        // sectors per cluster
    0x01, 0x00,  // reserved sectors
    0x02,        // FATs
    0xE0, 0x00,  // root entries
    0x40, 0x0B,  // sectors
    0xF0,        // media byte
    0x09, 0x00,  // sectors per FAT
    0x12, 0x00,  // sectors per track
    0x02, 0x00,  // heads
};
// The jump at the sector's start, 0xEB 0x3E, lands at 2 + 0x3E = 0x40, so moving the code means
// changing that byte too.
constexpr u32 kBootCodeAt = 0x40;
// cli; xor ax,ax; mov ds,ax; mov si,note; cld; next: lodsb; or al,al; jz wait;
// mov ah,0x0e; mov bx,7; int 0x10; jmp next; wait: xor ax,ax; int 0x16; int 0x19
constexpr u8 kBootCode[] = {0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0xBE, 0x00, 0x7C, 0xFC,
                            0xAC, 0x08, 0xC0, 0x74, 0x09, 0xB4, 0x0E, 0xBB, 0x07,
                            0x00, 0xCD, 0x10, 0xEB, 0xF2, 0x31, 0xC0, 0xCD, 0x16,
                            0xCD, 0x19};
// The 29 code bytes occupy 0x40 to 0x5C, which keeps the note clear of them.
constexpr u32 kBootNoteAt = 0x60;
constexpr char kBootNote[] = "\r\nNot a system disk: remove it and press a key\r\n";

void FillBootSector(u8* sector) {
  std::memset(sector, 0, kSectorSize);
  std::memcpy(sector, kBootHead, sizeof kBootHead);
  std::memcpy(sector + kBootCodeAt, kBootCode, sizeof kBootCode);
  // The code loads the note's address as 0x7C00 + its offset.
  sector[kBootCodeAt + 6] = static_cast<u8>(0x7C00 + kBootNoteAt);
  // The address 0x7C60 is stored low byte first, 0x60 at offset 6 and 0x7C at offset 7, as the
  // operand of the mov si instruction.
  sector[kBootCodeAt + 7] = static_cast<u8>((0x7C00 + kBootNoteAt) >> 8);
  // sizeof takes the terminating zero along; the print loop stops on it.
  std::memcpy(sector + kBootNoteAt, kBootNote, sizeof kBootNote);
  sector[510] = 0x55;
  sector[511] = 0xAA;
}

std::span<u8> SectorBuffer() {
  if (DriveState.sectorBuffer == nullptr) InitDriveState();
  return {DriveState.sectorBuffer, kSectorSize};
}

u8 ResetFloppy() { return RunDiskHelper(kCmdReset, kFloppyDrive, 0, 0, 0, 0, {}); }

// On success the sector stays in the shared buffer, which ProbeFloppy relies on to write the same
// bytes back. Sectors count from 1, cylinders and heads from 0.
u8 ReadBootSector() {
  ResetFloppy();
  return RunDiskHelper(kCmdRead, kFloppyDrive, 0, 0, 1, 1, SectorBuffer());
}

// The progress and failure texts of the formatter, on the message line at once.
void FormatLine(u16 message, u32 cylinder, u32 head) {
  char c[8];
  char h[8];
  std::snprintf(c, sizeof c, "%u", cylinder);
  std::snprintf(h, sizeof h, "%u", head);
  const char* values[2] = {c, h};
  char text[kMessageLineSize + 1];
  FillMessageText(text, sizeof text, message, values, 2);
  ShowErrorLine(text);
}

bool ValidNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the zero that ends its set, so a zero character needs the separate test.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

}  // namespace

// Without folder E the answer is 0, even when F exists.
u8 CountUsbDriveFolders() {
  if (!FolderExists(DriveFolder(kUsbDriveLetters[0]))) return 0;
  return FolderExists(DriveFolder(kUsbDriveLetters[1])) ? 2 : 1;
}

const char* GetDriveKindName(u8 kind) {
  switch (kind) {
    case kDriveHardDisk:
      return "Hard Disk";
    case kDriveFloppy:
      return "Floppy Disk";
    case kDriveUsbA:
      return DriveState.usbStickCount == 1 ? "USB-Stick" : "USB-A-Stick";
    default:
      return DriveState.usbStickCount == 1 ? "USB-Stick" : "USB-B-Stick";
  }
}

// Drive number 1 gives 0x41, 'A', and 3 gives 'C'.
char DriveLetter(u8 kind) { return static_cast<char>(0x40 + GetDriveNumber(kind)); }

bool IsDriveOffered(u8 kind) {
  switch (kind) {
    case kDriveHardDisk:
      return true;
    case kDriveFloppy:
      return DriveState.floppyPresent != 0;
    case kDriveUsbA:
      return DriveState.usbStickCount >= 1;
    case kDriveUsbB:
      return DriveState.usbStickCount >= 2;
    default:
      return false;
  }
}

// A disk that answers with a read error still counts as present; the not-ready status alone means
// no disk.
bool IsFloppyPresent() { return ReadBootSector() != kStatusNotReady; }

FloppyState ProbeFloppy() {
  const u8 read = ReadBootSector();
  if (read == kStatusNotReady) return FloppyState::kNoDisk;
  if (read != 0) return FloppyState::kUnreadable;
  // Reached only after a good read, so the buffer holds the disk's own first sector. Not ready is
  // tested again because the disk can be taken out between the two requests.
  const u8 write = RunDiskHelper(kCmdWrite, kFloppyDrive, 0, 0, 1, 1, SectorBuffer());
  if (write == kStatusWriteProtected) return FloppyState::kWriteProtected;
  if (write == kStatusNotReady) return FloppyState::kNoDisk;
  return write == 0 ? FloppyState::kWritable : FloppyState::kUnreadable;
}

bool IsFloppyWriteProtected() { return ProbeFloppy() == FloppyState::kWriteProtected; }

// Sector 40, for example, becomes cylinder 40 / 36 = 1, head (40 / 18) % 2 = 0 and sector 40 % 18
// + 1 = 5.
bool WriteFloppySector(u32 sector) {
  const u16 cylinder = static_cast<u16>(sector / (kHeads * kSectorsPerTrack));
  const u8 head = static_cast<u8>((sector / kSectorsPerTrack) % kHeads);
  const u8 s = static_cast<u8>(sector % kSectorsPerTrack + 1);
  return RunDiskHelper(kCmdWrite, kFloppyDrive, head, cylinder, s, 1, SectorBuffer()) != 0;
}

int FormatFloppy() {
  ResetFloppy();
  RunDiskHelper(kCmdSetMediaType, kFloppyDrive, 0, kCylinders - 1, kSectorsPerTrack, 0, {});
  // The helper takes count x 512 bytes, here 18 * 512 = 9216, although the address entries fill
  // only the first 18 * 4 = 72.
  u8 track[kSectorsPerTrack * kSectorSize] = {};
  for (u16 cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (u8 head = 0; head < kHeads; ++head) {
      if (PumpEvents()) return 1;
      // Four bytes describe one sector: for cylinder 5, head 1, the third entry, at offset 8, is
      // 5, 1, 3, 2.
      for (u8 s = 0; s < kSectorsPerTrack; ++s) {
        u8* entry = track + 4u * s;
        entry[0] = static_cast<u8>(cylinder);
        entry[1] = head;
        entry[2] = static_cast<u8>(s + 1);
        entry[3] = kSizeCode512;
      }
      if (RunDiskHelper(kCmdFormatTrack, kFloppyDrive, head, cylinder, 1, kSectorsPerTrack,
                        track) != 0) {
        FormatLine(kMsgDiskWriteFailed, cylinder, head);
        return 1;
      }
      FormatLine(kMsgFormatProgress, cylinder, head);
    }
  }
  FormatLine(kMsgFormatSystemArea, 0, 0);
  if (PumpEvents()) return 1;
  u8* sector = SectorBuffer().data();
  FillBootSector(sector);
  bool failed = WriteFloppySector(0);
  std::memset(sector, 0, kSectorSize);
  // Clears the rest of both FATs and the root directory. Sectors 1 and 10 wait for the loop below,
  // since they start with non-zero bytes.
  for (u32 n = 2; n < kSystemAreaEnd && !failed; ++n) {
    if (n != kFatSectors[1]) failed = WriteFloppySector(n);
  }
  // The first two FAT12 entries are reserved: the boot sector's media byte 0xF0, then set bits.
  // The buffer is still zero behind them, which marks the clusters free.
  sector[0] = 0xF0;
  sector[1] = 0xFF;
  sector[2] = 0xFF;
  for (u32 n : kFatSectors) failed = failed || WriteFloppySector(n);
  if (failed) {
    FormatLine(kMsgDiskWriteFailed, 0, 0);
    return 1;
  }
  return 0;
}

// Failing to map or create the file counts as protected, so a missing drive folder gives 1 too.
// The probe name must stay reserved, because the file is truncated and then removed.
int IsDriveWriteProtected(u8 kind) {
  char name[20];
  std::snprintf(name, sizeof name, "%c:xyxyxyxy.xyx", DriveLetter(kind));
  std::string path;
  if (!MapDosPath(name, path)) return 1;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  close(fd);
  const bool found = FileExists(path);
  unlink(path.c_str());
  return found ? 0 : 1;
}

bool DriveReadyForReading(u8 kind) {
  if (kind == kDriveFloppy && !IsFloppyPresent()) {
    ShowMessage(kMsgNoFloppyDisk);
    return false;
  }
  return true;
}

bool DriveReadyForWriting(u8 kind) {
  if (kind == kDriveFloppy) {
    switch (ProbeFloppy()) {
      case FloppyState::kWritable:
        return true;
      case FloppyState::kNoDisk:
        ShowMessage(kMsgNoFloppyDisk);
        return false;
      case FloppyState::kWriteProtected:
        ShowMessage(kMsgWriteProtected);
        return false;
      case FloppyState::kUnreadable:
        ShowMessage(kMsgFloppyUnreadable);
        return false;
    }
  }
  if ((kind == kDriveUsbA || kind == kDriveUsbB) && IsDriveWriteProtected(kind) != 0) {
    ShowMessage(kMsgWriteProtected);
    return false;
  }
  return true;
}

int RemoveFolder(std::string_view dosPath) {
  std::string path;
  if (!MapDosPath(dosPath, path)) return -1;
  return rmdir(path.c_str()) == 0 ? 0 : -1;
}

int RenameFile(std::string_view oldDosPath, std::string_view newDosPath) {
  std::string from;
  std::string to;
  if (!MapDosPath(oldDosPath, from) || !MapDosPath(newDosPath, to)) return -1;
  return RenameHostPath(from, to);
}

int RenameHostPath(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kRenameTargetExists;
  // EINVAL and ENOSYS say that the flag or the call is not supported and lead to the fallback;
  // other errors are final.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace rename: refuse a taken name, then rename. The
  // window between the two is another program's race on our own data folder.
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still takes the name.
  if (lstat(to.c_str(), &st) == 0) return kRenameTargetExists;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

// Splits at the first dot, so in "A.B.C" the second dot lands in the extension and is refused
// there as a character. "README." fails for its empty extension. On false the short name is left
// empty.
bool IsShortName(std::string_view name, std::string& shortName) {
  shortName.clear();
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base) {
    if (!ValidNameChar(c)) return false;
  }
  for (char c : ext) {
    if (!ValidNameChar(c)) return false;
  }
  for (char c : name) shortName += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return true;
}

u32 DriveFreeSpace(u8 kind) {
  struct statvfs st {};
  if (statvfs(DriveFolder(DriveLetter(kind)).c_str(), &st) != 0) return 0;
  // Counts the blocks open to unprivileged processes, in 64 bits, since 5 GB would wrap in 32.
  const u64 bytes = static_cast<u64>(st.f_bavail) * st.f_frsize;
  return bytes >= 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<u32>(bytes);
}

// With a field of 80, 60 + 19 = 79 characters leave room for the zero; 60 + 20 = 80 are refused.
bool AppendPathField(std::string& path, std::string_view tail, std::size_t field) {
  if (path.size() + tail.size() >= field) {
    ShowMessage(kMsgPathTooLong);
    return false;
  }
  path += tail;
  return true;
}

}  // namespace zn
