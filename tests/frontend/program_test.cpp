#include "frontend/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"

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
  ProgramOptions options;
  options.continueShow = true;
  std::string error;
  ASSERT_EQ(PrepareProgram(options, error), kProgramStarted) << error;
  EXPECT_TRUE(g_ContinueAnswer.load());
  std::string temp;
  ASSERT_TRUE(MapDosPath("TEMP", temp));
  EXPECT_EQ(InstanceLockPath().rfind(temp, 0), 0u) << "the lock lies beside the working files";
  EXPECT_EQ(PrepareProgram(options, error), kProgramAlreadyRunning);
}

}  // namespace
}  // namespace zn
