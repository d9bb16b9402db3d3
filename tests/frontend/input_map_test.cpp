/*
 * Checks how PC keyboard and mouse input becomes console input. Keys and monitor mouse moves turn
 * into events on InputQueue, which TakeInput drains; panel mouse actions turn into control frames
 * on the panel ring, which TakeFrames decodes. The input map remembers held modifiers, pressed
 * controls and the current drag between calls, so the order of calls within a test matters and the
 * fixture resets it around each one. Panel positions come from the layout functions, which take
 * the number of masters, 48 unless a test changes it.
 */
#include "frontend/input_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "console/panel_link.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "support/console_fixture.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using Events = std::vector<std::pair<u16, u8>>;
using Frames = std::vector<std::pair<u8, u8>>;

// Removes what it returns, so each call sees only the events posted since the previous one.
Events TakeInput() {
  Events out;
  Event e;
  while (TakeEvent(InputQueue, e)) out.emplace_back(e.code, e.value);
  return out;
}

// The control frames on the panel-to-console ring: 1, 'c', then two data bytes in which a
// data byte 1 is doubled.
Frames TakeFrames() {
  // Empties the ring first and parses afterwards, so even a malformed frame leaves nothing behind
  // for the next call.
  std::vector<u8> bytes;
  for (int b = ReadPanelInput(); b != kPanelRingEmpty; b = ReadPanelInput()) {
    bytes.push_back(static_cast<u8>(b));
  }
  Frames out;
  size_t i = 0;
  // Reads one data byte and undoes the doubling: 1, 1 yields a single 1. A lone 1 or the end of
  // the bytes makes it fail.
  auto data = [&](u8& v) {
    if (i >= bytes.size()) return false;
    v = bytes[i++];
    if (v == 1) {
      if (i >= bytes.size() || bytes[i] != 1) return false;
      ++i;
    }
    return true;
  };
  while (i + 1 < bytes.size()) {
    EXPECT_EQ(bytes[i], 1) << "frame head at " << i;
    EXPECT_EQ(bytes[i + 1], 'c');
    i += 2;
    u8 a = 0;
    u8 b = 0;
    // A short frame ends the parse, because the position of the next frame head is no longer
    // known.
    if (!data(a) || !data(b)) {
      ADD_FAILURE() << "short frame";
      break;
    }
    out.emplace_back(a, b);
  }
  return out;
}

// Splits the key code over both bytes: the low five bits go with 0x20, the high three with the
// pressed bit 2. Key 90 is 0x5A, so pressing it gives 0x3A, 0x42 and releasing it 0x3A, 0x40.
std::pair<u8, u8> KeyFrame(u8 code, bool pressed) {
  return {static_cast<u8>(0x20 | (code & 0x1f)),
          static_cast<u8>((code & 0xe0) | (pressed ? 2 : 0))};
}
// The top bit marks a fader and the rest is its input number. In the tests below master slot 2 is
// input 10 and slot 6 is input 14.
std::pair<u8, u8> FaderFrame(u8 input, u8 value) { return {static_cast<u8>(input | 0x80), value}; }

// The mods argument is the full modifier state at the time of the key, not just the key that
// changed.
PcKeyInput Down(u8 key, u8 mods = 0) { return {kPcInputKeyDown, key, 0, mods, false}; }
PcKeyInput Up(u8 key, u8 mods = 0) { return {kPcInputKeyUp, key, 0, mods, false}; }
PcKeyInput Char(u8 c, u8 mods = 0) { return {kPcInputChar, kPcKeyOther, c, mods, false}; }
u8 Fn(int n) { return static_cast<u8>(kPcKeyF1 + n - 1); }
u8 Pad(int n) { return static_cast<u8>(kPcKeyPad0 + n); }
u8 Letter(char c) { return static_cast<u8>(kPcKeyLetterA + (c - 'A')); }

class InputMapTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetInputMap();
    // Both queues are emptied after the reset, so setup leaves nothing for a test to trip over.
    TakeInput();
    TakeFrames();
  }
  void TearDown() override {
    ResetInputMap();
    ConsoleFixture::TearDown();
  }
  static PanelMouseResult Click(i32 x, i32 y, u32 ms = 0) {
    // Places the panel window at 100, 200, which the window drag test relies on for its expected
    // position.
    return PanelMouseDown(x, y, 100, 200, ms);
  }
};

