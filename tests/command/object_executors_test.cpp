// MODIFY, EXAM, DELETE, ENTER/CALL and LOAD through the console's keys: a master's group
// or cue into the Editor and back (scaled to the master's level, its palettes asked
// about), unassigning masters and crossfaders, selecting and calling what is on stage,
// the Editor onto masters, and EXAM MODIFY on the views.
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "support/console_fixture.h"
#include "support/stored_lists.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<u16>;

// Drives the object commands from key presses to their effect on the show: tests store a group or
// cue, put it on a master or crossfader, type a command word and then name the master. The results
// are read back from the stored channel lists, the Editor, the master records and the current
// screen. Setup starts the console and lets it go idle before anything is typed. Masters and list
// channels count from 0, typed channels from 1, and cue numbers are in tenths.
class ObjectExecutorsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  // There is no pause between the taps, so a word given twice in a row arrives as a quick double
  // press, as MODIFY MODIFY and CALL CALL need.
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) TapKey(k);
  }
  // Puts the master's token straight on the command line instead of pressing its flash key. The
  // command word has to be on the line already, since it decides what happens to the master.
  void Master(u8 m) {
    AppendTokenValue(kTokenMaster, m);
    RunUntilIdle();
  }
  // The words run up to 0xFFFF. A plain channel is its index and level, so 0, 100 is channel 1 at
  // 100. 0x4000 on the index adds a last channel: 0x4001, 2, 128 is channels 2 to 3 at 128. 0x8000
  // on it puts a palette id in place of the level.
  static Words ListWords(BlockHandle h) { return test::StoredListWords(h); }
  static Words CueChannels(u16 cue) { return ListWords(Load32(FindCue(cue) + kCueChannelListField)); }
  static Words GroupChannels(u16 g) { return ListWords(Load32(FindGroup(g) + kGroupChannelListField)); }
  static u8 Kind(u8 m) { return Load8(MasterOffset(m) + kMasterKindField); }
  static u16 Level(u16 channel) { return GetEditorEntry(channel - 1u).value; }
  // Channel 1 at `level` (plain) or referring to a palette, stored as a cue or group.
  static void StoreLook(bool group, u16 number, u16 value, u16 flags) {
    // Flags of 1 go with a plain level in the first word of the cell, 0x8001 with a palette id
    // there.
    ScratchLevelImage image;
    Store16(CellAt(image.cells(), 0), value);
    Store16(CellAt(image.cells(), 0) + 2, flags);
    ASSERT_TRUE(group ? StoreGroup(number, image.offset(), 0) : StoreCue(number, image.offset(), 0));
  }
  // The master faded fully in with the SM fader at full, and the mix rebuilt.
  void PutOnStage(u8 m) {
    Store8(kMastersSmLevelOffset, 255);
    MoveMasterFader(m, 255);
    // Moving the counter to the end of the fade-in makes the master count as fully in at once.
    // This has to come before UpdateMasterLevel, which works out the level from the master's
    // state.
    Store32(MasterOffset(m) + kMasterCounterField, Load32(MasterOffset(m) + kMasterInEndField));
    UpdateMasterLevel(m);
    PostInput(kRebuildMixEvent, 0);
    AdvanceTicks(20);
  }
  // The press is only queued here, so call this before the step that raises the question; the
  // answer is then already waiting when it is asked.
  void AnswerNextQuestionWith(u8 key) { PostInput(kKeyEventBase + key, 1); }
};

TEST_F(ObjectExecutorsTest, ModifyOnAGroupMasterLoadsTheGroupThenStoresTheEditedValues) {
  StoreLook(true, 3, 100, 1);
  ASSERT_TRUE(AssignMasterGroup(2, kAssignGroup, 3));
  // The Editor is empty, so this first MODIFY loads group 3 and makes it the update target. The
  // second one finds edited values and stores them instead.
  Keys({"MODIFY"});
  Master(2);
  AdvanceTicks(200);
  EXPECT_EQ(Level(1), 100);
  EXPECT_EQ(UpdateTarget.token, kTokenGroup);
  EXPECT_EQ(UpdateTarget.startNumber, 3);
  EXPECT_EQ(GetKeyLed(kUpdateTargetLed), kLedOn);
  Keys({"CHANNEL", "2", "@", "5", "0"});
  Keys({"MODIFY"});
  Master(2);
  // The list holds the loaded 100 on channel 1 and the added channel 2 at 50 %, which is 128.
  EXPECT_EQ(GroupChannels(3), (Words{0, 100, 1, 128, 0xFFFF}));
  AdvanceTicks(200);
  EXPECT_TRUE(IsEditorEmpty());
}

