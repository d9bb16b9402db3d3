// Screen 35 (setup item 07) as the operator works it: the proposed free ranges, a typed
// start, and both sets created with ENTER on "Create" on a show with two fixture types
// and an unpatched gap between its fixtures.
#include <string>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/fixture_record_builder.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "setup/autogroups.h"
#include "setup/setup_pattern.h"
#include "setup/setup_screen_fixture.h"

namespace zn {
namespace {

class AutogroupsTest : public test::SetupScreenFixture {
 protected:
  void SetUp() override {
    SetupScreenFixture::SetUp();
    ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
    Load(0, "LAMP", {{"Dim", 0x8000, 0xFFFF, 0, kDimmerPaletteCode}});
    Load(1, "LED", {{"Low", 0, 0x1FFF}, {"Open", 0x2000, 0xFFFF, 0, kDimmerPaletteCode}});
    SetFixtureType(0, 0);
    SetFixtureType(1, 0);
    SetFixtureType(4, 1);  // fixtures 2 and 3 are a gap
    for (u16 g : {10, 20, 30}) StoreEmptyGroup(g);
    RunUntilIdle();
  }
  static void Load(u8 slot, const char* name, std::vector<test::StepSpec> steps) {
    test::TypeSpec t;
    t.name = name;
    t.fileName = std::string("AUTOGR0") + std::to_string(slot) + ".---";
    t.footprint = 1;
    t.params = {{"Dimmer", 20, 0, kOffsetNone, steps}};
    const std::vector<u8> r = test::BuildRecord(t);
    ASSERT_EQ(LoadFixtureTypeRecord(slot, r.data(), r.size()), kFixtureLoadDone);
  }
  static void StoreEmptyGroup(u16 number) {
    const u32 image = AcquireLevelImage(true);
    ASSERT_TRUE(StoreGroup(number, image, 0));
    ReleaseLevelImage(image);
  }
  static std::string Text(u16 whole) {
    const u32 g = FindGroup(static_cast<u16>(whole * 10));
    if (g == 0) return "(none)";
    return std::string(reinterpret_cast<const char*>(ArenaPtr(g + kGroupTextField)),
                       strnlen(reinterpret_cast<const char*>(ArenaPtr(g + kGroupTextField)), kGroupTextSize));
  }
  // The value of cell `index` of group `whole`, -1 when the cell is not in it.
  static int Cell(u16 whole, u32 index) {
    const u32 image = AcquireLevelImage(true);
    ExpandGroup(FindGroup(static_cast<u16>(whole * 10)), image);
    const int v = Load16(CellAt(image, index) + 2) != 0 ? Load16(CellAt(image, index)) : -1;
    ReleaseLevelImage(image);
    return v;
  }
  static u32 Fixture(u32 f) { return ChannelCount() + f * 64; }
};

TEST_F(AutogroupsTest, BothSetsAreMadeAtTheProposedFreeRanges) {
  OpenItem("0 7", kAutogroupsScreen);
  EXPECT_EQ(ScreenRow(1, 0).find("Autogrupos") != std::string::npos, true);
  EXPECT_EQ(ScreenRow(1, 4).substr(0, 37), "with Fixtures...    4      6    ENTER");
  EXPECT_EQ(ScreenRow(1, 5).substr(0, 37), "with Channels...    7      9    ENTER");
  TapKeys("RIGHT ENTER");
  EXPECT_EQ(Text(4), "All-Fixt-G");
  EXPECT_EQ(Text(5), "LAMP-Fix-G");
  EXPECT_EQ(Text(6), "LED-Fix-G");
  EXPECT_EQ(Cell(4, Fixture(0)), 0x8000) << "the lamp's open step";
  EXPECT_EQ(Cell(4, Fixture(4)), 0x2000) << "the first DIMMER step, not the first step";
  EXPECT_EQ(Cell(4, Fixture(2)), -1) << "the gap is no fixture";
  EXPECT_EQ(Cell(5, Fixture(4)), -1);
  EXPECT_EQ(Cell(6, Fixture(4)), 0x2000);
  EXPECT_EQ(Cell(6, Fixture(0)), -1);
  TapKeys("DOWN ENTER");
  EXPECT_EQ(Text(7), "All-Chan-G");
  EXPECT_EQ(Text(8), "Odd-Chan-G");
  EXPECT_EQ(Text(9), "Even-Cha-G");
  EXPECT_EQ(Cell(7, 99), 255);
  EXPECT_EQ(Cell(8, 1), 255) << "channel 2";
  EXPECT_EQ(Cell(8, 0), -1);
  EXPECT_EQ(Cell(9, 0), 255) << "channel 1";
  EXPECT_EQ(Cell(9, 1), -1);
  // A second press makes a second set after the first, behind the fixture set's next
  // proposal (10 to 12).
  EXPECT_EQ(ScreenRow(1, 4).substr(17, 4), "  10");
  TapKeys("ENTER");
  EXPECT_EQ(Text(13), "All-Chan-G");
  EXPECT_EQ(Text(15), "Even-Cha-G");
}

TEST_F(AutogroupsTest, ATypedStartMovesPastStoredGroups) {
  StoreEmptyGroup(110);
  OpenItem("0 7", kAutogroupsScreen);
  TapKeys("1 0 ENTER");
  EXPECT_EQ(ScreenRow(1, 4).substr(17, 4), "  12");
  EXPECT_EQ(ScreenRow(1, 5).substr(17, 4), "  15") << "the channel set moves on behind it";
  EXPECT_EQ(FindFreeGroupRange(1, 3), 4);
  EXPECT_EQ(FindFreeGroupRange(2, 1), 4);
}

}  // namespace
}  // namespace zn
