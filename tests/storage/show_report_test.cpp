/*
 * Prints reports of a show into numbered text files and checks their lines. Most tests choose
 * sections and ranges through the print flags, call PrintShowReport for the hard disk and read
 * back 000.TXT, then 001.TXT for a second report. Others open the printer screen and drive it with
 * queued keys or mouse clicks. Flags and ranges are globals that stay set from one report to the
 * next, so a later report in a test builds on earlier choices. Where the report waits for a key
 * inside the call, a replaced clock posts that key from its idle wait.
 */
#include "storage/show_report.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "library/device_library.h"
#include "storage/printer.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

constexpr u8 kPrinterScreen = 37;
const std::string kDashes(80, '-');
// The banner's middle line is 30 characters wide: 8 for its opening with SHOW, 20 for the title
// and 2 for the blank and star at the end.
const std::string kStars = "******************************";

class ShowReportTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
  }

  // The number is padded to three digits, so 7 gives 007.TXT. Numbers run from 0 to 999, which the
  // 16 bytes of the name hold with ease.
  std::string ReportPath(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.TXT", n);
    return DataPath(std::string("C/PRINT/") + name);
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A newline ends a line and does not start another, so a text of three written lines gives three
  // entries and no empty one at the end. Blank lines within the text stay as empty strings.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> PrintedLines(int n = 0) const { return Lines(ReadFile(ReportPath(n))); }
  // A folder that does not exist counts as empty, because a report may not have created it yet.
  // Directory order is unspecified, so callers compare the count or a single name, not a longer
  // list.
  std::vector<std::string> PrintFolder() const {
    std::vector<std::string> names;
    if (!fs::exists(DataPath("C/PRINT"))) return names;
    for (const auto& e : fs::directory_iterator(DataPath("C/PRINT"))) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  // Clears the whole field first, so a short title is followed by zeros. The length may be at most
  // kShowTitleSize; at exactly that size no closing NUL is left.
  static void SetTitle(const char* title, u32 length) {
    std::memset(g_Arena + kShowTitleOffset, 0, kShowTitleSize);
    std::memcpy(g_Arena + kShowTitleOffset, title, length);
  }
  // Keys pressed and released in a row, then the console runs.
  void Keys(std::initializer_list<u8> keys) {
    for (u8 k : keys) {
      PostInput(static_cast<u16>(kKeyEventBase + k), 1);
      PostInput(static_cast<u16>(kKeyEventBase + k), 0);
    }
    RunUntilIdle();
  }
  void OpenPrinter() {
    SetScreen(kPrinterScreen, 0);
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    RunUntilIdle();
  }
  // Stores a cue that holds just the first cell, at 255. The number is in tenths: 10 is cue 1 and
  // 25 is cue 2.5. A failed assertion returns from this helper only, not from the test.
  static void StoreOneCue(u16 number) {
    ScratchLevelImage image;
    ASSERT_TRUE(image);
    Store16(CellAt(image.cells(), 0) + kCellValueField, 255);
    Store16(CellAt(image.cells(), 0) + kCellFlagsField, 1);
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
  }
};

TEST_F(ShowReportTest, PrintLineTakesTheWidthDropsTrailingBlanksAndDrawsTheDashedLine) {
  const std::string blanks(100, ' ');
  std::string withNul = "ab";
  // The NUL is added as a character, since a string literal would end at it and the text behind it
  // would be lost.
  withNul += '\0';
  withNul += "cd";
  withNul.resize(100, ' ');
  // The line is 101 characters long and the width is 100, so the y is the last character kept and
  // the z falls away.
  const std::string longLine = std::string(99, 'x') + "yz";
  struct Case {
    std::string text;
    u32 width;
    std::string written;
  } cases[] = {
      {"As it stands  \n", 0, "As it stands  \n"},
      {blanks, kPrintWidth, " \n"},
      {withNul, kPrintWidth, "ab cd\n"},
      {longLine, kPrintWidth, std::string(99, 'x') + "y\n"},
      {"\f", 0, kDashes + "\n"},
  };
  for (const Case& c : cases) {
    const std::string path = DataPath("line.txt");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    SetPrintFile(static_cast<int>(kMessageRow), f);
    EXPECT_FALSE(PrintLine(c.text.data(), c.width));
    // The print file is taken out before fclose, so no pointer to a closed file stays behind.
    // Closing flushes the text that ReadFile then reads.
    SetPrintFile(static_cast<int>(kMessageRow), nullptr);
    std::fclose(f);
    EXPECT_EQ(ReadFile(path), c.written) << c.text;
  }
  EXPECT_EQ(GetPrinterStatus(), 0x80);
}

TEST_F(ShowReportTest, NothingChosenPrintsTheBannerIntoTheNextFreeNumber) {
  // A title of the whole 20 characters has no NUL of its own.
  SetTitle("ABCDEFGHIJKLMNOPQRSTUV", kShowTitleSize);
  PrintShowReport(kPrintToHardDisk);
  EXPECT_EQ(ReadFile(ReportPath(0)),
            kStars + "\n* SHOW: ABCDEFGHIJKLMNOPQRST *\n" + kStars + "\n");

  SetTitle("DEMO", 4);
  PrintShowReport(kPrintToHardDisk);
  EXPECT_EQ(PrintedLines(1),
            (std::vector<std::string>{kStars, "* SHOW: DEMO                 *", kStars}));
  EXPECT_EQ(PrintFolder().size(), 2u) << "no temporary file is left behind";
}

TEST_F(ShowReportTest, WithEveryNumberTakenTheLastIsWrittenOver) {
  fs::create_directories(DataPath("C/PRINT"));
  for (int n = 0; n < 1000; ++n) std::ofstream(ReportPath(n)) << "old " << n;
  SetTitle("FULL", 4);
  PrintShowReport(kPrintToHardDisk);
  EXPECT_EQ(PrintedLines(999)[1], "* SHOW: FULL                 *");
  EXPECT_EQ(ReadFile(ReportPath(998)), "old 998");
  EXPECT_EQ(PrintFolder().size(), 1000u);
}

// The write fails once the file would grow past its limit: message 134, and neither a
// report nor its temporary file stays.
TEST_F(ShowReportTest, AWriteErrorShowsTheMessageAndLeavesNoPartlyWrittenReport) {
  // The error message waits for a key inside PrintShowReport, where the test has no turn to press
  // one. This clock posts EXIT at every idle wait, which lets the call return. It starts from the
  // fixture's timer.
  struct KeyOnIdle : VirtualClock {
    using VirtualClock::VirtualClock;
    void IdleWait(u64 us) override {
      PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + kKeyExit), 1);
      VirtualClock::IdleWait(us);
    }
  } clock{clock_.MicrosecondTimer()};
  SetClockSource(&clock);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write past the
  // limit fails with an error instead, which is what the report has to handle.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The banner alone
  // is 93 bytes, three lines of 30 characters and a newline, and cannot fit into 40.
  small.rlim_cur = 40;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  PrintShowReport(kPrintToHardDisk);
  setrlimit(RLIMIT_FSIZE, &saved);
  // The local clock is about to go out of scope, so the fixture's own clock must be the source
  // again before the test ends.
  SetClockSource(&clock_);

  EXPECT_EQ(g_Messages.current, kMsgCannotWrite);
  EXPECT_TRUE(PrintFolder().empty());
  EXPECT_EQ(g_ScreenHooks.MouseHook, nullptr) << "the hook is as the report found it";
}

