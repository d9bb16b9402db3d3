// The default key handlers as the operator meets them: second-level presses within the
// double-press time, the keys that cycle their token, the keys that finish a question on
// release, LOAD's and SHAPE's options, and the PC keyboard typing the same commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/executors.h"
#include "command/key_handlers.h"
#include "command_test_support.h"
#include "console/dispatcher.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/masters.h"
#include "engine/used_channels.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

constexpr unsigned kApart = 11;  // ticks: past the double-press time

using test::LineText;

class KeysTest : public test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Fresh();
  }
  void Fresh() {
    SetScreen(kMastersBaseScreen, 0);
    RunUntilIdle();
    AdvanceTicks(kApart);
    CommandFlags = 0;
    ClearExecutorLog();
    g_Messages.current = 0;
  }
  void Apart(const char* key) {
    TapKey(key);
    AdvanceTicks(kApart);
  }
};

struct SecondLevel {
  const char* key;
  const char* line;  // the line after two quick presses ("" when a screen opened)
  u8 screen;
};

TEST_F(KeysTest, TwoPressesWithinTheDoublePressTimeReachTheSecondLevelMeaning) {
  const SecondLevel cases[] = {
      {"@", "", kMastersBaseScreen},  // @ FF with nothing selected is refused
      // With an empty Editor MODIFY MODIFY has nothing to store: the second word is refused
      // and takes the lone MODIFY with it.
      {"MODIFY", "", kMastersBaseScreen},
      {"PART", "PART PART ", kMastersBaseScreen},
      {"ENTER", "ENTER ENTER ", kMastersBaseScreen},
      {"CALL", "CALL CALL ", kMastersBaseScreen},
      {"CHANNEL", "", kPatchScreen},
      {"FIXTURE", "", kFixturesPatchScreen},
      {"CUE", "", kCueListScreen},
      {"GROUP", "", kGroupListScreen},
      {"EFFECT", "", kEffectListScreen},
      {"PAGE", "", kPageListScreen},
      {"MACRO", "", kMacroListScreen},
  };
  for (const SecondLevel& c : cases) {
    SCOPED_TRACE(c.key);
    Fresh();
    TapKey(c.key);
    TapKey(c.key);
    EXPECT_EQ(CurrentScreen(), c.screen);
    if (c.screen == kMastersBaseScreen) {
      EXPECT_EQ(LineText(), c.line);
    }
  }
  Fresh();
  Apart("1");
  TapKey("THRU");
  TapKey("THRU");
  EXPECT_EQ(LineText(), "1THRU THRU ");
  // Apart, the second press is the same token again, which the line drops.
  Fresh();
  Apart("1");
  Apart("THRU");
  Apart("THRU");
  EXPECT_EQ(LineText(), "1THRU ");
  // A different key between two presses parts them.
  Fresh();
  TapKey("CHANNEL");
  TapKey("1");
  TapKey("CHANNEL");
  EXPECT_EQ(CurrentScreen(), kMastersBaseScreen);
  EXPECT_EQ(LineText(), "CHANNEL 1CHANNEL ");
}

TEST_F(KeysTest, CopyTurnsIntoExchangeAndBack) {
  Apart("CHANNEL");
  Apart("1");
  for (const char* last : {"COPY ", "EXCHANGE ", "COPY "}) {
    Apart("COPY");
    EXPECT_EQ(LineText(), std::string("CHANNEL 1") + last);
  }
}

TEST_F(KeysTest, SecondEnterLoadsThePendingPageAndSecondCallCompletesTheFades) {
  TapKey("ENTER");
  CommandLine.pendingNumber = 3;
  TapKey("ENTER");
  EXPECT_EQ(Load16(kOptionPendingPage), 3) << "every master waits for page 3";
  EXPECT_EQ(IsCommandLineEmpty(), 1) << "the ENTER closes the command";
  Fresh();
  SelectChannels(1, 1);
  ASSERT_TRUE(CallSelectionFull(50));
  TapKey("CALL");
  EXPECT_EQ(test::EntryOfChannel(1).state, 32) << "the first CALL leaves the fade running";
  CommandLine.pendingNumber = 5;
  TapKey("CALL");
  AdvanceTicks(1);  // the fade's next tick ends it, not the hundredth
  EXPECT_EQ(test::EntryOfChannel(1).state, 16);
  EXPECT_EQ(test::EntryOfChannel(1).value, 255);
  EXPECT_EQ(IsCommandLineEmpty(), 1);
}

TEST_F(KeysTest, ReleasingDeleteCompletesOnlyAPendingDeleteQuestion) {
  PressKey("DELETE");
  ReleaseKey("DELETE");
  EXPECT_EQ(IsCommandLineEmpty(), 0) << "no question was pending";
  AdvanceTicks(kApart);
  PressKey("DELETE");
  CommandLine.pendingConfirmation = kTokenDelete;
  ReleaseKey("DELETE");
  EXPECT_EQ(IsCommandLineEmpty(), 1);
  EXPECT_EQ(CommandLine.pendingConfirmation, kNoConfirmation);
  EXPECT_NE(CommandFlags & kCommandDone, 0);
}

