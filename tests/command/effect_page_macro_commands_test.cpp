// EFFECT, PAGE and MACRO through the console's keys: the numbers each object accepts, the
// screens they open, the questions before a delete or an overwrite, loading effects onto
// masters and pages onto the masters, copies and moves, and recording and replaying macros.
#include <string>
#include <vector>

#include "command/command_line.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/pages.h"
#include "core/show_memory.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "support/console_fixture.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Words = std::vector<i16>;

// Runs EFFECT, PAGE and MACRO commands on a started console through key taps and appended tokens,
// letting the event queue empty after each, and reads the outcome from the stored objects, the
// masters, the screen and the message. Direct store calls set up objects where a test is not about
// recording them. Stored numbers are ten times the typed ones, so macro 4 is 40.
class EffectPageMacroCommandsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      TapKey(k);
      RunUntilIdle();
    }
  }
  void Token(u16 token) {
    AppendToken(token);
    RunUntilIdle();
  }
  void Master(u8 m) {
    AppendTokenValue(kTokenMaster, m);
    RunUntilIdle();
  }
  // Copies the tokens on the line, where numbers stand as typed: EFFECT 4 gives the token and 4,
  // not 40.
  static Words Line() { return Words(CommandLine.tokens, CommandLine.tokens + CommandLine.count); }
  static void ClearModified() { Store8(kShowModifiedOffset, 0); }
  static bool Modified() { return Load8(kShowModifiedOffset) != 0; }
  static u8 MasterKind(u8 m) { return Load8(MasterOffset(m) + kMasterKindField); }
  static u16 MasterEffect(u8 m) { return Load16(MasterOffset(m) + kMasterEffectNumberField); }
  // One step is enough to make the effect loadable; StoreEffect alone leaves none, and LOAD
  // refuses such an effect.
  static void StoreEffectWithSteps(u16 number) {
    ASSERT_TRUE(StoreEffect(number, 0));
    ASSERT_TRUE(InsertEffectStep(number, 0, 10));
  }
  static void StoreMacroKeys(u16 number, std::initializer_list<u8> keys) {
    ASSERT_TRUE(StoreMacro(number));
    for (u8 k : keys) {
      // A macro stores key events, so the key code is moved up by kKeyEventBase, and each key goes
      // in as a press with its release.
      ASSERT_TRUE(InsertMacroKey(number, 1000, static_cast<u16>(kKeyEventBase + k), kInsertPressAndRelease));
    }
  }
};

TEST_F(EffectPageMacroCommandsTest, BareRecTakesTheNextNumberAndEffectRecOpensItsStepEditor) {
  ClearModified();
  Keys({"EFFECT", "REC"});
  EXPECT_TRUE(EffectExists(10));
  EXPECT_EQ(EffectStepCount(10), 0u);
  EXPECT_EQ(CurrentScreen(), kEffectStepsScreen);
  EXPECT_TRUE(Modified());
}

// The common number rules, as each object reports them: the message and what stays typed.
TEST_F(EffectPageMacroCommandsTest, NumbersAreWholeNotZeroAndStored) {
  // Holding an initializer_list lets a case be passed straight to Keys. Its elements live as long
  // as cases does, because the braces fill an aggregate directly.
  struct Case {
    std::initializer_list<const char*> keys;
    u16 message;
    Words line;
  };
  // The refused key never joins the line: after PAGE 1 and the point, only PAGE and 1 remain.
  const Case cases[] = {
      {{"EFFECT", "0", "MODIFY"}, 140, {kTokenEffect, 0}},
      {{"PAGE", "1", "."}, 106, {kTokenPage, 1}},
      {{"MACRO", "7", "ENTER"}, 129, {kTokenMacro, 7}},
      {{"EFFECT", "4", "EXAM"}, 127, {kTokenEffect, 4}},
      {{"PAGE", "2", "MODIFY"}, 128, {kTokenPage, 2}},
      {{"EFFECT", "THRU"}, 158, {kTokenEffect}},
      {{"PAGE", "THRU"}, 155, {kTokenPage}},
      {{"MACRO", "THRU"}, 156, {kTokenMacro}},
      {{"PAGE", "ENTER"}, 104, {kTokenPage}},
      {{"MACRO", "COPY"}, 104, {kTokenMacro}},
  };
  for (const Case& c : cases) {
    ResetCommandLine();
    // The message is reset by hand, so that one left by the previous case cannot pass for this
    // one's.
    g_Messages.current = 0;
    RunUntilIdle();
    Keys(c.keys);
    EXPECT_EQ(g_Messages.current, c.message) << c.line.size();
    EXPECT_EQ(Line(), c.line) << c.message;
    Keys({"C", "C", "C"});
  }
}

