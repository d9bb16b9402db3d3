// Screen 40 (setup item 21) as the operator works it, and the MIDI patch's two views kept
// naming each other after every edit and after a show file brings in a broken patch.
#include <cstring>
#include <string>

#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "platform/port_hooks.h"
#include "setup/midi_patch.h"
#include "setup/setup_screen_fixture.h"
#include "setup/setup_services.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "ui/messages.h"
#include "ui/setup_pattern.h"

namespace zn {
namespace {

u16 Fader(u32 n) { return Load16(MidiForwardWord(kMidiFader, n)); }
u16 ConsoleKey(u32 k) { return Load16(MidiForwardWord(kMidiConsoleKey, k)); }

class MidiScreenTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    Store8(kSettingMasterCount, 48);
    ResetMidiPatch(1);
    OpenItem("2 1", kMidiScreen);
  }
  // The cursor on a grid cell, then the keys.
  void At(i16 row, i16 column, const std::string& keys) {
    SetupCursor.menuFlag = 0;
    SetupCursor.row = row;
    SetupCursor.column = column;
    TapKeys(keys);
    EXPECT_TRUE(MidiPatchConsistent()) << keys;
  }
};

TEST_F(MidiScreenTest, AControllerOfMaster3CannotStayWithASecondElement) {
  At(2, 1, "7 0 ENTER");  // master fader 3 takes controller 70
  EXPECT_EQ(Fader(2), 0x4000 | 70);
  EXPECT_EQ(MidiControllerElement(70), 0x4000 | 2);
  EXPECT_EQ(MidiControllerElement(2), kMidiNone) << "its old controller names nothing";
  At(4, 1, "7 0 ENTER");  // master fader 5 takes it
  EXPECT_EQ(Fader(4), 0x4000 | 70);
  EXPECT_EQ(Fader(2), kMidiNone);
  EXPECT_NE(ScreenRow(1, 5).find("M3  -"), std::string::npos) << ScreenRow(1, 5);
  At(17, 7, "7 0 . ENTER");  // console key 0 (pair 3, row 17 with 48 masters) as a controller
  EXPECT_EQ(ConsoleKey(0), 0x4000 | 70);
  EXPECT_EQ(Fader(4), kMidiNone);
  EXPECT_EQ(MidiControllerElement(70), 0x0400 | 0);
}

TEST_F(MidiScreenTest, BindingsMoveWithTheirNumbers) {
  // Master fader 1 takes controller 5 from master fader 6.
  At(0, 1, "5 ENTER");
  EXPECT_EQ(Fader(0), 0x4000 | 5);
  EXPECT_EQ(Fader(5), kMidiNone);
  EXPECT_NE(ScreenRow(1, 8).find("M6  -"), std::string::npos);
  EXPECT_EQ(MidiControllerElement(0), kMidiNone);
  // A console key given controller 80 drops the mouse and keyboard binding (79 to 83).
  EXPECT_NE(ScreenRow(1, 25).find("& Mouse -"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 26).substr(74, 4), "*C79");
  EXPECT_NE(ScreenRow(1, 27).find("     to C83"), std::string::npos);
  At(4, 13, "8 0 . ENTER");  // console key 80 (pair 6, row 4)
  EXPECT_EQ(MidiMouseKeyboardWord(), kMidiNone);
  for (u32 c = 79; c < 84; ++c) EXPECT_NE(MidiControllerElement(c) & 0x7FFF, 512 + c - 79) << c;
  // The mouse and keyboard line from controller 90; DELETE on a code unbinds it.
  At(20, 13, "9 0 ENTER");
  EXPECT_EQ(MidiMouseKeyboardWord(), 0x4000 | 90);
  At(0, 1, "DELETE");
  EXPECT_EQ(Fader(0), kMidiNone);
  EXPECT_EQ(MidiControllerElement(5), kMidiNone);
  // The program-change line: 5 makes program changes select pages 5 to 132.
  At(19, 13, "5 ENTER");
  EXPECT_EQ(MidiProgramChangeWord(), 4);
  EXPECT_NE(ScreenRow(1, 22).find("PC Page*5"), std::string::npos);
  EXPECT_NE(ScreenRow(1, 23).find("     to 132"), std::string::npos) << ScreenRow(1, 23);
}

