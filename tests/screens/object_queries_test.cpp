// Queries of the screens that read the object tables: the ListWindow's index of an object
// and the bank buttons' palette test.
#include "screens/list_window_strip.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "screens/screen_services.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class ObjectQueriesTest : public test::ConsoleFixture {
 protected:
  static void Table(u32 table, u16 recordSize, std::initializer_list<u16> numbers) {
    ASSERT_TRUE(CreateObjectTable(table, recordSize));
    for (u16 n : numbers) ASSERT_NE(InsertRecord(table, n), 0u);
  }
};

TEST_F(ObjectQueriesTest, ListIndexOfNumberFindsTheRowInTheTableOfTheKind) {
  // Nothing created yet: no table to search.
  ListWindow.kind = kListCues;
  EXPECT_EQ(ListIndexOfNumber(10), 0);

  Table(kCueTableOffset, kCueRecordSize, {10, 20, 35});
  Table(kColPaletteTableOffset, kPaletteRecordSize, {10, 30, 50, 70});
  struct Case {
    u16 kind, familyBase, number, index;
  };
  const Case cases[] = {
      {kListCues, 0, 10, 0},   {kListCues, 0, 20, 1},
      {kListCues, 0, 25, 2},                         // not stored: the next record above
      {kListCues, 0, 500, 2},                        // above all: the last record
      {kListCues, 0, 5, 0},    {40, 0x2000, 50, 2},  // COL palettes by the family base
      {40, 0, 70, 3},       // ... or by the palette token when no base is set
      {38, 0x2000, 30, 1},  // the family base wins over the token
      {38, 0, 30, 0},       // POS palettes: no table created
      {kListShapes, 0, 20, 0}, {kListGroups, 0, 20, 0},
  };
  for (const Case& c : cases) {
    ListWindow.kind = c.kind;
    ListWindow.familyBase = c.familyBase;
    EXPECT_EQ(ListIndexOfNumber(c.number), c.index) << c.kind << " " << c.number;
  }
}

TEST_F(ObjectQueriesTest, BankPalettesAreBuiltInUpToTheRangeAndStoredAboveIt) {
  // Before the palette tables exist only the built-in palettes are usable.
  EXPECT_EQ(ResolveBankPalette(0x2000, 410), 0);
  EXPECT_EQ(ResolveBankPalette(0x2000, 390), 1);

  Table(kColPaletteTableOffset, kPaletteRecordSize, {10, 25});
  Table(kPosPaletteTableOffset, kPaletteRecordSize, {});
  struct Case {
    u16 base, value;
    u8 usable;
  };
  const Case cases[] =
      {
          {0x2000, 0, 1},      {0x2000, 390, 1}, {0x2000, 399, 1},
          {0x2000, 400, 0},  // COL 40 is beyond the 40 built-ins and not yet a stored one
          {0x2000, 410, 1},  // stored COL 1
          {0x2000, 420, 0},    {0x2000, 425, 1},                    // stored COL 2.5
          {0x4000, 90, 1},     {0x4000, 100, 0}, {0x4000, 110, 0},  // POS: nothing stored
          {0x7000, 170, 1},    {0x7000, 180, 0}, {0x7000, 200, 0},
          {0x1000, 100, 1},    {0x6000, 140, 1}, {0x6000, 150, 0},
          {0x5000, 80, 1},     {0x5000, 90, 0},  {0x3000, 10, 0},  // no such family
          {0x2000, 0xffff, 0},                                     // far beyond any palette number
      };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveBankPalette(c.base, c.value), c.usable)
        << std::hex << c.base << std::dec << " " << c.value;
  }
}

}  // namespace
}  // namespace zn
