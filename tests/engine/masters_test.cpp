// The masters end to end: assignments load contents and timelines, the mix merges them
// (HTP intensities, LTP attributes by touch order, absolute and inhibit masters), the
// options and effective levels, pages, and the rebuild after a continued show.
#include "engine/masters.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/masters_contents.h"
#include "engine/output.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;

using test::kHead;
using test::kHeadOutput;
using test::kHeadSlot;
// RunFade multiplies its tick count by this, so 60 ticks move a counter 6000 units, which is
// exactly the default in time; 2000 units make one second.
constexpr u32 kTicksPerCount = 100;  // FadeCounter units per 50 ms tick at 100 %

// One cell to set in a level image. Cells count from 0, and a channel cell takes 0 to 255 while a
// fixture cell takes a 16-bit value such as 0x9000.
struct Level {
  u32 cell;
  u16 value;
};

// Each test gets a freshly started console with one patched head. The helpers write records
// straight into the arena and then drain the event queue, so mix cells and output can be read
// right after a call.
class MastersTest : public ConsoleFixture {
 protected:
  // The console has to be running and idle before the head is patched; the second run lets the
  // patch and the fader level take effect before the test body begins.
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    test::PatchPanTiltHead();
    // The SM fader at full, as the panel leaves it once it has reported the fader.
    Store8(kMastersSmLevelOffset, 255);
    RunUntilIdle();
  }

  static u32 PanCell() { return test::HeadPanCell(); }

  // Writes only the cells listed and leaves the rest of the image as it was. Flag value 1 puts a
  // cell in the base part, because the high byte of the flags carries the part number.
  static void FillImage(u32 image, std::initializer_list<Level> levels) {
    for (const Level& l : levels) {
      Store16(CellAt(image, l.cell) + kCellValueField, l.value);
      Store16(CellAt(image, l.cell) + kCellFlagsField, 1);
    }
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on with the
  // failure recorded, and the assignment that needs the group then usually fails as well.
  static void StoreLookGroup(u16 number, std::initializer_list<Level> levels) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    FillImage(image.offset(), levels);
    ASSERT_TRUE(StoreGroup(number, image.offset(), 0));
  }
  static void StoreLookCue(u16 number, std::initializer_list<Level> levels) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    FillImage(image.offset(), levels);
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
  }

  // Turns an index into an arena offset without looking at the master count, unlike GetMaster,
  // which gives 0 from index 24 on.
  static u32 Record(u8 m) { return MasterOffset(m); }
  static u32 Counter(u8 m) { return Mem32(Record(m) + kMasterCounterField); }
  // The masters tick's share of a running fade: the counter moves 100 units a tick.
  void RunFade(u8 m, u32 ticks) { SetCounter(m, Counter(m) + ticks * kTicksPerCount); }
  // The three steps depend on each other: the counter is only a position in the fade,
  // UpdateMasterLevel derives the effective level from it, and the rebuild mixes with that level.
  // Stopping after the store would leave the output at the old level.
  void SetCounter(u8 m, u32 counter) {
    Store32(Record(m) + kMasterCounterField, counter);
    UpdateMasterLevel(m);
    Rebuild();
  }
  // Puts the counter on the end of the in time that the master has loaded, so it works for
  // default, cue and profile timing alike.
  void FullUp(u8 m) { SetCounter(m, Mem32(Record(m) + kMasterInEndField)); }
  // Posting alone changes nothing yet; the event is handled while RunUntilIdle drains the queue,
  // so the frame is current on return.
  void Rebuild() {
    PostInput(kRebuildMixEvent, 0);
    RunUntilIdle();
  }
  // Reads one byte of the output frame, counted from 0; in these tests channel n appears at output
  // n - 1.
  static u8 Dmx(u32 output) { return GetDmxOutputFrame()[output]; }
  // Reads the first word of a mix cell, the level. The word after it names the owner, which some
  // tests read directly at offset 2.
  static u16 MixLevel(u32 cell) { return Mem16(MixCellOffset(cell)); }
};

