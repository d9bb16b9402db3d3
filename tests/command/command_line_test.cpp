// The command line as the operator types it on the console keys: tokens on the band,
// numbers in tenths, C, the errors that cut the line, the 1000-word bound, and the
// selection commands reaching the Editor, read back through the Editor's own accessors.
#include "command/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "command/executors.h"
#include "command/key_handlers.h"
#include "command/object_commands.h"
#include "command/wheel_page.h"
#include "command_test_support.h"
#include "core/fixture_patch.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "engine/used_channels.h"
#include "ui/beeper.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::EditorText;
using test::LineText;
using test::SelectedChannels;
using test::SelectedFixtures;

int CountBeeps(const RecordingTone& tone) {
  for (int i = 0; i < 64; ++i) BeeperTick();
  int starts = 0;
  for (const auto& call : tone.calls) starts += call.start ? 1 : 0;
  return starts;
}

class CommandLineTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    ClearExecutorLog();
    tone_.calls.clear();
  }

  // Keys by name, a tick apart so that no two presses of one key pair into a second-level
  // press.
  void Type(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      TapKey(key);
      AdvanceTicks(kDoublePressGap);
    }
  }
  static constexpr unsigned kDoublePressGap = 11;
};

TEST_F(CommandLineTest, ChannelRangeWithExceptSelectsOnTheTokenBehindEachRange) {
  Type({"CHANNEL", "1", "THRU", "5"});
  EXPECT_EQ(SelectedChannels(), "") << "a range still being typed selects nothing";
  Type({"EXCEPT"});
  EXPECT_EQ(SelectedChannels(), "1-5");
  Type({"3"});
  EXPECT_EQ(SelectedChannels(), "1-5");
  Type({"ENTER"});
  EXPECT_EQ(SelectedChannels(), "1-2,4-5");
  EXPECT_EQ(LineText(), "CHANNEL 1THRU 5EXCEPT 3ENTER ");
  // The band shows the tokens' names behind the prompt.
  EXPECT_EQ(ScreenRow(1, 34).substr(10, 29), "CHANNEL 1THRU 5EXCEPT 3ENTER ");
  EXPECT_EQ(g_Messages.current, 0);
}

TEST_F(CommandLineTest, FixtureRangeSelectsAndTakesItsFirstFixtureAsFocus) {
  SetFixtureType(1, 1);  // fixture 2 of another type than the others
  RunUntilIdle();
  Type({"FIXTURE", "2"});
  EXPECT_EQ(GetFocusFixtureType(), kNoFocusFixtureType);
  Type({"THRU"});
  EXPECT_EQ(GetFocusFixtureType(), 1) << "the first fixture read is the focus";
  EXPECT_EQ(SelectedFixtures(), "");
  Type({"4"});
  EXPECT_EQ(SelectedFixtures(), "");
  Type({"ENTER"});
  EXPECT_EQ(SelectedFixtures(), "2-4");
  EXPECT_EQ(NumberObjectToken(), kTokenFixture);
  EXPECT_EQ(ScreenRow(1, 34).substr(2, 8), std::string("fixture") + static_cast<char>(0x10));
}

TEST_F(CommandLineTest, NumbersAreReadInTenthsAndFoldIntoNewNumbers) {
  Type({"5", ".", "5"});
  i32 value = 0;
  EXPECT_EQ(ReadNumberToken(nullptr, &value), 1);
  EXPECT_EQ(value, 55);
  Type({"3"});  // a complete tenths number: the digit starts a new one
  EXPECT_EQ(LineText(), "3");
  Type({"C", "1", "2"});
  EXPECT_EQ(ReadNumberToken(nullptr, &value), 2);
  EXPECT_EQ(value, 120);
  Type({"C", "2", "0", "0", "1"});
  EXPECT_EQ(LineText(), "1") << "a number never passes 2000";
  Type({"C", "1", "9", "9", "9"});
  EXPECT_EQ(LineText(), "1999");
  Type({"5"});
  EXPECT_EQ(LineText(), "5") << "a fifth digit starts a new number";
}

