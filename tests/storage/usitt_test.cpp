/*
 * Checks both directions of the USITT ASCII exchange on a started console: text parsed into show
 * memory, and show memory written out as text. Import tests hand a string to Parse, then read back
 * the stored cues, groups and patch together with the log on text screen 1. Export tests build
 * looks with StoreLook or direct arena writes, then examine the stream or the file; one test joins
 * both ways in a round trip, and the last drives them by keys. Cue and group numbers and times are
 * held in tenths, so cue 5.5 is 55 and 3 seconds is 30. Channels count from 1 in the text and from
 * 0 in level cells and lists.
 */
#include "storage/usitt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "screens/shows_screen.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// Copies the bytes out of the arena, so a result taken before ClearShow or a new import can still
// be compared with what is stored afterwards.
Bytes ListBytes(BlockHandle handle) {
  const LevelListRef list = ListOfHandle(handle);
  return Bytes(g_Arena + list.offset, g_Arena + list.offset + list.bytes);
}

// A cue as the exchange carries it: number, text, up time and delay, jump, channel levels
// and each part with its time, delay and levels.
struct CueView {
  // Stays 0 when the cue was not found, with every other field left at its default.
  u16 number = 0;
  std::string text;
  u16 upTime = 0, upDelay = 0, jump = 0;
  u16 outTime = 0, wait = 0, outDelay = 0, loop = 0, command = 0;
  Bytes channels;
  // {part, time, delay}; part 0 plays with the cue's own times, so its entry's are not
  // carried.
  std::vector<std::vector<u16>> partTimes;
  // Runs parallel to partTimes: entry n of both describes the same part, part 0 included when the
  // table has it.
  std::vector<Bytes> partLevels;
};

// Reads the cue straight from its record and copies all it needs, following the list handles for
// channels and parts. The text is the whole fixed-size field, trailing blanks included, so
// expected texts must be padded as well.
CueView ViewCue(u16 number) {
  CueView v;
  const u32 cue = FindCue(number);
  if (cue == 0) return v;
  v.number = number;
  v.text.assign(reinterpret_cast<const char*>(g_Arena + cue + kCueTextField), kCueTextSize);
  v.upTime = Load16(cue + kCueInTimeField);
  v.upDelay = Load16(cue + kCueInDelayField);
  v.jump = Load16(cue + kCueJumpField);
  v.outTime = Load16(cue + kCueOutTimeField);
  v.wait = Load16(cue + kCueWaitField);
  v.outDelay = Load16(cue + kCueOutDelayField);
  v.loop = Load16(cue + kCueLoopField);
  v.command = Load16(cue + kCueCommandField);
  v.channels = ListBytes(Load32(cue + kCueChannelListField));
  const LevelListRef parts = ListOfHandle(Load32(cue + kCuePartTableField));
  // The walk ends at the end marker or where no whole entry fits any more, whichever comes first,
  // so a table without a marker is not read past its end.
  for (u32 at = 0; at + kCuePartSize <= parts.bytes; at += kCuePartSize) {
    const u32 p = parts.offset + at;
    if (Load16(p) == kCuePartEnd) break;
    if (Load16(p) == 0) {
      v.partTimes.push_back({0});
    } else {
      v.partTimes.push_back({Load16(p), Load16(p + kCuePartTimeField), Load16(p + kCuePartDelayField)});
    }
    v.partLevels.push_back(ListBytes(Load32(p + kCuePartChannelListField)));
  }
  return v;
}

// An absent group and a group whose list has no bytes both give an empty result; use GroupExists
// where the difference matters.
Bytes GroupChannels(u16 number) {
  const u32 group = FindGroup(number);
  return group == 0 ? Bytes{} : ListBytes(Load32(group + kGroupChannelListField));
}

// The whole patch area as a copy, so one comparison covers the fields of every dimmer and shows a
// change to an output the test does not name.
Bytes PatchBytes() { return Bytes(g_Arena + kPatchOffset, g_Arena + kPatchOffset + kPatchSize); }

// The level of a cue's channel (from 1), -1 when the cue does not hold it.
int CueLevel(u16 number, u32 channel) {
  // The channel is lowered by one for the lookup. Flags of 0 in the result mean the list has no
  // such channel, which keeps a channel held at level 0 (result 0) apart from one that is absent
  // (-1).
  const u32 cue = FindCue(number);
  if (cue == 0) return -1;
  const LevelPair p = FindLevelInList(ListOfHandle(Load32(cue + kCueChannelListField)), channel - 1);
  return p.flags == 0 ? -1 : p.value;
}