// The @User page is edited from the PC keyboard: characters, Backspace, Return, Delete and
// Shift-Delete reach the page through the window thread's key path and the dispatcher.
TEST_F(InputMapTest, TheUserPageTakesItsEditingKeysFromTheKeyboard) {
  StartConsole(false);
  RunUntilIdle();
  SetScreen(kUserPageScreen, 0);
  RunUntilIdle();
  // A row is 80 bytes of show memory and its text ends at the first zero byte, or fills all 80.
  auto row = [](u32 r) {
    std::string s(reinterpret_cast<const char*>(ArenaPtr(kUserPageOffset + r * 80)), 80);
    return s.substr(0, s.find('\0'));
  };
  // Translating a key only posts an event; the console has to run before the page shows the
  // result.
  auto press = [this](const PcKeyInput& input) {
    TranslatePcKey(input);
    RunUntilIdle();
  };
  for (const char c : std::string("Wash")) press(Char(static_cast<u8>(c)));
  EXPECT_EQ(row(0), "Wash");
  press(Char(8));  // Backspace
  EXPECT_EQ(row(0), "Was");
  // Puts the cursor between W and as, so Return has text to move to the next row.
  Store16(kSettingUserPageCursorColumn, 1);
  press(Char(13));  // Return splits the row at the cursor
  EXPECT_EQ(row(0), "W");
  EXPECT_EQ(row(1), "as");
  press(Down(kPcKeyDelete));  // the character under the cursor
  EXPECT_EQ(row(1), "s");
  // The Shift press is sent as a key of its own first, as a keyboard would send it.
  press(Down(kPcKeyShift, kPcModShift));
  press(Down(kPcKeyDelete, kPcModShift));  // Shift-Delete clears the page
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "");
}

// Each case starts with no modifier held; a modifier change posts its own event first.
TEST_F(InputMapTest, PcKeysPostTheConsolesEvents) {
  constexpr u8 S = kPcModShift, C = kPcModCtrl, A = kPcModAlt, L = kPcModCapsLock;
  // The low byte of the event code is a kind, 1 for a character, 2 for a control character or 4
  // for a key, plus modifier bits: 8 for Shift, 0x10 for Caps Lock and 0x20 for Ctrl. Shift F3
  // therefore posts 0x090c twice, first with value 0 for the modifier change and then with the
  // key's value. Alt adds no bit but can select another value or suppress the key.
  struct Case {
    const char* what;
    PcKeyInput input;
    Events events;
  } cases[] = {
      {"F1", Down(Fn(1)), {{0x0904, 0x3b}}},
      {"Shift F3", Down(Fn(3), S), {{0x090c, 0}, {0x090c, 0x56}}},
      {"Ctrl F4", Down(Fn(4), C), {{0x0924, 0}, {0x0924, 0x61}}},
      {"Ctrl F7 as F7", Down(Fn(7), C), {{0x0924, 0}, {0x0924, 0x41}}},
      {"Shift F9", Down(Fn(9), S), {{0x090c, 0}, {0x090c, 0x5c}}},
      {"F10", Down(Fn(10)), {{0x0904, 0x44}}},
      {"Alt F10", Down(Fn(10), A), {}},
      {"F11", Down(Fn(11)), {{0x0904, 0x85}}},
      {"Shift F12", Down(Fn(12), S), {{0x090c, 0}, {0x090c, 0x88}}},
      {"Page Up", Down(kPcKeyPageUp), {{0x0904, 0x49}}},
      {"Shift Page Down", Down(kPcKeyPageDown, S), {{0x090c, 0}, {0x090c, 0x51}}},
      {"End", Down(kPcKeyEnd), {{0x0904, 0x4f}}},
      {"Home", Down(kPcKeyHome), {}},
      {"Left", Down(kPcKeyLeft), {{0x0904, 0x4b}}},
      {"Caps Up", Down(kPcKeyUp, L), {{0x0914, 0}, {0x0914, 0x48}}},
      {"Right", Down(kPcKeyRight), {{0x0904, 0x4d}}},
      {"Down", Down(kPcKeyDown), {{0x0904, 0x50}}},
      {"Insert", Down(kPcKeyInsert), {{0x0904, 0x52}}},
      {"Ctrl Delete", Down(kPcKeyDelete, C), {{0x0924, 0}, {0x0924, 0x53}}},
      {"pad 5", Down(Pad(5)), {}},
      {"Ctrl pad 0", Down(Pad(0), C), {{0x0924, 0}, {0x0924, 0x92}}},
      {"Ctrl pad 5", Down(Pad(5), C), {{0x0924, 0}, {0x0924, 0x8f}}},
      {"Ctrl pad 9", Down(Pad(9), C), {{0x0924, 0}, {0x0924, 0x84}}},
      {"Alt R", Down(Letter('R'), A), {{0x0904, 0x13}}},
      {"Alt T", Down(Letter('T'), A), {{0x0904, 0x14}}},
      {"Alt M", Down(Letter('M'), A), {{0x0904, 0x32}}},
      {"Alt Q", Down(Letter('Q'), A), {}},
      {"R", Down(Letter('R')), {}},
      {"Alt Up", Down(kPcKeyUp, A), {{0x0904, 0x98}}},
      {"Alt Left", Down(kPcKeyLeft, A), {{0x0904, 0x9b}}},
      {"Alt Right", Down(kPcKeyRight, A), {{0x0904, 0x9d}}},
      {"Alt Down", Down(kPcKeyDown, A), {{0x0904, 0xa0}}},
      {"Alt Page Up", Down(kPcKeyPageUp, A), {}},
      {"Shift A", Char('A', S), {{0x090c, 0}, {0x0909, 0x41}}},
      {"digit", Char('7'), {{0x0901, '7'}}},
      {"backspace", Char(8), {{0x0902, 8}}},
      {"tab", Char(9), {{0x0902, 9}}},
      {"return", Char(13), {{0x0902, 13}}},
      {"escape", Char(27), {{0x0902, 27}}},
      {"Ctrl char", Char(0x1a, C), {{0x0924, 0}, {0x0921, 0x1a}}},
      {"key up", Up(kPcKeyUp), {}},
  };
  for (const Case& c : cases) {
    // Without the reset a modifier from the previous case would still count as held and its change
    // event would be missing or reversed.
    ResetInputMap();
    EXPECT_EQ(TranslatePcKey(c.input), kPcActionNone) << c.what;
    EXPECT_EQ(TakeInput(), c.events) << c.what;
  }
}

