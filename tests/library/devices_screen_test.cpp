// Screen 39 (setup item 20) as the operator works it: port A, the cache slots, a device
// definition made and checked, its commands run, and the device library on drive C.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/message_numbers.h"
#include "library/device_library.h"
#include "library/devices_screen.h"
#include "platform/port_hooks.h"
#include "setup/setup_screen_fixture.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

class DevicesScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    OpenItem("2 0", kDevicesScreen);
  }
  // MENU, the choice line's first item, and 1: the cache view.
  void OpenCache(u32 slot) {
    Menu();
    TapKeys("1 ENTER");
    ASSERT_EQ(g_DevicesScreen.view, 1);
    for (u32 i = 0; i < kDeviceSlotCount && g_DevicesScreen.row != static_cast<i16>(slot); ++i) TapKeys("DOWN");
    ASSERT_EQ(g_DevicesScreen.row, static_cast<i16>(slot));
  }
  // The field under the cursor cleared with DELETE, text typed on the PC keyboard, ENTER.
  void TypeField(const char* text) {
    ASSERT_NE(TextEntryLine.active, 0) << "no text field under the cursor";
    TapKeys("DELETE");  // the field cleared first
    TypePcText(text);
    TapKeys("ENTER");
  }
  // A key whose answer the store question (message 330) takes.
  void AnswerQuestion(const char* key, const char* answer) {
    PostInput(static_cast<u16>(kKeyEventBase + KeyNumber(key)), 1);
    PostInput(static_cast<u16>(kKeyEventBase + KeyNumber(key)), 0);
    PostInput(static_cast<u16>(kKeyEventBase + KeyNumber(answer)), 1);
    PostInput(static_cast<u16>(kKeyEventBase + KeyNumber(answer)), 0);
    RunUntilIdle();
  }
  static u8 KeyNumber(const char* name) {
    const std::string n = name;
    if (n == "EXIT") return kKeyExit;
    if (n == "ENTER") return kKeyEnter;
    if (n == "MENU") return kKeyMenu;
    return kKeyUp;
  }
  // On slot 4 (no commands, not port A's device): New, the name, the settings and three
  // commands, then EXIT answered with ENTER.
  void MakeDevice() {
    OpenCache(4);
    TapKeys("1 ENTER");  // New
    ASSERT_EQ(g_DevicesScreen.view, 2);
    TypeField("proj");
    TapKeys("RIGHT 2 ENTER RIGHT 8 ENTER RIGHT 2 ENTER RIGHT 2 ENTER");
    const char* commands[3][2] = {{"PLAY", "PL*0D"}, {"STOP", "**ST*0d"}, {"Lamp on", "*02L1*03"}};
    for (u32 c = 0; c < 3; ++c) {
      TapKeys("DOWN");  // from the settings line (or the last command) to the empty line
      if (g_DevicesScreen.column != 0) TapKeys("LEFT");
      TypeField(commands[c][0]);
      TapKeys("RIGHT");
      TypeField(commands[c][1]);
      TapKeys("LEFT");
    }
    AnswerQuestion("EXIT", "ENTER");
    ASSERT_EQ(g_DevicesScreen.view, 1);
  }
  static std::vector<u8> Slot(u32 slot) {
    return std::vector<u8>(DeviceSlotBytes(slot), DeviceSlotBytes(slot) + kDeviceSlotSize);
  }
};

TEST_F(DevicesScreenTest, ADeviceMadeSavedAndReplacedLoadsBackByteIdentical) {
  MakeDevice();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DeviceSlotBytes(4)), 12), "PROJ----.---");
  EXPECT_EQ(DeviceSlotCommandCount(4), 3);
  const u8* s = DeviceSlotBytes(4);
  EXPECT_EQ(s[kDeviceSlotBaud], 2);
  EXPECT_EQ(s[kDeviceSlotDataBits], 1);
  EXPECT_EQ(s[kDeviceSlotParity], 2);
  EXPECT_EQ(s[kDeviceSlotStopBits], 1);
  EXPECT_EQ(Mem8(kDeviceModifiedFlags + 4), 1);
  EXPECT_NE(ScreenRow(1, 22).find("5     PROJ----.---"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(DataPath("TEMP/PROJ----.---")));
  EXPECT_FALSE(std::filesystem::exists(DataPath("TEMP/DEVICE05.---"))) << "the old working file stays";
  const std::vector<u8> made = Slot(4);

  TapKeys("3 ENTER");  // Save
  EXPECT_EQ(Mem8(kDeviceModifiedFlags + 4), 0);
  std::vector<u8> record;
  SerialiseDeviceDefinition(4, record);
  std::ifstream in(DataPath("C/DEVICES/PROJ----.---"), std::ios::binary);
  const std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, record);

  // The slot replaced by a new empty device, then loaded back from the library.
  TapKeys("1 ENTER");
  AnswerQuestion("EXIT", "ENTER");
  ASSERT_EQ(DeviceSlotCommandCount(4), 0);
  TapKeys("2 ENTER");  // Load
  ASSERT_EQ(g_DevicesScreen.view, 3);
  ASSERT_EQ(g_DevicesScreen.entries.size(), 1u);
  EXPECT_NE(ScreenRow(1, 4).find("PROJ----.---    3"), std::string::npos);
  TapKeys("0 ENTER");
  EXPECT_EQ(g_DevicesScreen.view, 1);
  EXPECT_EQ(Slot(4), made);
  EXPECT_EQ(Mem8(kDeviceModifiedFlags + 4), 0);

  // Deleted from the library through File Tools.
  Menu();
  TapKeys("RIGHT RIGHT 0 ENTER");
  ASSERT_EQ(g_DevicesScreen.view, 3);
  EXPECT_EQ(g_DevicesScreen.libraryMode, 40);
  TapKeys("0 ENTER");
  EXPECT_FALSE(std::filesystem::exists(DataPath("C/DEVICES/PROJ----.---")));
}

