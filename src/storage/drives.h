// The drives that shows are kept on: their names and letters, the floppy disk's presence,
// write protection and formatting, whether a USB drive can be written, and removing and
// renaming on them.
//
// Every drive is a folder under the data root (platform/paths.h): C the hard disk, A the
// floppy disk's files, and each USB drive a further folder the operator adds: a folder E
// is one stick, E and F together are two. The floppy's sectors come from its image file
// (platform/floppy.h) through the disk helper's requests, one request per call.
//
// The console's names are 8.3 names: a Linux entry whose name is no 8.3 name is not one of
// the drive's files, and a path longer than the field that keeps it is refused, never cut.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "library/storage_calls.h"
#include "platform/bytes.h"
#include "storage/storage_services.h"

namespace zn {

// Defined by the frontend's disk helper (frontend/disk_helper.cpp): one BIOS disk request
// to the floppy drive (drive 0 = A:); the status byte, 0 = success. Command 2 fills
// `buffer` with count x 512 bytes, commands 3 and 5 take them from it.
u8 RunDiskHelper(u8 command, u8 drive, u8 head, u16 cylinder, u8 sector, u8 count,
                 std::span<u8> buffer);

// The folders of the USB drives: the first stick's, then the second's.
inline constexpr char kUsbDriveLetters[2] = {'E', 'F'};
// How many USB drive folders the data root holds: 0, 1 (E) or 2 (E and F).
u8 CountUsbDriveFolders();


// GetDriveKindName, DriveLetter, DriveReadyForReading, DriveReadyForWriting and
// ShowDriveListBox, which the devices screen calls too, are declared in
// library/storage_calls.h.
// IsDriveOffered, IsFloppyPresent, IsFloppyWriteProtected and FormatFloppy, which the
// hardware test calls too, are declared in setup/storage_calls.h.

// The floppy drive's answers to the write-protect probe.
enum class FloppyState : u8 { kWritable, kNoDisk, kWriteProtected, kUnreadable };
// Reset, read sector 1 and write the same bytes back. A disk whose first sector does not
// read is unreadable: it is never formatted to find out whether it could be written.
FloppyState ProbeFloppy();
// Writes the sector buffer (DriveState.sectorBuffer) to logical sector n; true on any
// failure.
bool WriteFloppySector(u32 sector);

// 1 when the probe file "%c:xyxyxyxy.xyx" cannot be created on the drive or found again.
int IsDriveWriteProtected(u8 kind);


// Removes an empty folder (a DOS name): 0 done, -1 failed.
int RemoveFolder(std::string_view dosPath);
// Renames a file or folder (DOS names) without ever replacing an entry: 0 done, -1
// failed, kRenameTargetExists when the new name is already taken (both stay).
inline constexpr int kRenameTargetExists = -2;
int RenameFile(std::string_view oldDosPath, std::string_view newDosPath);
// The same for two paths of this machine that are already mapped and confined.
int RenameHostPath(const std::string& from, const std::string& to);

// An 8.3 name: 1-8 name characters, optionally a '.' and 1-3 more, of the characters a
// DOS name may hold. `shortName` gets its upper-case form.
bool IsShortName(std::string_view name, std::string& shortName);

// The free space of the drive's folder in bytes, 0xFFFFFFFE for 4 GB and more, 0 when it
// cannot be read.
u32 DriveFreeSpace(u8 kind);

// Appends `tail` to `path` when the whole stays below `field` bytes (the field keeps a
// terminating zero); otherwise shows message 188 and returns false with `path` unchanged.
bool AppendPathField(std::string& path, std::string_view tail, std::size_t field);


}  // namespace zn
