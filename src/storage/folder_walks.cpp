/*
 * Walks files and folder trees of two disks through the remote disk calls, comparing, copying or
 * deleting as it goes. Each folder is first read completely into lists of names, files apart from
 * folders, and its search is closed before work on its entries begins, so recursion never nests
 * open searches and deletion never disturbs a running one. Child paths are built by JoinPath,
 * whose empty result means too long: compare and copy then fail, deletion skips the entry. The
 * walks keep no state of their own beyond the disk list they look up by index.
 */
#include "storage/folder_walks.h"

#include <cstring>
#include <vector>

#include "storage/drives.h"
#include "storage/remote_disk.h"

namespace zn {

namespace {

// Bytes moved per read or write; the buffers of this size sit on the stack of the file routines,
// which do not recurse.
constexpr u32 kPieceSize = 512;

struct Listed {
  std::string name;
  bool folder;
};

// One pass of a search: with folders, the entries whose attribute is exactly the folder
// attribute; without, every file. False when the search failed (not: found nothing).
bool SearchFolder(u8 disk, const std::string& folder, bool folders, std::vector<Listed>& out) {
  const std::string pattern = JoinPath(folder, "*.*");
  if (pattern.empty()) return false;
  const DiskEntry& d = Disk(disk);
  DiskFindData data;
  int result = FindFirstDiskFile(d, pattern, folders ? kAttrFolder : 0, data);
  if (result == -1) return false;
  // A result of 0 means data holds an entry, -1 a failure, anything else the end of the search.
  // The limit counts every entry returned, including those dropped below.
  for (u32 seen = 0; result == 0 && seen < kMaxPaneEntries; ++seen) {
    // The dot test drops "." and "..", without which a recursive walk would re-enter the same
    // folder or climb to its parent. It drops other names starting with a dot as well.
    const bool take = data.Name()[0] != '.' && (!folders || data.Attributes() == kAttrFolder);
    if (take) out.push_back({data.Name(), folders});
    StepWaitDots();
    result = FindNextDiskFile(d, data);
  }
  CloseDiskFind(d, data);
  // After a failure midway, out may already hold some names, so callers must not use it on false.
  return result != -1;
}

bool ListFolder(u8 disk, const std::string& folder, std::vector<Listed>& files,
                std::vector<Listed>& folders) {
  return SearchFolder(disk, folder, true, folders) && SearchFolder(disk, folder, false, files);
}

bool HasName(const std::vector<Listed>& list, const std::string& name) {
  for (const Listed& e : list) {
    if (SameNameIgnoringCase(e.name.c_str(), name.c_str())) return true;
  }
  return false;
}

}  // namespace

const DiskEntry& Disk(u8 index) { return g_DiskList.entries[index < g_DiskList.count ? index : 0]; }

std::string JoinPath(const std::string& folder, const char* name) {
  // The separator counts towards the limit: a 90-character folder takes a name of 8 (90 + 1 + 8 =
  // 99), while a name of 9 gives an empty string.
  std::string path = folder + "\\" + name;
  return path.size() <= kMaxDiskPath ? path : std::string();
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  // At least one string has ended here, so they match only if both have: "AB" against "abc"
  // compares 0 with 'c' and fails.
  return *a == *b;
}

int CompareFiles(u8 diskA, const std::string& pathA, u8 diskB, const std::string& pathB) {
  StepWaitDots();
  const DiskEntry& a = Disk(diskA);
  const DiskEntry& b = Disk(diskB);
  const int ha = OpenDiskFile(a, pathA, kOpenReadBinary, 0);
  const int hb = ha < 0 ? -1 : OpenDiskFile(b, pathB, kOpenReadBinary, 0);
  // 1 means still comparing; the loop runs until it becomes 0 or -1.
  int result = ha < 0 || hb < 0 ? -1 : 1;
  u8 bufferA[kPieceSize];
  u8 bufferB[kPieceSize];
  while (result == 1) {
    const int na = ReadDiskFile(a, ha, bufferA, kPieceSize);
    if (na < 0) {
      result = -1;
    } else if (na == 0) {
      // A has ended, so B must end too. With 700 bytes in A and 900 in B that begin alike, full
      // reads match 512 and then 188 bytes, and this read still finds data in B.
      result = ReadDiskFile(b, hb, bufferB, kPieceSize) == 0 ? 0 : -1;
    } else {
      // Asking B for just the na bytes A delivered keeps both files at the same offset.
      const int nb = ReadDiskFile(b, hb, bufferB, static_cast<u32>(na));
      if (nb != na || std::memcmp(bufferA, bufferB, static_cast<std::size_t>(na)) != 0) result = -1;
    }
  }
  if (ha >= 0) CloseDiskFile(a, ha);
  if (hb >= 0) CloseDiskFile(b, hb);
  return result;
}

// A's files against B's, A's folders against B's; B's own entries were then compared
// already where A has them too, so of B only what A lacks is looked for.
int CompareFolders(u8 diskA, const std::string& pathA, u8 diskB, const std::string& pathB) {
  StepWaitDots();
  std::vector<Listed> filesA;
  std::vector<Listed> foldersA;
  std::vector<Listed> filesB;
  std::vector<Listed> foldersB;
  if (!ListFolder(diskA, pathA, filesA, foldersA) || !ListFolder(diskB, pathB, filesB, foldersB)) {
    return -1;
  }
  for (const Listed& f : filesA) {
    const std::string a = JoinPath(pathA, f.name.c_str());
    const std::string b = JoinPath(pathB, f.name.c_str());
    // A file that B lacks needs no separate test, as opening it for reading fails in CompareFiles.
    if (a.empty() || b.empty() || CompareFiles(diskA, a, diskB, b) != 0) return -1;
  }
  for (const Listed& f : foldersA) {
    const std::string a = JoinPath(pathA, f.name.c_str());
    const std::string b = JoinPath(pathB, f.name.c_str());
    if (a.empty() || b.empty() || CompareFolders(diskA, a, diskB, b) != 0) return -1;
  }
  for (const Listed& f : filesB) {
    if (!HasName(filesA, f.name)) return -1;
  }
  for (const Listed& f : foldersB) {
    if (!HasName(foldersA, f.name)) return -1;
  }
  return 0;
}

int CopyFile(u8 source, const std::string& sourcePath, u8 target, const std::string& targetPath) {
  StepWaitDots();
  const DiskEntry& from = Disk(source);
  const DiskEntry& to = Disk(target);
  const int in = OpenDiskFile(from, sourcePath, kOpenReadBinary, 0);
  // The source is opened before the target, so an unreadable source never creates or touches the
  // target file.
  if (in < 0) return -1;
  const int out = OpenDiskFile(to, targetPath, kOpenWriteCreateBinary, kOpenOwnerReadWrite);
  int result = out < 0 ? -1 : 1;
  u8 buffer[kPieceSize];
  while (result == 1) {
    const int n = ReadDiskFile(from, in, buffer, kPieceSize);
    if (n < 0) {
      result = -1;
    } else if (n == 0) {
      result = 0;
    } else if (WriteDiskFile(to, out, buffer, static_cast<u32>(n)) != n) {
      result = -1;
    }
  }
  CloseDiskFile(from, in);
  // The copy counts as done only once the target has also closed without error.
  if (out >= 0 && CloseDiskFile(to, out) != 0) result = -1;
  return result;
}

int CopyFolder(u8 source, const std::string& sourcePath, u8 target,
               const std::string& targetPath) {
  StepWaitDots();
  // An existing folder is no error: what matters is that its files can be written.
  MakeDiskFolder(Disk(target), targetPath);
  std::vector<Listed> files;
  std::vector<Listed> folders;
  if (!ListFolder(source, sourcePath, files, folders)) return -1;
  for (const Listed& f : files) {
    const std::string from = JoinPath(sourcePath, f.name.c_str());
    const std::string to = JoinPath(targetPath, f.name.c_str());
    // The first failure ends the whole copy, and what was copied before it stays on the target.
    if (from.empty() || to.empty() || CopyFile(source, from, target, to) != 0) return -1;
  }
  for (const Listed& f : folders) {
    const std::string from = JoinPath(sourcePath, f.name.c_str());
    const std::string to = JoinPath(targetPath, f.name.c_str());
    if (from.empty() || to.empty() || CopyFolder(source, from, target, to) != 0) return -1;
  }
  return 0;
}

// Empties the folder but leaves the folder itself to the caller. Without recursive only its files
// go. Nothing is reported back, and a file that cannot be deleted does not stop the rest.
void DeleteFolderContents(u8 disk, const std::string& folder, bool recursive) {
  StepWaitDots();
  std::vector<Listed> files;
  std::vector<Listed> folders;
  if (!ListFolder(disk, folder, files, folders)) return;
  for (const Listed& f : files) {
    const std::string path = JoinPath(folder, f.name.c_str());
    StepWaitDots();
    if (!path.empty()) DeleteDiskFile(Disk(disk), path);
  }
  if (!recursive) return;
  for (const Listed& f : folders) {
    const std::string path = JoinPath(folder, f.name.c_str());
    if (path.empty()) continue;
    DeleteFolderContents(disk, path, true);
    // Contents go first, because a folder must be empty before it can be removed.
    RemoveDiskFolder(Disk(disk), path);
  }
}

}  // namespace zn
