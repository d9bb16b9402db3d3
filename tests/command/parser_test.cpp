// The parser's clauses over a table of token sequences: what each does to the Editor and
// to the rest of the console (the stores, the masters, the screen, the line), and that the
// Editor is unchanged before the token that completes the command.
#include "command/parser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/object_commands.h"
#include "command_test_support.h"
#include "core/cues.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "engine/playback_progress.h"
#include "engine/used_channels.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

// Feeds token sequences to the command parser and compares the Editor, the command line, the
// stores, the masters and the shown message with what is expected. In the table test, Begin
// prepares the Editor for a row, Append hands over the words one by one, and the Editor must match
// its dump until the completing word arrives; then its text, an optional probe and the message are
// checked. The later tests cover effects that need set-up of their own. Stored objects and master
// contents outlive Begin, so table rows build on earlier rows and their order matters.
constexpr i32 kNoValue = -100'000;
struct Word {
  u16 token;
  i32 value = kNoValue;  // a value token's value
};

// What the Editor and the show hold before a row's words: channels 10-11 selected,
// fixture 6 (a dimmer alone) or fixtures 1-2 (dimmer, position and colour) selected,
// channels 10-11 at 128 (not selected), and stored objects: cue 5 with channel 5 at 200,
// group 2 with channel 6 at 100, played by master 3.
enum Selection : u8 {
  // These are bits, so a row can combine them: kLevels | kChannels gives channels 10-11 both a
  // level and the selection. When kFocus and kPosition are both set, kPosition wins and fixtures
  // 1-2 are selected instead of fixture 6.
  kNone = 0,
  kChannels = 1,
  kFocus = 2,
  kPosition = 4,
  kLevels = 8,
  kStored = 16,
};

// What a clause did outside the Editor, as text.
using Probe = std::string (*)();

// One table line. The words are typed after Begin(selection); editor, outcome and message are
// compared once, after the last word. A message of 0 means the command must not be refused.
struct Row {
  const char* what;
  std::vector<Word> words;
  u8 selection;
  const char* editor;    // the Editor after the last word (test::EditorText)
  Probe probe;           // what else the clause changed, nullptr when the Editor shows it all
  // Compared only when probe is set; rows without a probe leave it empty.
  const char* outcome;   // the probe's text after the last word
  u16 message;
  // Needed where a clause takes effect early and later words refine it. In CHANNEL 1 THRU 5 @ 5 0
  // the @ is word 4, counted from 0, so words 0 to 3 must leave the Editor alone while the two
  // digits may change it.
  int actsAt = -1;  // the first word after which anything is called (-1: the last)
};

using test::LineText;

// The stored numbers of a table in whole numbers ("5 7").
std::string StoredNumbers(u32 table) {
  // Record numbers are kept in tenths, so cue 7 is stored as 70 and prints as "7". The division
  // drops a fraction: 75 would print as "7" too. Number 0 ends the walk, and an empty table gives
  // an empty string.
  std::string text;
  for (u16 n = FirstStoredNumber(table); n != 0; n = NextStoredNumber(table, n)) {
    if (!text.empty()) text += " ";
    text += std::to_string(n / 10);
  }
  return text;
}

std::string Line() { return LineText(); }
std::string Cues() { return "cues " + StoredNumbers(kCueTableOffset); }
// Takes a master counted from 0 and returns "kind/number". Deleting the contents of master 3 gives
// "0/2": the kind is cleared while the old number 20 stays in its field, so the kind has to be
// read first.
std::string Master(u8 m) {
  const u32 master = MasterOffset(m);
  return std::to_string(Load8(master + kMasterKindField)) + "/" +
         std::to_string(Load16(master + kMasterNumberField) / 10);
}
std::string Masters() { return "M3 " + Master(2) + " M4 " + Master(3); }
std::string Screen() { return "screen " + std::to_string(CurrentScreen()); }
std::string Target() {
  return "target " + std::to_string(UpdateTarget.token) + " " +
         std::to_string(UpdateTarget.startNumber / 10);
}
// The part sits in the high byte of an entry's part word, hence the shift by 8. The mask keeps the
// low seven bits of the part mode, so its top bit never shows up in the text.
std::string Parts() {
  return "parts " + std::to_string(test::EntryOfChannel(10).part >> 8) + " " +
         std::to_string(test::EntryOfChannel(11).part >> 8) + " template " +
         std::to_string(GetPartMode() & 0x7f);
}
// Where each channel with a value is heading.
std::string Targets() {
  // Needed beside EditorText, which shows the present value: straight after CALL channels 10-11
  // still read @0 there, while their targets are already 255. Entries without a value are skipped,
  // so a released channel does not appear.
  std::string text;
  for (u32 n = 1; n <= ChannelCount(); ++n) {
    const EditorValue v = test::EntryOfChannel(n);
    if ((v.state & kMaskValued) == 0) continue;
    if (!text.empty()) text += " ";
    text += std::to_string(n) + ">" + std::to_string(v.target);
  }
  return text;
}

