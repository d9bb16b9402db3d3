/*
 * Checks how numbers are chosen for new records and how copy and move ranges are planned, with
 * numbers counted in tenths. Next-number functions start from the current number kept in each
 * table, the free-number search looks at the stored records, and the range plans are pure
 * arithmetic. A fresh heap and fresh tables are set up for each test, the heap first because the
 * tables are created after it.
 */
#include "core/record_numbers.h"

#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/events.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr u32 kTable = kGroupTableOffset;

class RecordNumbersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearArena();
    ResetMessages();
    SetEventOverflowHandler(OnEventQueueFull, true);
    ASSERT_TRUE(AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
    ASSERT_TRUE(CreateObjectTable(kTable, 4));
    // The palette families in use; 0 and 3 have no table.
    for (u16 family : {4, 7, 2, 1, 6, 5}) {
      ASSERT_TRUE(CreateObjectTable(PaletteFamilyTable(MakePaletteId(family, 0)), 22));
    }
  }
  // Records with the numbers first, first + step ... up to last.
  static void FillNumbers(u32 first, u32 last, u32 step) {
    ASSERT_TRUE(ReserveTableRecords(kTable, static_cast<u16>((last - first) / step + 1)));
    for (u32 n = first; n <= last; n += step) ASSERT_NE(InsertRecord(kTable, u16(n)), 0u);
  }
};

TEST_F(RecordNumbersTest, NextRecordNumber) {
  struct Case {
    u16 current;
    u16 next;
  };
  // The current number is cut to a whole number and raised by one: 25 gives 20 + 10 = 30. Above
  // 20000 it starts again at 10. For 65535 the sum is 65540, which would wrap to 4 in 16 bits, yet
  // 10 must come out.
  for (const Case& c : {Case{0, 10}, Case{10, 20}, Case{25, 30}, Case{19995, 20000},
                        Case{20000, 10}, Case{19990, 20000}, Case{65535, 10}}) {
    SetTableCurrent(kTable, c.current);
    EXPECT_EQ(NextRecordNumber(kTable), c.next) << c.current;
  }
}

TEST_F(RecordNumbersTest, NextNumberAfterADeletionStartsAtTheDeletedPlace) {
  FillNumbers(10, 60, 10);
  DeleteRecordRange(kTable, 50, 50);
  // Deleting leaves the current number one below the deleted one, so 49 is cut to 40 and 40 + 10
  // offers 50 again.
  EXPECT_EQ(TableCurrent(kTable), 49u);
  EXPECT_EQ(NextRecordNumber(kTable), 50u);
}

TEST_F(RecordNumbersTest, NextPaletteNumberWrapsAbove99) {
  const u32 dim = PaletteFamilyTable(MakePaletteId(kPaletteFamilyDim, 0));
  struct Case {
    u16 current;
    u16 next;
  };
  for (const Case& c :
       {Case{0, 10}, Case{985, 990}, Case{980, 990}, Case{990, 10}, Case{995, 10}, Case{999, 10}}) {
    SetTableCurrent(dim, c.current);
    // The 5 in the id has no effect: the family picks the table, and the table's current number
    // gives the result.
    EXPECT_EQ(NextPaletteNumber(MakePaletteId(kPaletteFamilyDim, 5)), c.next) << c.current;
  }
}

// The family bits of a PaletteId are not the order of the tables in the show memory; each
// family must read its own table.
TEST_F(RecordNumbersTest, PaletteFamiliesFindTheirTables) {
  struct Case {
    u16 family;
    u32 table;
  };
  const Case cases[] = {
      {kPaletteFamilyGob, kGobPaletteTableOffset},
      {kPaletteFamilyCol, kColPaletteTableOffset},
      {kPaletteFamilyPos, kPosPaletteTableOffset},
      {kPaletteFamilyXtra, kXtraPaletteTableOffset},
      {kPaletteFamilyBeam, kBeamPaletteTableOffset},
      {kPaletteFamilyDim, kDimPaletteTableOffset},
      {0, 0},
      {3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaletteFamilyTable(MakePaletteId(c.family, 123)), c.table) << c.family;
    // All tables get their own current number before any is read, so a family that reads another's
    // table gives a wrong result: family 4 must give 410.
    if (c.table != 0) SetTableCurrent(c.table, static_cast<u16>(c.family * 100));
  }
  for (const Case& c : cases) {
    // A family without a table still gets the first number, 10.
    const u16 expect = c.table == 0 ? 10 : static_cast<u16>(c.family * 100 + 10);
    EXPECT_EQ(NextPaletteNumber(MakePaletteId(c.family, 1)), expect) << c.family;
  }
  // A raw id pins down where the family bits sit, without relying on MakePaletteId.
  EXPECT_EQ(PaletteFamilyTable(0x7000), kDimPaletteTableOffset);
}