TEST_F(InputMapTest, ModifierChangesPostTheNewBits) {
  // These steps build on each other with no reset between them. Each modifier event carries the
  // complete new state: Ctrl on top of Shift gives 4 + 8 + 0x20, or 0x092c.
  struct Step {
    PcKeyInput input;
    Events events;
  } steps[] = {
      {Down(kPcKeyShift, kPcModShift), {{0x090c, 0}}},
      {Down(kPcKeyCtrl, kPcModShift | kPcModCtrl), {{0x092c, 0}}},
      {Down(Fn(2), kPcModShift | kPcModCtrl), {{0x092c, 0x5f}}},  // Ctrl wins on F1..F4
      {Up(kPcKeyShift, kPcModCtrl), {{0x0924, 0}}},
      {Down(kPcKeyCapsLock, kPcModCtrl | kPcModCapsLock), {{0x0934, 0}}},
      {Up(kPcKeyCtrl, kPcModCapsLock), {{0x0914, 0}}},
      {Up(kPcKeyCapsLock, 0), {{0x0904, 0}}},
      {Down(kPcKeyAlt, kPcModAlt), {}},  // Alt is no modifier bit
  };
  // The comma operator guarantees that the key is translated before the queue is read; two
  // separate function arguments would have no such order.
  for (const Step& s : steps) EXPECT_EQ((TranslatePcKey(s.input), TakeInput()), s.events);
}

TEST_F(InputMapTest, AutoRepeatAndScreenshotKeys) {
  PcKeyInput held = Down(kPcKeyUp);
  // A repeated key or character posts nothing, so holding a key down acts once.
  held.repeat = true;
  TranslatePcKey(held);
  PcKeyInput typed = Char('x');
  typed.repeat = true;
  TranslatePcKey(typed);
  EXPECT_TRUE(TakeInput().empty());

  // A screenshot is reported through the return value for the caller to carry out, and no event
  // reaches the console.
  EXPECT_EQ(TranslatePcKey(Down(kPcKeyPause)), kPcActionScreenshot);
  EXPECT_EQ(TranslatePcKey(Down(kPcKeyPause, kPcModAlt)), kPcActionScreenshot);
  EXPECT_EQ(TranslatePcKey(Down(kPcKeyBreak)), kPcActionScreenshot);
  EXPECT_TRUE(TakeInput().empty());
}