TEST_F(CommandLineTest, CDeletesTheLastTokenOrNumberAndReadsTheLineAgain) {
  Type({"CHANNEL", "1", "2"});
  Type({"C"});
  EXPECT_EQ(LineText(), "CHANNEL ") << "the whole number goes at once";
  Type({"4", "THRU"});
  Type({"C"});
  EXPECT_EQ(LineText(), "CHANNEL 4");
  EXPECT_EQ(SelectedChannels(), "");
  Type({"ENTER"});
  EXPECT_EQ(SelectedChannels(), "4");
  Type({"FIXTURE", "1", "ENTER"});
  SetSelectionLevel(0xFFFF);
  EXPECT_EQ(SelectedFixtures(), "1");
  // With nothing typed in the current command C clears every selection and the line; what
  // was set keeps its value.
  Type({"C"});
  EXPECT_EQ(SelectedChannels(), "");
  EXPECT_EQ(SelectedFixtures(), "");
  EXPECT_EQ(GetFocusFixtureType(), kNoFocusFixtureType);
  EXPECT_EQ(EditorText(), "4@255 | 1.0=65535");
  EXPECT_EQ(LineText(), "");
}

struct ErrorCase {
  std::vector<const char*> keys;
  bool selected;
  u16 message;
  const char* line;  // the line after the cut
};

TEST_F(CommandLineTest, ErrorsCutTheLineAtTheOffendingTokenWithTheirMessageAndThreeBeeps) {
  const ErrorCase cases[] = {
      {{"CHANNEL", "1", "2", "."}, false, kMsgInvalidChannel, "CHANNEL 12"},
      {{"CHANNEL", "4", "9"}, false, kMsgInvalidChannel, "CHANNEL 4"},
      {{"4", "9", "@"}, false, kMsgInvalidChannel, "49"},
      {{"CHANNEL", "1", "@", "5", "ENTER"}, true, kMsgNotAllowedHere, "CHANNEL 1@ 5"},
      {{"@"}, false, kMsgNothingSelected, ""},
      {{"FIXTURE", "7"}, false, kMsgInvalidFixture, "FIXTURE "},
      {{"EXCEPT"}, false, kMsgNotAllowedHere, ""},
      // A lone command word that takes no number goes with the token it refused, so the
      // next key starts afresh; a word that a number can follow stays.
      {{"ENTER", "CHANNEL"}, false, kMsgNotAllowedHere, ""},
      {{"CHANNEL", "1", "ENTER", "MODIFY", "CUE"}, false, kMsgNotAllowedHere,
       "CHANNEL 1ENTER "},
      {{"CUE", "ENTER"}, false, kMsgNeedsNumber, "CUE "},
  };
  for (const ErrorCase& c : cases) {
    std::string typed;
    for (const char* key : c.keys) typed += std::string(key) + " ";
    SCOPED_TRACE(typed);
    TapKey("RST");
    AdvanceTicks(kDoublePressGap);
    ClearEditor(1);
    if (c.selected) SelectChannels(10, 10);
    tone_.calls.clear();
    g_Messages.current = 0;
    for (const char* key : c.keys) Type({key});
    EXPECT_EQ(g_Messages.current, c.message);
    EXPECT_EQ(LineText(), c.line);
    EXPECT_EQ(CountBeeps(tone_), 3);
  }
}

