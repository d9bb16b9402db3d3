// The masters panel, the playback panel of the crossfaders and the parts and time-code
// panel, drawn from the records as the playbacks leave them.
#include "screens/output_panels.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/redraw.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters_contents.h"
#include "engine/masters.h"
#include "engine/playback_progress.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "output_screen_support.h"
#include "support/console_fixture.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

class OutputPanelsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  static void Master(u32 m, u8 kind, const char* name, u16 number, u8 level) {
    const u32 r = MasterOffset(m);
    Store8(r + kMasterKindField, kind);
    Store8(r + kMasterLevelField, level);
    Store8(r + kMasterEffectiveField, level);
    for (u32 i = 0; i < 6; ++i) Store8(r + kMasterNameField + i, static_cast<u8>(name[i]));
    Store16(r + kMasterNumberField, number);
  }
  static void Cue(u16 number, const char* text, u16 jump = 0, u16 loops = 0) {
    const u32 r = InsertRecord(kCueTableOffset, number);
    ASSERT_NE(r, 0u);
    for (u32 i = 0; text[i] != 0 && i < kCueTextSize; ++i)
      Store8(r + kCueTextField + i, static_cast<u8>(text[i]));
    Store16(r + kCueInTimeField, 30);
    Store16(r + kCueJumpField, jump);
    Store16(r + kCueLoopField, loops);
  }
  static void Load(u32 x, u8 state, u16 out, u16 in) {
    const u32 p = CrossfaderOffset(x);
    Store8(p + kPlayerStateField, state);
    Store16(p + kPlayerOutCueField, out);
    Store16(p + kPlayerInCueField, in);
  }
  static std::string Row(u32 row) { return ScreenRow(1, row); }
};

TEST_F(OutputPanelsTest, MasterBlocksAndTheCrossfaderPanelFollowTheMasterCount) {
  struct Case {
    u8 masters;
    u32 lastBlockRow, panelRow;
  };
  for (const Case c : {Case{24, 8, 12}, Case{48, 16, 20}}) {
    Store8(kSettingMasterCount, c.masters);
    RedrawScreens(kRedrawAll);
    EXPECT_EQ(Row(4).substr(4, 2), "01") << int{c.masters};
    EXPECT_EQ(Row(c.lastBlockRow).substr(4, 2), c.masters == 24 ? "13" : "37");
    EXPECT_EQ(ScreenAttr(1, c.lastBlockRow + 1, 4), 0x7F);
    EXPECT_EQ(ScreenAttr(1, c.lastBlockRow + 2, 4), 0xF0);
    EXPECT_EQ(Row(c.panelRow).substr(0, 5), "X1 FF");
    EXPECT_EQ(Row(c.panelRow + 1).substr(0, 5), "X2 00");
    EXPECT_EQ(Row(c.panelRow + 1).substr(5, 6), " Cue  ");
  }
}

TEST_F(OutputPanelsTest, EachMasterShowsItsNameLevelAndAssignmentLabel) {
  Master(0, 1, "Front ", 120, 128);  // channel 12
  Master(1, 2, "Wash  ", 35, 0);     // group 3.5
  Master(2, 5, "Cue   ", 70, 255);   // cue 7, absolute
  Store8(MasterOffset(0) + kMasterTakeoverField, kTakeoverFaderAbove);
  Store8(MasterOffset(1) + kMasterPageLoadField, 1);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(Row(4).substr(4, 18), "0150< 0200  03FF  ");
  EXPECT_EQ(Row(5).substr(4, 16), "Front Wash  Cue ");
  EXPECT_EQ(Row(6).substr(4, 4), "c 12");
  EXPECT_EQ(Row(6).substr(10, 4), "G 3\xB5");
  EXPECT_EQ(Row(6).substr(16, 2),
            "\x06"
            "7");
  EXPECT_EQ(ScreenAttr(1, 4, 4), 0x7E);   // playing
  EXPECT_EQ(ScreenAttr(1, 4, 6), 0x70);   // its level
  EXPECT_EQ(ScreenAttr(1, 4, 8), 0x7C);   // the fader must be caught
  EXPECT_EQ(ScreenAttr(1, 4, 10), 0x7C);  // waits for its page
  EXPECT_EQ(ScreenAttr(1, 6, 4), 0xFC);   // the label's letter
  // Master 1 is fading in, a second of its fade left.
  Store32(MasterOffset(0) + kMasterCounterField, 100);
  Store32(MasterOffset(0) + kMasterInEndField, 2100);
  for (u32 f : {kMasterHoldEndField, kMasterOutStartField, kMasterOutEndField})
    Store32(MasterOffset(0) + f, 3000);
  RedrawScreens(kRedrawMasters);
  char left[kFieldTextSize] = "";
  FormatTime(left, sizeof left, 10, false);
  EXPECT_EQ(Row(7).substr(4, 1 + std::string(left).size()), std::string("\x02") + left);
  EXPECT_EQ(ScreenAttr(1, 7, 4), 0xF7);
}

