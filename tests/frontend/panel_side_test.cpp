/*
 * Checks what a panel pass makes of incoming frames, held keys and stored settings. Frames enter
 * through SendPanelFrame and keys through SendPanelKeyMessage, ServePanelLink runs one pass, and
 * the result is read from g_PanelSide or drained as bytes with ReadPanelInput. A pass works out
 * its picture before it reads a waiting frame, so new LED states and levels show one pass later.
 * The link and panel state is global, hence the resets in SetUp. The message box test stands
 * apart: it plays the window thread itself while a second thread asks the question.
 */
#include "frontend/panel_side.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console_main.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "platform/message_box.h"
#include "platform/window_link.h"
#include "setup/setup_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

// The control frames the panel side wrote, as {first, second} data byte pairs.
std::vector<std::pair<u8, u8>> TakeControlFrames() {
  // Drains the ring completely, so a second call returns just what was written in between. Tests
  // also call it to throw away frames they don't want to count.
  std::vector<u8> bytes;
  for (int b = ReadPanelInput(); b != kPanelRingEmpty; b = ReadPanelInput()) {
    bytes.push_back(static_cast<u8>(b));
  }
  std::vector<std::pair<u8, u8>> out;
  // Each frame is taken as four bytes, with the data in the third and fourth. A tail shorter than
  // four bytes is dropped, so the ring must hold nothing but whole control frames.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) out.emplace_back(bytes[i + 2], bytes[i + 3]);
  return out;
}

class PanelSideTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetPanelLink();
    ResetPanelSide();
    ResetWindowLink();
    // The master LED test leans on this count: master 23 is the last one in use and master 24 must
    // stay dark.
    Store8(kSettingMasterCount, 24);
  }
  // An 'S' frame: LED states packed four to a byte, then the two levels and the masters.
  static void SendLeds(const std::vector<std::pair<u32, u8>>& keyLeds, u8 lcdLevel, u8 lampLevel,
                       const std::vector<std::pair<u32, u8>>& masterLeds = {}) {
    u8 data[24] = {};
    // LED 34 in state 3 lands in byte 8, shifted by 4, as 0x30. States must be 0 to 3 and LEDs
    // below 36, or the bits spill into a neighbour or into the level at byte 9. Naming an LED
    // twice ORs its states together.
    for (auto [led, state] : keyLeds) data[led / 4] |= static_cast<u8>(state << (2 * (led % 4)));
    data[9] = lcdLevel;
    data[10] = lampLevel;
    for (auto [m, state] : masterLeds) data[11 + m / 4] |= static_cast<u8>(state << (2 * (m % 4)));
    ASSERT_TRUE(SendPanelFrame('S', data, sizeof data));
  }
};

TEST_F(PanelSideTest, LedsFollowTheirStatesAndABlinkingLedIsLitFivePassesOfTen) {
  SendLeds({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {34, 3}}, 100, 100);
  std::string blink;
  for (int pass = 0; pass < 20; ++pass) {
    ServePanelLink();
    if (pass == 0) continue;  // the frame is read after this pass's picture
    EXPECT_EQ(g_PanelSide.ledLit[0].load(), 0);
    EXPECT_EQ(g_PanelSide.ledLit[1].load(), 1);
    EXPECT_EQ(g_PanelSide.ledLit[2].load(), 1);
    EXPECT_EQ(g_PanelSide.ledLit[34].load(), g_PanelSide.ledLit[3].load());
    blink += g_PanelSide.ledLit[3].load() ? '#' : '.';
  }
  // Nineteen passes, beginning at blink counter 8 and counting down: 8, 7 and 6 are lit, the next
  // five dark, then five lit, five dark and one lit.
  EXPECT_EQ(blink, "###.....#####.....#");
}

TEST_F(PanelSideTest, MasterLedsShowHalfFullAndBlinkingOnlyForTheMastersInUse) {
  SendLeds({}, 100, 100, {{0, 1}, {1, 2}, {2, 3}, {23, 2}, {24, 2}});
  ServePanelLink();
  ServePanelLink();  // blink counter 8: the lit half
  EXPECT_EQ(g_PanelSide.masterBrightness[0].load(), 128);
  EXPECT_EQ(g_PanelSide.masterBrightness[1].load(), 255);
  EXPECT_EQ(g_PanelSide.masterBrightness[2].load(), 255);
  EXPECT_EQ(g_PanelSide.masterBrightness[23].load(), 255);
  EXPECT_EQ(g_PanelSide.masterBrightness[24].load(), 0) << "beyond 24 masters";
  for (int pass = 0; pass < 4; ++pass) ServePanelLink();  // counter 4: the dark half
  EXPECT_EQ(g_PanelSide.masterBrightness[2].load(), 0);
  EXPECT_EQ(g_PanelSide.masterBrightness[0].load(), 128);
}

