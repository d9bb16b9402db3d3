// CUE and GROUP through the console's keys: recording, the overwrite question, CALL,
// MODIFY and the bare REC, DELETE, and the snapshot that keeps them.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cstdio>
#include "command/command_line.h"
#include "command/executors.h"
#include "core/cues.h"
#include "core/keys.h"
#include "core/palettes.h"
#include "engine/masters.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/messages.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;

class CueGroupCommandsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  // Types a command: key names and digits, one tap each, then lets the console settle.
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      TapKey(k);
      RunUntilIdle();
    }
  }
  static Words ListWords(BlockHandle h) {
    const LevelListRef list = ListOfHandle(h);
    Words out;
    for (u32 at = 0; at + 2 <= list.bytes; at += 2) {
      out.push_back(Load16(list.offset + at));
      if (out.back() == 0xFFFF) break;
    }
    return out;
  }
  static Words CueChannels(u16 cue) { return ListWords(Load32(FindCue(cue) + kCueChannelListField)); }
  static Words GroupChannels(u16 g) { return ListWords(Load32(FindGroup(g) + kGroupChannelListField)); }
  static void ClearModified() { Store8(kShowModifiedOffset, 0); }
  static bool Modified() { return Load8(kShowModifiedOffset) != 0; }
};

TEST_F(CueGroupCommandsTest, CueRecStoresTheEditorWithDefaultTimesAndTheSnapshotKeepsIt) {
  Keys({"CHANNEL", "1", "THRU", "5", "@", "5", "0"});
  ClearModified();
  Keys({"CUE", "5", "REC"});
  ASSERT_TRUE(CueExists(50));
  EXPECT_EQ(CueChannels(50), (Words{0x4000, 4, 128, 0xFFFF}));
  const u32 cue = FindCue(50);
  for (u32 field : {kCueOutTimeField, kCueInTimeField, kCueWaitField, kCueOutDelayField, kCueInDelayField}) {
    EXPECT_EQ(Load16(cue + field), 0) << field;
  }
  EXPECT_TRUE(Modified());
  ExitConsole();
  std::ifstream in(DataRoot() + "/TEMP/wQteKorvoZel.mem", std::ios::binary);
  const std::vector<char> snapshot{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(snapshot.size(), 6 + kCueTableOffset + kTableCountWord + 2);
  const u32 at = 6 + kCueTableOffset + kTableCountWord;
  EXPECT_EQ(static_cast<u8>(snapshot[at]) | static_cast<u8>(snapshot[at + 1]) << 8, 1);
}

TEST_F(CueGroupCommandsTest, RecordingOverACueAsksAndOnlyRecConfirms) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "5", "REC"});
  const Words first = CueChannels(50);
  Keys({"CHANNEL", "2", "@", "8", "0", "CUE", "5", "REC"});
  EXPECT_EQ(g_Messages.current, 303);
  EXPECT_EQ(CueChannels(50), first);
  // Any other key cancels: the cue stays as it was (C then clears the line).
  Keys({"C", "C"});
  EXPECT_EQ(CueChannels(50), first);
  Keys({"CUE", "5", "REC"});
  EXPECT_EQ(CueChannels(50), first);
  ClearModified();
  Keys({"REC"});
  EXPECT_NE(CueChannels(50), first);
  EXPECT_TRUE(Modified());
}

TEST_F(CueGroupCommandsTest, CallLoadsTheLevelsIntoTheEditorAndTheOutput) {
  Keys({"CHANNEL", "3", "@", "@", "CUE", "7", "REC"});
  Keys({"CHANNEL", "3", "@", "0", "0"});
  ClearEditor(1);
  RunUntilIdle();
  Keys({"CUE", "7", "CALL"});
  AdvanceTicks(40);
  RunUntilIdle();
  EXPECT_EQ(GetEditorEntry(2).state & 0x71, 16);
  EXPECT_EQ(GetDmxOutputFrame()[2], 255);
}