TEST_F(MastersTest, AFreshStartOrdersTwentyFourMastersAndLeavesTheRestZeroed) {
  ASSERT_EQ(MasterCount(), 24);
  // A fresh order lists the masters from 23 down to 0, one word each, so the end mark sits at byte
  // 24 * 2 = 48.
  for (u32 i = 0; i < 24; ++i) EXPECT_EQ(Mem16(kTouchOrderOffset + 2 * i), 23 - i) << i;
  EXPECT_EQ(Mem16(kTouchOrderOffset + 48), kTouchOrderEnd);
  for (u32 m = 0; m < 24; ++m) {
    EXPECT_EQ(Mem8(MasterOffset(m) + kMasterKindField), 0);
    EXPECT_EQ(Mem8(MasterOffset(m) + kMasterLevelField), 255);
    EXPECT_EQ(Mem8(MasterOffset(m) + kMasterRateField), 127);
  }
  // The 24 records after the last master must stay zero, since a nonzero byte there would mean
  // that an initialising loop ran past the count.
  const u8* rest = ArenaPtr(MasterOffset(24));
  EXPECT_TRUE(std::all_of(rest, rest + 24 * kMasterRecordSize, [](u8 b) { return b == 0; }));
  const u8 options[kPlaybackOptionsSize] = {255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(ArenaPtr(kPlaybackOptionsOffset), options, kPlaybackOptionsSize), 0);
  // Nothing beyond the count is a master, and the crossfader records are not reached.
  EXPECT_NE(GetMaster(23), 0u);
  for (u32 index : {24u, 47u, 48u, 49u}) EXPECT_EQ(GetMaster(index), 0u) << index;
  // The working snapshot keeps the same bytes.
  ExitConsole();
  // The snapshot is read only after ExitConsole. Six bytes come before the memory image in the
  // file, hence the 6 added to the size and to each arena offset below.
  std::ifstream file(DataPath("TEMP/wQteKorvoZel.mem"), std::ios::binary);
  const std::vector<u8> snapshot{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(snapshot.size(), 6 + kShowMemorySize);
  EXPECT_EQ(std::memcmp(snapshot.data() + 6 + kPlaybackOptionsOffset, options, kPlaybackOptionsSize), 0);
  EXPECT_EQ(LoadLE16(snapshot.data() + 6 + kTouchOrderOffset), 23);
  EXPECT_EQ(LoadLE16(snapshot.data() + 6 + kTouchOrderOffset + 48), kTouchOrderEnd);
}

TEST_F(MastersTest, AGroupMasterFadesItsChannelInOverTheDefaultInTime) {
  StoreLookGroup(10, {{0, 255}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  EXPECT_EQ(Mem8(Record(0) + kMasterKindField), kAssignGroup);
  EXPECT_EQ(Mem16(Record(0) + kMasterNumberField), 10);
  Rebuild();
  EXPECT_EQ(Dmx(0), 0);
  // 30 ticks are 3000 of 6000 units, and 3000 * 255 / 6000 is 127.5, cut to 127.
  RunFade(0, 30);
  EXPECT_EQ(Dmx(0), 127);
  // At 59 ticks the fade stands at 5900 units, one tick short of its end, so full output is not
  // allowed yet; the next tick must reach it exactly.
  RunFade(0, 29);
  EXPECT_LT(Dmx(0), 255);
  RunFade(0, 1);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Mem8(Record(0) + kMasterEffectiveField), 255);
}

TEST_F(MastersTest, IntensitiesMergeHighestTakesPrecedenceInEitherTouchOrder) {
  StoreLookGroup(10, {{0, 200}});
  StoreLookGroup(20, {{0, 100}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroup, 20));
  FullUp(0);
  FullUp(1);
  // Touches the masters in both orders. The higher level, 200 from master 0, has to win and to
  // stay the cell's owner even when master 1 was touched last.
  for (u8 last : {0, 1, 0}) {
    TouchMaster(last);
    RunUntilIdle();
    EXPECT_EQ(Dmx(0), 200) << int{last};
    EXPECT_EQ(Mem16(MixCellOffset(0) + 2), kMixOwnerMasterBase + 0);
  }
}

TEST_F(MastersTest, TheMasterTouchedLastSetsAnAttribute) {
  StoreLookGroup(10, {{PanCell(), 0x1000}});
  StoreLookGroup(20, {{PanCell(), 0x9000}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroup, 20));
  FullUp(0);
  FullUp(1);
  TouchMaster(1);
  RunUntilIdle();
  EXPECT_EQ(MixLevel(PanCell()), 0x9000);
  // The cell holds 16 bits and this output carries the high byte, so 0x9000 comes out as 0x90.
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x90);
  TouchMaster(0);
  RunUntilIdle();
  EXPECT_EQ(MixLevel(PanCell()), 0x1000);
  EXPECT_EQ(Dmx(kHeadOutput + 1), 0x10);
  // Touching the last touched master again changes nothing.
  std::vector<u16> order(kTouchOrderEntries);
  std::memcpy(order.data(), ArenaPtr(kTouchOrderOffset), kTouchOrderEntries * 2);
  TouchMaster(0);
  EXPECT_EQ(std::memcmp(order.data(), ArenaPtr(kTouchOrderOffset), kTouchOrderEntries * 2), 0);
}

// A fixture that loses its type leaves every kind of master that held it: a group master,
// a cue master with parts and an effect's background cue; patched again, nothing of the old
// contents comes back.
TEST_F(MastersTest, AFixtureUnpatchedLeavesTheMastersContents) {
  // Fixture cells follow the channel cells, kFixtureAttributes for each fixture; the head's first
  // one is its dimmer.
  const u32 dimmer = ChannelCount() + kHead * kFixtureAttributes;
  StoreLookGroup(10, {{PanCell(), 0x9000}, {dimmer, 0xFF00}, {3, 255}});
  StoreLookCue(20, {{PanCell(), 0x9000}, {dimmer, 0xFF00}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterCue(1, kAssignCue, 20));
  FullUp(0);
  FullUp(1);
  ASSERT_EQ(MixLevel(PanCell()), 0x9000);
  // The channel shares master 0's group with the fixture cells, so its level is kept to show later
  // that only the fixture's entries were removed.
  const u16 channel = MixLevel(3);
  ASSERT_NE(channel, 0);
  // Walks a list in steps of 4 bytes, a cell word and a value word, up to the first end mark.
  // Fixture intensities stand before that mark and group channels after it, so this finds the
  // dimmer but would not find channel cell 3.
  const auto holds = [](u32 list, u32 cell) {
    for (u32 at = list; Load16(at) != kListEnd; at += 4) {
      if (Load16(at) == cell) return true;
    }
    return false;
  };
  ASSERT_TRUE(holds(Mem32(Record(0) + kMasterIntensityField), dimmer));
  SetFixtureType(kHead, kNoFixtureType);
  RunUntilIdle();
  // Both masters held pan as their only attribute, so their attribute lists must now begin with
  // the end mark, while the intensity lists need only lose the dimmer.
  for (u8 m = 0; m < 2; ++m) {
    EXPECT_FALSE(holds(Mem32(Record(m) + kMasterIntensityField), dimmer)) << int{m};
    EXPECT_EQ(Mem16(Mem32(Record(m) + kMasterAttributeField)), kListEnd) << int{m};
  }
  EXPECT_EQ(MixLevel(3), channel) << "the channel stays on its master";
  // Patching the same type again makes the cells valid once more, so entries left behind in a
  // master would drive the head at the next rebuild.
  SetFixtureType(kHead, kHeadSlot);
  Rebuild();
  EXPECT_EQ(MixLevel(dimmer), 0) << "the old contents do not drive the fixture again";
  EXPECT_EQ(MixLevel(PanCell()), 0x1234) << "the fixture rests at its home";
}

TEST_F(MastersTest, AnInhibitMasterTakesItsChannelsDownAndLeavesAttributesAlone) {
  StoreLookGroup(10, {{0, 255}, {PanCell(), 0x4000}});
  StoreLookGroup(20, {{0, 255}, {PanCell(), 0xC000}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupInhibit, 20));
  FullUp(0);
  EXPECT_EQ(Dmx(0), 255);
  FullUp(1);
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(MixLevel(PanCell()), 0x4000);
  // Inhibiting works with the complement of the effective level: half way in, the level is 127 and
  // the channel is scaled by 255 - 127 = 128.
  SetCounter(1, Mem32(Record(1) + kMasterInEndField) / 2);
  EXPECT_EQ(Dmx(0), ScaleLevel(255, 255 - Mem8(Record(1) + kMasterEffectiveField)));
  SetCounter(1, 0);
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(MixLevel(PanCell()), 0x4000);
}

TEST_F(MastersTest, AbsoluteMastersScaleTheNormalOnes) {
  StoreLookGroup(10, {{0, 255}});
  StoreLookGroup(20, {{1, 255}});
  StoreLookGroup(30, {{2, 255}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupAbsolute, 20));
  ASSERT_TRUE(AssignMasterGroup(2, kAssignGroupAbsolute, 30));
  FullUp(0);
  // Absolute masters at 200 and 100: the normal master plays at 55/255.
  Store32(Record(1) + kMasterCounterField, Mem32(Record(1) + kMasterInEndField) * 200 / 255 + 1);
  Store32(Record(2) + kMasterCounterField, Mem32(Record(2) + kMasterInEndField) * 100 / 255 + 1);
  // Absolute masters come first because they set the scale that the normal levels are multiplied
  // by. The highest one decides, 255 - 200 = 55; the two are not added up.
  UpdateAbsoluteMasterLevels();
  UpdateNormalMasterLevels();
  Rebuild();
  EXPECT_EQ(Mem8(Record(1) + kMasterEffectiveField), 200);
  EXPECT_EQ(Mem8(kOptionAbsoluteScale), 55);
  EXPECT_EQ(Mem8(Record(0) + kMasterEffectiveField), 55);
  EXPECT_EQ(Dmx(0), ScaleLevel(255, 55));
  // The absolute masters play their own channels at their own levels, untouched by the scale they
  // impose on the others.
  EXPECT_EQ(Dmx(1), 200);
  EXPECT_EQ(Dmx(2), 100);
}

TEST_F(MastersTest, NewCueTimesKeepAHalfFadedMasterInPlace) {
  StoreLookCue(10, {{0, 255}});
  // Cue times are in tenths of a second at 200 units each: 40 is 4 s or 8000 units, so 40 ticks,
  // 4000 units, reach the middle of the fade.
  Store16(FindCue(10) + kCueInTimeField, 40);
  ASSERT_TRUE(AssignMasterCue(0, kAssignCue, 10));
  RunFade(0, 40);
  ASSERT_EQ(Dmx(0), 127);
  Store16(FindCue(10) + kCueInTimeField, 80);
  // With the new times loaded, the counter has to move from 4000 of 8000 to about 8000 of 16000;
  // keeping the raw 4000 would drop the output to a quarter.
  LoadMasterTimes(0, true);
  UpdateMasterLevel(0);
  Rebuild();
  EXPECT_NEAR(Dmx(0), 127, 1);
  // The rest of the fade runs on the new 8 s timeline: a quarter of it more is 3/4.
  RunFade(0, 40);
  EXPECT_NEAR(Dmx(0), 191, 1);
  EXPECT_EQ(Mem32(Record(0) + kMasterInEndField), 80u * 200);
  // 8000 plus 40 ticks is 12000 of 16000. The margin of 100 units is one tick, room for rounding
  // when the counter is converted.
  EXPECT_NEAR(Counter(0), 80u * 200 * 3 / 4, 100);
}

TEST_F(MastersTest, TheEditorsLookRecordedOntoAMasterBecomesAGroup) {
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  FillImage(image.offset(), {{0, 255}});
  // A return of 0 means recorded. With no group stored yet, the number picked is 5000, and the
  // master is assigned to the new group in the same call.
  ASSERT_EQ(RecordGroupToMaster(2, kAssignGroup, image.offset()), 0);
  EXPECT_TRUE(GroupExists(5000));
  EXPECT_EQ(Mem8(Record(2) + kMasterKindField), kAssignGroup);
  EXPECT_EQ(Mem16(Record(2) + kMasterNumberField), 5000);
}

TEST_F(MastersTest, RecordingOntoAMasterWithoutAFreeGroupNumberChangesNothing) {
  {
    ScratchLevelImage empty;
    ASSERT_TRUE(empty);
    // Only multiples of 10 are filled, and that is enough to leave no number free for recording.
    // The braces release this scratch image before the next one is made.
    for (u32 n = 10; n <= kRecordNumberTop; n += 10) ASSERT_TRUE(StoreGroup(static_cast<u16>(n), empty.offset(), 0));
  }
  std::vector<u8> before(ArenaPtr(Record(2)), ArenaPtr(Record(2)) + kMasterRecordSize);
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  FillImage(image.offset(), {{0, 255}});
  // A return of 2 reports that no number was free. The byte comparison after it shows that the
  // refusal comes before anything is written to the master's record.
  EXPECT_EQ(RecordGroupToMaster(2, kAssignGroup, image.offset()), 2);
  EXPECT_EQ(std::memcmp(before.data(), ArenaPtr(Record(2)), kMasterRecordSize), 0);
}

TEST_F(MastersTest, IndexesAndChannelsBeyondTheConsoleAreRefused) {
  StoreLookGroup(10, {{0, 255}});
  // The copy runs from the first master record to the touch order's tail, so a refused call that
  // wrote to a record or to the order on its way out would be caught.
  std::vector<u8> before(ArenaPtr(kMastersOffset), ArenaPtr(kTouchOrderTailOffset));
  EXPECT_FALSE(AssignMasterGroup(24, kAssignGroup, 10));
  EXPECT_FALSE(AssignMasterChannel(30, 10));
  // Channel numbers are the channel times ten: 0 is no channel, 5 is not a multiple of ten, and
  // the next call asks for one channel past the last.
  EXPECT_FALSE(AssignMasterChannel(0, 0));
  EXPECT_FALSE(AssignMasterChannel(0, 5));
  EXPECT_FALSE(AssignMasterChannel(0, static_cast<u16>((ChannelCount() + 1) * 10)));
  EXPECT_FALSE(AssignMasterRateLevel(48, kAssignLevelMaster, 0, 1, 2));
  TouchMaster(24);
  TouchMaster(49);
  UnassignMaster(48);
  EXPECT_EQ(std::memcmp(before.data(), ArenaPtr(kMastersOffset), before.size()), 0);
}

TEST_F(MastersTest, ALevelMasterRangeIsClampedToTheMasterCount) {
  ASSERT_TRUE(AssignMasterRateLevel(0, kAssignLevelMaster, 0, 200, 2));
  // The stored range counts masters from 1, so the requested 0 to 200 becomes 2 to 24, which is
  // records 1 to 23 and leaves out master 0 itself.
  EXPECT_EQ(Mem8(Record(0) + kScalerFirstField), 2);
  EXPECT_EQ(Mem8(Record(0) + kScalerLastField), 24);
  // A damaged range from a show is clamped when the master lets go of its targets.
  Store8(Record(0) + kScalerLastField, 48);
  // Level 10 is a marker: letting go must put each target back to 255, and the clamped range must
  // still reach the last of them.
  for (u32 m = 1; m < 24; ++m) Store8(Record(m) + kMasterLevelField, 10);
  UnassignMaster(0);
  for (u32 m = 1; m < 24; ++m) EXPECT_EQ(Mem8(Record(m) + kMasterLevelField), 255) << m;
  const u8* rest = ArenaPtr(MasterOffset(24));
  EXPECT_TRUE(std::all_of(rest, rest + 24 * kMasterRecordSize, [](u8 b) { return b == 0; }));
}

TEST_F(MastersTest, AChannelMasterHoldsOneFullIntensityAndNoAttributes) {
  ASSERT_TRUE(AssignMasterChannel(3, 50));
  // Channel 50 is the fifth channel, cell 4. Its single entry stands in the first section of the
  // list; the end mark after it is followed at once by the mark of the empty second section.
  const u32 intensity = Mem32(Record(3) + kMasterIntensityField);
  EXPECT_EQ(Mem16(intensity), 4);
  EXPECT_EQ(Mem16(intensity + 2), 255);
  EXPECT_EQ(Mem16(intensity + 4), kListEnd);
  EXPECT_EQ(Mem16(intensity + 6), kListEnd);
  const u32 attributes = Mem32(Record(3) + kMasterAttributeField);
  // An attribute end mark takes up a whole fade entry, so the second section's mark lies
  // kFadeEntrySize further on.
  EXPECT_EQ(Mem16(attributes), kListEnd);
  EXPECT_EQ(Mem16(attributes + kFadeEntrySize), kListEnd);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ArenaPtr(Record(3) + kMasterNameField)), 6), "      ");
  FullUp(3);
  EXPECT_EQ(Dmx(4), 255);
}