// Tells a timed release from an immediate one: after RELEASE both channels still hold 128 with
// state 2, after the immediate form the state is 0.
std::string States() {
  return "10:" + std::to_string(test::EntryOfChannel(10).state) +
         " 11:" + std::to_string(test::EntryOfChannel(11).state);
}

// Stores a cue or group holding a single channel. The number is in tenths and the cell counts from
// 0, so (50, 4, 200, false) makes cue 5 with channel 5 at 200. The ASSERT macros return from this
// function only, which is why it must be void; the calling Begin carries on after a failure.
void StoreLevel(u16 number, u32 cell, u16 level, bool group) {
  ScratchLevelImage image;
  ClearLevelImage(image.offset());
  Store16(CellAt(image.offset(), cell), level);
  Store16(CellAt(image.offset(), cell) + 2, 1);
  if (group) {
    ASSERT_TRUE(StoreGroup(number, image.offset(), 0));
  } else {
    ASSERT_TRUE(StoreCue(number, image.offset(), 0));
  }
}

class ParserTest : public test::CommandFixture {
 protected:
  // Ticks (20 a second) until the channel's timed fade has ended.
  u32 FadeTicks(u32 channel) {
    // Either of these two state bits counts as a running fade; a channel with neither set gives 0
    // ticks.
    const u16 fading = 8 | 32;
    u32 ticks = 0;
    // The cap of 1000 ticks, 50 seconds, turns a fade that never ends into a failed comparison
    // instead of a hanging test.
    while ((test::EntryOfChannel(channel).state & fading) != 0 && ticks < 1000) {
      AdvanceTicks(1);
      ++ticks;
    }
    return ticks;
  }
  void SetUp() override {
    CommandFixture::SetUp();
    // The index counts from 0. The table's copy from fixture 1 to fixture 6 relies on this
    // difference to be refused.
    SetFixtureType(5, 1);  // fixture 6 is of another type
    RunUntilIdle();
  }
  // Resets the command line, its flags and time, the update target and the Editor, then builds
  // what the selection bits ask for. It removes no cues or groups and empties no master, so what
  // an earlier row recorded, deleted or loaded is still there.
  void Begin(u8 selection) {
    // A row may leave another screen open, as EXAM with a master does, and the next one has to
    // start from the base screen.
    if (CurrentScreen() != kMastersBaseScreen) SetScreen(kMastersBaseScreen, 0);
    ResetCommandLine();
    CommandFlags = 0;
    // Puts back the "no time typed" value, so a TIME from an earlier command cannot stretch the
    // next fade.
    CommandTime = -1;
    UpdateTarget = UpdateTargetRecord{};
    ClearEditor(1);
    if ((selection & kStored) != 0) {
      StoreLevel(50, 4, 200, false);
      StoreLevel(20, 5, 100, true);
      // Index 2 is master 3, and number 20 is group 2 in tenths.
      Store8(MasterOffset(2) + kMasterKindField, kAssignGroup);
      Store16(MasterOffset(2) + kMasterNumberField, 20);
    }
    // The levels must be built before the selection below: this step ends by deselecting all
    // channels and would undo it.
    if ((selection & kLevels) != 0) {
      SelectChannels(10, 11);
      // The level is a 16-bit value whose high byte is what the Editor text shows, so 128 * 256
      // reads as @128.
      SetSelectionLevel(128 * 256);
      // Drops the selection but keeps the values, which leaves "10-11@128" with no "ch" part.
      DeselectChannels(1, static_cast<u16>(ChannelCount()));
    }
    if ((selection & kChannels) != 0) SelectChannels(10, 11);
    if ((selection & kPosition) != 0) {
      SelectFixtures(1, 2);
    } else if ((selection & kFocus) != 0) {
      SelectFixtures(6, 6);
    }
    RunUntilIdle();
    // Cleared last, so that a message raised during the set-up cannot be taken for one caused by
    // the row's words.
    g_Messages.current = 0;
  }

