#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/test_files.h"

namespace zn {
namespace {

TEST(InstanceLockTest, OnlyOneHolderAtATime) {
  test::TempFolder tmp;
  const std::string path = tmp / "TEMP/zn.lock";
  ASSERT_EQ(AcquireInstanceLock(path), kInstanceLockTaken);
  EXPECT_EQ(AcquireInstanceLock(path), kInstanceLockHeld);

  // Another process is refused while this one holds the lock...
  const pid_t child = fork();
  if (child == 0) _exit(AcquireInstanceLock(path) == kInstanceLockHeld ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // ...and takes it once it is released.
  ReleaseInstanceLock();
  const pid_t second = fork();
  if (second == 0) _exit(AcquireInstanceLock(path) == kInstanceLockTaken ? 0 : 1);
  waitpid(second, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AcquireInstanceLock(path), kInstanceLockTaken);
  ReleaseInstanceLock();
}

// A lock file that cannot be made is an error with its reason, never "another console
// runs"; a link under the lock's name is not followed, so nothing is created or locked
// where it leads.
TEST(InstanceLockTest, ALockFileThatCannotBeMadeIsAnErrorNamingIt) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const test::TempFolder&)> plant;
    const char* lock;
  };
  const Case cases[] = {
      {"a file where the folder goes",
       [](const test::TempFolder& t) { std::ofstream(t / "cfg") << "x"; }, "cfg/zn.lock"},
      {"a link to a file elsewhere",
       [](const test::TempFolder& t) {
         fs::create_directories(t / "cfg");
         std::ofstream(t / "outside") << "keep";
         fs::create_symlink(t / "outside", t / "cfg/zn.lock");
       },
       "cfg/zn.lock"},
      {"a dangling link",
       [](const test::TempFolder& t) {
         fs::create_directories(t / "cfg");
         fs::create_symlink(t / "made", t / "cfg/zn.lock");
       },
       "cfg/zn.lock"},
      {"a folder under the name",
       [](const test::TempFolder& t) { fs::create_directories(t / "cfg/zn.lock"); },
       "cfg/zn.lock"},
  };
  for (const Case& c : cases) {
    test::TempFolder tmp;
    c.plant(tmp);
    std::string error;
    EXPECT_EQ(AcquireInstanceLock(tmp / c.lock, &error), kInstanceLockFailed) << c.name;
    EXPECT_NE(error.find(tmp / c.lock), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(fs::exists(tmp / "made")) << c.name;
    if (fs::exists(tmp / "outside")) {
      EXPECT_EQ(test::ReadText(tmp / "outside"), "keep");
    }
    ReleaseInstanceLock();
  }
}

}  // namespace
}  // namespace zn
