/*
 * Dispatches console events by hand and checks the result in two places: the events waiting in a
 * queue, or the characters and attributes on the text screens. An update event is followed to the
 * redraw bits it posts, and a redraw event to the rows it paints. The tests share global state,
 * such as settings, stores, the screen table and the queues, so a screen is opened and its own
 * redraw run to the end before the event under test is sent.
 */
#include "ui/redraw.h"

#include <string>
#include <vector>

#include "console/dispatcher.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/macros.h"
#include "core/pages.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Kept outside the fixture because RecordDraw is a plain function and has no test object to write
// to. SetUp empties it, so calls from an earlier test are not counted.
std::vector<u8> g_drawBits;
void RecordDraw(u8 bits) { g_drawBits.push_back(bits); }

class RedrawTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    g_drawBits.clear();
    // Stored after the base SetUp, so these values hold when a test starts. The update test
    // overwrites the monitor count for each case.
    Store8(kSettingMonitorCount, 1);
    Store8(kSettingBaseScreens, 1);
  }
  // Opens a screen and lets its own redraw run, so only what a test posts is pending.
  // The editors of one object open on object 1, which the tests store.
  void Open(u8 screen) {
    // The 10 is the same value the update test hands to StoreEffect, StoreMacro and RecordPage, so
    // an editor opens on an object that exists. Other screens get 0.
    const bool editor =
        screen == kEffectStepsScreen || screen == kPageEditScreen || screen == kMacroKeysScreen;
    SetScreen(screen, editor ? 10 : 0);
    RunUntilIdle();
  }
  // What the update posted: the pending redraw bits (0 none) and whether the bank lines
  // were asked for.
  struct Posted {
    u8 bits = 0;
    bool bankLines = false;
  };
  // Empties the redraw queue without dispatching, so nothing is painted. Bits of several redraw
  // events are merged: 0x80 and 0x40 would come back as 0xc0, so a test does not depend on how
  // many events carried them.
  static Posted TakePosted() {
    Posted p;
    Event e;
    while (TakeEvent(RedrawQueue, e)) {
      if (e.code == kRedrawEvent) p.bits |= e.value;
      if (e.code == kBankRedrawEvent) p.bankLines = true;
    }
    return p;
  }
  // Screens are counted from 1 here, as in ScreenRow and ScreenAttr, while SetTextChar and
  // SetTextAttr count from 0, hence the minus one. Passing 0 would wrap to 255.
  static void FillScreen(u8 textScreen, char c, u8 attr) {
    for (u32 cell = 0; cell < kTextShownCells; ++cell) {
      SetTextChar(static_cast<u8>(textScreen - 1), cell, static_cast<u8>(c));
      SetTextAttr(static_cast<u8>(textScreen - 1), cell, attr);
    }
  }
};

// One update event, the screen and monitor count it meets, and what must be posted in answer.
struct UpdateCase {
  u16 code;
  u8 screen;
  u8 monitors;
  u8 bits;
  bool bankLines;
};

// The same event can ask for different work depending on the monitors. On screen 17, 0x0c02 posts
// 0xff with one monitor but only 0x14 with two; on screen 5, 0x0c00 posts no bits with one and
// 0x80 with two, while the bank lines are requested both times.
TEST_F(RedrawTest, UpdatesBecomeTheRedrawBitsOfWhatIsOnScreen) {
  const UpdateCase cases[] = {
      {0x0c00, 0, 1, 0x80, true},   {0x0c00, 4, 1, 0xff, true},   {0x0c00, 5, 1, 0x00, true},
      {0x0c00, 5, 2, 0x80, true},   {0x0c01, 28, 1, 0xff, true},  {0x0c01, 1, 1, 0x40, true},
      {0x0c02, 0, 1, 0x14, false},  {0x0c02, 17, 1, 0xff, false}, {0x0c02, 17, 2, 0x14, false},
      {0x0c02, 8, 1, 0x00, false},  {0x0c03, 18, 1, 0xff, true},  {0x0c04, 22, 1, 0xff, false},
      {0x0c04, 0, 1, 0x00, false},  {0x0c05, 23, 1, 0xff, false}, {0x0c06, 25, 1, 0xff, true},
      {0x0c07, 0, 1, 0x20, false},  {0x0c07, 1, 1, 0x00, false},  {0x0c07, 24, 1, 0xff, false},
      {0x0c08, 1, 1, 0x10, false},  {0x0c08, 29, 1, 0xff, false}, {0x0c09, 1, 1, 0x04, false},
      {0x0c09, 42, 1, 0xff, false}, {0x0c0a, 33, 1, 0xff, false}, {0x0c0a, 48, 1, 0xff, false},
      {0x0c0a, 0, 1, 0x00, false},  {0x0c0b, 0, 1, 0xc0, true},   {0x0c0b, 29, 1, 0xff, true},
      {0x0c0c, 0, 1, 0x80, false},  {0x0c0c, 5, 1, 0x00, false},
  };
  InitEffects();
  InitPages();
  InitMacros(0);
  ASSERT_TRUE(StoreEffect(10, 0));
  ASSERT_TRUE(StoreMacro(10));
  ASSERT_TRUE(RecordPage(10));
  for (const UpdateCase& c : cases) {
    // Set before the screen is opened, so the opening redraw and the update both see this case's
    // count.
    Store8(kSettingMonitorCount, c.monitors);
    Open(c.screen);
    DispatchEvent(c.code, 0);
    // Taking the events also leaves the redraw queue empty, so they cannot leak into the next
    // case.
    const Posted p = TakePosted();
    EXPECT_EQ(p.bits, c.bits) << std::hex << c.code << " on screen " << std::dec << int{c.screen}
                              << " with " << int{c.monitors} << " monitors";
    EXPECT_EQ(p.bankLines, c.bankLines) << std::hex << c.code;
  }
}