  // Chooses by the sentinel, not by zero, so that 0 remains usable as a value. Digits are plain
  // tokens here: {1}, {0} types the number 10, whereas {kTokenMaster, 2} carries its master index
  // as a value.
  static void Append(const Word& w) {
    if (w.value == kNoValue) {
      AppendToken(w.token);
    } else {
      AppendTokenValue(w.token, w.value);
    }
  }
};

TEST_F(ParserTest, EachClauseReachesItsOperationOnlyWithItsCompletingToken) {
  const u16 T = kTokenThru;
  const std::string time = std::to_string(EditorTime());
  // clang-format off
  const Row rows[] = {
      {"range then level", {{kTokenChannel}, {1}, {T}, {5}, {kTokenAt}, {5}, {0}}, 0, "ch 1-5 1-5@128", nullptr, "", 0, 4},
      {"range in either order", {{kTokenChannel}, {5}, {T}, {2}, {kTokenEnter}}, 0, "ch 2-5", nullptr, "", 0},
      {"every channel", {{kTokenChannel}, {T}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 10-11 10-11@255", nullptr, "", 0, 2},
      {"every active channel", {{kTokenChannel}, {T}, {kTokenThruThru}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 10-11 10-11@255", nullptr, "", 0, 3},
      {"active range", {{kTokenChannel}, {1}, {T}, {kTokenThruThru}, {1}, {2}, {kTokenEnter}}, kLevels, "ch 10-11 10-11@128", nullptr, "", 0},
      {"open range to the last channel", {{kTokenChannel}, {3}, {T}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 3-48 3-48@255", nullptr, "", 0, 3},
      {"last selection (the row before's)", {{kTokenChannel}, {kTokenPoint}}, 0, "ch 3-48", nullptr, "", 0},
      {"a range has no usage screen", {{kTokenChannel}, {1}, {T}, {5}, {kTokenExam}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"a range is no copy source", {{kTokenFixture}, {1}, {T}, {2}, {kTokenCopy}}, kFocus, "fx 6", nullptr, "", kMsgNotAllowedHere},
      {"fixtures of different types", {{kTokenFixture}, {1}, {kTokenCopy}, {6}, {kTokenEnter}}, kFocus, "fx 6", nullptr, "", kMsgFixtureTypesDiffer},
      {"channel copy", {{kTokenChannel}, {1}, {0}, {kTokenCopy}, {1}, {2}, {kTokenEnter}}, kLevels, "10-12@128", nullptr, "", 0},
      {"channel exchange", {{kTokenChannel}, {1}, {0}, {kTokenExchange}, {kTokenChannel}, {1}, {2}, {kTokenEnter}}, kLevels, "11-12@128", nullptr, "", 0},
      {"fixture colour copy", {{kTokenFixture}, {3}, {kTokenCopy}, {kTokenFixture}, {4}, {kTokenPosFamily + 2}, {kTokenEnter}}, kFocus, "fx 6", nullptr, "", 0},
      {"last level (the set-up's 128 of the rows before)", {{kTokenAt}, {kTokenPoint}}, kChannels, "ch 10-11 10-11@128", nullptr, "", 0},
      {"raw level", {{kTokenAt}, {kTokenOptions}, {2}, {5}, {5}}, kChannels, "ch 10-11 10-11@255", nullptr, "", 0},
      {"short raw level", {{kTokenAt}, {kTokenOptions}, {7}, {kTokenEnter}}, kChannels, "ch 10-11 10-11@7", nullptr, "", 0},
      {"raw level too high", {{kTokenAt}, {kTokenOptions}, {2}, {6}, {0}}, kChannels, "ch 10-11", nullptr, "", kMsgNotAllowedHere},
      {"level without selection", {{kTokenAt}}, 0, "", nullptr, "", kMsgNothingSelected},
      {"percent step", {{kTokenPercentStep, 5}}, kChannels, "ch 10-11 10-11@13", nullptr, "", 0},
      {"level step", {{kTokenLevelStep, 3}}, kChannels, "ch 10-11 10-11@3", nullptr, "", 0},
      {"level step without selection", {{kTokenLevelStep, 3}}, kLevels, "10-11@128", Line, "", 0},
      {"invert", {{kTokenInvert}}, kLevels, "ch 10-11 10-11@128", nullptr, "", 0},
      {"release", {{kTokenRelease}}, kLevels | kChannels, "10-11@128", States, "10:2 11:2", 0},
      {"release at once", {{kTokenReleaseNow}}, kLevels | kChannels, "", States, "10:0 11:0", 0},
      {"part", {{kTokenPart}, {3}}, kLevels | kChannels, "ch 10-11 10-11@128", Parts, "parts 3 3 template 0", 0},
      {"part template", {{kTokenPart}, {kTokenPartPart}, {5}}, kLevels | kChannels, "ch 10-11 10-11@128", Parts, "parts 0 0 template 5", 0},
      {"part template not allowed", {{kTokenPart}, {kTokenPartPart}, {8}}, 0, "", nullptr, "", kMsgValueNotAllowed},
      {"no such crossfader option", {{kTokenAssign}, {4}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"home", {{kTokenHome}}, kChannels, "ch 10-11 10-11@0", nullptr, "", 0},
      {"home without selection", {{kTokenHome}}, 0, "", nullptr, "", kMsgNothingSelected},
      {"timed home", {{kTokenTime}, {2}, {kTokenHome}}, kChannels, "ch 10-11 10-11@0", nullptr, "", 0},
      {"test", {{kTokenTest}}, kChannels, "ch 10-11 10-11@0", nullptr, "", 0},
      {"dimmer home without focus", {{kTokenDimFamily}, {kTokenHome}}, kChannels, "ch 10-11 10-11@0", nullptr, "", 0},
      {"family without focus is dropped", {{kTokenPosFamily}, {kTokenEnter}}, 0, "", Line, "ENTER ", 0},
      {"family enter", {{kTokenPosFamily}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2 1.1=32768 1.2=32768 2.1=32768 2.2=32768", nullptr, "", 0},
      {"family release", {{kTokenPosFamily + 2}, {kTokenRelease}}, kFocus | kPosition, "fx 1-2", nullptr, "", 0},
      {"built-in palette", {{kTokenPosFamily + 2}, {kTokenAt}, {3}, {9}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2", nullptr, "", 0},
      {"no such built-in palette", {{kTokenPosFamily}, {kTokenAt}, {1}, {0}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2", nullptr, "", kMsgNotAllowedHere},
      {"flip", {{kTokenFlip}}, kFocus | kPosition, "fx 1-2 1.1=1 1.2=32767 2.1=1 2.2=32767", nullptr, "", 0},
      {"flip without position", {{kTokenFlip}}, kFocus, "fx 6", nullptr, "", kMsgNothingSelected},
      {"flip X", {{kTokenParam}, {2}, {kTokenFlip}}, kFocus | kPosition, "fx 1-2 1.1=1 2.1=1", nullptr, "", 0},
      {"no such parameter", {{kTokenParam}, {4}, {kTokenFlip}}, kFocus | kPosition, "fx 1-2", nullptr, "", kMsgNotAllowedHere},
      {"lamp on", {{kTokenParam}, {9}, {1}}, kFocus | kPosition, "fx 1-2", nullptr, "", 0},
      {"parameter level", {{kTokenParam}, {1}, {kTokenAt}, {kTokenFull}}, kFocus, "fx 6 6.0=65535", nullptr, "", 0, 2},
      {"every valued attribute", {{kTokenParam}, {kTokenEnter}}, kFocus, "fx 6 6.0=0", nullptr, "", 0},
      {"except without a selection mode", {{kTokenExcept}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"a master alone", {{kTokenMaster, 2}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"a token no clause takes", {{kTokenFilter}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"cue", {{kTokenCue}, {7}, {kTokenRec}}, kLevels | kChannels, "ch 10-11 10-11@128", Cues, "cues 7", 0},
      {"bare REC records the next cue", {{kTokenRec}}, kLevels | kChannels, "ch 10-11 10-11@128", Cues, "cues 7 8", 0},
      {"group", {{kTokenGroup}, {2}, {kTokenEnter}}, kStored, "ch 6", nullptr, "", 0},
      {"effect", {{kTokenEffect}, {T}}, 0, "", nullptr, "", 158},
      {"page", {{kTokenPage}, {T}}, 0, "", nullptr, "", 155},
      {"macro trailing a selection", {{kTokenChannel}, {1}, {kTokenMacro}, {7}, {kTokenEnter}}, 0, "ch 1", nullptr, "", 129, 2},
      {"palette", {{kTokenColPalette}, {T}}, 0, "", nullptr, "", 153},
      {"shape", {{kTokenShape}, {kTokenRec}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"modify", {{kTokenModify}, {kTokenMaster, 2}}, kStored, "ch 6 6@0", Target, "target 56 2", 0},
      {"exam", {{kTokenExam}, {kTokenMaster, 2}}, kStored, "", Screen, "screen 3", 0},
      {"delete", {{kTokenDelete}, {kTokenMaster, 2}}, kStored, "", Masters, "M3 0/2 M4 0/0", 0},
      {"call", {{kTokenCall}}, kChannels, "ch 10-11 10-11@0", Targets, "10>255 11>255", 0},
      {"load", {{kTokenLoad}, {kTokenMaster, 3}}, kLevels | kChannels, "ch 10-11 10-11@128", Masters, "M3 0/2 M4 2/500", 0},
      {"options on an empty master", {{kTokenOptions}, {kTokenMaster, 2}}, 0, "", nullptr, "", kMsgMasterContents},
      {"empty scratch memory", {{kTokenRescue}, {1}, {0}, {kTokenEnter}}, 0, "", nullptr, "", kMsgNotAllowedHere},
      {"cue call of a channel range", {{kTokenCue}, {5}, {kTokenChannel}, {4}, {T}, {6}, {kTokenCall}}, kStored, "ch 5 5@0", Targets, "5>200", 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // All rows run within one test, so SetUp does not come between them. "bare REC" expects "cues
    // 7 8" because the row before recorded cue 7, and "load" expects M3 0/2 because "delete"
    // emptied that master. Moving or removing a row can break those after it.
    Begin(row.selection);
    // Without an explicit index the last word is the completing one: CHANNEL 5 THRU 2 ENTER has
    // five words, giving index 4. A one-word row gives 0 and skips the check for early changes.
    const int actsAt = row.actsAt >= 0 ? row.actsAt : static_cast<int>(row.words.size()) - 1;
    // Taken after Begin, so levels and selections prepared for the row belong to the baseline.
    const std::string before = test::EditorDump();
    for (int i = 0; i < static_cast<int>(row.words.size()); ++i) {
      Append(row.words[static_cast<size_t>(i)]);
      // Checked after each early word, so a failure names the word that acted too soon. From
      // actsAt on, only the final state counts.
      if (i < actsAt) {
        EXPECT_EQ(test::EditorDump(), before) << "the Editor changed before word " << i;
        EXPECT_EQ(g_Messages.current, 0) << "refused before word " << i;
      }
    }
    EXPECT_EQ(test::EditorText(), row.editor);
    if (row.probe != nullptr) {
      EXPECT_EQ(row.probe(), row.outcome);
    }
    EXPECT_EQ(g_Messages.current, row.message);
  }
}

// Each option is typed on a fresh line, and the field it should clear is first set to 1, so that
// reading 0 proves a change.
TEST_F(ParserTest, CrossfaderOptionsReachTheCrossfaderRecords) {
  const u32 x = CrossfaderOffset(0);
  const u32 y = CrossfaderOffset(1);
  Begin(0);
  Append({kTokenAssign});
  Append({3});
  EXPECT_EQ(Load8(x + kPlayerSplitField), 1);
  Begin(0);
  Store8(y + kPlayerHoldField, 1);
  Append({kTokenAssignY});
  Append({0});
  EXPECT_EQ(Load8(y + kPlayerHoldField), 0);
  Begin(0);
  // Only the second crossfader's split needs presetting: the first one's was set by option 3
  // above. Option 8 then has to clear both.
  Store8(y + kPlayerSplitField, 1);
  Append({kTokenAssign});
  Append({8});
  EXPECT_EQ(Load8(x + kPlayerSplitField), 0);
  EXPECT_EQ(Load8(y + kPlayerSplitField), 0);
}

TEST_F(ParserTest, TimePrefixesTheNextCommandAndAnotherKindForgetsIt) {
  Begin(kChannels);
  // 0xFFFF has 255 in its high byte, so the way home is a full fade from 255 to 0.
  SetSelectionLevel(0xFFFF);
  RunUntilIdle();  // a fade starts from the output level
  AppendToken(kTokenTime);
  AppendToken(3);
  AppendToken(kTokenHome);
  // The typed 3 seconds at 20 ticks a second make 60 ticks.
  EXPECT_EQ(FadeTicks(10), 60u) << "three seconds home";
  EXPECT_EQ(test::EditorText(), "ch 10-11 10-11@0");
  // Gives up the values left by the first command, so that the second fade starts from released
  // channels.
  ReleaseSelection(1);
  SelectChannels(10, 11);
  AppendToken(kTokenTest);  // another kind of command: the default time again
  // A default time of 0 still takes one tick. TEST is expected to last two such times: a default
  // of 20 ticks gives 40, a default of 0 gives 2.
  const u32 time = EditorTime() > 0 ? EditorTime() : 1;
  EXPECT_EQ(FadeTicks(10), 2 * time);
  EXPECT_EQ(test::EntryOfChannel(10).value, 255);
}

TEST_F(ParserTest, BanksSetTheBankModeAndKeepThePreviousOne) {
  Begin(0);
  // A known starting mode, so that the previous mode can be checked after the change. BANKS alone
  // must leave it at 2; only the digit switches to 5.
  Store8(kSettingBankMode, 2);
  AppendToken(kTokenBanks);
  EXPECT_EQ(BankMode(), 2);
  AppendToken(5);
  EXPECT_EQ(BankMode(), 5);
  EXPECT_EQ(PreviousBankMode(), 2);
  Begin(0);
  AppendToken(kTokenBanks);
  AppendToken(9);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  // The refused 9 leaves the mode from the accepted command, which Begin does not reset.
  EXPECT_EQ(BankMode(), 5);
}

// CUE n ... CALL as the cue executor hands it on: the line from the CHANNEL or FIXTURE
// token behind the cue's number.
void TypeLine(std::initializer_list<i16> words, i16 position) {
  // Writes the words straight into the command line without running the parser, so that
  // ExecCallRange can be called on its own. The position is an index from 0: in CUE 5 CHANNEL 4
  // ... it is 2, the CHANNEL token.
  ResetCommandLine();
  for (i16 w : words) CommandLine.tokens[CommandLine.count++] = w;
  CommandLine.position = position;
}

TEST_F(ParserTest, ACueOrGroupRangeCallTakesItsLevelsOutOfTheStoredObject) {
  {
    // The inner block ends the scratch image's life as soon as the cue is stored.
    ScratchLevelImage image;
    ClearLevelImage(image.offset());
    // Cell 1 is channel 2, which lies inside the range 4 THRU 1 typed below.
    Store16(CellAt(image.offset(), 1), 200);
    Store16(CellAt(image.offset(), 1) + 2, 1);
    ASSERT_TRUE(StoreCue(50, image.offset(), 0));
  }
  const u32 cue = FindCue(50);
  const std::string time = std::to_string(EditorTime());
  const std::string channels = std::to_string(Load32(cue + kCueChannelListField));
  const std::string attributes = std::to_string(Load32(cue + kCueAttributeListField));

  Begin(0);
  // The range is typed backwards on purpose: it must still cover channels 1 to 4.
  TypeLine({kTokenCue, 5, kTokenChannel, 4, kTokenThru, 1, kTokenCall}, 2);
  ExecCallRange(50, 0);
  // Channel 2 of the range fades from the output to the cue's level.
  EXPECT_EQ(GetEditorEntry(1).target, 200);
  // Index 4 is channel 5, just outside the range, and must stay untouched.
  EXPECT_EQ(GetEditorEntry(4).state, 0);
  // The line has seven words, so a start of 7 means the whole command has been used up.
  EXPECT_EQ(CommandLine.start, 7);
  EXPECT_EQ(CommandFlags & kDonePlus, kDonePlus);
  EXPECT_EQ(NumberObject, kTokenCue);

  // A missing end is the last patched fixture; a family names what is taken.
  Begin(0);
  TypeLine({kTokenCue, 5, kTokenFixture, 2, kTokenThru, kTokenPosFamily + 2, kTokenCall}, 2);
  ExecCallRange(50, 0);
  // The cue holds no attribute of the range: the fixtures take nothing.
  EXPECT_EQ(GetEditorEntry(ChannelCount() + 64 + 1).state, 0);

  // Still typed: nothing yet; a number that is no channel: message 102.
  Begin(0);
  TypeLine({kTokenCue, 5, kTokenChannel, 4, kTokenThru}, 2);
  ExecCallRange(50, 0);
  EXPECT_EQ(test::EditorText(), "");
  // The two digits form 49, one more than the 48 channels that the table's open range ends at.
  TypeLine({kTokenCue, 5, kTokenChannel, 4, 9, kTokenCall}, 2);
  ExecCallRange(50, 0);
  EXPECT_EQ(g_Messages.current, kMsgInvalidChannel);
  EXPECT_EQ(test::EditorText(), "");
}

TEST_F(ParserTest, OptionsOnAMasterShowsWhatItHoldsInTheListWindow) {
  const u32 master = MasterOffset(2);
  const struct {
    u8 kind;
    u16 listKind;
    // Where the master keeps the number differs by kind: an effect has a field of its own, so the
    // test must write the one that OPTIONS reads.
    u32 numberField;
  } cases[] = {{2, kTokenGroup, kMasterNumberField},
               {5, kTokenCue, kMasterNumberField},
               {8, kTokenEffect, kMasterEffectNumberField}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Begin(0);
    // Cleared for each case, so that a window opened by the previous one cannot satisfy the
    // checks.
    ListWindow = ListWindowState{};
    Store8(master + kMasterKindField, c.kind);
    Store16(master + c.numberField, 30);
    AppendToken(kTokenOptions);
    AppendTokenValue(kTokenMaster, 2);
    EXPECT_EQ(ListWindow.state, kListWindowActive);
    EXPECT_EQ(ListWindow.kind, c.listKind);
    EXPECT_EQ(ListWindow.number, 30);
    // The open list also takes over the mouse, and the command leaves nothing on the line.
    EXPECT_EQ(g_ScreenHooks.MouseHook, OnMouseClick);
    EXPECT_EQ(IsCommandLineEmpty(), 1);
  }
  Begin(0);
  Store8(master + kMasterKindField, 11);  // a LEVEL master holds nothing to list
  AppendToken(kTokenOptions);
  AppendTokenValue(kTokenMaster, 2);
  EXPECT_EQ(g_Messages.current, kMsgMasterContents);
  EXPECT_EQ(LineText(), "") << "the lone OPTIONS goes with the master it refused";
}

TEST_F(ParserTest, ABareRecRecordsIntoTheObjectLoadedForEditing) {
  // Begin is called without kStored, which would itself store group 2; its existence afterwards
  // therefore comes from REC.
  Begin(kChannels);
  UpdateTarget = UpdateTargetRecord{kTokenGroup, 20, 20};
  AppendToken(kTokenRec);
  EXPECT_TRUE(GroupExists(20)) << "group 2 is recorded";
  EXPECT_EQ(test::EditorText(), "") << "the Editor is cleared behind the record";
  EXPECT_EQ(UpdateTarget.token, 0) << "the target is recorded once";
  // No question is left waiting: the record goes through without a confirmation.
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);

  // A range loaded by MODIFY: REC a b REC merges with the pop-up's two columns.
  Begin(kChannels);
  // The two numbers are in tenths, cues 10 and 5. The digits 1 and 0 below spell the first of
  // them.
  UpdateTarget = UpdateTargetRecord{kTokenCue, 100, 50};
  for (u16 w : {u16{kTokenRec}, u16{1}, u16{0}}) {
    AppendToken(w);
    // The selection must survive the first REC and both digits; the second REC completes the
    // command and clears the Editor.
    EXPECT_EQ(test::SelectedChannels(), "10-11");
  }
  AppendToken(kTokenRec);
  EXPECT_EQ(test::EditorText(), "");
  EXPECT_EQ(IsCommandLineEmpty(), 1);
  Begin(0);
  UpdateTarget = UpdateTargetRecord{kTokenCue, 100, 50};
  AppendToken(kTokenRec);
  // Neither 10 nor 5 begins with a 4, and the digit is refused at once.
  AppendToken(4);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  // Only the refused digit is cut from the line; REC stays, so a number can still follow.
  EXPECT_EQ(LineText(), "REC ");
}

}  // namespace
}  // namespace zn