TEST_F(MidiScreenTest, OutOfRangeNumbersAreRefused) {
  struct Case {
    i16 row;
    i16 column;
    const char* keys;
    u16 message;
  };
  for (const Case c : {Case{0, 1, "9 7 ENTER", kMsgControllerTooHigh}, Case{0, 3, "9 7 ENTER", kMsgControllerTooHigh},
                       Case{17, 7, "1 2 8 ENTER", kMsgNoteTooHigh}, Case{17, 7, "9 7 . ENTER", kMsgControllerTooHigh},
                       Case{20, 13, "9 3 ENTER", kMsgControllerTooHigh}}) {
    u8 before[kMidiPatchSize];
    std::memcpy(before, ArenaPtr(kMidiPatchOffset), kMidiPatchSize);
    g_Messages.current = 0;
    At(c.row, c.column, c.keys);
    EXPECT_EQ(g_Messages.current, c.message) << c.keys;
    EXPECT_EQ(std::memcmp(before, ArenaPtr(kMidiPatchOffset), kMidiPatchSize), 0) << c.keys;
  }
}

TEST_F(MidiScreenTest, TheHeaderSetsTheSettingsAndTheActiveSwitches) {
  Menu();
  ASSERT_EQ(SetupCursor.menuFlag, 1);
  const u32 applied = g_PortHooks.midiApplies;
  TapKeys("1 ENTER RIGHT 1 ENTER RIGHT 1 6 ENTER");
  EXPECT_EQ(MidiOn(), 1);
  EXPECT_EQ(MidiDirection(), 1);
  EXPECT_EQ(MidiChannel(), 15);
  EXPECT_EQ(g_PortHooks.midiApplies, applied + 3);
  g_Messages.current = 0;
  TapKeys("1 7 ENTER");
  EXPECT_EQ(g_Messages.current, kMsgMidiChannelRange);
  EXPECT_NE(ScreenRow(1, 1).find("1:1"), std::string::npos);
  TapKeys("RIGHT RIGHT 2 ENTER");  // Inactive Keys
  EXPECT_TRUE(MidiPatchConsistent());
  EXPECT_NE(ScreenRow(1, 1).find("---"), std::string::npos);
  EXPECT_EQ(ConsoleKey(0), 0x8000 | 0x2000 | 48);
  EXPECT_EQ(Fader(0), 0x4000) << "the faders stay active";
  for (u32 n = 0; n < kMidiNoteCount; ++n) EXPECT_NE(MidiNoteElement(n) & 0x8000, 0) << n;
  EXPECT_EQ(ScreenRow(1, 20).find("*N48"), std::string::npos);
  TapKeys("LEFT 0 ENTER");  // Default
  EXPECT_TRUE(IsMidiPatchDefault());
}

TEST_F(MidiScreenTest, ABrokenPatchFromOutsideIsRepaired) {
  struct Case {
    const char* what;
    u32 offset;  // into the patch
    u16 value;
  };
  for (const Case c : {Case{"two faders on controller 0", 2 * 7, 0x4000 | 0},
                       Case{"a reverse entry naming the wrong element", 420 + 2 * 3, 0x4000 | 9},
                       Case{"a controller beyond 96", 2 * 1, 0x4000 | 200},
                       Case{"a code of no kind", 96, 0x1234},
                       Case{"a note entry naming nothing bound", 614 + 2 * 0, 0x0400 | 94},
                       Case{"the mouse word over taken controllers", 872, 0x4000 | 60}}) {
    ResetMidiPatch(1);
    Store16(kMidiPatchOffset + c.offset, c.value);
    EXPECT_FALSE(MidiPatchConsistent()) << c.what;
    RepairMidiPatch();
    EXPECT_TRUE(MidiPatchConsistent()) << c.what;
  }
  // A show file whose patch breaks the rule loads repaired.
  ResetMidiPatch(1);
  Store16(kMidiPatchOffset + 2 * 7, 0x4000 | 0);  // master fader 8 on master fader 1's controller
  ASSERT_EQ(SaveShowFile("C:SHOWS\\MIDI.ZN"), 1);
  ResetMidiPatch(1);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\MIDI.ZN", kLoadAll), 1);
  EXPECT_TRUE(MidiPatchConsistent());
  EXPECT_EQ(Fader(0), 0x4000);
  EXPECT_EQ(Fader(7), kMidiNone);
  // Masters beyond the master count lose their bindings.
  ResetMidiPatch(1);
  Store8(kSettingMasterCount, 24);
  RepairMidiPatch();
  EXPECT_TRUE(MidiPatchConsistent());
  EXPECT_EQ(Fader(30), kMidiNone);
}

}  // namespace
}  // namespace zn
