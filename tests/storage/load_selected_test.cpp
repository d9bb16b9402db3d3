#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"

namespace zn {
namespace {

using Bytes = std::vector<u8>;

// The stored bytes of a cue's channel list; empty for no cue.
Bytes CueChannels(u16 number) {
  const u32 cue = FindCue(number);
  if (cue == 0) return {};
  const LevelListRef list = ListOfHandle(Load32(cue + kCueChannelListField));
  return Bytes(g_Arena + list.offset, g_Arena + list.offset + list.bytes);
}

// A cue whose only level is channel 1 at the level given.
void StoreOwnCue(u16 number, u16 level) {
  const u32 image = AcquireLevelImage();
  ASSERT_NE(image, 0u);
  Store16(CellAt(image, 0), level);
  Store16(CellAt(image, 0) + kCellFlagsField, 1);
  ASSERT_TRUE(StoreCue(number, image, 1));
  ReleaseLevelImage(image);
}

class LoadSelectedTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
  }
  // Load Selected waits for ENTER after its report: the press is posted first.
  int LoadSelected(const std::string& name) {
    PostInput(kKeyEventBase + kKeyEnter, 1);
    return LoadShowFile(name, kLoadSelected);
  }
};

TEST_F(LoadSelectedTest, CuesWithoutOverwriteKeepTheirOwnAndAddTheMissingOnes) {
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  std::vector<Bytes> fromFile;
  for (u16 n = 1; n <= 6; ++n) fromFile.push_back(CueChannels(static_cast<u16>(n * 10)));
  ASSERT_EQ(SaveShowFile("C:SHOWS\\CUES.ZN"), 1);

  ClearShow(0);
  StoreOwnCue(20, 0x1111);
  StoreOwnCue(40, 0x2222);
  const Bytes own2 = CueChannels(20), own4 = CueChannels(40);
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{10, 50, 1, 0};
  ASSERT_EQ(LoadSelected("C:SHOWS\\CUES.ZN"), 1);

  EXPECT_EQ(CueChannels(20), own2);
  EXPECT_EQ(CueChannels(40), own4);
  for (u16 n : {1, 3, 5}) EXPECT_EQ(CueChannels(static_cast<u16>(n * 10)), fromFile[n - 1]) << n;
  EXPECT_FALSE(CueExists(60));  // beyond the range
  EXPECT_EQ(TableCount(kCueTableOffset), 5u);
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 13), "Load Selected");
  EXPECT_NE(ScreenRow(1, 2).find("Loading Cue 1.0-5.0 (overwrite:no)..."), std::string::npos);

  // With overwrite the file's cues replace the show's.
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{20, 20, 1, 1};
  ASSERT_EQ(LoadSelected("C:SHOWS\\CUES.ZN"), 1);
  EXPECT_EQ(CueChannels(20), fromFile[1]);
  EXPECT_EQ(CueChannels(40), own4);
}

TEST_F(LoadSelectedTest, EveryRowNoChangesOnlyTheTitleAndRevision) {
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  std::memcpy(g_Arena + kShowTitleOffset, "FILE TITLE          ", 20);
  ASSERT_EQ(SaveShowFile("C:SHOWS\\ALL.ZN"), 1);
  ClearShow(0);
  std::memcpy(g_Arena + kShowTitleOffset, "OTHER               ", 20);
  Store8(kShowTitleOffset + 21, 0x12);
  Bytes before = test::ShowMemoryImage();
  ASSERT_EQ(LoadSelected("C:SHOWS\\ALL.ZN"), 1);
  const Bytes after = test::ShowMemoryImage();
  EXPECT_EQ(std::memcmp(after.data() + kShowTitleOffset, "FILE TITLE          ", 20), 0);
  EXPECT_EQ(after[kShowTitleOffset + 21], 0x34);
  std::memcpy(before.data() + kShowTitleOffset, after.data() + kShowTitleOffset, kShowTitleSize);
  EXPECT_TRUE(before == after);
}

TEST_F(LoadSelectedTest, AFileOfFortyEightMastersLosesTheMastersAboveTwentyFour) {
  Store8(kSettingMasterCount, 48);
  ASSERT_TRUE(RecordPage(10));
  u32 page = FindPageRecord(10);
  for (u32 m : {1u, 29u}) {
    Store16(page + PageMasterEntry(m) + kPageEntryKindField, 1);
    Store16(page + PageMasterEntry(m) + kPageEntryNumberField, 50);
  }
  ASSERT_TRUE(StoreMacro(10));
  ASSERT_TRUE(InsertMacroKey(10, 0, 0x0301, 0));   // the key of master 2
  ASSERT_TRUE(InsertMacroKey(10, 1, 0x031D, 0));   // the key of master 30
  ASSERT_EQ(SaveShowFile("C:SHOWS\\M48.ZN"), 1);

  ClearShow(0);
  Store8(kSettingMasterCount, 24);
  LoadSelectedTable[kLoadPages] = LoadSelectedItem{10, 9990, 1, 1};
  LoadSelectedTable[kLoadMacros] = LoadSelectedItem{10, 9990, 1, 1};
  ASSERT_EQ(LoadSelected("C:SHOWS\\M48.ZN"), 1);
  page = FindPageRecord(10);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Load16(page + PageMasterEntry(1) + kPageEntryKindField), 1);
  for (u32 m = 24; m < kPageMasterEntries; ++m) {
    EXPECT_EQ(Load16(page + PageMasterEntry(m) + kPageEntryKindField), 0) << m;
  }
  ASSERT_TRUE(MacroExists(10));
  EXPECT_EQ(MacroKeyCount(10), 1u);
}

}  // namespace
}  // namespace zn
