/*
 * Checks macros at two levels: the step lists kept in show memory, and the key events that playing
 * them produces. For the first, Steps copies a macro's steps out of the arena so that the results
 * of recording, inserting, copying, moving and deleting can be compared as plain values. For the
 * second, a console is started, entries of KeyHandlerTable are replaced by handlers that log to
 * g_Seen or disturb the playing macro, and RunMacro is called. Both fixtures reset the playback
 * state, which is global, before each test.
 */
#include "core/macros.h"

#include <string>
#include <vector>

#include "console/console_main.h"
#include "console/macro_playback.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/show_memory.h"
#include "core/stores.h"
#include "support/console_fixture.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::ConsoleFixture;

// Event codes are the base plus the key number. Masking one with 0xff indexes KeyHandlerTable,
// which relies on the base having a zero low byte.
constexpr u16 kGo = kKeyEventBase + kKeyGo;
constexpr u16 kCue = kKeyEventBase + kKeyCue;
constexpr u16 kExcept = kKeyEventBase + kKeyExcept;
constexpr u16 kInvert = kKeyEventBase + kKeyInvert;
constexpr u16 kFlip = kKeyEventBase + kKeyFlip;
constexpr u16 kRescue = kKeyEventBase + kKeyRescue;

// One step copied out of the arena. In the code, 0x8000 marks a press alone and 0x4000 a release
// alone; with neither bit the step stands for a press and its release.
struct MacroStepView {
  u16 code;
  std::string name;
  bool operator==(const MacroStepView&) const = default;
};

// Reads a macro's steps and checks the shape of the list on the way. A missing macro and a macro
// without steps both give an empty vector, so tests that care about the difference ask
// MacroExists.
std::vector<MacroStepView> Steps(u16 number) {
  std::vector<MacroStepView> out;
  const u32 macro = FindRecord(kMacroTableOffset, kFindExact, number);
  if (macro == 0) return out;
  // The record holds a block handle, not an address, so each access goes through BlockAddress.
  const BlockHandle list = Load32(macro + kMacroStepsField);
  const u32 count = MacroKeyCount(number);
  for (u32 i = 0; i < count; ++i) {
    const u32 step = BlockAddress(list) + i * kMacroStepSize;
    const char* name = reinterpret_cast<const char*>(ArenaPtr(step + kMacroStepNameField));
    // The name field has a fixed width and is not ended by a zero, so the full width is taken,
    // padding included.
    out.push_back({Load16(step), std::string(name, kMacroStepNameSize)});
  }
  // An end word follows the last step and the block has no spare room: three steps must occupy
  // exactly 3 * kMacroStepSize + 2 bytes.
  EXPECT_EQ(Load16(BlockAddress(list) + count * kMacroStepSize), kMacroStepsEnd);
  EXPECT_EQ(BlockSize(list), count * kMacroStepSize + 2);
  return out;
}

// Pads with blanks to the width of the name field, because Steps returns names with their padding.
// Text longer than the field would be cut by the resize.
std::string Name(const char* text) {
  std::string s(text);
  s.resize(kMacroStepNameSize, ' ');
  return s;
}

// Exercises the macro store without starting a console, so no key handlers run here.
class MacroTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetMacroPlayback();
    InitMacros(0);
  }
};

// A release joins the step before it only when that step is the press of the same key. With GO
// held over CUE, the CUE pair is adjacent and becomes one step, while the two GO events stay apart
// as 0x8000 and 0x4000 steps.
TEST_F(MacroTest, RecordingJoinsAPressWithItsRelease) {
  const struct {
    const char* what;
    std::vector<std::pair<u16, bool>> events;
    std::vector<MacroStepView> steps;
  } cases[] = {
      {"GO pressed and released", {{kGo, true}, {kGo, false}}, {{kGo, Name("GO")}}},
      {"GO held over CUE",
       {{kGo, true}, {kCue, true}, {kCue, false}, {kGo, false}},
       {{kGo | 0x8000, Name("GO")}, {kCue, Name("CUE")}, {kGo | 0x4000, Name("GO")}}},
      {"a release first", {{kGo, false}}, {{kGo | 0x4000, Name("GO")}}},
      {"two presses",
       {{kGo, true}, {kGo, true}},
       {{kGo | 0x8000, Name("GO")}, {kGo | 0x8000, Name("GO")}}},
      {"flash key 5", {{0x0304, true}, {0x0304, false}}, {{0x0304, Name("M5")}}},
      {"flash key 48", {{0x032f, true}}, {{0x032f | 0x8000, Name("M48")}}},
      {"a name of eight", {{0x0100 + 93, true}, {0x0100 + 93, false}}, {{0x0100 + 93, "RmONITOR"}}},
      {"a key without a name", {{0x0100 + 95, true}}, {{(0x0100 + 95) | 0x8000, Name("")}}},
      {"the arrow keys", {{0x0100 + 75, true}}, {{(0x0100 + 75) | 0x8000, Name("\x02\x02")}}},
  };
  for (const auto& c : cases) {
    // The range 0 to 0 deletes all macros, so each case records into a new macro 10.
    DeleteMacros(0, 0);
    ASSERT_TRUE(StoreMacro(10));
    for (const auto& [code, pressed] : c.events) EXPECT_TRUE(RecordMacroKey(10, code, pressed));
    EXPECT_EQ(Steps(10), c.steps) << c.what;
  }
}

