/*
 * Runs the console on the test's own thread, with no main loop behind it: input helpers post
 * events into the queues, then RunUntilIdle calls Step until the four queues are empty, so a test
 * can look at the result as soon as a helper returns. SetUp gives the console a fresh folder, the
 * virtual clock and the recording tone before it resets the globals, and TearDown takes them away
 * again. Time moves through AdvanceTicks, and the screen readers turn the 1-based text screen
 * numbers of the tests into the 0-based ones of the console.
 */
#include "support/console_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "console/console_main.h"
#include "console/event_intake.h"
#include "core/heap.h"
#include "core/keys.h"
#include "core/show_memory.h"
#include "frontend/program.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn::test {

bool QueuesIdle() {
  return PendingEvents(InputQueue) == 0 && PendingEvents(UpdateQueue) == 0 &&
         PendingEvents(RedrawQueue) == 0 && PendingEvents(MemoryQueue) == 0;
}

void ConsoleFixture::SetUp() {
  char templ[] = "/tmp/zn-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so templ must be a writable array and is
  // copied after the call. A failure here leaves SetUp at once.
  ASSERT_NE(mkdtemp(templ), nullptr);
  dataRoot_ = templ;
  // The wiring the program chooses once before any reset, and which the reset keeps.
  SetDataRoot(dataRoot_);
  // Settings live in the test's own folder too: no test reads or writes the user's zn.ini.
  configHome_.emplace("XDG_CONFIG_HOME", dataRoot_ + "/cfg");
  SetClockSource(&clock_);
  SetToneOutput(&tone_);
  // Comes after the clock is set, because the reset also sets the tick mark, which has to count
  // from the virtual time.
  ResetProcessState();
}

void ConsoleFixture::TearDown() {
  // The tone and clock belong to the fixture, so the console's pointers to them are cleared before
  // they are destroyed.
  SetToneOutput(nullptr);
  SetClockSource(nullptr);
  configHome_.reset();
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing out of TearDown.
  std::filesystem::remove_all(dataRoot_, ec);
}

void ConsoleFixture::ResetProcessState() {
  // The zn:: is needed: the bare name would find this member first and recurse without end.
  zn::ResetProcessState();
  // What the start-up wires before its first event, for the tests that never run it: the
  // console's answer to a full queue, an empty heap and the tick counted from now.
  SetEventOverflowHandler(OnEventQueueFull, false);
  EXPECT_TRUE(AttachHeap(kHeapControlOffset, OnHeapFull, true, kHeapAreaOffset, kHeapAreaEnd));
  SetTickMark();
}

void ConsoleFixture::StartConsole(bool continueShow) {
  // The program installs its message files into the working folder on first start; a
  // start without them would end in the fatal exit.
  const char* data = std::getenv("ZN_TEST_DATA");
  InstallMessageFiles(data != nullptr ? data : ZN_SOURCE_DATA);
  // Set before the start-up, which is where the question gets its answer.
  g_ContinueAnswer = continueShow;
  ConsoleStartup();
}

std::string ConsoleFixture::ExitConsole(const char* message) { return PrepareExit(message, 1); }

bool ConsoleFixture::Step() {
  Event event;
  if (!GetEvent(event)) return false;
  // Recorded before the dispatch, so the event is in the list even while its own handler runs.
  dispatched_.push_back(event);
  DispatchEvent(event);
  return true;
}

int ConsoleFixture::RunUntilIdle(int limit) {
  int count = 0;
  while (!QueuesIdle()) {
    if (Step()) ++count;
    // Counts dispatched events and trips one past the limit: with a limit of 100 the 101st event
    // fails the test.
    if (count > limit) {
      ADD_FAILURE() << "queues never went idle";
      break;
    }
  }
  return count;
}