TEST_F(InputMapTest, ExitSequenceTypesTheExitKeys) {
  PostExitSequence();
  const Events expected = {{0x013c, 1}, {0x0139, 1}, {0x0139, 0},
                           {0x0139, 1}, {0x0109, 1}, {0x0109, 1}};
  EXPECT_EQ(TakeInput(), expected);
}

TEST_F(InputMapTest, MonitorMousePostsCellsAndButtons) {
  // Pixels count from 1 and a cell is 8 by 11, so the column is (x - 1) / 8: pixel 8 is still
  // column 0 and pixel 9 is column 1. The first move posts both coordinates, later ones only the
  // coordinate that changed.
  MonitorMouseMove(1, 1, 1);
  EXPECT_EQ(TakeInput(), (Events{{0x0a00, 0}, {0x0a01, 0}}));
  MonitorMouseMove(8, 11, 1);  // still cell 0, 0
  EXPECT_TRUE(TakeInput().empty());
  MonitorMouseMove(9, 11, 1);
  EXPECT_EQ(TakeInput(), (Events{{0x0a00, 1}}));
  // At scale 2 the pixel is halved first: 1266 becomes 633, and (633 - 1) / 8 is column 79.
  MonitorMouseMove(2 * (8 * 79 + 1), 2 * (11 * 35 + 1), 2);  // the last cell, drawn twice as large
  EXPECT_EQ(TakeInput(), (Events{{0x0a00, 79}, {0x0a01, 35}}));
  // Points just outside the 80 by 36 cells, on each side, leave the cursor where it was.
  for (auto [x, y] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{8 * 80 + 1, 5},
                      std::pair{5, 11 * 36 + 1}, std::pair{-100, -100}}) {
    MonitorMouseMove(x, y, 1);
  }
  EXPECT_TRUE(TakeInput().empty());

  // The event value is the set of buttons now held, 1 and 2 as bits, so the sequence runs 1, 3, 2,
  // 0.
  MonitorMouseButton(1, true);
  MonitorMouseMove(100, 100, 1);  // a held button drags the window, not the cursor
  MonitorMouseButton(2, true);
  MonitorMouseButton(1, false);
  MonitorMouseButton(2, false);
  EXPECT_EQ(TakeInput(), (Events{{0x0a02, 1}, {0x0a02, 3}, {0x0a02, 2}, {0x0a02, 0}}));
}

TEST_F(InputMapTest, EncoderCentrePressesItsKeyAndTheRimTurnsIt) {
  const PanelPoint c = EncoderCentre(48, 0);
  EXPECT_FALSE(Click(c.x, c.y).movePointer);
  // A small move after pressing the centre must not turn the encoder; only the press and the
  // release appear.
  PanelMouseMove(c.x + 10, c.y, 10);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(), (Frames{KeyFrame(90, true), KeyFrame(90, false)}));

  // Pressing the rim, 20 pixels out, starts a turn. The pointer is asked to jump to straight above
  // the centre, which gives the turn a known starting angle and sends nothing by itself.
  const PanelMouseResult r = Click(c.x + 20, c.y);
  EXPECT_TRUE(r.movePointer);
  EXPECT_EQ(r.pointerX, c.x);
  EXPECT_EQ(r.pointerY, c.y - 14);
  EXPECT_EQ(g_PanelInput.draggedEncoder, 0);
  EXPECT_TRUE(TakeFrames().empty());
}

// Total encoder counts sent while the mouse walks `steps` equal steps around an encoder.
int TurnEncoder(u32 encoder, double turns, int steps) {
  const PanelPoint c = EncoderCentre(g_PanelInput.masters, encoder);
  // Grabs the rim. The drag starts from straight up, which is why the walk below begins at a
  // quarter circle.
  PanelMouseDown(c.x + 20, c.y, 0, 0, 0);
  int total = 0;
  for (int i = 1; i <= steps; ++i) {
    // Clockwise on screen from straight up.
    const double a = std::numbers::pi / 2 - 2 * std::numbers::pi * turns * i / steps;
    const i32 x = c.x + static_cast<i32>(std::lround(40 * std::cos(a)));
    // Screen y grows downwards, so the sine is subtracted.
    const i32 y = c.y - static_cast<i32>(std::lround(40 * std::sin(a)));
    PanelMouseMove(x, y, 0);
    for (auto [head, delta] : TakeFrames()) {
      EXPECT_EQ(head, 0x10 | encoder);
      // The count travels as a signed byte; without the cast an anticlockwise turn would add up as
      // large positive numbers.
      total += static_cast<i8>(delta);
    }
  }
  PanelMouseUp();
  return total;
}

