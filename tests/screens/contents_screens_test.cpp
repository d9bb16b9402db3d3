// The contents screens (10-15) and the playback contents screen (3): the object's head, its
// levels page by page through the contents view, and the arrows on to the next object or
// master.
#include <cstring>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/heap.h"
#include "core/show_memory.h"
#include "engine/masters.h"
#include "engine/used_channels.h"
#include "core/screens_calls.h"
#include "screens/channel_display.h"
#include "screens/contents_view.h"
#include "screens/object_list_support.h"
#include "screens/screen_services.h"

namespace zn {
namespace {

// The tests store cues, groups, effects and macros straight into show memory, open a contents
// screen on them, press keys and read the screen back as text and colours. The object has to be
// stored before Show, as the expected cells describe what was in memory at that draw.
class ContentsScreensTest : public test::ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // 600 channels: two pages of 300.
    Store32(kChannelCountOffset, 600);
    // The count must be stored before these two calls, because the page map the tests page through
    // is made from it. With 600 channels each look spans two pages, so paging can be told apart
    // from moving on to the next object.
    BuildUsedChannelList();
    LayoutChannelRows();
    Store8(kMastersSmLevelOffset, 255);
  }
  // A cue or group with channel `channel` (1-based) at `level`.
  static void StoreLook(bool cue, u16 number, u32 channel, u8 level) {
    // The scratch image belongs to this helper and goes back when it returns. An ASSERT that fails
    // here ends only the helper, and the calling test runs on. Channels count from 1 but cells
    // from 0, so channel 305 is written to cell 304.
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.offset(), channel - 1), level);
    Store16(CellAt(image.offset(), channel - 1) + kCellFlagsField, 1);
    ASSERT_TRUE(cue ? StoreCue(number, image.offset(), 0) : StoreGroup(number, image.offset(), 0));
  }
  // The level cells of channel n (1-based) on a page of 300: "nnn" over "ll".
  static std::string LevelOf(u32 n) {
    // Each group of 20 channels takes two rows, numbers above levels, with four columns a channel.
    // Channel 305 gives at = 304 % 300 = 4, so row 5, column 17. Channel 5 gives the same cell, so
    // the caller must know which page is on screen.
    const u32 at = (n - 1) % 300;
    return Cells(4 + 2 * (at / 20) + 1, (at % 20) * 4 + 1, 2);
  }
};

TEST_F(ContentsScreensTest, ACueShowsItsLevelsPageByPageAndDownGoesOnToTheNextCue) {
  // Object numbers are kept in tenths: 10 appears as cue 1 and 20 as cue 2. Each cue holds one
  // channel, on different pages, so a single level cell shows both which cue and which page is
  // drawn.
  StoreLook(true, 10, 1, 128);
  StoreLook(true, 20, 305, 255);
  Show(kCueContentsViewScreen, 0);
  EXPECT_EQ(Cells(0, 0, 3), "Cue");
  EXPECT_EQ(Cells(1, 0, 1), "1");
  EXPECT_EQ(Cells(3, 0, 8), "Channels");
  EXPECT_EQ(LevelOf(1), "50");
  EXPECT_EQ(ScreenAttr(1, 4, 1), 0x4F) << "a channel of the cue";
  EXPECT_EQ(LevelOf(2), "  ") << "a channel the cue does not hold";
  struct Step {
    const char* key;
    const char* cue;
    u32 channel;
    const char* level;
  };
  // The steps build on each other, each starting from the cue and page the last one left, so their
  // order matters. In the second step channel 1 is blank because cue 2 holds only channel 305;
  // that is what proves its page 1 is shown.
  const Step steps[] = {
      {"DOWN", "1", 301, "  "},  // page 2 of cue 1
      {"DOWN", "2", 1, "  "},    // the last page: on to cue 2, page 1
      {"DOWN", "2", 305, "FF"},
      {"DOWN", "1", 1, "50"},    // the last cue: round to the first
      {"UP", "2", 305, "FF"},    // up on page 1: the last page of the cue before
  };
  for (const Step& s : steps) {
    TapKeys(s.key);
    EXPECT_EQ(Cells(1, 0, 1), s.cue) << s.key << " to " << s.cue;
    EXPECT_EQ(LevelOf(s.channel), s.level) << s.key << " to " << s.cue;
  }
  EXPECT_EQ(LevelImagesInUse(), 0u) << "the draw gives its scratch image back";
}

