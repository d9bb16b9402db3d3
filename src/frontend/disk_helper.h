// BIOS disk requests of the floppy drive, served in-process from the floppy image.
//
// The console speaks to its floppy in BIOS disk requests: a function number, a sector
// count, the cylinder/sector word and the head/drive word, with the sector data for writes
// and formats. Each request and its reply keep their byte form, encoded and decoded here,
// so that one request travels exactly as it would to a separate disk program; but nothing
// runs outside the process: ServeDiskRequest answers from the image (platform/floppy.h).
//
// Commands: 0 reset the drive, 2 read sectors, 3 write sectors, 5 format a track, 24 set the
// media type for formatting (cylinder = last cylinder, sector = sectors per track). Any
// other command is a bad parameter (1). Only drive 0 (A:) exists; other drives answer not
// ready (0x80).
#pragma once

#include <span>
#include <vector>

#include "platform/bytes.h"
#include "storage/drives.h"

namespace zn {

inline constexpr u8 kDiskReset = 0;
inline constexpr u8 kDiskRead = 2;
inline constexpr u8 kDiskWrite = 3;
inline constexpr u8 kDiskFormatTrack = 5;
inline constexpr u8 kDiskSetMediaType = 24;

inline constexpr u32 kDiskRequestHeaderSize = 6;
inline constexpr u32 kDiskReplyHeaderSize = 2;
// The BIOS form can carry cylinders 0-1023 and sectors 0-63.
inline constexpr u16 kDiskMaxCylinder = 1023;
inline constexpr u8 kDiskMaxSector = 63;

struct DiskRequest {
  u8 command = 0;
  u8 count = 0;
  u16 cylinder = 0;
  u8 sector = 0;
  u8 head = 0;
  u8 drive = 0;
  std::vector<u8> data;  // commands 3 and 5: count x 512 bytes; otherwise empty
};

struct DiskReply {
  u8 status = 0;         // 0 = success
  u8 transferred = 0;    // sectors moved
  std::vector<u8> data;  // command 2: count x 512 bytes; otherwise empty
};

// True for the commands whose request carries sector data (3 and 5), and for the one whose
// reply does (2).
bool DiskRequestCarriesData(u8 command);
bool DiskReplyCarriesData(u8 command);

// The cylinder/sector word: bits 8-15 the low 8 bits of the cylinder, bits 6-7 its bits 8
// and 9, bits 0-5 the sector. False when the cylinder or sector does not fit.
bool PackCylinderSector(u16 cylinder, u8 sector, u16& word);
void UnpackCylinderSector(u16 word, u16& cylinder, u8& sector);

// Request bytes. False (out cleared) when a field does not fit its word or the data is not
// exactly count x 512 bytes for a command that carries it (and empty for one that does not).
bool EncodeDiskRequest(const DiskRequest& request, std::vector<u8>& out);
// False when the bytes are not exactly one request.
bool DecodeDiskRequest(std::span<const u8> bytes, DiskRequest& out);

// Reply bytes; `command` and `count` are the request's, which decide whether data follows.
bool EncodeDiskReply(const DiskReply& reply, u8 command, u8 count, std::vector<u8>& out);
bool DecodeDiskReply(std::span<const u8> bytes, u8 command, u8 count, DiskReply& out);

// Performs one request against the floppy image.
DiskReply ServeDiskRequest(const DiskRequest& request);

// RunDiskHelper, the console's one entry for a floppy request, is declared where the
// console calls it (storage/drives.h) and defined here. A buffer shorter than count x 512
// for the commands that carry data, or a field that does not fit the request, fails with
// bad parameter (1) before anything reaches the drive.

}  // namespace zn
