// One console per user: an exclusive lock on a lock file beside the working snapshot.
#pragma once

#include <string>

namespace zn {

// Takes the lock at `path` (creating the file and its folder); false when another process,
// or another holder in this one, has it. The lock lasts until ReleaseInstanceLock or the
// end of the process, so a crash never leaves a stale lock behind.
bool AcquireInstanceLock(const std::string& path);
void ReleaseInstanceLock();

}  // namespace zn