TEST_F(CueGroupCommandsTest, BareRecRecordsTheNextCueOrReRecordsTheOneLoadedForEditing) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "1", "REC"});
  Keys({"CHANNEL", "2", "@", "5", "0", "CUE", "2", "REC"});
  ClearEditor(1);
  RunUntilIdle();
  Keys({"CHANNEL", "4", "@", "5", "0", "REC"});
  EXPECT_TRUE(CueExists(30));
  ClearEditor(1);
  RunUntilIdle();
  Keys({"CUE", "2", "MODIFY"});
  AdvanceTicks(100);
  RunUntilIdle();
  Keys({"CHANNEL", "6", "@", "@", "REC"});
  EXPECT_EQ(CueChannels(20), (Words{0x4000, 1, 128, 5, 255, 0xFFFF}));
  EXPECT_FALSE(CueExists(40));
}

TEST_F(CueGroupCommandsTest, GroupRecStoresSelectedFixturesAndDeleteRemovesIt) {
  Keys({"CHANNEL", "1", "THRU", "2", "@", "@", "GROUP", "3", "REC"});
  ASSERT_TRUE(GroupExists(30));
  EXPECT_EQ(GroupChannels(30), (Words{0x4000, 1, 255, 0xFFFF}));
  Keys({"GROUP", "2", "."});
  EXPECT_EQ(g_Messages.current, 106);
  Keys({"C", "C"});
  ClearModified();
  Keys({"GROUP", "3", "DELETE"});
  EXPECT_TRUE(GroupExists(30));
  Keys({"DELETE"});
  EXPECT_FALSE(GroupExists(30));
  EXPECT_TRUE(Modified());
}

TEST_F(CueGroupCommandsTest, LoadPutsCuesOntoMastersAndAGroupOntoOne) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "4", "REC", "CUE", "5", "REC", "GROUP", "2", "REC"});
  Keys({"CUE", "4", "LOAD"});
  AppendTokenValue(kTokenMaster, 2);
  RunUntilIdle();
  EXPECT_EQ(Load8(MasterOffset(2) + kMasterKindField), kAssignCue);
  EXPECT_EQ(Load16(MasterOffset(2) + kMasterNumberField), 40);
  // A range goes onto consecutive masters with the plain cue option.
  Keys({"CUE", "4", "THRU", "5", "LOAD", "3"});
  AppendTokenValue(kTokenMaster, 5);
  RunUntilIdle();
  EXPECT_EQ(Load16(MasterOffset(5) + kMasterNumberField), 40);
  EXPECT_EQ(Load16(MasterOffset(6) + kMasterNumberField), 50);
  Keys({"GROUP", "2", "LOAD"});
  AppendTokenValue(kTokenMaster, 0);
  RunUntilIdle();
  EXPECT_EQ(Load8(MasterOffset(0) + kMasterKindField), kAssignGroup);
  EXPECT_EQ(Load16(MasterOffset(0) + kMasterNumberField), 20);
}

TEST_F(CueGroupCommandsTest, AChangedPaletteIsOfferedBeforeRecordingAndRecUpdatesIt) {
  ScratchLevelImage image;
  Store16(CellAt(image.offset(), 0), 150);
  Store16(CellAt(image.offset(), 0) + 2, 1);
  const u16 dim = MakePaletteId(kPaletteFamilyDim, 50);
  ASSERT_TRUE(StorePalette(dim, image.offset()));
  SelectChannels(1, 1);
  ApplyStoredPalette(dim, 0);
  SetSelectionLevel(90 * 256);  // changed by hand
  // The question waits for one key: another key keeps the palette.
  PostInput(kKeyEventBase + kKeyEnter, 1);
  EXPECT_EQ(AskUpdatePalettes(0), 1);
  EXPECT_EQ(PaletteChannelLevel(dim, 0), 150);
  PostInput(kKeyEventBase + kKeyRec, 1);
  EXPECT_EQ(AskUpdatePalettes(0), 1);
  EXPECT_EQ(PaletteChannelLevel(dim, 0), 90);
  EXPECT_EQ(AskUpdatePalettes(0), 0);
}

}  // namespace
}  // namespace zn
