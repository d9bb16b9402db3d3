// The parser's clauses over a table of token sequences: which Editor operation or
// executor each reaches, with what, and that nothing is called before the token that
// completes the command. The Editor's operations are least bodies that log their calls
// (engine/editor_calls.h); EditorAnswers gives a clause the selection it needs.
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
#include "core/level_lists.h"
#include "core/look_layouts.h"
#include "core/messages.h"
#include "core/settings.h"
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

enum Selection : u8 {
  kNone = 0,
  kChannels = 1,
  kFocus = 2,     // a fixture type in focus whose selection has a dimmer
  kPosition = 4,  // and position
};

struct Row {
  const char* what;
  std::vector<Word> words;
  u8 selection;
  std::vector<std::string> calls;  // the Editor's calls after the last word
  const char* executor;            // the executor last reached, "" none
  u16 message;
  int actsAt = -1;  // the first word after which anything is called (-1: the last)
};

std::vector<std::string> Calls() { return test::EditorCalls(); }
using test::LineText;

std::string LastExecutor() {
  if (ExecutorLog.count == 0) return "";
  const u32 last =
      (ExecutorLog.count < kExecutorLogRoom ? ExecutorLog.count : kExecutorLogRoom) - 1;
  return ExecutorLog.lines[last];
}

std::string Level(u32 percent) {
  const u32 levels[] = {0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255};
  return "SetSelectionLevel(" + std::to_string(levels[percent / 10] * 256) + ")";
}

class ParserTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Store8(FixturePatchEntry(5) + kFixturePatchSlot, 1);  // fixture 6 is of another type
  }
  void Begin(u8 selection) {
    ResetCommandLine();
    CommandFlags = 0;
    CommandTime = -1;
    EditorAnswers = EditorAnswersRecord{};
    EditorAnswers.anyChannelSelected = (selection & kChannels) != 0;
    if ((selection & kFocus) != 0) {
      EditorAnswers.focusType = 0;
      EditorAnswers.anyFixtureSelected = true;
      EditorAnswers.selectionHasDimmer = true;
      EditorAnswers.firstSelectedFixture = 0;
    }
    EditorAnswers.selectionHasPosition = (selection & kPosition) != 0;
    ClearEditorCallLog();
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
      {"range then level", {{kTokenChannel}, {1}, {T}, {5}, {kTokenAt}, {5}, {0}}, kChannels,
       {"SelectChannels(1,5)", Level(50)}, "", 0, 4},
      {"range in either order", {{kTokenChannel}, {5}, {T}, {2}, {kTokenEnter}}, 0,
       {"SelectChannels(2,5)"}, "", 0},
      {"every channel", {{kTokenChannel}, {T}, {kTokenAt}, {kTokenFull}}, kChannels,
       {"SelectAllChannels()", "SetSelectionLevel(65535)"}, "", 0, 2},
      {"every active channel", {{kTokenChannel}, {T}, {kTokenThruThru}, {kTokenAt}, {kTokenFull}},
       kChannels, {"SelectAllChannels()", "SelectActiveChannels(1,48)", "SetSelectionLevel(65535)"}, "", 0, 3},
      {"active range", {{kTokenChannel}, {1}, {T}, {kTokenThruThru}, {9}, {kTokenEnter}}, 0,
       {"SelectActiveChannels(1,9)"}, "", 0},
      {"open range to the last channel", {{kTokenChannel}, {3}, {T}, {kTokenAt}, {kTokenFull}}, kChannels,
       {"SelectChannels(3,48)", "SetSelectionLevel(65535)"}, "", 0, 3},
      {"last selection", {{kTokenChannel}, {kTokenPoint}}, 0, {"ReselectLastChannels()"}, "", 0},
      {"a range has no usage screen", {{kTokenChannel}, {1}, {T}, {5}, {kTokenExam}}, 0, {}, "", kMsgNotAllowedHere},
      {"a range is no copy source", {{kTokenFixture}, {1}, {T}, {2}, {kTokenCopy}}, kFocus, {}, "", kMsgNotAllowedHere},
      {"fixtures of different types", {{kTokenFixture}, {1}, {kTokenCopy}, {6}, {kTokenEnter}}, kFocus, {}, "", kMsgFixtureTypesDiffer},
      {"channel copy", {{kTokenChannel}, {3}, {kTokenCopy}, {4}, {kTokenEnter}}, 0,
       {"CopyChannel(3,4)"}, "", 0},
      {"channel exchange", {{kTokenChannel}, {3}, {kTokenExchange}, {kTokenChannel}, {4}, {kTokenEnter}}, 0,
       {"ExchangeChannels(3,4)"}, "", 0},
      {"fixture colour copy", {{kTokenFixture}, {3}, {kTokenCopy}, {kTokenFixture}, {4}, {kTokenPosFamily + 2}, {kTokenEnter}},
       kFocus, {"CopyFixtureValues(3,4,83)"}, "", 0},
      {"last level", {{kTokenAt}, {kTokenPoint}}, kChannels, {"SetSelectionLevel(-1)"}, "", 0},
      {"raw level", {{kTokenAt}, {kTokenOptions}, {2}, {5}, {5}}, kChannels, {"SetSelectionLevel(65280)"}, "", 0},
      {"short raw level", {{kTokenAt}, {kTokenOptions}, {7}, {kTokenEnter}}, kChannels, {"SetSelectionLevel(1792)"}, "", 0},
      {"raw level too high", {{kTokenAt}, {kTokenOptions}, {2}, {6}, {0}}, kChannels, {}, "", kMsgNotAllowedHere},
      {"level without selection", {{kTokenAt}}, 0, {}, "", kMsgNothingSelected},
      {"percent step", {{kTokenPercentStep, 5}}, kChannels, {"MoveLevelWheel(5,1)"}, "", 0},
      {"level step", {{kTokenLevelStep, 3}}, kChannels, {"MoveLevelWheel(768,0)"}, "", 0},
      {"level step without selection", {{kTokenLevelStep, 3}}, 0, {}, "", 0},
      {"invert", {{kTokenInvert}}, 0, {"InvertSelection()"}, "", 0},
      {"release", {{kTokenRelease}}, 0, {"ReleaseSelection(0)"}, "", 0},
      {"release at once", {{kTokenReleaseNow}}, 0, {"ReleaseSelection(1)"}, "", 0},
      {"part", {{kTokenPart}, {3}}, 0, {"SetSelectionPart(3)"}, "", 0},
      {"part template", {{kTokenPart}, {kTokenPartPart}, {5}}, 0, {"SetEditorParts(5)"}, "", 0},
      {"part template not allowed", {{kTokenPart}, {kTokenPartPart}, {8}}, 0, {}, "", kMsgValueNotAllowed},
      {"split", {{kTokenAssign}, {3}}, 0, {"SetCrossfaderSplit(0,1)"}, "", 0},
      {"hold off on Y", {{kTokenAssignY}, {0}}, 0, {"SetCrossfaderHold(1,0)"}, "", 0},
      {"dipless for both", {{kTokenAssign}, {8}}, 0, {"SetCrossfaderSplit(0,0)", "SetCrossfaderSplit(1,0)"}, "", 0},
      {"no such crossfader option", {{kTokenAssign}, {4}}, 0, {}, "", kMsgNotAllowedHere},
      {"home", {{kTokenHome}}, kChannels, {"HomeFamily(0,0)", "HomeChannels(0)"}, "", 0},
      {"home without selection", {{kTokenHome}}, 0, {}, "", kMsgNothingSelected},
      {"timed home", {{kTokenTime}, {2}, {kTokenHome}}, kChannels, {"HomeFamily(0,20)", "HomeChannels(20)"}, "", 0},
      {"test", {{kTokenTest}}, 0,
       {"CallSelectionFull(" + time + ")", "InvertSelection()", "ReleaseSelection(0)", "InvertSelection()"}, "", 0},
      {"dimmer home without focus", {{kTokenDimFamily}, {kTokenHome}}, 0, {"HomeFamily(6,0)", "HomeChannels(0)"}, "", 0},
      {"family without focus is dropped", {{kTokenPosFamily}, {kTokenEnter}}, 0, {}, "ExecEnterCommand ENTER", 0},
      {"family enter", {{kTokenPosFamily}, {kTokenEnter}}, kFocus, {"SelectFamily(1)"}, "", 0},
      {"family release", {{kTokenPosFamily + 2}, {kTokenRelease}}, kFocus, {"SelectFamily(2)", "ReleaseSelection(0)"}, "", 0},
      {"built-in palette", {{kTokenPosFamily + 2}, {kTokenAt}, {3}, {9}, {kTokenEnter}}, kFocus, {"RecallPalette(39,2,0)"}, "", 0},
      {"no such built-in palette", {{kTokenPosFamily}, {kTokenAt}, {1}, {0}, {kTokenEnter}}, kFocus, {}, "", kMsgNotAllowedHere},
      {"flip", {{kTokenFlip}}, kFocus | kPosition, {"FlipFixtures(3)"}, "", 0},
      {"flip without position", {{kTokenFlip}}, kFocus, {}, "", kMsgNothingSelected},
      {"flip X", {{kTokenParam}, {2}, {kTokenFlip}}, kFocus | kPosition, {"FlipFixtures(1)"}, "", 0},
      {"no such parameter", {{kTokenParam}, {4}, {kTokenFlip}}, kFocus | kPosition, {}, "", kMsgNotAllowedHere},
      {"lamp on", {{kTokenParam}, {9}, {1}}, kFocus, {"SendFixtureControl(91)"}, "", 0},
      {"parameter level", {{kTokenParam}, {1}, {kTokenAt}, {kTokenFull}}, kFocus,
       {"KeepFocusTypeSelected()", "SelectFixtureAttribute(0)", "SetFixtureDimmers(65535)"}, "", 0, 2},
      {"every valued attribute", {{kTokenParam}, {kTokenEnter}}, kFocus, {"SelectFamily(0)"}, "", 0},
      {"except without a selection mode", {{kTokenExcept}}, 0, {}, "", kMsgNotAllowedHere},
      {"a master alone", {{kTokenMaster, 2}}, 0, {}, "", kMsgNotAllowedHere},
      {"a token no clause takes", {{kTokenFilter}}, 0, {}, "", kMsgNotAllowedHere},
      {"cue", {{kTokenCue}, {5}, {kTokenRec}}, 0, {}, "ExecCueCommand CUE 5 REC", 0},
      {"bare REC records the next cue", {{kTokenRec}}, 0, {}, "ExecCueCommand CUE REC", 0},
      {"group", {{kTokenGroup}, {2}}, 0, {}, "ExecGroupCommand GROUP 2", 0},
      {"effect", {{kTokenEffect}}, 0, {}, "ExecEffectCommand EFFECT", 0},
      {"page", {{kTokenPage}}, 0, {}, "ExecPageCommand PAGE", 0},
      {"macro trailing a selection", {{kTokenChannel}, {1}, {kTokenMacro}}, 0, {"SelectChannels(1,1)"}, "ExecMacroCommand MACRO", 0},
      {"palette", {{kTokenColPalette}}, 0, {}, "ExecPaletteCommand COL", 0},
      {"shape", {{kTokenShape}}, 0, {}, "ExecShapeCommand SHAPE", 0},
      {"modify", {{kTokenModify}}, 0, {}, "ExecModifyCommand MODIFY", 0},
      {"exam", {{kTokenExam}}, 0, {}, "ExecExamCommand EXAM", 0},
      {"delete", {{kTokenDelete}}, 0, {}, "ExecDeleteCommand DELETE", 0},
      {"call", {{kTokenCall}}, 0, {}, "ExecEnterCommand CALL", 0},
      {"load", {{kTokenLoad}}, 0, {}, "ExecLoadCommand LOAD", 0},
      {"options on an empty master", {{kTokenOptions}, {kTokenMaster, 2}}, 0, {}, "", kMsgMasterContents},
      {"empty scratch memory", {{kTokenRescue}, {1}, {0}, {kTokenEnter}}, 0, {}, "", kMsgNotAllowedHere},
      {"cue call of a channel range", {{kTokenCue}, {5}, {kTokenChannel}, {1}, {T}, {4}, {kTokenCall}}, 0, {}, "ExecCueCommand CUE 5 CHANNEL 1 THRU 4 CALL", 0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Begin(row.selection);
    const int actsAt = row.actsAt >= 0 ? row.actsAt : static_cast<int>(row.words.size()) - 1;
    for (int i = 0; i < static_cast<int>(row.words.size()); ++i) {
      Append(row.words[static_cast<size_t>(i)]);
      if (i < actsAt) {
        EXPECT_TRUE(Calls().empty()) << "called before word " << i << ": " << Calls().front();
        EXPECT_EQ(g_Messages.current, 0) << "refused before word " << i;
      }
    }
    EXPECT_EQ(Calls(), row.calls);
    EXPECT_EQ(LastExecutor(), row.executor);
    EXPECT_EQ(g_Messages.current, row.message);
  }
}

