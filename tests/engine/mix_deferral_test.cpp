// The live mix with its deferred attribute walks against the mix that runs every walk as it
// comes: random shows of masters, crossfaders, parts, touch orders, Editor values and
// purges, pass after pass, must publish the same frame and leave the same mix cells
// (levels and owners), fade-from levels and shape claims.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/cues.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "engine/contents_purge.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/playback_progress.h"
#include "engine/shapes_runtime.h"
#include "pan_tilt_head.h"
#include "support/console_fixture.h"
#include "support/running_shapes.h"

namespace zn {
namespace {

// Fixtures are patched at 300 + 5 * f, so these six take outputs 300 to 329 without sharing one.
constexpr u32 kFixtures = 6;
constexpr u32 kMasters = 12;
constexpr u32 kPasses = 12;

class MixDeferralTest : public test::ConsoleFixture {
 protected:
  // The deferral switch outlasts a single show, so it is put back here even when a fatal assertion
  // has left PlayShow early; otherwise a later test in the process could run with deferral off.
  void TearDown() override {
    SetFadeWalkDeferralOff(false);
    ConsoleFixture::TearDown();
  }

  // One show from the seed, its passes' results appended to `out`.
  void PlayShow(u32 seed, bool deferred, std::vector<u8>& out) {
    // Both plays of a seed must start from the same state, so nothing may carry over from the show
    // before.
    ResetProcessState();
    StartConsole();
    RunUntilIdle();
    SetFadeWalkDeferralOff(!deferred);
    const std::vector<u8> r = test::BuildRecord(test::PanTiltHead());
    ASSERT_EQ(LoadFixtureTypeRecord(test::kHeadSlot, r.data(), r.size()), kFixtureLoadDone);
    for (u32 f = 0; f < kFixtures; ++f) {
      SetFixtureType(f, test::kHeadSlot);
      ASSERT_EQ(PatchFixtureOutputs(f, 300 + 5 * f, 0), kPatchFixtureDone);
    }
    Store8(kMastersSmLevelOffset, 255);
    RunUntilIdle();
    // Random choices come from this one generator, and none depends on the deferred flag, so both
    // plays of a seed draw the same sequence. A draw made in only one of the modes would shift all
    // later ones and make the shows differ for no real reason.
    std::mt19937 rng(seed);
    const auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
    // Fills a level image with 1 to 40 draws, half from the first 24 channels and half from the
    // first four attributes of the fixtures. The narrow range makes groups and cues overlap on the
    // same cells; a cell drawn twice keeps its last value.
    const auto look = [&](u32 image) {
      const u32 cells = ChannelCount() + kFixtures * kFixtureAttributes;
      const u32 count = 1 + pick(40);
      for (u32 i = 0; i < count; ++i) {
        const u32 cell = pick(2) == 0 ? pick(24) : ChannelCount() + pick(kFixtures) * kFixtureAttributes + pick(4);
        if (cell >= cells) continue;
        const u16 value = cell < ChannelCount() ? static_cast<u16>(1 + pick(255)) : static_cast<u16>(rng());
        // Attribute values use the full 16 bits and may come out as 0, which is raised to 1.
        // Channel values already start at 1.
        Store16(CellAt(image, cell) + kCellValueField, value == 0 ? 1 : value);
        Store16(CellAt(image, cell) + kCellFlagsField, static_cast<u16>(1 | (pick(3) << 8)));
      }
    };
    for (u16 g = 1; g <= 8; ++g) {
      ScratchLevelImage image;
      ASSERT_TRUE(image);
      look(image.offset());
      // About half the groups are first stored with 6 as the last argument. If that is refused,
      // the same image must go in with 0, so all eight groups exist before masters draw from them.
      if (!StoreGroup(g, image.offset(), static_cast<u8>(pick(2) == 0 ? 0 : 6))) {
        ASSERT_TRUE(StoreGroup(g, image.offset(), 0));
      }
    }
    for (u16 c = 1; c <= 4; ++c) {
      ScratchLevelImage image;
      ASSERT_TRUE(image);
      look(image.offset());
      ASSERT_TRUE(StoreCue(c, image.offset(), 0));
    }
    const auto assign = [&](u8 m) {
      AssignMasterGroup(m, kAssignGroup, static_cast<u16>(1 + pick(8)));
      const u32 record = MasterOffset(m);
      const u32 end = Load32(record + kMasterInEndField);
      // One draw in three puts the counter exactly at its end. The others spread over 0 to end +
      // 1, so an end of 100 gives 0 to 101 and includes the step just past the fade.
      Store32(record + kMasterCounterField, pick(3) == 0 ? end : static_cast<u32>(rng() % (end + 2)));
      Store8(record + kMasterFlashField, static_cast<u8>(pick(8) == 0 ? 255 : 0));
      // The fields above are written straight to the record, so the master's level has to be
      // worked out again from them.
      UpdateMasterLevel(m);
    };
    for (u8 m = 0; m < kMasters; ++m) assign(m);
    const auto touch = [&] {
      std::vector<u16> order;
      // Inserting each master at a random place, the end included, gives a random order that names
      // every master exactly once. It runs over MasterCount(), not just the twelve that get
      // groups.
      for (u16 m = 0; m < MasterCount(); ++m) order.insert(order.begin() + pick(static_cast<u32>(order.size()) + 1), m);
      for (u32 i = 0; i < order.size(); ++i) Store16(kTouchOrderOffset + 2 * i, order[i]);
      Store16(kTouchOrderOffset + 2 * order.size(), kTouchOrderEnd);
    };
    touch();
    // Running sines on some masters' rows and the Editor's, over fixture cells.
    Store8(kSettingShapeBase, static_cast<u8>(pick(2)));
    for (u32 r = 0; r < 4; ++r) {
      // The first three rounds use rows 0, 2 and 4 for masters; the last uses the Editor's row,
      // which gets no master below.
      const u8 row = r == 3 ? static_cast<u8>(kEditorShapeRow) : static_cast<u8>(2 * r);
      const u32 count = 1 + pick(6);
      // One entry more than the sines, because the row's end is written at index count.
      ASSERT_TRUE(ResizeShapeRow(row, count + 1));
      for (u32 i = 0; i < count; ++i)
        test::WriteRunningSine(row, i, static_cast<u16>(ChannelCount() + pick(kFixtures) * kFixtureAttributes + pick(4)),
                               i * 4099u);
      test::EndShapeRow(row, count);
      if (r == 3) continue;
      const u8 m = static_cast<u8>(pick(kMasters));
      Store8(MasterOffset(m) + kMasterShapeRowField, row);
      Store8(MasterOffset(m) + kMasterShapesFreeField, static_cast<u8>(pick(2)));
    }
    // Each crossfader stays empty in one show out of three.
    for (u8 x = 0; x < 2; ++x) {
      if (pick(3) == 0) continue;
      SetCrossfaderContents(x, static_cast<u16>(1 + pick(4)), static_cast<u16>(1 + pick(4)), 1, 4);
      GoCrossfader(x);
      const u32 p = CrossfaderOffset(x);
      const u32 outStart = Load32(p + kPlayerOutStartField), outEnd = Load32(p + kPlayerOutEndField);
      const u32 inStart = Load32(p + kPlayerInDelayEndField), inEnd = Load32(p + kPlayerInEndField);
      // Both counters are moved by hand to a random point of their fade, up to one past its end: a
      // start of 10 and an end of 14 give 10 to 15. The fields are read after GoCrossfader so that
      // they belong to the running fade.
      Store32(p + kPlayerOutCounterField, outStart + static_cast<u32>(rng() % (outEnd - outStart + 2)));
      Store32(p + kPlayerInCounterField, inStart + static_cast<u32>(rng() % (inEnd - inStart + 2)));
    }
    if (pick(2) == 0) {
      SelectChannels(static_cast<u16>(1 + pick(12)), static_cast<u16>(12 + pick(12)));
      SetSelectionLevel(static_cast<i32>(pick(256) * 256));
      HomeChannels(static_cast<i16>(pick(2) * 30'000));
      // The range covers whatever was selected above, which lies between 1 and 23.
      DeselectChannels(1, 24);
    }
    if (pick(2) == 0) {
      SelectFixtures(static_cast<u16>(1 + pick(3)), static_cast<u16>(3 + pick(3)));
      HomeFamily(0, static_cast<i16>(pick(2) * 30'000));
    }
    for (u32 pass = 0; pass < kPasses; ++pass) {
      // Three of the six draws change nothing, so about half the passes only move the fades on.
      switch (pick(6)) {
        case 0:
          assign(static_cast<u8>(pick(kMasters)));
          break;
        case 1:
          touch();
          break;
        case 2:
          PurgeMasters();
          break;
        default:
          break;
      }
      for (u8 m = 0; m < kMasters; ++m) {
        const u32 record = MasterOffset(m);
        // Steps of 0 to 399 let masters run at different speeds and pass the end of their fades
        // during the show.
        Store32(record + kMasterCounterField, Load32(record + kMasterCounterField) + pick(400));
        UpdateMasterLevel(m);
      }
      AdvanceTicks(1 + pick(3));
      // Asks for a rebuild in every pass, so that what is captured next comes from a mix made
      // after this pass's changes.
      PostInput(kRebuildMixEvent, 0);
      RunUntilIdle();
      u8 frame[kDmxOutputFrameSize];
      CopyPublishedDmxFrame(frame);
      // Frame, mix cells, fade-from levels and shape claims follow each other in this order for
      // each pass, so a differing byte's position tells which pass and which part went wrong.
      out.insert(out.end(), frame, frame + sizeof frame);
      const u8* mix = ArenaPtr(MixCellOffset(0));
      out.insert(out.end(), mix, mix + MixCellsInUse() * kMixCellSize);
      const u8* from = ArenaPtr(kFadeFromLevelsOffset);
      out.insert(out.end(), from, from + MixCellsInUse() * 2);
      const u8* claims = ArenaPtr(kMixShapeTouchMapOffset);
      out.insert(out.end(), claims, claims + MixCellsInUse());
    }
    ExitConsole();
  }
};

TEST_F(MixDeferralTest, RandomShowsMixAsEveryWalkRunningInTurn) {
  for (u32 seed = 1; seed <= 30; ++seed) {
    std::vector<u8> plain, deferred;
    PlayShow(seed, false, plain);
    PlayShow(seed, true, deferred);
    // The lengths must match before the loop below, which bounds its index by the plain result
    // alone.
    ASSERT_EQ(plain.size(), deferred.size()) << seed;
    u32 first = 0;
    while (first < plain.size() && plain[first] == deferred[first]) ++first;
    EXPECT_EQ(first, plain.size()) << "seed " << seed << " differs at byte " << first;
  }
}

}  // namespace
}  // namespace zn