TEST_F(MacroTest, MouseStepsAndEditingTheSteps) {
  ASSERT_TRUE(StoreMacro(10));
  EXPECT_EQ(MacroKeyCount(10), 0u);
  ASSERT_TRUE(RecordMacroKey(10, kGo, true));
  ASSERT_TRUE(RecordMacroMouse(10, 12, 34, 1));
  // The mouse step between them keeps the release from joining the press.
  ASSERT_TRUE(RecordMacroKey(10, kGo, false));
  ASSERT_EQ(MacroKeyCount(10), 3u);
  // Steps reads every step as a key code with a name, but a mouse step keeps its values in the
  // bytes behind the code, so this step is read directly.
  const u32 list = Load32(FindRecord(kMacroTableOffset, kFindExact, 10) + kMacroStepsField);
  const u32 mouse = BlockAddress(list) + kMacroStepSize;
  EXPECT_EQ(Mem16(mouse), kMacroMouseStep);
  EXPECT_EQ(Mem8(mouse + 2), 12);
  EXPECT_EQ(Mem8(mouse + 4), 34);
  EXPECT_EQ(Mem8(mouse + 6), 1);

  // The list starts as GO press, mouse, GO release. Index 0 inserts in front, index 99 lies past
  // the end and appends, and index 2 lands between the GO press and the mouse step, which moves
  // the mouse step to index 3.
  ASSERT_TRUE(InsertMacroKey(10, 0, kCue, kInsertPressOnly));
  ASSERT_TRUE(InsertMacroKey(10, 99, kCue, kInsertReleaseOnly));
  ASSERT_TRUE(InsertMacroKey(10, 2, kExcept, kInsertPressAndRelease));
  DeleteMacroKey(10, 6);  // the step count: nothing
  EXPECT_EQ(MacroKeyCount(10), 6u);
  DeleteMacroKey(10, 3);  // the mouse step
  const std::vector<MacroStepView> want = {{kCue | 0x8000, Name("CUE")},
                                           {kGo | 0x8000, Name("GO")},
                                           {kExcept, Name("EXCEPT")},
                                           {kGo | 0x4000, Name("GO")},
                                           {kCue | 0x4000, Name("CUE")}};
  EXPECT_EQ(Steps(10), want);
  EXPECT_FALSE(RecordMacroKey(20, kGo, true));  // no such macro
}

TEST_F(MacroTest, CopyMoveAndDelete) {
  // The macros get one, two and three presses of consecutive keys, so no two lists are equal and a
  // mixed-up copy or move shows.
  for (u16 n : {10, 20, 30}) {
    ASSERT_TRUE(StoreMacro(n));
    for (u16 k = 0; k < n / 10; ++k) ASSERT_TRUE(RecordMacroKey(n, kGo + k, true));
  }
  // Marks the text of macro 30, to show that a copy carries the text as well as the steps.
  Store8(FindRecord(kMacroTableOffset, kFindExact, 30) + kMacroTextField, 'X');
  ASSERT_TRUE(CopyMacro(30, 10));  // an existing target grows
  EXPECT_EQ(Steps(10), Steps(30));
  EXPECT_EQ(Mem8(FindRecord(kMacroTableOffset, kFindExact, 10) + kMacroTextField), 'X');
  ASSERT_TRUE(CopyMacro(20, 40));  // a new one
  EXPECT_EQ(Steps(40), Steps(20));
  EXPECT_EQ(TableCurrent(kMacroTableOffset), 40);

  const std::vector<MacroStepView> was20 = Steps(20);
  const std::vector<MacroStepView> was30 = Steps(30);
  // The third argument is the new number for the first macro. If that number is taken the two
  // macros trade places; if it is free the macro is renumbered.
  MoveMacros(20, 20, 30);  // swap
  EXPECT_EQ(Steps(30), was20);
  EXPECT_EQ(Steps(20), was30);
  MoveMacros(30, 30, 55);  // renumber
  EXPECT_FALSE(MacroExists(30));
  EXPECT_EQ(Steps(55), was20);

  // Copies keep their distance from the first number: 10 goes to 100 and 20 to 110. Gaps in the
  // source stay gaps, so 105 does not appear.
  ASSERT_TRUE(CopyMacroRange(10, 20, 100));
  EXPECT_EQ(Steps(100), Steps(10));
  EXPECT_EQ(Steps(110), Steps(20));
  EXPECT_FALSE(MacroExists(105));

  // Both ends are included: 40, 55 and 100 go, while 10 and 110 lie outside the range.
  DeleteMacros(40, 100);
  EXPECT_TRUE(MacroExists(10));
  EXPECT_FALSE(MacroExists(40));
  EXPECT_FALSE(MacroExists(55));
  EXPECT_FALSE(MacroExists(100));
  EXPECT_TRUE(MacroExists(110));
  DeleteMacros(0, 0);
  EXPECT_EQ(TableCount(kMacroTableOffset), 0);
}