// Levels {channel from 1, level, part} into a fresh pool image, stored as a cue or group.
struct Cell {
  u32 channel;
  u16 level;
  u16 part = 0;
};
// The number is in tenths. In the flags, bit 0 marks the channel as held and the part sits from
// bit 8 up: part 2 gives 0x0201. An empty cell list stores a look without channels. A failed
// ASSERT here leaves this helper but not the calling test.
void StoreLook(bool cue, u16 number, std::initializer_list<Cell> cells) {
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  for (const Cell& c : cells) {
    Store16(CellAt(image.cells(), c.channel - 1), c.level);
    Store16(CellAt(image.cells(), c.channel - 1) + kCellFlagsField, static_cast<u16>(1 | c.part << 8));
  }
  ASSERT_TRUE(cue ? StoreCue(number, image.offset(), 0) : StoreGroup(number, image.offset(), 0));
}

class UsittTest : public test::ConsoleFixture {
 protected:
  // The removal has to follow RunUntilIdle, since the folder is there only once the start has run.
  // fs::remove takes a directory only while it is empty, and throws if it is not.
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    // The start makes the autosave's empty RESTORE folder; the lists here are of the
    // tests' own files only.
    fs::remove(ShowPath("RESTORE"));
  }
  // The stream parsed from a file holding `text`; the log is on text screen 1.
  static int Parse(const std::string& text) {
    // Returns -1 when no temporary file can be had, a value no test expects from the parser. The
    // rewind is needed because the position is at the end after writing, and because a C stream
    // must be repositioned between writing and reading.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return -1;
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    const int result = ParseUsittStream(file);
    std::fclose(file);
    return result;
  }
  // The log's rows without their trailing blanks, one a line.
  static std::string Log() {
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and then left out of the result.
    std::string out;
    for (u32 r = 0; r < 36; ++r) {
      std::string row = ScreenRow(1, r);
      row.erase(row.find_last_not_of(' ') + 1);
      if (!row.empty()) out += row + "\n";
    }
    return out;
  }
  // The log ends in a line feed, so the search for the previous one starts just before it. For
  // "a\nbc\n", end is 4 and the earlier line feed is at 1, giving two characters from 2: "bc".
  // With a single line rfind gives npos, and the wrapping arithmetic yields the text from 0 up to
  // end.
  static std::string LastLogLine() {
    const std::string log = Log();
    const std::size_t end = log.size() - 1;
    return log.substr(log.rfind('\n', end - 1) + 1, end - log.rfind('\n', end - 1) - 1);
  }
  static u32 Count(const std::string& text, const std::string& what) {
    u32 n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string ShowPath(const std::string& name) const { return DataPath("C/SHOWS/" + name); }
  // Binary mode keeps CR and LF as they are in the file. A file that cannot be opened reads as an
  // empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary, so it is flushed and closed when the statement ends and the file is
  // complete on return.
  void WriteShowFile(const std::string& name, const std::string& text) const {
    fs::create_directories(ShowPath(""));
    std::ofstream(ShowPath(name), std::ios::binary) << text;
  }
  // Keys pressed and released before the console runs: the questions and the import's
  // closing wait take their answers from the keys behind them.
  void Keys(std::initializer_list<u8> keys) {
    // Each key is posted as a press (1) and a release (0), and the whole sequence is queued before
    // the console runs. Posting key by key with a run between them would leave a question waiting
    // with no answer behind it.
    for (u8 k : keys) {
      PostInput(static_cast<u16>(kKeyEventBase + k), 1);
      PostInput(static_cast<u16>(kKeyEventBase + k), 0);
    }
    RunUntilIdle();
  }
  // The Shows screen on its "ASCII Shows" list.
  void OpenAsciiShows() {
    // The closing ASSERT confirms that the menu keys reached the ASCII list; without it, later
    // keys could act on another list. As in StoreLook, its failure ends only this helper.
    SetScreen(kShowsScreen, 0);
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
    RunUntilIdle();
    Keys({kKeyMenu, kKeyRight, 1, kKeyEnter, kKeyDown});
    ASSERT_EQ(ShowBrowserSelection.fileKind, 1);
  }
};

