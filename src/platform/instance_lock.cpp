/*
 * Holds an flock on a plain file for as long as the descriptor in g_LockFd stays open.
 * AcquireInstanceLock makes the folder, opens and checks the file, then tries the lock without
 * waiting, and keeps the descriptor only on success. ReleaseInstanceLock does nothing when no lock
 * is held.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace zn {

namespace {

int g_LockFd = -1;

InstanceLockResult Fail(std::string* error, const std::string& what, int err) {
  if (error != nullptr) *error = what + ": " + std::strerror(err);
  return kInstanceLockFailed;
}

}  // namespace

InstanceLockResult AcquireInstanceLock(const std::string& path, std::string* error) {
  if (g_LockFd >= 0) return kInstanceLockHeld;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!folder.empty() && !MakeFolders(folder)) {
    return Fail(error, "cannot create the folder of the lock file " + path, errno);
  }
  // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep the
  // lock alive after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Fail(error, "cannot create the lock file " + path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(error, "the lock file " + path + " is not a plain file", EINVAL);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return kInstanceLockHeld;
    return Fail(error, "cannot lock " + path, err);
  }
  g_LockFd = fd;
  return kInstanceLockTaken;
}

// The file itself stays: if it were deleted, two processes could each lock a different file under
// the same name.
void ReleaseInstanceLock() {
  if (g_LockFd < 0) return;
  ::flock(g_LockFd, LOCK_UN);
  ::close(g_LockFd);
  g_LockFd = -1;
}

}  // namespace zn
