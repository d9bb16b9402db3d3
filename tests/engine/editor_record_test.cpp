// Record content: the level image each record mode builds from the Editor, the palettes
// changed by hand, and their write-back into the stored palette.
#include <map>
#include <vector>

#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "editor_test_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::EditorFixture;
using test::TypeSpec;
using Cells = std::map<u32, std::pair<u16, u16>>;  // cell -> {value, flags}

constexpr u32 kHeap = kHeapControlOffset;
constexpr u16 Dim(u16 n) { return MakePaletteId(kPaletteFamilyDim, n); }
constexpr u16 Pos(u16 n) { return MakePaletteId(kPaletteFamilyPos, n); }

class EditorRecordTest : public EditorFixture {
 protected:
  // Every written cell of an image below `end`.
  static Cells Written(u32 image, u32 end) {
    Cells out;
    for (u32 c = 0; c < end; ++c) {
      const u16 flags = Load16(CellAt(image, c) + kCellFlagsField);
      if (flags != 0) out[c] = {Load16(CellAt(image, c)), flags};
    }
    return out;
  }
  static u32 End() { return ChannelCount() + FixturePatchInfo.fixtureCount * 64; }
  static BlockHandle NewList(const std::vector<u16>& words) {
    const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(words.size() * 2));
    for (u32 i = 0; i < words.size(); ++i) Store16(BlockAddress(h) + i * 2, words[i]);
    return h;
  }
  static Cells Record(u8 mode, u32 end) { return Written(BuildEditorLevelImage(mode, 0), end); }

  // A stored palette from channel and attribute cells (attribute cells by fixture index).
  static bool StoreLevels(u16 id, const Cells& channels, const Cells& attributes) {
    ScratchLevelImage image;
    for (const auto& [c, v] : channels) {
      Store16(CellAt(image.offset(), c), v.first);
      Store16(CellAt(image.offset(), c) + 2, v.second);
    }
    for (const auto& [i, v] : attributes) {
      Store16(CellAt(image.offset(), ChannelCount() + i), v.first);
      Store16(CellAt(image.offset(), ChannelCount() + i) + 2, v.second);
    }
    return StorePalette(id, image.offset());
  }
  static std::vector<u16> Changed() {
    u16 list[100];
    const u32 n = CollectChangedPalettes(list, 100);
    return {list, list + n};
  }
};

// One Editor, every look mode: which states each mode records and how.
TEST_F(EditorRecordTest, LookModesRecordTheirStatesBlindOrLive) {
  for (const u8 blind : {0, 1}) {
    SCOPED_TRACE(blind ? "blind" : "live");
    SetBlind(blind);
    ClearEditor(1);
    SelectChannels(4, 4);
    SetSelectionLevel(50 * 256);
    ReleaseSelection(0);  // live: releasing (2); Blind: gone at once
    SelectChannels(2, 2);
    SetSelectionLevel(100 * 256);
    DeselectChannels(2, 2);  // held (4)
    SelectChannels(1, 1);
    SetSelectionLevel(200 * 256);
    SelectChannels(3, 3);  // selected without value (1)
    SelectFixtures(1, 1);  // a head with no values
    SelectFixtures(11, 11);  // a scan: no dimmer
    ASSERT_EQ(State(Ch(3)), 1);
    ASSERT_EQ(State(Ch(4)), blind ? 0 : 2);

    const u32 end = End();
    const Cells valued = {{Ch(1), {200, 1}}, {Ch(2), {100, 1}}};
    EXPECT_EQ(Record(kRecordCue, end), valued);
    EXPECT_EQ(Record(kRecordModify, end), valued);
    EXPECT_EQ(Record(kRecordSelected, end), (Cells{{Ch(1), {200, 1}}}));
    Cells group = valued;
    group[Ch(3)] = {255, 1};
    group[Fx(1, 0)] = {kIntensityTop, 1};
    group[Fx(11, 0)] = {0xFFFF, 1};
    EXPECT_EQ(Record(kRecordGroup, end), group);
  }
  SetBlind(0);
}

// Palette references stay references until edited by hand; parts and part 15 by mode.
TEST_F(EditorRecordTest, PaletteReferencesAndPartsFollowTheModes) {
  ASSERT_TRUE(StoreLevels(Dim(50), {{Ch(1), {180, 1}}, {Ch(2), {180, 1}}}, {}));
  SetBlind(1);
  SelectChannels(1, 2);
  ApplyStoredPalette(Dim(50), 0);
  EXPECT_EQ(Record(kRecordCue, ChannelCount()),
            (Cells{{Ch(1), {Dim(50), 0x8001}}, {Ch(2), {Dim(50), 0x8001}}}));
  EXPECT_TRUE(Changed().empty());
  // A hand edit of one channel records it as its level and offers the palette once.
  DeselectChannels(2, 2);
  SetSelectionLevel(90 * 256);
  EXPECT_EQ(Record(kRecordCue, ChannelCount()),
            (Cells{{Ch(1), {90, 1}}, {Ch(2), {Dim(50), 0x8001}}}));
  EXPECT_EQ(Changed(), (std::vector<u16>{Dim(50)}));

  // Part codes go into the flags; part 15 only survives in the MODIFY mode.
  CallLevelList(NewList({4, 10, 0xFFFF}), 0, 0x0300, 0);
  CallLevelList(NewList({5, 10, 0xFFFF}), 0, 0x0F00, 0);
  EXPECT_EQ(Record(kRecordCue, ChannelCount()).at(Ch(5)), (std::pair<u16, u16>{10, 0x0301}));
  EXPECT_EQ(Record(kRecordCue, ChannelCount()).at(Ch(6)), (std::pair<u16, u16>{10, 1}));
  EXPECT_EQ(Record(kRecordModify, ChannelCount()).at(Ch(6)), (std::pair<u16, u16>{10, 0x0F01}));
  SetBlind(0);
}

