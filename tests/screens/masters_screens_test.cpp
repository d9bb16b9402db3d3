// The Masters screen (2) and the masters assignment screen (24) over the live masters.
#include <string>

#include "core/cues.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "ui/messages.h"
#include "screens/screen_services.h"
#include "screens/object_list_support.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

// Stores small one-channel looks for the tests of both masters screens. The derived fixture adds
// full masters and typed input on top of it.
class MastersScreensTest : public test::ScreenFixture {
 protected:
  // A cue or group of channel 1 at `level`, with a text.
  static void StoreLook(bool cue, u16 number, u8 level, const char* text) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    // Clearing has to come first, since it would wipe the cell written next. Cell 0 is then the
    // only one this function fills.
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 0), level);
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(cue ? StoreCue(number, image.offset(), 0) : StoreGroup(number, image.offset(), 0));
    const u32 r = cue ? FindCue(number) : FindGroup(number);
    const u32 field = cue ? kCueTextField : kGroupTextField;
    // Copies up to the terminating zero without storing it, so an empty text writes nothing and
    // leaves the field as the store call made it.
    for (u32 i = 0; text[i] != 0; ++i) Store8(r + field + i, static_cast<u8>(text[i]));
  }
};

TEST_F(MastersScreensTest, TheMastersScreenShowsEveryMastersBandByTheMasterCount) {
  struct Case {
    u8 masters;
    u32 lastUsedRow;
  };
  // Twelve masters share a band of four rows, and the first band starts at row 2. 24 masters fill
  // two bands, rows 2 to 9, and 48 fill four, rows 2 to 17.
  for (const Case c : {Case{24, 9}, Case{48, 17}}) {
    Store8(kSettingMasterCount, c.masters);
    Show(kMastersViewScreen);
    EXPECT_EQ(Cells(0, 0, 7), "Masters") << int{c.masters};
    EXPECT_EQ(Cells(2, 4, 2), "01");
    EXPECT_EQ(Cells(2, 70, 2), "12");
    EXPECT_EQ(Cells(6, 4, 2), "13");
    EXPECT_EQ(ScreenAttr(1, 3, 79), 0x7F);
    // Three rows above the last used one is the number row of the last band: 9 - 3 = 6 or 17 - 3 =
    // 14. Column 70 is its twelfth master, 4 + 6 * 11.
    EXPECT_EQ(Cells(c.lastUsedRow - 3, 70, 2), c.masters == 24 ? "24" : "48");
    // With 48 masters the loop starts at row 18 and checks nothing; with 24 it covers the two
    // unused bands.
    for (u32 row = c.lastUsedRow + 1; row <= 17; ++row) {
      EXPECT_EQ(Cells(row, 0, 80), std::string(80, ' ')) << "row " << row;
      EXPECT_NE(ScreenAttr(1, row, 4), 0x7F) << "row " << row;
    }
  }
}

TEST_F(MastersScreensTest, EachMasterShowsItsNameAndLabelAndACueListItsFirstCuesText) {
  Store8(kSettingMasterCount, 24);
  StoreLook(true, 50, 200, "Opening scene");
  StoreLook(true, 60, 100, "");
  StoreLook(false, 30, 255, "Wash");
  ASSERT_TRUE(AssignMasterCue(0, kAssignCue, 50));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupInhibit, 30));
  ASSERT_TRUE(AssignMasterCueList(2, 50, 60));
  // A range of one cue whose text is empty, which gives the blank name checked below.
  ASSERT_TRUE(AssignMasterCueList(3, 60, 60));
  ASSERT_TRUE(AssignMasterChannel(4, 120));
  Show(kMastersViewScreen);
  EXPECT_EQ(Cells(2, 4, 26), "01    02    03    04    05");
  // A cue-list master shows its first cue's text; one whose first cue has none nothing.
  EXPECT_EQ(Cells(3, 16, 5), "Openi");
  EXPECT_EQ(Cells(3, 22, 5), "     ");
  EXPECT_EQ(Cells(4, 5, 1), "5") << "cue 5";
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, the 3 would become part of the character code.
  EXPECT_EQ(Cells(4, 10, 3), "G\x07" "3");
  EXPECT_EQ(Cells(4, 17, 1), "5") << "the range's first cue";
  EXPECT_EQ(Cells(5, 17, 1), "6") << "and its last";
  EXPECT_EQ(Cells(4, 28, 4), "c 12");
  UnassignMaster(0);
  RunUntilIdle();
  EXPECT_EQ(Cells(4, 4, 6), "      ") << "a master update redraws the screen";
}

// Screen 24: the fields typed on a master's cell.
class MastersAssignmentTest : public MastersScreensTest {
 protected:
  // The cases below rely on these numbers: 30 is the first group, 50 the first cue and 70 the last
  // one. All three looks use channel 1, so masters holding them meet on the same output.
  void SetUp() override {
    MastersScreensTest::SetUp();
    Store8(kMastersSmLevelOffset, 255);
    Store8(kSettingMasterCount, 24);
    StoreLook(false, 30, 255, "Wash");
    StoreLook(true, 50, 255, "Five");
    StoreLook(true, 70, 100, "Seven");
  }
  static u8 Kind(u32 m) { return Mem8(MasterOffset(m) + kMasterKindField); }
  static u16 Number(u32 m) { return Mem16(MasterOffset(m) + kMasterNumberField); }
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // Puts the counter at the end of the fade in, so that the level worked out next is the full one.
  // The mix is rebuilt only when the posted event is handled, so the queue has to run empty before
  // a test reads the output frame.
  void FullUp(u8 m) {
    Store32(MasterOffset(m) + kMasterCounterField, Mem32(MasterOffset(m) + kMasterInEndField));
    UpdateMasterLevel(m);
    PostInput(kRebuildMixEvent, 0);
    RunUntilIdle();
  }
  // Keys on screen 24 after a click on the function field of master m (first band).
  void TypeAt(u32 m, const std::string& keys) {
    // Masters lie six columns apart from column 4, so master 3 is clicked at column 22. Row 3
    // belongs to the first band, so m has to stay below 12.
    Show(kMastersScreen);
    MoveMouse(static_cast<u8>(4 + 6 * m), 3);
    MouseButtons(1);
    MouseButtons(0);
    TapKeys(keys);
  }
};

