// The security code locks the show: every command that would change a stored object is
// refused with message 164 and changes nothing, and the same keys without the code do
// change it (so each row names a real change).
#include "command/security_lock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/object_commands.h"
#include "command_test_support.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/masters.h"
#include "support/stored_lists.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr unsigned kApart = 11;  // ticks: past the double-press time
constexpr u32 kLockedCode = 12'345'678;

struct Row {
  const char* what;
  std::vector<const char*> keys;  // console keys; "M4" the flash key of master 4,
                                  // "EXCHANGE" the token as a pop-up item appends it
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

std::string StoredText(u32 table, bool group) {
  std::string text;
  for (u16 n = FirstStoredNumber(table); n != 0; n = NextStoredNumber(table, n)) {
    text += std::to_string(n) + ":";
    const u32 record = group ? FindGroup(n) : FindCue(n);
    const u32 list = Load32(record + (group ? kGroupChannelListField : kCueChannelListField));
    for (u16 w : test::StoredListWords(list)) text += std::to_string(w) + ",";
    text += " ";
  }
  return text;
}

// Every stored cue and group with its channel list, and what each master holds.
std::string ShowText() {
  std::string text = "cues " + StoredText(kCueTableOffset, false) + "| groups " +
                     StoredText(kGroupTableOffset, true) + "| masters ";
  for (u8 m = 0; m < MasterCount(); ++m) {
    const u32 master = MasterOffset(m);
    text += std::to_string(Load8(master + kMasterKindField)) + "/" +
            std::to_string(Load16(master + kMasterNumberField)) + " ";
  }
  return text;
}

class SecurityLockTest : public test::CommandFixture, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ScratchLevelImage image;
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 2), 100);
    Store16(CellAt(image.offset(), 2) + 2, 1);
    ASSERT_TRUE(StoreCue(10, image.offset(), 0));
    ASSERT_TRUE(StoreGroup(10, image.offset(), 0));
    Store8(MasterOffset(0) + kMasterKindField, kAssignGroup);  // master 1 plays group 1
    Store16(MasterOffset(0) + kMasterNumberField, 10);
  }

  // Channel 1 at 50 percent in the Editor, then the row's keys; whether message 164 was
  // shown at any of them.
  bool TypeRow(const Row& row) {
    TapKey("RST");
    TapKey("RST");
    AdvanceTicks(kApart);
    for (const char* key : {"CHANNEL", "1", "@", "5", "0"}) Apart(key);
    bool refused = false;
    for (const char* key : row.keys) {
      g_Messages.current = 0;
      const std::string k = key;
      if (k.size() == 2 && k[0] == 'M') {
        PostInput(static_cast<u16>(0x0300 + (k[1] - '1')), 1);  // the master's flash key
        PostInput(static_cast<u16>(0x0300 + (k[1] - '1')), 0);
        AdvanceTicks(kApart);
      } else if (k == "EXCHANGE") {
        AppendToken(kTokenExchange);
      } else {
        Apart(key);
      }
      refused = refused || g_Messages.current == kMsgSecurityLocked;
    }
    return refused;
  }
  void Apart(const char* key) {
    TapKey(key);
    AdvanceTicks(kApart);
  }
};

TEST_P(SecurityLockTest, TheCommandIsRefusedWhileTheCodeIsSetAndChangesTheShowWithout) {
  const Row& row = GetParam();
  const std::string before = ShowText();
  Store32(kSettingSecurityCode, kLockedCode);
  EXPECT_TRUE(StoredObjectsLocked());
  EXPECT_TRUE(TypeRow(row)) << "message 164";
  EXPECT_EQ(ShowText(), before) << "nothing stored changed";

  Store32(kSettingSecurityCode, 0xFFFF'FFFF);
  EXPECT_FALSE(TypeRow(row));
  EXPECT_NE(ShowText(), before) << "without the code the same keys change the show";
}

const Row kRows[] = {
    {"cue copy", {"CUE", "1", "COPY", "5", "ENTER"}},
    {"cue move", {"CUE", "1", "EXCHANGE", "5", "ENTER"}},
    {"copy of the cue a bare number addresses", {"CUE", "1", "ENTER", "1", "COPY", "6", "ENTER"}},
    {"group copy", {"GROUP", "1", "COPY", "2", "ENTER"}},
    {"group move", {"GROUP", "1", "EXCHANGE", "3", "ENTER"}},
    {"load as an absolute group", {"LOAD", "1", "M4"}},
    {"load as a group", {"LOAD", "M4"}},
    {"modify the group on a master", {"MODIFY", "M1"}},
    {"record a cue", {"CUE", "7", "REC"}},
    {"record the next cue", {"REC"}},
    {"record a group", {"GROUP", "7", "REC"}},
    {"delete a cue", {"CUE", "1", "DELETE", "DELETE"}},
    {"delete a group", {"GROUP", "1", "DELETE", "DELETE"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, SecurityLockTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.what)) {
                             if (c != ' ') name += c;
                           }
                           return name;
                         });

// The lock is about stored objects only: the Editor's own copy and LOAD of channels onto
// masters still work, and a refused LOAD leaves no lone LOAD behind.
TEST_F(SecurityLockTest, EditorCommandsStillWorkAndARefusedLoadIsCutWhole) {
  Store32(kSettingSecurityCode, kLockedCode);
  EXPECT_FALSE(TypeRow({"channel copy", {"CHANNEL", "1", "COPY", "2", "ENTER"}}));
  EXPECT_NE(test::EntryOfChannel(2).state & kMaskValued, 0);
  EXPECT_FALSE(TypeRow({"channels onto masters", {"CHANNEL", "3", "ENTER", "LOAD", "9", "M5"}}));
  EXPECT_NE(Load8(MasterOffset(4) + kMasterKindField), kAssignNone);
  EXPECT_TRUE(TypeRow({"load", {"CHANNEL", "1", "ENTER", "LOAD", "1", "M4"}}));
  EXPECT_EQ(test::LineText(), "CHANNEL 1ENTER ");
}

}  // namespace
}  // namespace zn