TEST_F(RecordNumbersTest, FindFreeRecordNumber) {
  struct Case {
    const char* what;
    std::vector<u16> taken;
    u16 start;
    u16 expect;
  };
  const Case cases[] = {
      {"empty, start 0", {}, 0, 10},
      {"start is free", {}, 5000, 5000},
      {"steps by whole numbers", {5000, 5010}, 5000, 5020},
      {"keeps the tenth", {25, 35}, 25, 45},
      {"goes on at 10 after 20000", {20000}, 20000, 10},
      {"and on from there", {20000, 10, 20}, 20000, 30},
      {"start above the top", {}, 20010, 10},
      {"tenths between are not candidates", {10, 15, 20}, 10, 30},
  };
  for (const Case& c : cases) {
    // The range 0 to 0 empties the table, so no case sees the numbers of the one before.
    DeleteRecordRange(kTable, 0, 0);
    for (u16 n : c.taken) InsertRecord(kTable, n);
    EXPECT_EQ(FindFreeRecordNumber(kTable, c.start), c.expect) << c.what;
  }
}

TEST_F(RecordNumbersTest, FindFreeRecordNumberGivesUpAfterOneRound) {
  // All 2,000 whole numbers are taken, so 0 here means that nothing is free.
  FillNumbers(10, 20000, 10);
  EXPECT_EQ(FindFreeRecordNumber(kTable, 10), 0u);
  EXPECT_EQ(FindFreeRecordNumber(kTable, 5000), 0u);
  EXPECT_EQ(FindFreeRecordNumber(kTable, 0), 0u);
  // A start with a tenth never comes back to itself: the search stops after 2,000
  // candidates (25 ... 19995, then 10 and 20), though 30 would be free.
  DeleteRecordRange(kTable, 0, 0);
  FillNumbers(5, 19995, 10);
  InsertRecord(kTable, 10);
  InsertRecord(kTable, 20);
  EXPECT_EQ(FindFreeRecordNumber(kTable, 25), 0u);
  DeleteRecordRange(kTable, 20, 20);
  // 25 to 19995 are 1,998 candidates and 10 is the next, so 20 is the 2,000th and last one tried.
  EXPECT_EQ(FindFreeRecordNumber(kTable, 25), 20u);
}

TEST_F(RecordNumbersTest, CopyAndMoveRangePlans) {
  enum Kind { kCopy, kMove };
  struct Case {
    Kind kind;
    u16 first, last, target, top;
    bool run;
    u16 planLast;
    bool backwards;
  };
  // Copies are cut to fit below the top: 950-999 to 990 has room for 999 - 990 = 9 more, so it
  // ends at 959. Moving 10-50 to 30 ends at 29, just before the target. Moving 30-50 to 10 shifts
  // by 20, so it ends at 49; number 50 would land on 30, the first source number.
  const Case cases[] = {
      // Copies: cut at the top number, walked backwards when the target lies inside.
      {kCopy, 19990, 20000, 19995, 20000, true, 19995, true},
      {kCopy, 10, 50, 100, 20000, true, 50, false},
      {kCopy, 10, 50, 30, 20000, true, 50, true},
      {kCopy, 10, 50, 50, 20000, true, 50, true},
      {kCopy, 10, 50, 51, 20000, true, 50, false},
      {kCopy, 30, 50, 10, 20000, true, 50, false},
      {kCopy, 10, 20, 20000, 20000, true, 10, false},
      {kCopy, 950, 999, 990, 999, true, 959, false},
      {kCopy, 10, 50, 10, 20000, false, 50, false},
      {kCopy, 10, 50, 1000, 999, false, 50, false},
      // Moves: the source range never reaches into the target range.
      {kMove, 10, 50, 30, 20000, true, 29, false},
      {kMove, 30, 50, 10, 20000, true, 49, false},
      {kMove, 30, 50, 5, 20000, true, 50, false},
      {kMove, 30, 50, 9, 20000, true, 50, false},
      {kMove, 10, 50, 60, 20000, true, 50, false},
      {kMove, 10, 50, 19990, 20000, true, 20, false},
      {kMove, 950, 999, 990, 999, true, 959, false},
      {kMove, 10, 50, 10, 20000, false, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.kind == kCopy ? "copy " : "move ") << c.first << "-"
                                      << c.last << " to " << c.target);
    const RangePlan plan = c.kind == kCopy ? PlanCopyRange(c.first, c.last, c.target, c.top)
                                           : PlanMoveRange(c.first, c.last, c.target, c.top);
    EXPECT_EQ(plan.run, c.run);
    // A plan that must not run, because the target equals the start or lies above the top, has no
    // other fields worth comparing.
    if (!c.run) continue;
    EXPECT_EQ(plan.first, c.first);
    EXPECT_EQ(plan.last, c.planLast);
    EXPECT_EQ(plan.target, c.target);
    EXPECT_EQ(plan.backwards, c.backwards);
    // Holds for each plan that runs: the last number written stays within the top.
    EXPECT_LE(plan.target + (plan.last - plan.first), c.top);
  }
}

}  // namespace
}  // namespace zn
