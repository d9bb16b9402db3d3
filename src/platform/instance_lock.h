// One console per user: an exclusive lock on a lock file beside the user's zn.ini, the one
// file that every console of the user writes whatever its working folder.
#pragma once

#include <string>

namespace zn {

enum InstanceLockResult {
  kInstanceLockTaken,
  kInstanceLockHeld,    // another process, or another holder in this one, has it
  kInstanceLockFailed,  // the lock file cannot be made or opened: an error, not a console
};

// Takes the lock at `path`, creating the file and its folder. The file is opened without
// following a link in its last component, so a link planted under its name cannot make
// the program create or lock a file elsewhere: that, like a folder that cannot be made, is
// kInstanceLockFailed with the reason in `error`. The lock lasts until ReleaseInstanceLock
// or the end of the process, so a crash never leaves a stale lock behind.
InstanceLockResult AcquireInstanceLock(const std::string& path, std::string* error = nullptr);
void ReleaseInstanceLock();

}  // namespace zn