// Shows that closing holes is a chain: an event that finds a hole closes one and posts the next
// event, and one that finds none ends the chain. Two holes would go 2, 1, 0 and take three events.
TEST_F(RedrawTest, MemoryEventClosesOneHolePerEvent) {
  BlockHandle blocks[6];
  for (BlockHandle& b : blocks) b = HeapAlloc(kHeapControlOffset, 32);
  HeapFree(kHeapControlOffset, blocks[0]);
  HeapFree(kHeapControlOffset, blocks[2]);
  HeapFree(kHeapControlOffset, blocks[4]);
  RunUntilIdle();  // the frees' own memory events close the holes one by one
  EXPECT_EQ(HeapHoleCount(kHeapControlOffset), 0u);

  for (int i : {1, 3}) HeapFree(kHeapControlOffset, blocks[i]);
  Event e;
  // Throws away the events posted by the two frees without dispatching them, so the holes stay
  // open and the chain starts from the single event posted below.
  while (TakeEvent(MemoryQueue, e)) {
  }
  const u32 holes = HeapHoleCount(kHeapControlOffset);
  // With no holes the count of events would still match at 1 and the test would prove nothing.
  ASSERT_GT(holes, 0u);
  PostEventSet(MemoryQueue, kMemoryEvent, 0);
  u32 events = 0;
  while (TakeEvent(MemoryQueue, e)) {
    const u32 before = HeapHoleCount(kHeapControlOffset);
    DispatchEvent(e);
    ++events;
    // The last event starts with no holes, where before - 1 would wrap around as an unsigned
    // number.
    if (before > 0) {
      EXPECT_EQ(HeapHoleCount(kHeapControlOffset), before - 1);
    }
  }
  EXPECT_EQ(events, holes + 1);  // the last finds none and posts no further event
}

// The fill of 'x' marks cells nobody has written since, so an untouched row still reads as 80 of
// them. Screens 3 and 4 are compared with screen 2 to show that they carry the same rows.
TEST_F(RedrawTest, StatusRedrawOnAListScreenLeavesMonitorOneAlone) {
  Open(11);
  FillScreen(1, 'x', 0x12);
  FillScreen(2, 'x', 0x12);
  DispatchEvent(kRedrawEvent, kRedrawStatus);
  EXPECT_EQ(ScreenRow(1, 0), std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(1, 34), std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(2, 0).substr(7, 2), "GM");
  EXPECT_EQ(ScreenRow(3, 0), ScreenRow(2, 0));
  EXPECT_EQ(ScreenRow(4, 2), ScreenRow(2, 2));
  EXPECT_EQ(ScreenRow(2, 3), std::string(80, 'x'));  // below the bank rows: untouched
}

TEST_F(RedrawTest, StatusLineLaysOutItsFields) {
  Open(0);
  GrandMasterLevel = 255;
  DispatchEvent(kRedrawEvent, kRedrawStatus);
  const std::string row = ScreenRow(2, 0);
  EXPECT_EQ(row.substr(7, 6), "GM 100");
  EXPECT_EQ(row.substr(14, 2), "BO");
  EXPECT_EQ(row.substr(25, 5), "Stage");
  EXPECT_EQ(row[31], 'Q');
  EXPECT_EQ(row[69], '%');
  EXPECT_EQ(row[74], ':');
  EXPECT_EQ(row[77], ':');
  EXPECT_EQ(ScreenAttr(2, 0, 7), BandAttr());  // the GM at 100 % is not highlighted
  // On a base screen the status line is also row 0 of monitor 1.
  EXPECT_EQ(ScreenRow(1, 0), row);

  // The level runs to 255 for 100 %, so 128 is below full and turns the GM field to the highlight.
  // These are plain assignments, so the row is checked only after another status redraw is
  // dispatched.
  GrandMasterLevel = 128;
  MacroRecording = 10;
  DispatchEvent(kRedrawEvent, kRedrawStatus);
  EXPECT_EQ(ScreenAttr(2, 0, 7), kAttrHighlight);
  EXPECT_EQ(ScreenRow(2, 0).substr(52, 6), "RecMac");
  EXPECT_EQ(ScreenAttr(2, 0, 52), kAttrHighlight);
}

