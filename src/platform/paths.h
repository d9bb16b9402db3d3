// DOS-style file names and where they live on this machine.
//
// The console names its files the way its disk operating system did: "TEMP\wQteKorvoZel.mem"
// in the working folder, "C:SHOWS\DEMO.SHW" on the hard disk, "A:..." on the floppy. All of
// them live under one data root (ZN_HOME, else ~/.local/share/zn):
//
//   no drive      relative to the working folder, which is the data root itself
//   X:            the folder <data root>/X for drive letter X (upper case), so the hard
//                 disk is <data root>/C and the floppy <data root>/A
//
// Mapping rules, in order:
//   - '\' and '/' both separate components; a separator right after the drive ("C:\SHOWS")
//     means the drive root, the same as "C:SHOWS". A name that starts with a separator
//     without a drive is refused: it would be an absolute Linux path.
//   - Refused: an empty name, a NUL byte, ':' anywhere but after the drive letter, a ".."
//     component, a component longer than 255 bytes, a result longer than 4095 bytes.
//   - "." components are dropped; a doubled separator collapses; a trailing separator
//     names the folder itself.
//   - Names keep their spelling (the upper-case 8.3 names stay exact), but each component
//     that does not exist with that exact spelling is looked up case-insensitively (ASCII)
//     among the entries of its folder; when several match, the first in byte order wins.
//     When nothing matches, the name as given is used, so that it can be created.
//   - Confinement: the result never leaves its root (the drive folder, or the data root
//     for a name without drive). Every existing component that is a symbolic link must
//     resolve (realpath) to a place inside the root's own real path; a link that leads
//     outside, or that dangles (creating through it would create outside), is refused.
//     The root itself may be a link (a user may put drive C on another disk).
//
// Names from outside (show files, library files, datagrams) go through MapUntrustedName,
// which adds: no drive unless the caller allows one, no doubled separator (an empty
// component is refused, not collapsed), no control characters and none of  " * < > ? |
// in any component.
//
// The check and the later open are two steps; a folder under the data root that another
// program rewrites between them is outside what this guards against.
#pragma once

#include <string>
#include <string_view>

namespace zn {

struct PathState {
  std::string dataRoot;  // empty: not chosen yet, DefaultDataRoot() on first use
};
extern PathState g_Paths;

void ResetPaths();

// The user's home folder: $HOME, else the password database entry, else "/".
std::string HomeFolder();
// $ZN_HOME when set and not empty, else <home>/.local/share/zn.
std::string DefaultDataRoot();

// Chosen once at start, before the console threads run. Trailing '/' are dropped.
void SetDataRoot(std::string root);
const std::string& DataRoot();

// The Linux folder of a drive letter: <data root>/<upper-case letter>.
std::string DriveFolder(char drive);

// Maps one of the console's own names. False for a refused name; `out` is then cleared.
bool MapDosPath(std::string_view dosName, std::string& out);

// Maps a name that came from outside, with the stricter rules above.
bool MapUntrustedName(std::string_view name, std::string& out, bool allowDrive = false);

// True for a single component that MapUntrustedName would accept: no separator, no drive,
// not "." or "..", no forbidden character.
bool IsSafeFileName(std::string_view name);

// Maps a folder name and creates it with every missing parent (the data root and drive
// folder included). False when the name is refused or a folder cannot be made.
bool EnsureDosFolder(std::string_view dosName);

}  // namespace zn