TEST_F(OutputPanelsTest, AnEffectMasterShowsTheLapsItStillRunsBeforeItsStep) {
  Master(0, kAssignEffectLevel, "Chase ", 0, 200);
  const u32 r = MasterOffset(0);
  Store16(r + kMasterEffectNumberField, 10);
  Store8(r + kEffectRunStateField, 2);
  Store16(r + kEffectModeWordField, kEffectOnChannels);
  Store16(r + kEffectStepItemField, 7);
  struct Case {
    u8 laps;
    char shown;
  };
  for (const Case c : {Case{0, ' '}, Case{1, '\xCD'}, Case{3, '\xCF'}, Case{9, '\xD5'}, Case{10, '+'},
                       Case{255, '+'}}) {
    Store8(r + kEffectLapsField, c.laps);
    RedrawScreens(kRedrawMasters);
    EXPECT_EQ(Row(7).substr(4, 3), std::string(1, c.shown) + "c7") << int{c.laps};
  }
}

TEST_F(OutputPanelsTest, LevelBarsGrowFromTheBottomInElevenths) {
  struct Case {
    u8 level;
    u32 height;
    std::string column;  // top to bottom
  };
  const Case cases[] = {
      {128, 10, "     \xCB\xCB\xCB\xCB\xCB"},  // t = 55: five full rows, no partial row
      {255, 3, "\xCB\xCB\xCB"},
      {0, 3, "   "},
      {100, 3, " \xC1\xCB"},  // t = 12: one full row and one eleventh above it
  };
  for (const Case& c : cases) {
    ClearTextScreen(kTextScreen2, 0x0F);
    DrawLevelBar(kTextScreen2, TextCell(5, 10), c.level, 0x3F, c.height);
    std::string column;
    for (u32 r = 0; r < c.height; ++r) {
      column += ScreenRow(2, 5 + r)[10];
      EXPECT_EQ(ScreenRow(2, 5 + r)[11], ScreenRow(2, 5 + r)[10]);
      EXPECT_EQ(ScreenAttr(2, 5 + r, 11), 0x3F);
    }
    EXPECT_EQ(column, c.column) << int{c.level};
  }
}

TEST_F(OutputPanelsTest, BothCrossfadersLoadedSplitThePanelAndListTheirCues) {
  Cue(10, "Opening");
  Cue(20, "Second", 10, 2);
  Cue(30, "Third");
  Load(0, kPlayerLoaded, 10, 20);
  Load(1, kPlayerLoaded, 30, 0);
  RedrawScreens(kRedrawAll);
  // 24 masters: Y in rows 12 to 22, X in rows 23 to 33.
  EXPECT_EQ(Row(12).substr(0, 3), "Y1 ");
  EXPECT_EQ(Row(14).substr(5, 6), " 3    ");
  EXPECT_EQ(ScreenAttr(1, 14, 6), 0x2F);
  EXPECT_EQ(Row(23).substr(0, 3), "X1 ");
  EXPECT_EQ(Row(25).substr(5, 10), " 1    3   ");  // its up time at column 11
  EXPECT_EQ(Row(25).substr(42, 7), "Opening");
  EXPECT_EQ(ScreenAttr(1, 25, 6), 0x3F);
  EXPECT_EQ(ScreenAttr(1, 26, 6), 0xB0);
  // Cue 2 loops twice back to 1 and has not looped yet: its count shows 0 in fg 0xD.
  EXPECT_EQ(Row(26).substr(39, 1), "0");
  EXPECT_EQ(ScreenAttr(1, 26, 39), 0xBD);
  // The following lines walk the jumps on a copy of the counters: 2 jumps to 1 twice,
  // then goes on to 3.
  const char* listed[] = {" 1", " 2", " 1", " 2", " 3"};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(Row(27 + i).substr(5, 2), listed[i]) << i;
  EXPECT_EQ(Row(32).substr(5, 2), " \xF9");  // the end of the list: a guide row
  EXPECT_EQ(Mem16(CrossfaderOffset(0) + kPlayerLoopCountersField), 0);  // the show is untouched
}