// The two notations meet at the same level: 50 percent of 255 rounds to 128, which is also H80.
// The times 3 and 1.5 seconds become 30 and 15 tenths.
TEST_F(UsittTest, ACueWithPercentAndHexLevelsAndUpTimesIsStored) {
  EXPECT_EQ(Parse("CUE 5.5\nCHAN 1@50 2 H80\nUP 3,1.5\nENDDATA\n"), 0);
  const CueView cue = ViewCue(55);
  ASSERT_EQ(cue.number, 55);
  EXPECT_EQ(CueLevel(55, 1), 128);
  EXPECT_EQ(CueLevel(55, 2), 128);
  EXPECT_EQ(CueLevel(55, 3), -1);
  EXPECT_EQ(cue.upTime, 30);
  EXPECT_EQ(cue.upDelay, 15);
  // The fields are unsigned and are added as int, so the sum is 0 only if each one is 0.
  EXPECT_EQ(cue.outTime + cue.wait + cue.outDelay + cue.loop + cue.command + cue.jump, 0);
  EXPECT_TRUE(cue.partTimes.empty());
  // The number in brackets counts the records read: CUE, CHAN, UP and ENDDATA make 4.
  EXPECT_EQ(LastLogLine(), "(00004) 0000-I Data stream successfully processed");
  EXPECT_EQ(ScreenRow(1, 0).substr(0, 10), "Load Ascii");
}

// Compares the whole show memory image, so even a change outside the cues, groups and patch would
// show.
TEST_F(UsittTest, AStreamOfOnlyEnddataChangesNothing) {
  const Bytes before = test::ShowMemoryImage();
  EXPECT_EQ(Parse("ENDDATA\n"), 0);
  EXPECT_TRUE(test::ShowMemoryImage() == before);
  EXPECT_EQ(LastLogLine(), "(00001) 0000-I Data stream successfully processed");
}

// Lines are read whole: the length of the record before its line end decides, however
// long the line is and whatever of it the cleaning would drop; no tail is ever a record.
TEST_F(UsittTest, ARecordLongerThanEightyCharactersEndsTheImportOnce) {
  struct Case {
    std::string record;
    bool accepted;
  };
  // The exclamation mark opens a comment record, so an accepted line has no effect of its own.
  // With 79 more characters it is exactly 80 long, the longest accepted; a CR before the LF
  // belongs to the line end and is not counted.
  const std::string eighty = "!" + std::string(79, 'x');
  const Case cases[] = {
      {eighty, true},
      {eighty + "\r", true},                       // CR LF
      {"!" + std::string(78, 'x') + "\x01", true},  // a control byte dropped, 79 left
      {eighty + "y", false},
      {eighty + "\x01", false},
      {"!" + std::string(60, 'x') + std::string(40, '\x01'), false},
      {"!" + std::string(5000, 'x') + " CUE 9\nCHAN 1@50", false},
  };
  for (const Case& c : cases) {
    // Starts every case from an empty show. Cues 1 and 2 left by an accepted case would otherwise
    // make a rejected one look as if it had stored them.
    ClearShow(0);
    // Cue 1 is still open when the tested record arrives and is stored when CUE 2 is read. Cue 9
    // appears only inside the longest record, so finding it would mean that a tail had been
    // parsed.
    const int result = Parse("CUE 1\nCHAN 1@50\n" + c.record + "\nCUE 2\nENDDATA\n");
    const std::string log = Log();
    EXPECT_EQ(result, c.accepted ? 0 : 1) << c.record.size();
    EXPECT_EQ(Count(log, "0091-E Encountered record longer than 80 characters"), c.accepted ? 0u : 1u)
        << log;
    // The open cue is not stored when the import stops; nothing after the long record is read.
    EXPECT_EQ(CueExists(10), c.accepted) << c.record.size();
    EXPECT_EQ(CueExists(20), c.accepted) << c.record.size();
    EXPECT_FALSE(CueExists(90));
  }
}