TEST_F(EffectPageMacroCommandsTest, ScreensOfTheObjectsAndTheirNumbers) {
  // The rows with a number need effect 2 and macro 3 to exist; EXAM on a missing effect, for one,
  // ends in a message.
  StoreEffectWithSteps(20);
  ASSERT_TRUE(StoreMacro(30));
  struct Case {
    std::initializer_list<const char*> keys;
    u8 screen;
  };
  const Case cases[] = {
      {{"EFFECT", "MODIFY"}, kEffectListScreen},     {{"EFFECT", "EXAM"}, kEffectListViewScreen},
      {{"PAGE", "MODIFY"}, kPageListScreen},         {{"PAGE", "EXAM"}, kPageListViewScreen},
      {{"MACRO", "MODIFY"}, kMacroListScreen},       {{"MACRO", "EXAM"}, kMacroListViewScreen},
      {{"EFFECT", "2", "MODIFY"}, kEffectStepsScreen}, {{"EFFECT", "2", "EXAM"}, kEffectContentsViewScreen},
      {{"MACRO", "3", "MODIFY"}, kMacroKeysScreen},  {{"MACRO", "3", "EXAM"}, kMacroContentsViewScreen},
  };
  for (const Case& c : cases) {
    // Every row starts from screen 0, so a command that opens nothing cannot pass on the screen
    // left by the row before.
    SetScreen(0, 0);
    RunUntilIdle();
    Keys(c.keys);
    EXPECT_EQ(CurrentScreen(), c.screen) << int(c.screen);
    EXPECT_EQ(g_Messages.current, 0) << int(c.screen);
  }
}

TEST_F(EffectPageMacroCommandsTest, DeleteAsksAndOnlyDeleteConfirms) {
  for (u16 n : {10, 20, 30}) ASSERT_TRUE(StoreMacro(n));
  Keys({"MACRO", "1", "THRU", "2", "DELETE"});
  EXPECT_EQ(g_Messages.current, kMsgAskDeleteMacros);
  EXPECT_TRUE(MacroExists(10));
  ClearModified();
  Keys({"DELETE"});
  EXPECT_FALSE(MacroExists(10));
  EXPECT_FALSE(MacroExists(20));
  EXPECT_TRUE(MacroExists(30));
  EXPECT_TRUE(Modified());

  ASSERT_TRUE(StorePage(10, std::vector<u8>(kPageSize, 0).data()));
  ASSERT_TRUE(StorePage(20, std::vector<u8>(kPageSize, 0).data()));
  // Without a number the command covers all pages, and it has a question of its own.
  Keys({"PAGE", "DELETE"});
  EXPECT_EQ(g_Messages.current, kMsgAskDeleteAllPages);
  Keys({"C", "C"});
  EXPECT_TRUE(PageExists(10));
  Keys({"PAGE", "DELETE", "DELETE"});
  EXPECT_FALSE(PageExists(10));
  EXPECT_FALSE(PageExists(20));
}

TEST_F(EffectPageMacroCommandsTest, EffectLoadPutsEffectsWithStepsOntoMasters) {
  StoreEffectWithSteps(10);
  ASSERT_TRUE(StoreEffect(20, 0));
  StoreEffectWithSteps(30);
  // A bare LOAD plays the effect at its rate.
  Keys({"EFFECT", "1", "LOAD"});
  Master(2);
  EXPECT_EQ(MasterKind(2), 9);
  EXPECT_EQ(MasterEffect(2), 10);
  // An effect without steps is refused; a range skips it.
  Keys({"EFFECT", "2", "LOAD"});
  Master(3);
  EXPECT_EQ(g_Messages.current, kMsgEffectNotStored);
  EXPECT_EQ(MasterKind(3), 0);
  Keys({"C", "C", "C", "C"});
  Keys({"EFFECT", "1", "THRU", "3"});
  Token(kTokenLoadOption0 + 8);
  // Only effects 1 and 3 have steps, and the skipped 2 leaves no gap: they go to indexes 5 and 6,
  // and 7 stays empty.
  Master(5);
  EXPECT_EQ(MasterKind(5), 8);
  EXPECT_EQ(MasterEffect(5), 10);
  EXPECT_EQ(MasterKind(6), 8);
  EXPECT_EQ(MasterEffect(6), 30);
  EXPECT_EQ(MasterKind(7), 0);
  // Other options are not the effects'.
  Keys({"EFFECT", "1"});
  Token(kTokenLoadOption0 + 3);
  Master(0);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  EXPECT_EQ(MasterKind(0), 0);
}

TEST_F(EffectPageMacroCommandsTest, PageEnterLoadsThePageAndEnterAgainLoadsEveryEntry) {
  ASSERT_TRUE(StoreGroup(10, ScratchLevelImage().offset(), 0));
  // Two masters are recorded on the page and only the first is then emptied, so its group coming
  // back shows that the page was loaded.
  ASSERT_TRUE(AssignMasterGroup(0, 2, 10));
  ASSERT_TRUE(AssignMasterGroup(1, 2, 10));
  RunUntilIdle();
  Keys({"PAGE", "3", "REC"});
  ASSERT_TRUE(PageExists(30));
  EXPECT_EQ(g_Messages.current, 0);
  UnassignMaster(0);
  RunUntilIdle();
  EXPECT_EQ(MasterKind(0), 0);
  Keys({"PAGE", "3", "ENTER"});
  EXPECT_EQ(CommandLine.pendingNumber, 30);
  AdvanceTicks(2);
  RunUntilIdle();
  EXPECT_EQ(MasterKind(0), 2);
  EXPECT_EQ(Load16(MasterOffset(0) + kMasterNumberField), 10);
  // Recording over it asks first.
  Keys({"PAGE", "3", "REC"});
  EXPECT_EQ(g_Messages.current, kMsgAskOverwritePage);
  Keys({"REC"});
  EXPECT_TRUE(PageExists(30));
}