TEST_F(ObjectExecutorsTest, ModifyStoresWhatIsSeenAtTheMastersLevelAtFull) {
  StoreLook(false, 40, 200, 1);
  ASSERT_TRUE(AssignMasterCue(0, kAssignCue, 40));
  Store8(MasterOffset(0) + kMasterLevelField, 128);
  Keys({"CHANNEL", "1", "@", "2", "5"});  // 25 % = 64
  ASSERT_EQ(Level(1), 64);
  Keys({"MODIFY"});
  Master(0);
  // The cue gets the level that looks the same through the master: 64 * 255 / 128 = 127.5, kept as
  // 127. Stored as 64, it would show at about half of what was seen.
  EXPECT_EQ(CueChannels(40), (Words{0, 127, 0xFFFF}));
  // Near full or near zero the level is taken as it is.
  Store8(MasterOffset(0) + kMasterLevelField, 254);
  Keys({"CHANNEL", "1", "@", "2", "5", "MODIFY"});
  Master(0);
  EXPECT_EQ(CueChannels(40), (Words{0, 64, 0xFFFF}));
}

TEST_F(ObjectExecutorsTest, ModifyAsksAboutAChangedPaletteAndRecRewritesIt) {
  ScratchLevelImage image;
  Store16(CellAt(image.cells(), 0), 150);
  Store16(CellAt(image.cells(), 0) + 2, 1);
  const u16 dim = MakePaletteId(kPaletteFamilyDim, 50);
  ASSERT_TRUE(StorePalette(dim, image.offset()));
  struct Row {
    const char* what;
    u8 answer;
    u16 paletteLevel;
    Words cue;
  };
  const Row rows[] = {
      {"REC updates the palette, the cue keeps its reference", kKeyRec, 128, {0x8000, dim, 0xFFFF}},
      {"another key keeps the level in the cue", kKeyEnter, 150, {0, 128, 0xFFFF}},
  };
  u16 cue = 10;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The REC row rewrites the palette to 128, so each row first puts it back to 150.
    ASSERT_TRUE(UpdatePalette(dim, image.offset()));
    // The cue refers to the palette instead of holding a level. Setting channel 1 to 50 % (128)
    // then differs from the palette's 150, and that difference raises the question.
    StoreLook(false, cue, dim, 0x8001);
    ASSERT_TRUE(AssignMasterCue(1, kAssignCue, cue));
    Keys({"CHANNEL", "1", "@", "5", "0", "MODIFY"});
    AnswerNextQuestionWith(row.answer);
    Master(1);
    EXPECT_EQ(PaletteChannelLevel(dim, 0), row.paletteLevel);
    EXPECT_EQ(CueChannels(cue), row.cue);
    cue = static_cast<u16>(cue + 10);
    Keys({"RST"});
  }
  // Unchanged from the palette: the reference stays without a question.
  Store16(CellAt(image.cells(), 0), 128);
  // With the palette itself at 128, the typed 50 % matches it, so no answer is queued this time.
  ASSERT_TRUE(UpdatePalette(dim, image.offset()));
  StoreLook(false, 90, dim, 0x8001);
  ASSERT_TRUE(AssignMasterCue(1, kAssignCue, 90));
  Keys({"CHANNEL", "1", "@", "5", "0", "MODIFY"});
  Master(1);
  EXPECT_EQ(CueChannels(90), (Words{0x8000, dim, 0xFFFF}));
}

TEST_F(ObjectExecutorsTest, ModifyModifyStoresTheEditorIntoTheCueACrossfaderShows) {
  StoreLook(false, 10, 200, 1);
  StoreLook(false, 20, 100, 1);
  // Cue 10 becomes the incoming cue with nothing on stage before it, which makes it the target of
  // the blind edits below.
  LoadCrossfaderCue(0, 10, 0xFFFF);
  // Blind edits go into the next cue while its crossfade has not started.
  SetBlind(1);
  Keys({"CHANNEL", "2", "@", "5", "0", "MODIFY", "MODIFY"});
  EXPECT_EQ(CueChannels(10), (Words{0, 200, 1, 128, 0xFFFF}));
  EXPECT_TRUE(IsEditorEmpty());
  SetBlind(0);
  // Live edits go into the cue on stage once it is fully in.
  GoCrossfader(0);
  // Enough ticks for the whole crossfade; the assertion after it makes sure that cue 10 has moved
  // from the incoming side to the stage side.
  AdvanceTicks(400);
  ASSERT_EQ(GetCrossfaderCue(0, 1), 10);
  Keys({"CHANNEL", "3", "@", "5", "0", "MODIFY", "MODIFY"});
  // Channel 3 joins channel 2 at the same level, so the two are stored as one range.
  EXPECT_EQ(CueChannels(10), (Words{0, 200, 0x4001, 2, 128, 0xFFFF}));
  // With an empty Editor there is nothing to store.
  Keys({"MODIFY", "MODIFY"});
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
}