TEST_F(UsittTest, BadValuesWarnAndDropTheRestOfTheirRecord) {
  struct Case {
    const char* records;  // after "CUE 1\n"
    const char* warning;
    // A level of -1 fits both a channel the cue lacks and a cue that is not there at all.
    int level1, level2;   // of cue 1's channels 1 and 2 afterwards, -1 none
  };
  // A number that is too high for a level warns but counts as 255, and reading goes on: after
  // 1@150, 2@10 is still taken as 10 percent, 25.5 rounded to 26. A malformed number or a bad
  // channel ends the record, while pairs before it stay, as channel 1 at 128 does before 2@5x. The
  // numbers with many digits check that overflow does not wrap into a valid value.
  const Case cases[] = {
      {"CHAN 1@150 2@10", "0221-W Invalid level /150 2@10/", 255, 26},
      {"CHAN 1@H1FF 2@H0a", "0221-W Invalid level /H1FF 2@H0a/", 255, 10},
      {"CHAN 1@H12345 2@50", "0172-W Invalid hexadecimal value /H12345 2@50/", -1, -1},
      {"CHAN 1@HG", "0172-W Invalid hexadecimal value /HG/", -1, -1},
      {"CHAN 1@50 2@5x", "0171-W Invalid integer /5x/", 128, -1},
      {"CHAN 1@99999999999999999999999 2@20", "0221-W Invalid level", 255, 51},
      {"CHAN 99999999999999999999@50 2@20", "0173-W Integer value /99999999999999999999@50 2@20/ out of range", -1, -1},
      {"CHAN 0@50", "0201-W Channel /0@50/ out of range", -1, -1},
      {"CHAN 2@", "0171-W Invalid integer //", -1, -1},
      {"UP 2001", "0241-W Invalid time /2001/", -1, -1},
      {"UP 99999999999999999:00", "0241-W Invalid time", -1, -1},
      {"UP 1:2:3:4", "0241-W Invalid time", -1, -1},
      {"PART 10", "0045-W Part number /10/ out of range", -1, -1},
      {"LINK 0", "0041-W Invalid cue or group number /0/", -1, -1},
      {"WAIT 3", "0151-W Undefined standard keyword /WAIT/", -1, -1},
      {"WAITING 3", "0151-W Undefined standard keyword /WAITING/", -1, -1},
      {"manufacturers X\nCHAN 1@100", "", 255, -1},
  };
  for (const Case& c : cases) {
    ClearShow(0);
    EXPECT_EQ(Parse(std::string("CUE 1\n") + c.records + "\nENDDATA\n"), 0) << c.records;
    const std::string log = Log();
    // An empty expected warning means that the log must hold no warning whatever; "-W " is the
    // mark the warning lines share.
    if (*c.warning == 0) {
      EXPECT_EQ(Count(log, "-W "), 0u) << c.records << "\n" << log;
    } else {
      EXPECT_NE(log.find(c.warning), std::string::npos) << c.records << "\n" << log;
    }
    EXPECT_EQ(CueLevel(10, 1), c.level1) << c.records;
    EXPECT_EQ(CueLevel(10, 2), c.level2) << c.records;
  }
}

TEST_F(UsittTest, ObjectNumbersStatesAndTimesFollowTheirRules) {
  // Groups take whole numbers only: group 2.5 and everything up to the next CUE is
  // skipped without further warnings.
  EXPECT_EQ(Parse("PART 1\nGROUP 2.5\nCHAN 1@50\nUP 3\nCUE 2001\nCHAN 1@50\n"
                  "CUE 99999999999999999999.9\nGROUP 3\nCHAN 4@100\nUP 2\n"
                  "CUE 7\nTEXT  Opening, look; with a long tail\nUP 1:02.5\nLINK 5.5\n"
                  "manufacturer Someone\nDOWN 5\nENDDATA\n"),
            0);
  // Five warnings are due: PART before any cue, group 2.5, the two cue numbers that are too large,
  // and UP inside group 3. The CHAN and UP records under the refused group and the CHAN under cue
  // 2001 add none, which the exact count proves.
  const std::string log = Log();
  EXPECT_NE(log.find("0152-W Wrong secondary keyword /PART/"), std::string::npos) << log;
  EXPECT_NE(log.find("0041-W Invalid cue or group number /2.5/"), std::string::npos) << log;
  EXPECT_NE(log.find("0042-W Cue or group number /2001/ too large"), std::string::npos) << log;
  EXPECT_NE(log.find("0042-W Cue or group number /99999999999999999999.9/ too large"),
            std::string::npos) << log;
  EXPECT_NE(log.find("0152-W Wrong secondary keyword /UP/"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "-W "), 5u) << log;
  EXPECT_FALSE(GroupExists(25));
  EXPECT_FALSE(CueExists(20010));
  ASSERT_TRUE(GroupExists(30));
  const CueView cue = ViewCue(70);
  // Blanks before the text are skipped and the rest is cut to the field's 20 characters, so the
  // blank after "with" is the last one kept. UP 1:02.5 is 62.5 seconds, or 625 tenths.
  EXPECT_EQ(cue.text, "Opening, look; with ");
  EXPECT_EQ(cue.upTime, 625);
  EXPECT_EQ(cue.jump, 55);
}