TEST_F(EffectPageMacroCommandsTest, CopyAndExchangeOfARange) {
  for (u16 n : {10, 20}) ASSERT_TRUE(StoreMacro(n));
  // The target number is where the range begins: 1 and 2 are copied to 5 and 6, and the originals
  // stay.
  Keys({"MACRO", "1", "THRU", "2", "COPY", "5", "ENTER"});
  EXPECT_TRUE(MacroExists(50));
  EXPECT_TRUE(MacroExists(60));
  EXPECT_TRUE(MacroExists(10));
  Keys({"MACRO", "1"});
  Token(kTokenExchange);
  // Macro 9 is free, so the exchange amounts to a move: 10 goes and 90 appears.
  Keys({"MACRO", "9", "ENTER"});
  EXPECT_FALSE(MacroExists(10));
  EXPECT_TRUE(MacroExists(90));
  Keys({"MACRO", "2", "COPY", "0", "ENTER"});
  EXPECT_EQ(g_Messages.current, kMsgValueNotAllowed);
}

TEST_F(EffectPageMacroCommandsTest, MacroEnterReplaysItsKeysBehindWhatWasTyped) {
  StoreMacroKeys(20, {kKeyAt, kKeyAt});
  // The replayed keys complete the typed line: CHANNEL 1 followed by @ @ sets channel 1 to full,
  // so frame index 0 is 255 and index 1 stays 0. For that, MACRO 2 has to be off the line before
  // the replay begins.
  Keys({"CHANNEL", "1", "MACRO", "2", "ENTER"});
  AdvanceTicks(40);
  RunUntilIdle();
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_EQ(GetDmxOutputFrame()[0], 255);
  EXPECT_EQ(GetDmxOutputFrame()[1], 0);
  EXPECT_EQ(CommandLine.tokens[0], kTokenChannel);
}

TEST_F(EffectPageMacroCommandsTest, MacroRecRecordsKeysAndRecAgainCancels) {
  Keys({"MACRO", "4", "REC"});
  EXPECT_TRUE(MacroExists(40));
  EXPECT_EQ(RecordingMacro(), 40);
  EXPECT_EQ(GetKeyLed(kMacroRecordLed), kLedBlink);
  Keys({"CHANNEL", "1"});
  EXPECT_GT(MacroKeyCount(40), 0u);
  // The MACRO key opens the macro list while recording; the word itself still cancels.
  Keys({"C", "C"});
  Token(kTokenMacro);
  Keys({"4", "REC"});
  // Cancelling removes the macro being recorded along with its keys, not just the recording state;
  // RecordingMacro gives 0 when none is running.
  EXPECT_FALSE(MacroExists(40));
  EXPECT_EQ(RecordingMacro(), 0);
  EXPECT_EQ(GetKeyLed(kMacroRecordLed), kLedOff);
  EXPECT_EQ(g_Messages.current, kMsgRecordingCancelled);

  // An existing macro is asked about, and recorded again empty.
  StoreMacroKeys(50, {kKeyThru});
  Keys({"MACRO", "5", "REC"});
  EXPECT_EQ(g_Messages.current, kMsgAskOverwriteMacro);
  // Recording must not begin while the question is open.
  EXPECT_EQ(RecordingMacro(), 0);
  Keys({"REC"});
  EXPECT_EQ(RecordingMacro(), 50);
  EXPECT_EQ(MacroKeyCount(50), 0u);
  Token(kTokenMacro);
  // MODIFY after the macro's number cancels just as REC does. Macro 5 is gone afterwards, for its
  // old keys were dropped when recording began.
  Keys({"5", "MODIFY"});
  EXPECT_EQ(RecordingMacro(), 0);
  EXPECT_FALSE(MacroExists(50));
}

TEST_F(EffectPageMacroCommandsTest, OptionsOpensTheListWindowActiveOnTheObject) {
  ASSERT_TRUE(StoreMacro(10));
  ASSERT_TRUE(StoreMacro(20));
  Keys({"MACRO", "2", "OPTIONS"});
  EXPECT_EQ(ListWindow.state, kListWindowActive);
  EXPECT_EQ(ListWindow.kind, kTokenMacro);
  EXPECT_EQ(ListWindow.number, 20);
  // The index counts from 0 in the stored order: macro 1 is row 0 and macro 2 is row 1.
  EXPECT_EQ(ListWindow.index, 1);
}

}  // namespace
}  // namespace zn
