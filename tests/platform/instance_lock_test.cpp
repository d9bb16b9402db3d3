#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_files.h"

namespace zn {
namespace {

TEST(InstanceLockTest, OnlyOneHolderAtATime) {
  test::TempFolder tmp;
  const std::string path = tmp / "TEMP/zn.lock";
  ASSERT_TRUE(AcquireInstanceLock(path));
  EXPECT_FALSE(AcquireInstanceLock(path));

  // Another process is refused while this one holds the lock...
  const pid_t child = fork();
  if (child == 0) _exit(AcquireInstanceLock(path) ? 1 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // ...and takes it once it is released.
  ReleaseInstanceLock();
  const pid_t second = fork();
  if (second == 0) _exit(AcquireInstanceLock(path) ? 0 : 1);
  waitpid(second, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(AcquireInstanceLock(path));
  ReleaseInstanceLock();
}

}  // namespace
}  // namespace zn
