// Levels a visualiser sends back: through the patch into the Editor, as the inverse of the
// output stage; and the selection map the network sends it.
#include <cstring>
#include <vector>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "engine/visualiser_levels.h"
#include "screens/used_channels.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;
using test::TypeSpec;

constexpr u32 kChannels = 100;
constexpr u8 kSlot = 5;
constexpr u32 kOutput = 600;  // the fixture sits on the second line

class VisualiserLevelsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    Store32(kChannelCountOffset, kChannels);
    InitPatch(-1);
    BuildUsedChannelList();
    ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  }
  // Fixture 0 of a pan/tilt type (16 bits each, the tilt inverted by its type when
  // asked) from output 600.
  void PatchPanTilt(u8 options, u8 invertTilt) {
    TypeSpec t;
    t.footprint = 4;
    t.params = {{"Pan", 0, 0, 1}, {"Tilt", 1, 2, 3}};
    t.params[1].invert = invertTilt;
    const std::vector<u8> r = BuildRecord(t);
    ASSERT_EQ(LoadFixtureTypeRecord(kSlot, r.data(), r.size()), kFixtureLoadDone);
    SetFixtureType(0, kSlot);
    Store8(FixturePatchEntry(0) + kFixturePatchOption, options);
    ASSERT_EQ(PatchFixtureOutputs(0, kOutput, 0), kPatchFixtureDone);
  }
  static u16 Attribute(u8 function) { return FindParameterByCode(kSlot, function).attribute; }
  static EditorValue Entry(u32 entry) { return GetEditorEntry(entry); }
  static void Receive(u32 first, std::vector<u8> levels) {
    ResetVisualiserLevels();
    StoreVisualiserLevels(first, static_cast<u32>(levels.size()), levels.data());
    ApplyVisualiserLevels();
  }
};

TEST_F(VisualiserLevelsTest, ChannelLevelsSelectTheirChannelsAndTheLaterOutputWins) {
  // Outputs 5 and 6 both drive channel 3.
  Store16(PatchEntryOffset(5), 2);
  Store16(PatchEntryOffset(6), 2);
  Store16(PatchEntryOffset(7), kPatchUnpatched);
  Receive(4, {99, 10, 20, 77});
  EXPECT_EQ(Entry(4).state, 16);  // output 4 is channel 5
  EXPECT_EQ(Entry(4).value, 99);
  EXPECT_EQ(Entry(2).state, 16);
  EXPECT_EQ(Entry(2).value, 20);
  EXPECT_EQ(Entry(7).state, 0);  // the unpatched output's channel is left alone
  // A pass without blocks applies nothing.
  ResetVisualiserLevels();
  ApplyVisualiserLevels();
  EXPECT_EQ(Entry(4).value, 99);
}

TEST_F(VisualiserLevelsTest, ABlockPastTheLastOutputIsCutThere) {
  std::vector<u8> levels(40, 0xAB);
  ResetVisualiserLevels();
  StoreVisualiserLevels(1000, 40, levels.data());
  EXPECT_EQ(VisualiserLevels.received[1023], 1);
  EXPECT_EQ(VisualiserLevels.levels[1023], 0xAB);
  StoreVisualiserLevels(1024, 40, levels.data());  // nothing of it is an output
}

TEST_F(VisualiserLevelsTest, FixtureBytesComeBackAsTheValuesThatSentThem) {
  // Every X-Y option and the type's own inversion: the words the output stage sends,
  // received back, give the Editor the values that made them.
  for (u8 invert = 0; invert < 2; ++invert) {
    for (u8 options = 0; options < 8; ++options) {
      PatchPanTilt(options, invert);
      const u32 x = kChannels + Attribute(0);
      const u32 y = kChannels + Attribute(1);
      ASSERT_EQ(Attribute(0), 1);
      ASSERT_EQ(Attribute(1), 2);
      Store16(OutputLevelOffset(x), 0x1234);
      Store16(OutputLevelOffset(y), 0xABCD);
      BuildDmxOutput(0);
      const u8* dmx = GetDmxOutputFrame() + kOutput;
      ClearEditor(1);
      Receive(kOutput, {dmx[0], dmx[1], dmx[2], dmx[3]});
      EXPECT_EQ(Entry(x).value, 0x1234) << +options << " " << +invert;
      EXPECT_EQ(Entry(y).value, 0xABCD) << +options << " " << +invert;
      EXPECT_EQ(Entry(x).state, 16);
      EXPECT_EQ(Load8(GetFixtureSelection()), 16);
    }
  }
}

TEST_F(VisualiserLevelsTest, ACoarseByteReplacesTheHighByteOfTheCurrentValue) {
  PatchPanTilt(0, 0);
  const u32 x = kChannels + 1;
  Receive(kOutput, {0x12, 0x34});
  ASSERT_EQ(Entry(x).value, 0x1234);
  Receive(kOutput, {0x80});
  EXPECT_EQ(Entry(x).value, 0x8034);
}

TEST_F(VisualiserLevelsTest, TheSelectionMapHoldsSelectedChannelsThenSelectedFixtures) {
  PatchPanTilt(0, 0);
  SelectChannels(3, 5);
  SelectFixtures(1, 1);
  std::vector<u8> map(SelectionMapSize(), 9);
  ASSERT_EQ(map.size(), kChannels + 1);
  MapSelectedOutputs(map.data());
  std::vector<u8> expected(kChannels + 1, 0);
  expected[2] = expected[3] = expected[4] = 1;
  expected[kChannels] = 1;
  EXPECT_EQ(map, expected);
}

}  // namespace
}  // namespace zn
