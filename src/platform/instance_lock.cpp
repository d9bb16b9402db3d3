#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace zn {

namespace {

int g_LockFd = -1;

}  // namespace

bool AcquireInstanceLock(const std::string& path) {
  if (g_LockFd >= 0) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  g_LockFd = fd;
  return true;
}

void ReleaseInstanceLock() {
  if (g_LockFd < 0) return;
  ::flock(g_LockFd, LOCK_UN);
  ::close(g_LockFd);
  g_LockFd = -1;
}

}  // namespace zn
