// The Editor's timed fades on the virtual clock, the Editor in the mix, RELEASE and clear.
#include "core/level_lists.h"
#include "engine/editor_buffer.h"
#include "editor_test_support.h"

namespace zn {
namespace {

using test::EditorFixture;

// The tests start fades with calls, releases and clears, then step the clock by hand and compare
// buffer and mix. Tick advances the fades and rebuilds the mix over a given background level,
// while EditorFadesTick only advances them, which leaves ended fades unsettled until a Rebuild or
// the next edit that needs their slot. Each batch of cells started together shares one fade slot.
// A cell's state tells its phase: 32 selected and fading in, 8 the same but held, 16 and 4 at rest
// as selected or held, 2 fading out, 0 gone.
class EditorFadesTest : public EditorFixture {};

// Ten tenths of a second are 20 ticks. The first two are the delay, and the other 18 share the 255
// levels: tick 3 gives 255 / 18 = 14 and tick 14 gives 12 * 255 / 18 = 170.
TEST_F(EditorFadesTest, ATimedLevelMovesTickByTickToItsTarget) {
  // One second from 0 to full: a tenth of delay, then 255 over the other nine tenths.
  const u16 expected[20] = {0,   0,   14,  28,  42,  56,  70,  85,  99,  113,
                            127, 141, 155, 170, 184, 198, 212, 226, 240, 255};
  SelectChannels(1, 1);
  ASSERT_TRUE(CallSelectionFull(10));
  Rebuild();
  for (u32 t = 0; t < 20; ++t) {
    Tick();
    EXPECT_EQ(MixLevel(Ch(1)), expected[t]) << "tick " << t + 1;
    EXPECT_EQ(MixOwner(Ch(1)), kMixOwnerEditorSelected) << "tick " << t + 1;
    EXPECT_EQ(State(Ch(1)), t < 19 ? 32 : 16) << "tick " << t + 1;
  }
  EXPECT_EQ(Value(Ch(1)), 255);
  // A return of 0 means that no fade is running any more.
  EXPECT_EQ(EditorFadesTick(1), 0);
}

// The second call leaves channel 1 in its own batch although that channel is still selected. If
// the two were packed into one run, one slot would time both and channel 1 could not finish first.
TEST_F(EditorFadesTest, TwoBatchesThatPassTheSameValueKeepTheirOwnTimes) {
  SelectChannels(1, 1);
  ASSERT_TRUE(CallSelectionFull(10));
  SelectChannels(2, 2);
  ASSERT_TRUE(CallSelectionFull(20));
  // Both still at 0 with one target: neighbours that would pack into one run.
  Tick();
  EXPECT_EQ(Value(Ch(1)), Value(Ch(2)));
  for (int t = 1; t < 20; ++t) Tick();
  EXPECT_EQ(State(Ch(1)), 16);
  EXPECT_EQ(Value(Ch(1)), 255);
  EXPECT_EQ(State(Ch(2)), 32);
  // The delay stays at two ticks for the longer fade too, so after 20 of its 40 ticks it has made
  // 18 of 38 steps: 18 * 255 / 38 = 120.
  EXPECT_EQ(Value(Ch(2)), 120);
  for (int t = 0; t < 20; ++t) Tick();
  EXPECT_EQ(Value(Ch(2)), 255);
}

// A cell finds its fade through its slot number. If slot 0 were handed to channel 2 while channel
// 1 still pointed at it, channel 1 would follow the new fade from 0 instead of resting at 255.
TEST_F(EditorFadesTest, ASlotFreedBeforeTheRebuildSettlesItsEntriesBeforeItIsTakenAgain) {
  SelectChannels(1, 1);
  ASSERT_TRUE(CallSelectionFull(0));
  DeselectChannels(1, 1);
  // The fade ends on the second tick; the edit that takes its slot comes before the
  // rebuild the tick asked for has run.
  EditorFadesTick(2);
  // The fade is over but nothing has settled the cell yet, so it still reads as held and fading.
  EXPECT_EQ(State(Ch(1)), 8);
  SelectChannels(2, 2);
  ASSERT_TRUE(CallSelectionFull(10));
  EXPECT_EQ(At(Ch(2)).fadeSlot, 0);
  EXPECT_EQ(State(Ch(1)), 4);
  EXPECT_EQ(Value(Ch(1)), 255);
  Rebuild();
  EXPECT_EQ(MixLevel(Ch(1)), 255);
  EXPECT_EQ(MixLevel(Ch(2)), 0);
}

TEST_F(EditorFadesTest, ANewEditOfAFadingCellTakesOverAtOnce) {
  SelectChannels(1, 2);
  ASSERT_TRUE(CallSelectionFull(10));
  for (int t = 0; t < 5; ++t) Tick();
  EXPECT_EQ(Value(Ch(1)), 42);
  // Deselecting a selected fade-in lets it go on as a held one.
  DeselectChannels(2, 2);
  EXPECT_EQ(State(Ch(2)), 8);
  // Selecting a fading cell stops it where it is, at 42 after three moving ticks, so a following
  // level replaces that value and the old fade cannot pull it on to 255.
  SelectChannels(1, 1);
  EXPECT_EQ(State(Ch(1)), 16);
  EXPECT_EQ(Value(Ch(1)), 42);
  SetSelectionLevel(100 * 256);
  for (int t = 0; t < 20; ++t) Tick();
  EXPECT_EQ(Value(Ch(1)), 100);
  EXPECT_EQ(MixLevel(Ch(1)), 100);
  EXPECT_EQ(State(Ch(2)), 4);
  EXPECT_EQ(Value(Ch(2)), 255);
  EXPECT_EQ(MixOwner(Ch(2)), kMixOwnerEditorHeld);
}

TEST_F(EditorFadesTest, WithEverySlotTakenTheOldestBatchEndsAndHandsItsSlotOn) {
  // The test needs 501 channels, and the list of used channels is built from this count, so the
  // count has to be stored first.
  Store32(kSettingChannelCount, 600);
  BuildUsedChannelList();
  // One call for each channel makes 500 batches of one cell, which fill slots 0 to 499 in order.
  for (u16 c = 1; c <= 500; ++c) {
    SelectChannels(c, c);
    ASSERT_TRUE(CallSelectionFull(100));
  }
  EXPECT_EQ(At(Ch(1)).fadeSlot, 0);
  EXPECT_EQ(At(Ch(500)).fadeSlot, 499);
  Tick();
  EXPECT_EQ(State(Ch(1)), 32);
  SelectChannels(501, 501);
  ASSERT_TRUE(CallSelectionFull(100));
  // The first batch is at its target at once; the new one fades in its slot.
  EXPECT_EQ(State(Ch(1)), 16);
  EXPECT_EQ(Value(Ch(1)), 255);
  EXPECT_EQ(State(Ch(501)), 32);
  EXPECT_EQ(At(Ch(501)).fadeSlot, 0);
  EXPECT_EQ(State(Ch(2)), 32);
  Tick();
  EXPECT_EQ(Value(Ch(1)), 255);
  EXPECT_EQ(MixLevel(Ch(1)), 255);
  EXPECT_EQ(MixLevel(Ch(501)), 0);
}

// The release starts on the first tick, without the delay of a call, and goes from the Editor's
// 255 down to the 100 that Rebuild and Tick put underneath. At tick 40 the cell has left the
// Editor and has no owner in the mix.
TEST_F(EditorFadesTest, ReleaseFadesToThePlaybacksThenLeavesTheEditor) {
  const u16 expected[40] = {250, 247, 242, 239, 235, 231, 227, 224, 219, 216, 211, 208, 204, 200,
                            196, 193, 188, 185, 180, 177, 173, 169, 165, 162, 157, 154, 149, 146,
                            142, 138, 134, 131, 126, 123, 118, 115, 111, 107, 103, 100};
  SelectChannels(6, 6);
  SetSelectionLevel(77 * 256);
  DeselectChannels(6, 6);
  SelectChannels(1, 5);
  SetSelectionLevel(255 * 256);
  SetBlind(1);
  SelectChannels(9, 9);
  SetSelectionLevel(10 * 256);
  SetBlind(0);
  Rebuild(100);
  ReleaseSelection(0);
  EXPECT_EQ(State(Ch(1)), 2);
  // During a release the target keeps the Editor level being let go, not the level the fade is
  // heading for.
  EXPECT_EQ(At(Ch(1)).target, 255);
  for (u32 t = 0; t < 40; ++t) {
    Tick(100);
    EXPECT_EQ(MixLevel(Ch(3)), expected[t]) << "tick " << t + 1;
  }
  EXPECT_EQ(State(Ch(1)), 0);
  EXPECT_EQ(MixOwner(Ch(1)), 0);
  // A held value is not part of the selection and stays; so does the Blind buffer.
  EXPECT_EQ(State(Ch(6)), 4);
  EXPECT_EQ(MixLevel(Ch(6)), 77);
  SetBlind(1);
  EXPECT_EQ(Value(Ch(9)), 10);
}

// One tenth is two ticks, so the release passes halfway, 255 - 155 / 2 = 177 rounded down, before
// it is gone. Zero must not mean an immediate jump.
TEST_F(EditorFadesTest, AnEditorTimeOfZeroReleasesOverOneTenth) {
  Store16(kSettingEditorTime, 0);
  SelectChannels(1, 1);
  SetSelectionLevel(255 * 256);
  Rebuild(100);
  ReleaseSelection(0);
  Tick(100);
  EXPECT_EQ(State(Ch(1)), 2);
  EXPECT_EQ(MixLevel(Ch(1)), 177);
  Tick(100);
  EXPECT_EQ(State(Ch(1)), 0);
  EXPECT_EQ(MixLevel(Ch(1)), 100);
}

TEST_F(EditorFadesTest, ReleaseAgainOrInBlindRemovesAtOnce) {
  SelectChannels(1, 2);
  SetSelectionLevel(200 * 256);
  Rebuild();
  ReleaseSelection(0);
  Tick();
  EXPECT_EQ(State(Ch(1)), 2);
  // With 1 the release is immediate, and it also takes cells already fading out from the first
  // one.
  ReleaseSelection(1);
  EXPECT_EQ(State(Ch(1)), 0);
  EXPECT_EQ(State(Ch(2)), 0);

  SetBlind(1);
  SelectChannels(3, 3);
  SetSelectionLevel(200 * 256);
  SelectFixtures(1, 1);
  SetSelectedAttribute(1, 300);
  // Leaving and selecting the fixture again turns its attribute from selected into held. The
  // release then works on the whole fixture rather than on selected attributes.
  DeselectFixtures(1, 1);
  SelectFixtures(1, 1);
  ReleaseSelection(0);
  EXPECT_EQ(State(Ch(3)), 0);
  EXPECT_EQ(State(Fx(1, 1)), 0);
  EXPECT_EQ(FixtureSelection(1), 0);
}

// With no attribute selected, a release takes all that the fixtures hold. Only a dimmer inside its
// intensity step fades; pan and a dimmer in the strobe range go at once, since fading them would
// run through unrelated positions or functions.
TEST_F(EditorFadesTest, ReleasingWholeFixturesFadesDimmersInsideTheirStepOnly) {
  SelectFixtures(1, 2);
  SetFixtureDimmers(0x8000);
  SetSelectedAttribute(1, 500);
  DeselectFixtures(1, 2);
  SelectFixtures(2, 2);
  SetFixtureDimmers(0xF800);  // fixture 2 only: its dimmer in the strobe range
  DeselectFixtures(2, 2);
  SelectFixtures(1, 2);
  Rebuild();
  ReleaseSelection(0);
  EXPECT_EQ(FixtureSelection(1), 0);
  EXPECT_EQ(State(Fx(1, 0)), 2);
  EXPECT_EQ(At(Fx(1, 0)).target, 0x8000);
  EXPECT_EQ(State(Fx(1, 1)), 0);
  EXPECT_EQ(State(Fx(2, 0)), 0);
  Tick();
  // The released dimmer counts as held in the mix, because its fixture has already left the
  // selection.
  EXPECT_EQ(MixOwner(Fx(1, 0)), kMixOwnerEditorHeld);
  EXPECT_LT(MixLevel(Fx(1, 0)), 0x8000);
  for (int t = 0; t < 40; ++t) Tick();
  EXPECT_EQ(State(Fx(1, 0)), 0);
  EXPECT_EQ(MixOwner(Fx(1, 0)), 0);

  // Selected attributes release on their own; the fixture stays selected.
  SelectFixtures(3, 3);
  SetSelectedAttribute(1, 700);
  SetSelectedAttribute(2, 800);
  SelectFixtureAttribute(2);
  ReleaseSelection(0);
  EXPECT_EQ(State(Fx(3, 2)), 0);
  EXPECT_EQ(State(Fx(3, 1)), 4);
  EXPECT_EQ(FixtureSelection(3), 16);
}

TEST_F(EditorFadesTest, ClearFadesTheLiveEditorAndClearAtOnceStopsEveryFade) {
  SelectChannels(3, 3);
  SetSelectionLevel(50 * 256);
  DeselectChannels(3, 3);
  SelectChannels(1, 2);
  SelectFixtures(2, 2);
  SetSelectionLevel(200 * 256);
  SetSelectedAttribute(1, 900);
  SetBlind(1);
  SelectChannels(9, 9);
  SetSelectionLevel(10 * 256);
  SetBlind(0);
  Rebuild();
  // Unlike a release, a clear also takes held values, so channel 3 fades out together with the
  // selected channels.
  ClearEditor(0);
  EXPECT_EQ(State(Ch(1)), 2);
  EXPECT_EQ(State(Ch(3)), 2);
  EXPECT_EQ(At(Ch(3)).target, 50);
  EXPECT_EQ(State(Fx(2, 0)), 2);
  EXPECT_EQ(State(Fx(2, 1)), 0);
  EXPECT_EQ(FixtureSelection(2), 0);
  EXPECT_FALSE(AnyFixtureSelected());
  for (int t = 0; t < 40; ++t) Tick();
  EXPECT_TRUE(IsEditorEmpty());
  EXPECT_EQ(MixLevel(Ch(1)), 0);
  SetBlind(1);
  EXPECT_EQ(Value(Ch(9)), 10);

  // Clear at once in the middle of fades: nothing left, no fade runs on.
  SetBlind(0);
  SelectChannels(1, 4);
  ASSERT_TRUE(CallSelectionFull(30));
  Tick();
  ClearEditor(1);
  EXPECT_TRUE(IsEditorEmpty());
  EXPECT_EQ(EditorFadesTick(1), 0);
  // In Blind a clear empties the Blind buffer only, at once.
  SelectChannels(5, 5);
  SetSelectionLevel(60 * 256);
  SetBlind(1);
  ClearEditor(0);
  // The empty check looks at the buffer being edited: it is true here although the live buffer
  // still holds channel 5 at 60.
  EXPECT_TRUE(IsEditorEmpty());
  SetBlind(0);
  EXPECT_EQ(Value(Ch(5)), 60);
}

// Inverting swaps selected and held only among cells with a value. Channel 11 was selected without
// one, so it drops out instead of becoming held.
TEST_F(EditorFadesTest, InvertAndTheTidyUpsKeepWhatHoldsValues) {
  SelectChannels(6, 10);
  SetSelectionLevel(50 * 256);
  DeselectChannels(6, 10);
  SelectChannels(1, 5);
  SetSelectionLevel(100 * 256);
  SelectChannels(11, 11);
  InvertSelection();
  EXPECT_EQ(State(Ch(1)), 4);
  EXPECT_EQ(State(Ch(6)), 16);
  EXPECT_EQ(State(Ch(11)), 0);

  SelectChannels(12, 12);
  SelectFixtures(1, 2);
  SetSelectedAttribute(1, 10);
  DeselectFixtures(1, 2);
  SelectFixtures(1, 3);
  SelectFixtureAttribute(2);
  // Fixture 1 stays selected because its pan still holds 10, while fixture 3 holds nothing and
  // goes.
  DropEmptySelection();
  EXPECT_EQ(State(Ch(12)), 0);
  EXPECT_EQ(State(Ch(6)), 16);
  EXPECT_EQ(State(Fx(1, 2)), 0);
  EXPECT_EQ(FixtureSelection(1), 16);
  EXPECT_EQ(FixtureSelection(3), 0);
}

TEST_F(EditorFadesTest, FadesRunOnInBlindAndTheEditorMixesIntoTheImageItIsGiven) {
  SelectChannels(1, 1);
  ASSERT_TRUE(CallSelectionFull(0));
  SetBlind(1);
  Tick();
  Tick();
  SetBlind(0);
  EXPECT_EQ(State(Ch(1)), 16);
  EXPECT_EQ(MixLevel(Ch(1)), 255);

  ScratchLevelImage scratch;
  ASSERT_TRUE(scratch);
  ClearMix(7, 3);
  // The Editor is mixed into the scratch image by offset, each cell being a level word followed by
  // an owner word. The real mix must keep its 7.
  MixEditor(scratch.offset());
  EXPECT_EQ(Load16(CellAt(scratch.cells(), Ch(1))), 255);
  EXPECT_EQ(Load16(CellAt(scratch.cells(), Ch(1)) + 2), kMixOwnerEditorSelected);
  EXPECT_EQ(MixLevel(Ch(1)), 7);
}

TEST_F(EditorFadesTest, TheLiveEditorReachesTheDmxFrameThroughTheRebuild) {
  SelectChannels(1, 5);
  SetSelectionLevel(128 * 256);
  RunUntilIdle();
  // The pointer is taken once and read again after later rebuilds, so the frame has to stay at the
  // same address. Channel n is sent at index n - 1.
  const u8* frame = GetDmxOutputFrame();
  for (u32 c = 0; c < 5; ++c) EXPECT_EQ(frame[c], 128) << c;
  EXPECT_EQ(frame[5], 0);
  SetBlind(1);
  SelectChannels(6, 6);
  SetSelectionLevel(255 * 256);
  RunUntilIdle();
  EXPECT_EQ(frame[5], 0);
  SetBlind(0);
  ReleaseSelection(1);
  RunUntilIdle();
  EXPECT_EQ(frame[0], 0);
}

// Many runs of the channel list released together, among runs that stay: held levels and a
// fade-in of its own. Whether the pass that sees the release end drops them, or a new edit
// that takes the ended release's slot does, what stays keeps its order and values, closes
// the list, and the fade-in's end is written on its run.
class EditorFadesManyEndTest : public EditorFadesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EditorFadesTest::SetUp();
    Store32(kSettingChannelCount, 100);
    BuildUsedChannelList();
    // These held runs lie between and after the released channels. Channel 26 is left free for the
    // fade-in.
    for (const auto& [first, last, level] : {std::tuple{21, 25, 77}, std::tuple{41, 41, 50}}) {
      SelectChannels(static_cast<u16>(first), static_cast<u16>(last));
      SetSelectionLevel(level * 256);
      DeselectChannels(static_cast<u16>(first), static_cast<u16>(last));
    }
    for (u16 c = 1; c <= 40; ++c) {
      if (!Released(c)) continue;
      SelectChannels(c, c);
      // Odd and even channels get different levels so that neighbours cannot pack into one run: 34
      // released channels make 34 runs, and 21-25 and 41 add two more, giving 36.
      SetSelectionLevel((c % 2 ? 200 : 100) * 256);
      DeselectChannels(c, c);
    }
    SelectChannels(1, 20);
    SelectChannels(27, 40);
    Rebuild();
  }
  static bool Released(u32 c) { return c <= 20 || (c >= 27 && c <= 40); }
  // The count goes on until the end mark, so an exact result also shows that the list is still
  // closed after runs were dropped.
  static u32 RunCount() {
    u32 runs = 0;
    while (!RunIsEnd(RunAt(ChannelList(kLiveEditorOffset), runs))) ++runs;
    return runs;
  }
};