TEST_F(OutputPanelsTest, ALearntWaitShowsLiveOnTheOutLine) {
  Cue(10, "Opening");  // up 3.0 s, down the show's default
  Store16(kDefaultOutTimeOffset, 50);
  Load(0, kPlayerLoaded, 10, 0);
  RedrawScreens(kRedrawAll);
  const std::string stored = Row(14).substr(19, 3);
  TimeLearnActive = 1;
  TimeLearnState = 48;     // crossfader X through GO
  TimeLearnCounter = 200;  // 10 s: 5 s beyond the longest fade
  RedrawScreens(kRedrawCrossfaders);
  EXPECT_EQ(ScreenAttr(1, 14, 19), 0xCF);
  EXPECT_EQ(ScreenAttr(1, 14, 21), 0xCF);
  char expected[kFieldTextSize] = "";
  FormatTime(expected, sizeof expected, 50, false);
  EXPECT_EQ(Row(14).substr(19, std::string(expected).size()), expected);
  TimeLearnCounter = 20;  // less than the fades: 0
  RedrawScreens(kRedrawCrossfaders);
  EXPECT_NE(Row(14).substr(19, 3), stored);
  TimeLearnActive = 0;
  RedrawScreens(kRedrawCrossfaders);
  EXPECT_EQ(Row(14).substr(19, 3), stored);
  EXPECT_NE(ScreenAttr(1, 14, 19), 0xCF);
}

TEST_F(OutputPanelsTest, PartialRedrawsOfThePanelsDrawTheFullPicture) {
  Cue(10, "Opening");
  Load(0, kPlayerLoaded, 10, 0);
  Master(3, 1, "Side  ", 40, 200);
  for (const u8 screen : {kMastersBaseScreen, kPartsBaseScreen}) {
    SetScreen(screen, 0);
    RedrawScreens(kRedrawAll);
    Master(3, 1, "Side  ", 40, 90);
    Load(0, kPlayerLoaded, 0, 10);
    RedrawScreens(kRedrawMasters | kRedrawCrossfaders | kRedrawTimeCode);
    const std::vector<u8> partial = test::Picture(kMainTextScreen);
    RedrawScreens(kRedrawAll);
    EXPECT_EQ(test::Picture(kMainTextScreen), partial) << int{screen};
    Load(0, kPlayerLoaded, 10, 0);
  }
}

TEST_F(OutputPanelsTest, TheTimeCodeListStartsAtTheTimeAndWrapsOnlyOnce) {
  SetScreen(kPartsBaseScreen, 0);
  Store8(kTimeCodeStateOffset + kTimeCodeEnabledField, 1);
  Store8(kTimeCodeStateOffset + kTimeCodeSourceField, 2);  // the PC clock
  Cue(10, "Opening");
  const BlockHandle list = HeapAlloc(kHeapControlOffset, 3 * 8);
  ASSERT_NE(list, 0u);
  const u32 block = BlockAddress(list);
  Store32(block, PackTime(0, 0, 1, 0));
  Store8(block + 4, 127);
  Store8(block + 5, 0);
  Store16(block + 6, 10);
  Store32(block + 8, PackTime(0, 0, 2, 0));
  Store8(block + 12, 127);
  Store8(block + 13, 2);
  Store16(block + 14, 0);
  Store32(block + 16, kTimeCodeEventsEnd);
  Store32(kTimeCodeStateOffset + kTimeCodeEventListField, list);
  // The clock stands after the last event: the day's first events show again, once.
  g_ClockTick.packed = PackTime(23, 0, 0, 0);
  RedrawScreens(kRedrawAll);
  EXPECT_EQ(Row(3).substr(67, 5), "CLOCK");
  EXPECT_EQ(ScreenAttr(1, 3, 55), 0xCF);
  EXPECT_EQ(Row(5).substr(52, 15), "X  1    Opening");
  EXPECT_EQ(Row(6).substr(52, 3), "Ma:");
  EXPECT_EQ(Row(7).substr(40, 20), std::string(20, ' '));
}