TEST_F(InputMapTest, EncoderTurnsCountWhateverTheSpeed) {
  // A full turn is 64 counts on encoders 0, 1 and 2, while half a turn of encoder 3 gives 16. In 7
  // steps each step is worth about 9.14 counts and in 500 steps about 0.13, so the total is right
  // only if fractions carry over from one move to the next.
  for (int steps : {4, 7, 36, 500}) {
    ResetInputMap();
    EXPECT_EQ(TurnEncoder(1, 1.0, steps), 64) << steps;
    ResetInputMap();
    EXPECT_EQ(TurnEncoder(3, 0.5, steps), 16) << steps;
    ResetInputMap();
    EXPECT_EQ(TurnEncoder(0, -1.0, steps), -64) << steps;
  }
  ResetInputMap();
  EXPECT_EQ(TurnEncoder(2, 3.0, 90), 192);
}

TEST_F(InputMapTest, MasterFaderDragSendsChangedLevelsOnly) {
  const FaderSlot slot = MasterFaderSlot(48, 2);
  // Grabbing the knob moves the pointer to the base of the slot, and levels are then measured from
  // there at one percent per pixel.
  const PanelMouseResult r = Click(slot.left + 4, slot.baseY - 10);
  EXPECT_TRUE(r.movePointer);
  EXPECT_EQ(r.pointerX, slot.left + 8);
  EXPECT_EQ(r.pointerY, slot.baseY);
  PanelMouseMove(slot.left, slot.baseY - 50, 0);
  PanelMouseMove(slot.left, slot.baseY - 100, 0);
  // Far above the top the level stays at full, which was already sent, so no frame follows. Below
  // the base it is held at 0. Sideways movement has no effect.
  PanelMouseMove(slot.left + 30, slot.baseY - 300, 0);
  PanelMouseMove(slot.left, slot.baseY + 20, 0);
  PanelMouseUp();
  PanelMouseMove(slot.left, slot.baseY - 50, 0);  // released: nothing
  EXPECT_EQ(TakeFrames(),
            (Frames{FaderFrame(10, PercentToLevel(50)), FaderFrame(10, 255), FaderFrame(10, 0)}));
}

TEST_F(InputMapTest, CtrlLinksASecondFaderUntilCtrlIsReleased) {
  TranslatePcKey(Down(kPcKeyCtrl, kPcModCtrl));
  const FaderSlot m3 = MasterFaderSlot(48, 2);
  const FaderSlot m7 = MasterFaderSlot(48, 6);
  // With Ctrl held, the first fader clicked is only linked, so the pointer stays and nothing is
  // sent.
  EXPECT_FALSE(Click(m3.left + 4, m3.baseY - 10).movePointer);
  PanelMouseUp();
  // Dragging the second fader sends its own frame first, then the same level for the linked one.
  Click(m7.left + 4, m7.baseY - 10);
  PanelMouseMove(m7.left, m7.baseY - 30, 0);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(),
            (Frames{FaderFrame(14, PercentToLevel(30)), FaderFrame(10, PercentToLevel(30))}));

  TranslatePcKey(Up(kPcKeyCtrl, 0));
  // The knob has moved up with its level, so the grab point is 30 pixels higher than before.
  Click(m7.left + 4, m7.baseY - 30 - 10);
  PanelMouseMove(m7.left, m7.baseY - 60, 0);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(), (Frames{FaderFrame(14, PercentToLevel(60))}));
}

TEST_F(InputMapTest, CtrlClickHoldsAKeyUntilCtrlIsReleased) {
  TranslatePcKey(Down(kPcKeyCtrl, kPcModCtrl));
  const PanelRect rec = KeyRect(48, kKeyRec);
  const PanelRect cue = KeyRect(48, kKeyCue);
  // The first key clicked under Ctrl stays down after the mouse button is released. The second is
  // an ordinary press and release, and letting go of Ctrl then releases the first.
  Click(rec.left + 2, rec.top + 2);
  PanelMouseUp();
  Click(cue.left + 2, cue.top + 2);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(),
            (Frames{KeyFrame(kKeyRec, true), KeyFrame(kKeyCue, true), KeyFrame(kKeyCue, false)}));
  TranslatePcKey(Up(kPcKeyCtrl, 0));
  EXPECT_EQ(TakeFrames(), (Frames{KeyFrame(kKeyRec, false)}));
}