TEST_F(ParserTest, TimePrefixesTheNextCommandAndAnotherKindForgetsIt) {
  Begin(kChannels);
  AppendToken(kTokenTime);
  AppendToken(3);
  AppendToken(kTokenHome);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"HomeFamily(0,30)", "HomeChannels(30)"}));
  ClearEditorCallLog();
  AppendToken(kTokenTest);  // another kind of command: the default time again
  EXPECT_EQ(Calls().front(), "CallSelectionFull(" + std::to_string(EditorTime()) + ")");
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
  ClearEditorCallLog();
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
  EXPECT_EQ(Calls().back(), "CallChannelLevels(" + channels + ",1,4," + time + ")");
  EXPECT_EQ(CommandLine.start, 7);
  EXPECT_EQ(CommandFlags & kDonePlus, kDonePlus);
  EXPECT_EQ(NumberObject, kTokenCue);

  // A missing end is the last patched fixture; a family names what is taken.
  Begin(0);
  TypeLine({kTokenCue, 5, kTokenFixture, 2, kTokenThru, kTokenPosFamily + 2, kTokenCall}, 2);
  ExecCallRange(50, 0);
  EXPECT_EQ(Calls().back(), "CallFixtureLevels(83,2,6," + attributes + "," + time + ")");

  // Still typed: nothing yet; a number that is no channel: message 102.
  Begin(0);
  TypeLine({kTokenCue, 5, kTokenChannel, 4, kTokenThru}, 2);
  ExecCallRange(50, 0);
  EXPECT_TRUE(Calls().empty());
  TypeLine({kTokenCue, 5, kTokenChannel, 4, 9, kTokenCall}, 2);
  ExecCallRange(50, 0);
  EXPECT_EQ(g_Messages.current, kMsgInvalidChannel);
  EXPECT_TRUE(Calls().empty());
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
  EXPECT_EQ(LineText(), "OPTIONS ");
}

TEST_F(ParserTest, ABareRecRecordsIntoTheObjectLoadedForEditing) {
  Begin(0);
  UpdateTarget = UpdateTargetRecord{kTokenGroup, 25, 25};
  AppendToken(kTokenRec);
  EXPECT_EQ(LastExecutor(), "ExecGroupCommand GROUP 2.5 REC");
  EXPECT_EQ(Calls(), std::vector<std::string>{"ClearEditor(0)"});
  EXPECT_EQ(UpdateTarget.token, 0) << "the target is recorded once";
  EXPECT_EQ(g_Messages.confirmHandler, nullptr);

  // A range loaded by MODIFY: REC a b REC merges with the pop-up's two columns.
  Begin(0);
  UpdateTarget = UpdateTargetRecord{kTokenCue, 100, 50};
  for (u16 w : {u16{kTokenRec}, u16{1}, u16{0}}) {
    AppendToken(w);
    EXPECT_TRUE(Calls().empty());
  }
  AppendToken(kTokenRec);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"BuildEditorLevelImage(6,17)", "ClearEditor(0)"}));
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
