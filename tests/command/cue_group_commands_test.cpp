// CUE and GROUP through the console's keys: recording, the overwrite question, CALL,
// MODIFY and the bare REC, DELETE, loading onto masters and crossfaders, the parts of a
// cue, the ListWindow, the updates every store posts, and the snapshot that keeps them.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cstdio>
#include "command/command_line.h"
#include "command/executors.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/pan_tilt_head.h"
#include "support/console_fixture.h"
#include "support/stored_lists.h"
#include "ui/list_window.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;

// Runs the CUE and GROUP commands on a started console: keys and tokens go in through the command
// line, and the results are read back from show memory, the Editor, the messages and the recorded
// events. Numbers in show memory are ten times what is typed, so cue 5 is stored as 50, while
// channel 1 has index 0. Tests that check the modified flag or an event clear it just before the
// step in question.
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
      // Each key is handled to the end before the next one comes, as a key's meaning depends on
      // the line and any open question the earlier keys left.
      RunUntilIdle();
    }
  }
  // The lists compared below hold zero-based channels with their levels and end in 0xFFFF. A run
  // from channel 1 starts with 0x4000, then its last channel and the level: {0x4000, 4, 128,
  // 0xFFFF} is channels 1 to 5 at 128, while {2, 255, 0xFFFF} is channel 3 alone at full.
  static Words ListWords(BlockHandle h) { return test::StoredListWords(h); }
  // Follows the channel-list handle in the cue's record. The result of FindCue is used as it
  // comes, so the cue has to be stored before this is called.
  static Words CueChannels(u16 cue) { return ListWords(Load32(FindCue(cue) + kCueChannelListField)); }
  static Words GroupChannels(u16 g) { return ListWords(Load32(FindGroup(g) + kGroupChannelListField)); }
  static void ClearModified() { Store8(kShowModifiedOffset, 0); }
  static bool Modified() { return Load8(kShowModifiedOffset) != 0; }
  // Searches everything recorded since the last ClearDispatched, so call that before the command
  // under test; otherwise an earlier store's event would count.
  bool Posted(u16 code) const {
    for (const Event& e : Dispatched()) {
      if (e.code == code) return true;
    }
    return false;
  }
  static u8 MasterKind(u8 m) { return Load8(MasterOffset(m) + kMasterKindField); }
  static u16 MasterNumber(u8 m) { return Load16(MasterOffset(m) + kMasterNumberField); }
  void Master(u8 m) {
    AppendTokenValue(kTokenMaster, m);
    RunUntilIdle();
  }
  void Token(u16 token) {
    AppendToken(token);
    RunUntilIdle();
  }
  // Cue `number` with channel 1 at 200 in part 2 and channel 2 at 100 in part 0.
  static void StoreCueWithParts(u16 number) {
    ScratchLevelImage image;
    // A cell is two words: the level, then the part in the high byte over a low byte of 1. So
    // 0x0201 puts channel 1 in part 2, and a plain 1 leaves channel 2 in part 0.
    Store16(CellAt(image.cells(), 0), 200);
    Store16(CellAt(image.cells(), 0) + 2, 0x0201);
    Store16(CellAt(image.cells(), 1), 100);
    Store16(CellAt(image.cells(), 1) + 2, 1);
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
  }
};

TEST_F(CueGroupCommandsTest, CueRecStoresTheEditorWithDefaultTimesAndTheSnapshotKeepsIt) {
  Keys({"CHANNEL", "1", "THRU", "5", "@", "5", "0"});
  ClearModified();
  Keys({"CUE", "5", "REC"});
  ASSERT_TRUE(CueExists(50));
  // 50 percent of 255 is 127.5 and is stored as 128; the five equal channels make one run.
  EXPECT_EQ(CueChannels(50), (Words{0x4000, 4, 128, 0xFFFF}));
  const u32 cue = FindCue(50);
  for (u32 field : {kCueOutTimeField, kCueInTimeField, kCueWaitField, kCueOutDelayField, kCueInDelayField}) {
    EXPECT_EQ(Load16(cue + field), 0) << field;
  }
  EXPECT_TRUE(Modified());
  ExitConsole();
  std::ifstream in(DataRoot() + "/TEMP/wQteKorvoZel.mem", std::ios::binary);
  const std::vector<char> snapshot{std::istreambuf_iterator<char>(in), {}};
  // Guards the two indexed reads below: show memory is taken to begin 6 bytes into the file, and
  // the cue count is the two bytes from at.
  ASSERT_GE(snapshot.size(), 6 + kCueTableOffset + kTableCountWord + 2);
  const u32 at = 6 + kCueTableOffset + kTableCountWord;
  // Joins the low and the high byte; the unsigned casts keep a byte above 127 from extending its
  // sign.
  EXPECT_EQ(static_cast<u8>(snapshot[at]) | static_cast<u8>(snapshot[at + 1]) << 8, 1);
}