// ---------------------------------------------------------------------------------------
// Playback through the dispatcher.

struct Seen {
  u16 key;
  u8 value;
  bool operator==(const Seen&) const = default;
};
// The logs are globals because the handlers and the observer are installed without captures and
// have nowhere else to write.
std::vector<Seen> g_Seen;
std::vector<u16> g_Replayed;

// A key handler receives the value but not the code, so each key gets its own instantiation with
// the code built in.
template <u16 Code>
void RecordKey(u8 value) {
  g_Seen.push_back({Code, static_cast<u8>(value != 0)});
}

class MacroPlaybackTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
    // Start-up events are handled before the logs are cleared and the observer is set, so they
    // cannot show up in a test's results.
    RunUntilIdle();
    ResetMacroPlayback();
    g_Seen.clear();
    g_Replayed.clear();
    g_MacroReplayObserver = [](const Event& e) { g_Replayed.push_back(e.code); };
    KeyHandlerTable[kGo & 0xff] = RecordKey<kGo>;
    KeyHandlerTable[kCue & 0xff] = RecordKey<kCue>;
    KeyHandlerTable[kExcept & 0xff] = RecordKey<kExcept>;
  }
  void TearDown() override {
    // The observer is global and would otherwise stay installed for later tests.
    g_MacroReplayObserver = nullptr;
    ConsoleFixture::TearDown();
  }
  static void Macro(u16 number, const std::vector<std::pair<u16, bool>>& events) {
    ASSERT_TRUE(StoreMacro(number));
    for (const auto& [code, pressed] : events) ASSERT_TRUE(RecordMacroKey(number, code, pressed));
  }
};

// The six recorded events are stored as four steps: GO press, CUE, GO release, EXCEPT. Playing the
// two joined steps sends a press and a release each, which makes six events again.
TEST_F(MacroPlaybackTest, StepsReachTheKeysMarkedAsReplayed) {
  Macro(
      10,
      {{kGo, true}, {kCue, true}, {kCue, false}, {kGo, false}, {kExcept, true}, {kExcept, false}});
  RunMacro(10);
  const std::vector<Seen> want = {{kGo, 1}, {kCue, 1},    {kCue, 0},
                                  {kGo, 0}, {kExcept, 1}, {kExcept, 0}};
  EXPECT_EQ(g_Seen, want);
  ASSERT_EQ(g_Replayed.size(), 6u);
  // On a replayed event the bit 0x8000 marks its origin; it does not mean a lone press, as it does
  // in a stored step.
  for (u16 code : g_Replayed) EXPECT_EQ(code & 0x8000, 0x8000) << std::hex << code;
  EXPECT_EQ(Mem16(FindRecord(kMacroTableOffset, kFindExact, 10) + kMacroFlagsField) & 0x8000, 0);
  EXPECT_EQ(g_MacroPlayback.depth, 0u);
}

TEST_F(MacroPlaybackTest, NestedMacrosRunToTheirEndAndNeverInsideThemselves) {
  // Static so that the handler can reach it without a capture, and set to zero here because a
  // static keeps its value if the test is repeated in one process.
  static int selfRuns;
  selfRuns = 0;
  // Acts on the press alone; otherwise the release of the same step would run macro 20 a second
  // time.
  KeyHandlerTable[kInvert & 0xff] = [](u8 value) {
    if (value) RunMacro(20);
  };
  KeyHandlerTable[kFlip & 0xff] = [](u8 value) {
    if (!value) return;
    ++selfRuns;
    RunMacro(30);  // refused: macro 30 is running
  };
  Macro(20, {{kCue, true}, {kCue, false}});
  Macro(10, {{kGo, true},
             {kGo, false},
             {kInvert, true},
             {kInvert, false},
             {kExcept, true},
             {kExcept, false}});
  RunMacro(10);
  // The CUE events of macro 20 come before EXCEPT, so the inner macro finishes before the outer
  // one goes on. INVERT is absent because its handler does not log.
  const std::vector<Seen> want = {{kGo, 1},  {kGo, 0},     {kCue, 1},
                                  {kCue, 0}, {kExcept, 1}, {kExcept, 0}};
  EXPECT_EQ(g_Seen, want);

  Macro(30, {{kFlip, true}, {kFlip, false}, {kGo, true}, {kGo, false}});
  g_Seen.clear();
  RunMacro(30);
  EXPECT_EQ(selfRuns, 1);
  // The refused inner call does not end the outer playback: the GO step after FLIP is still
  // played.
  EXPECT_EQ(g_Seen, (std::vector<Seen>{{kGo, 1}, {kGo, 0}}));
  RunMacro(30);  // the running bit was cleared at the end
  EXPECT_EQ(selfRuns, 2);
}