TEST_F(ShowReportTest, TheCueListIsLeftOutWhenNoCueIsStored) {
  SetPrintListFlag(kPrintCues, true);
  PrintShowReport(kPrintToHardDisk);
  EXPECT_EQ(PrintedLines(0).size(), 3u);

  StoreOneCue(10);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(1);
  // Three banner lines, then the heading, the one cue and the dashed line.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3],
            "Cue    TI   TO   TW   Ti   To   Tm Jump   Lp Text                 Command        TC  "
            "cf\x1D");
  EXPECT_EQ(lines[4].substr(0, 2), "1 ");
  EXPECT_EQ(lines[5], kDashes);
}

TEST_F(ShowReportTest, AllOrNoneSetsEveryFlagAndLeavesTheRanges) {
  OpenPrinter();
  SetPrintFrom(kPrintCues, 20);
  SetPrintTo(kPrintMacros, 50);
  // MENU to the top row, on All/None: 1 ENTER.
  Keys({kKeyMenu, 1, kKeyEnter});
  for (u8 item = 0; item < kPrintItemCount; ++item) EXPECT_TRUE(PrintListFlag(item)) << int{item};
  for (u8 item = 0; item < kPrintObjectItemCount; ++item) {
    EXPECT_TRUE(PrintDataFlag(item)) << int{item};
  }
  EXPECT_EQ(PrintFrom(kPrintCues), 20);
  EXPECT_EQ(PrintTo(kPrintMacros), 50);
  // The cursor is still on All/None after the first entry, so a 0 is enough here without MENU.
  Keys({0, kKeyEnter});
  for (u8 item = 0; item < kPrintItemCount; ++item) EXPECT_FALSE(PrintListFlag(item)) << int{item};
  EXPECT_EQ(PrintFrom(kPrintCues), 20);
}

