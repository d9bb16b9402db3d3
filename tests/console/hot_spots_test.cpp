// Remote controller hot spots: taking control, the items and their events, auto-repeat of
// a held item on the tick, and the REMOTE's display.
#include "console/hot_spots.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "command/key_handlers.h"
#include "console/dispatcher.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "network/network.h"
#include "support/console_fixture.h"
#include "ui/input_fields.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

// The ID that SetUp stores in the settings and SendRemote packs into the event code by default; an
// event with ID 6 counts as another remote.
constexpr u8 kRemoteIdUsed = 5;
// Input numbers added to kAnalogEventBase. The same numbers come back as the low byte of the
// remote-marked events: the SX items post 0x1202, SM 0x1203 and GM 0x1204.
constexpr u8 kSxFader = 2;
constexpr u8 kSmFader = 3;
constexpr u8 kGmFader = 4;

class HotSpotTest : public test::ConsoleFixture {
 protected:
  // The console starts and runs until idle before the remote settings go in, and ClearDispatched
  // comes last, so a test sees just the events it causes itself.
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetHotSpots();
    ResetInputFields();
    StartConsole();
    RunUntilIdle();
    Store8(kSettingRemoteKind, kRemoteHandheld);
    Store8(kSettingRemoteId, kRemoteIdUsed);
    ClearDispatched();
  }
  void TearDown() override {
    ResetHotSpots();
    ConsoleFixture::TearDown();
  }

  // A special fader of the panel (SX, SM or GM) moved as the panel link posts it.
  void MovePanelFader(u8 input, u8 level) {
    PostInput(static_cast<u16>(kAnalogEventBase + input), level);
    RunUntilIdle();
  }

  // An item from the REMOTE, encoded as the network posts it.
  void SendRemote(u16 item, bool pressed, u8 id = kRemoteIdUsed) {
    // The code's low byte holds the ID from bit 3 up and the item's low three bits; the value
    // holds the rest of the item from bit 2 up and the press in bit 1. Item 163 with ID 5 gives
    // low byte 0x2B (40 + 3) and value 82 (20 << 2, plus 2). Nine item bits fit, so 511 is the
    // highest item this can send.
    const u16 code = static_cast<u16>(kHandheldHotSpotClass << 8 | (id << 3) | (item & 7));
    PostInput(code, static_cast<u8>(((item >> 3) << 2) | (pressed ? 2 : 0)));
    RunUntilIdle();
  }
  void SendPocket(u16 item, bool pressed) {
    // Here the item's low eight bits go into the code, its ninth bit into 0x80 of the value and
    // the press into bit 0. There is no ID. Item 257 pressed becomes low byte 1 with value 0x81.
    PostInput(static_cast<u16>(kPocketPcHotSpotClass << 8 | (item & 0xFF)),
              static_cast<u8>((item & 0x100 ? 0x80 : 0) | (pressed ? 1 : 0)));
    RunUntilIdle();
  }
  // Item 0 is pressed and released so that nothing is left pressed when the test proper begins. A
  // failed ASSERT here leaves just this helper, so the calling test still runs on.
  void TakeRemoteControl() {
    SendRemote(0, true);
    SendRemote(0, false);
    ASSERT_EQ(RemoteControlActive, kRemoteHandheld);
    ClearDispatched();
  }
  // The remote-marked input events dispatched since the last ClearDispatched.
  std::vector<std::pair<u16, u8>> RemoteInput() const {
    std::vector<std::pair<u16, u8>> out;
    // Remote input is the ordinary input code with the mark in its top four bits: digit 0 is
    // 0x0100 from the panel and 0x1100 from the remote. Unmarked events are dropped from the list,
    // so it says nothing about them.
    for (const Event& e : Dispatched()) {
      if ((e.code & 0xF000) == kRemoteInputMark) out.emplace_back(e.code, e.value);
    }
    return out;
  }
};

TEST_F(HotSpotTest, ItemZeroFromTheConfiguredRemoteTakesControl) {
  SendRemote(0, true);
  EXPECT_EQ(RemoteControlActive, kRemoteHandheld);
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  // The panel's own keys are gated from now on; remote keys still reach the console.
  SendRemote(163, true);
  EXPECT_EQ(RemoteInput(), (std::vector<std::pair<u16, u8>>{{0x1100, 1}}));
}