TEST_F(ObjectExecutorsTest, ModifyRefusesMastersWithoutAGroupOrCue) {
  Keys({"MODIFY"});
  Master(4);
  EXPECT_EQ(g_Messages.current, kMsgMasterContents);
}

TEST_F(ObjectExecutorsTest, DeleteUnassignsMastersAndClearsCrossfaders) {
  StoreLook(true, 1, 100, 1);
  StoreLook(false, 10, 100, 1);
  // The same group on three masters shows which of them each form of DELETE reaches: one named
  // master, several while the key is held, or all of them with FLmT.
  for (u8 m = 0; m < 3; ++m) ASSERT_TRUE(AssignMasterGroup(m, kAssignGroup, 1));
  Keys({"DELETE"});
  Master(1);
  EXPECT_EQ(Kind(1), kAssignNone);
  EXPECT_EQ(Kind(0), kAssignGroup);
  // Held DELETE: each further master key unassigns its master.
  PressKey("DELETE");
  Master(0);
  Master(2);
  ReleaseKey("DELETE");
  EXPECT_EQ(Kind(0), kAssignNone);
  EXPECT_EQ(Kind(2), kAssignNone);
  for (u8 m = 0; m < 3; ++m) ASSERT_TRUE(AssignMasterGroup(m, kAssignGroup, 1));
  Keys({"DELETE", "FLmT"});
  for (u8 m = 0; m < 3; ++m) EXPECT_EQ(Kind(m), kAssignNone) << int{m};
  LoadCrossfaderCue(0, 10, 0xFFFF);
  ASSERT_EQ(GetCrossfaderCue(0, 2), 10);
  // ASSIGN after DELETE stands for the crossfader, whose incoming cue is cleared.
  Keys({"DELETE", "ASSIGN"});
  EXPECT_EQ(GetCrossfaderCue(0, 2), 0);
  EXPECT_EQ(g_Messages.current, 0);
}

TEST_F(ObjectExecutorsTest, EnterAndCallOnAMasterSelectOrLoadItsObject) {
  StoreLook(true, 2, 180, 1);
  ASSERT_TRUE(AssignMasterGroup(3, kAssignGroup, 2));
  Keys({"ENTER"});
  Master(3);
  EXPECT_TRUE(AnyChannelSelected(1));
  // ENTER only selects the channels; their Editor level stays 0 until a CALL brings the values in.
  EXPECT_EQ(Level(1), 0);
  Keys({"RST"});
  // With the master at full, the level on stage is the group's own 180, which CALL is then
  // expected to load.
  PutOnStage(3);
  Keys({"CALL"});
  Master(3);
  AdvanceTicks(100);
  EXPECT_EQ(Level(1), 180);
  // A master of another kind is refused.
  Keys({"RST", "ENTER"});
  Master(5);
  EXPECT_EQ(g_Messages.current, kMsgNoGroupOrCue);
}

TEST_F(ObjectExecutorsTest, EnterEnterSelectsAndCallCallLoadsWhatIsOnStage) {
  StoreLook(true, 2, 180, 1);
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 2));
  PutOnStage(0);
  Keys({"ENTER", "ENTER"});
  EXPECT_TRUE(AnyChannelSelected(1));
  EXPECT_EQ(Level(1), 0);
  Keys({"RST", "CALL", "CALL"});
  AdvanceTicks(100);
  EXPECT_EQ(Level(1), 180);
}

TEST_F(ObjectExecutorsTest, CallRecRecordsWhatIsOnStageAsTheNextCueAndLetsItGo) {
  StoreLook(true, 2, 180, 1);
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 2));
  PutOnStage(0);
  // Cue 10 is stored only to set the numbering: the next whole cue after it is 20, that is cue 2.
  // Its level of 5 differs from the 180 on stage, so the recorded list shows which one was taken.
  StoreLook(false, 10, 5, 1);
  Keys({"CALL", "REC"});
  ASSERT_TRUE(CueExists(20));
  EXPECT_EQ(CueChannels(20), (Words{0, 180, 0xFFFF}));
  EXPECT_FALSE(AnyChannelSelected(0));
  EXPECT_EQ(UpdateTarget.token, 0);
}

TEST_F(ObjectExecutorsTest, LoadPutsTheSelectionOnAMasterAsANewGroup) {
  Keys({"CHANNEL", "1", "THRU", "3", "@", "5", "0", "LOAD", "LOAD"});  // LOAD 1: absolute
  Master(4);
  EXPECT_EQ(Kind(4), kAssignGroupAbsolute);
  // The command picks a free group number itself, so the test reads it from the master.
  const u16 group = Load16(MasterOffset(4) + kMasterNumberField);
  ASSERT_TRUE(GroupExists(group));
  EXPECT_EQ(GroupChannels(group), (Words{0x4000, 2, 128, 0xFFFF}));
  // LOAD 9 needs channels selected: without it the option is not offered.
  EXPECT_EQ(LoadOptionAllowed[9], 1);
  // RST drops the selection, and typing LOAD works out the offered options again.
  Keys({"RST", "LOAD"});
  EXPECT_EQ(LoadOptionAllowed[9], 0);
  EXPECT_EQ(LoadOptionAllowed[3], 0);
}

