// What the command line's tests share: a started console with 48 used channels and six
// patched fixtures, the Editor's logged calls and the line as the band prints it.
#pragma once

#include <string>
#include <vector>

#include "command/command_line.h"
#include "core/fixture_patch.h"
#include "core/settings.h"
#include "engine/editor_calls.h"
#include "screens/used_channels.h"
#include "support/console_fixture.h"

namespace zn::test {

inline std::vector<std::string> EditorCalls() {
  std::vector<std::string> calls;
  for (u32 i = 0; i < EditorCallLog.count && i < kEditorCallLogRoom; ++i) {
    calls.emplace_back(EditorCallLog.calls[i]);
  }
  return calls;
}

inline std::string LineText() {
  char text[4096];
  CommandLineText(text, sizeof text);
  return text;
}

class CommandFixture : public ConsoleFixture {
 protected:
  static constexpr u32 kUsedChannels = 48;
  static constexpr u32 kPatchedFixtures = 6;
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    Store32(kSettingChannelCount, kUsedChannels);
    BuildUsedChannelList();
    for (u32 f = 0; f < kPatchedFixtures; ++f) Store8(FixturePatchEntry(f) + kFixturePatchSlot, 0);
    FixturePatchInfo.fixtureCount = kPatchedFixtures;
  }
};

}  // namespace zn::test
