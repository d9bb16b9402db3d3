// Screen 44 (setup items 80-82, 85-88 and 90) as the operator runs it: keys, faders and PC
// keys shown live, the outputs stepped with LEFT and RIGHT, the colour picture on every
// monitor, the memory test, the loopback ports and the floppy test on the A.img drive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/console_services.h"
#include "core/key_leds.h"
#include "core/messages.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/text_screen.h"
#include "platform/floppy.h"
#include "platform/paths.h"
#include "setup/hardware_screens.h"
#include "storage/storage_services.h"
#include "support/hardware_screens_fixture.h"

namespace zn {
namespace {

// Runs the hardware tests from their menu items and checks what they show while active and what
// they leave behind. Each test lasts until EXIT and waits inside OpenItem, so the steps are handed
// to RunScript first and then run one per tick during that wait. A step copies screen cells or
// device state into locals captured by reference and sends the next key; the checks follow once
// OpenItem has returned. ScriptDone confirms that no step was left over.
class HardwareTestTest : public test::HardwareScreensTest {
 protected:
  static std::string Text(u16 message) { return MessageText(message); }
  static bool RowStartsWith(u32 row, const std::string& text) {
    return ScreenRow(1, row).rfind(text, 0) == 0;
  }
  // Steps that wait `ticks` ticks doing nothing.
  static void Idle(std::vector<Step>& steps, int ticks) {
    // An empty step uses up one tick, which gives the running test time to redraw before the next
    // capture.
    for (int i = 0; i < ticks; ++i) steps.push_back([] {});
  }
};

TEST_F(HardwareTestTest, InputsShowKeysFadersAndPcKeysLiveUntilExit) {
  std::string title;
  u8 entAttr = 0, entAfter = 0, faderAttr = 0;
  std::string faderCell, pcCell, pcLater, wheelCell;
  std::vector<Step> steps;
  steps.push_back([&] {
    title = ScreenRow(1, 0);
    SendPanelKeyMessage(kKeyEnter, 1);
    SendFaderMessage(8, 200);  // master 1
    PostEvent(InputQueue, kPcCharEvent, 'q');
    // Three single wheel steps must add up to the +3 read later, not show as the last step alone.
    for (int i = 0; i < 3; ++i) PostEvent(InputQueue, kWheelEventBase + 0, 1);
  });
  Idle(steps, 2);
  steps.push_back([&] {
    entAttr = ScreenAttr(1, 32, 48);
    faderAttr = ScreenAttr(1, 7, 0);
    faderCell = ScreenRow(1, 7).substr(0, 3);
    pcCell = ScreenRow(1, 2).substr(0, 7);
    wheelCell = ScreenRow(1, 26).substr(24, 6);
    SendPanelKeyMessage(kKeyEnter, 0);
  });
  // Fourteen idle ticks outlast the 12 for which the PC key is shown, so its cell must be blank at
  // the next capture.
  Idle(steps, 14);
  steps.push_back([&] {
    entAfter = ScreenAttr(1, 32, 48);
    pcLater = ScreenRow(1, 2).substr(0, 7);
    TapInWait(kKeyExit);
  });
  // The script has to be in place before OpenItem, which does not return until a step sends EXIT.
  RunScript(steps);
  const u32 channelsBefore = ChannelCount();
  OpenItem("80");
  ASSERT_TRUE(ScriptDone());
  EXPECT_NE(title.find("Test Inputs"), std::string::npos);
  EXPECT_EQ(entAttr, 0xC0) << "ENT is held";
  EXPECT_EQ(entAfter, BodyAttr()) << "and released";
  EXPECT_EQ(faderCell, "200");
  EXPECT_EQ(faderAttr, 0xC0);
  EXPECT_EQ(pcCell, "  'q'  ");
  EXPECT_EQ(pcLater, "       ") << "the PC key shows for 12 ticks";
  EXPECT_EQ(wheelCell, "+3    ");
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen) << "EXIT ends the test";
  EXPECT_EQ(ChannelCount(), channelsBefore);
  // The wait nested inside the item has been left again.
  EXPECT_EQ(ModalDepth, 0);
}

TEST_F(HardwareTestTest, OutputsStepInARingAndExitPutsTheDisplayAndBeepBack) {
  // A known frequency, well above the 60 allowed during the sound step, so that the restored value
  // can't be mistaken for the test's own.
  Store16(kSettingBeepFrequency, 700);
  std::vector<u8> lcdBefore(GetLcdText(), GetLcdText() + 320);
  // Starts at 1 because the step must read 0; a step that never ran would then fail the check.
  u8 whiteAttr = 0, lightAttr = 0, mirrorDuring = 1;
  u8 inverseDuringDisplay = 0;
  u8 lcdDuringDisplay = 0;
  u16 beepDuringSound = 0;
  std::vector<Step> steps;
  // The steps form a ring: LEFT from step 0 goes round to WHITE, the last one, and RIGHT from
  // there comes back to LIGHT.
  steps.push_back([] { TapInWait(kKeyLeft); });
  Idle(steps, 1);
  steps.push_back([&] {
    whiteAttr = ScreenAttr(1, 33, 62);
    mirrorDuring = LedMirror;
    TapInWait(kKeyRight);
  });
  Idle(steps, 1);
  steps.push_back([&] {
    lightAttr = ScreenAttr(1, 1, 3);
    TapInWait(kKeyRight);  // the sound step
  });
  Idle(steps, 9);
  steps.push_back([&] {
    // Read before the taps below, which move the test on from the sound step.
    beepDuringSound = BeepFrequency();
    for (int i = 0; i < 64; ++i) TapInWait(kKeyRight);  // the display step
  });
  Idle(steps, 1);
  steps.push_back([&] {
    // Taken before EXIT, since leaving the test puts the display's text back.
    inverseDuringDisplay = GetLcdInverse()[0];
    lcdDuringDisplay = GetLcdText()[100];
    TapInWait(kKeyExit);
  });
  RunScript(steps);
  OpenItem("81");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(whiteAttr, 0xC0) << "LEFT from step 0 is WHITE";
  EXPECT_EQ(lightAttr, 0xC0) << "RIGHT from WHITE is LIGHT";
  EXPECT_EQ(mirrorDuring, 0);
  EXPECT_GT(beepDuringSound, 0);
  EXPECT_LE(beepDuringSound, 60);
  EXPECT_EQ(inverseDuringDisplay, 0xFF);
  EXPECT_EQ(lcdDuringDisplay, ' ');
  EXPECT_EQ(BeepFrequency(), 700);
  EXPECT_EQ(std::vector<u8>(GetLcdText(), GetLcdText() + 320), lcdBefore);
  EXPECT_EQ(LedMirror, 1);
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

TEST_F(HardwareTestTest, VgaPictureStandsOnEveryMonitor) {
  std::string names2, names4;
  u8 blockAttr = 0;
  u8 charCell = 0;
  RunScript({[&] {
    names2 = ScreenRow(2, 7);
    names4 = ScreenRow(4, 13);
    // The block is drawn as background colour, which sits in the attribute's high four bits:
    // colour 5 gives 0x50.
    blockAttr = ScreenAttr(3, 2 + 6, 20 + 1);  // colour 5 on monitor 3
    // The second row of characters starts with code 64 at column 8, so column 9 holds 65.
    charCell = static_cast<u8>(ScreenRow(1, 29)[8 + 1]);
    TapInWait(kKeyExit);
  }});
  OpenItem("82");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(names2.find("Black"), 8u);
  EXPECT_NE(names4.find("Magenta"), std::string::npos);
  EXPECT_EQ(blockAttr, 0x50);
  EXPECT_EQ(charCell, 65) << "codes 64 to 127 on the second row";
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

TEST_F(HardwareTestTest, MemoryTestEndsMemOkWithTheShowUnchanged) {
  // This record is the show content that must survive the test's writing over memory.
  ASSERT_NE(InsertRecord(kGroupTableOffset, 7), 0u);
  std::string row4, row6;
  // Starts true, so the check fails if the step that scans memory never runs.
  bool patternLeft = true;
  RunScript({[&] {
    row4 = ScreenRow(1, 4);
    row6 = ScreenRow(1, 6);
    patternLeft = false;
    // Looks at the whole show memory one 32-bit word at a time; the bound keeps the last load
    // inside it. The two values searched for are each other's bitwise complement.
    for (u32 o = 0; o + 4 <= kShowMemorySize; o += 4) {
      const u32 w = Load32(o);
      if (w == 0x55AA55AA || w == 0xAA55AA55) patternLeft = true;
    }
    TapInWait(kKeyExit);
  }});
  OpenItem("85");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(row4.substr(0, 6), "MEM OK");
  // Worked out from the heap after the test, so the figure on the screen must match the show as it
  // was put back.
  const std::string percent = std::to_string(HeapFreePercent(kHeapControlOffset));
  EXPECT_EQ(row6.rfind("Show memory free: " + percent + " %", 0), 0u) << row6;
  EXPECT_FALSE(patternLeft);
  EXPECT_NE(FindRecord(kGroupTableOffset, kFindExact, 7), 0u);
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

TEST_F(HardwareTestTest, LoopbackTestsFailWithNoPortAndRs232HoldsThePort) {
  const struct {
    const char* item;
    u16 instruction;
  } ports[] = {{"86", 730}, {"87", 728}, {"88", 729}};
  for (const auto& p : ports) {
    std::string instruction, result;
    u8 flagDuring = 0;
    // Built anew for each port, as the steps capture this pass's locals by reference. These stay
    // alive until OpenItem has returned and the checks are done.
    std::vector<Step> steps;
    steps.push_back([&] {
      instruction = ScreenRow(1, 2);
      TapInWait(kKeyEnter);
    });
    // Leaves the port test 22 ticks to give up waiting before its result is read.
    Idle(steps, 22);
    steps.push_back([&] {
      result = ScreenRow(1, 4);
      flagDuring = g_PortTestFlag;
      TapInWait(kKeyExit);
    });
    RunScript(steps);
    OpenItem(p.item);
    ASSERT_TRUE(ScriptDone()) << p.item;
    EXPECT_EQ(instruction.rfind(Text(p.instruction), 0), 0u) << p.item;
    EXPECT_EQ(result.rfind(Text(kMsgPortFailed), 0), 0u) << p.item;
    // Only item 87 holds the flag, and only while its test is up: it is read before EXIT here and
    // must be 0 again afterwards.
    EXPECT_EQ(flagDuring, std::strcmp(p.item, "87") == 0 ? 1 : 0) << p.item;
    EXPECT_EQ(g_PortTestFlag, 0);
    EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
  }
}

TEST_F(HardwareTestTest, FloppyTestFollowsTheImageThroughEveryStage) {
  DriveState.floppyPresent = 1;
  const std::string image = DataPath("A.img");
  // A disk in the drive at the first stage ends the test.
  ASSERT_TRUE(CreateBlankFloppyImage());
  std::string row4;
  // The first ENTER starts the check of the drive; the next step reads the message that ends the
  // test.
  RunScript({[] { TapInWait(kKeyEnter); }, [&] {
               row4 = ScreenRow(1, 4);
               TapInWait(kKeyExit);
             }});
  OpenItem("90");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(row4.rfind(Text(717), 0), 0u) << row4;

  // Empty, then write-protected, then writable: formatted and the file checked.
  ASSERT_EQ(std::remove(image.c_str()), 0);
  std::string row6, row12;
  std::vector<Step> steps;
  steps.push_back([] { TapInWait(kKeyEnter); });
  steps.push_back([&] {
    EXPECT_TRUE(CreateBlankFloppyImage());
    // A read-only image file plays the write-protected disk; the next step makes it writable again
    // once the message has been read.
    chmod(image.c_str(), 0444);
    TapInWait(kKeyEnter);
  });
  steps.push_back([&] {
    row6 = ScreenRow(1, 6);
    chmod(image.c_str(), 0644);
    TapInWait(kKeyEnter);
  });
  // The format runs its own waits; the check's result then stands in row 12.
  int waited = 0;
  steps.push_back([&] {
    // Polls until row 12 has text, as the length of the format isn't known here. Moving the script
    // index back repeats this step. At the 3000th try it goes on with a blank row, so the test
    // sends EXIT and fails on the text instead of hanging.
    if (ScreenRow(1, 12).find_first_not_of(' ') == std::string::npos && ++waited < 3000) {
      --ScriptAt();  // this step again at the next tick
      return;
    }
    row12 = ScreenRow(1, 12);
    TapInWait(kKeyExit);
  });
  RunScript(steps);
  OpenItem("90");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(row6.rfind(Text(720), 0), 0u) << row6;
  EXPECT_EQ(row12.rfind(Text(713), 0), 0u) << row12;
  std::string file;
  // Turns the DOS name into the host file's path, so that access can show the file is gone.
  ASSERT_TRUE(MapDosPath("A:XXXXXXXX.XXX", file));
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "the test file is deleted";
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

}  // namespace
}  // namespace zn