// ENTER typed by habit behind a level that its second digit completed belongs to that
// command: the keys after it go on as they would without it, and the commands that begin
// with ENTER still begin with it.
TEST_F(CommandLineTest, AnEnterBehindACompletedLevelIsTakenWithIt) {
  Type({"CHANNEL", "1", "@", "5", "0", "ENTER"});
  EXPECT_EQ(LineText(), "CHANNEL 1@ 50ENTER ");
  Type({"CHANNEL", "2", "@", "6", "0", "ENTER"});
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_EQ(EditorText(), "ch 2 1@128 2@153");
  Type({"@", "7", "0"});
  EXPECT_EQ(EditorText(), "ch 2 1@128 2@179") << "@ still re-applies to channel 2";
  Type({"ENTER", "3", "@", "4", "0", "ENTER"});
  EXPECT_EQ(EditorText(), "ch 3 1@128 2@179 3@102") << "a bare number selects afresh";
  Type({"CUE", "5"});
  EXPECT_EQ(LineText(), "CUE 5");
  EXPECT_EQ(g_Messages.current, 0);

  // ENTER ENTER (a quick second press) selects everything on stage.
  Type({"C", "C", "CHANNEL", "4", "@", "3", "0"});
  RunUntilIdle();
  TapKey("ENTER");
  TapKey("ENTER");
  AdvanceTicks(kDoublePressGap);
  EXPECT_EQ(SelectedChannels(), "1-4");
  EXPECT_EQ(g_Messages.current, 0);

  // ENTER M n selects what the master's group holds.
  {
    ScratchLevelImage image;
    ClearLevelImage(image.offset());
    Store16(CellAt(image.offset(), 8), 200);
    Store16(CellAt(image.offset(), 8) + 2, 1);
    ASSERT_TRUE(StoreGroup(70, image.offset(), 0));
  }
  Store8(MasterOffset(2) + kMasterKindField, kAssignGroup);
  Store16(MasterOffset(2) + kMasterNumberField, 70);
  Type({"C", "C", "CHANNEL", "5", "@", "2", "0", "ENTER", "ENTER"});
  EXPECT_EQ(LineText(), "ENTER ") << "a second ENTER apart begins an ENTER command";
  PostInput(0x0302, 1);  // the flash key of master 3
  PostInput(0x0302, 0);
  RunUntilIdle();
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_EQ(SelectedChannels(), "9");
  EXPECT_EQ(LineText(), "ENTER M03 ");
}

// CUE waits for its executor, and single digits between THRUs neither fold nor repeat:
// the line only grows.
// A command still being typed that reaches `words` words (written straight into the line:
// no real command waits that long).
void FillLine(i16 words) {
  ResetCommandLine();
  CommandLine.tokens[0] = kTokenMacro;
  for (i16 i = 1; i < words; ++i) CommandLine.tokens[i] = i % 2 == 1 ? i16{1} : i16{kTokenThru};
  CommandLine.count = words;
}

TEST_F(CommandLineTest, ALineAtItsBoundRefusesTheCommandAndIsNeverWrittenPastItsEnd) {
  FillLine(kCommandLineRoom);
  ASSERT_EQ(CommandLine.count, kCommandLineRoom);
  ASSERT_EQ(g_Messages.current, 0);
  AppendToken(kTokenThru);
  EXPECT_EQ(g_Messages.current, kMsgCommandTooLong);
  EXPECT_EQ(CommandLine.count, 0) << "the command is cut at its start";
  EXPECT_EQ(LineText(), "");

  // A value token and its value take two words, a number up to seven.
  FillLine(kCommandLineRoom - 1);
  g_Messages.current = 0;
  AppendTokenValue(kTokenMaster, 3);
  EXPECT_EQ(g_Messages.current, kMsgCommandTooLong);
  EXPECT_EQ(CommandLine.count, 0);
  FillLine(kCommandLineRoom - 3);
  g_Messages.current = 0;
  AppendNumberTokens(1005, 1);
  EXPECT_EQ(g_Messages.current, kMsgCommandTooLong);
  EXPECT_EQ(CommandLine.count, 0);
}

TEST_F(CommandLineTest, ValueWordsNeverReadAsTokensOrNegativeIndexes) {
  AppendTokenValue(kTokenMaster, -5);
  EXPECT_EQ(CommandLine.tokens[1], kValueWordBase) << "master index 0, not -5";
  ResetCommandLine();
  AppendTokenValue(kTokenLevelStep, -5000);
  EXPECT_GE(CommandLine.tokens[1], static_cast<i16>(kTokenKinds));
  ResetCommandLine();
  AppendTokenValue(kTokenLevelStep, 40000);
  EXPECT_GE(CommandLine.tokens[1], static_cast<i16>(kTokenKinds));
  // Wheel 7 squares its turn: -128 would be -16384, far below the value range.
  ResetCommandLine();
  SelectChannels(1, 1);
  DispatchEvent(Event{0x0507, static_cast<u8>(-128)});
  ASSERT_EQ(CommandLine.tokens[0], kTokenLevelStep);
  EXPECT_GE(CommandLine.tokens[1], static_cast<i16>(kTokenKinds));
}