TEST_F(CueGroupCommandsTest, RecordingOverACueAsksAndOnlyRecConfirms) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "5", "REC"});
  const Words first = CueChannels(50);
  Keys({"CHANNEL", "2", "@", "8", "0", "CUE", "5", "REC"});
  EXPECT_EQ(g_Messages.current, kMsgAskOverwriteCue);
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
  // The level is zeroed and the Editor emptied first, so a 255 in the output can only have come
  // from CALL.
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
  // Nothing is loaded for editing, so REC takes the number after the last cue: 2 gives 3, stored
  // as 30.
  Keys({"CHANNEL", "4", "@", "5", "0", "REC"});
  EXPECT_TRUE(CueExists(30));
  ClearEditor(1);
  RunUntilIdle();
  Keys({"CUE", "2", "MODIFY"});
  AdvanceTicks(100);
  RunUntilIdle();
  Keys({"CHANNEL", "6", "@", "@", "REC"});
  // Channels 1 and 2 come from cue 2 itself, which was recorded while the Editor still held
  // channel 1, and channel 6 comes from the edit. Cue 4 must not appear, since after MODIFY a bare
  // REC goes back to the loaded cue.
  EXPECT_EQ(CueChannels(20), (Words{0x4000, 1, 128, 5, 255, 0xFFFF}));
  EXPECT_FALSE(CueExists(40));
}

TEST_F(CueGroupCommandsTest, GroupRecStoresSelectedFixturesAndDeleteRemovesIt) {
  Keys({"CHANNEL", "1", "THRU", "2", "@", "@", "GROUP", "3", "REC"});
  ASSERT_TRUE(GroupExists(30));
  EXPECT_EQ(GroupChannels(30), (Words{0x4000, 1, 255, 0xFFFF}));
  Keys({"GROUP", "2", "."});
  EXPECT_EQ(g_Messages.current, kMsgNotWhole);
  Keys({"C", "C"});
  ClearModified();
  Keys({"GROUP", "3", "DELETE"});
  EXPECT_TRUE(GroupExists(30));
  Keys({"DELETE"});
  EXPECT_FALSE(GroupExists(30));
  EXPECT_TRUE(Modified());
}

TEST_F(CueGroupCommandsTest, GroupRecKeepsWhatIsSelectedWithoutValueAndDropsItAfterwards) {
  test::PatchPanTiltHead();
  Keys({"CHANNEL", "3", "GROUP", "4", "REC"});
  ASSERT_TRUE(GroupExists(40));
  EXPECT_EQ(GroupChannels(40), (Words{2, 255, 0xFFFF}));
  // The empty selection is gone from the Editor once recorded.
  EXPECT_EQ(GetEditorEntry(2).state, 0);
  Keys({"FIXTURE", "3", "GROUP", "5", "REC"});
  ASSERT_TRUE(GroupExists(50));
  const Words attributes = ListWords(Load32(FindGroup(50) + kGroupAttributeListField));
  ASSERT_GE(attributes.size(), 2u);
  EXPECT_EQ(attributes[0], test::kHead * 64);
  EXPECT_EQ(attributes[1], 0xFFFF);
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
  // The level is in the high byte, so 90 * 256 is level 90 against the palette's 150. That
  // difference is what makes the palette count as changed.
  SetSelectionLevel(90 * 256);  // changed by hand
  // The question waits for one key: another key keeps the palette.
  PostInput(kKeyEventBase + kKeyEnter, 1);
  EXPECT_EQ(AskUpdatePalettes(0), 1);
  EXPECT_EQ(PaletteChannelLevel(dim, 0), 150);
  ClearModified();
  ClearDispatched();
  PostInput(kKeyEventBase + kKeyRec, 1);
  EXPECT_EQ(AskUpdatePalettes(0), 1);
  EXPECT_EQ(PaletteChannelLevel(dim, 0), 90);
  EXPECT_TRUE(Modified());
  // The update event is posted, not handled at once, so the queue has to run before it shows up
  // among the dispatched events.
  RunUntilIdle();
  EXPECT_TRUE(Posted(kPaletteUpdateEvent));
  EXPECT_EQ(AskUpdatePalettes(0), 0);
}