TEST_F(MastersTest, StoredListsBeyondTheChannelCountAreLeftOut) {
  StoreLookGroup(10, {{0, 255}, {5, 100}});
  // The channel count shrinks after the group was stored: channel 6 is no longer there.
  const u32 channels = ChannelCount();
  // With five channels the last valid cell is 4, so of the stored cells 0 and 5 only cell 0 may be
  // loaded.
  Store32(kSettingChannelCount, 5);
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroupInhibit, 10));
  const u32 intensity = Mem32(Record(0) + kMasterIntensityField);
  // Word by word: the end of the empty fixture section, then the entry for channel cell 0 with its
  // level, then the end mark. If cell 5 had been let in, its number would stand at offset 6.
  EXPECT_EQ(Mem16(intensity), kListEnd);
  EXPECT_EQ(Mem16(intensity + 2), 0);
  EXPECT_EQ(Mem16(intensity + 6), kListEnd);
  Store32(kSettingChannelCount, channels);
}

TEST_F(MastersTest, ALoadLargerThanItsContentsAreaIsRefusedWhole) {
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  const u32 channels = ChannelCount();
  // Alternating levels: every channel is an entry of its own.
  for (u32 c = 0; c < channels; ++c)
    FillImage(image.offset(), {{c, static_cast<u16>(c % 2 == 0 ? 255 : 100)}});
  // The next master's area starts with a known pattern, so a load that ran over the end of master
  // 0's area would destroy it.
  const u32 neighbour = IntensityArea(1);
  Store32(neighbour, 0xA5A5A5A5u);
  // Contents are built in a fixed order: begin, then add and close for each part, then end. The
  // refusal is reported at EndContents, so the parts before it can be added without checking.
  BeginContents(0, 0);
  // Each pass needs at least 4 bytes for every channel, so one pass more than fits must overflow.
  // An area of 4000 bytes with 100 channels, for example, takes 10 passes, and the 11th is too
  // many.
  const u32 parts = kIntensityAreaSize / (channels * 4) + 1;
  for (u32 p = 0; p < parts; ++p) {
    AddImagePartToContents(image.offset(), kAllParts);
    CloseContentsPart();
  }
  EXPECT_FALSE(EndContents());
  EXPECT_EQ(g_Messages.current, kMsgContentsTooLarge);
  EXPECT_EQ(Mem32(neighbour), 0xA5A5A5A5u);
}