void ConsoleFixture::AdvanceTicks(unsigned ticks) {
  // A tick is 50'000 clock units, so 11 ticks add 550'000. Widening first keeps counts above
  // 85'899 from wrapping in 32 bits.
  clock_.Advance(u64{ticks} * 50'000);
  // RunUntilIdle makes no pass while the queues are empty, so this pass gives the main loop its
  // look at the new time.
  Step();
  RunUntilIdle();
}

namespace {

u16 KeyCodeOf(const char* name) {
  const int key = FindKeyByName(name);
  // EXPECT does not stop the test: an unknown name is reported and key 0 is then used in its
  // place.
  EXPECT_GE(key, 0) << "no key named " << name;
  return static_cast<u16>(key < 0 ? 0 : key);
}

}  // namespace

void ConsoleFixture::PressKey(u8 key, u16 marks) {
  PostInput(static_cast<u16>(kKeyEventBase + key + marks), 1);
  RunUntilIdle();
}
void ConsoleFixture::ReleaseKey(u8 key, u16 marks) {
  PostInput(static_cast<u16>(kKeyEventBase + key + marks), 0);
  RunUntilIdle();
}
void ConsoleFixture::TapKey(u8 key, u16 marks) {
  PressKey(key, marks);
  ReleaseKey(key, marks);
}
void ConsoleFixture::PressKey(const char* name) { PressKey(static_cast<u8>(KeyCodeOf(name))); }
void ConsoleFixture::ReleaseKey(const char* name) { ReleaseKey(static_cast<u8>(KeyCodeOf(name))); }
void ConsoleFixture::TapKey(const char* name) { TapKey(static_cast<u8>(KeyCodeOf(name))); }

void ConsoleFixture::TapKeys(const std::string& keys) {
  static constexpr struct {
    const char* name;
    u8 key;
  } kArrows[] = {{"UP", kKeyUp}, {"DOWN", kKeyDown}, {"LEFT", kKeyLeft}, {"RIGHT", kKeyRight}};
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t end = keys.find(' ', at);
    if (end == std::string::npos) end = keys.size();
    const std::string key = keys.substr(at, end - at);
    // Steps over the blank. For "MENU 3" the names start at 0 and 5, and the last step to 7 passes
    // the size of 6 and ends the loop. Doubled blanks give an empty name, which is skipped.
    at = end + 1;
    if (key.empty()) continue;
    bool arrow = false;
    for (const auto& a : kArrows) {
      if (key == a.name) {
        TapKey(a.key);
        arrow = true;
      }
    }
    if (!arrow) TapKey(key.c_str());
  }
}

void ConsoleFixture::TypePcChar(char c, u8 modifiers) {
  PostInput(static_cast<u16>(kPcCharEvent | modifiers), static_cast<u8>(c));
  RunUntilIdle();
}
void ConsoleFixture::TypePcText(const char* text, u8 modifiers) {
  for (const char* p = text; *p != 0; ++p) TypePcChar(*p, modifiers);
}
void ConsoleFixture::TypePcControl(u8 c, u8 modifiers) {
  PostInput(static_cast<u16>(kPcControlEvent | modifiers), c);
  RunUntilIdle();
}
void ConsoleFixture::TypePcScan(u8 scanCode, u8 modifiers) {
  PostInput(static_cast<u16>(kPcScanEvent | modifiers), scanCode);
  RunUntilIdle();
}
void ConsoleFixture::PcModifiers(u8 modifiers) {
  PostInput(static_cast<u16>(kPcScanEvent | modifiers), 0);
  RunUntilIdle();
}

void ConsoleFixture::MoveMouse(u8 column, u8 row) {
  // Both halves of the position are queued before the loop runs, the column first.
  PostInput(kMouseColumnEvent, column);
  PostInput(kMouseRowEvent, row);
  RunUntilIdle();
}
void ConsoleFixture::MouseButtons(u8 buttons) {
  PostInput(kMouseButtonEvent, buttons);
  RunUntilIdle();
}

std::string ConsoleFixture::ScreenRow(u8 textScreen, u32 row) {
  // Screen 0 has to be refused before the subtraction, which would turn it into 255 as a u8.
  if (textScreen < 1 || textScreen > kTextScreenCount) return {};
  return TextRowChars(static_cast<u8>(textScreen - 1), row);
}
std::string ConsoleFixture::ScreenAttrs(u8 textScreen, u32 row) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return {};
  return TextRowAttrs(static_cast<u8>(textScreen - 1), row);
}
u8 ConsoleFixture::ScreenAttr(u8 textScreen, u32 row, u32 column) {
  const std::string attrs = ScreenAttrs(textScreen, row);
  // A column past the end, or any column of a bad screen or row, reads as 0, which looks the same
  // as a stored attribute of 0.
  return column < attrs.size() ? static_cast<u8>(attrs[column]) : 0;
}

}  // namespace zn::test
