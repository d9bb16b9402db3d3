/*
 * Checks the sorted record tables in show memory on which the stores are built: searching,
 * inserting, growing, deleting and the validity check at start-up. The fixture clears the arena,
 * attaches a heap and creates one table of small records. Fill gives each record a payload derived
 * from its key, so PayloadsIntact can tell after an operation whether the records moved whole and
 * whether the end mark still follows them. The final test sets up the real stores instead, because
 * it concerns two tables that share a block.
 */
#include "core/object_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr u32 kHeap = kHeapControlOffset;
// Only the place of the cue table's control words is borrowed; the records here have the size
// chosen below and are not cues.
constexpr u32 kTable = kCueTableOffset;
constexpr u16 kSize = 8;  // key, then three words of payload
constexpr u16 kNone = 0;  // expected: no record
constexpr u16 kEnd = kEndMarkKey;

// Every test starts from a cleared arena, an empty message state and an empty table. The heap is
// attached before the table is created because the table's records live in a heap block.
class ObjectTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearArena();
    ResetMessages();
    SetEventOverflowHandler(OnEventQueueFull, true);
    ASSERT_TRUE(AttachHeap(kHeap, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
    ASSERT_TRUE(CreateObjectTable(kTable, kSize));
  }
  // Inserts the keys; each record's payload holds its key and the insertion order.
  static void Fill(std::initializer_list<u16> keys) { Fill(std::vector<u16>(keys)); }
  // Adds to whatever the table already holds. The payload is the key and its complement: key 10 is
  // followed by 0x000A and 0xFFF5. The word at offset 6 stays zero. The words are written before
  // the next insert, which can move the record.
  static void Fill(const std::vector<u16>& keys) {
    for (u16 key : keys) {
      const u32 record = InsertRecord(kTable, key);
      ASSERT_NE(record, 0u);
      Store16(record + 2, key);
      Store16(record + 4, static_cast<u16>(~key));
    }
  }
  // Reads by position rather than by search, so wrong order and duplicates are visible in the
  // result.
  static std::vector<u16> Keys() {
    std::vector<u16> keys;
    for (u32 i = 0; i < TableCount(kTable); ++i) keys.push_back(RecordKey(RecordAt(kTable, i)));
    return keys;
  }
  // Every record still carries the payload it was given, and the end mark follows them.
  static bool PayloadsIntact() {
    for (u32 i = 0; i < TableCount(kTable); ++i) {
      const u32 r = RecordAt(kTable, i);
      if (Load16(r + 2) != RecordKey(r) || Load16(r + 4) != static_cast<u16>(~RecordKey(r)))
        return false;
    }
    // The end mark sits at the index equal to the count, directly behind the last record.
    return IsEndMark(RecordAt(kTable, TableCount(kTable)));
  }
};

TEST_F(ObjectTableTest, NewTableHoldsOnlyTheEndMark) {
  EXPECT_EQ(TableRecordSize(kTable), kSize);
  EXPECT_EQ(TableCount(kTable), 0u);
  EXPECT_EQ(TableCurrent(kTable), 0u);
  // An empty table still owns a block: two bytes for the key of the end mark.
  EXPECT_EQ(BlockSize(TableHandle(kTable)), 2u);
  EXPECT_TRUE(IsEndMark(TableBlock(kTable)));
}

// The documented cases and the corners of the bisection: empty tables, the end mark as a key,
// wrap-around, keys below the first and above the last.
TEST_F(ObjectTableTest, FindRecordModes) {
  // Two kinds of miss are told apart. An exact search without a match returns 0, while the other
  // modes can return the address of the end mark, as kFindAtOrAbove does for 35 in 10, 20, 30.
  struct Case {
    std::vector<u16> keys;
    FindMode mode;
    u16 key;
    u16 expect;  // the key of the result, kEnd for the end mark, kNone for none
  };
  const std::vector<u16> k3 = {10, 20, 30};
  const Case cases[] = {
      {{}, kFindFirst, 0, kEnd},
      {{}, kFindLast, 0, kEnd},
      {{}, kFindExact, 10, kNone},
      {{}, kFindAtOrAbove, 10, kEnd},
      {{}, kFindAtOrLast, 10, kEnd},
      {{}, kFindAboveWrap, 10, kEnd},
      {{}, kFindAboveWrap, 0xFFFF, kEnd},
      {k3, kFindFirst, 99, 10},
      {k3, kFindLast, 0, 30},
      {k3, kFindExact, 20, 20},
      {k3, kFindExact, 25, kNone},
      {k3, kFindExact, 5, kNone},
      {k3, kFindExact, 0xFFFF, kNone},
      {k3, kFindAtOrAbove, 25, 30},
      {k3, kFindAtOrAbove, 35, kEnd},
      {k3, kFindAtOrAbove, 30, 30},
      {k3, kFindAtOrAbove, 0, 10},
      {k3, kFindAtOrAbove, 0xFFFF, kEnd},
      {k3, kFindAtOrLast, 35, 30},
      {k3, kFindAtOrLast, 25, 30},
      {k3, kFindAtOrLast, 5, 10},
      {k3, kFindAboveWrap, 30, 10},
      {k3, kFindAboveWrap, 25, 30},
      {k3, kFindAboveWrap, 10, 20},
      {k3, kFindAboveWrap, 0, 10},
      {k3, kFindAboveWrap, 0xFFFF, 10},
      {{10}, kFindAboveWrap, 10, 10},
      {{10}, kFindAtOrLast, 20, 10},
      {{10}, kFindAtOrAbove, 20, kEnd},
      {{10}, kFindLast, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.keys.size() << " keys, mode " << int(c.mode) << ", key " << c.key);
    DeleteRecordRange(kTable, 0, 0);
    Fill(c.keys);
    const u32 record = FindRecord(kTable, c.mode, c.key);
    if (c.expect == kNone) {
      EXPECT_EQ(record, 0u);
    } else {
      ASSERT_NE(record, 0u);
      EXPECT_EQ(RecordKey(record), c.expect);
      if (c.expect == kEnd) {
        // Comparing the key is not enough here: the result must be the end mark at its proper
        // place behind the last record.
        EXPECT_EQ(record, RecordAt(kTable, TableCount(kTable)));
      }
    }
  }
}