TEST_F(KeysTest, LoadAndShapeStepThroughTheOptionsTheCommandOffers) {
  ASSERT_TRUE(StoreEffect(10, 0));
  ASSERT_TRUE(InsertEffectStep(10, 0, 10));
  Apart("EFFECT");
  Apart("1");
  Apart("LOAD");
  EXPECT_EQ(LineText(), "EFFECT 1LOAD ");
  for (const char* option : {"LOAD 7 ", "LOAD 8 ", "LOAD 7 "}) {
    Apart("LOAD");
    EXPECT_EQ(LineText(), std::string("EFFECT 1") + option);
  }
  Apart("3");
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere) << "LOAD 3 is not offered";
  EXPECT_EQ(LineText(), "EFFECT 1LOAD 7 ");
  Apart("8");
  EXPECT_EQ(LineText(), "EFFECT 1LOAD 8 ");

  Fresh();
  Apart("SHAPE");
  EXPECT_EQ(LineText(), "SHAPE 2 ") << "with nothing selected the first option is EDITOR";
  Apart("7");
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  EXPECT_EQ(LineText(), "SHAPE 2 ");
  Apart("1");
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere) << "ADD needs Editor shapes";
  Apart("4");
  EXPECT_EQ(CurrentScreen(), kShapeListScreen) << "a SHAPE option goes on at once";
}

TEST_F(KeysTest, RstKeepsTheEditorOnceAndClearsAtOnceOnASecondPress) {
  SelectChannels(1, 1);
  SetSelectionLevel(0xFFFF);
  Apart("CHANNEL");
  Apart("1");
  TapKey("RST");
  // The Editor's content, kept first as scratch memory 7: channel 1 at full.
  EXPECT_EQ(Load16(CellAt(kRecordImageOffset, 0)), 255);
  EXPECT_EQ(test::SelectedChannels(), "");
  EXPECT_EQ(test::EntryOfChannel(1).state, 2) << "the first RST releases the Editor with a fade";
  TapKey("RST");
  EXPECT_EQ(test::EditorText(), "") << "the second clears it at once";
  EXPECT_EQ(GetFocusFixtureType(), kNoFocusFixtureType);
  EXPECT_EQ(LineText(), "");
}

TEST_F(KeysTest, ThePcKeyboardTypesTheSameCommands) {
  TypePcText("+1*5");
  TypePcControl('\r');
  EXPECT_EQ(LineText(), "CHANNEL 1THRU 5ENTER ");
  EXPECT_EQ(test::SelectedChannels(), "1-5");
  TypePcText("/50");
  EXPECT_EQ(LineText(), "CHANNEL 1THRU 5ENTER @ 50");
  EXPECT_EQ(test::EditorText(), "ch 1-5 1-5@128");
  TypePcControl('\b');
  EXPECT_EQ(LineText(), "") << "the value command was done: C clears the line";
}

TEST_F(KeysTest, AFlashKeyTypesItsMasterBehindAnObjectCommandWord) {
  // Master 3 is empty: each command word reads it as its master (and refuses what it
  // cannot do with an empty one) instead of letting the key flash.
  struct Row {
    const char* key;
    u16 message;
    u8 screen;
  };
  const Row rows[] = {
      {"EXAM", 0, kMasterContentsScreen}, {"MODIFY", kMsgMasterContents, kMastersBaseScreen},
      {"DELETE", 0, kMastersBaseScreen},   {"ENTER", 110, kMastersBaseScreen},
      {"CALL", 110, kMastersBaseScreen},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    Fresh();
    g_Messages.current = 0;
    Apart(row.key);
    PostInput(0x0302, 1);  // the flash key of master 3
    PostInput(0x0302, 0);
    RunUntilIdle();
    EXPECT_EQ(g_Messages.current, row.message);
    EXPECT_EQ(CurrentScreen(), row.screen);
    EXPECT_EQ(Load8(MasterOffset(2) + kMasterFlashField), 0);
  }
}

// The key table's flags are the dispatcher's per-key rules: which keys a macro being
// recorded takes.
TEST_F(KeysTest, AMacroBeingRecordedTakesEveryKeyButMacroTheRotaryCodesAndALoneRecRelease) {
  ASSERT_TRUE(StoreMacro(30));
  MacroRecording = 30;
  ReleaseKey("REC");  // the REC that began the recording lets go
  TapKey(kKeyPopupForward);
  EXPECT_EQ(MacroKeyCount(30), 0u);
  TapKey("CHANNEL");
  EXPECT_EQ(MacroKeyCount(30), 1u) << "a press and its release are one step";
  ReleaseKey("REC");
  EXPECT_EQ(MacroKeyCount(30), 2u) << "once the macro has steps, REC's release is one";
  // MACRO is not recorded: it opens the macro list, which ends the recording.
  TapKey(kKeyMacro);
  EXPECT_EQ(MacroKeyCount(30), 2u);
  EXPECT_EQ(MacroRecording, 0);
  EXPECT_EQ(CurrentScreen(), kMacroListScreen);
  MacroRecording = 0;
}

}  // namespace
}  // namespace zn