TEST_P(EditorFadesManyEndTest, EndedReleasesLeaveTheListInOneGo) {
  const bool byRebuild = GetParam();
  ASSERT_EQ(RunCount(), 36u);
  ReleaseSelection(0);
  SelectChannels(26, 26);
  // Five tenths let the fade-in finish in the rebuild case. A hundred keep it running past the end
  // of the release in the other, where its run must survive with its slot.
  ASSERT_TRUE(CallSelectionFull(byRebuild ? 5 : 100));
  DeselectChannels(26, 26);
  EXPECT_EQ(At(Ch(1)).fadeSlot, 0);
  EXPECT_EQ(At(Ch(26)).fadeSlot, 1);
  Rebuild();
  while (Load8(FadeOffset(0) + kEditorFadeKind) == kFadeOut) EditorFadesTick(1);
  if (byRebuild) {
    while (EditorFadesTick(1) != 0) {
    }
    Rebuild();
  } else {
    SelectChannels(45, 45);
    // No rebuild has run since the release ended, so it is this call, in need of a slot, that has
    // to settle the ended cells first.
    ASSERT_TRUE(CallSelectionFull(10));
    DeselectChannels(45, 45);
  }
  for (u32 c = 1; c <= 40; ++c) {
    if (Released(c)) {
      EXPECT_EQ(State(Ch(c)), 0) << c;
    }
  }
  for (u32 c = 21; c <= 25; ++c) {
    EXPECT_EQ(State(Ch(c)), kStateHeld) << c;
    EXPECT_EQ(Value(Ch(c)), 77) << c;
  }
  EXPECT_EQ(State(Ch(26)), byRebuild ? kStateHeld : kStateHeldFading);
  EXPECT_EQ(Value(Ch(41)), 50);
  const u32 list = ChannelList(kLiveEditorOffset);
  // The runs left are 21-25, 26 and 41, with channel 45 as a fourth when the new edit was made.
  ASSERT_EQ(RunCount(), byRebuild ? 3u : 4u);
  EXPECT_EQ(RunFirst(RunAt(list, 0)), Ch(21));
  EXPECT_EQ(RunLast(RunAt(list, 0)), Ch(25));
  EXPECT_EQ(RunFirst(RunAt(list, 1)), Ch(26));
  // A run carries its own copy of the value, which must agree with the cell even while channel 26
  // is still fading.
  EXPECT_EQ(LoadValueAt(RunAt(list, 1)).value, byRebuild ? 255 : At(Ch(26)).value);
  EXPECT_EQ(RunFirst(RunAt(list, 2)), Ch(41));
  if (byRebuild) {
    for (u32 c = 1; c <= 40; ++c) {
      if (Released(c)) {
        EXPECT_EQ(MixOwner(Ch(c)), 0) << c;
      }
    }
    EXPECT_EQ(MixLevel(Ch(23)), 77);
    EXPECT_EQ(MixLevel(Ch(26)), 255);
    EXPECT_EQ(MixLevel(Ch(41)), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(ByRebuildOrByTakenSlot, EditorFadesManyEndTest, ::testing::Bool());

}  // namespace
}  // namespace zn
