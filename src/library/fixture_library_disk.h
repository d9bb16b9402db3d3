// The fixture library on disk: one fixture type file per type, in a folder per manufacturer,
// "X:FIXTURES\NN\NAME.EXT" on the drive chosen on screen 48's choice line (the hard disk,
// the floppy disk or a USB stick); the library view of screen 48 lists the folders and the
// files of one folder, and loads a file into a cache slot or deletes it. The cache view
// saves a slot. Loose files are gathered into their folders on the hard disk only.
//
// A file's header names what it holds, but never where it lies: the listing keeps each
// file's own directory name and opens and deletes by it, and a header file name becomes a
// path only in the exact padded 8.3 form.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

inline constexpr i16 kLibraryLoad = 20;
inline constexpr i16 kLibraryDelete = 40;
inline constexpr u32 kMaxLibraryEntries = 1000;
inline constexpr u32 kManufacturerCount = 100;
inline constexpr u8 kUserManufacturer = 99;

struct FixtureListEntry {
  char name[6] = {};       // header name, 5 characters
  char fileName[14] = {};  // header file name, 12 characters
  char comment[26] = {};   // header comment, 25 characters
  char dirName[13] = {};   // the name the file has in its folder
  u16 date = 0;            // DOS form: day bits 0-4, month 5-8, years since 1980 9-15
  u8 manufacturer = 0;
  u8 model = 0;
  u8 footprint = 0;
};

struct ManufacturerPick {
  u8 number = 0;
  char code[6] = {};
};

struct FixtureLibraryState {
  FixtureListEntry entries[kMaxLibraryEntries];
  u32 entryCount = 0;
  ManufacturerPick picks[kManufacturerCount + 1];
  u32 pickCount = 0;  // entry 0 is always the empty one
  u8 pickFirst = 0;   // first entry of the folder pick list shown (pages of 31)
};
extern FixtureLibraryState FixtureLibrary;

// The folders' manufacturer codes are ManufacturerCode's (type_names.h).
// Header bytes into a bounded, terminated text of at most `length` characters.
void CopyHeaderText(char* out, const u8* from, u32 length);

// "X:SPOTS" becomes "X:FIXTURES" on the chosen drive when only the older folder exists.
void RenameSpotsFolder();
// With `folder` 255: the manufacturer folders found into the pick list (after moving loose
// files into their folders when the operator agrees); else the files of that folder into
// the entries, sorted by manufacturer and model. False when the folder cannot be read.
bool ScanFixtureLibrary(u8 folder);
// Moves the valid fixture files lying loose in "X:FIXTURES" into their manufacturer folders;
// the number moved.
u32 MoveLooseFixtureFiles();

// The slot into "X:FIXTURES\NN\<file name>" (after the drive checks and the overwrite
// question); false after a message.
bool SaveSlotToLibrary(u8 slot);
// Entry `index` of the listing into the slot (messages 135, 132, 115, 142).
bool LoadLibraryEntry(u8 slot, u32 index);
// Deletes the file of entry `index` (message 132 on failure).
bool DeleteLibraryEntry(u32 index);

// The library view of screen 48 (fixture_patch_screen.h): open it in load or delete mode
// (after the drive checks: messages 135, 136), apply a typed number, keep and move its
// cursor, pick by the mouse, draw it.
bool OpenFixtureLibrary(i16 mode);
u8 ApplyLibraryEntry(u8 kind, i32 tenths);
void ClampLibraryCursor();
void MoveLibraryCursor(i8 rowStep, i8 columnStep);
bool PickLibraryField(u8 column, u8 row);
void DrawFixtureLibrary();
// The drive item of the choice line: 0 the hard disk, 1 the floppy disk, 2 and 3 the USB
// sticks, each only where the console has it (else message 140); in the library view the
// library is listed again on the new drive.
u8 ChooseFixtureLibraryDrive(i32 kind);

void ResetFixtureLibrary();

}  // namespace zn