TEST_F(CommandLineTest, AValueAfterAValueCommandReappliesToTheSameSelection) {
  SelectChannels(1, 1);
  Type({"@", "5", "0"});  // the line's first token is the @ that is found again
  EXPECT_EQ(EditorText(), "ch 1 1@" + std::to_string(PercentToLevel(50)));
  Type({"@", "7", "0"});
  EXPECT_EQ(LineText(), "@ 70");
  EXPECT_EQ(EditorText(), "ch 1 1@" + std::to_string(PercentToLevel(70)));
  ResetCommandLine();
  CommandFlags = 0;
  Type({"CHANNEL", "1"});
  Type({"THRU"});
  Type({"5", "@", "5", "0"});
  Type({"@", "7", "0"});
  EXPECT_EQ(LineText(), "CHANNEL 1THRU 5@ 70");
}

TEST_F(CommandLineTest, HandlersActOnPressesOnlyAndKeysWithoutANameHaveBlanks) {
  ChannelKey(0);
  ChannelKey(5);
  EXPECT_EQ(LineText(), "");
  ChannelKey(1);
  EXPECT_EQ(LineText(), "CHANNEL ");
  EXPECT_STREQ(GetKeyName(kKeyExtInput1), "");
  char name[kMacroStepNameSize];
  MacroStepName(static_cast<u16>(kKeyEventBase + kKeyExtInput2), name);
  EXPECT_EQ(std::string(name, kMacroStepNameSize), std::string(kMacroStepNameSize, ' '));
}

TEST_F(CommandLineTest, WithASecurityCodeNoKeyChangesStoredObjects) {
  Store32(kSettingSecurityCode, 1234);
  for (const char* key : {"REC", "MODIFY", "DELETE"}) {
    SCOPED_TRACE(key);
    g_Messages.current = 0;
    Type({key});
    EXPECT_EQ(g_Messages.current, kMsgSecurityLocked);
    EXPECT_EQ(LineText(), "");
  }
  Type({"CUE", "5"});
  g_Messages.current = 0;
  Type({"COPY"});
  EXPECT_EQ(g_Messages.current, kMsgSecurityLocked);
  EXPECT_EQ(LineText(), "CUE 5");
  // Copying Editor values between channels stores nothing.
  TapKey("RST");
  AdvanceTicks(kDoublePressGap);
  Type({"CHANNEL", "1", "@", "5", "0"});
  Type({"CHANNEL", "1", "COPY", "2", "ENTER"});
  EXPECT_NE(g_Messages.current, kMsgSecurityLocked);
  EXPECT_EQ(test::EntryOfChannel(2).value, PercentToLevel(50));
  Store32(kSettingSecurityCode, 0xffffffff);
  Type({"REC"});
  EXPECT_NE(g_Messages.current, kMsgSecurityLocked);
}

TEST_F(CommandLineTest, ASelectionAfterAValueCommandStartsAfreshButExceptRemovesFromIt) {
  const std::string half = std::to_string(PercentToLevel(50));
  Type({"FIXTURE", "1", "ENTER", "CHANNEL", "1"});
  Type({"@", "5", "0"});
  Type({"CHANNEL", "2", "ENTER"});
  // The old selection, kept first as scratch memory 10: channel 1 at half.
  EXPECT_EQ(std::to_string(Load16(CellAt(kRecordImageOffset, 0))), half);
  EXPECT_EQ(SelectedChannels(), "2");
  EXPECT_EQ(SelectedFixtures(), "");
  EXPECT_EQ(test::EntryOfChannel(1).value, PercentToLevel(50)) << "deselected, still held";
  TapKey("RST");
  AdvanceTicks(kDoublePressGap);
  CommandFlags = 0;
  Type({"CHANNEL", "1", "THRU", "5", "@", "5", "0"});
  Type({"EXCEPT", "CHANNEL", "3", "ENTER"});
  EXPECT_EQ(SelectedChannels(), "1-2,4-5");
  EXPECT_EQ(EditorText(), "ch 1-2,4-5 1-5@" + half);
  EXPECT_EQ(LineText(), "EXCEPT CHANNEL 3ENTER ");
}

