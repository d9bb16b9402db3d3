#include "frontend/program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/panel_link.h"
#include "core/events.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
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
  EXPECT_TRUE(Parse({"--master-code"}).setMasterCode);
  EXPECT_FALSE(Parse({"--master-code=12345678"}).error.empty()) << "never a code in the arguments";
  EXPECT_FALSE(Parse({"--master-code=12345678"}).setMasterCode);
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

// A restart that continues the show finds every panel fader where the last run left it,
// without a touch: X1, X2 and the masters from the snapshot, the grand master, SM and SX
// from zn.ini; the stage comes back at the same levels. A fresh start keeps the faders
// at the bottom, so its stage stays dark.
TEST_F(ProgramStartTest, ARestartThatContinuesFindsEveryFaderWhereItWas) {
  test::ScopedEnv config("XDG_CONFIG_HOME", DataPath("cfg"));
  auto start = [&](bool continueShow) {
    ReleaseInstanceLock();
    ProgramOptions options;
    options.continueShow = continueShow;
    std::string error;
    ASSERT_EQ(PrepareProgram(options, error), kProgramStarted) << error;
    StartConsole(continueShow);
    AdvanceTicks(3);  // the panel's status answer reaches the console
  };
  auto stage = [] {
    const u8* frame = GetDmxOutputFrame();
    return std::vector<int>{frame[0], frame[1], frame[2], frame[3]};
  };
  start(false);
  const u8 levels[3] = {255, 128, 64};
  for (u8 m = 0; m < 3; ++m) {
    ASSERT_TRUE(AssignMasterChannel(m, static_cast<u16>(10 * (m + 1))));
    SendFaderMessage(static_cast<u8>(kAnalogInputs + m), levels[m]);
  }
  // Moved as the window thread moves them: the panel's caches and control frames.
  const u8 global[][2] = {{kAnalogGm, 255}, {kAnalogSm, 230}, {kAnalogSx, 200},
                          {kAnalogX1, 40},  {kAnalogX2, 90}};
  for (const auto& [input, value] : global) SendFaderMessage(input, value);
  AdvanceTicks(2);
  const std::vector<int> lit = stage();
  ASSERT_GT(lit[0], 200) << "the masters are on stage";
  ASSERT_GT(lit[2], 0);
  ASSERT_EQ(lit[3], 0);
  ExitConsole();
  std::string error;
  ASSERT_TRUE(SaveKeptFaders(ProfilePath(), &error)) << error;
  std::string kept;
  ASSERT_TRUE(ReadProfileString(ProfilePath(), "KorvoZelB", "GmSmSx", kept));
  EXPECT_EQ(kept, "255,230,200");

  ResetProcessState();
  start(true);
  EXPECT_EQ(stage(), lit) << "the same levels on stage";
  for (const auto& [input, value] : global) {
    EXPECT_EQ(g_PanelSide.analog[input].load(), value) << "analog input " << int{input};
  }
  for (u8 m = 0; m < 3; ++m) EXPECT_EQ(g_PanelSide.faders[m].load(), levels[m]);
  ExitConsole();

  ResetProcessState();
  start(false);
  EXPECT_EQ(g_PanelSide.analog[kAnalogGm].load(), 0) << "a fresh start keeps the bottom";
  EXPECT_EQ(stage(), (std::vector<int>{0, 0, 0, 0}));
}

TEST(KeptFadersTest, OnlyPositionsThatAreWholeLevelsAreKept) {
  struct Case {
    const char* text;
    bool known[3];
    u8 value[3];
  } const cases[] = {
      {"255,230,200", {true, true, true}, {255, 230, 200}},
      {"0,17", {true, true, false}, {0, 17, 0}},
      {"256,-1,9", {false, false, true}, {0, 0, 9}},
      {"x,1,2", {false, false, false}, {0, 0, 0}},
      {"", {false, false, false}, {0, 0, 0}},
      {"1,2,3,4", {true, true, true}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    const KeptFaders kept = ParseKeptFaders(c.text);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(kept.known[i], c.known[i]) << c.text << " #" << i;
      EXPECT_EQ(kept.value[i], c.value[i]) << c.text << " #" << i;
    }
  }
}

}  // namespace
}  // namespace zn