TEST_F(RedrawTest, CommandLineBandIsRow34) {
  Open(5);
  DispatchEvent(kRedrawEvent, kRedrawCommandBand);
  const std::string row = ScreenRow(1, 34);
  EXPECT_EQ(row.substr(0, 2), "  ");  // in no session of consoles
  // Seven letters and the prompt glyph make the eight characters at columns 2 to 9.
  EXPECT_EQ(row.substr(2, 8), std::string("channel") + static_cast<char>(kGlyphPrompt));
  for (u32 column = 0; column < 80; ++column) EXPECT_EQ(ScreenAttr(1, 34, column), BandAttr());
}

TEST_F(RedrawTest, MessageLineShowsTheMessageAndBlinksWithTheBeeps) {
  Open(5);
  ShowMessage(kMsgOutOfShowMemory);
  RunUntilIdle();
  std::string expected = MessageText(kMsgOutOfShowMemory);
  // ScreenRow gives all 80 columns, so the text is padded with spaces to compare the full row.
  expected.resize(80, ' ');
  EXPECT_EQ(ScreenRow(1, 35), expected);
  EXPECT_EQ(ScreenAttr(1, 35, 0), kAttrHighlight);  // the first beep sounds
  std::vector<u8> attrs;
  // The reading above is the first tick of the first beep, so the list opens with just one more
  // highlighted tick. The second beep starts at tick 4 and the third at tick 8; twelve ticks reach
  // past 10, where another dark pair would begin.
  for (int tick = 0; tick < 12; ++tick) {
    AdvanceTicks(1);
    attrs.push_back(ScreenAttr(1, 35, 0));
  }
  // Two ticks on, two off: three beeps, then the message stays highlighted.
  const u8 off = BodyAttr();
  const u8 on = kAttrHighlight;
  EXPECT_EQ(attrs, (std::vector<u8>{on, off, off, on, on, off, off, on, on, on, on, on}));
}

TEST_F(RedrawTest, BaseScreenBottomLineTellsWhoHasControl) {
  Open(0);
  DispatchEvent(kRedrawEvent, kRedrawMessageLine);
  const std::string row = ScreenRow(1, 35);
  const std::string text = MessageText(kMsgRemoteNotInControl);
  // Compares 60 columns at most, or the whole text if it is shorter; what follows on the row is
  // left unchecked.
  EXPECT_EQ(row.substr(0, std::min<size_t>(text.size(), 60)), text.substr(0, 60));
}

TEST_F(RedrawTest, FullRedrawClearsAndDrawsEverything) {
  // Replaces the screen's own drawing with a recorder that paints nothing, so the rows checked
  // below show only what the redraw itself clears and draws.
  ScreenTable[5].draw = RecordDraw;
  Open(5);
  // Opening the screen has already called the recorder; without this the single 0xff expected
  // below would not stand alone.
  g_drawBits.clear();
  for (u8 s = 1; s <= 4; ++s) FillScreen(s, 'x', 0x12);
  DispatchEvent(kRedrawEvent, kRedrawAll);
  EXPECT_EQ(g_drawBits, std::vector<u8>{0xff});
  EXPECT_EQ(ScreenRow(1, 10), std::string(80, ' '));
  EXPECT_EQ(ScreenAttr(1, 10, 0), BodyAttr());
  EXPECT_EQ(ScreenRow(1, 34).substr(2, 7), "channel");
  EXPECT_EQ(ScreenRow(2, 0).substr(7, 2), "GM");
  EXPECT_EQ(ScreenRow(2, 20), std::string(80, ' '));
}

TEST_F(RedrawTest, DrawScreenTitlePreparesTheMainScreen) {
  DrawScreenTitle("TITLE", "bottom", 0x4f);
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 6), "TITLE ");
  // Column 79 lies far beyond the text, so the given attribute must colour the title row to its
  // end.
  EXPECT_EQ(ScreenAttr(1, 0, 79), 0x4f);
  EXPECT_EQ(ScreenAttr(1, 1, 0), BodyAttr());
  EXPECT_EQ(ScreenAttr(1, 34, 0), BandAttr());
  EXPECT_EQ(ScreenRow(1, 35).substr(0, 7), "bottom ");
  EXPECT_EQ(ScreenRow(1, 20), std::string(80, ' '));
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// Built directly on the console fixture, so the monitor and base screen settings stored by
// RedrawTest are not set here.
class PlaceholderTitleTest : public test::ConsoleFixture {};

TEST_F(PlaceholderTitleTest, ScreensNotYetDrawnShowTheirTitleOnAFullRedrawOnly) {
  // A screen whose contents are not drawn yet, as the screen table would hold it.
  ScreenTable[11].draw = [](u8) { DrawPlaceholderTitle("CUE CONTENTS VIEW"); };
  SetScreen(11, 0);
  DispatchEvent(Event{kRedrawEvent, 0xff});
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 17), "CUE CONTENTS VIEW");
  // Overwrites the first letter of the title. If the partial redraw with 0x80 drew the title
  // again, the 'C' would be back.
  SetTextChar(0, TextCell(0, 0), 'x');
  DispatchEvent(Event{kRedrawEvent, 0x80});
  EXPECT_EQ(ScreenRow(1, 0)[0], 'x');
}

}  // namespace
}  // namespace zn
