// The parser's clauses over a table of token sequences: what each does to the Editor, or
// which executor it reaches, and that the Editor is unchanged before the token that
// completes the command.
#include "command/parser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command_test_support.h"
#include "core/cues.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/look_layouts.h"
#include "core/messages.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/playback_progress.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "screens/list_window.h"
#include "screens/used_channels.h"

namespace zn {
namespace {

constexpr i32 kNoValue = -100'000;
struct Word {
  u16 token;
  i32 value = kNoValue;  // a value token's value
};

// What is selected before a row's words: nothing, channels 10-11, fixture 6 (a dimmer
// alone), or fixtures 1-2 (dimmer, position and colour).
enum Selection : u8 {
  kNone = 0,
  kChannels = 1,
  kFocus = 2,
  kPosition = 4,
};

struct Row {
  const char* what;
  std::vector<Word> words;
  u8 selection;
  const char* editor;              // the Editor after the last word (test::EditorText)
  const char* executor;            // the executor last reached, "" none
  u16 message;
  int actsAt = -1;  // the first word after which anything is called (-1: the last)
};

using test::LineText;

std::string LastExecutor() {
  if (ExecutorLog.count == 0) return "";
  const u32 last =
      (ExecutorLog.count < kExecutorLogRoom ? ExecutorLog.count : kExecutorLogRoom) - 1;
  return ExecutorLog.lines[last];
}

class ParserTest : public test::CommandFixture {
 protected:
  // Ticks (20 a second) until the channel's timed fade has ended.
  u32 FadeTicks(u32 channel) {
    const u16 fading = 8 | 32;
    u32 ticks = 0;
    while ((test::EntryOfChannel(channel).state & fading) != 0 && ticks < 1000) {
      AdvanceTicks(1);
      ++ticks;
    }
    return ticks;
  }
  void SetUp() override {
    CommandFixture::SetUp();
    SetFixtureType(5, 1);  // fixture 6 is of another type
    RunUntilIdle();
  }
  void Begin(u8 selection) {
    ResetCommandLine();
    CommandFlags = 0;
    CommandTime = -1;
    ClearEditor(1);
    if ((selection & kChannels) != 0) SelectChannels(10, 11);
    if ((selection & kPosition) != 0) {
      SelectFixtures(1, 2);
    } else if ((selection & kFocus) != 0) {
      SelectFixtures(6, 6);
    }
    RunUntilIdle();
    ClearExecutorLog();
    g_Messages.current = 0;
  }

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
      {"range then level", {{kTokenChannel}, {1}, {T}, {5}, {kTokenAt}, {5}, {0}}, 0, "ch 1-5 1-5@128", "", 0, 4},
      {"range in either order", {{kTokenChannel}, {5}, {T}, {2}, {kTokenEnter}}, 0, "ch 2-5", "", 0},
      {"every channel", {{kTokenChannel}, {T}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 10-11 10-11@255", "", 0, 2},
      {"every active channel", {{kTokenChannel}, {T}, {kTokenThruThru}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 10-11 10-11@255", "", 0, 3},
      {"active range", {{kTokenChannel}, {1}, {T}, {kTokenThruThru}, {9}, {kTokenEnter}}, 0, "", "", 0},
      {"open range to the last channel", {{kTokenChannel}, {3}, {T}, {kTokenAt}, {kTokenFull}}, kChannels, "ch 3-48 3-48@255", "", 0, 3},
      {"last selection (the row before's)", {{kTokenChannel}, {kTokenPoint}}, 0, "ch 3-48", "", 0},
      {"a range has no usage screen", {{kTokenChannel}, {1}, {T}, {5}, {kTokenExam}}, 0, "", "", kMsgNotAllowedHere},
      {"a range is no copy source", {{kTokenFixture}, {1}, {T}, {2}, {kTokenCopy}}, kFocus, "fx 6", "", kMsgNotAllowedHere},
      {"fixtures of different types", {{kTokenFixture}, {1}, {kTokenCopy}, {6}, {kTokenEnter}}, kFocus, "fx 6", "", kMsgFixtureTypesDiffer},
      {"channel copy", {{kTokenChannel}, {3}, {kTokenCopy}, {4}, {kTokenEnter}}, 0, "", "", 0},
      {"channel exchange", {{kTokenChannel}, {3}, {kTokenExchange}, {kTokenChannel}, {4}, {kTokenEnter}}, 0, "", "", 0},
      {"fixture colour copy", {{kTokenFixture}, {3}, {kTokenCopy}, {kTokenFixture}, {4}, {kTokenPosFamily + 2}, {kTokenEnter}}, kFocus, "fx 6", "", 0},
      {"last level", {{kTokenAt}, {kTokenPoint}}, kChannels, "ch 10-11 10-11@255", "", 0},
      {"raw level", {{kTokenAt}, {kTokenOptions}, {2}, {5}, {5}}, kChannels, "ch 10-11 10-11@255", "", 0},
      {"short raw level", {{kTokenAt}, {kTokenOptions}, {7}, {kTokenEnter}}, kChannels, "ch 10-11 10-11@7", "", 0},
      {"raw level too high", {{kTokenAt}, {kTokenOptions}, {2}, {6}, {0}}, kChannels, "ch 10-11", "", kMsgNotAllowedHere},
      {"level without selection", {{kTokenAt}}, 0, "", "", kMsgNothingSelected},
      {"percent step", {{kTokenPercentStep, 5}}, kChannels, "ch 10-11 10-11@13", "", 0},
      {"level step", {{kTokenLevelStep, 3}}, kChannels, "ch 10-11 10-11@3", "", 0},
      {"level step without selection", {{kTokenLevelStep, 3}}, 0, "", "", 0},
      {"invert", {{kTokenInvert}}, kChannels, "", "", 0},
      {"release", {{kTokenRelease}}, kChannels, "", "", 0},
      {"release at once", {{kTokenReleaseNow}}, 0, "", "", 0},
      {"part", {{kTokenPart}, {3}}, 0, "", "", 0},
      {"part template", {{kTokenPart}, {kTokenPartPart}, {5}}, 0, "", "", 0},
      {"part template not allowed", {{kTokenPart}, {kTokenPartPart}, {8}}, 0, "", "", kMsgValueNotAllowed},
      {"no such crossfader option", {{kTokenAssign}, {4}}, 0, "", "", kMsgNotAllowedHere},
      {"home", {{kTokenHome}}, kChannels, "ch 10-11 10-11@0", "", 0},
      {"home without selection", {{kTokenHome}}, 0, "", "", kMsgNothingSelected},
      {"timed home", {{kTokenTime}, {2}, {kTokenHome}}, kChannels, "ch 10-11 10-11@0", "", 0},
      {"test", {{kTokenTest}}, kChannels, "ch 10-11 10-11@0", "", 0},
      {"dimmer home without focus", {{kTokenDimFamily}, {kTokenHome}}, kChannels, "ch 10-11 10-11@0", "", 0},
      {"family without focus is dropped", {{kTokenPosFamily}, {kTokenEnter}}, 0, "", "", 0},
      {"family enter", {{kTokenPosFamily}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2 1.1=32768 1.2=32768 2.1=32768 2.2=32768", "", 0},
      {"family release", {{kTokenPosFamily + 2}, {kTokenRelease}}, kFocus | kPosition, "fx 1-2", "", 0},
      {"built-in palette", {{kTokenPosFamily + 2}, {kTokenAt}, {3}, {9}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2", "", 0},
      {"no such built-in palette", {{kTokenPosFamily}, {kTokenAt}, {1}, {0}, {kTokenEnter}}, kFocus | kPosition, "fx 1-2", "", kMsgNotAllowedHere},
      {"flip", {{kTokenFlip}}, kFocus | kPosition, "fx 1-2 1.1=1 1.2=32767 2.1=1 2.2=32767", "", 0},
      {"flip without position", {{kTokenFlip}}, kFocus, "fx 6", "", kMsgNothingSelected},
      {"flip X", {{kTokenParam}, {2}, {kTokenFlip}}, kFocus | kPosition, "fx 1-2 1.1=1 2.1=1", "", 0},
      {"no such parameter", {{kTokenParam}, {4}, {kTokenFlip}}, kFocus | kPosition, "fx 1-2", "", kMsgNotAllowedHere},
      {"lamp on", {{kTokenParam}, {9}, {1}}, kFocus | kPosition, "fx 1-2", "", 0},
      {"parameter level", {{kTokenParam}, {1}, {kTokenAt}, {kTokenFull}}, kFocus, "fx 6 6.0=65535", "", 0, 2},
      {"every valued attribute", {{kTokenParam}, {kTokenEnter}}, kFocus, "fx 6 6.0=0", "", 0},
      {"except without a selection mode", {{kTokenExcept}}, 0, "", "", kMsgNotAllowedHere},
      {"a master alone", {{kTokenMaster, 2}}, 0, "", "", kMsgNotAllowedHere},
      {"a token no clause takes", {{kTokenFilter}}, 0, "", "", kMsgNotAllowedHere},
      {"cue", {{kTokenCue}, {5}, {kTokenRec}}, 0, "", "", 0},
      {"bare REC records the next cue", {{kTokenRec}}, 0, "", "", 0},
      {"group", {{kTokenGroup}, {2}}, 0, "", "", 0},
      {"effect", {{kTokenEffect}, {T}}, 0, "", "", 158},
      {"page", {{kTokenPage}, {T}}, 0, "", "", 155},
      {"macro trailing a selection", {{kTokenChannel}, {1}, {kTokenMacro}, {7}, {kTokenEnter}}, 0, "ch 1", "", 129, 2},
      {"palette", {{kTokenColPalette}, {T}}, 0, "", "", 153},
      {"shape", {{kTokenShape}, {kTokenRec}}, 0, "", "", kMsgNotAllowedHere},
      {"modify", {{kTokenModify}}, 0, "", "", 0},
      {"exam", {{kTokenExam}}, 0, "", "", 0},
      {"delete", {{kTokenDelete}}, 0, "", "", 0},
      {"call", {{kTokenCall}}, 0, "", "", 0},
      {"load", {{kTokenLoad}}, 0, "", "", 0},
      {"options on an empty master", {{kTokenOptions}, {kTokenMaster, 2}}, 0, "", "", kMsgMasterContents},
      {"empty scratch memory", {{kTokenRescue}, {1}, {0}, {kTokenEnter}}, 0, "", "", kMsgNotAllowedHere},
      {"cue call of a channel range", {{kTokenCue}, {5}, {kTokenChannel}, {1}, {T}, {4}, {kTokenCall}}, 0, "", "", 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Begin(row.selection);
    const int actsAt = row.actsAt >= 0 ? row.actsAt : static_cast<int>(row.words.size()) - 1;
    const std::string before = test::EditorDump();
    for (int i = 0; i < static_cast<int>(row.words.size()); ++i) {
      Append(row.words[static_cast<size_t>(i)]);
      if (i < actsAt) {
        EXPECT_EQ(test::EditorDump(), before) << "the Editor changed before word " << i;
        EXPECT_EQ(g_Messages.current, 0) << "refused before word " << i;
      }
    }
    EXPECT_EQ(test::EditorText(), row.editor);
    EXPECT_EQ(LastExecutor(), row.executor);
    EXPECT_EQ(g_Messages.current, row.message);
  }
}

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
  Store8(y + kPlayerSplitField, 1);
  Append({kTokenAssign});
  Append({8});
  EXPECT_EQ(Load8(x + kPlayerSplitField), 0);
  EXPECT_EQ(Load8(y + kPlayerSplitField), 0);
}

TEST_F(ParserTest, TimePrefixesTheNextCommandAndAnotherKindForgetsIt) {
  Begin(kChannels);
  SetSelectionLevel(0xFFFF);
  RunUntilIdle();  // a fade starts from the output level
  AppendToken(kTokenTime);
  AppendToken(3);
  AppendToken(kTokenHome);
  EXPECT_EQ(FadeTicks(10), 60u) << "three seconds home";
  EXPECT_EQ(test::EditorText(), "ch 10-11 10-11@0");
  ReleaseSelection(1);
  SelectChannels(10, 11);
  AppendToken(kTokenTest);  // another kind of command: the default time again
  const u32 time = EditorTime() > 0 ? EditorTime() : 1;
  EXPECT_EQ(FadeTicks(10), 2 * time);
  EXPECT_EQ(test::EntryOfChannel(10).value, 255);
}

TEST_F(ParserTest, BanksSetTheBankModeAndKeepThePreviousOne) {
  Begin(0);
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
  EXPECT_EQ(BankMode(), 5);
}

// CUE n ... CALL as the cue executor hands it on: the line from the CHANNEL or FIXTURE
// token behind the cue's number.
void TypeLine(std::initializer_list<i16> words, i16 position) {
  ResetCommandLine();
  for (i16 w : words) CommandLine.tokens[CommandLine.count++] = w;
  CommandLine.position = position;
}

TEST_F(ParserTest, ACueOrGroupRangeCallTakesItsLevelsOutOfTheStoredObject) {
  {
    ScratchLevelImage image;
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 1), 200);
    Store16(CellAt(image.offset(), 1) + 2, 1);
    ASSERT_TRUE(StoreCue(50, image.offset(), 0));
  }
  const u32 cue = FindCue(50);
  const std::string time = std::to_string(EditorTime());
  const std::string channels = std::to_string(Load32(cue + kCueChannelListField));
  const std::string attributes = std::to_string(Load32(cue + kCueAttributeListField));

  Begin(0);
  TypeLine({kTokenCue, 5, kTokenChannel, 4, kTokenThru, 1, kTokenCall}, 2);
  ExecCallRange(50, 0);
  // Channel 2 of the range fades from the output to the cue's level.
  EXPECT_EQ(GetEditorEntry(1).target, 200);
  EXPECT_EQ(GetEditorEntry(4).state, 0);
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
    u32 numberField;
  } cases[] = {{2, kTokenGroup, kMasterNumberField},
               {5, kTokenCue, kMasterNumberField},
               {8, kTokenEffect, kMasterEffectNumberField}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Begin(0);
    ListWindow = ListWindowState{};
    Store8(master + kMasterKindField, c.kind);
    Store16(master + c.numberField, 30);
    AppendToken(kTokenOptions);
    AppendTokenValue(kTokenMaster, 2);
    EXPECT_EQ(ListWindow.state, kListWindowActive);
    EXPECT_EQ(ListWindow.kind, c.listKind);
    EXPECT_EQ(ListWindow.number, 30);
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
  Begin(kChannels);
  UpdateTarget = UpdateTargetRecord{kTokenGroup, 20, 20};
  AppendToken(kTokenRec);
  EXPECT_TRUE(GroupExists(20)) << "group 2 is recorded";
  EXPECT_EQ(test::EditorText(), "") << "the Editor is cleared behind the record";
  EXPECT_EQ(UpdateTarget.token, 0) << "the target is recorded once";
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);

  // A range loaded by MODIFY: REC a b REC merges with the pop-up's two columns.
  Begin(kChannels);
  UpdateTarget = UpdateTargetRecord{kTokenCue, 100, 50};
  for (u16 w : {u16{kTokenRec}, u16{1}, u16{0}}) {
    AppendToken(w);
    EXPECT_EQ(test::SelectedChannels(), "10-11");
  }
  AppendToken(kTokenRec);
  EXPECT_EQ(test::EditorText(), "");
  EXPECT_EQ(IsCommandLineEmpty(), 1);
  Begin(0);
  UpdateTarget = UpdateTargetRecord{kTokenCue, 100, 50};
  AppendToken(kTokenRec);
  AppendToken(4);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  EXPECT_EQ(LineText(), "REC ");
}

}  // namespace
}  // namespace zn