TEST_F(ShowReportTest, OnlyTheDestinationsThatExistPrint) {
  OpenPrinter();
  ASSERT_EQ(DriveState.usbStickCount, 0);
  // The Print column: 2 (the floppy) and 3 (no stick) write nothing; 1 the hard disk.
  Keys({kKeyMenu, kKeyRight, 2, kKeyEnter, 3, kKeyEnter});
  EXPECT_TRUE(PrintFolder().empty());
  EXPECT_FALSE(fs::exists(DataPath("E/PRINT")));
  Keys({1, kKeyEnter});
  EXPECT_EQ(PrintFolder(), std::vector<std::string>{"000.TXT"});
}

TEST_F(ShowReportTest, TheItemRowsTakeTypedFlagsAndRanges) {
  OpenPrinter();
  // Cue (item 7): List 1, Data 1, From 2, To 5; then Macro's Data 1 and 0 again.
  Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
  // A typed number is taken over when RIGHT leaves its column; only the last one needs ENTER. The
  // range is stored in tenths, so 2 becomes 20 and 5 becomes 50.
  Keys({1, kKeyRight, 1, kKeyRight, 2, kKeyRight, 5, kKeyEnter});
  EXPECT_TRUE(PrintListFlag(kPrintCues));
  EXPECT_TRUE(PrintDataFlag(kPrintCues));
  EXPECT_EQ(PrintFrom(kPrintCues), 20);
  EXPECT_EQ(PrintTo(kPrintCues), 50);
  // A number other than 0 or 1 leaves a flag as it is; 0 sets NO.
  Keys({kKeyRight, 7, kKeyEnter});
  EXPECT_TRUE(PrintListFlag(kPrintCues));
  Keys({0, kKeyEnter});
  EXPECT_FALSE(PrintListFlag(kPrintCues));
  // Item 14 is List only: LEFT keeps column 0; UP from item 0 wraps to Help (21).
  Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyLeft, 1,
        kKeyEnter});
  EXPECT_TRUE(PrintListFlag(kPrintFixturesPatch));
  EXPECT_EQ(SetupCursor.column, 0);
  EXPECT_NE(ScreenRow(1, 18).find("Fixtures Patch   YES"), std::string::npos);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The headings that open each section, in the report's order.
const char* const kSectionHeadings[] = {
    "POS   Text", "DIM   Text",     "COL   Text",    "GOB   Text",     "BEAM  Text",
    "XTRA  Text", "Shape Text",     "Cue    TI",     "Group TI",       "Effect of",
    "Page Text",  "Macro Text",     "Channels Patch", "Dimmers Patch", "Fixtures Patch",
    "Curves",     "Fixtures Cache", "Pos Palette",    "Devices Cache",  "Midi Patch",    "Time Code",
    "ZN console help"};

