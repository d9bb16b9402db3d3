// What the devices screen asks of the show storage's drives (src/storage/drives.cpp
// defines these).
#pragma once

#include "platform/bytes.h"

namespace zn {

// "Hard Disk", "Floppy Disk", and "USB-Stick" with one stick, else "USB-A-Stick" and
// "USB-B-Stick".
const char* GetDriveKindName(u8 kind);
// The drive's letter: 64 + GetDriveNumber.
char DriveLetter(u8 kind);
// Before reading: the floppy must hold a disk (message 135). Before writing also: not
// write protected (136) and readable (186); a USB drive must be writable (136). False
// after the message.
bool DriveReadyForReading(u8 kind);
bool DriveReadyForWriting(u8 kind);
// Whether the drive list offers the kind (also declared for the setup screens in
// setup/storage_calls.h).
bool IsDriveOffered(u8 kind);
// The drive list box of the storage screens at the column: hard disk, floppy and the USB
// sticks found, the missing ones greyed.
void ShowDriveListBox(u8 column);

}  // namespace zn