// Both halves start from the fresh show's patch, saved first as the reference for "nothing
// changed" and for the return to the default.
TEST_F(UsittTest, APatchPageOtherThanOneIsSkippedAndChannelZeroUnpatches) {
  const Bytes before = PatchBytes();
  EXPECT_EQ(Parse("PATCH 2 1<5@100\nENDDATA\n"), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("0043-W Page /2 1<5@100/ out of range"), std::string::npos) << log;
  EXPECT_NE(log.find("0231-W Patch page /2 1<5@100/ skipped"), std::string::npos) << log;
  // The order counts: the page number is refused first, then the record is reported as skipped.
  EXPECT_LT(log.find("0043-W"), log.find("0231-W"));
  EXPECT_TRUE(PatchBytes() == before);

  // A triple reads channel<dimmer@level, with both numbers lowered by one in memory: 3<6@H80 sets
  // output 5 to channel 2 with proportion 128. Dimmer 1025 is past the last one and ends the
  // record, so dimmer 7 keeps its default channel, index 6.
  EXPECT_EQ(Parse("PATCH 1 0<5@50 3<6@H80 2<1025@100 4<7@100\nENDDATA\n"), 0);
  EXPECT_EQ(GetPatchField(4, 0), kPatchUnpatched);
  EXPECT_EQ(GetPatchField(5, 1), 2);
  EXPECT_EQ(GetPatchField(5, 3), 128);
  EXPECT_NE(Log().find("0203-W Dimmer /1025@100 4<7@100/ out of range"), std::string::npos);
  EXPECT_EQ(GetPatchField(6, 1), 6) << "the triple after a bad one is not read";
  EXPECT_EQ(Parse("SET PATCH DEFAULT\nENDDATA\n"), 0);
  EXPECT_TRUE(PatchBytes() == before);
}

TEST_F(UsittTest, AStreamWithoutEnddataStoresItsLastCueAndAnImportedCueReplacesTheOld) {
  // The old cue holds channels and an out time that the new text does not mention. Finding them
  // gone afterwards shows that the import replaces the cue rather than merging into it.
  StoreLook(true, 30, {{1, 200}, {9, 100}});
  Store16(FindCue(30) + kCueOutTimeField, 55);
  // The result is 1 as for other stopped imports, yet here the open cue is stored, unlike after an
  // overlong record or the operator's ENTER.
  EXPECT_EQ(Parse("CUE 3\nCHAN 2@100"), 1);
  EXPECT_NE(Log().find("0100-E Data stream terminated without ENDDATA"), std::string::npos);
  const CueView cue = ViewCue(30);
  EXPECT_EQ(CueLevel(30, 1), -1);
  EXPECT_EQ(CueLevel(30, 9), -1);
  EXPECT_EQ(CueLevel(30, 2), 255);
  EXPECT_EQ(cue.outTime, 0);
}

// Files as other consoles write them: mixed case, CR LF, comments, manufacturer records,
// keywords this console does not take, levels in percent and in hex.
TEST_F(UsittTest, AFileFromAnotherConsoleImportsWithWarningsForWhatIsNotTaken) {
  const char* file =
      "Ident 3:0\r\n"
      "Manufacturer Other Lighting Co\r\n"
      "Console Big Board 2000\r\n"
      "! exported for the tour\r\n"
      "Set Channels 512\r\n"
      "Clear Cues\r\n"
      "$Lightco Special 1 2 3\r\n"
      "Chan 1@100\r\n"
      "Cue 1\r\n"
      " Text Opening look\r\n"
      " Up 5\r\n"
      " Down 3\r\n"
      " Chan 1@100 2@h7f 3@H0A\r\n"
      " $$Wait 2\r\n"
      " Chan 4@50\r\n"
      "Cue 2\r\n"
      " FollowOn 3\r\n"
      " Part 2\r\n"
      "  Up 1:30, 2\r\n"
      "  Chan 5@FL 6@80\r\n"
      "  Chan 7@80\r\n"
      " Link 1\r\n"
      " Chan 8@10\r\n"
      "Group 1\r\n"
      " Chan 10@40\r\n"
      "\r\n"
      "EndData\r\n";
  // Cue 99 is there to be removed: its absence afterwards shows that CLEAR CUES was carried out.
  StoreLook(true, 990, {{1, 1}});
  EXPECT_EQ(Parse(file), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("0153-W Improper manufacturer keyword /$LIGHTCO/"), std::string::npos) << log;
  EXPECT_NE(log.find("0153-W Improper manufacturer keyword /$$WAIT/"), std::string::npos) << log;
  EXPECT_NE(log.find("0171-W Invalid integer /FL 6@80/"), std::string::npos) << log;
  // The exact count also covers the records that must pass silently, such as Console, Down and
  // FollowOn. The Chan after $Lightco is among them although no cue is open yet, while the one
  // after $$Wait still reaches cue 1 (channel 4 at 128).
  EXPECT_EQ(Count(log, "-W "), 3u) << log;
  EXPECT_FALSE(CueExists(990)) << "CLEAR CUES";
  const CueView one = ViewCue(10);
  EXPECT_EQ(one.text, "Opening look        ");
  EXPECT_EQ(one.upTime, 50);
  EXPECT_EQ(CueLevel(10, 1), 255);
  EXPECT_EQ(CueLevel(10, 2), 127);
  EXPECT_EQ(CueLevel(10, 3), 10);
  EXPECT_EQ(CueLevel(10, 4), 128);
  const CueView two = ViewCue(20);
  EXPECT_EQ(two.jump, 10);
  ASSERT_EQ(two.partTimes.size(), 2u);
  EXPECT_EQ(two.partTimes[0], (std::vector<u16>{0}));
  // Part 2 with its time and delay in tenths: 1:30 is 90 seconds, so 900, and 2 seconds is 20.
  EXPECT_EQ(two.partTimes[1], (std::vector<u16>{2, 900, 20}));
  // Channel 7 belongs to part 2 but is found through the cue's own channel list, which covers the
  // channels of the parts too. Channel 6 is missing because the bad level of channel 5 ended their
  // shared record.
  EXPECT_EQ(CueLevel(20, 7), 204);
  EXPECT_EQ(CueLevel(20, 8), 26) << "LINK ends the part";
  EXPECT_EQ(CueLevel(20, 6), -1);
  EXPECT_EQ(FindLevelInList(ListOfHandle(Load32(FindGroup(10) + kGroupChannelListField)), 9),
            (LevelPair{102, 1}));
}