TEST_F(DevicesScreenTest, TheCommitChecksTheNameAndEveryStar) {
  struct Case {
    const char* data;
    u16 message;
  };
  for (const Case c : {Case{"**", 0}, Case{"PL*0D", 0}, Case{"*0G", kMsgBadStarInData},
                       Case{"A*1", kMsgBadStarInData}, Case{"AB*", kMsgBadStarInData}}) {
    OpenCache(5);
    TapKeys("0 ENTER");  // Edit
    TypeField("X");
    TapKeys("RIGHT");
    TypeField(c.data);
    g_Messages.current = 0;
    AnswerQuestion("EXIT", "ENTER");
    if (c.message == 0) {
      EXPECT_EQ(g_DevicesScreen.view, 1) << c.data;
      EXPECT_EQ(DeviceSlotCommandCount(5), 1) << c.data;
    } else {
      EXPECT_EQ(g_Messages.current, c.message) << c.data;
      EXPECT_EQ(g_DevicesScreen.view, 2) << c.data << ": the screen keeps the definition";
      EXPECT_EQ(g_DevicesScreen.column, 1) << c.data;
      AnswerQuestion("EXIT", "EXIT");  // the changes dropped
      EXPECT_EQ(g_DevicesScreen.view, 1);
    }
    // Clearing the command again drops it from the count.
    TapKeys("0 ENTER");
    TypeField("");
    TapKeys("RIGHT");
    TypeField("");
    AnswerQuestion("EXIT", "ENTER");
    EXPECT_EQ(DeviceSlotCommandCount(5), 0) << c.data;
  }
  // A name another slot holds.
  OpenCache(5);
  TapKeys("0 ENTER DOWN");  // the settings line
  TypeField("MDS-----.SNY");
  g_Messages.current = 0;
  AnswerQuestion("EXIT", "ENTER");
  EXPECT_EQ(g_Messages.current, kMsgNameUsedBySlot);
  EXPECT_EQ(g_DevicesScreen.view, 2);
  EXPECT_EQ(g_DevicesScreen.row, 1) << "the cursor on the settings line";
}

TEST_F(DevicesScreenTest, SettingsAreCheckedAndNewAndLoadAreRefusedForPortAsDevice) {
  OpenCache(0);  // slot 0 is port A's device
  g_Messages.current = 0;
  TapKeys("1 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  EXPECT_EQ(g_DevicesScreen.view, 1);
  g_Messages.current = 0;
  TapKeys("2 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  TapKeys("0 ENTER");  // Edit is allowed
  ASSERT_EQ(g_DevicesScreen.view, 2);
  TapKeys("UP");  // 15 commands: row 16 is the settings line
  ASSERT_EQ(g_DevicesScreen.row, 16);
  TapKeys("RIGHT RIGHT");
  g_Messages.current = 0;
  const u32 configured = g_PortHooks.serialConfigures;
  TapKeys("9 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
  TapKeys("7 ENTER");
  EXPECT_EQ(g_DevicesScreen.buffer[kDeviceSlotDataBits], 0);
  EXPECT_NE(ScreenRow(1, 4).find("MDS-----.SNY  9600    7         None    1"), std::string::npos);
  EXPECT_EQ(g_PortHooks.serialConfigures, configured + 1) << "port A's device sets the port up again";
  // Any key but ENTER on the store question restores the slot's definition.
  AnswerQuestion("EXIT", "MENU");
  EXPECT_EQ(g_DevicesScreen.view, 1);
  EXPECT_EQ(DeviceSlotBytes(0)[kDeviceSlotDataBits], 1);
}

TEST_F(DevicesScreenTest, TheRunColumnSendsTheCommandOfPortAsDevice) {
  TapKeys("1 ENTER");  // port A on
  EXPECT_EQ(Mem8(kDevicePortOn), 1);
  TapKeys("RIGHT 4 ENTER");  // port A's device: slot 4, DVD7300-.PNR
  EXPECT_EQ(DevicePortSlot(), 3);
  EXPECT_NE(ScreenRow(1, 4).find("A-232 DVD7300-.PNR"), std::string::npos);
  OpenCache(3);
  TapKeys("0 ENTER DOWN RIGHT RIGHT");  // command 2 "PLAY", Run
  ASSERT_EQ(g_DevicesScreen.column, 2);
  const u32 sends = g_PortHooks.serialSends;
  TapKeys("ENTER");
  ASSERT_EQ(g_PortHooks.serialSends, sends + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_PortHooks.serialBytes), g_PortHooks.serialLength), "PL\r");
  // Another slot's commands have no Run column.
  TapKeys("EXIT");
  OpenCache(2);
  TapKeys("0 ENTER RIGHT RIGHT");
  EXPECT_EQ(g_DevicesScreen.column, 0);
}

}  // namespace
}  // namespace zn