TEST_F(MastersTest, CallingAPageLoadsItsMastersAndAContinueRestoresThem) {
  StoreLookGroup(10, {{0, 255}});
  StoreLookGroup(20, {{1, 200}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterChannel(1, 30));
  ASSERT_TRUE(RecordPage(10));
  SetRecordedPage(10);
  // Each of the three masters now differs from the page in its own way: another group, nothing
  // assigned, and an assignment where the page has none.
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 20));
  UnassignMaster(1);
  ASSERT_TRUE(AssignMasterGroup(2, kAssignGroup, 20));
  EXPECT_TRUE(IsPageModified());

  // No master has been brought up yet, so the load can finish at once and leaves no page pending.
  LoadPage(10);
  EXPECT_EQ(Mem16(Record(0) + kMasterNumberField), 10);
  EXPECT_EQ(Mem8(Record(1) + kMasterKindField), kAssignChannel);
  EXPECT_EQ(Mem16(Record(1) + kMasterNumberField), 30);
  // An entry of kind 0 leaves its master as it was.
  EXPECT_EQ(Mem16(Record(2) + kMasterNumberField), 20);
  EXPECT_EQ(GetCurrentPage(), 10);
  EXPECT_EQ(Mem16(kOptionPendingPage), 0);
  EXPECT_FALSE(IsPageModified());

  FullUp(0);
  FullUp(1);
  FullUp(2);
  ASSERT_EQ(Dmx(0), 255);
  ASSERT_EQ(Dmx(1), 200);
  // Channel 30 on master 1 is the third channel, output 2; output 1 gets its 200 from group 20,
  // which stayed on master 2.
  ASSERT_EQ(Dmx(2), 255);
  ExitConsole();
  // The process state is cleared between the two runs, so the continued console has to build the
  // masters' lists again from what the show kept.
  ResetProcessState();
  StartConsole(true);
  RunUntilIdle();
  // A loaded list for this group starts with an end mark, which is not zero, so a zero word would
  // mean that the contents area was never filled.
  EXPECT_NE(Mem16(Mem32(Record(0) + kMasterIntensityField)), 0);
  Rebuild();
  EXPECT_EQ(Dmx(0), 255);
  EXPECT_EQ(Dmx(1), 200);
  EXPECT_EQ(Dmx(2), 255);
}