// Every table size up to 12 against every key, compared with a plain linear reading of
// the modes: bisection faults show up at particular sizes and positions.
TEST_F(ObjectTableTest, FindRecordAgreesWithALinearSearch) {
  for (u16 n = 0; n <= 12; ++n) {
    DeleteRecordRange(kTable, 0, 0);
    std::vector<u16> keys;
    // The keys are 10, 20 and so on up to n * 10, which leaves gaps, so the keys tried below fall
    // on, between and outside the records.
    for (u16 i = 1; i <= n; ++i) keys.push_back(static_cast<u16>(i * 10));
    Fill(keys);
    for (u32 k = 0; k <= 140; ++k) {
      // The last round stands for 0xFFFF, the key of the end mark. The rounds before it reach 139,
      // above the largest record key of 120.
      const u16 key = static_cast<u16>(k == 140 ? 0xFFFF : k);
      SCOPED_TRACE(::testing::Message() << n << " keys, key " << key);
      // Index of the first key not below the one sought, and then of the first key above it. With
      // keys 10, 20, 30 and key 20 these are 1 and 2; with key 25 both are 2.
      size_t atOrAbove = 0;
      while (atOrAbove < keys.size() && keys[atOrAbove] < key) ++atOrAbove;
      size_t above = 0;
      while (above < keys.size() && keys[above] <= key) ++above;
      // An index past the last key stands for the end mark.
      auto at = [&](size_t i) { return i < keys.size() ? keys[i] : kEnd; };
      const bool exists = atOrAbove < keys.size() && keys[atOrAbove] == key;

      const u32 exact = FindRecord(kTable, kFindExact, key);
      EXPECT_EQ(exact == 0 ? kNone : RecordKey(exact), exists ? key : kNone);
      EXPECT_EQ(RecordKey(FindRecord(kTable, kFindAtOrAbove, key)), at(atOrAbove));
      // When every key is smaller this mode falls back to the last record; an empty table has
      // none, so the end mark is expected.
      EXPECT_EQ(RecordKey(FindRecord(kTable, kFindAtOrLast, key)),
                atOrAbove == keys.size() && n > 0 ? keys.back() : at(atOrAbove));
      // Past the last key the search starts over at the first one. In an empty table at(0) is the
      // end mark as well.
      EXPECT_EQ(RecordKey(FindRecord(kTable, kFindAboveWrap, key)),
                above == keys.size() ? at(0) : at(above));
    }
  }
}

