// The fixture of the console configuration, monitors and test screens: a started console,
// keys by name or number, the setup menu items typed as the operator does, and a script
// that runs inside the screens' own waits (questions, tests), one step per tick.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/dispatcher.h"
#include "core/keys.h"
#include "core/modal.h"
#include "core/screen_manager.h"
#include "engine/output.h"
#include "frontend/panel_side.h"
#include "support/console_fixture.h"

namespace zn::test {

class HardwareScreensTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Script().clear();
    StartConsole(false);
    RunUntilIdle();
  }
  void TearDown() override {
    g_TickObserver = nullptr;
    Script().clear();
    ConsoleFixture::TearDown();
  }
  // Keys separated by blanks: the names on the key caps, or UP, DOWN, LEFT, RIGHT.
  void Keys(const std::string& keys) {
    size_t at = 0;
    while (at < keys.size()) {
      const size_t end = keys.find(' ', at);
      const std::string key = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (key == "UP") TapKey(kKeyUp);
      else if (key == "DOWN") TapKey(kKeyDown);
      else if (key == "LEFT") TapKey(kKeyLeft);
      else if (key == "RIGHT") TapKey(kKeyRight);
      else if (!key.empty()) TapKey(key.c_str());
      if (end == std::string::npos) break;
      at = end + 1;
    }
    RunUntilIdle();
  }
  // MENU, then the item's two digits (ticks first, so MENU is no quick second press).
  void OpenItem(const char* item) {
    AdvanceTicks(11);
    TapKey("MENU");
    ASSERT_EQ(CurrentScreen(), kMainMenuScreen);
    TapKey(static_cast<u8>(item[0] - '0'));
    TapKey(static_cast<u8>(item[1] - '0'));
    RunUntilIdle();
  }
  void Click(u8 column, u8 row) {
    MoveMouse(column, row);
    MouseButtons(1);
    MouseButtons(0);
  }
  // Digits and a point, then ENTER; a tick apart, so that a repeated digit is no quick
  // second press.
  void TypeValue(const std::string& value) {
    for (char c : value) {
      AdvanceTicks(11);
      TapKey(std::string(1, c).c_str());
    }
    AdvanceTicks(11);
    Keys("ENTER");
  }
  // The grand master up and channel 1 at full, as the operator sets them.
  void ChannelOneAtFull() {
    SendFaderMessage(kAnalogGm, 255);
    AdvanceTicks(5);
    TapKey("CHANNEL");
    AdvanceTicks(11);
    TapKey("1");
    AdvanceTicks(11);
    TapKey("@");
    AdvanceTicks(2);
    TapKey("@");
    AdvanceTicks(11);
    TapKey("ENTER");
    AdvanceTicks(2);
  }

  // Steps run one per tick while a screen's own wait runs (ModalDepth raised); each step
  // may post the events the operator makes. Ticks outside a wait run no step.
  using Step = std::function<void()>;
  static std::vector<Step>& Script() {
    static std::vector<Step> steps;
    return steps;
  }
  static size_t& ScriptAt() {
    static size_t at = 0;
    return at;
  }
  void RunScript(std::vector<Step> steps) {
    Script() = std::move(steps);
    ScriptAt() = 0;
    g_TickObserver = [](const char* duty) {
      if (std::strcmp(duty, "MastersTick") != 0) return;
      if (ModalDepth == 0 || ScriptAt() >= Script().size()) return;
      Script()[ScriptAt()++]();
    };
  }
  static bool ScriptDone() { return ScriptAt() >= Script().size(); }
  static void PostKey(u8 key, u8 value) {
    PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + key), value);
  }
  static void TapInWait(u8 key) {
    PostKey(key, 1);
    PostKey(key, 0);
  }
};

}  // namespace zn::test