TEST_F(ShowReportTest, ARealisticShowPrintsEverySectionInOrderWithinItsWidth) {
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  for (u8 item = 0; item < kPrintItemCount; ++item) SetPrintListFlag(item, true);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(0);
  ASSERT_GT(lines.size(), 100u);

  // The search for a heading starts behind the one found before. A heading that is missing or
  // comes too early therefore runs the search to the end and fails.
  std::size_t at = 0;
  for (const char* heading : kSectionHeadings) {
    std::size_t found = at;
    while (found < lines.size() && lines[found].rfind(heading, 0) != 0) ++found;
    ASSERT_LT(found, lines.size()) << heading << " missing or out of order";
    at = found + 1;
  }
  for (const std::string& line : lines) EXPECT_LE(line.size(), kPrintWidth) << line;

  // The channel patch: one line per channel and patched output, as the patch holds them.
  std::size_t first = 0;
  while (lines[first] != "Channel Dmx   Li Cu") ++first;
  std::size_t row = first + 1;
  for (u32 channel = 0; channel < ChannelCount(); ++channel) {
    u32 n = 0;
    do {
      ASSERT_LT(row, lines.size());
      const std::string& line = lines[row++];
      // The first 8 characters hold the channel number on its first line and are blank on the
      // lines for further outputs, so they must be blank exactly when n is above 0.
      EXPECT_EQ(line.substr(0, 8).find_first_not_of(' ') == std::string::npos,
                n != 0) << line;
      const u16 output = FindPatchedOutput(static_cast<u16>(channel), n);
      // Outputs run from 0 to 1023, and a larger value means that there is none. An unpatched
      // channel prints just its number without trailing blanks: channel index 4 gives a line of
      // one character, 5.
      if (output >= 1024) {
        EXPECT_EQ(line.size(), std::to_string(channel + 1).size()) << line;
        break;
      }
      char expected[16];
      // Outputs are shown as address and line, both counted from 1, with 512 to a line. Output 600
      // gives 600 % 512 + 1 = 89 and 600 / 512 + 1 = 2, so 89.2.
      std::snprintf(expected, sizeof expected, "%u.%u", output % 512 + 1, output / 512 + 1);
      EXPECT_EQ(line.substr(8, std::strlen(expected)), expected) << line;
    } while (FindPatchedOutput(static_cast<u16>(channel), ++n) < 1024);
  }
  EXPECT_EQ(lines[row], kDashes);

  // The fixture type cache: every one of the 24 slots, in use or not, with its heading.
  u32 slots = 0;
  for (const std::string& line : lines) slots += line.rfind("Fixt Name  Ch Comment", 0) == 0 ? 1 : 0;
  EXPECT_EQ(slots, 24u);

  // With every Data flag as well: the same order, fixture table lines within 800.
  for (u8 item = 0; item < kPrintObjectItemCount; ++item) SetPrintDataFlag(item, true);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> all = PrintedLines(1);
  ASSERT_GT(all.size(), lines.size());
  // The longer report is searched from its start again; the data sections between the headings are
  // passed over.
  at = 0;
  for (const char* heading : kSectionHeadings) {
    while (at < all.size() && all[at].rfind(heading, 0) != 0) ++at;
    ASSERT_LT(at, all.size()) << heading << " missing or out of order";
  }
  for (const std::string& line : all) EXPECT_LE(line.size(), kPrintFixtureWidth) << line;
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

TEST_F(ShowReportTest, EffectDataListsTheStepsOfTheEffectsInRange) {
  ASSERT_TRUE(StoreEffect(50, 3));
  // Effect 5 works on channels, so its steps print as whole numbers. Effect 6 is left as
  // StoreEffect made it, and its step 15 prints in tenths as 1.5.
  SetEffectModeBits(50, kEffectItemKindMask, kEffectOnChannels);
  for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(SetEffectStep(50, i, static_cast<u16>(5 + i)));
  ASSERT_TRUE(StoreEffect(60, 1));
  ASSERT_TRUE(SetEffectStep(60, 0, 15));
  // The bounds are in tenths and inclusive, and a 0 leaves its end open. From 5.5 only effect 6
  // remains, up to 5.0 only effect 5, and from 7.0 there is none. Each case also gets a report
  // file of its own.
  struct Case {
    u16 from;
    u16 to;
    std::vector<std::string> steps;
  } cases[] = {
      {0, 0, {"5      6      7", "1.5"}},
      {55, 0, {"1.5"}},
      {0, 50, {"5      6      7"}},
      {70, 0, {}},
  };
  SetPrintDataFlag(kPrintEffects, true);
  int n = 0;
  for (const Case& c : cases) {
    SetPrintFrom(kPrintEffects, c.from);
    SetPrintTo(kPrintEffects, c.to);
    PrintShowReport(kPrintToHardDisk);
    const std::vector<std::string> lines = PrintedLines(n++);
    std::vector<std::string> steps;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i] != "Steps") continue;
      steps.push_back(lines[i + 1]);
      EXPECT_EQ(lines[i + 2], kDashes);
    }
    EXPECT_EQ(steps, c.steps) << c.from << "-" << c.to;
  }
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The lines of the cue data section of one cue, from its shape size line on.
std::vector<std::string> CueData(const std::vector<std::string>& lines) {
  // If the heading line is missing, the index ends at the line count and the result is empty, so
  // the callers' size checks fail.
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("--------------Shape Size", 0) != 0) ++at;
  return std::vector<std::string>(lines.begin() + static_cast<long>(at), lines.end());
}

