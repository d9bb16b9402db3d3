#include "frontend/program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/net_link.h"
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
  EXPECT_EQ(Parse({"--net", "eth1"}).netInterface, "eth1");
  EXPECT_EQ(Parse({"--net=lo"}).netInterface, "lo");
  EXPECT_FALSE(Parse({"--net"}).error.empty());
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

// The console keeps its node address on the console network from start to start, and
// takes its interface from ZN_NET unless --net names one.
TEST_F(ProgramStartTest, TheNodeAddressIsKeptInTheSettingsAndTheInterfaceComesFromTheOptions) {
  test::ScopedEnv config("XDG_CONFIG_HOME", DataPath("cfg"));
  test::ScopedEnv net("ZN_NET", "eth7");
  std::string error;
  ASSERT_EQ(PrepareProgram(ProgramOptions{}, error), kProgramStarted) << error;
  EXPECT_EQ(g_NetLink.interfaceName, "eth7");
  ASSERT_TRUE(g_NetLink.nodeSet);
  EXPECT_TRUE(ValidNodeAddress(g_NetLink.node));
  const std::string first = FormatNodeAddress(g_NetLink.node);
  std::string kept;
  ASSERT_TRUE(ReadProfileString(ProfilePath(), "Network", "Node", kept));
  EXPECT_EQ(kept, first);
  ReleaseInstanceLock();
  ProgramOptions options;
  options.netInterface = "lo";
  ASSERT_EQ(PrepareProgram(options, error), kProgramStarted) << error;
  EXPECT_EQ(g_NetLink.interfaceName, "lo");
  EXPECT_EQ(FormatNodeAddress(g_NetLink.node), first);
}

}  // namespace
}  // namespace zn