TEST_F(CueGroupCommandsTest, HoldingLoadPutsTheFollowingCuesOntoTheNextMastersPressed) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "4", "REC", "CUE", "5", "REC", "CUE", "6", "REC"});
  Keys({"CUE", "4"});
  // Pressed without a release: TapKey would end the hold and with it the waiting for more masters.
  PressKey("LOAD");
  RunUntilIdle();
  Master(2);
  EXPECT_EQ(MasterNumber(2), 40);
  EXPECT_EQ(CommandLine.pendingConfirmation, kTokenLoadOption0 + 3);
  // The masters need not be neighbours, while the cues go in number order: indexes 2, 7 and 3
  // receive cues 4, 5 and 6.
  Master(7);
  EXPECT_EQ(MasterKind(7), kAssignCue);
  EXPECT_EQ(MasterNumber(7), 50);
  Master(3);
  EXPECT_EQ(MasterNumber(3), 60);
  // No cue follows 6: the command is done and LOAD's release changes nothing more.
  EXPECT_EQ(CommandLine.pendingConfirmation, kNoConfirmation);
  ReleaseKey("LOAD");
  RunUntilIdle();

  // Released after the first master, the next cue waits no longer.
  Keys({"CUE", "4"});
  PressKey("LOAD");
  RunUntilIdle();
  Master(10);
  ReleaseKey("LOAD");
  RunUntilIdle();
  EXPECT_EQ(MasterNumber(10), 40);
  EXPECT_EQ(CommandLine.pendingConfirmation, kNoConfirmation);
  Master(11);
  EXPECT_EQ(MasterKind(11), 0);
}

TEST_F(CueGroupCommandsTest, FlashModeLoadsEveryGroupFromTheFirstMasterAsGroups) {
  Keys({"CHANNEL", "1", "@", "5", "0", "GROUP", "2", "REC", "GROUP", "3", "REC"});
  // No master is named: group 2 goes to index 0 and group 3 to index 1, and kind 0 on index 2
  // shows that nothing follows.
  Keys({"GROUP", "2", "LOAD", "FLmT"});
  EXPECT_EQ(MasterKind(0), kAssignGroup);
  EXPECT_EQ(MasterNumber(0), 20);
  EXPECT_EQ(MasterKind(1), kAssignGroup);
  EXPECT_EQ(MasterNumber(1), 30);
  EXPECT_EQ(MasterKind(2), 0);
}

TEST_F(CueGroupCommandsTest, AssignMakesTheCueNextOnACrossfaderWithTheRangeItsList) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "4", "REC", "CUE", "5", "REC", "CUE", "6", "REC"});
  Keys({"CUE", "5"});
  Token(kTokenAssign);
  const u32 x = CrossfaderOffset(0);
  // A single cue gives the crossfader an open list, 0 to 0xFFFF. The range 4 THRU 5 below bounds
  // it at 40 and 50, which leaves cue 6 out.
  EXPECT_EQ(Load16(x + kPlayerInCueField), 50);
  EXPECT_EQ(Load16(x + kPlayerFirstCueField), 0);
  EXPECT_EQ(Load16(x + kPlayerLastCueField), 0xFFFF);
  Keys({"CUE", "4", "THRU", "5"});
  Token(kTokenAssignY);
  const u32 y = CrossfaderOffset(1);
  EXPECT_EQ(Load16(y + kPlayerInCueField), 40);
  EXPECT_EQ(Load16(y + kPlayerFirstCueField), 40);
  EXPECT_EQ(Load16(y + kPlayerLastCueField), 50);
  // Groups have no crossfader.
  Keys({"GROUP", "4", "REC", "GROUP", "4"});
  Token(kTokenAssign);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
}

TEST_F(CueGroupCommandsTest, PartFormsActOnOnePartOfTheCue) {
  StoreCueWithParts(50);
  // CALL gives the part's values with its part code, and nothing of the other parts.
  Keys({"CUE", "5", "PART", "2", "CALL"});
  AdvanceTicks(40);
  RunUntilIdle();
  EXPECT_EQ(GetEditorEntry(0).value, 200);
  EXPECT_EQ(GetEditorEntry(0).part, 0x0200);
  EXPECT_EQ(GetEditorEntry(1).state, 0);
  ClearEditor(1);
  RunUntilIdle();
  Keys({"CUE", "5", "PART", "0", "ENTER"});
  EXPECT_EQ(GetEditorEntry(1).state, 1);
  EXPECT_EQ(GetEditorEntry(0).state, 0);
  ClearEditor(1);
  RunUntilIdle();

  struct Refused {
    std::vector<const char*> keys;
    u16 message;
  };
  // The cue has parts 0 and 2 only, so 9 is unknown; a second digit is refused; and both PART and
  // CUE need a number before the line goes on.
  const Refused refused[] = {
      {{"CUE", "5", "PART", "9", "ENTER"}, kMsgNoSuchPart},
      {{"CUE", "5", "PART", "1", "2"}, kMsgValueNotAllowed},
      {{"CUE", "5", "PART", "ENTER"}, kMsgNeedsNumber},
      {{"CUE", "PART"}, kMsgNeedsNumber},
  };
  for (const Refused& r : refused) {
    Keys({"C", "C"});
    for (const char* k : r.keys) {
      TapKey(k);
      RunUntilIdle();
    }
    char text[200];
    CommandLineText(text, sizeof text);
    EXPECT_EQ(g_Messages.current, r.message) << text;
  }
  // The line is cut before the part number.
  Keys({"C", "C", "CUE", "5", "PART", "9", "ENTER"});
  EXPECT_EQ(CommandLine.count, 3);
}