TEST_F(MastersTest, APageWaitsForABusyMasterAndLeavesAnEqualOneRunning) {
  StoreLookGroup(10, {{0, 255}});
  StoreLookGroup(20, {{1, 255}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroup, 20));
  ASSERT_TRUE(RecordPage(10));
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 20));
  // A counter above zero is what makes master 0 busy. Master 1 is brought up too, so that a
  // needless reload of it would show in its counter.
  FullUp(0);
  FullUp(1);
  const u32 counter = Counter(1);
  LoadPage(10);
  // Master 1 holds the entry already: it keeps running. Master 0 is up: it waits.
  EXPECT_EQ(Counter(1), counter);
  EXPECT_EQ(Mem8(Record(1) + kMasterPageLoadField), 0);
  EXPECT_EQ(Mem16(Record(0) + kMasterNumberField), 20);
  EXPECT_EQ(Mem8(Record(0) + kMasterPageLoadField), 1);
  EXPECT_EQ(GetCurrentPage(), 10);
  EXPECT_EQ(Mem16(kOptionPendingPage), 10);
  // Taking the counter to 0 only makes the master free; LoadMasterFromPage does the load and
  // returns 1. As this was the last master waiting, the pending page is cleared as well.
  SetCounter(0, 0);
  EXPECT_EQ(LoadMasterFromPage(0), 1);
  EXPECT_EQ(Mem16(Record(0) + kMasterNumberField), 10);
  EXPECT_EQ(GetCurrentPage(), 10);
  EXPECT_EQ(Mem16(kOptionPendingPage), 0);
}