TEST_F(MacroPlaybackTest, AMacroDeletedOrChangedByItsOwnStepStopsCleanly) {
  KeyHandlerTable[kRescue & 0xff] = [](u8 value) {
    if (value) DeleteMacros(10, 10);
  };
  Macro(10, {{kGo, true}, {kGo, false}, {kRescue, true}, {kCue, true}, {kCue, false}});
  RunMacro(10);
  EXPECT_FALSE(MacroExists(10));
  // CUE is missing: once the RESCUE step has deleted macro 10, none of its later steps are played.
  EXPECT_EQ(g_Seen, (std::vector<Seen>{{kGo, 1}, {kGo, 0}}));
  EXPECT_EQ(g_MacroPlayback.depth, 0u);

  // Deleted and stored again under the same number: still not the macro that was playing.
  KeyHandlerTable[kRescue & 0xff] = [](u8 value) {
    if (!value) return;
    // The replacement holds a lone EXCEPT press. An empty log shows that neither the old CUE step
    // nor the new EXCEPT step is played.
    DeleteMacros(10, 10);
    StoreMacro(10);
    RecordMacroKey(10, kExcept, true);
  };
  g_Seen.clear();
  Macro(10, {{kRescue, true}, {kCue, true}, {kCue, false}});
  RunMacro(10);
  EXPECT_TRUE(g_Seen.empty());

  // A step inserted in front of the playing step.
  KeyHandlerTable[kRescue & 0xff] = [](u8 value) {
    // Inserting at index 0 moves RESCUE from index 0 to 1 and CUE from 1 to 2, so a saved position
    // no longer names the same step. Playback ends instead of going on.
    if (value) InsertMacroKey(20, 0, kExcept, kInsertPressAndRelease);
  };
  g_Seen.clear();
  Macro(20, {{kRescue, true}, {kCue, true}, {kCue, false}});
  RunMacro(20);
  EXPECT_TRUE(g_Seen.empty());
  // This macro still exists after the early stop, so its running bit must be clear or it could not
  // be started again.
  EXPECT_EQ(Mem16(FindRecord(kMacroTableOffset, kFindExact, 20) + kMacroFlagsField) & 0x8000, 0);
}

TEST_F(MacroPlaybackTest, AMessageEndsThePlaybackAndBlocksItsStart) {
  KeyHandlerTable[kRescue & 0xff] = [](u8 value) {
    if (value) ShowMessage(kMsgNotAllowedHere);
  };
  Macro(10, {{kGo, true}, {kGo, false}, {kRescue, true}, {kRescue, false}, {kCue, true}});
  RunMacro(10);
  // The message raised by RESCUE ends playback before the CUE press. It is still on the line
  // afterwards, so the second RunMacro plays nothing.
  EXPECT_EQ(g_Seen, (std::vector<Seen>{{kGo, 1}, {kGo, 0}}));
  ASSERT_TRUE(MessageLineBusy());
  g_Seen.clear();
  RunMacro(10);
  EXPECT_TRUE(g_Seen.empty());
}

TEST_F(MacroPlaybackTest, TheRunningBitIsClearedWhenTheShowContinues) {
  Macro(10, {{kGo, true}});
  const u32 flags = FindRecord(kMacroTableOffset, kFindExact, 10) + kMacroFlagsField;
  // Sets the bit by hand, as if the show had been left while the macro was playing. If the bit
  // survived the restart, RunMacro would take the macro for running and refuse it.
  Store16(flags, static_cast<u16>(Load16(flags) | kMacroRunningFlag));
  ASSERT_EQ(ExitConsole(), "");
  ResetProcessState();
  StartConsole(true);
  ASSERT_TRUE(g_ConsoleRun.continued);
  ASSERT_TRUE(MacroExists(10));
  // The record is looked up again rather than reusing the address taken before the restart.
  EXPECT_EQ(Mem16(FindRecord(kMacroTableOffset, kFindExact, 10) + kMacroFlagsField) & 0x8000, 0);
}

}  // namespace
}  // namespace zn
