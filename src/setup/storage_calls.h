// What the setup screens ask of the show storage (src/storage defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// Drive kinds.
enum DriveKind : u8 {
  kDriveHardDisk = 0,
  kDriveFloppy = 1,
  kDriveUsbA = 2,
  kDriveUsbB = 3,
};

// Whether the drive list offers the kind: the hard disk always, the floppy with a floppy
// drive, USB A with a stick, USB B with two (storage/drives.cpp).
bool IsDriveOffered(u8 kind);
// Reset, read sector 1 of cylinder 0, head 0: not ready means no disk.
bool IsFloppyPresent();
// Reset, read sector 1 and write the same bytes back: true when the write is refused.
bool IsFloppyWriteProtected();
// Formats and initialises the 1.44 MB disk, reporting on the message line; ENTER between
// tracks stops it. 0 done, 1 stopped or failed.
int FormatFloppy();

// Empties the show (storage/show_loader.cpp): the heap and every object table, the
// settings back to their defaults (so that a loaded show that lacks a setting keeps its
// default), the patch, the playbacks and the Editor. Mode 0 before Load All, 1 for a
// clear-all import (the DMX patch unpatched, no out-of-memory message), 2 when the
// console configuration changes (also the fixture types and device slots).
void ClearShow(int mode);

}  // namespace zn