TEST_F(ObjectTableTest, InsertKeepsKeysSortedAndRecordsWhole) {
  struct Case {
    std::vector<u16> before;
    u16 key;
    std::vector<u16> after;
  };
  const Case cases[] = {
      {{10, 30}, 20, {10, 20, 30}},
      {{10, 30}, 40, {10, 30, 40}},
      {{10, 30}, 5, {5, 10, 30}},
      {{}, 10, {10}},
      {{10, 20, 30}, 20, {10, 20, 20, 30}},  // no duplicate check
      {{10, 20, 30, 40, 50, 60, 70}, 65, {10, 20, 30, 40, 50, 60, 65, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DeleteRecordRange(kTable, 0, 0);
    Fill(c.before);
    const u32 record = InsertRecord(kTable, c.key);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(RecordKey(record), c.key);
    // Everything behind the key must be zero, with nothing left over from the record that was
    // moved away from this place.
    for (u32 i = 2; i < kSize; ++i) EXPECT_EQ(Load8(record + i), 0) << i;
    // Inserting also makes the new key the table's current one.
    EXPECT_EQ(TableCurrent(kTable), c.key);
    EXPECT_EQ(Keys(), c.after);
    // The new record is zero; give it its payload before checking the others moved whole.
    Store16(record + 2, c.key);
    Store16(record + 4, static_cast<u16>(~c.key));
    EXPECT_TRUE(PayloadsIntact());
  }
}

TEST_F(ObjectTableTest, InsertPutsADuplicateBeforeTheOldRecord) {
  Fill({10, 20, 30});
  // Tags the old record 20 in the word that Fill leaves zero, so the two records with key 20 can
  // be told apart by position.
  Store16(FindRecord(kTable, kFindExact, 20) + 6, 0xAAAA);
  InsertRecord(kTable, 20);
  EXPECT_EQ(Load16(RecordAt(kTable, 1) + 6), 0u);
  EXPECT_EQ(Load16(RecordAt(kTable, 2) + 6), 0xAAAA);
}

// Key 0 would be confused with no record and 0xFFFF with the end mark. Both are refused without a
// message, unlike a failure for lack of memory.
TEST_F(ObjectTableTest, InsertRefusesTheKeysThatAreNeverRecords) {
  Fill({10});
  EXPECT_EQ(InsertRecord(kTable, 0), 0u);
  EXPECT_EQ(InsertRecord(kTable, 0xFFFF), 0u);
  EXPECT_EQ(Keys(), std::vector<u16>{10});
  EXPECT_EQ(g_Messages.shownCount, 0u);
}

TEST_F(ObjectTableTest, FullBlockGrowsByFiveRecords) {
  // Makes the block exactly full with three records: 3 * 8 + 2 = 26 bytes. The fourth insert then
  // has to grow it, to 8 * 8 + 2 = 66 bytes.
  ASSERT_TRUE(ReserveTableRecords(kTable, 3));
  Fill({10, 20, 30});
  ASSERT_EQ(BlockSize(TableHandle(kTable)), 3u * kSize + 2);
  InsertRecord(kTable, 40);
  EXPECT_EQ(BlockSize(TableHandle(kTable)), 8u * kSize + 2);
  Fill({50, 60, 70, 80});  // fits in the room of the growth
  EXPECT_EQ(BlockSize(TableHandle(kTable)), 8u * kSize + 2);
}

// Leaves `room` bytes of free room after the table block, with no holes to close.
void FillHeapLeaving(u32 room) {
  // The filler's handle takes room from the heap too, so its size is subtracted along with the
  // room to be left.
  const BlockHandle filler = HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize - room);
  ASSERT_NE(filler, 0u);
  ASSERT_EQ(HeapFreeRoom(kHeap), room);
}

TEST_F(ObjectTableTest, InsertSettlesForLessGrowthWhenMemoryIsShort) {
  Fill({10, 20});
  ASSERT_TRUE(ReserveTableRecords(kTable, 2));
  // This leaves 12 bytes. Growing by five records would take 40 and by two 16, so a single record
  // of 8 is the most that fits.
  FillHeapLeaving(kSize + kSize / 2);  // room for one record, not two
  Fill({30});
  EXPECT_EQ(BlockSize(TableHandle(kTable)), 3u * kSize + 2);
  EXPECT_EQ(g_Messages.shownCount, 0u);
  EXPECT_EQ(Keys(), (std::vector<u16>{10, 20, 30}));
  EXPECT_TRUE(PayloadsIntact());
}

TEST_F(ObjectTableTest, InsertOutOfMemoryReportsOnceAndChangesNothing) {
  Fill({10, 20});
  ASSERT_TRUE(ReserveTableRecords(kTable, 2));
  // Leaves 6 bytes, less than one record, so even the smallest growth fails.
  FillHeapLeaving(kSize - 2);
  // A copy of all of show memory, so the comparison also catches changes to heap or table control
  // words made before the insert gave up.
  const std::vector<u8> before(g_Arena, g_Arena + kShowMemorySize);
  EXPECT_EQ(InsertRecord(kTable, 15), 0u);
  EXPECT_EQ(g_Messages.current, kMsgOutOfShowMemory);
  EXPECT_EQ(g_Messages.shownCount, 1u);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g_Arena));
}