void SetImageCell(u32 image, u32 cell, u16 value, u16 flags) {
  Store16(CellAt(image, cell) + kCellValueField, value);
  Store16(CellAt(image, cell) + kCellFlagsField, flags);
}

TEST_F(ShowReportTest, AFixtureRunGetsOneHeaderAndARowForEachOfItsFixtures) {
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  // Fixtures 1 to 3 get the type of fixture 0. Four neighbours of one type form the run that
  // shares a single header.
  const u8 slot = FixtureSlotOf(0);
  for (u32 f = 1; f < 4; ++f) SetFixtureType(f, slot);
  {
    ScratchLevelImage image;
    // Fixture cells follow the channels, 64 to a fixture, so this fills fixture index 2, which
    // prints as 3. The value 0x8000 is half of the range and shows as 50.
    for (u32 a = 0; a < 64; ++a) SetImageCell(image.cells(), ChannelCount() + 2 * 64 + a, 0x8000, 1);
    ASSERT_TRUE(StoreCue(70, image.offset(), 0));
  }
  SetPrintDataFlag(kPrintCues, true);
  SetPrintFrom(kPrintCues, 70);
  SetPrintTo(kPrintCues, 70);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> data = CueData(PrintedLines(0));
  // The size line, the heading, the cue, the type's header, four fixtures and the dashed line.
  // Fixtures without values in the cue still get a row with their number.
  ASSERT_EQ(data.size(), 9u);
  EXPECT_EQ(data[1].substr(0, 3), "Cue");
  EXPECT_EQ(data[2].substr(0, 2), "7 ");
  char name[6] = {};
  for (u32 i = 0; i < 5; ++i) name[i] = static_cast<char>(TypeByte(FixtureSlotOffset(slot) + i));
  EXPECT_EQ(data[3].rfind(name, 0), 0u) << data[3];
  EXPECT_EQ(data[4], "  1");
  EXPECT_EQ(data[5], "  2");
  EXPECT_GT(data[6].size(), 3u);
  EXPECT_EQ(data[6].substr(0, 6), "  3   ");
  EXPECT_NE(data[6].find("50"), std::string::npos) << data[6];
  EXPECT_EQ(data[7], "  4");
  EXPECT_EQ(data[8], kDashes);
}