TEST_F(CueGroupCommandsTest, APartLoadedOntoAMasterBecomesANewGroupThere) {
  StoreCueWithParts(50);
  Keys({"CUE", "5", "PART", "2", "LOAD"});
  // Cleared between LOAD and the master, so the flag and the event must come from choosing the
  // master.
  ClearModified();
  ClearDispatched();
  Master(3);
  EXPECT_EQ(MasterKind(3), kAssignGroup);
  const u16 group = MasterNumber(3);
  ASSERT_TRUE(GroupExists(group));
  EXPECT_EQ(GroupChannels(group), (Words{0, 200, 0xFFFF}));
  EXPECT_TRUE(Modified());
  EXPECT_TRUE(Posted(kGroupUpdateEvent));
  // A cue option is not offered for a part.
  Keys({"CUE", "5", "PART", "2"});
  Token(kTokenLoadOption0 + 3);
  Master(4);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  EXPECT_EQ(MasterKind(4), 0);
}

TEST_F(CueGroupCommandsTest, TheListWindowOpensOnTheObjectRecordedModifiedOrAskedFor) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "5", "REC"});
  EXPECT_EQ(ListWindow.state, kListWindowOpen);
  EXPECT_EQ(ListWindow.kind, kTokenCue);
  EXPECT_EQ(ListWindow.number, 50);
  EXPECT_EQ(ListWindow.view, kListViewObjects);
  Keys({"GROUP", "3", "REC"});
  EXPECT_EQ(ListWindow.kind, kTokenGroup);
  EXPECT_EQ(ListWindow.number, 30);
  Keys({"CUE", "5", "OPTIONS"});
  EXPECT_EQ(ListWindow.state, kListWindowActive);
  EXPECT_EQ(ListWindow.kind, kTokenCue);
  ClearEditor(1);
  RunUntilIdle();
  Keys({"C", "C", "CUE", "5", "MODIFY"});
  EXPECT_EQ(ListWindow.state, kListWindowOpen);
  EXPECT_EQ(ListWindow.number, 50);
}

// Every command that changes stored cues, groups or palettes marks the show modified (the
// autosave's cue) and posts the family's update.
TEST_F(CueGroupCommandsTest, EveryStoreCommandMarksTheShowModifiedAndPostsItsUpdate) {
  Keys({"CHANNEL", "1", "@", "5", "0", "CUE", "5", "REC", "GROUP", "3", "REC"});
  struct Case {
    std::vector<const char*> keys;
    u16 event;
  };
  // The cases build on each other and must stay in this order: cue 6 is stored and then
  // overwritten, cue 5 is copied to 8, COPY twice moves 8 to 9, and 9 is deleted. The overwrite of
  // group 4 and the delete of group 7 depend on earlier rows too.
  const Case cases[] = {
      {{"CUE", "6", "REC"}, kCueUpdateEvent},
      {{"CUE", "6", "REC", "REC"}, kCueUpdateEvent},
      {{"GROUP", "4", "REC"}, kGroupUpdateEvent},
      {{"GROUP", "4", "REC", "REC"}, kGroupUpdateEvent},
      {{"CUE", "5", "COPY", "8", "ENTER"}, kCueUpdateEvent},
      {{"CUE", "8", "COPY", "COPY", "9", "ENTER"}, kCueUpdateEvent},
      {{"GROUP", "3", "COPY", "7", "ENTER"}, kGroupUpdateEvent},
      {{"CUE", "9", "DELETE", "DELETE"}, kCueUpdateEvent},
      {{"GROUP", "7", "DELETE", "DELETE"}, kGroupUpdateEvent},
  };
  for (const Case& c : cases) {
    Keys({"C", "C"});
    // The flag and events are cleared after the two C keys, so nothing done by clearing the line
    // counts for the case.
    ClearModified();
    ClearDispatched();
    for (const char* k : c.keys) {
      TapKey(k);
      RunUntilIdle();
    }
    EXPECT_TRUE(Modified()) << c.keys[0] << " " << c.keys[1] << " " << c.keys[2];
    EXPECT_TRUE(Posted(c.event)) << c.keys[0] << " " << c.keys[1] << " " << c.keys[2];
  }
  // Cue 8 (the copy) went to 9 and was deleted there.
  EXPECT_TRUE(CueExists(60));
  EXPECT_FALSE(CueExists(80));
  EXPECT_FALSE(CueExists(90));
  EXPECT_TRUE(GroupExists(40));
  EXPECT_FALSE(GroupExists(70));
}

}  // namespace
}  // namespace zn