TEST_F(InputMapTest, LosingTheFocusReleasesHeldControls) {
  const PanelRect flash = FlashKeyRect(48, 40);
  const PanelRect up = KeyRect(48, 63);
  TranslatePcKey(Down(kPcKeyCtrl, kPcModCtrl));
  Click(flash.left + 1, flash.top + 1);  // held by Ctrl as the second flash key
  PanelMouseUp();
  Click(up.left + 1, up.top + 1);
  EXPECT_EQ(TakeFrames(), (Frames{KeyFrame(98 + 40, true), KeyFrame(63, true)}));
  ReleasePanelControls(true);  // focus moved to our own monitor window
  EXPECT_TRUE(TakeFrames().empty());
  // Focus lost to another program gets no later mouse or Ctrl release, so the controls are let go
  // here, the key under the mouse before the one held by Ctrl.
  ReleasePanelControls(false);
  EXPECT_EQ(TakeFrames(), (Frames{KeyFrame(63, false), KeyFrame(98 + 40, false)}));
  // The late button release finds nothing pressed and must not send a second release frame.
  PanelMouseUp();
  EXPECT_TRUE(TakeFrames().empty());
}

TEST_F(InputMapTest, TrackballAndLevelWheelSendTheirDeltas) {
  const PanelPoint c = TrackballCentre(48);
  PanelMouseResult r = Click(c.x + 20, c.y);
  EXPECT_EQ(r.pointerX, c.x);
  EXPECT_EQ(r.pointerY, c.y);
  // Each axis sends its own frame with the distance since the last position, up counting as
  // positive. An axis that did not move sends nothing, so the second move gives one frame with 300
  // & 0xff, which is 44.
  PanelMouseMove(c.x + 5, c.y - 3, 0);
  PanelMouseMove(c.x + 5 + 300, c.y - 3, 0);  // beyond a signed byte: its low byte
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(), (Frames{{0x15, 5}, {0x16, 3}, {0x15, static_cast<u8>(300 & 0xff)}}));

  const PanelRect w = LevelWheelRect(48);
  r = Click(w.left + 5, w.top + 5);
  const i32 middle = (w.top + w.bottom) / 2;
  EXPECT_EQ(r.pointerY, middle);
  // The wheel also counts from the last position: 7 up from the middle, then from there to 1 below
  // it, which is -8.
  PanelMouseMove(w.left + 5, middle - 7, 0);
  PanelMouseMove(w.left + 5, middle + 1, 0);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(), (Frames{{0x17, 7}, {0x17, static_cast<u8>(-8)}}));
}

TEST_F(InputMapTest, CloseBoxAndWindowDrag) {
  const PanelRect box = CloseBoxRect(48);
  EXPECT_TRUE(Click(box.left + 1, box.top + 1).closeRequest);
  PanelMouseUp();

  // A press away from any control moves the window only after it has been held for a while: 400 ms
  // is too short and 600 ms is enough. The new position is the window's old one plus the mouse
  // movement, 100 + 10 and 200 + 5.
  Click(300, 10, 1000);
  EXPECT_FALSE(PanelMouseMove(310, 15, 1400).moveWindow);
  const PanelMouseResult r = PanelMouseMove(310, 15, 1600);
  EXPECT_TRUE(r.moveWindow);
  EXPECT_EQ(r.windowX, 110);
  EXPECT_EQ(r.windowY, 205);
  PanelMouseUp();
  EXPECT_FALSE(PanelMouseMove(320, 20, 3000).moveWindow);
  EXPECT_TRUE(TakeFrames().empty());
}

TEST_F(InputMapTest, TheNarrowLayoutFollowsTheMasterCount) {
  // With 24 masters the controls sit elsewhere, so hit testing must use the new count. The key
  // codes stay the same: encoder 0 is still key 90 and the last flash key is 98 + 23.
  SetPanelInputMasters(24);
  const PanelPoint c = EncoderCentre(24, 0);
  Click(c.x, c.y);
  PanelMouseUp();
  Click(FlashKeyRect(24, 23).left + 1, FlashKeyRect(24, 23).top + 1);
  PanelMouseUp();
  EXPECT_EQ(TakeFrames(), (Frames{KeyFrame(90, true), KeyFrame(90, false), KeyFrame(98 + 23, true),
                                  KeyFrame(98 + 23, false)}));
}

}  // namespace
}  // namespace zn