TEST_F(ShowReportTest, ACueWithPartsButNoPartZeroPrintsABlockPerPart) {
  {
    ScratchLevelImage image;
    // The high byte of the flags is the part: 0x0101 puts channel 1 into part 1 and 0x0201 puts
    // channel 2 into part 2. No cell has part 0, which is the case under test.
    SetImageCell(image.cells(), 0, 0xFF00, 0x0101);
    SetImageCell(image.cells(), 1, 0x8000, 0x0201);
    ASSERT_TRUE(StoreCue(30, image.offset(), 0));
  }
  SetPrintDataFlag(kPrintCues, true);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> data = CueData(PrintedLines(0));
  const std::string header = data.at(1);
  // Four lines for the cue itself, from the size line to the dashes, and then six for each of its
  // two parts.
  ASSERT_EQ(data.size(), 16u);
  EXPECT_EQ(data[2].substr(0, 3), "3  ");
  EXPECT_EQ(data[2].substr(32, 2), "P2");
  EXPECT_EQ(data[3], kDashes);
  std::vector<std::string> blocks(data.begin() + 4, data.end());
  // A part's line: its number, its fade time and its content marks.
  EXPECT_EQ(blocks[1].substr(0, 4), " +P1");
  EXPECT_EQ(blocks[7].substr(0, 4), " +P2");
  EXPECT_EQ(blocks[1].substr(85), "c");
  // The two part lines were checked piece by piece above. Emptying them lets the remaining lines
  // be compared as one list.
  blocks[1].clear();
  blocks[7].clear();
  EXPECT_EQ(blocks, (std::vector<std::string>{header, "", "Channels", " 1", " FF", kDashes,
                                              header, "", "Channels", " 2", " 50", kDashes}))
      << "each part: its heading, its line, its channels and its shapes' dashed line";
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

TEST_F(ShowReportTest, PageDataShowsEachMasterInItsCell) {
  u8 page[kPageSize] = {};
  auto entry = [&](u32 master, u16 kind, u16 a, u16 b) {
    u8* e = page + PageMasterEntry(master);
    StoreLE16(e + kPageEntryKindField, kind);
    StoreLE16(e + kPageEntryNumberField, a);
    StoreLE16(e + kPageEntryLastField, b);
  };
  // Master indexes count from 0 and numbers are in tenths: master 1 gets cues 3 to 7, master 2
  // group 5 and master 14 channel 12. The other entries stay 0 and print as blanks.
  entry(0, kAssignCueList, 30, 70);
  entry(1, 2, 50, 0);
  entry(13, 1, 120, 0);
  ASSERT_TRUE(StorePage(10, page));
  SetPrintDataFlag(kPrintPages, true);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(0);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "Page Text") ++at;
  ASSERT_LT(at + 12, lines.size());
  EXPECT_EQ(lines[at + 2].substr(0, 22), "    01      02      03");
  // Cues 3 to 7 at k + 1 on the third and fourth lines; group 5 as "G" and its number.
  EXPECT_EQ(lines[at + 4], "     3      G 5");
  EXPECT_EQ(lines[at + 5], "     7");
  EXPECT_EQ(lines[at + 6], "");
  // The second band: master 14 holds channel 12.
  EXPECT_EQ(lines[at + 7].substr(0, 14), "    13      14");
  EXPECT_EQ(lines[at + 9], "            c 12");
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

TEST_F(ShowReportTest, ShapeDataShowsTheBaseAndTheGameColumnsInUse) {
  constexpr u32 kLayers = 3;
  std::vector<u8> block(2 + kLayers * kShapeLayerSize, 0);
  StoreLE16(block.data(), kLayers);
  const i8 bases[kLayers] = {-1, 0, 1};
  for (u32 l = 0; l < kLayers; ++l) {
    u8* layer = block.data() + 2 + l * kShapeLayerSize;
    std::memcpy(layer, "Circle", 6);
    layer[12] = 120;  // pan and tilt
    layer[16] = static_cast<u8>(bases[l]);
    layer[17] = 50;
    // The rate is signed but stored as a byte: -30 becomes 226 with the same bits, and the report
    // must print -30 again.
    layer[18] = static_cast<u8>(-30);
    layer[24] = 1;
  }
  // Only Game slot 2 of the first layer: SizeIt, Sin, +20, count 5.
  u8* game2 = block.data() + 2 + 26 + 4;
  game2[0] = 1;
  game2[1] = 3;
  game2[2] = 20;
  game2[3] = 5;
  ASSERT_TRUE(AddShape(500, block.data()));
  SetPrintDataFlag(kPrintShapes, true);
  SetPrintFrom(kPrintShapes, 500);
  SetPrintTo(kPrintShapes, 500);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(0);
  ASSERT_EQ(lines.size(), 3u + 6u);
  EXPECT_EQ(lines[3].rfind("--------------Shape Size", 0), 0u);
  EXPECT_EQ(lines[4], "Shp Text          Palette      Type   Effect Nm Size Rate  Game1  Nm Mod/Par "
                      "Game2  Nm Mod/Par");
  // A 7-character attribute name runs up to the type's column.
  EXPECT_EQ(lines[5], "50                Circle       PanTiltFree1  0  u50  -30   None              "
                      "SizeIt 5  Sin+20");
  // The letter before the size comes from the base: -1 gives u, 0 gives b and 1 gives d.
  EXPECT_EQ(lines[6].substr(48, 1), "b");
  EXPECT_EQ(lines[7].substr(48, 1), "d");
  EXPECT_EQ(lines[6].substr(59), "None              None");
  EXPECT_EQ(lines[8], kDashes);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The lines after the first line that starts with `heading`, up to and with the dashed line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading) {
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind(heading, 0) != 0) ++at;
  std::vector<std::string> out;
  // The first step moves past the heading, which is not part of the result. If no line matched,
  // the index is already behind the end and the result is empty.
  for (++at; at < lines.size(); ++at) {
    out.push_back(lines[at]);
    if (lines[at] == kDashes) break;
  }
  return out;
}