TEST_F(MastersTest, SoloSilencesMastersThatDoNotFlashButNotInhibitOnes) {
  StoreLookGroup(10, {{0, 255}});
  StoreLookGroup(20, {{0, 255}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupInhibit, 20));
  FullUp(0);
  FullUp(1);
  // The option is stored directly, so the levels have to be refreshed by hand: the normal masters
  // in one call and the inhibit master by its own update.
  Store8(kOptionSoloActive, 1);
  UpdateNormalMasterLevels();
  UpdateMasterLevel(1);
  EXPECT_EQ(Mem8(Record(0) + kMasterEffectiveField), 0);
  EXPECT_EQ(Mem8(Record(1) + kMasterEffectiveField), 255);
  // A flash level change reaches a flashing master at once.
  Store8(Record(0) + kMasterFlashField, 255);
  SetFlashLevel(100);
  EXPECT_EQ(Mem8(Record(0) + kMasterFlashField), 100);
  EXPECT_EQ(Mem8(Record(0) + kMasterEffectiveField), 100);
}

TEST_F(MastersTest, AnEffectMasterMarksEveryIntensityItsStepsUseAndLoadsItsFirstStep) {
  const u16 beyond = static_cast<u16>(ChannelCount() + 1);
  ASSERT_TRUE(StoreEffect(10, 4));
  SetEffectModeBits(10, kEffectItemKindMask, kEffectOnChannels);
  // Step items count channels from 1: 3 and 5 mark map bytes 2 and 4, while 0 and the number just
  // past the last channel mark nothing.
  for (auto [index, item] : {std::pair<u32, u16>{0, 3}, {1, 0}, {2, beyond}, {3, 5}})
    ASSERT_TRUE(SetEffectStep(10, index, item));
  StoreLookCue(20, {{7, 180}});
  SetEffectCueWord(10, 20);
  ASSERT_TRUE(AssignMasterEffect(4, kAssignEffectLevel, 10));
  EXPECT_EQ(Mem8(Record(4) + kMasterKindField), kAssignEffectLevel);
  EXPECT_EQ(MasterEffectNumber(4), 10);
  const u32 map = Mem32(Record(4) + kEffectTouchMapAField);
  for (u32 c = 0; c < ChannelCount(); ++c) EXPECT_EQ(Mem8(map + c), c == 2 || c == 4 ? 255 : 0) << c;
  // A step item beyond the channels marks nothing, not even the fixtures' bytes.
  for (u32 f = 0; f < kFixtureCount; ++f) EXPECT_EQ(Mem8(map + ChannelCount() + f), 0) << f;
  // The first step is channel 3 at full, the background cue channel 8 at 180.
  EXPECT_EQ(Mem16(Record(4) + kEffectStepItemField), 3);
  const u32 step = Mem32(Record(4) + kEffectStepIntensityField);
  // The step list has an empty fixture section, so its end mark comes first and the channel entry,
  // cell 2 at 255, follows it.
  EXPECT_EQ(Mem16(step), kListEnd);
  EXPECT_EQ(Mem16(step + 2), 2);
  EXPECT_EQ(Mem16(step + 4), 255);
  const u32 background = Mem32(Record(4) + kEffectBackgroundIntensityField);
  EXPECT_EQ(Mem16(background + 2), 7);
  EXPECT_EQ(Mem16(background + 4), 180);
  // Areas of the second side do not overlap the first.
  EXPECT_EQ(step, IntensityArea(4 + kMasterSlots));
}

