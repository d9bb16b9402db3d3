// The scratch memories as the operator fills and reads them: each new selection keeps the
// last one, RST keeps the Editor, re-recording a cue keeps its old look, and RESCUE calls
// them back. An empty Editor is never kept.
#include <string>

#include "command_test_support.h"
#include "core/cues.h"
#include "core/heap.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "engine/scratch.h"
#include "support/stored_lists.h"
#include "support/stored_looks.h"

namespace zn {
namespace {

class ScratchMemoriesTest : public test::CommandFixture {
 protected:
  void Keys(const std::string& keys) {
    // Space-separated key names.
    size_t at = 0;
    while (at < keys.size()) {
      const size_t end = keys.find(' ', at);
      const std::string key = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
      TapKey(key.c_str());
      RunUntilIdle();
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  // Channel n selected at 50 %, as a command of its own.
  void SelectAtHalf(u32 n) { Keys("CHANNEL " + std::to_string(n) + " @ 5 0"); }
  // The first channel a scratch memory's channel list holds (1-based), 0 for none.
  static u32 FirstChannel(u32 number) {
    const u32 memory = FindScratchMemory(number);
    if (memory == 0) return 0;
    const auto words = test::StoredListWords(Load32(memory + kScratchChannelListField));
    return words.empty() || words[0] == 0xFFFF ? 0 : (words[0] & 0x3FFF) + 1u;
  }
};

TEST_F(ScratchMemoriesTest, SixNewSelectionsKeepTheLastFiveAndFreeTheOldest) {
  SelectAtHalf(1);
  EXPECT_EQ(FindScratchMemory(10), 0u) << "the empty Editor before it is not kept";
  BlockHandle first = 0;
  for (u32 n = 2; n <= 7; ++n) {
    SelectAtHalf(n);
    if (n == 2) first = Load32(FindScratchMemory(10) + kScratchChannelListField);
    if (n == 3) {
      EXPECT_EQ(FindScratchMemory(12), 0u) << "two stored";
    }
  }
  // Selections 1..6 were pushed: 10 the newest, 14 the oldest kept.
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(FirstChannel(10 + k), 6 - k) << k;
  EXPECT_EQ(Load16(FindScratchMemory(10) + kScratchSourceField), 20010);
  EXPECT_FALSE(IsLiveBlock(kHeapControlOffset, first));
  for (u32 number : {9u, 15u, 25u, 35u, 40u}) EXPECT_EQ(FindScratchMemory(number), 0u) << number;
  // RESCUE 1 3 ENTER selects what scratch selection 13 held.
  Keys("RESCUE 1 3 ENTER");
  EXPECT_EQ(test::SelectedChannels(), "3");
}

TEST_F(ScratchMemoriesTest, RstKeepsTheEditorButAnEmptyEditorPushesNothing) {
  Keys("RST");
  EXPECT_EQ(FindScratchMemory(20), 0u);
  SelectAtHalf(3);
  Keys("RST");
  EXPECT_EQ(FirstChannel(20), 3u);
  Keys("RST");
  EXPECT_EQ(FindScratchMemory(21), 0u) << "the cleared Editor is not pushed";
  Keys("RESCUE 2 0 ENTER");
  EXPECT_EQ(test::SelectedChannels(), "3");
}

TEST_F(ScratchMemoriesTest, ReRecordingACueKeepsItsOldLookUnderItsNumber) {
  SelectAtHalf(5);
  Keys("CUE 4 REC");
  Keys("RST RST");
  SelectAtHalf(6);
  Keys("CUE 4 REC");
  EXPECT_EQ(FindScratchMemory(30), 0u) << "not before the question is answered";
  Keys("REC");
  ASSERT_NE(FindScratchMemory(30), 0u);
  EXPECT_EQ(Load16(FindScratchMemory(30) + kScratchSourceField), 40);
  EXPECT_EQ(FirstChannel(30), 5u);
}

TEST_F(ScratchMemoriesTest, DeletingADimPaletteTurnsScratchReferencesIntoLevels) {
  const u16 dim = MakePaletteId(kPaletteFamilyDim, 10);
  test::StoreDimPalette(dim, 1, 77);
  {
    // A look of channel 2 by reference to the palette, kept as a selection.
    test::OneCellImage image(1, dim, kCellPaletteRef);
    StoreScratchMemory(10, image.offset(), 20010);
  }
  const BlockHandle list = Load32(FindScratchMemory(10) + kScratchChannelListField);
  ASSERT_TRUE(ListRefersToPalette(list, dim));
  DeletePalettes(dim, dim);
  EXPECT_FALSE(ListRefersToPalette(list, dim));
  EXPECT_EQ(test::StoredListWords(list), (std::vector<u16>{1, 77, 0xFFFF}));
}

}  // namespace
}  // namespace zn
