#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dispatcher.h"
#include "core/arena.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/show_memory.h"
#include "engine/masters.h"
#include "screens/list_frame.h"
#include "support/console_fixture.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

constexpr u16 Key(u8 key) { return static_cast<u16>(kKeyEventBase + key); }

// What a tick dispatched during the wait for a key does (the console runs on meanwhile).
void (*g_DuringWait)() = nullptr;

class MacroKeysScreenTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  void TearDown() override {
    g_TickObserver = nullptr;
    g_DuringWait = nullptr;
    test::ConsoleFixture::TearDown();
  }
  void Open(const std::vector<u8>& keys) {
    ASSERT_TRUE(StoreMacro(10));
    for (u8 k : keys) ASSERT_TRUE(InsertMacroKey(10, MacroKeyCount(10), Key(k), kInsertPressAndRelease));
    TapKeys("MACRO 1 MODIFY");
    ASSERT_EQ(CurrentScreen(), kMacroKeysScreen);
  }
  static std::vector<u16> Steps(u16 macro = 10) {
    std::vector<u16> codes;
    const BlockHandle list = MacroStepList(macro);
    for (u32 i = 0; list != 0 && i < MacroListSteps(list); ++i) {
      codes.push_back(Load16(BlockAddress(list) + i * kMacroStepSize));
    }
    return codes;
  }
  // Types the choice and ENTER; the console key pressed next is the one the wait takes,
  // after `before` (events handled while it waits).
  void Choose(const char* choice, u8 key, const std::vector<Event>& before = {}) {
    TypePcText(choice);
    PostInput(Key(kKeyEnter), 1);
    PostInput(Key(kKeyEnter), 0);
    for (const Event& e : before) PostInput(e.code, e.value);
    PostInput(Key(key), 1);
    PostInput(Key(key), 0);
    RunUntilIdle();
  }
  static u32 Index() { return static_cast<u32>(ListCursor.cursor * 8 + ListCursor.column); }
};

TEST_F(MacroKeysScreenTest, TheChosenWayOfTheNextKeyGoesInBeforeTheCursorsStep) {
  Open({kKeyCue});
  Choose("1", kKeyGo);
  EXPECT_EQ(Steps(), (std::vector<u16>{Key(kKeyGo), Key(kKeyCue)}));
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 3), "GO ") << "a full press has no mark";
  EXPECT_EQ(ModalDepth, 0);
  Choose("2", kKeyExit);
  EXPECT_EQ(Steps().front(), 0x813C) << "EXIT, the press only";
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 5), "EXIT\x1F");
  EXPECT_EQ(CurrentScreen(), kMacroKeysScreen) << "the captured EXIT did not leave";
  Choose("3", kKeyGo);
  EXPECT_EQ(Steps().front(), 0x4000 | Key(kKeyGo));
  EXPECT_EQ(ScreenRow(1, 3).substr(0, 3), "GO\x1E");
  EXPECT_EQ(Steps().size(), 4u);

  // 0 ENTER on the third step deletes it; the cursor stays on index 2, the former fourth.
  TapKey(kKeyRight);
  TapKey(kKeyRight);
  TypePcText("0");
  TapKey("ENTER");
  EXPECT_EQ(Steps(), (std::vector<u16>{0x4000 | Key(kKeyGo), 0x813C, Key(kKeyCue)}));
  EXPECT_EQ(Index(), 2u);
}

TEST_F(MacroKeysScreenTest, TheConsoleRunsOnWhileTheScreenWaitsForTheKey) {
  ASSERT_TRUE(AssignMasterChannel(0, 10));
  Open({});
  // A released key does not end the wait; a master fader moves its master meanwhile.
  Choose("1", kKeyCue,
         {{static_cast<u16>(kKeyEventBase + kKeyGo), 0}, {static_cast<u16>(kFaderEventBase), 200}});
  EXPECT_EQ(Steps(), std::vector<u16>{Key(kKeyCue)});
  EXPECT_NE(Mem8(MasterOffset(0) + kMasterLevelField), 0);
}

// The wait runs the dispatcher: a macro deleted or another screen opened meanwhile gets
// no key, and the other screen keeps its own mouse routine.
TEST_F(MacroKeysScreenTest, AMacroGoneOrAScreenChangedDuringTheWaitIsLeftAlone) {
  ASSERT_TRUE(StoreMacro(20));
  Open({kKeyGo});
  g_TickObserver = [](const char*) {
    if (g_DuringWait == nullptr) return;
    g_DuringWait();
    g_DuringWait = nullptr;
  };
  static HookRoutine otherHook = nullptr;
  g_DuringWait = [] {
    SetScreen(kMacroKeysScreen, 20);  // the editor on another macro
  };
  Choose("1", kKeyCue, {{kTickEvent, 1}});
  EXPECT_EQ(Steps(), std::vector<u16>{Key(kKeyGo)});
  EXPECT_TRUE(Steps(20).empty());

  g_DuringWait = [] {
    SetScreen(kUserPageScreen, 0);
    otherHook = g_ScreenHooks.MouseHook;
  };
  SetScreen(kMacroKeysScreen, 10);
  RunUntilIdle();
  Choose("1", kKeyCue, {{kTickEvent, 1}});
  EXPECT_EQ(CurrentScreen(), kUserPageScreen);
  EXPECT_EQ(Steps(), std::vector<u16>{Key(kKeyGo)});
  EXPECT_NE(otherHook, nullptr);
  EXPECT_EQ(g_ScreenHooks.MouseHook, otherHook);

  g_DuringWait = [] { DeleteMacros(10, 10); };
  SetScreen(kMacroKeysScreen, 10);
  RunUntilIdle();
  const u32 macros = MacroKeyCount(20);
  Choose("1", kKeyCue, {{kTickEvent, 1}});
  EXPECT_FALSE(MacroExists(10));
  EXPECT_EQ(MacroKeyCount(20), macros);
  EXPECT_NE(CurrentScreen(), kMacroKeysScreen) << "nothing left to edit";
  EXPECT_EQ(ModalDepth, 0);
}

TEST_F(MacroKeysScreenTest, TheHeaderLineEditsTheTextAndExitGoesBackToTheView) {
  Open({kKeyGo});
  TapKey("MENU");
  ASSERT_EQ(ListCursor.headerMode, 1);
  TypePcText("Blackout");
  TapKey(kKeyDown);
  EXPECT_EQ(ListCursor.headerMode, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(FindMacroRecord(10) + kMacroTextField)), 8),
            "Blackout");
  EXPECT_NE(ScreenRow(1, 1).find("Blackout"), std::string::npos);

  SetScreen(kMacroContentsViewScreen, 0);
  TapKeys("EXAM MODIFY");
  ASSERT_EQ(CurrentScreen(), kMacroKeysScreen);
  TapKey(kKeyExit);
  EXPECT_EQ(CurrentScreen(), kMacroContentsViewScreen);
}

}  // namespace
}  // namespace zn