TEST_F(CommandLineTest, TheWheelPageNeverAddressesAPositionBeyondTheChannelOrder) {
  SelectFixtures(1, 1);
  const std::string before = test::EditorDump();
  WheelPage.basicPage = 0;
  SetTypeWheelMode(0, 65);  // wheel 3 would drive position 67
  AppendTokenValue(kTokenWheel3Turn, 1);
  EXPECT_EQ(LineText(), "") << "the turn is cut";
  EXPECT_EQ(test::EditorDump(), before);
  WheelPage.page = 70;
  AppendTokenValue(kTokenPageWheelTurn, 1);
  EXPECT_EQ(LineText(), "");
  EXPECT_EQ(test::EditorDump(), before);
  SelectParameterWheelPage(80);
  EXPECT_EQ(WheelPage.page, 70) << "a parameter beyond the table is no page";
}

// The frame as the network would send it after the queues ran dry.
std::vector<u8> Frame() {
  u8 frame[kDmxOutputFrameSize];
  CopyPublishedDmxFrame(frame);
  return std::vector<u8>(frame, frame + kDmxOutputFrameSize);
}

TEST_F(CommandLineTest, CopiedAndExchangedChannelsReachTheOutputMix) {
  auto mixed = [](u32 channel) { return Load16(MixCellOffset(channel - 1)); };
  const u8 half = PercentToLevel(50);
  const u8 fifth = PercentToLevel(20);
  Type({"CHANNEL", "1", "@", "5", "0"});
  Type({"CHANNEL", "2", "@", "2", "0"});
  Type({"CHANNEL", "1", "COPY", "5", "ENTER"});
  AdvanceTicks(200);  // past any default fade time
  RunUntilIdle();
  EXPECT_EQ(mixed(1), half);
  EXPECT_EQ(mixed(5), half) << "channel 5 has channel 1's level";
  EXPECT_EQ(mixed(2), fifth);
  Type({"CHANNEL", "1", "COPY", "COPY", "CHANNEL", "2", "ENTER"});
  AdvanceTicks(200);
  RunUntilIdle();
  EXPECT_EQ(mixed(1), fifth);
  EXPECT_EQ(mixed(2), half);
}

TEST_F(CommandLineTest, APositionPaletteTypedOnTheLineReachesTheDmxFrame) {
  Type({"FIXTURE", "1", "ENTER"});
  const std::vector<u8> before = Frame();
  Type({"POS", "@", "4", "ENTER"});  // "TOP"
  AdvanceTicks(200);  // past any default fade time
  RunUntilIdle();
  EXPECT_EQ(test::EntryOfFixture(1, 1).value, 32768);
  EXPECT_EQ(test::EntryOfFixture(1, 2).value, 20480);
  const std::vector<u8> frame = Frame();
  bool found = false;
  for (u32 i = 0; i + 3 < frame.size(); ++i) found = found || (frame[i] == 0x80 && frame[i + 2] == 0x50);
  EXPECT_TRUE(found) << "pan 0x80.. and tilt 0x50.. in the frame";
  EXPECT_NE(frame, before);
}

TEST_F(CommandLineTest, FlipAndPartKeysActOnTheSelectedFixtures) {
  Type({"FIXTURE", "1", "ENTER", "@", "5", "0"});
  Type({"FLIP"});
  EXPECT_EQ(test::EntryOfFixture(1, 1).value, 1) << "pan from its home 32768 turns half round";
  EXPECT_EQ(test::EntryOfFixture(1, 2).value, 32767) << "tilt mirrored";
  Type({"PART", "3"});
  EXPECT_EQ(test::EntryOfFixture(1, 1).part, 0x0300);
  EXPECT_EQ(test::EntryOfFixture(1, 2).part, 0x0300);
  EXPECT_EQ(test::EntryOfFixture(2, 1).state, 0) << "fixture 2 was not selected";
}

}  // namespace
}  // namespace zn
