#include "frontend/program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "support/test_files.h"

namespace zn {
namespace {

ProgramOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zn");
  return ParseProgramOptions(static_cast<int>(args.size()), args.data());
}

TEST(ProgramOptionsTest, OptionsSetTheHeadlessAnswerAndUnknownOnesAreRefused) {
  struct Case {
    std::vector<const char*> args;
    bool continueShow;
    bool headless;
    bool refused;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"--continue"}, true, false, false},
      {{"--continue", "--fresh"}, false, false, false},
      {{"--headless", "--continue"}, true, true, false},
      {{"--contine"}, false, false, true},
      {{"extra"}, false, false, true},
  };
  for (const Case& c : cases) {
    const ProgramOptions o = Parse(c.args);
    EXPECT_EQ(o.continueShow, c.continueShow) << c.args.size();
    EXPECT_EQ(o.headless, c.headless);
    EXPECT_EQ(!o.error.empty(), c.refused);
  }
  EXPECT_TRUE(Parse({"--help"}).help);
}

class ProgramStartTest : public test::ConsoleFixture {
 protected:
  void TearDown() override {
    ReleaseInstanceLock();
    ConsoleFixture::TearDown();
  }
};

TEST_F(ProgramStartTest, TheFirstStartMakesTheWorkingFolderAndASecondOneIsTurnedAway) {
  test::ScopedEnv config("XDG_CONFIG_HOME", DataPath("cfg"));
  ProgramOptions options;
  options.continueShow = true;
  std::string error;
  ASSERT_EQ(PrepareProgram(options, error), kProgramStarted) << error;
  EXPECT_TRUE(g_ContinueAnswer.load());
  // One console per user, whatever its working folder: the lock lies beside zn.ini.
  const std::string profile = ProfilePath();
  EXPECT_EQ(InstanceLockPath(), profile.substr(0, profile.rfind('/')) + "/zn.lock");
  EXPECT_EQ(PrepareProgram(options, error), kProgramAlreadyRunning);
}

// A lock that cannot be made is a failed start with its reason, not a running console.
TEST_F(ProgramStartTest, ALockFileThatCannotBeMadeIsAFailedStart) {
  test::ScopedEnv config("XDG_CONFIG_HOME", DataPath("cfg"));
  std::ofstream(DataPath("cfg")) << "not a folder";
  std::string error;
  EXPECT_EQ(PrepareProgram(ProgramOptions{}, error), kProgramFailed);
  EXPECT_NE(error.find("zn.lock"), std::string::npos) << error;
}

}  // namespace
}  // namespace zn