TEST_F(MastersAssignmentTest, CueInhibitChosenForACueMasterKeepsItsCueAndTheMixFollows) {
  // Master 0 holds channel 1 at full through the group. Without it the output could be 0 simply
  // because nothing drives the channel, and the inhibit would prove nothing.
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 30));
  ASSERT_TRUE(AssignMasterCue(1, kAssignCue, 50));
  FullUp(0);
  FullUp(1);
  ASSERT_EQ(Dmx(0), 255);
  Store8(kShowModifiedOffset, 0);
  TypeAt(1, "5 ENTER");  // "CUE Inhibit"
  EXPECT_EQ(Kind(1), kAssignCueInhibit);
  EXPECT_EQ(Number(1), 50) << "the master keeps its cue";
  EXPECT_NE(Mem8(kShowModifiedOffset), 0) << "the show is modified";
  // The master is brought to full again under its new kind, and the mix is rebuilt before the
  // output is read.
  FullUp(1);
  EXPECT_EQ(Dmx(0), 0) << "an inhibit master at full takes its channels down";
  Show(kMastersScreen);
  EXPECT_EQ(Cells(4, 10, 2), "\x07" "5");
}

TEST_F(MastersAssignmentTest, EachFieldAssignsOrRefusesAsItsKindAllows) {
  struct Case {
    const char* keys;  // from master 3's function field
    u8 kind;
    u16 number;
    u16 message;  // 0 none
  };
  // Numbers are typed in whole units and stored in tenths, so 7 means cue 70 and 1 2 means channel
  // 120. A number that is not stored leaves the assignment made by the function field: after 3 and
  // then 6 the master still has cue 50. A refused function leaves the master unassigned.
  const Case cases[] = {
      {"0 ENTER", kAssignGroup, 30, 0},                  // the first group
      {"3 ENTER", kAssignCue, 50, 0},                    // the first cue
      {"3 ENTER RIGHT 7 ENTER", kAssignCue, 70, 0},      // then its number
      {"3 ENTER RIGHT 6 ENTER", kAssignCue, 50, kMsgNotStored},
      {"0 ENTER RIGHT 4 ENTER", kAssignGroup, 30, kMsgGroupNotStored},
      {"9 ENTER", kAssignChannel, 10, 0},                // the first used channel
      {"9 ENTER RIGHT 1 2 ENTER", kAssignChannel, 120, 0},
      {"1 2 ENTER", kAssignNone, 0, kMsgValueNotAllowed},
      {"7 ENTER", kAssignNone, 0, kMsgNoEffects},
      {"3 . 5 ENTER", kAssignNone, 0, kMsgValueNotAllowed},
  };
  for (const Case& c : cases) {
    UnassignMaster(3);
    // Every case starts from a free master and no message, otherwise the result of the case before
    // could pass for its own.
    g_Messages.current = 0;
    RunUntilIdle();
    TypeAt(3, c.keys);
    EXPECT_EQ(Kind(3), c.kind) << c.keys;
    // For an unassigned master only the kind is compared, not the number.
    if (c.kind != kAssignNone) {
      EXPECT_EQ(Number(3), c.number) << c.keys;
    }
    EXPECT_EQ(g_Messages.current, c.message) << c.keys;
    TapKeys("EXIT");
  }
  // A cue list takes the whole cue table, then its last cue on the second line.
  UnassignMaster(3);
  TypeAt(3, "6 ENTER");
  // A cue list keeps its range in the player part of the master record, so the first and last cue
  // are read there and not through Number.
  const u32 player = MasterOffset(3) + kMasterPlayerField;
  EXPECT_EQ(Kind(3), kAssignCueListKind);
  EXPECT_EQ(Mem16(player + kPlayerFirstCueField), 50);
  EXPECT_EQ(Mem16(player + kPlayerLastCueField), 70);
  // DOWN moves to the line of the last cue. Typing 5 there shortens the range from 50..70 to the
  // single cue 50.
  TapKeys("DOWN 5 ENTER");
  EXPECT_EQ(Mem16(player + kPlayerLastCueField), 50);
  // DELETE on any field unassigns the master.
  TapKeys("DELETE");
  EXPECT_EQ(Kind(3), kAssignNone);
}

TEST_F(MastersAssignmentTest, TheHeaderLineSetsTheChannelMasterTime) {
  Show(kMastersScreen);
  TapKeys("MENU 0 ENTER");
  EXPECT_EQ(Mem16(kGroupSettingOffset), 1) << "a typed 0 is 0.1 s";
  // The entry goes to the same header field without another MENU, and 25 s are stored as 250
  // tenths.
  TapKeys("2 5 ENTER");
  EXPECT_EQ(Mem16(kGroupSettingOffset), 250) << "25 s";
  EXPECT_EQ(Cells(1, 0, 11), "Channel T\x03 ");
}

}  // namespace
}  // namespace zn
