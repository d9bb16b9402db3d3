/*
 * Checks the effect store through its public calls: storing, editing, copying, moving and deleting
 * effects, and what happens to them when cues or groups go. The fixture initialises the stores,
 * MakeEffect builds the effects, and Steps and Field read the results straight from the show
 * memory records. Before an operation under test, ForgetChanges clears what the preparation posted
 * and marked, so UpdatePending and ShowModified then speak for that operation alone. Most case
 * tables rebuild their effects on each pass, because the cases change or delete them.
 */
#include "core/effects.h"

#include <string>
#include <vector>

#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "store_test_support.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Besides returning the items, this checks the list's layout: the record's count agrees with
// EffectStepCount, and the block holds exactly the steps plus one end word. Three steps take 3 x 2
// + 2 = 8 bytes. A missing effect gives an empty vector, just as an effect without steps does, so
// tests that care must ask EffectExists too.
std::vector<u16> Steps(u16 number) {
  std::vector<u16> out;
  const u32 record = FindEffectRecord(number);
  if (record == 0) return out;
  const BlockHandle list = Load32(record + kEffectStepsField);
  const u32 count = EffectStepCount(number);
  // EffectStepCount is cut to what the list can hold, so a stored count that is too large shows up
  // here as a mismatch.
  EXPECT_EQ(Load16(record + kEffectStepCountField), count);
  EXPECT_EQ(BlockSize(list), count * 2 + 2);
  for (u32 i = 0; i < count; ++i) out.push_back(Load16(BlockAddress(list) + i * 2));
  EXPECT_EQ(Load16(BlockAddress(list) + count * 2), kEffectStepsEnd);
  return out;
}

// The effect must exist: for a missing one the record offset is 0, and the read would land at the
// bare field offset.
u16 Field(u16 number, u32 field) { return Load16(FindEffectRecord(number) + field); }

class EffectStoreTest : public ConsoleFixture {
 protected:
  // Cues and groups are what effect steps and cue words refer to, and pages refer to effects, so
  // these stores are set up as well. ForgetChanges comes last so that nothing the setup posts or
  // marks reaches a test.
  void SetUp() override {
    ConsoleFixture::SetUp();
    InitCues(0);
    InitGroups(0);
    InitEffects();
    InitPages();
    test::ForgetChanges();
  }

  // Starts from zero steps and inserts each item at the current count, which is the end, so the
  // steps keep the order of the items. A failed assertion in here leaves only this helper; the
  // calling test runs on.
  static void MakeEffect(u16 number, u16 kind, std::vector<u16> items, u16 cue = 0) {
    ASSERT_TRUE(StoreEffect(number, 0));
    SetEffectModeBits(number, kEffectItemKindMask, kind);
    for (u16 item : items) {
      ASSERT_TRUE(InsertEffectStep(number, EffectStepCount(number), item));
    }
    SetEffectCueWord(number, cue);
  }
  // Inserts bare records with nothing but their numbers, which is enough for code that only walks
  // a table in number order.
  static void MakeRecords(u32 table, std::vector<u16> numbers) {
    for (u16 n : numbers) ASSERT_NE(InsertRecord(table, n), 0u);
  }
};

