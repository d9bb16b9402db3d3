// Screen 56 (setup item 50) as the operator works it: the master and channel counts typed
// and confirmed, refused values, a declined question, and the mouse on the rows.
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/messages.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/text_screen.h"
#include "setup/setup_pattern.h"
#include "support/hardware_screens_fixture.h"

namespace zn {
namespace {

// Drives the configuration screen with typed counts and mouse clicks, then checks the stored
// counts, the screen rows, the group records and the output frame. Each test starts with item 50
// open. A valid count is applied only after its question is answered, so a test first queues the
// answer with AnswerWith and then types the value. The queued step records the frame, the counts
// and the message line in the fixture's fields before it sends its key.
class ConsoleConfigTest : public test::HardwareScreensTest {
 protected:
  void SetUp() override {
    HardwareScreensTest::SetUp();
    OpenItem("50");
    ASSERT_EQ(CurrentScreen(), kConsoleConfigScreen);
  }
  // The question's wait: the frame and the message line seen while it is up, then the
  // answer key.
  void AnswerWith(u8 key) {
    // Must be called before the value is typed: the question waits inside the typing call, so the
    // test gets control back only after the answer. The captures come before the key, so they show
    // the state the answer has not yet touched.
    RunScript({[this, key] {
      frameDuringQuestion.assign(GetDmxOutputFrame(), GetDmxOutputFrame() + 1024);
      countsDuringQuestion = {ChannelCount(), MasterCount()};
      questionLine = ScreenRow(1, 35);
      TapInWait(key);
    }});
  }
  static bool GroupStored(u16 key) { return FindRecord(kGroupTableOffset, kFindExact, key) != 0; }
  std::vector<u8> frameDuringQuestion;
  std::vector<u32> countsDuringQuestion;
  std::string questionLine;
};

TEST_F(ConsoleConfigTest, ScreenShowsTheCountsTheirHintsAndTheWarning) {
  EXPECT_NE(ScreenRow(1, 0).find("Console Configuration"), std::string::npos);
  EXPECT_EQ(ScreenRow(1, 4).substr(4, std::strlen(MessageText(700))), MessageText(700));
  EXPECT_EQ(ScreenRow(1, 6).substr(1, 33), "Masters Number.....24    (24, 48)");
  EXPECT_EQ(ScreenRow(1, 7).substr(1, 46), "Channels Number....100   (0, 20, 40, ... 2000)");
  // Channels and attributes share 1024 here: 1024 - 100 = 924, and after the change below 1024 -
  // 1020 = 4.
  EXPECT_EQ(ScreenRow(1, 8).substr(1, 30), "Attributes Number..924   (Max)");
  const u8 hint = ScreenAttr(1, 6, 30);
  EXPECT_EQ(hint, 0xF7);
  EXPECT_EQ(ScreenAttr(1, 8, 20), hint) << "the fixed value is dimmed with its hint";
  EXPECT_NE(ScreenAttr(1, 7, 20), hint);
  EXPECT_EQ(ScreenAttr(1, 4, 0), 0xFC);
}

TEST_F(ConsoleConfigTest, ConfirmedCountsEmptyTheShowAndTheFrameHoldsUntilTheAnswer) {
  ChannelOneAtFull();
  ASSERT_EQ(GetDmxOutputFrame()[0], 255);
  // Group 10 stands for the show's contents; its record must be gone once the new count is
  // confirmed.
  ASSERT_NE(InsertRecord(kGroupTableOffset, 10), 0u);
  const std::vector<u8> before(GetDmxOutputFrame(), GetDmxOutputFrame() + 1024);

  Keys("DOWN");
  AnswerWith(kKeyEnter);
  TypeValue("1001");
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(questionLine.rfind(MessageText(301), 0), 0u);
  EXPECT_EQ(frameDuringQuestion, before) << "nothing changes while the question is up";
  EXPECT_EQ(countsDuringQuestion, (std::vector<u32>{100, 24}));
  EXPECT_EQ(ChannelCount(), 1020u);
  EXPECT_FALSE(GroupStored(10)) << "the show is emptied";
  // Two ticks pass first, so the frame read next has been rebuilt from the emptied show.
  AdvanceTicks(2);
  EXPECT_EQ(GetDmxOutputFrame()[0], 0);
  EXPECT_EQ(ScreenRow(1, 8).substr(1, 23), "Attributes Number..4   ");
  EXPECT_EQ(SetupCursor.row, 1);

  Keys("UP");
  AnswerWith(kKeyEnter);
  TypeValue("48");
  EXPECT_EQ(MasterCount(), 48);
  EXPECT_EQ(ScreenRow(1, 6).substr(1, 23), "Masters Number.....48  ");

  // Rounded up to the next multiple of 20; the same value confirmed empties the show again.
  const struct {
    const char* typed;
    u32 channels;
  } rounding[] = {{"1", 20}, {"1980", 1980}, {"1999", 2000}, {"2000", 2000}, {"0", 0}};
  Keys("DOWN");
  for (const auto& r : rounding) {
    // The confirmation in the pass before removed the group, so each pass stores it again. The
    // second 2000 in a row shows that way that an unchanged count empties the show too.
    ASSERT_NE(InsertRecord(kGroupTableOffset, 11), 0u);
    AnswerWith(kKeyEnter);
    TypeValue(r.typed);
    EXPECT_EQ(ChannelCount(), r.channels) << r.typed;
    EXPECT_FALSE(GroupStored(11)) << r.typed;
  }
  EXPECT_EQ(ScreenRow(1, 8).substr(1, 24), "Attributes Number..1024 ");
}

TEST_F(ConsoleConfigTest, RefusedAndDeclinedValuesLeaveTheShowAlone) {
  ASSERT_NE(InsertRecord(kGroupTableOffset, 10), 0u);
  // Row 0 takes 24 or 48, and neither row takes a decimal point: 24.0 is refused although it
  // equals 24.
  const struct {
    i16 row;
    const char* typed;
    u16 message;
  } refused[] = {{0, "36", 140}, {0, "24.5", 140}, {0, "24.0", 140}, {1, "100.5", 102},
                 {1, "2000.5", 102}};
  for (const auto& r : refused) {
    while (SetupCursor.row != r.row) Keys("DOWN");
    // Without this, the message left by the case before could satisfy the check below.
    ClearMessageLine();
    TypeValue(r.typed);
    EXPECT_EQ(ScreenRow(1, 35).rfind(MessageText(r.message), 0), 0u) << r.typed;
    EXPECT_EQ(SetupCursor.row, r.row) << r.typed;
  }
  EXPECT_EQ(ChannelCount(), 100u);
  EXPECT_EQ(MasterCount(), 24);

  // Any key but ENTER declines: the old count stays and so does the show. (A digit that
  // would pass 2000 starts a new number: "2001" is typed as 1.)
  AnswerWith(kKeyExit);
  TypeValue("2001");
  // A finished script proves that the question came up. A value refused outright would leave the
  // old count standing too. Confirmed, the typed 1 would have given 20 channels.
  ASSERT_TRUE(ScriptDone());
  EXPECT_EQ(ChannelCount(), 100u);
  EXPECT_TRUE(GroupStored(10));
  EXPECT_EQ(CurrentScreen(), kConsoleConfigScreen);
  EXPECT_EQ(SetupCursor.row, 1);
}

TEST_F(ConsoleConfigTest, ClicksPickTheRowByTheMouseRow) {
  // Rows 6 and 7 hold the two counts; a click below them picks the last row and one above them the
  // first. The order makes every click move the cursor, so an ignored click fails.
  const struct {
    u8 row;
    i16 cursor;
  } clicks[] = {{7, 1}, {6, 0}, {30, 1}, {0, 0}};
  for (const auto& c : clicks) {
    Click(10, c.row);
    EXPECT_EQ(SetupCursor.row, c.cursor) << int{c.row};
  }
  EXPECT_EQ(CurrentScreen(), kConsoleConfigScreen);
  Keys("EXIT");
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
}

}  // namespace
}  // namespace zn