TEST_F(UsittTest, TheImportStopsAtTheOperatorsEnterWithoutStoringTheOpenCue) {
  // A clock on which every reading of the timer takes a tick's time: the import looks for
  // ENTER at every record.
  struct BusyClock : VirtualClock {
    using VirtualClock::VirtualClock;
    // Moves on by 60,000 microseconds at each reading, so time passes during the parse without
    // anything else driving the clock.
    u64 MicrosecondTimer() override {
      Advance(60'000);
      return VirtualClock::MicrosecondTimer();
    }
  } busy(clock_.MicrosecondTimer());
  SetClockSource(&busy);
  // ENTER is queued before the parse starts, so the import finds it at its first look, while cue 1
  // has not yet been stored.
  PostInput(kKeyEventBase + kKeyEnter, 1);
  const int result = Parse("CUE 1\nCHAN 1@50\nCUE 2\nENDDATA\n");
  // The fixture's clock is first brought up to the time the busy one reached, so that time does
  // not run backwards at the switch. The switch itself must come before the test ends, since the
  // busy clock is a local object.
  clock_.Advance(busy.timer - clock_.timer);
  SetClockSource(&clock_);
  EXPECT_EQ(result, 1);
  EXPECT_NE(Log().find("0709-W Data stream processing interrupted"), std::string::npos) << Log();
  EXPECT_FALSE(CueExists(10));
}

TEST_F(UsittTest, AFreshShowExportsTheEightLinesOfAnEmptyStream) {
  // The console path C:SHOWS\EMPTY.TXT is the host file that ShowPath names. A result of 1 means
  // written; the failing export further down gives 2.
  ASSERT_EQ(ExportUsittFile("C:SHOWS\\EMPTY.TXT"), 1);
  const std::string expected = "IDENT 3:0\nMANUFACTURER ZN\nCONSOLE KORVO_ZEL  \nSET CHANNELS " +
                               std::to_string(ChannelCount()) +
                               "\nSET DIMMERS 1024\nCLEAR ALL\nSET PATCH DEFAULT\nENDDATA\n\n";
  EXPECT_EQ(ReadFile(ShowPath("EMPTY.TXT")), expected);
}

TEST_F(UsittTest, CuesGroupsAndThePatchAreWrittenInShortHexLines) {
  // Cue 12.5 is stored before cues 3, 4 and 5, yet is expected after them: the stream follows the
  // numbers, not the order of storing.
  StoreLook(true, 125, {});
  u32 cue = FindCue(125);
  std::memcpy(g_Arena + cue + kCueTextField, "Intro               ", kCueTextSize);
  Store16(cue + kCueInTimeField, 40);
  StoreLook(true, 30, {{1, 255}});
  Store16(FindCue(30) + kCueInDelayField, 25);
  // A text of control bytes and blanks alone reads back as no text: none is written.
  std::memcpy(g_Arena + FindCue(30) + kCueTextField, "\x7f\x01                  ", kCueTextSize);
  // A text with line ends inside (a show file's bytes) stays on its one line, and the
  // separators before its first character, which a reader would skip, are left out.
  StoreLook(true, 40, {});
  // Expected as "A CLEAR ALL  B": the leading control byte and separators go, the inner LF becomes
  // one blank, CR and tab become two, and the closing blanks are cut. A line feed written as it is
  // would make CLEAR ALL a record that wipes the show on import.
  std::memcpy(g_Arena + FindCue(40) + kCueTextField, "\x7f\t@,A\nCLEAR ALL\r\tB  ", kCueTextSize);
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  // Every third channel from 1 to 88 at full. The 30 entries need 207 characters, so lines below
  // 80 characters take three CHAN records.
  for (u32 ch = 0; ch < 30; ++ch) {
    Store16(CellAt(image.cells(), ch * 3), 255);
    Store16(CellAt(image.cells(), ch * 3) + kCellFlagsField, 1);
  }
  ASSERT_TRUE(StoreGroup(40, image.offset(), 0));
  StoreLook(false, 50, {{1, 128}, {2, 128}, {3, 128}, {4, 128}, {5, 128},
                        {6, 128}, {7, 128}, {8, 128}, {9, 128}, {10, 128}});
  // A cue whose channel 20 refers to DIM palette 1 is written with the palette's level.
  const u16 dim1 = MakePaletteId(kPaletteFamilyDim, 10);
  {
    ScratchLevelImage palette;
    ASSERT_TRUE(palette);
    Store16(CellAt(palette.cells(), 19), 0x33);
    Store16(CellAt(palette.cells(), 19) + kCellFlagsField, 1);
    ASSERT_TRUE(StorePalette(dim1, palette.offset()));
  }
  ScratchLevelImage referring;
  ASSERT_TRUE(referring);
  // The cell holds the palette's id in place of a level, and the flags tell the two apart. The
  // export must look up channel 20 in the palette and write its 0x33, not the id.
  Store16(CellAt(referring.cells(), 19), dim1);
  Store16(CellAt(referring.cells(), 19) + kCellFlagsField, 1 | kCellPaletteRef | kCellDimPalette);
  ASSERT_TRUE(StoreCue(50, referring.offset(), 0));
  // With every output unpatched first, the one set below is the sole entry expected: output 4 with
  // channel 2 is written as 3<5.
  for (u32 o = 0; o < 1024; ++o) SetPatchField(o, kPatchUnpatched, kPatchFieldTarget);
  SetPatchField(4, 2, kPatchFieldTarget);
  SetPatchField(4, 255, kPatchFieldProportion);

  const std::string text = WriteUsittStream();
  EXPECT_NE(text.find("\nPATCH 1 3<5@HFF\nCUE 3\n UP 0, 2.5\n CHAN 1@HFF\n"
                      "CUE 4\n TEXT A CLEAR ALL  B\nCUE 5\n CHAN 20@H33\nCUE 12.5\n TEXT Intro\n"
                      " UP 4\nGROUP 4\n"
                      " CHAN 1@HFF 4@HFF"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nGROUP 5\n CHAN 1@H80 2@H80 3@H80 4@H80 5@H80 6@H80 7@H80 8@H80 9@H80 "
                      "10@H80\nENDDATA\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  u32 chanLines = 0;
  // Depends on the text ending in a line feed, as the stream does: each search then finds one, and
  // at passes the end after the last line.
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    EXPECT_LT(end - at, 80u) << text.substr(at, end - at);
    if (text.compare(at, 5, " CHAN") == 0) ++chanLines;
  }
  EXPECT_EQ(chanLines, 2 + 3 + 1u) << text;  // cues 3 and 5, group 4 on three lines, group 5
}

TEST_F(UsittTest, AnExportedShowImportsBackIntoAFreshShowTheSame) {
  StoreLook(true, 10, {{1, 255}, {5, 128}});
  // Parts 0, 2 and 5 leave gaps in the numbering, and the last channel of the console tests the
  // upper bound of the range.
  StoreLook(true, 25, {{2, 10, 0}, {3, 20, 2}, {4, 30, 5}, {ChannelCount(), 255, 5}});
  u32 cue = FindCue(25);
  std::memcpy(g_Arena + cue + kCueTextField, "Finale, all in      ", kCueTextSize);
  Store16(cue + kCueInTimeField, 40);
  Store16(cue + kCueInDelayField, 15);
  Store16(cue + kCueJumpField, 10);
  const LevelListRef parts = ListOfHandle(Load32(cue + kCuePartTableField));
  // Guards the two writes below, which go into the second and third table entries, those of parts
  // 2 and 5.
  ASSERT_EQ(parts.bytes >= 3 * kCuePartSize, true);
  Store16(parts.offset + kCuePartSize + kCuePartTimeField, 123);
  Store16(parts.offset + 2 * kCuePartSize + kCuePartDelayField, 7);
  ScratchLevelImage run;
  ASSERT_TRUE(run);
  for (u32 ch = 6; ch < 16; ++ch) {
    Store16(CellAt(run.cells(), ch), 128);
    Store16(CellAt(run.cells(), ch) + kCellFlagsField, 1);
  }
  ASSERT_TRUE(StoreGroup(30, run.offset(), 0));
  // Level 1 is the smallest above zero; it survives because levels are exported in hex, where
  // whole percents could not express it.
  StoreLook(false, 70, {{ChannelCount(), 1}});
  SetPatchField(4, 2, kPatchFieldTarget);
  SetPatchField(4, 200, kPatchFieldProportion);
  SetPatchField(700, 0, kPatchFieldTarget);
  SetPatchField(1, kPatchUnpatched, kPatchFieldTarget);

  // These views must be taken before ClearShow, as they are the reference for everything read
  // after the import.
  const std::vector<CueView> cues = {ViewCue(10), ViewCue(25)};
  const Bytes group30 = GroupChannels(30), group70 = GroupChannels(70), patch = PatchBytes();
  ASSERT_EQ(ExportUsittFile("C:SHOWS\\SHOW.TXT"), 1);
  ClearShow(0);
  ASSERT_FALSE(CueExists(10));
  std::FILE* file = std::fopen(ShowPath("SHOW.TXT").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ParseUsittStream(file), 0) << Log();
  std::fclose(file);
  // The importer must accept every record the exporter writes, so even a single warning fails the
  // test.
  EXPECT_EQ(Count(Log(), "-W "), 0u) << Log();
  EXPECT_EQ(TableCount(kCueTableOffset), 2u);
  // A cue that failed to come back is caught by its text: the view of a missing cue has an empty
  // one, while a stored cue gives all 20 characters.
  for (const CueView& was : cues) {
    const CueView now = ViewCue(was.number);
    EXPECT_EQ(now.text, was.text);
    EXPECT_EQ(now.upTime, was.upTime);
    EXPECT_EQ(now.upDelay, was.upDelay);
    EXPECT_EQ(now.jump, was.jump);
    EXPECT_EQ(now.channels, was.channels) << was.number;
    EXPECT_EQ(now.partTimes, was.partTimes) << was.number;
    EXPECT_EQ(now.partLevels, was.partLevels) << was.number;
  }
  EXPECT_EQ(ViewCue(25).partTimes.size(), 3u);
  EXPECT_EQ(GroupChannels(30), group30);
  EXPECT_EQ(GroupChannels(70), group70);
  EXPECT_TRUE(PatchBytes() == patch);
}

TEST_F(UsittTest, AFailedExportKeepsTheOldFile) {
  WriteShowFile("OLD.TXT", "IDENT 3:0\nENDDATA\n");
  // A file size limit below the new text's: the temporary file cannot be written whole,
  // whatever rights the test runs with.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without special rights.
  const rlimit tight{64, saved.rlim_max};
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, the write fails
  // with an error that the export can report.
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const int result = ExportUsittFile("C:SHOWS\\OLD.TXT");
  // Limit and signal are put back before the first check, since both apply to the whole process
  // and would also affect anything the test program writes to files.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(g_Messages.current, kMsgCannotWrite);
  EXPECT_EQ(ReadFile(ShowPath("OLD.TXT")), "IDENT 3:0\nENDDATA\n");
  // Counts regular files only, so folders do not matter; a leftover temporary file would make it
  // 2.
  u32 files = 0;
  for (const auto& entry : fs::directory_iterator(ShowPath(""))) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(UsittTest, TheShowsScreenImportsAndExportsItsAsciiShows) {
  WriteShowFile("CUES.TXT", "IDENT 3:0\r\nCUE 4\r\nCHAN 1@100\r\nENDDATA\r\n");
  OpenAsciiShows();
  // One entry means that the list holds just the file written above, so a single Up from the free
  // line reaches it.
  ASSERT_EQ(ShowsScreen.count, 1);
  // Up to the file, 0 ENTER (Load All), ENTER to confirm; the log waits for ENTER.
  Keys({kKeyUp, 0, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_TRUE(CueExists(40));
  EXPECT_EQ(CueLevel(40, 1), 255);
  EXPECT_EQ(CurrentScreen(), kShowInfoScreen);

  // Back on the list: 2 ENTER ENTER on the free line writes NEW_000.TXT.
  OpenAsciiShows();
  Keys({2, kKeyEnter, kKeyEnter});
  const std::string text = ReadFile(ShowPath("NEW_000.TXT"));
  // Cue 4 has no text and zero times, so its CHAN line follows the CUE line directly and no TEXT
  // or UP record stands between them.
  EXPECT_NE(text.find("\nCUE 4\n CHAN 1@HFF\nENDDATA\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zn