// Attribute 0 is the dimmer only where the type has one.
TEST_F(EditorRecordTest, AttributeZeroOfATypeWithoutDimmerIsLeftOutButInTheGroupMode) {
  UnpackEditorLists();
  SetEditorValue(Fx(11, 0), 77, 0);  // a scan's attribute 0, as a damaged cue could give
  SetEditorValue(Fx(1, 0), 0x4000, 0);
  PackEditorLists();
  const u32 end = End();
  EXPECT_EQ(Record(kRecordCue, end), (Cells{{Fx(1, 0), {0x4000, 1}}}));
  EXPECT_EQ(Record(kRecordGroup, end), (Cells{{Fx(1, 0), {0x4000, 1}}, {Fx(11, 0), {77, 1}}}));
}

// The palette modes: POS per fixture at the output, the per-type modes per type slot.
TEST_F(EditorRecordTest, PaletteModesTakeOutputLevelsPerFixtureOrPerType) {
  // The heads' parameters tied to their palette families.
  TypeSpec head = Head();
  head.params[1].group = head.params[2].group = 1;
  head.params[3].group = 2;
  Load(0, head);
  const u8 pan = 1;
  const u8 colour = AttributeOf(47);
  SelectFixtures(2, 3);
  SetSelectedAttribute(pan, 0x1234);
  Rebuild();
  const Cells pos = Record(kRecordPos, End());
  EXPECT_EQ(pos.at(Fx(2, pan)).first, 0x1234);
  EXPECT_EQ(pos.at(Fx(3, pan)).first, 0x1234);
  EXPECT_EQ(pos.count(Fx(1, pan)), 0u);
  EXPECT_EQ(pos.count(Fx(2, colour)), 0u);

  // Two selected heads: the first one's colour is the type's.
  DeselectFixtures(3, 3);
  SetSelectedAttribute(colour, 1500);
  SelectFixtures(3, 3);
  DeselectFixtures(2, 2);
  SetSelectedAttribute(colour, 2500);
  SelectFixtures(2, 2);
  Rebuild();
  const Cells col = Record(kRecordCol, End());
  EXPECT_EQ(col, (Cells{{ChannelCount() + 0 * 64 + colour, {1500, 1}}}));
}

TEST_F(EditorRecordTest, UpdatingAPaletteWritesBackHandEditsOrKeepsThemWhenMemoryRunsOut) {
  ASSERT_TRUE(StoreLevels(Dim(50), {{Ch(1), {180, 1}}, {Ch(2), {180, 1}}, {Ch(3), {180, 1}}}, {}));
  ASSERT_TRUE(StoreLevels(Pos(10), {}, [] {
    Cells c;
    for (u32 f = 0; f < 10; ++f) c[f * 64 + 1] = {0x2000, 1};
    return c;
  }()));
  SetBlind(1);
  SelectChannels(1, 3);
  ApplyStoredPalette(Dim(50), 0);
  SelectFixtures(1, 10);
  ApplyStoredPalette(Pos(10), 0);
  DeselectChannels(1, 1);
  DeselectChannels(3, 3);
  SetSelectionLevel(60 * 256);  // channel 2 by hand
  SetSelectedAttribute(1, 0x3000);  // pan of all ten heads by hand
  EXPECT_EQ(Changed(), (std::vector<u16>{Dim(50), Pos(10)}));

  // With the heap full the palette stays, and so do the hand edits and their marks.
  const BlockHandle filler = HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize);
  ASSERT_NE(filler, 0u);
  EXPECT_FALSE(UpdatePaletteFromEditor(Dim(50)));
  HeapFree(kHeap, filler);
  EXPECT_EQ(PaletteChannelLevel(Dim(50), Ch(2)), 180);
  EXPECT_EQ(Value(Ch(2)), 60);
  EXPECT_EQ(Changed(), (std::vector<u16>{Dim(50), Pos(10)}));
  EXPECT_EQ(g_Messages.current, kMsgOutOfShowMemory);

  ASSERT_TRUE(UpdatePaletteFromEditor(Dim(50)));
  EXPECT_EQ(PaletteChannelLevel(Dim(50), Ch(1)), 180);
  EXPECT_EQ(PaletteChannelLevel(Dim(50), Ch(2)), 60);
  EXPECT_EQ(At(Ch(2)).palette, Dim(50));
  EXPECT_EQ(Changed(), (std::vector<u16>{Pos(10)}));
  ASSERT_TRUE(UpdatePaletteFromEditor(Pos(10)));
  for (u32 f = 0; f < 10; ++f) EXPECT_EQ(PaletteAttributeLevel(Pos(10), f * 64 + 1), 0x3000) << f;
  EXPECT_TRUE(Changed().empty());
  // Recorded now, they are references again.
  EXPECT_EQ(Record(kRecordCue, ChannelCount()).at(Ch(2)), (std::pair<u16, u16>{Dim(50), 0x8001}));
  SetBlind(0);
}

}  // namespace
}  // namespace zn