// Masters count from 0 in the calls and from 1 on screen: index 1 is M02. The group's only channel
// is on page 1, yet the first DOWN still stops at page 2, since the pages come from the channel
// layout and not from what the group holds.
TEST_F(ContentsScreensTest, AGroupMasterShowsItsGroupAndTheArrowsPassOnFromMasterToMaster) {
  StoreLook(false, 30, 2, 255);
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroupInhibit, 30));
  Show(kMasterContentsScreen, 1);
  EXPECT_EQ(Cells(0, 0, 3), "M02");
  EXPECT_EQ(Cells(0, 5, 6), "Group\x07");
  EXPECT_EQ(Cells(1, 5, 1), "3");
  EXPECT_EQ(LevelOf(2), "FF");
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 3), "M02") << "page 2 of the group";
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 3), "M03") << "past the group's last page";
  EXPECT_EQ(Cells(0, 3, 77), std::string(77, ' ')) << "an unassigned master shows its number only";
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 3), "M04") << "an unassigned master is passed at once";
  // Index 23 is the last master, so one DOWN is enough to wrap, provided this master has no
  // further page to show.
  Show(kMasterContentsScreen, 23);
  TapKeys("DOWN");
  EXPECT_EQ(Cells(0, 0, 3), "M01") << "the last master wraps to the first";
}

TEST_F(ContentsScreensTest, AnEffectMasterKeepsItsCurrentStepOnScreen) {
  constexpr u16 kSteps = 520;
  ASSERT_TRUE(StoreEffect(40, 0));
  SetEffectModeBits(40, kEffectItemKindMask, kEffectOnChannels);
  // Each step's item is its index plus 1, as 520 steps never reach the modulus of 600. The number
  // in a cell therefore tells which step it is.
  for (u32 i = 0; i < kSteps; ++i) ASSERT_TRUE(InsertEffectStep(40, i, static_cast<u16>(i % 600 + 1)));
  ASSERT_TRUE(AssignMasterEffect(0, kAssignEffectLevel, 40));
  // The run state and step index are written straight into the master, so the draw can be checked
  // at step 500 without running the effect up to it.
  Store8(MasterOffset(0) + kEffectRunStateField, kEffectRunning);
  Store16(MasterOffset(0) + kEffectStepIndexField, 500);
  Show(kMasterContentsScreen, 0);
  EXPECT_EQ(Cells(2, 0, 5), "Steps");
  EXPECT_EQ(Cells(3, 0, 3), "17 ") << "the list starts at step 16 (500 / 16 x 16 - 480)";
  // Rows 3 to 33 hold 16 steps each, five columns a step. Index 500 is 484 past the first shown
  // index, 16, which is 30 full rows and 4 cells: row 33, column 20.
  EXPECT_EQ(Cells(33, 20, 3), "501") << "the current step on row 33";
  EXPECT_EQ(ScreenAttr(1, 33, 20), 0xE0);
  EXPECT_EQ(ScreenAttr(1, 33, 25), ScreenAttr(1, 33, 30)) << "only the current step is marked";
  // Screen 13 shows the steps from the first.
  Show(kEffectContentsViewScreen, 0);
  EXPECT_EQ(Cells(0, 0, 6), "Effect");
  EXPECT_EQ(Cells(3, 0, 2), "1 ");
  EXPECT_EQ(Cells(3, 75, 2), "16");
}

TEST_F(ContentsScreensTest, AMacroShowsItsFirst248Keys) {
  ASSERT_TRUE(StoreMacro(10));
  for (u32 i = 0; i < 250; ++i) {
    // All the keys are alike, so the result does not depend on where position 1000 puts each one.
    // 250 keys are two more than the screen's 31 rows of 8 cells can hold.
    ASSERT_TRUE(InsertMacroKey(10, 1000, static_cast<u16>(kKeyEventBase + kKeyCue), kInsertPressAndRelease));
  }
  Show(kMacroContentsViewScreen, 0);
  EXPECT_EQ(Cells(2, 0, 4), "Keys");
  EXPECT_EQ(Cells(3, 0, 3), "CUE");
  EXPECT_EQ(Cells(33, 70, 3), "CUE") << "step 248 closes row 33";
  u32 shown = 0;
  for (u32 row = 3; row <= 33; ++row) {
    for (u32 column = 0; column < 80; column += 10) shown += Cells(row, column, 3) == "CUE" ? 1 : 0;
  }
  EXPECT_EQ(shown, 248u);
}