TEST_F(ShowReportTest, TheSettingsSectionsWriteTheirEdgeCases) {
  const i32 event = InsertTimeCodeEvent(PackTime(1, 2, 3, 4));
  ASSERT_GE(event, 0);
  SetTimeCodeEventTarget(static_cast<u32>(event), kTimeCodeTargetMacro);
  SetTimeCodeEventItem(static_cast<u32>(event), 70);
  // Two weekday bits are set. Days take three columns each from Monday on, so Sunday comes last,
  // 18 columns after Monday.
  SetTimeCodeEventWeekdays(static_cast<u32>(event), 0x03);
  for (u8 item : {kPrintCurves, kPrintDevicesCache, kPrintTimeCode, kPrintHelp}) {
    SetPrintListFlag(item, true);
  }
  // Six empty device slots (a fresh start holds the built-in devices).
  std::memset(g_DeviceCache.bytes, 0, kDeviceCacheSize);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(0);

  // A straight user curve ends at full: F, FF and 255.
  const std::vector<std::string> curves = Section(lines, "Curves");
  ASSERT_GE(curves.size(), 13u);
  EXPECT_EQ(curves[1], "US6-Soft");
  EXPECT_EQ(curves[12], "F - FF% - 255");

  // A slot without commands: its heading, its values and the command heading only.
  const std::vector<std::string> devices = Section(lines, "Devices Cache");
  // The rest of the heading comes first, then three lines for each of six slots and the dashed
  // line. The values of slot 6 are therefore at index 1 + 5 * 3 + 1 = 17.
  ASSERT_EQ(devices.size(), 1u + 6u * 3u + 1u);
  EXPECT_EQ(devices[1], "Device FileName      Bauds   DataBits  Parity  StopBits  Commands");
  EXPECT_EQ(devices[2], "1        9600    7         None    1         0");
  EXPECT_EQ(devices[3], "          Cmd Name         Data");
  EXPECT_EQ(devices[17].substr(0, 1), "6");

  // A macro that is not stored: "Ma:" and its number, no text; Sunday and Monday.
  const std::vector<std::string> timeCode = Section(lines, "TC ");
  ASSERT_EQ(timeCode.size(), 2u);
  const std::string& tc = timeCode[0];
  EXPECT_EQ(tc.substr(0, 16), "01:02:03:04 Ma:7");
  EXPECT_EQ(tc.substr(16, 27), std::string(27, ' '));
  EXPECT_EQ(tc.substr(43), "Mo                Su");

  // The help text's last page, cut short by its end, still ends with the dashed line.
  const std::vector<std::string> help = Section(lines, "ZN console help");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back(), kDashes);
  EXPECT_EQ(lines.back(), kDashes);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// ENTER while the lines are written stops the report: message 727 on row 35 until ENTER,
// and the file keeps the lines written so far.
TEST_F(ShowReportTest, EnterStopsTheReportAndKeepsTheLinesWritten) {
  // The first two idle waits pass without a key, and from the third on every wait posts ENTER.
  // That one key is needed twice: to stop the report and then to close the message about it.
  struct EnterAfterIdles : VirtualClock {
    using VirtualClock::VirtualClock;
    int idles = 0;
    void IdleWait(u64 us) override {
      if (++idles >= 3) PostEvent(InputQueue, static_cast<u16>(kKeyEventBase + kKeyEnter), 1);
      VirtualClock::IdleWait(us);
    }
  } clock{clock_.MicrosecondTimer()};
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  for (u8 item = 0; item < kPrintItemCount; ++item) SetPrintListFlag(item, true);
  SetClockSource(&clock);
  PrintShowReport(kPrintToHardDisk);
  SetClockSource(&clock_);
  EXPECT_EQ(ScreenRow(1, 35).rfind(MessageText(kMsgPrintingStopped), 0), 0u);
  // The report is stopped behind its banner, although every section was chosen.
  EXPECT_EQ(PrintedLines(0).size(), 3u);
  EXPECT_EQ(PrintFolder(), std::vector<std::string>{"000.TXT"});
}

