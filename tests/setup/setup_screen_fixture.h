// The fixture of the setup screens' tests: a started console, and a setup screen opened
// from the main menu as the operator opens it.
#pragma once

#include <string>

#include "core/screen_manager.h"
#include "support/console_fixture.h"

namespace zn::test {

class SetupScreenFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
    RunUntilIdle();
  }
  // MENU and the item's two digits ("0 5"); the screen must be the one the item opens.
  void OpenItem(const char* digits, u8 screen) {
    AdvanceTicks(11);
    TapKeys(std::string("MENU ") + digits);
    ASSERT_EQ(CurrentScreen(), screen);
  }
  // MENU pressed once, after the double-press window of the last press.
  void Menu() {
    AdvanceTicks(11);
    TapKeys("MENU");
  }
};

}  // namespace zn::test