// A cue whose shapes are {targets, layers of {text, attribute code}}.
struct LayerSpec {
  // Copied without its terminator; the zeroed block supplies the end of the text, which must stay
  // inside its own layer.
  const char* text;
  u8 code;
};
struct ShapeSpec {
  // The low bits are a number counted from 0 and the high bits its kind: 0x0000 is listed as f1,
  // 0x8000 | 4 as c5, and 0x4000 | 2 as -f3.
  std::vector<u16> targets;
  std::vector<LayerSpec> layers;
};
// Writes the shape list as one heap block: a count of shapes, then for each a target count, its
// targets, a layer count and its layers. The counts and targets are 16 bits wide, hence 2 bytes
// for the list and 4 per shape besides its targets and layers. The size sum and the writing loop
// must agree, or the writes run past the block.
void StoreCueWithShapes(u16 number, const std::vector<ShapeSpec>& shapes) {
  u32 bytes = 2;
  for (const ShapeSpec& s : shapes) bytes += 4 + 2 * s.targets.size() + s.layers.size() * kShapeLayerSize;
  const BlockHandle h = HeapAlloc(kHeapControlOffset, bytes);
  u32 at = BlockAddress(h);
  std::memset(ArenaPtr(at), 0, bytes);
  Store16(at, static_cast<u16>(shapes.size()));
  at += 2;
  for (const ShapeSpec& s : shapes) {
    Store16(at, static_cast<u16>(s.targets.size()));
    for (u32 t = 0; t < s.targets.size(); ++t) Store16(at + 2 + 2 * t, s.targets[t]);
    at += 2 + 2 * static_cast<u32>(s.targets.size());
    Store16(at, static_cast<u16>(s.layers.size()));
    at += 2;
    for (const LayerSpec& l : s.layers) {
      std::memcpy(ArenaPtr(at), l.text, std::strlen(l.text));
      Store8(at + kShapeLayerCodeField, l.code);
      at += kShapeLayerSize;
    }
  }
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  Store16(CellAt(image.offset(), 0), 200);
  Store16(CellAt(image.offset(), 0) + kCellFlagsField, 1);
  // The image refers to the shapes by block handle, so the block must stay allocated until
  // StoreCue has returned.
  Store32(image.offset() + kImageShapeListField, h);
  ASSERT_TRUE(StoreCue(number, image.offset(), 0));
  HeapFree(kHeapControlOffset, h);
}

TEST_F(ContentsScreensTest, TheShapeModesListTheLayersAndTheSelectedLayersTargets) {
  std::vector<u16> many;
  for (u16 f = 0; f < 11; ++f) many.push_back(f);
  StoreCueWithShapes(10, {{{0x0000, 0x8000 | 4, 0x4000 | 2}, {{"Circle", kShapeCodePanTilt}, {"Rainbow", kShapeCodeColourMix}}},
                          {many, {{"Sweep", kShapeCodePanTilt}}}});
  StoreLook(true, 20, 1, 128);
  Show(kCueContentsViewScreen, 0);
  Contents.mode = 1;
  Show(kCueContentsViewScreen, -1);
  // Holds the index of the last layer, counted across all shapes, so three layers give 2 and a cue
  // without shapes gives -1.
  EXPECT_EQ(Contents.layers, 2);
  EXPECT_EQ(ScreenAttr(1, 3, 40), 0x7F);
  // The mark stands on the first layer of each shape, so Rainbow, the second layer of Circle's
  // shape, has none. The literal is split because a hex escape takes in the hex digits after it,
  // and the 0 would become part of the character.
  EXPECT_EQ(Cells(4, 0, 23), "\x10" "0 Circle       PanTil ");
  EXPECT_EQ(Cells(5, 0, 23), " 1 Rainbow      ColMix ");
  EXPECT_EQ(Cells(6, 0, 23), "\x10" "2 Sweep        PanTil ");
  EXPECT_EQ(Cells(7, 0, 23), std::string(23, ' '));
  const std::string games = Cells(3, 0, 80);
  struct Case {
    i16 field;
    u32 targetRow;  // the selected layer's row
    std::vector<std::pair<u32, std::string>> targets;  // {row * 100 + column, word}
  };
  const Case cases[] = {
      {0, 4, {{425, " f1"}, {431, " c5"}, {437, "-f3"}, {443, "   "}}},
      {1, 5, {{425, " f1"}, {437, "-f3"}}},
      {2, 6, {{425, " f1"}, {473, " f9"}, {479, " "}, {525, " f10"}, {531, " f11"}, {537, "   "}}},
      {9, 6, {{425, " f1"}, {531, " f11"}}},  // pulled down to the last layer
  };
  Contents.mode = 2;
  for (const Case& c : cases) {
    Contents.field = c.field;
    Show(kCueContentsViewScreen, -1);
    EXPECT_NE(Cells(3, 0, 80), games) << "the targets header";
    EXPECT_EQ(Cells(4, 0, 23), "\x10" "0 Circle       PanTil ") << c.field;
    EXPECT_EQ(ScreenAttr(1, 30, 0), 0x7F);
    EXPECT_EQ(ScreenAttr(1, 30, 23), 0x7F);
    for (u32 row = 4; row <= 6; ++row) {
      // Compares two truths, so it fails both when the selected row lacks the colour and when
      // another row has it.
      EXPECT_EQ(ScreenAttr(1, row, 22) == 0xE0, row == c.targetRow) << c.field << " row " << row;
    }
    for (const auto& [at, word] : c.targets) {
      EXPECT_EQ(Cells(at / 100, at % 100, static_cast<u32>(word.size())), word) << c.field << " at " << at;
    }
  }
  TapKeys("DOWN");  // field 9 is past the last layer: on to the next cue
  EXPECT_EQ(Cells(1, 0, 1), "2");
  EXPECT_EQ(Cells(4, 0, 9), "No Shapes");
  EXPECT_EQ(Contents.layers, -1);
  TapKeys("EXIT");
  EXPECT_EQ(Contents.mode, 0);
  EXPECT_EQ(Cells(3, 0, 8), "Channels");
}

}  // namespace
}  // namespace zn
