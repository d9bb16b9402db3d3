// The floppy drive A:, as a 1.44 MB disk image file.
//
// The console formats, reads and writes its floppy disks sector by sector with the PC BIOS
// disk functions. Linux has no such service and most machines no floppy drive, so the
// drive is a plain image file, "<data root>/A.img": 80 cylinders x 2 heads x 18 sectors of
// 512 bytes, exactly 1,474,560 bytes, sector (c, h, s) at byte ((c * 2 + h) * 18 + s - 1)
// * 512. Any such file works: one copied from a real disk with dd, or a blank one from
// CreateBlankFloppyImage. (The folder "<data root>/A" is the same drive seen as files; the
// two are separate on purpose, the image only serves the sector requests.)
//
// The drive answers in BIOS status bytes (0 = success), the only results its callers know:
//   - no image file, or a file of another size or kind: not ready (0x80), as an empty drive;
//   - an image without any write permission bit (chmod a-w), or one that cannot be opened
//     for writing: write protected (3) for writes and formats, reads still work;
//   - cylinder above 79, sector 0 or above 18, or a run of sectors past the track's end:
//     sector not found (4), nothing transferred;
//   - head above 1 or a count of 0: bad parameter (1);
//   - the host file failing to read or write: controller failure (0x20).
// The image is opened for each request and closed again, so an image put in or taken away
// while the console runs is seen by the next request, as a disk change would be.
#pragma once

#include <span>
#include <string>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kFloppyCylinders = 80;
inline constexpr u32 kFloppyHeads = 2;
inline constexpr u32 kFloppySectorsPerTrack = 18;
inline constexpr u32 kFloppySectorSize = 512;
inline constexpr u32 kFloppyTrackSize = kFloppySectorsPerTrack * kFloppySectorSize;
inline constexpr u32 kFloppyImageSize = kFloppyCylinders * kFloppyHeads * kFloppyTrackSize;
// What a freshly formatted sector holds (the BIOS parameter table's fill byte).
inline constexpr u8 kFloppyFormatFill = 0xF6;

// BIOS disk status bytes.
inline constexpr u8 kDiskOk = 0x00;
inline constexpr u8 kDiskBadParameter = 0x01;
inline constexpr u8 kDiskWriteProtected = 0x03;
inline constexpr u8 kDiskSectorNotFound = 0x04;
inline constexpr u8 kDiskMediaNotSupported = 0x0C;
inline constexpr u8 kDiskControllerFailure = 0x20;
inline constexpr u8 kDiskNotReady = 0x80;

// "<data root>/A.img".
std::string FloppyImagePath();

// Writes a zero-filled image to FloppyImagePath(), replacing any old one (a fresh,
// unformatted disk in the drive). False when it cannot be written.
bool CreateBlankFloppyImage();

// Not ready without a usable image, else 0.
u8 FloppyReset();

// Reads `count` sectors from sector `sector` (1-based) of one track into out, which must
// hold count x 512 bytes. On any failure `out` is left as it was.
u8 FloppyRead(u8 head, u16 cylinder, u8 sector, u8 count, std::span<u8> out);

// Writes `count` sectors from `data` (count x 512 bytes). A write that fails part way puts
// back what it had overwritten, so the image keeps its old contents wherever the host lets
// the old bytes be written again.
u8 FloppyWrite(u8 head, u16 cylinder, u8 sector, u8 count, std::span<const u8> data);

// Formats one whole track: every sector becomes kFloppyFormatFill. `entries` holds the
// track's `count` sector address entries {cylinder, head, sector, size code}; since an
// image cannot hold any other layout, they must be this track's cylinder and head, each of
// sectors 1-18 once, size code 2 (512 bytes), and count must be 18; else bad parameter.
u8 FloppyFormatTrack(u8 head, u16 cylinder, u8 count, std::span<const u8> entries);

// Chooses the media to format: only the 1.44 MB disk (last cylinder 79, 18 sectors per
// track) exists; anything else is media not supported.
u8 FloppySetMediaType(u16 lastCylinder, u8 sectorsPerTrack);

}  // namespace zn
