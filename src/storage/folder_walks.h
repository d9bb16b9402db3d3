// The File Tools' walks over whole files and folders of the disk list (storage/drives.h,
// storage/remote_disk.h): compare, copy and delete, recursively, by disk list index and
// disk path, with the wait dots stepped as they go. Paths stay within 99 characters;
// links are neither listed nor followed.
#pragma once

#include <string>

#include "platform/bytes.h"
#include "storage/remote_disk.h"

namespace zn {

// At most this many entries are read of one folder.
inline constexpr u16 kMaxPaneEntries = 1000;
inline constexpr std::size_t kPaneFolderSize = 100;
inline constexpr std::size_t kMaxDiskPath = kPaneFolderSize - 1;

// The disk list's entry `index`; the first one for an index past the list.
const DiskEntry& Disk(u8 index);

// "<digit>:<folder>\<name>", or empty when it would pass 99 characters.
std::string JoinPath(const std::string& folder, const char* name);
char UpperAscii(char c);
bool SameNameIgnoringCase(const char* a, const char* b);

// 0 done or equal, -1 failed or different.
int CompareFiles(u8 diskA, const std::string& pathA, u8 diskB, const std::string& pathB);
int CompareFolders(u8 diskA, const std::string& pathA, u8 diskB, const std::string& pathB);
int CopyFile(u8 source, const std::string& sourcePath, u8 target, const std::string& targetPath);
int CopyFolder(u8 source, const std::string& sourcePath, u8 target,
               const std::string& targetPath);
void DeleteFolderContents(u8 disk, const std::string& folder, bool recursive);

}  // namespace zn