// Both ends of the range must be keys in the table, or nothing is removed; 0 to 0 empties it. When
// records are removed, a current key at or above the first one drops to the number before it:
// removing 20 to 30 with current 40 gives 19. A current key below the range stays.
TEST_F(ObjectTableTest, DeleteRecordRange) {
  struct Case {
    std::vector<u16> before;
    u16 current;
    u16 first;
    u16 last;
    std::vector<u16> after;
    u16 currentAfter;
  };
  const Case cases[] = {
      {{10, 20, 30}, 30, 10, 20, {30}, 9},        {{10, 20, 30}, 30, 0, 0, {}, 0},
      {{10, 20, 30}, 10, 20, 20, {10, 30}, 10},   {{10, 20, 30}, 20, 20, 30, {10}, 19},
      {{10, 20, 30}, 30, 10, 30, {}, 9},          {{10, 20, 30, 40}, 40, 20, 30, {10, 40}, 19},
      {{10, 20, 30}, 5, 15, 20, {10, 20, 30}, 5},  // 15 absent: nothing removed
      {{10, 20, 30}, 5, 20, 25, {10, 20, 30}, 5},  // 25 absent
      {{10, 20, 30}, 5, 30, 10, {10, 20, 30}, 5},  // inverted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << "-" << c.last);
    DeleteRecordRange(kTable, 0, 0);
    Fill(c.before);
    // Set after filling, because each insert changes the current key.
    SetTableCurrent(kTable, c.current);
    DeleteRecordRange(kTable, c.first, c.last);
    EXPECT_EQ(Keys(), c.after);
    EXPECT_EQ(TableCurrent(kTable), c.currentAfter);
    EXPECT_TRUE(PayloadsIntact());
    // A removal trims the block to the remaining records and the end mark. If nothing was removed
    // the size is not checked, since the block may hold room from earlier growth.
    if (c.after.size() != c.before.size()) {
      EXPECT_EQ(BlockSize(TableHandle(kTable)), c.after.size() * kSize + 2);
    }
  }
}

TEST_F(ObjectTableTest, TablesThatStartUpRefuses) {
  Fill({10, 20, 30});
  ASSERT_TRUE(ObjectTableValid(kTable, kSize));
  // Each kind of damage is applied to a fresh copy of this sound state, so every refusal has a
  // single cause.
  const std::vector<u8> good(g_Arena, g_Arena + kShowMemorySize);
  struct Damage {
    const char* what;
    void (*apply)();
  };
  // A count of 2 puts the expected end mark on the record with key 30, a count of 9 reaches past
  // the block, and changing the first key to 25 places it before 20.
  const Damage damages[] = {
      {"record size", [] { Store16(kTable + kTableRecordSizeWord, kSize + 2); }},
      {"count beyond the block", [] { Store16(kTable + kTableCountWord, 9); }},
      {"count short of the end mark", [] { Store16(kTable + kTableCountWord, 2); }},
      {"no handle", [] { Store32(kTable + kTableHandleWord, 0); }},
      {"handle off the table", [] { Store32(kTable + kTableHandleWord, kHeapAreaEnd - 4); }},
      {"keys out of order", [] { Store16(RecordAt(kTable, 0), 25); }},
      {"key 0", [] { Store16(RecordAt(kTable, 0), 0); }},
      {"freed block", [] { HeapFree(kHeap, TableHandle(kTable)); }},
  };
  for (const Damage& d : damages) {
    std::copy(good.begin(), good.end(), g_Arena);
    d.apply();
    EXPECT_FALSE(ObjectTableValid(kTable, kSize)) << d.what;
  }
  std::copy(good.begin(), good.end(), g_Arena);
  // The sound table is refused too when the caller expects another record size.
  EXPECT_FALSE(ObjectTableValid(kTable, kSize + 2));
}

// Each table is sound on its own, but two of them name one block: the first insert into
// one would move records under the other's count, so a snapshot like this is refused.
TEST(ObjectTablesTest, StartUpRefusesTwoTablesOnOneBlock) {
  ClearArena();
  ResetMessages();
  SetEventOverflowHandler(OnEventQueueFull, true);
  ASSERT_TRUE(AttachHeap(kHeap, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
  // All the stores are set up because ObjectTablesValid judges the tables together.
  InitPalettes();
  InitShapes();
  InitCues(0);
  InitGroups(0);
  InitEffects();
  InitPages();
  InitMacros(0);
  // Both tables get the same number of records with the same keys, so the shared block suits the
  // control words of either one.
  for (u16 key : {10, 20}) {
    ASSERT_NE(InsertRecord(kPosPaletteTableOffset, key), 0u);
    ASSERT_NE(InsertRecord(kDimPaletteTableOffset, key), 0u);
  }
  ASSERT_TRUE(ObjectTablesValid());
  Store32(kDimPaletteTableOffset + kTableHandleWord, TableHandle(kPosPaletteTableOffset));
  // The check of a single table cannot notice the sharing; only the check across the tables does.
  EXPECT_TRUE(ObjectTableValid(kDimPaletteTableOffset, kPaletteRecordSize));
  EXPECT_FALSE(ObjectTablesValid());
}

}  // namespace
}  // namespace zn