TEST_F(EffectStoreTest, ANewEffectHasStepTimeFiveAndEmptySteps) {
  ASSERT_TRUE(StoreEffect(10, 3));
  EXPECT_TRUE(EffectExists(10));
  EXPECT_EQ(Steps(10), (std::vector<u16>{0, 0, 0}));
  EXPECT_EQ(Field(10, kEffectStepTimeField), 5);
  // Three steps at the default step time of 5 make 15.
  EXPECT_EQ(Field(10, kEffectTimeField), 15);
  EXPECT_EQ(Field(10, kEffectModeField), 0);
  EXPECT_EQ(Field(10, kEffectCueField), 0);
  EXPECT_TRUE(test::UpdatePending(kEffectUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  // Number 0 cannot name an effect, since DeleteEffects(0, 0) uses it to mean the whole table.
  EXPECT_FALSE(StoreEffect(0, 0));
  EXPECT_FALSE(StoreEffect(20001, 0));
}

// The total is taken in 32 bits: 13,108 x 5 is 65,540, which 16 bits would wrap to 4.
TEST_F(EffectStoreTest, TheEffectTimeIsCappedAt20001) {
  // A total of 20000 is kept exactly, and anything larger becomes 20001: 4001 x 5 is 20005 and is
  // capped, 4000 x 5 is not. The largest pair, 65535 x 65535 = 4294836225, still fits in unsigned
  // 32 bits. A zero on either side gives 0.
  const struct {
    u16 stepTime;
    u16 steps;
    u16 total;
  } cases[] = {
      {5, 4001, 20001}, {5, 4000, 20000}, {13108, 5, 20001}, {65535, 65535, 20001},
      {0, 100, 0},      {20000, 1, 20000}, {7, 0, 0},
  };
  for (const auto& c : cases) {
    DeleteEffects(0, 0);
    ASSERT_TRUE(StoreEffect(10, c.steps));
    SetEffectStepTime(10, c.stepTime);
    EXPECT_EQ(Field(10, kEffectTimeField), c.total) << c.stepTime << " x " << c.steps;
  }
  // A change of the step count recomputes it as well.
  DeleteEffects(0, 0);
  // No step time is set here, so the default of 5 applies. Inserting makes 4001 x 5 = 20005,
  // capped to 20001. Deleting must return to 20000, which shows that the total is computed afresh
  // from the count: taking 5 off the capped value would give 19996.
  ASSERT_TRUE(StoreEffect(10, 4000));
  EXPECT_EQ(Field(10, kEffectTimeField), 20000);
  ASSERT_TRUE(InsertEffectStep(10, 0, 10));
  EXPECT_EQ(Field(10, kEffectTimeField), 20001);
  ASSERT_TRUE(DeleteEffectStep(10, 0));
  EXPECT_EQ(Field(10, kEffectTimeField), 20000);
}

TEST_F(EffectStoreTest, StepEditsOutsideTheStepsDoNothing) {
  MakeEffect(10, kEffectOnCues, {10, 20});
  // Inserting accepts an index from 0 up to and including the count, while setting and deleting
  // need an existing step. With two steps, index 2 is therefore good for an insert but refused by
  // the other two.
  const struct {
    const char* what;
    bool (*edit)();
    bool result;
    std::vector<u16> steps;
  } cases[] = {
      {"insert at the front", [] { return InsertEffectStep(10, 0, 5); }, true, {5, 10, 20}},
      {"insert at the end", [] { return InsertEffectStep(10, 2, 30); }, true, {10, 20, 30}},
      {"insert in the middle", [] { return InsertEffectStep(10, 1, 15); }, true, {10, 15, 20}},
      {"insert past the end", [] { return InsertEffectStep(10, 3, 30); }, false, {10, 20}},
      {"set one", [] { return SetEffectStep(10, 1, 25); }, true, {10, 25}},
      {"set at the end", [] { return SetEffectStep(10, 2, 25); }, false, {10, 20}},
      {"set far out", [] { return SetEffectStep(10, 70000, 25); }, false, {10, 20}},
      {"delete the first", [] { return DeleteEffectStep(10, 0); }, true, {20}},
      {"delete at the end", [] { return DeleteEffectStep(10, 2); }, false, {10, 20}},
      {"no such effect", [] { return InsertEffectStep(20, 0, 5); }, false, {10, 20}},
  };
  for (const auto& c : cases) {
    DeleteEffects(0, 0);
    MakeEffect(10, kEffectOnCues, {10, 20});
    test::ForgetChanges();
    EXPECT_EQ(c.edit(), c.result) << c.what;
    EXPECT_EQ(Steps(10), c.steps) << c.what;
    // A refused edit must also be silent, so the pending update and the modified mark are both
    // expected to match the returned result.
    EXPECT_EQ(test::UpdatePending(kEffectUpdateEvent), c.result) << c.what;
    EXPECT_EQ(ShowModified(), c.result ? 1 : 0) << c.what;
  }
}

TEST_F(EffectStoreTest, SettingsChangeOnlyTheirFields) {
  MakeEffect(10, kEffectOnCues, {10, 20});
  // These cases share one effect that is not rebuilt, so their values add up; the checks after the
  // loop depend on the mode 0x100 and the step time 12 left here.
  const struct {
    const char* what;
    void (*set)();
    u32 field;
    u16 value;
  } cases[] = {
      {"mode bits", [] { SetEffectModeBits(10, 0x180, 0x100); }, kEffectModeField, 0x100},
      {"step time", [] { SetEffectStepTime(10, 12); }, kEffectStepTimeField, 12},
      {"in/out time", [] { SetEffectInOutTime(10, 33); }, kEffectInOutTimeField, 33},
      {"cue word", [] { SetEffectCueWord(10, 50); }, kEffectCueField, 50},
  };
  for (const auto& c : cases) {
    test::ForgetChanges();
    c.set();
    EXPECT_EQ(Field(10, c.field), c.value) << c.what;
    EXPECT_EQ(Steps(10), (std::vector<u16>{10, 20})) << c.what;
    EXPECT_TRUE(test::UpdatePending(kEffectUpdateEvent)) << c.what;
    EXPECT_EQ(ShowModified(), 1) << c.what;
  }
  // Only bits inside the mask change: 0x100 lies outside 0x3 and survives, giving 0x102.
  SetEffectModeBits(10, 0x3, 0x2);
  EXPECT_EQ(Field(10, kEffectModeField), 0x102);
  // Two steps at the step time of 12 set in the loop: setting the step time recomputed the total.
  EXPECT_EQ(Field(10, kEffectTimeField), 24);
}

TEST_F(EffectStoreTest, TheNextStepFollowsThePreviousItem) {
  // The gap between 20 and 50 shows that the next item is the next record in the table, not the
  // previous number plus a fixed amount.
  MakeRecords(kGroupTableOffset, {10, 20, 50});
  MakeEffect(10, kEffectOnGroups, {});
  // At index 0 there is no previous item, so the first group is taken. The following inserts look
  // at the step before their index, and after 50, the last group, the choice wraps round to 10.
  ASSERT_TRUE(InsertNextEffectStep(10, 0));
  ASSERT_TRUE(InsertNextEffectStep(10, 1));
  ASSERT_TRUE(InsertNextEffectStep(10, 2));
  ASSERT_TRUE(InsertNextEffectStep(10, 3));
  EXPECT_EQ(Steps(10), (std::vector<u16>{10, 20, 50, 10}));
  ASSERT_TRUE(InsertNextEffectStep(10, 1));  // after 10 again
  EXPECT_EQ(Steps(10), (std::vector<u16>{10, 20, 20, 50, 10}));
  // There are five steps now, so 5 is the last index that an insert accepts.
  EXPECT_FALSE(InsertNextEffectStep(10, 6));
  // Cue effects follow the cue table, which is empty: an empty step.
  MakeEffect(20, kEffectOnCues, {});
  ASSERT_TRUE(InsertNextEffectStep(20, 0));
  EXPECT_EQ(Steps(20), (std::vector<u16>{0}));
}

TEST_F(EffectStoreTest, RemovingCuesClearsStepsAndBackgroundCues) {
  // A range of 0 to 0 means all cues. Removing cue 50 cuts effect 10 to {40, 60}, deletes effects
  // 40 and 50 because no step is left, and sets the cue word of effect 30 to 0. Effect 30 itself
  // stays, as its step is a group, and so does effect 60, whose item 50 is a channel.
  const struct {
    const char* what;
    u16 first;
    u16 last;
    std::vector<u16> left;  // the effects that remain
    std::vector<u16> steps10;
    u16 cue30;
  } cases[] = {
      {"cue 5", 50, 50, {10, 20, 30, 60}, {40, 60}, 0},
      {"cues 4-6", 40, 60, {20, 30, 60}, {}, 0},
      {"cue 9", 90, 90, {10, 20, 30, 40, 50, 60}, {40, 50, 60}, 50},
      {"every cue", 0, 0, {30, 60}, {}, 0},
  };
  for (const auto& c : cases) {
    DeleteEffects(0, 0);
    MakeEffect(10, kEffectOnCues, {40, 50, 60});
    MakeEffect(20, kEffectOnCues, {70});
    MakeEffect(30, kEffectOnGroups, {10}, 50);
    // Three effects in a row that lose their only step: none is skipped.
    MakeEffect(40, kEffectOnCues, {50});
    MakeEffect(50, kEffectOnCues, {50, 50});
    MakeEffect(60, kEffectOnChannels, {50});
    MakeEffect(45, kEffectOnCues, {});
    DeleteEffects(45, 45);
    RemoveCueFromEffects(c.first, c.last);
    std::vector<u16> left;
    for (u16 n = 10; n <= 60; n = static_cast<u16>(n + 10)) {
      if (EffectExists(n)) left.push_back(n);
    }
    EXPECT_EQ(left, c.left) << c.what;
    // Two of the cases delete effect 10, and its steps can be compared only where it survives.
    // Effects 30 and 60 survive every case, so they are read without a check.
    if (EffectExists(10)) {
      EXPECT_EQ(Steps(10), c.steps10) << c.what;
    }
    EXPECT_EQ(Field(30, kEffectCueField), c.cue30) << c.what;
    EXPECT_EQ(Steps(60), (std::vector<u16>{50})) << c.what;
  }
}

TEST_F(EffectStoreTest, RemovingGroupsClearsGroupSteps) {
  MakeEffect(10, kEffectOnGroups, {10, 20});
  MakeEffect(20, kEffectOnGroups, {20});
  MakeEffect(30, kEffectOnGroups, {20, 20});
  // A cue effect that uses the number 20 both as step and as cue word: removing group 20 must
  // leave both, because neither refers to a group.
  MakeEffect(40, kEffectOnCues, {20}, 20);
  RemoveGroupFromEffects(20, 20);
  EXPECT_EQ(Steps(10), (std::vector<u16>{10}));
  EXPECT_FALSE(EffectExists(20));
  EXPECT_FALSE(EffectExists(30));
  EXPECT_EQ(Steps(40), (std::vector<u16>{20}));
  EXPECT_EQ(Field(40, kEffectCueField), 20);
  // With 0 to 0 meaning all groups, effect 10 loses its remaining step and is deleted with it.
  RemoveGroupFromEffects(0, 0);
  EXPECT_FALSE(EffectExists(10));
  EXPECT_TRUE(EffectExists(40));
}

TEST_F(EffectStoreTest, CopyMoveAndDelete) {
  MakeEffect(10, kEffectOnCues, {10, 20, 30}, 70);
  MakeEffect(20, kEffectOnGroups, {10});
  SetEffectStepTime(10, 9);
  Store8(FindEffectRecord(10) + kEffectTextField, 'X');

  test::ForgetChanges();
  ASSERT_TRUE(CopyEffect(10, 20));  // an existing target grows
  EXPECT_EQ(Steps(20), Steps(10));
  EXPECT_EQ(Field(20, kEffectModeField), Field(10, kEffectModeField));
  EXPECT_EQ(Field(20, kEffectCueField), 70);
  // The copied step time of 9 with three steps gives 27.
  EXPECT_EQ(Field(20, kEffectTimeField), 27);
  EXPECT_EQ(Mem8(FindEffectRecord(20) + kEffectTextField), 'X');
  EXPECT_EQ(TableCurrent(kEffectTableOffset), 20);
  EXPECT_TRUE(test::UpdatePending(kEffectUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  ASSERT_TRUE(CopyEffect(10, 35));  // a new one
  EXPECT_EQ(Steps(35), Steps(10));
  // The copy must own its list block. With a shared handle, the edit of effect 35 below would
  // change effect 10, and deleting one would free the steps of the other.
  EXPECT_NE(Load32(FindEffectRecord(35) + kEffectStepsField),
            Load32(FindEffectRecord(10) + kEffectStepsField));
  ASSERT_TRUE(SetEffectStep(35, 0, 99));
  EXPECT_EQ(Steps(10)[0], 10);
  EXPECT_FALSE(CopyEffect(11, 40));

  MakeEffect(50, kEffectOnChannels, {1, 2});
  // The outcome depends on the target number: an existing effect trades places with the source,
  // while a free number, as with 65 below, simply becomes the source's new number.
  MoveEffects(35, 35, 50);  // swap
  EXPECT_EQ(Steps(50), (std::vector<u16>{99, 20, 30}));
  EXPECT_EQ(Steps(35), (std::vector<u16>{1, 2}));
  EXPECT_EQ(Field(35, kEffectModeField), kEffectOnChannels);
  MoveEffects(50, 50, 65);  // renumber
  EXPECT_FALSE(EffectExists(50));
  EXPECT_EQ(Steps(65), (std::vector<u16>{99, 20, 30}));
  EXPECT_EQ(Field(65, kEffectCueField), 70);

  // Numbers keep their distance from the start of the range: 10 goes to 100 and 20 to 110, with
  // nothing made for the gaps between.
  ASSERT_TRUE(CopyEffectRange(10, 20, 100));
  EXPECT_EQ(Steps(100), Steps(10));
  EXPECT_EQ(Steps(110), Steps(20));
  EXPECT_FALSE(EffectExists(105));

  test::ForgetChanges();
  // The handle is read before the deletion, since afterwards there is no record to read it from.
  // The range includes both ends, so 35, 65 and 100 go and 110 stays.
  const BlockHandle list = Load32(FindEffectRecord(35) + kEffectStepsField);
  DeleteEffects(35, 100);
  EXPECT_FALSE(IsLiveBlock(kHeapControlOffset, list));
  EXPECT_TRUE(EffectExists(10));
  EXPECT_TRUE(EffectExists(20));
  EXPECT_FALSE(EffectExists(35));
  EXPECT_FALSE(EffectExists(65));
  EXPECT_FALSE(EffectExists(100));
  EXPECT_TRUE(EffectExists(110));
  EXPECT_TRUE(test::UpdatePending(kEffectUpdateEvent));
  EXPECT_EQ(ShowModified(), 1);
  DeleteEffects(0, 0);
  EXPECT_EQ(TableCount(kEffectTableOffset), 0);
}

// Every change of the store posts the effect update and marks the show modified.
TEST_F(EffectStoreTest, EveryChangePostsTheUpdateAndMarksTheShow) {
  // Each case has to find something to change in the two effects built below. Removing cue 10, for
  // instance, takes a step from effect 10 and clears the cue word of effect 20, while removing
  // group 10 takes the only step of effect 20.
  const struct {
    const char* what;
    void (*change)();
  } cases[] = {
      {"store", [] { StoreEffect(30, 0); }},
      {"mode", [] { SetEffectModeBits(10, 1, 1); }},
      {"step time", [] { SetEffectStepTime(10, 3); }},
      {"in/out time", [] { SetEffectInOutTime(10, 3); }},
      {"cue word", [] { SetEffectCueWord(10, 3); }},
      {"insert", [] { InsertEffectStep(10, 0, 1); }},
      {"insert next", [] { InsertNextEffectStep(10, 0); }},
      {"set", [] { SetEffectStep(10, 0, 1); }},
      {"delete a step", [] { DeleteEffectStep(10, 0); }},
      {"copy over", [] { CopyEffect(10, 20); }},
      {"copy new", [] { CopyEffect(10, 30); }},
      {"copy range", [] { CopyEffectRange(10, 20, 40); }},
      {"swap", [] { MoveEffects(10, 10, 20); }},
      {"renumber", [] { MoveEffects(10, 10, 50); }},
      {"delete", [] { DeleteEffects(10, 10); }},
      {"delete all", [] { DeleteEffects(0, 0); }},
      {"remove a cue", [] { RemoveCueFromEffects(10, 10); }},
      {"remove a group", [] { RemoveGroupFromEffects(10, 10); }},
  };
  for (const auto& c : cases) {
    DeleteEffects(0, 0);
    MakeEffect(10, kEffectOnCues, {10, 20});
    MakeEffect(20, kEffectOnGroups, {10}, 10);
    test::ForgetChanges();
    c.change();
    EXPECT_TRUE(test::UpdatePending(kEffectUpdateEvent)) << c.what;
    EXPECT_EQ(ShowModified(), 1) << c.what;
  }
}

// Deleting an effect clears the page entries that assign it.
TEST_F(EffectStoreTest, DeletedEffectsLeaveThePages) {
  // The page's first entry carries number 10 and must have its first word cleared; the second,
  // with a different first word and number 20, must be kept. The page itself stays stored.
  MakeEffect(10, kEffectOnCues, {10});
  u8 page[kPageSize] = {};
  StoreLE16(page + PageMasterEntry(0), 8);
  StoreLE16(page + PageMasterEntry(0) + kPageEntryNumberField, 10);
  StoreLE16(page + PageMasterEntry(1), 9);
  StoreLE16(page + PageMasterEntry(1) + kPageEntryNumberField, 20);
  ASSERT_TRUE(StorePage(10, page));
  DeleteEffects(10, 10);
  ASSERT_TRUE(PageExists(10));
  EXPECT_EQ(Load16(FindPageRecord(10) + PageMasterEntry(0)), 0);
  EXPECT_EQ(Load16(FindPageRecord(10) + PageMasterEntry(1)), 9);
}

TEST_F(EffectStoreTest, ExhaustedMemoryLeavesTheEffectsAsTheyWere) {
  auto content = [] { return test::StoreContent(kEffectTableOffset, {kEffectStepsField}); };
  // Fill the table's growth room first, so that inserts must grow it.
  for (u16 n = 1; n <= 9; ++n) MakeEffect(n, kEffectOnCues, {1, 2});
  // Its 600 steps need a list of 600 x 2 + 2 = 1202 bytes, so copying this effect calls for a
  // sizeable allocation.
  MakeEffect(10, kEffectOnCues, std::vector<u16>(600, 7));
  // The table is full at ten effects (it grows by five), so each new effect's list is
  // allocated before the table fails to grow: the middle of the store.
  ASSERT_EQ(BlockSize(TableHandle(kEffectTableOffset)), 10u * kEffectRecordSize + 2);
  test::ExpectFailuresAtTheEdgeChangeNothing([] { return CopyEffect(10, 3000); }, content,
                                             "CopyEffect to a new effect");
  // Adds effects until one more record and the closing two bytes no longer fit in the table's
  // block, so that the StoreEffect below has to grow the table as well as allocate its list.
  for (u16 n = 11; BlockSize(TableHandle(kEffectTableOffset)) >=
                   (TableCount(kEffectTableOffset) + 1u) * kEffectRecordSize + 2;
       ++n) {
    MakeEffect(n, kEffectOnCues, {1});
  }
  test::ExpectFailuresAtTheEdgeChangeNothing([] { return StoreEffect(2000, 1500); }, content,
                                             "StoreEffect");
  // Effect 5 has only two steps, a list of 6 bytes, and must grow to 1202 to take the copy.
  test::ExpectFailuresAtTheEdgeChangeNothing([] { return CopyEffect(10, 5); }, content,
                                             "CopyEffect over a smaller effect");
  // The copy has gone through by the time the helper returns, so effect 5 now has 600 steps and
  // index 300 in the next insert lies inside them.
  EXPECT_EQ(Steps(5), Steps(10));
  test::ExpectFailuresAtTheEdgeChangeNothing([] { return InsertEffectStep(5, 300, 8); }, content,
                                             "InsertEffectStep");
  EXPECT_EQ(EffectStepItem(5, 300), 8);
}

// A step count read from a show never reaches past its list.
TEST_F(EffectStoreTest, AStepCountBeyondItsListIsCutToTheList) {
  MakeEffect(10, kEffectOnCues, {10, 20});
  // Written past the store's own calls: the record claims 9000 steps while the list block has room
  // for two and the end word.
  Store16(FindEffectRecord(10) + kEffectStepCountField, 9000);
  EXPECT_EQ(EffectStepCount(10), 2u);
  EXPECT_EQ(EffectStepItem(10, 5000), 0);
  EXPECT_FALSE(SetEffectStep(10, 5000, 1));
  // Index 2 is below the stored 9000 but beyond the two real steps, and the real ones decide.
  EXPECT_FALSE(DeleteEffectStep(10, 2));
  // Index 2 is the end by the cut count, so the insert is accepted. Steps then compares the
  // record's count with the list, which holds only if the insert replaced the 9000 by 3.
  ASSERT_TRUE(InsertEffectStep(10, 2, 30));
  EXPECT_EQ(Steps(10), (std::vector<u16>{10, 20, 30}));
}

}  // namespace
}  // namespace zn
