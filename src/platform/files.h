// Files that must survive a crash or a full disk, and bounded whole-file reads.
//
// The working snapshot, show files, restore files and working caches are replaced, never
// overwritten in place: the new contents go to a fresh temporary file in the same folder,
// are flushed to the disk and then renamed over the old name. A reader (or the next start
// after a power cut) sees either the whole old file or the whole new one; a failed write
// leaves the old file as it was and no temporary file behind.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn {

struct ByteChunk {
  const u8* data;
  std::size_t size;
};

// Writes the chunks one after the other as the new contents of `path`. An existing
// file's permission bits carry over; a new file gets 0666 less the umask. On failure
// returns false and, when `error` is given, a text naming the step and the system's
// reason. Once the rename has happened the new file is in place and the result is true,
// even if the final flush of the folder fails.
bool WriteFileAtomic(const std::string& path, std::span<const ByteChunk> chunks,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, const u8* data, std::size_t size,
                     std::string* error = nullptr);

// The same for the console's working files (the snapshot holds the security code): the
// file is left readable and writable by its owner only (0600), whatever the old file's
// permission bits were.
bool WritePrivateFileAtomic(const std::string& path, std::span<const ByteChunk> chunks,
                            std::string* error = nullptr);
bool WritePrivateFileAtomic(const std::string& path, const u8* data, std::size_t size,
                            std::string* error = nullptr);

// Reads a whole regular file of at most maxSize bytes. A missing file, a folder or other
// special file, a read error or a file longer than maxSize fails with `out` empty.
bool ReadWholeFile(const std::string& path, std::vector<u8>& out, std::size_t maxSize,
                   std::string* error = nullptr);

// Removes the temporary files that interrupted replacements left in `folder` (the hidden
// ".<name>.<pid>.<n>.<n>.tmp" of the writers above) whose process no longer runs; plain
// files only. Returns how many went.
u32 RemoveStaleTemporaries(const std::string& folder);

// True for an existing regular file (following links).
bool FileExists(const std::string& path);
// True for an existing folder (following links).
bool FolderExists(const std::string& path);

// mkdir -p: creates the folder and every missing parent. True when the folder exists
// afterwards.
bool MakeFolders(const std::string& path);

}  // namespace zn