TEST_F(PanelSideTest, ASteadyLevelIsShownAsItIsAndAPulsingOneFallsAndRestarts) {
  SendLeds({}, 30, 100);
  ServePanelLink();
  ServePanelLink();
  EXPECT_EQ(g_PanelSide.lcdLevel.load(), 30);
  EXPECT_EQ(g_PanelSide.lampLevel.load(), 100);

  SendLeds({}, 150, 101);
  ServePanelLink();  // reads the frame
  std::vector<int> lcd;
  std::vector<int> lamp;
  // 67 passes reach the second restart: 15 to fall from 30 to 0 in steps of 2, 51 to go from 100
  // to 0, and one more to be back at 100.
  for (int pass = 0; pass < 67; ++pass) {
    ServePanelLink();
    lcd.push_back(g_PanelSide.lcdLevel.load());
    lamp.push_back(g_PanelSide.lampLevel.load());
  }
  // From the level shown down to 0, then from the top: 100, 98, ..., 2, 0, and 100 again.
  EXPECT_EQ(lcd[0], 28);
  EXPECT_EQ(lcd[14], 0);
  EXPECT_EQ(lcd[15], 100);
  EXPECT_EQ(lcd[16], 98);
  EXPECT_EQ(lcd[64], 2);
  EXPECT_EQ(lcd[65], 0);
  EXPECT_EQ(lcd[66], 100);
  EXPECT_EQ(lamp[0], 98);
  // 101 already pulses while 100 stood still above. The lamp starts from 100, so it reaches 0 at
  // index 49 and restarts here.
  EXPECT_EQ(lamp[50], 100);
}

TEST_F(PanelSideTest, AHeldArrowKeyRepeatsAfterTheDelayThenEveryThirdPass) {
  SendPanelKeyMessage(63, 1);  // up arrow
  // Taking the frame of the press itself leaves only repeats for the loop to find.
  EXPECT_EQ(TakeControlFrames().size(), 1u);
  std::vector<int> repeats;
  for (int pass = 1; pass <= 30; ++pass) {
    ServePanelLink();
    const auto frames = TakeControlFrames();
    if (!frames.empty()) {
      repeats.push_back(pass);
      // For key 63 the pair is {0x3f, 0x22}: the low five bits of the key go in the first byte,
      // its upper bits in the second, beside the 2 that a repeat carries.
      EXPECT_EQ(frames[0], std::make_pair(u8{0x20 | 63 % 32}, u8{(63 & 0xe0) | 2}));
    }
  }
  EXPECT_EQ(repeats, (std::vector<int>{18, 21, 24, 27, 30}));

  SendPanelKeyMessage(63, 0);
  TakeControlFrames();
  for (int pass = 0; pass < 30; ++pass) ServePanelLink();
  EXPECT_TRUE(TakeControlFrames().empty()) << "released: no more repeats";

  SendPanelKeyMessage(65, 1);  // ENTER does not repeat
  TakeControlFrames();
  for (int pass = 0; pass < 30; ++pass) ServePanelLink();
  EXPECT_TRUE(TakeControlFrames().empty());
}

