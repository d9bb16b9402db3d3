/*
 * Replaces files by way of a temporary neighbour and reads files back under a size cap. The public
 * writers differ only in a flag and in how they wrap their data; they end in ReplaceFile, which
 * has OpenTemp create the temporary and WriteAll fill it, then flushes, closes, renames and syncs
 * the folder in that order. Names built by TempNameFor are taken apart again by TemporaryOwner, so
 * the two must change together. RemoveStaleTemporaries relies on the pid found there to tell
 * leftovers from the files of running processes.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace zn {

namespace {

std::atomic<u32> g_TempCounter{0};

// The errno value comes in as an argument because the cleanup between a failure and this call
// (close, unlink) may change errno.
void SetError(std::string* error, const char* step, const std::string& path, int err) {
  if (error == nullptr) return;
  *error = std::string(step) + " " + path + ": " + std::strerror(err);
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target, unique within this process by the counter and
// between processes by the pid; O_EXCL settles any remaining clash.
std::string TempNameFor(const std::string& path, u32 attempt) {
  // The cut leaves room for the leading dot and the tail within the usual 255-byte limit on a file
  // name. Long names that share their first 200 bytes still differ by the counter.
  std::string base = BaseOf(path).substr(0, 200);
  char tail[64];
  std::snprintf(tail, sizeof tail, ".%ld.%u.%u.tmp", static_cast<long>(getpid()),
                g_TempCounter.fetch_add(1, std::memory_order_relaxed), attempt);
  std::string folder = FolderOf(path);
  return (folder == "/" ? std::string() : folder) + "/." + base + tail;
}

bool WriteAll(int fd, const u8* data, std::size_t size) {
  while (size > 0) {
    // A write may take only part of the data, so the loop goes on from wherever it stopped.
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A return of 0 sets no errno; EIO gives the caller a reason to report.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int OpenTemp(const std::string& path, std::string& tempName, mode_t mode) {
  for (u32 attempt = 0; attempt < 100; ++attempt) {
    tempName = TempNameFor(path, attempt);
    int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // Only a name clash is worth another attempt. Other errors go back at once, with errno intact
    // for the caller's message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The rename is a change to the folder, so it is sure to outlast a power cut only once the folder
// itself is flushed.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

constexpr mode_t kOwnerOnly = 0600;

// owner: the temporary file is created 0600 and stays so; otherwise it is created 0666
// less the umask and takes the old file's permission bits.
bool ReplaceFile(const std::string& path, std::span<const ByteChunk> chunks, std::string* error,
                 bool owner) {
  std::string tempName;
  int fd = OpenTemp(path, tempName, owner ? kOwnerOnly : 0666);
  if (fd < 0) {
    SetError(error, "create temporary file for", path, errno);
    return false;
  }
  // Stays null while all goes well. After the first failure the later steps are skipped, except
  // close, which must run in any case.
  const char* failedStep = nullptr;
  struct stat old {};
  if (owner) {
    fchmod(fd, kOwnerOnly);  // the umask may have taken bits away, never added them
  } else if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    fchmod(fd, old.st_mode & 07777);
  }
  for (const ByteChunk& chunk : chunks) {
    if (!WriteAll(fd, chunk.data, chunk.size)) {
      failedStep = "write";
      break;
    }
  }
  if (failedStep == nullptr && fsync(fd) != 0) failedStep = "flush";
  // Saved before close can overwrite it; the value counts only if failedStep is already set.
  int err = errno;
  if (close(fd) != 0 && failedStep == nullptr) {
    failedStep = "close";
    err = errno;
  }
  // The rename comes after the flush and the close, so the old name never points to contents that
  // have not reached the disk.
  if (failedStep == nullptr && rename(tempName.c_str(), path.c_str()) != 0) {
    failedStep = "replace";
    err = errno;
  }
  if (failedStep != nullptr) {
    unlink(tempName.c_str());
    SetError(error, failedStep, path, err);
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::span<const ByteChunk> chunks,
                     std::string* error) {
  return ReplaceFile(path, chunks, error, false);
}

bool WriteFileAtomic(const std::string& path, const u8* data, std::size_t size,
                     std::string* error) {
  ByteChunk chunk{data, size};
  return ReplaceFile(path, std::span<const ByteChunk>(&chunk, 1), error, false);
}

bool WritePrivateFileAtomic(const std::string& path, std::span<const ByteChunk> chunks,
                            std::string* error) {
  return ReplaceFile(path, chunks, error, true);
}

bool WritePrivateFileAtomic(const std::string& path, const u8* data, std::size_t size,
                            std::string* error) {
  ByteChunk chunk{data, size};
  return ReplaceFile(path, std::span<const ByteChunk>(&chunk, 1), error, true);
}

bool ReadWholeFile(const std::string& path, std::vector<u8>& out, std::size_t maxSize,
                   std::string* error) {
  out.clear();
  // O_NONBLOCK keeps a FIFO planted under the name from blocking the open; such a file
  // is refused right after.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, "open", path, errno);
    return false;
  }
  struct stat st {};
  // The test is made on the open descriptor, not on the path, so the file checked is the file read
  // even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetError(error, "open", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    close(fd);
    return false;
  }
  // Refuses a file that is already too long before memory is set aside for it.
  if (static_cast<u64>(st.st_size) > maxSize) {
    SetError(error, "read", path, EFBIG);
    close(fd);
    return false;
  }
  // The size may change while reading; read until the end but never past the cap.
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    // A full buffer does not prove the end of the file, so it grows for one more read. At the cap
    // it grows by a single probe byte: with maxSize 100 and 100 bytes read, the size becomes 101;
    // a read of 0 then means the file fits, a read of 1 makes used 101 and fails below.
    if (used == out.size()) {
      if (out.size() > maxSize) break;
      out.resize(out.size() < maxSize ? std::min(maxSize, out.size() + 65536) : maxSize + 1);
    }
    ssize_t n = read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "read", path, errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  if (ok && used > maxSize) {
    SetError(error, "read", path, EFBIG);
    ok = false;
  }
  if (!ok) {
    out.clear();
    return false;
  }
  // Drops the unused tail left by growing the buffer, or by a file that shrank while it was read.
  out.resize(used);
  return true;
}

namespace {

// The pid of a name TempNameFor made, or 0 for any other name.
long TemporaryOwner(const std::string& name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 2 + kTail.size() || name[0] != '.' ||
      name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0) {
    return 0;
  }
  // Works from the right because the base name may hold dots itself: ".show.dat.4711.3.0.tmp"
  // yields "0", "3" and then the pid 4711.
  std::size_t end = name.size() - kTail.size();
  long pid = 0;
  for (int field = 0; field < 3; ++field) {  // attempt, counter, then pid
    const std::size_t dot = name.rfind('.', end - 1);
    // A dot at position 0 is the one that hides the file, not a separator, and two adjacent dots
    // would leave an empty field.
    if (dot == std::string::npos || dot == 0 || dot + 1 == end) return 0;
    const std::string digits = name.substr(dot + 1, end - dot - 1);
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return 0;
    }
    if (field == 2) pid = std::strtol(digits.c_str(), nullptr, 10);
    // Ten digits reach past the pid range; such a number would wrap to another process's.
    if (pid > std::numeric_limits<pid_t>::max()) return 0;
    end = dot;
  }
  return pid;
}

}  // namespace

u32 RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Names are gathered first and removed after closedir, so the folder does not change while it is
  // being listed.
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const long pid = TemporaryOwner(name);
    // Files with this process's own pid may belong to a replacement still under way in another
    // thread.
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    // Signal 0 delivers nothing and only asks whether the pid exists. EPERM means it does, under
    // another user, so only ESRCH marks a file as stale.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    stale.push_back(name);
  }
  closedir(dir);
  u32 removed = 0;
  for (const std::string& name : stale) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a link bearing such a name is left alone.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Starting at pos + 1 steps over the leading slash of an absolute path: "/a/b" gives "/a",
    // then "/a/b" once no slash is left and pos becomes npos.
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    // EEXIST is also the answer when a plain file has the name; the FolderExists call at the end
    // settles that case.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return FolderExists(path);
}

}  // namespace zn