void SetProfileRows(std::initializer_list<std::array<u8, 3>> rows) {
  // Clearing first matters because the profile is rewritten for every case. A row takes 4 bytes of
  // which only three are set, so the fourth stays 0. The last store makes this profile the default
  // timing.
  std::memset(ArenaPtr(kTimingProfilesOffset), 0, kTimingProfileSize);
  u32 r = 0;
  for (const auto& row : rows) {
    for (u32 b = 0; b < 3; ++b) Store8(kTimingProfilesOffset + r * 4 + b, row[b]);
    ++r;
  }
  Store16(kDefaultTimingOffset, 1);
}

// Profile T1 with a Shape row as part 1 and the intensities in part 2, later in the fade.
void ShapeFirstProfile() {
  std::memset(ArenaPtr(kTimingProfilesOffset), 0, kTimingProfileSize);
  // In each row the last two bytes bound its stretch of the fade on a scale of 255: the first row
  // ends at 25 and the second starts at 128, which leaves a gap between them.
  const u8 rows[2][3] = {{14, 0, 25}, {1, 128, 255}};
  for (u32 r = 0; r < 2; ++r)
    for (u32 b = 0; b < 3; ++b) Store8(kTimingProfilesOffset + r * 4 + b, rows[r][b]);
  Store16(kDefaultTimingOffset, 1);
}

BlockHandle OneShapeList() {
  // The block holds a count word, 6 bytes of header and one shape layer. The handle is returned
  // rather than the address, because the image field stores a handle.
  const BlockHandle h = HeapAlloc(kHeapControlOffset, 2 + 6 + kShapeLayerSize);
  const u32 at = BlockAddress(h);
  Store16(at, 1);
  Store16(at + 2, 1);
  Store16(at + 4, 0);
  Store16(at + 6, 1);
  return h;
}

TEST_F(MastersTest, AShapeOnlyPartThatGotNoCellsMixesNoLevels) {
  ShapeFirstProfile();
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    FillImage(image.offset(), {{0, 255}});
    // The shape list must be attached before the group is stored, or the group would have no
    // shapes for the profile's first row.
    Store32(image.offset() + kImageShapeListField, OneShapeList());
    ASSERT_TRUE(StoreGroup(10, image.offset(), 0));
  }
  ASSERT_NE(Load32(FindGroup(10) + kGroupShapeListField), 0u);
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  const u32 slot1 = Record(0) + kMasterSlotsField;
  const u32 slot2 = slot1 + kPartSlotSize;
  EXPECT_EQ(Mem8(slot1 + kSlotSourceField), kSlotFromProfile);
  EXPECT_EQ(Mem8(slot1 + kSlotShapeRowField), 0);
  EXPECT_EQ(Mem8(slot2 + kSlotSourceField), kSlotFromProfile);
  // Part 1 is full and part 2 has not begun: channel 1 waits for part 2.
  SetCounter(0, 2000);
  EXPECT_EQ(Dmx(0), 0);
  FullUp(0);
  EXPECT_EQ(Dmx(0), 255);
}

TEST_F(MastersTest, AnInhibitMasterDoesNotDimTheEditor) {
  StoreLookGroup(20, {{0, 255}, {1, 255}});
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupInhibit, 20));
  StoreLookGroup(10, {{1, 255}});
  ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
  FullUp(0);
  SelectChannels(1, 1);
  // Selection levels are 16 bits with the output level in the high byte, so 128 * 256 comes out as
  // 128.
  SetSelectionLevel(128 * 256);
  // The inhibit master comes up last, with both sources in place: the editor's channel keeps 128
  // and the channel played by master 0 falls to 0.
  FullUp(1);
  EXPECT_EQ(Dmx(0), 128);
  EXPECT_EQ(Dmx(1), 0);
}

TEST_F(MastersTest, ChannelsSelectedWithoutAValueGoToTheNextMasters) {
  // Four channels, 3 to 5 and 23, fit exactly on masters 20 to 23, so the record after the last
  // one shows whether the assignment stops in time.
  SelectChannels(3, 5);
  SelectChannels(23, 23);
  AssignChannelsToMasters(20, kLiveEditorOffset + kBufValues);
  for (auto [m, channel] : {std::pair<u8, u16>{20, 30}, {21, 40}, {22, 50}, {23, 230}}) {
    EXPECT_EQ(Mem8(Record(m) + kMasterKindField), kAssignChannel) << int{m};
    EXPECT_EQ(Mem16(Record(m) + kMasterNumberField), channel) << int{m};
  }
  EXPECT_EQ(Mem8(MasterOffset(24) + kMasterKindField), 0);
}