TEST_F(HotSpotTest, EventsFromAnotherControllerAreIgnored) {
  // The codes are spelled out because the helpers would build matching ones. 0x0800 | (6 << 3)
  // with value 2 is item 0 of remote 6 pressed, and 0x0E00 with value 1 is the same item from a
  // POCKETpc. Each would take control if kind and ID agreed with the settings.
  struct Case {
    const char* name;
    u8 kind;
    u16 code;
    u8 value;
  };
  const Case cases[] = {
      {"REMOTE with another ID", kRemoteHandheld, 0x0800 | (6 << 3), 2},
      {"REMOTE event while the kind is POCKETpc", kRemotePocketPc, 0x0800 | (5 << 3), 2},
      {"POCKETpc event while the kind is REMOTE", kRemoteHandheld, 0x0E00, 1},
      {"REMOTE event with no remote configured", kRemoteNone, 0x0800 | (5 << 3), 2},
      {"POCKETpc event with no remote configured", kRemoteNone, 0x0E00, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store8(kSettingRemoteKind, c.kind);
    PostInput(c.code, c.value);
    RunUntilIdle();
    EXPECT_EQ(RemoteControlActive, 0);
  }
}

TEST_F(HotSpotTest, ControlCannotBeTakenWhileAModalLoopRuns) {
  // The depth is raised just around a direct call, with no event loop in between, so the refusal
  // has to come from ClickHotSpot itself. It is put back before the check, which keeps it out of
  // later tests.
  ModalDepth = 1;
  ClickHotSpot(0, 1, kRemoteHandheld);
  ModalDepth = 0;
  EXPECT_EQ(RemoteControlActive, 0);
}

TEST_F(HotSpotTest, TakingControlFirstReturnsToTheBaseScreen) {
  SetScreen(kMainMenuScreen, 0);
  RunUntilIdle();
  // Without this check the test could pass on a console that had stayed on the base screen all
  // along.
  ASSERT_EQ(CurrentScreen(), kMainMenuScreen);
  SendRemote(0, true);
  EXPECT_EQ(CurrentScreen(), SavedScreen());
  EXPECT_EQ(RemoteControlActive, kRemoteHandheld);
}

TEST_F(HotSpotTest, ItemsAreIgnoredUntilControlIsTaken) {
  SendRemote(1, true);
  SendRemote(163, true);
  SendRemote(49, true);
  SendRemote(161, true);
  EXPECT_TRUE(RemoteInput().empty());
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  // The level is at its top already, so an obeyed GM up would not move it. It would still post
  // 0x1204 with 255, which the empty list above rules out.
  EXPECT_EQ(GrandMasterLevel, 255);
}

TEST_F(HotSpotTest, ItemsBecomeRemoteMarkedConsoleEvents) {
  TakeRemoteControl();
  struct Case {
    u16 item;
    bool pressed;
    u16 code;
    u8 value;
  };
  // Flash items count from 1 and events from 0, so item 24 gives 0x1300 + 23 = 0x1317. A wheel
  // step down is -1 in a byte, 0xFF. Items 24, 158 and 259 are sent as releases with no press
  // before them and still have to post.
  const Case cases[] = {
      {1, true, 0x1300, 1},       // flash key of master 1
      {24, false, 0x1317, 0},     // its release
      {151, true, 0x1506, 1},     // wheel 6 up
      {153, true, 0x1505, 0xFF},  // wheel 5 down
      {155, true, 0x114B, 1},     // step up key
      {158, false, 0x1167, 0},    // key 103
      {163, true, 0x1100, 1},     // digit 0
      {174, true, 0x110B, 1},     // "."
      {175, true, 0x1131, 1},     // CHANNEL
      {183, true, 0x1148, 1},     // XtRA
      {194, true, 0x1133, 1},     // @
      {206, true, 0x1158, 1},     // GO
      {212, true, 0x1159, 1},     // PSbACK
      {223, true, 0x111E, 1},     // EDIT+
      {231, true, 0x110C, 1},     // bank key 1B
      {240, true, 0x1115, 1},     // bank key 0B
      {241, true, 0x1165, 1},     // key 101
      {250, true, 0x1143, 1},     // down arrow
      {254, true, 0x1139, 1},     // MENU
      {257, true, 0x115D, 1},     // RmONITOR
      {259, false, 0x1162, 0},    // X1 released
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ClearDispatched();
    SendRemote(c.item, c.pressed);
    // The whole list is compared, so an extra event from an item fails as well as a wrong one.
    EXPECT_EQ(RemoteInput(), (std::vector<std::pair<u16, u8>>{{c.code, c.value}}));
  }
}

// Every console-key item, by the name of the key it stands for.
TEST_F(HotSpotTest, KeyItemsPressAndReleaseTheirKeys) {
  TakeRemoteControl();
  struct Case {
    u16 item;
    const char* key;
  };
  const Case cases[] = {
      {163, "0"},       {172, "9"},       {173, "C"},        {174, "."},        {175, "CHANNEL"},
      {176, "FIXTURE"}, {177, "POS"},     {178, "DIM"},      {179, "COL"},      {180, "GOB"},
      {181, "SHAPE"},   {182, "BEAM"},    {183, "XtRA"},     {184, "CUE"},      {185, "PART"},
      {186, "GROUP"},   {187, "EFFECT"},  {188, "PAGE"},     {189, "MACRO"},    {190, "RELEASE"},
      {191, "RST"},     {192, "THRU"},    {193, "EXCEPT"},   {194, "@"},        {195, "PARAM"},
      {196, "REC"},     {197, "MODIFY"},  {198, "CALL"},     {199, "TEST"},     {200, "COPY"},
      {201, "NEXT"},    {202, "INVERT"},  {203, "FLIP"},     {204, "ASSIGN"},   {206, "GO"},
      {212, "PSbACK"},  {213, "LOAD"},    {214, "PRIO"},     {215, "STEP"},     {216, "PAUSE-B"},
      {217, "FLmT"},    {218, "FINE"},    {219, "FANoUT"},   {220, "INSERT"},   {221, "DELETE"},
      {222, "WHEEL"},   {223, "EDIT+"},   {231, "1B"},       {236, "6B"},       {240, "0B"},
      {243, "RbANKS"},  {244, "ENDjUMP"}, {245, "LNtM"},     {246, "OPTIONS"},  {247, "EXAM"},
      {248, "HOME"},    {249, "PREV"},    {250, "\x01"},     {251, "\x02"},     {252, "<-"},
      {253, "->"},      {254, "MENU"},    {255, "ENTER"},    {256, "EXIT"},     {257, "RmONITOR"},
      {258, "X2"},      {259, "X1"},      {155, "\x02\x02"}, {156, "\x01\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The expected code is derived from the key's index in the key table: "." is key 11, so item
    // 174 has to post 0x110B. The check below stops the test on an unknown name, whose negative
    // index would otherwise yield a meaningless code.
    const int key = FindKeyByName(c.key);
    ASSERT_GE(key, 0);
    ClearDispatched();
    SendRemote(c.item, true);
    SendRemote(c.item, false);
    const u16 code = static_cast<u16>(0x1100 + key);
    EXPECT_EQ(RemoteInput(), (std::vector<std::pair<u16, u8>>{{code, 1}, {code, 0}}));
  }
}

TEST_F(HotSpotTest, UnusedItemsAndMastersBeyondTheCountDoNothing) {
  TakeRemoteControl();
  // The list depends on this count. 25 and 48 are flash items past master 24, while 49 + 24 and 97
  // + 24 are the first items past it in the two other groups of master items. 205 and 207 to 211
  // are gaps between the key items.
  ASSERT_EQ(MasterCount(), 24);
  for (const u16 item : {205, 207, 208, 209, 210, 211, 25, 48, 49 + 24, 97 + 24, 263, 300}) {
    SCOPED_TRACE(item);
    ClearDispatched();
    SendRemote(item, true);
    SendRemote(item, false);
    EXPECT_TRUE(RemoteInput().empty());
  }
}

// The SM, GM and SX items step the console's own levels, as the faders left them, by 2.
TEST_F(HotSpotTest, FaderItemsStepTheRealLevelWithinItsRange) {
  struct Case {
    u16 item;
    u8 fader;
    u8 before;
    u16 code;
    u8 after;
  };
  // A step is 2 and stops at the ends: 254 goes to 255 and 1 goes to 0. A press at the limit still
  // posts its event with the unchanged level, as in the rows from 255 to 255.
  const Case cases[] = {
      {159, kSmFader, 100, 0x1203, 102}, {159, kSmFader, 254, 0x1203, 255},
      {160, kSmFader, 1, 0x1203, 0},     {161, kGmFader, 255, 0x1204, 255},
      {162, kGmFader, 255, 0x1204, 253}, {161, kGmFader, 100, 0x1204, 102},
      {162, kGmFader, 1, 0x1204, 0},     {229, kSxFader, 40, 0x1202, 42},
      {230, kSxFader, 40, 0x1202, 38},   {229, kSxFader, 255, 0x1202, 255},
  };
  const auto level = [](u8 fader) {
    return fader == kSmFader ? SmFaderPosition : fader == kGmFader ? GrandMasterLevel : SxLevel;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " from " << int{c.before});
    // The row before left the remote in control, and the panel's faders are not heard then.
    // Control has to go back first, or MovePanelFader could not set the starting level.
    ReleaseRemoteControl();
    MovePanelFader(c.fader, c.before);
    ASSERT_EQ(level(c.fader), c.before);
    TakeRemoteControl();
    SendRemote(c.item, true);
    SendRemote(c.item, false);
    // Press and release together give a single event, so the release of a fader item must post
    // nothing.
    EXPECT_EQ(RemoteInput(), (std::vector<std::pair<u16, u8>>{{c.code, c.after}}));
    EXPECT_EQ(level(c.fader), c.after);
  }
}

TEST_F(HotSpotTest, GrandMasterItemsMoveTheGrandMasterFromItsLevel) {
  MovePanelFader(kGmFader, 200);
  ASSERT_EQ(GrandMasterLevel, 200);
  TakeRemoteControl();
  SendRemote(161, true);  // GM up
  SendRemote(161, false);
  EXPECT_EQ(GrandMasterLevel, 202);
  for (int i = 0; i < 3; ++i) {
    SendRemote(162, true);  // GM down
    SendRemote(162, false);
  }
  // Three steps down from 202 end at 196; each press counts from the level the one before it left.
  EXPECT_EQ(GrandMasterLevel, 196);
  // The panel's own GM fader is not heard while the remote holds control.
  MovePanelFader(kGmFader, 10);
  EXPECT_EQ(GrandMasterLevel, 196);
}

TEST_F(HotSpotTest, ConsoleItemsResetTheModesAndPostNoEvents) {
  TakeRemoteControl();
  // The mode is switched on through its setting, so BlackoutActive must read 0 afterwards because
  // item 224 cleared it.
  Store8(kSettingBlackoutActive, 1);
  SendRemote(224, true);  // the console's modes back
  EXPECT_EQ(BlackoutActive(), 0);
  for (const u16 item : {225, 226, 227, 228}) {
    SCOPED_TRACE(item);
    ClearDispatched();
    SendRemote(item, true);
    SendRemote(item, false);
    EXPECT_TRUE(RemoteInput().empty());
  }
}

// A held GM item repeats on the tick: after 19 ticks, then every third.
TEST_F(HotSpotTest, HeldFaderItemRepeatsOnTheTick) {
  TakeRemoteControl();
  SendRemote(162, true);
  ASSERT_EQ(HeldHotSpot, 162);
  // The press itself runs the item once, 255 to 253, before any tick has passed.
  ASSERT_EQ(GrandMasterLevel, 253);

  std::vector<int> repeats;  // ticks after the press at which the item ran again
  // A repeat shows as a change of level, so the level must not reach 0 during the loop. Repeats at
  // ticks 19, 22 and so on to 118 make 34 steps, which leaves 253 - 68 = 185.
  for (int tick = 1; tick <= 120; ++tick) {
    const u8 before = GrandMasterLevel;
    AdvanceTicks(1);
    if (GrandMasterLevel != before) repeats.push_back(tick);
  }
  ASSERT_GE(repeats.size(), 3u);
  EXPECT_EQ(repeats[0], 19);
  for (std::size_t i = 1; i < repeats.size(); ++i) EXPECT_EQ(repeats[i] - repeats[i - 1], 3);
  EXPECT_EQ(GrandMasterLevel, 253 - 2 * repeats.size());
  // The counter reads 100 after 120 ticks, so it does not follow the ticks all the way, yet the
  // repeats keep their spacing of three to the end.
  EXPECT_EQ(g_HotSpotCounters.hold, 100);

  SendRemote(162, false);
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  const u8 released = GrandMasterLevel;
  // Thirty ticks are longer than the 19 before a first repeat, so an item still held would have
  // moved the level.
  AdvanceTicks(30);
  EXPECT_EQ(GrandMasterLevel, released);
}

TEST_F(HotSpotTest, KeyItemsAreNotHeldAndAnotherPressRestartsTheCount) {
  TakeRemoteControl();
  SendRemote(175, true);
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  SendRemote(49, true);
  for (int i = 0; i < 30; ++i) AdvanceTicks(1);
  // Shows that the count was running, so the 0 after the next press comes from a restart.
  EXPECT_GT(g_HotSpotCounters.hold, 15);
  SendRemote(97, true);  // a different held item without a release
  EXPECT_EQ(HeldHotSpot, 97);
  EXPECT_EQ(g_HotSpotCounters.hold, 0);
}

TEST_F(HotSpotTest, PocketPcTakesControlAndReachesTheHighItems) {
  Store8(kSettingRemoteKind, kRemotePocketPc);
  SendPocket(0, true);
  ASSERT_EQ(RemoteControlActive, kRemotePocketPc);
  ClearDispatched();
  // The code carries just the low byte, 1, so this would be item 1 if the 0x80 bit of the value
  // were ignored.
  SendPocket(257, true);  // RmONITOR, item 0x100 + 1
  SendPocket(184, false);
  EXPECT_EQ(RemoteInput(), (std::vector<std::pair<u16, u8>>{{0x115D, 1}, {0x1136, 0}}));
  // A controller that does not hold control is not heard.
  ClearDispatched();
  // The setting still says POCKETpc; the refusal here rests on the kind passed in, which differs
  // from the one in control.
  ClickHotSpot(163, 1, kRemoteHandheld);
  RunUntilIdle();
  EXPECT_TRUE(RemoteInput().empty());
}

TEST_F(HotSpotTest, GivingControlBackStopsTheItems) {
  TakeRemoteControl();
  SendRemote(49, true);
  ReleaseRemoteControl();
  EXPECT_EQ(RemoteControlActive, 0);
  // Item 49 was not released by the remote; giving control back has to end the hold itself.
  EXPECT_EQ(HeldHotSpot, kNoHeldHotSpot);
  SendRemote(1, true);
  // Nothing was cleared since item 49 was pressed, so the empty list covers that press too: the
  // item posts no remote-marked event.
  EXPECT_TRUE(RemoteInput().empty());
}

// Kept at namespace scope because the hooks below are lambdas without captures. The test resets
// both before it installs them.
std::string g_typed;
int g_forwardPages = 0;

// Until an option pop-up opens, the cursor items neither walk, page nor type.
TEST_F(HotSpotTest, PopupCursorItemsWaitForAnOptionPopup) {
  TakeRemoteControl();
  ASSERT_EQ(OptionPopupOpen(), 0);
  g_typed.clear();
  g_forwardPages = 0;
  g_ScreenHooks.DigitHook = [](u8 d) { g_typed += static_cast<char>('0' + d); };
  KeyHandlerTable[kKeyPopupForward] = [](u8) { ++g_forwardPages; };
  for (const u16 item : {261, 262, 260, 262}) SendRemote(item, true);
  EXPECT_EQ(RemotePopupCursor, 0);
  EXPECT_EQ(g_forwardPages, 0);
  EXPECT_EQ(g_typed, "");
}

// Display lines are 21 characters padded with blanks, so the length is given instead of looking
// for a terminator.
std::string DisplayLine(const char* line) { return std::string(line, 21); }

TEST(RemoteDisplayTest, CommandTextWrapsAtBlanksAndKeepsItsEnd) {
  // The text is 22 characters, one too many for a line. The break falls at the blank before FF,
  // and the first line is padded from 19 back to 21.
  FillRemoteDisplay("CHANNEL 1 THRU 10 @ FF", "Intensity", "Nothing to do");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[0]), "CHANNEL 1 THRU 10 @  ");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[1]), "FF                   ");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[2]), std::string(21, ' '));
  EXPECT_EQ(DisplayLine(RemoteDisplay.focus), "Intensity            ");
  EXPECT_EQ(DisplayLine(RemoteDisplay.message), "Nothing to do        ");

  // Four lines' worth: the first line scrolls away; a word wider than a line is cut.
  FillRemoteDisplay("AAAAAAAAAAAAAAAAAAAA BBBBBBBBBBBBBBBBBBBB CCCC DDDDDDDDDDDDDDDDDDDDDDDDD",
                    nullptr, nullptr);
  // The text needs four lines and the display has three, so the A line is gone. "CCCC " leaves
  // room for 16 of the 25 Ds, and the other 9 start the last line.
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[0]), "BBBBBBBBBBBBBBBBBBBB ");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[1]), "CCCC DDDDDDDDDDDDDDDD");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[2]), "DDDDDDDDD            ");
}

TEST_F(HotSpotTest, DisplayPromptsUntilTheRemoteTakesControl) {
  UpdateRemoteDisplay();
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[0]), "***** [ON] [ON] *****");
  EXPECT_EQ(DisplayLine(RemoteDisplay.commandLines[1]), "** to take control **");
  Store8(kSettingRemoteKind, kRemotePocketPc);
  UpdateRemoteDisplay();
  // Compares the record as raw bytes, so every field has to be blank, not just the command lines.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&RemoteDisplay), sizeof RemoteDisplay),
            std::string(sizeof RemoteDisplay, ' '));
}

}  // namespace
}  // namespace zn