TEST_F(ObjectExecutorsTest, LoadChannelPutsEachSelectedChannelOnTheNextMaster) {
  Keys({"CHANNEL", "4", "THRU", "5", "ENTER"});
  // The line is emptied by hand because RST would also drop the selected channels. Count, start
  // and position go back together so that LOAD begins a new command.
  CommandLine.count = 0;
  CommandLine.start = CommandLine.position = 0;
  AppendToken(kTokenLoad);
  ASSERT_EQ(LoadOptionAllowed[9], 1);
  // Option 9 is written over the LOAD token directly instead of pressing LOAD until it comes
  // round; the assertion above checks that it is offered.
  CommandLine.tokens[CommandLine.count - 1] = kTokenLoadOption0 + 9;
  Master(6);
  EXPECT_EQ(Kind(6), kAssignChannel);
  // Channels are kept in tenths on a master, so channel 4 reads as 40, and channel 5 goes on to
  // the next master as 50.
  EXPECT_EQ(Load16(MasterOffset(6) + kMasterNumberField), 40);
  EXPECT_EQ(Load16(MasterOffset(7) + kMasterNumberField), 50);
}

TEST_F(ObjectExecutorsTest, ExamModifyOnAViewTurnsIntoItsModifyCommand) {
  StoreLook(false, 30, 90, 1);
  StoreLook(false, 50, 70, 1);
  Keys({"CUE", "5", "EXAM"});
  ASSERT_EQ(CurrentScreen(), kCueContentsViewScreen);
  // The view supplies the object: EXAM MODIFY takes cue 50 from it, loads the cue into the Editor
  // and sets ExamFlag, which marks that there is a view to go back to.
  Keys({"EXAM", "MODIFY"});
  EXPECT_EQ(UpdateTarget.token, kTokenCue);
  EXPECT_EQ(UpdateTarget.startNumber, 50);
  AdvanceTicks(100);
  EXPECT_EQ(Level(1), 70);
  EXPECT_EQ(ExamFlag, 1);
  // Recording the object leaves the view for the one EXAM MODIFY came from.
  SetScreen(kMastersBaseScreen, 0);
  Keys({"CHANNEL", "1", "@", "2", "0", "REC"});
  EXPECT_EQ(CurrentScreen(), kCueContentsViewScreen);
  EXPECT_EQ(ExamFlag, 0);
  // RST leaves the view as well.
  Keys({"EXAM", "MODIFY"});
  ASSERT_EQ(ExamFlag, 1);
  SetScreen(kMastersBaseScreen, 0);
  Keys({"RST"});
  EXPECT_EQ(CurrentScreen(), kCueContentsViewScreen);
  EXPECT_EQ(ExamFlag, 0);
  // The cue list view opens the cue list itself.
  SetScreen(kCueListViewScreen, 1);
  // The list view has no single object to load, so the matching editing screen opens with the
  // view's parameter, here 1, carried over.
  Keys({"EXAM", "MODIFY"});
  EXPECT_EQ(CurrentScreen(), kCueListScreen);
  EXPECT_EQ(g_Screens.CurrentParameter, 1);
}

TEST_F(ObjectExecutorsTest, ExamOfAMasterShowsItsContents) {
  Keys({"EXAM"});
  Master(7);
  EXPECT_EQ(CurrentScreen(), kMasterContentsScreen);
  EXPECT_EQ(g_Screens.CurrentParameter, 7);
  // FLmT in place of a master means all of them, so the overall masters screens open: the view for
  // EXAM, the editable one for MODIFY.
  Keys({"EXAM", "FLmT"});
  EXPECT_EQ(CurrentScreen(), kMastersViewScreen);
  Keys({"MODIFY", "FLmT"});
  EXPECT_EQ(CurrentScreen(), kMastersScreen);
}

TEST_F(ObjectExecutorsTest, WordsTheExecutorsDoNotTakeAreRefused) {
  for (const char* word : {"DELETE", "MODIFY", "EXAM", "LOAD"}) {
    SCOPED_TRACE(word);
    // RST comes first so that the word left from the previous round cannot become part of this
    // command.
    Keys({"RST", word, "INVERT"});
    EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
    // Cleared so that each word has to raise its own refusal and cannot pass on the message of the
    // one before.
    g_Messages.current = 0;
  }
}

}  // namespace
}  // namespace zn
