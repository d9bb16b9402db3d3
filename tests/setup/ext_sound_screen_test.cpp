// Screen 41 (setup item 22) as the operator works it: bindings learned from a key, two
// keys or a fader, the sensibility, and a learned binding used by a contact input.
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "setup/ext_sound_screen.h"
#include "setup/setup_screen_fixture.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

class ExtSoundScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    OpenItem("2 2", kExtSoundScreen);
  }
  // "1 ENTER" on the row, with the events the learning loop will take already queued.
  void Learn(i16 row, const std::vector<Event>& events) {
    SetupCursor.menuFlag = 0;
    SetupCursor.row = row;
    SetupCursor.column = 0;
    TapKeys("1");
    PostInput(kKeyEventBase + kKeyEnter, 1);
    for (const Event& e : events) PostInput(e.code, e.value);
    PostInput(kKeyEventBase + kKeyEnter, 0);
    RunUntilIdle();
  }
  static Event Key(u8 key, u8 value) { return Event{static_cast<u16>(kKeyEventBase + key), value}; }
  static u16 Binding(u32 at) { return Mem16(at); }
};

TEST_F(ExtSoundScreenTest, LearnedKeysAndFadersAreBoundAndShown) {
  struct Case {
    const char* what;
    i16 row;
    std::vector<Event> events;
    u32 at;
    u16 binding;
    u16 second;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"GO pressed and released", 0, {Key(kKeyGo, 1), Key(kKeyGo, 0)}, kSettingExt1Binding, 0x0158, 0,
       "Key  GO"},
      {"CUE while GO is held", 1, {Key(kKeyGo, 1), Key(kKeyCue, 1), Key(kKeyCue, 0), Key(kKeyGo, 0)},
       kSettingExt2Binding, 0x0158, 0x0136, "Key  GO\x1F" "CUE"},
      {"master fader 3 on Sound Bass", 3, {Event{static_cast<u16>(kFaderEventBase + 2), 90}},
       kSettingBassBinding, 0x0402, 0, "Fader M03"},
      {"a fader on Ext3 binds nothing", 2,
       {Event{static_cast<u16>(kFaderEventBase + 2), 40}, Key(kKeyCue, 1), Key(kKeyCue, 0)},
       kSettingExt3Binding, 0x0136, 0, "Key  CUE"},
  };
  for (const Case& c : cases) {
    Learn(c.row, c.events);
    EXPECT_EQ(Binding(c.at), c.binding) << c.what;
    EXPECT_EQ(Binding(c.at + (c.at == kSettingExt3Binding ? 2 : 10)), c.second) << c.what;
    char text[40];
    FormatExtInputBinding(text, sizeof text, c.binding, c.second);
    EXPECT_EQ(std::string(text), c.shown) << c.what;
    EXPECT_NE(ScreenRow(1, static_cast<u32>(4 + 4 * c.row)).find(c.shown), std::string::npos) << c.what;
    EXPECT_EQ(CurrentScreen(), kExtSoundScreen);
    EXPECT_NE(g_ScreenHooks.MouseHook, nullptr) << c.what << ": the mouse hook is back";
  }
  // 0 clears a binding.
  SetupCursor.row = 0;
  TapKeys("0 ENTER");
  EXPECT_EQ(Binding(kSettingExt1Binding), 0);
  EXPECT_NE(ScreenRow(1, 4).find("NONE"), std::string::npos);
}

TEST_F(ExtSoundScreenTest, SensibilityIsStoredAsItsThreshold) {
  struct Case {
    const char* typed;
    u8 threshold;
    bool refused;
  };
  SetupCursor.row = 3;
  SetupCursor.column = 1;
  for (const Case c : {Case{"1 0 0 ENTER", 0, false}, Case{"0 ENTER", 255, false}, Case{"5 0 ENTER", 128, false},
                       Case{"1 0 1 ENTER", 128, true}}) {
    g_Messages.current = 0;
    TapKeys(c.typed);
    EXPECT_EQ(Mem8(kSettingBassSensibility), c.threshold) << c.typed;
    EXPECT_EQ(g_Messages.current, c.refused ? kMsgPercentRange : 0) << c.typed;
  }
}

TEST_F(ExtSoundScreenTest, ALearningLoopThatLeavesTheScreenAppliesNothing) {
  Store16(kSettingExt1Binding, 0x0136);
  // EXIT during the learning does its own work: it leaves the screen.
  Learn(0, {Key(kKeyExit, 1), Key(kKeyExit, 0)});
  EXPECT_NE(CurrentScreen(), kExtSoundScreen);
  EXPECT_EQ(Binding(kSettingExt1Binding), 0x0136) << "nothing learned was stored";
}

TEST_F(ExtSoundScreenTest, AContactOnExt1RunsGoOnCrossfaderX) {
  // Two cues on crossfader X, the faders that would hold the output back out of the way.
  Store8(kSxDisabledOffset, 1);
  Store8(kSettingGmMode, 2);
  PostInput(static_cast<u16>(kAnalogEventBase + u16{kAnalogSx}), 0);
  for (const auto& [number, level] : {std::pair<u16, u8>{10, 100}, std::pair<u16, u8>{20, 200}}) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), 0) + kCellValueField, level);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
    Store16(FindCue(number) + kCueWaitField, 0xFFFF);
  }
  LoadCrossfaderCue(0, 10, 0xFFFF);
  RunUntilIdle();
  SetupCursor.menuFlag = 1;
  SetupCursor.menuRow = 0;
  TapKeys("1 ENTER");  // the external inputs on
  ASSERT_EQ(ExtInputsEnabled(), 1);
  // GO learned: the press also runs GO, as the operator pressed it.
  Learn(0, {Key(kKeyGo, 1), Key(kKeyGo, 0)});
  ASSERT_EQ(Binding(kSettingExt1Binding), 0x0158);
  AdvanceTicks(60);
  EXPECT_EQ(GetDmxOutputFrame()[0], 100);
  // The contact on Ext1: GO again, the next cue.
  PostInput(kKeyEventBase + kKeyExtInput1, 1);  // the contact closes for a tick
  AdvanceTicks(1);
  PostInput(kKeyEventBase + kKeyExtInput1, 0);
  AdvanceTicks(60);
  EXPECT_EQ(GetDmxOutputFrame()[0], 200);
}

}  // namespace
}  // namespace zn