TEST_F(ShowReportTest, TheRangesShowTheTablesFirstAndLastNumbersDimmed) {
  StoreOneCue(10);
  StoreOneCue(25);
  SetPrintTo(kPrintMacros, 35);
  OpenPrinter();
  EXPECT_EQ(ScreenRow(1, 0).find("Printer") != std::string::npos, true);
  const std::string cueRow = ScreenRow(1, 10);
  EXPECT_EQ(cueRow.substr(2, 3), "Cue");
  EXPECT_EQ(cueRow.substr(13, 9), "List  NO ");
  EXPECT_EQ(cueRow[41], '1');
  EXPECT_EQ(cueRow[45], '-');
  // The character 0xB5 stands for the half: 25 tenths show as a 2 followed by it, and the macro
  // range of 35 as a 3 followed by it.
  EXPECT_EQ(cueRow.substr(46, 2), "2\xB5");
  EXPECT_EQ(ScreenAttr(1, 10, 41) & 0x0F, 0x07);
  // An empty table: dimmed blanks; a range that is set: not dimmed.
  EXPECT_EQ(ScreenRow(1, 3).substr(41, 4), "    ");
  EXPECT_EQ(ScreenAttr(1, 3, 41) & 0x0F, 0x07);
  EXPECT_EQ(ScreenRow(1, 14).substr(46, 2), "3\xB5");
  EXPECT_NE(ScreenAttr(1, 14, 46) & 0x0F, 0x07);
  // Printing from the screen gives the hook back.
  Keys({kKeyMenu, kKeyRight, 1, kKeyEnter});
  EXPECT_EQ(g_ScreenHooks.MouseHook, SetupMouseHook);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

TEST_F(ShowReportTest, HelpIsWrittenInPagesWithLongLinesCut) {
  std::string help = "\xC0Title\xC0\n" + std::string(150, 'h') + "\n" + "a\tb\x81\n";
  for (int i = 3; i < 40; ++i) help += "line " + std::to_string(i) + "\n";
  std::vector<u8> file = {'T', 0};
  // A record is the message number with its low byte first, two zero bytes, the text and a closing
  // NUL.
  auto record = [&](u16 number, const std::string& text) {
    file.push_back(static_cast<u8>(number & 0xFF));
    file.push_back(static_cast<u8>(number >> 8));
    file.push_back(0);
    file.push_back(0);
    file.insert(file.end(), text.begin(), text.end());
    file.push_back(0);
  };
  record(kMsgHelpText, help);
  record(1000, "");
  ParseMessageFile(file.data(), file.size());
  SetPrintListFlag(kPrintHelp, true);
  PrintShowReport(kPrintToHardDisk);
  const std::vector<std::string> lines = PrintedLines(0);
  // The help text has 40 lines, numbered from 0 with the title first. Three banner lines come
  // before them, and two dashed lines are added, one for each page.
  ASSERT_EQ(lines.size(), 3u + 40u + 2u);
  EXPECT_EQ(lines[3], "Title");
  EXPECT_EQ(lines[4], std::string(100, 'h'));
  EXPECT_EQ(lines[5], "a       b\xFC");
  EXPECT_EQ(lines[3 + 34], kDashes);
  EXPECT_EQ(lines[3 + 35], "line 34");
  EXPECT_EQ(lines.back(), kDashes);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

TEST_F(ShowReportTest, AClickPutsTheCursorOnTheItemAndColumnUnderIt) {
  OpenPrinter();
  // Positions are screen columns and rows. On the cue's row, columns 20, 30, 43 and 60 lead to
  // item columns 0 to 3.
  struct Case {
    u8 column;
    u8 row;
    i16 item;
    i16 itemColumn;
    i16 topRow;
    i16 topColumn;
  } cases[] = {
      {20, 10, kPrintCues, 0, 0, 0},   {30, 10, kPrintCues, 1, 0, 0},
      {43, 10, kPrintCues, 2, 0, 0},   {60, 10, kPrintCues, 3, 0, 0},
      {30, 15, kPrintMacros, 1, 0, 0},  // the gap row belongs to the item above
      {60, 18, kPrintFixturesPatch, 0, 0, 0},  // a List-only item keeps column 0
      {30, 33, kPrintHelp, 0, 0, 0},   {50, 1, kPrintHelp, 0, 1, 1},
      {20, 1, kPrintHelp, 0, 1, 0},
  };
  for (const Case& c : cases) {
    MoveMouse(c.column, c.row);
    MouseButtons(1);
    MouseButtons(0);
    EXPECT_EQ(SetupCursor.menuFlag, c.topRow) << int{c.column} << "," << int{c.row};
    // For a click on the top row only the menu position is compared; the item and item column in
    // the table are not checked.
    if (c.topRow != 0) {
      EXPECT_EQ(SetupCursor.menuRow, c.topColumn) << int{c.column} << "," << int{c.row};
      continue;
    }
    EXPECT_EQ(SetupCursor.row, c.item) << int{c.column} << "," << int{c.row};
    EXPECT_EQ(SetupCursor.column, c.itemColumn) << int{c.column} << "," << int{c.row};
  }
}

}  // namespace
}  // namespace zn