TEST_F(PanelSideTest, OnContinueTheFadersStandWhereTheSnapshotLeftThem) {
  std::filesystem::create_directories(DataPath("TEMP"));
  std::string snapshot(kSnapshotSize, '\0');
  snapshot.replace(0, 6, std::string(kSnapshotHeader, 6));
  // The offsets count from the start of show memory, which follows the 6 header bytes in the
  // snapshot. The level sits in the second byte of each takeover field, hence the + 1 below.
  const u32 x = 6 + CrossfaderOffset(0);
  snapshot[x + kCrossfaderOutTakeoverField + 1] = 40;
  snapshot[x + kCrossfaderInTakeoverField + 1] = 41;
  snapshot[6 + kMastersOffset + 0 * kMasterRecordSize + kMasterTakeoverField + 1] = 7;
  snapshot[6 + kMastersOffset + 47 * kMasterRecordSize + kMasterTakeoverField + 1] = 99;
  std::ofstream(DataPath("TEMP/wQteKorvoZel.mem"), std::ios::binary) << snapshot;
  std::ofstream(DataPath("TEMP/wQteKorvoZel.fix")) << "f";
  std::ofstream(DataPath("TEMP/wQteKorvoZel.dev")) << "d";

  for (const bool yes : {false, true}) {
    // Puts the faders back to 0, so each round's positions come from its own answer.
    ResetPanelSide();
    g_ContinueAnswer = yes;
    ASSERT_TRUE(SendPanelFrame('O', nullptr, 0));
    ServePanelLink();
    std::vector<u8> answer;
    // Read raw, because the answer is two bytes and TakeControlFrames would drop anything shorter
    // than four.
    for (int b = ReadPanelInput(); b != kPanelRingEmpty; b = ReadPanelInput()) {
      answer.push_back(static_cast<u8>(b));
    }
    EXPECT_EQ(answer, (std::vector<u8>{1, static_cast<u8>(yes ? 'o' : 'r')}));
    EXPECT_EQ(g_PanelSide.analog[0].load(), yes ? 40 : 0);
    EXPECT_EQ(g_PanelSide.analog[1].load(), yes ? 41 : 0);
    EXPECT_EQ(g_PanelSide.faders[0].load(), yes ? 7 : 0);
    EXPECT_EQ(g_PanelSide.faders[47].load(), yes ? 99 : 0);
  }
}

TEST_F(PanelSideTest, EveryPassPublishesTheSettingsTheWindowThreadFollows) {
  // Differs from the 24 of SetUp, so the value seen later must come from this store.
  Store8(kSettingMasterCount, 48);
  Store8(kSettingNumericPadLayout, 1);
  Store8(kMonitorConfigCount, 2);
  Store8(kMonitorConfigAssignment, 1);
  EXPECT_EQ(g_PanelSide.masterCount.load(), 0) << "nothing before the first pass";
  ServePanelLink();
  EXPECT_EQ(g_PanelSide.masterCount.load(), 48);
  EXPECT_EQ(g_PanelSide.numericPadLayout.load(), 1);
  EXPECT_EQ(g_PanelSide.monitorCount.load(), 2);
  EXPECT_EQ(g_PanelSide.monitorAssignment.load(), 1);
}

TEST(MessageBoxTest, AQuestionWaitsForTheWindowThreadOrTakesItsHeadlessAnswer) {
  ResetMessageBoxes();
  EXPECT_TRUE(AskMessageBox(kMessageBoxQuestion, "T", "Q?", true)) << "no host";
  EXPECT_FALSE(AskMessageBox(kMessageBoxQuestion, "T", "Q?", false));

  // From here on AskMessageBox blocks until it is answered or the host detaches, so it has to run
  // on a thread of its own.
  AttachMessageBoxHost();
  for (const bool yes : {true, false}) {
    // Both the start value and the headless answer are the opposite of yes, so only
    // AnswerMessageBox can make the check pass. The join must come before the read of answer.
    bool answer = !yes;
    std::thread console(
        [&] { answer = AskMessageBox(kMessageBoxQuestion, "WKorvoZel", "Q?", !yes); });
    MessageBoxRequest request;
    while (!TakeMessageBoxRequest(request)) std::this_thread::yield();
    EXPECT_EQ(request.title, "WKorvoZel");
    EXPECT_EQ(request.text, "Q?");
    EXPECT_FALSE(TakeMessageBoxRequest(request)) << "taken once";
    AnswerMessageBox(yes);
    console.join();
    EXPECT_EQ(answer, yes);
  }

  // A host that goes away releases the waiting question with its headless answer.
  bool answer = false;
  std::thread console([&] { answer = AskMessageBox(kMessageBoxError, "Error", "x", true); });
  MessageBoxRequest request;
  while (!TakeMessageBoxRequest(request)) std::this_thread::yield();
  DetachMessageBoxHost();
  console.join();
  EXPECT_TRUE(answer);
  ResetMessageBoxes();
}

}  // namespace
}  // namespace zn