TEST_F(MastersTest, ACuePartFadesOnItsOwnTimesUnderItsOwnOwner) {
  {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    FillImage(image.offset(), {{0, 255}, {1, 255}});
    // The high byte of the flags puts channel 1 in part 1; channel 2 keeps flag 1 and stays in the
    // base.
    Store16(CellAt(image.offset(), 0) + kCellFlagsField, (1 << 8) | 1);
    ASSERT_TRUE(StoreCue(10, image.offset(), 0));
  }
  const u32 part = FindCuePart(10, 1);
  ASSERT_NE(part, 0u);
  // Delay 20 and time 10 are tenths of a second, so the part runs from 4000 to 6000 units while
  // the base fades from 0 to 6000.
  Store16(part + kCuePartDelayField, 20);
  Store16(part + kCuePartTimeField, 10);
  ASSERT_TRUE(AssignMasterCue(0, kAssignCue, 10));
  EXPECT_EQ(Mem8(Record(0) + kMasterSlotsField + kSlotSourceField), kSlotFromCuePart);
  // Base: in time 3 s from 0; part 1: from 2 s to 3 s.
  SetCounter(0, 3000);
  EXPECT_EQ(Dmx(0), 0);
  EXPECT_EQ(Dmx(1), 127);
  // 5000 is the middle of the part's 4000 to 6000, hence 127. The owner word carries the part
  // number in its high byte and the master in its low byte.
  SetCounter(0, 5000);
  EXPECT_EQ(Dmx(0), 127);
  EXPECT_EQ(Mem16(MixCellOffset(0) + 2), kMixOwnerMasterBase + (1 << 8));
  EXPECT_EQ(Mem16(MixCellOffset(1) + 2), kMixOwnerMasterBase);
}

TEST_F(MastersTest, ATimingProfileGivesChannelsAndFixtureIntensitiesToTheirParts) {
  const u32 dimmer = ChannelCount() + kHead * kFixtureAttributes;
  struct Case {
    std::array<u8, 3> rows[3];
    u32 channelPart;  // 0 the base
    u32 dimmerPart;
  };
  // Between them the cases show what the row types claim: 1 takes channels and fixture
  // intensities, 2 only fixture intensities, 3 only channels, and 12 neither.
  const Case cases[] = {
      // HTP in part 2, CHAN in part 3: the later CHAN row takes the channels.
      {{{0, 0, 0}, {1, 0, 255}, {3, 0, 255}}, 3, 2},
      {{{1, 0, 255}, {0, 0, 0}, {0, 0, 0}}, 1, 1},
      // No row of a cell type: everything stays in the base.
      {{{12, 0, 255}, {0, 0, 0}, {0, 0, 0}}, 0, 0},
      // Two rows of one type: only the first counts.
      {{{2, 0, 255}, {2, 0, 255}, {0, 0, 0}}, 0, 1},
  };
  for (const Case& c : cases) {
    // The profile has to be in place before the assignment, because the cells are divided among
    // the parts while the contents load.
    SetProfileRows({c.rows[0], c.rows[1], c.rows[2]});
    StoreLookGroup(10, {{0, 255}, {dimmer, 0xFF00}});
    ASSERT_TRUE(AssignMasterGroup(0, kAssignGroup, 10));
    // Part 0 is the base list in the record itself; parts from 1 up are slots, so part 3 is found
    // at slot index 2.
    auto intensityOf = [&](u32 part) {
      return part == 0 ? Mem32(Record(0) + kMasterIntensityField)
                       : Mem32(Record(0) + kMasterSlotsField + (part - 1) * kPartSlotSize + kSlotIntensityField);
    };
    // The dimmer's cell entry heads its part's list; the channel follows that part's cells.
    EXPECT_EQ(Mem16(intensityOf(c.dimmerPart)), dimmer);
    u32 at = intensityOf(c.channelPart);
    while (Mem16(at) != kListEnd) at += 4;
    // The loop stops on the mark that closes the fixture section, so the channel's cell number is
    // one word further on and its level two.
    EXPECT_EQ(Mem16(at + 2), 0u);
    EXPECT_EQ(Mem16(at + 4), 255u);
    // Group and master are both cleared so that the next case stores and loads them afresh under
    // its own profile.
    DeleteGroups(10, 10);
    UnassignMaster(0);
  }
}

TEST_F(MastersTest, APageEntryBeyondTheChannelsLeavesItsMasterUnassigned) {
  ASSERT_TRUE(AssignMasterChannel(1, 30));
  ASSERT_TRUE(RecordPage(10));
  // The master must differ from the page entry, since an equal one would be left running and the
  // entry would not be loaded.
  ASSERT_TRUE(AssignMasterChannel(1, 10));
  const u32 channels = ChannelCount();
  Store32(kSettingChannelCount, 2);
  LoadPage(10);
  // Channel 30 is the third of now two channels, so the entry cannot be loaded. The master ends up
  // empty instead of keeping channel 10, and its waiting flag is clear, so the load is not tried
  // again.
  EXPECT_EQ(Mem8(Record(1) + kMasterKindField), kAssignNone);
  EXPECT_EQ(Mem8(Record(1) + kMasterPageLoadField), 0);
  Store32(kSettingChannelCount, channels);
}

}  // namespace
}  // namespace zn