// The parts of a crossfader's fade: each active part's digit over its one-column bar, the
// bar in the crossfader's colour, or in the delay colour while the part still waits.
TEST_F(OutputPanelsTest, TheActivePartsOfACrossfaderShowTheirFadeBars) {
  SetScreen(kPartsBaseScreen, 0);
  struct Part {
    u32 number;
    u8 source;
    u32 start, end;
    std::string bar;  // rows 5 to 10
    u8 barAttr;
  };
  // The in counter stands at 1,280 in every case.
  constexpr u8 kBody = 0xF0;
  const std::vector<Part> parts = {
      {1, kSlotFromCuePart, 0, 2550, "  \xC1\xCB\xCB\xCB", 0},  // half: 34 of 66 elevenths
      {2, 0, 0, 2550, "      ", kBody},                               // an empty slot shows nothing
      {3, kSlotFromProfile, 2550, 5000, "   \xCB\xCB\xCB", 0xF8},   // half its delay left
      {4, kSlotFromCuePart, 1280, 5000, "      ", kBody},              // not begun: the digit alone
      {9, kSlotFromCuePart, 0, 1000, "\xCB\xCB\xCB\xCB\xCB\xCB", 0},  // complete
  };
  struct Side {
    u32 crossfader, column;
    u8 fg;
  };
  for (const Side side : {Side{0, 20, 0xFB}, Side{1, 0, 0xFA}}) {
    SCOPED_TRACE(side.crossfader);
    for (u32 x = 0; x < 2; ++x) std::memset(ArenaPtr(CrossfaderOffset(x) + kPlayerPartSlotsField), 0, 9 * kPartSlotSize);
    const u32 p = CrossfaderOffset(side.crossfader);
    Load(side.crossfader, kPlayerFading, 10, 20);
    Store8(p + kPlayerPartsFlagField, 1);
    Store32(p + kPlayerInCounterField, 1280);
    for (const Part& part : parts) {
      const u32 slot = p + kPlayerPartSlotsField + (part.number - 1) * kPartSlotSize;
      Store8(slot + kSlotSourceField, part.source);
      Store32(slot + kSlotStartField, part.start);
      Store32(slot + kSlotEndField, part.end);
    }
    RedrawScreens(kRedrawAll);
    for (const Part& part : parts) {
      const u32 at = side.column + 1 + 2 * (part.number - 1);
      EXPECT_EQ(static_cast<u8>(Row(4)[at]), part.source == 0 ? ' ' : 0xCC + part.number) << part.number;
      std::string bar;
      for (u32 r = 5; r <= 10; ++r) {
        bar += Row(r)[at];
        EXPECT_EQ(ScreenAttr(1, r, at), part.barAttr == 0 ? side.fg : part.barAttr) << part.number << " row " << r;
      }
      EXPECT_EQ(bar, part.bar) << part.number;
    }
    // The other crossfader's area stays blank; a player without its parts flag shows none.
    const u32 other = side.column == 0 ? 20 : 0;
    EXPECT_EQ(Row(4).substr(other, 19), std::string(19, ' '));
    Store8(p + kPlayerPartsFlagField, 0);
    RedrawScreens(kRedrawCrossfaders);
    EXPECT_EQ(Row(4).substr(side.column, 19), std::string(19, ' '));
    EXPECT_EQ(Row(10).substr(side.column, 19), std::string(19, ' '));
    Load(side.crossfader, kPlayerEmpty, 0, 0);
  }
}

}  // namespace
}  // namespace zn
