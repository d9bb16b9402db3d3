/*
 * Drives screen changes through SetScreen and checks what each change leaves behind. SetUp puts
 * recording init routines into ScreenTable, so every init that runs adds an entry to g_inits, and
 * the tests compare that list as a whole, order included. Open requests a change and runs the
 * console until idle, and only then do the tests look at the live key table, the hooks, the
 * dispatched events and CurrentScreen. The fixture supplies the console state and the log of
 * dispatched events, which a test clears when it wants only the events of its next step.
 */
#include "ui/screen_manager.h"

#include <string>
#include <vector>

#include "command/key_handlers.h"
#include "command/key_table.h"
#include "core/events.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Entries have the form "screen:parameter" in call order, so "17:-1" is screen 17 opened with -1.
std::vector<std::string> g_inits;

// An init routine receives only the parameter, so the screen number is built into each instance;
// it must match the ScreenTable index it is stored under.
template <u8 Screen>
void RecordInit(i16 parameter) {
  g_inits.push_back(std::to_string(Screen) + ":" + std::to_string(parameter));
}
void OtherDigit(u8) {}
void OtherMouse() {}
void OtherKey(u8) {}
// A screen init that overrides a key slot and the hooks, as list screens do.
void InitOverriding(i16 parameter) {
  RecordInit<21>(parameter);
  KeyHandlerTable[5] = OtherKey;
  g_ScreenHooks.DigitHook = OtherDigit;
  g_ScreenHooks.MouseHook = OtherMouse;
}

class ScreenManagerTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_inits.clear();
    ScreenTable[0].init = RecordInit<0>;
    ScreenTable[1].init = RecordInit<1>;
    ScreenTable[5].init = RecordInit<5>;
    ScreenTable[17].init = RecordInit<17>;
    ScreenTable[21].init = InitOverriding;
    ScreenTable[kHelpScreen].init = RecordInit<kHelpScreen>;
  }
  void Open(i16 screen, i16 parameter) {
    SetScreen(screen, parameter);
    RunUntilIdle();
  }
  // Stops at the first slot that differs, so one handler left over from the previous screen is
  // enough to give false.
  static bool LiveTableIsDefault() {
    for (u32 k = 0; k < kKeySlotCount; ++k) {
      if (KeyHandlerTable[k] != DefaultKeyTable[k].handler) return false;
    }
    return true;
  }
};

TEST_F(ScreenManagerTest, DefaultKeyTableHasEveryHandlerButTheDispatchersOwnSlots) {
  for (u32 k = 0; k < kKeySlotCount; ++k) {
    const bool empty = k == kKeyInsert || k == kKeyUp || k == kKeyLeft || k == kKeyRight ||
                       k == kKeyDown || k == kKeyMouse;
    // Comparing with empty tests both directions: a missing handler fails, and so does a handler
    // in one of the six slots that must stay null.
    EXPECT_EQ(DefaultKeyTable[k].handler == nullptr, empty) << "slot " << k;
  }
}

TEST_F(ScreenManagerTest, EveryChangeStartsFromTheDefaultKeysAndHooks) {
  // Screen 21 goes first to spoil a key slot and two hooks; without it, the checks after opening
  // screen 5 could pass with no reset at all.
  Open(21, 0);
  EXPECT_EQ(KeyHandlerTable[5], OtherKey);
  EXPECT_EQ(g_ScreenHooks.DigitHook, OtherDigit);
  EXPECT_EQ(g_ScreenHooks.MouseHook, OtherMouse);
  Open(5, 0);
  EXPECT_TRUE(LiveTableIsDefault());
  EXPECT_EQ(g_ScreenHooks.DigitHook, TypeDigit);
  EXPECT_EQ(g_ScreenHooks.WheelHook1, TurnWheel1);
  EXPECT_EQ(g_ScreenHooks.WheelHook2, TurnWheel2);
  EXPECT_EQ(g_ScreenHooks.WheelHook3, TurnWheel3);
  EXPECT_EQ(g_ScreenHooks.MouseHook, nullptr);
  EXPECT_EQ(g_ScreenHooks.PopupMouseHook, nullptr);
  EXPECT_EQ(g_ScreenHooks.InfoLine, DefaultInfoLine);
  EXPECT_EQ(g_inits, (std::vector<std::string>{"21:0", "5:0"}));
}

TEST_F(ScreenManagerTest, ChangeRequestsAFullRedrawAndTheBankLines) {
  ClearDispatched();
  Open(5, 0);
  bool redraw = false;
  bool bankLines = false;
  for (const Event& e : Dispatched()) {
    // The flags gather over all events, so neither order nor unrelated events matter.
    redraw |= e.code == kRedrawEvent && e.value == 0xff;
    bankLines |= e.code == kBankRedrawEvent;
  }
  EXPECT_TRUE(redraw);
  EXPECT_TRUE(bankLines);
  EXPECT_EQ(CurrentScreen(), 5);
}

TEST_F(ScreenManagerTest, BackReturnsToTheLastBaseScreenWithItsParameter) {
  Open(1, 7);
  Open(5, 0);
  Open(17, 0);
  Open(kBackScreen, 0);
  EXPECT_EQ(CurrentScreen(), 1);
  Open(200, 3);  // any number from 60 is back
  EXPECT_EQ(CurrentScreen(), 1);
  // Screens 5 and 17 are not remembered as the base, so back reopens 1 with its stored 7. The 0
  // and 3 passed with the back requests are not used.
  EXPECT_EQ(g_inits, (std::vector<std::string>{"1:7", "5:0", "17:0", "1:7", "1:7"}));
}

TEST_F(ScreenManagerTest, HelpGoesBackToTheScreenBeforeItReactivated) {
  Open(0, 0);
  Open(17, 4);
  Open(kHelpScreen, 90);
  Open(kHelpScreen, 115);  // help from help: the screen before help is kept
  Open(kBackScreen, 0);
  EXPECT_EQ(CurrentScreen(), 17);
  // The return from help passes -1 to screen 17, not the 4 it was first opened with.
  EXPECT_EQ(g_inits, (std::vector<std::string>{"0:0", "17:4", "47:90", "47:115", "17:-1"}));
  // Help left, back goes on to the base screen.
  Open(kBackScreen, 0);
  EXPECT_EQ(CurrentScreen(), 0);
}

TEST_F(ScreenManagerTest, MinusOneReopensTheCurrentScreen) {
  Open(17, 2);
  Open(kReactivateScreen, kReactivateScreen);
  EXPECT_EQ(CurrentScreen(), 17);
  EXPECT_EQ(g_inits, (std::vector<std::string>{"17:2", "17:-1"}));
}

TEST_F(ScreenManagerTest, ScreenWithoutRoutinesIsStillEntered) {
  Open(31, 0);
  EXPECT_EQ(CurrentScreen(), 31);
  EXPECT_TRUE(LiveTableIsDefault());
}

TEST_F(ScreenManagerTest, LeavingThePatchScreenAppliesThePatch) {
  Open(kPatchScreen, 0);
  // Clearing after the patch screen is open means a kApplyShapesEvent found below comes from
  // leaving it.
  ClearDispatched();
  Open(5, 0);
  bool applied = false;
  for (const Event& e : Dispatched()) applied |= e.code == kApplyShapesEvent;
  EXPECT_TRUE(applied);
}

TEST_F(ScreenManagerTest, DamagedCurrentScreenReadsAsTheMastersScreen) {
  g_Screens.CurrentScreen = 200;
  EXPECT_EQ(CurrentScreen(), 0);
}

}  // namespace
}  // namespace zn
