/*
 * Exercises both directions of the link between console and panel. Tests write frames (0x01, a
 * kind letter, data) into the incoming ring, run a DecodePanelMessages pass and compare the events
 * it left in InputQueue; for the other direction they note outWrite, trigger a frame and read the
 * ring back from that mark. A data byte of 0x01 travels doubled, because a single one opens a
 * frame. The link, the panel side and the text line are global state, so the fixtures reset them
 * first. Start-up, the hardware block, two writing threads and the key LED table follow.
 */
#include "console/panel_link.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/console_main.h"
#include "console/panel_startup.h"
#include "core/events.h"
#include "core/settings.h"
#include "frontend/panel_side.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/input_fields.h"

namespace zn {
namespace {

using test::ConsoleFixture;
using Bytes = std::vector<u8>;

// Empties the queue as it collects, so the next call returns just what was posted in between.
std::vector<Event> TakeAllInput() {
  std::vector<Event> out;
  Event e;
  while (TakeEvent(InputQueue, e)) out.push_back(e);
  return out;
}

// Everything the console wrote to the panel since `from`; the ring keeps its bytes after
// the panel side has read them.
Bytes OutBytesSince(u16 from) {
  Bytes out;
  // Equal positions mean nothing was written, so the mark must be taken less than one full ring
  // before the call. The walk wraps at the ring's end.
  const u16 to = PanelLink.outWrite.load();
  for (u16 p = from; p != to; p = static_cast<u16>((p + 1) % kPanelOutRingBytes)) {
    out.push_back(PanelLink.out[p]);
  }
  return out;
}

// Bytes written to the console since `from`, status bytes left out.
Bytes InBytesSince(u16 from) {
  Bytes out;
  const u16 to = PanelLink.inWrite.load();
  // The incoming ring holds cells of two bytes, status first and data second, so the position
  // moves by 2 and wraps at twice the cell count.
  for (u16 p = from; p != to; p = static_cast<u16>((p + 2) % (2 * kPanelInRingCells))) {
    out.push_back(PanelLink.in[p + 1]);
  }
  return out;
}

// Sends bytes as they are, so a 0x01 in them opens a frame. This is how the tests build broken or
// partial frames.
void WriteRaw(const Bytes& bytes) {
  ASSERT_TRUE(WritePanelBytes(bytes.data(), static_cast<u32>(bytes.size()), false));
}
// Doubles each 0x01, for pieces of data that belong inside a frame already opened with WriteRaw.
void WriteEscaped(const Bytes& bytes) {
  ASSERT_TRUE(WritePanelBytes(bytes.data(), static_cast<u32>(bytes.size()), true));
}
void WriteControl(u8 a, u8 b) {
  const u8 data[2] = {a, b};
  ASSERT_TRUE(WritePanelFrame('c', data, 2));
}
// The control frame of a key code as the panel sends it.
void WriteKey(u8 key, bool pressed) {
  // The key's low five bits go into the first byte beside 0x20, its top three into the second, and
  // bit 1 of the second is the press. Key 40 (0x28) pressed is 0x28, 0x22; key 100 (0x64) pressed
  // is 0x24, 0x62.
  WriteControl(static_cast<u8>(0x20 | (key & 0x1f)),
               static_cast<u8>((key & 0xe0) | (pressed ? 2 : 0)));
}

class PanelLinkTest : public ConsoleFixture {
 protected:
  // The text line starts inactive because an active one takes the lower keys as letters and they
  // would post no events. The master count decides which flash keys and faders post, so it is
  // fixed at 24 here.
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetPanelSide();
    ResetPanelLinkState();
    TextEntryLine = TextEntryLineRecord{};
    Store8(kSettingMasterCount, 24);
  }
  void TearDown() override {
    TextEntryLine = TextEntryLineRecord{};
    ConsoleFixture::TearDown();
  }
  // One decoder pass and the input events it posted.
  std::vector<Event> Decode() {
    DecodePanelMessages();
    return TakeAllInput();
  }
};

// ---------------------------------------------------------------------------------------
// Frames in, events out.

struct ControlCase {
  const char* what;
  // Goes into the master count setting before the frame is sent: the same kind of frame posts or
  // stays silent depending on it.
  u8 masters;
  u8 a;
  u8 b;
  // The events expected, in order; an empty list means that the frame must post nothing.
  std::vector<Event> events;
};

bool SameEvents(const std::vector<Event>& got, const std::vector<Event>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].code != want[i].code || got[i].value != want[i].value) return false;
  }
  return true;
}

std::string Show(const std::vector<Event>& events) {
  std::string s;
  char buf[32];
  for (const Event& e : events) {
    std::snprintf(buf, sizeof buf, "{%04x,%u} ", e.code, e.value);
    s += buf;
  }
  return s;
}

TEST_F(PanelLinkTest, ControlFramesBecomeTheirEvents) {
  // The first byte picks the kind: 0x20 a key, 0x80 a fader, 0x10 an encoder. Key codes 98 to 145
  // are the flash keys of masters 0 to 47, so code 100 posts 0x0302. Fader inputs 0 to 7 are the
  // special ones and 8 upwards the masters, so input 11 posts 0x0403.
  const ControlCase cases[] = {
      {"key 5 pressed", 24, 0x25, 0x02, {{0x0105, 1}}},
      {"key 5 released", 24, 0x25, 0x00, {{0x0105, 0}}},
      {"key 40 (high bits in B) pressed", 24, 0x28, 0x22, {{0x0128, 1}}},
      {"key 94 released", 24, 0x3e, 0x40, {{0x015e, 0}}},
      {"external input key 95", 24, 0x3f, 0x42, {{0x215f, 1}}},
      {"external input key 97 released", 24, 0x21, 0x60, {{0x2161, 0}}},
      {"flash key of master 2", 24, 0x24, 0x62, {{0x0302, 1}}},
      {"flash key of master 30 on 24 masters", 24, 0x20 | (128 & 0x1f), 0x80 | 2, {}},
      {"flash key of master 47 on 48 masters", 48, 0x20 | (145 & 0x1f), 0x80 | 2, {{0x032f, 1}}},
      {"code 146 is past the flash keys", 48, 0x20 | (146 & 0x1f), 0x80 | 2, {}},
      {"code 255", 48, 0x3f, 0xe2, {}},
      {"X1", 24, 0x80, 77, {{0x0200, 77}}},
      {"GM", 24, 0x84, 255, {{0x0204, 255}}},
      {"BASS", 24, 0x85, 9, {{0x2205, 9}}},
      {"TREBL", 24, 0x87, 10, {{0x2207, 10}}},
      {"fader of master 3", 24, 0x80 | 11, 200, {{0x0403, 200}}},
      {"fader of master 30 on 24 masters", 24, 0x80 | 38, 200, {}},
      {"fader of master 47 on 48 masters", 48, 0x80 | 55, 3, {{0x042f, 3}}},
      {"fader of master 48", 48, 0x80 | 56, 3, {}},
      {"fader of master 119", 48, 0xff, 3, {}},
      {"encoder R2 turned back", 24, 0x11, 0xfd, {{0x0501, 0xfd}}},
      {"level wheel", 24, 0x17, 0x04, {{0x0507, 4}}},
      {"encoder 9 does not exist", 24, 0x19, 0x04, {}},
  };
  for (const ControlCase& c : cases) {
    Store8(kSettingMasterCount, c.masters);
    WriteControl(c.a, c.b);
    const std::vector<Event> got = Decode();
    EXPECT_TRUE(SameEvents(got, c.events)) << c.what << ": " << Show(got);
  }
}

TEST_F(PanelLinkTest, ControlFramesKeepThePanelState) {
  WriteKey(40, true);
  WriteKey(100, true);
  WriteControl(0x80 | 38, 123);  // master 30 on a 24-master console: stored only
  WriteControl(0x82, 66);
  Decode();
  EXPECT_TRUE(IsPanelKeyDown(40));
  EXPECT_FALSE(IsPanelKeyDown(41));
  // Key 100 is the flash key of master 2; flash keys are tracked under the same codes as the other
  // keys.
  EXPECT_TRUE(IsPanelKeyDown(100));
  EXPECT_EQ(PanelState.faders[30], 123);
  EXPECT_EQ(*GetAnalogValuePtr(2), 66);
  EXPECT_EQ(*GetAnalogValuePtr(8 + 30), 123);
  // Valid inputs end at 8 + 47, the fader of the last of 48 masters; the next one yields null.
  EXPECT_EQ(GetAnalogValuePtr(8 + 48), nullptr);
  WriteKey(40, false);
  Decode();
  EXPECT_FALSE(IsPanelKeyDown(40));
}

TEST_F(PanelLinkTest, DataBytesOneAreDoubledAndFrameStartsCutOpenFrames) {
  // A fader value of 1 goes through the ring doubled.
  const u16 start = PanelLink.inWrite.load();
  WriteControl(0x81, 0x01);
  // Five bytes for two of data: the frame start, the kind, 0x81, and the value 1 sent twice. The
  // decoder then has to report it as a single 1.
  EXPECT_EQ(InBytesSince(start), (Bytes{0x01, 'c', 0x81, 0x01, 0x01}));
  EXPECT_TRUE(SameEvents(Decode(), {{0x0201, 1}}));

  // 0x01 'c' in the middle of a status frame abandons it and starts a control frame.
  WriteRaw({0x01, 'e', 0x00, 0x00, 0x01, 'c', 0x25, 0x02});
  EXPECT_TRUE(SameEvents(Decode(), {{0x0105, 1}}));

  // A line error drops the frame being received; the next frame is whole again.
  WriteRaw({0x01, 'c', 0x25});
  // A cell with a nonzero status and no usable data stands for the line error. The 0x02 written
  // next would have completed the key 5 frame, and must now be dropped.
  ASSERT_TRUE(WritePanelCell(0x04, 0x00));
  WriteRaw({0x02});
  WriteControl(0x26, 0x02);
  EXPECT_TRUE(SameEvents(Decode(), {{0x0106, 1}}));

  // Bytes outside any frame and unknown kinds are dropped.
  WriteRaw({0x25, 0x02, 0x01, 'x', 0x25, 0x02});
  // 0x25, 0x02 is the data of a key 5 press, so an event here would mean that the bytes were taken
  // without a valid frame around them.
  EXPECT_TRUE(Decode().empty());
}

TEST_F(PanelLinkTest, TimeCodeFrameWaitsForAllItsBytes) {
  // The bytes arrive lowest first: frame 4, then 3, 2 and 1. The data byte before them is 8 plus
  // the type, so 0x09 is type 1 and 0x0a type 2. The stored time must stay 0 until the last byte
  // is in.
  const u32 time = 0x01020304;  // 01:02:03 frame 4
  WriteRaw({0x01, 'c', 0x09, 0x04, 0x03});
  EXPECT_TRUE(Decode().empty());
  EXPECT_EQ(GetPanelTimeCode(), 0u);
  WriteRaw({0x02});
  EXPECT_TRUE(Decode().empty());
  // The last byte is a 1: doubled on the line.
  WriteRaw({0x01, 0x01});
  EXPECT_TRUE(SameEvents(Decode(), {{kTimeCodeEvent, 0}}));
  EXPECT_EQ(GetPanelTimeCode(), time);
  EXPECT_EQ(GetPanelTimeCodeType(), 1);

  // With another time code source the time is kept but nothing is posted.
  Store8(kTimeCodeStateOffset + 1, 2);
  const u8 data[5] = {0x0a, 5, 6, 7, 8};
  ASSERT_TRUE(WritePanelFrame('c', data, 5));
  EXPECT_TRUE(Decode().empty());
  EXPECT_EQ(GetPanelTimeCode(), 0x08070605u);
  EXPECT_EQ(GetPanelTimeCodeType(), 2);
}

TEST_F(PanelLinkTest, KeyZeroTypesOnReleaseOrTakesAScreenshotWhenHeld) {
  const std::string first = DataPath("C/PRINT/MON000_1.BMP");
  const std::string second = DataPath("C/PRINT/MON001_1.BMP");
  WriteKey(0, true);
  // The press alone posts nothing, because it is not yet known whether the key will be held. A
  // release before the fortieth pass posts press and release together.
  EXPECT_TRUE(Decode().empty());
  WriteKey(0, false);
  EXPECT_TRUE(SameEvents(Decode(), {{0x0100, 1}, {0x0100, 0}}));
  EXPECT_FALSE(std::filesystem::exists(first));

  WriteKey(0, true);
  // The first of these passes decodes the press, and the fortieth, just after the loop, takes the
  // picture.
  for (int pass = 0; pass < 39; ++pass) EXPECT_TRUE(Decode().empty());
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(Decode().empty());
  EXPECT_TRUE(std::filesystem::exists(first));
  WriteKey(0, false);
  // The press is not posted after a screenshot; the release still is. The second file name must
  // not appear, so one hold makes one picture.
  EXPECT_TRUE(SameEvents(Decode(), {{0x0100, 0}}));
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(PanelLinkTest, NumericPadLayoutSwapsZeroAndC) {
  Store8(kSettingNumericPadLayout, 1);
  WriteKey(0, true);
  WriteKey(0, false);
  // Key 0 now posts as key 10 (0x010a), and key 10 as 0x0100. Both frames are in the ring before
  // the decoder runs, so press and release come out of a single pass.
  EXPECT_TRUE(SameEvents(Decode(), {{0x010a, 1}, {0x010a, 0}}));
  WriteKey(10, true);
  WriteKey(10, false);
  EXPECT_TRUE(SameEvents(Decode(), {{0x0100, 1}, {0x0100, 0}}));
}

// ---------------------------------------------------------------------------------------
// Letter entry.

class MultiTapTest : public PanelLinkTest {
 protected:
  void SetUp() override {
    // The base class clears the text line, so it has to run before the line is opened here with
    // four blank places.
    PanelLinkTest::SetUp();
    TextEntryLine.active = 1;
    TextEntryLine.length = 4;
    std::memset(TextEntryLine.edited, ' ', 4);
  }
  // Press and release go through one decoder pass. events_ is replaced each time and holds the
  // result of the last tap.
  void Tap(u8 key) {
    WriteKey(key, true);
    WriteKey(key, false);
    events_ = Decode();
  }
  std::string Text() const {
    return std::string(TextEntryLine.edited, TextEntryLine.edited + TextEntryLine.cursor);
  }
  std::vector<Event> events_;
};

TEST_F(MultiTapTest, RepeatedPressesCycleThroughTheKeysLetters) {
  Tap(2);
  EXPECT_EQ(Text(), "a");
  EXPECT_TRUE(events_.empty());  // neither press nor release reaches the keys
  // 900 ms and then 100 ms: the third tap comes a full second after the first and still cycles, so
  // the time counts from the latest tap. A gap of exactly one second, as further down, starts a
  // new letter.
  clock_.Advance(900'000);
  Tap(2);
  clock_.Advance(100'000);
  Tap(2);
  EXPECT_EQ(Text(), "c");
  Tap(2);
  EXPECT_EQ(Text(), "2");
  Tap(2);
  EXPECT_EQ(Text(), "a");  // after the last, the first
  clock_.Advance(1'000'000);
  Tap(2);
  EXPECT_EQ(Text(), "aa");
  Tap(3);  // another key starts a new letter at once
  EXPECT_EQ(Text(), "aad");
  // Adds no character itself. The two taps of key 0 that follow share one place and end on "0".
  Tap(11);  // "." switches to capitals
  clock_.Advance(2'000'000);
  Tap(0);
  Tap(0);
  EXPECT_EQ(Text(), "aad0");
}

TEST_F(MultiTapTest, CErasesBackAndAFullLineBeeps) {
  // After the switch to capitals, four quick taps of key 7 run to its fourth letter, S, in a
  // single place.
  Tap(11);
  Tap(7);
  Tap(7);
  Tap(7);
  Tap(7);
  EXPECT_EQ(Text(), "S");
  clock_.Advance(2'000'000);
  // The pause after each tap makes every W a new letter instead of a step to the next one, which
  // fills the remaining three places.
  for (int i = 0; i < 3; ++i) {
    Tap(9);
    clock_.Advance(2'000'000);
  }
  EXPECT_EQ(Text(), "SWWW");
  EXPECT_FALSE(IsBeepToneOn());
  Tap(9);  // the line is full
  EXPECT_EQ(Text(), "SWWW");
  EXPECT_TRUE(IsBeepToneOn());
  // Silences the tone that the full line started, so it does not sound on through the rest of the
  // test.
  StopBeeps();
  // Each C steps the cursor back and blanks the place it leaves, as the check of place 2 shows.
  Tap(10);
  Tap(10);
  EXPECT_EQ(Text(), "SW");
  EXPECT_EQ(TextEntryLine.edited[2], ' ');
  // Keys above "." are keys, line or not.
  Tap(12);
  EXPECT_TRUE(SameEvents(events_, {{0x010c, 1}, {0x010c, 0}}));
}

// ---------------------------------------------------------------------------------------
// State in, frames out.

TEST_F(PanelLinkTest, LcdFrameCarriesTextAndInverseBitsEscaped) {
  std::memset(PanelLcd.text, ' ', kLcdChars);
  std::memcpy(PanelLcd.text, "GO", 2);
  PanelLcd.text[319] = 0x01;  // the console's down arrow
  PanelLcd.inverse[0] = 0x80;
  MarkLcdChanged();
  const u16 start = PanelLink.outWrite.load();
  DecodePanelMessages();
  const Bytes out = OutBytesSince(start);
  Bytes want = {0x01, 'D', 'G', 'O'};
  // The text has 320 places: G, O, 317 blanks and the arrow. The arrow's 0x01 is doubled, and 40
  // bytes of inverse bits follow, one bit per place.
  want.insert(want.end(), 317, ' ');
  want.insert(want.end(), {0x01, 0x01, 0x80});
  want.insert(want.end(), 39, 0);
  EXPECT_EQ(out, want);
  // The panel side took it, the arrow once.
  EXPECT_EQ(g_PanelSide.lcdFrames.load(), 1u);
  EXPECT_EQ(g_PanelSide.lcdText[0].load(), 'G');
  EXPECT_EQ(g_PanelSide.lcdText[319].load(), 0x01);
  EXPECT_EQ(g_PanelSide.lcdInverse[0].load(), 0x80);
  // Sent once per request.
  const u16 again = PanelLink.outWrite.load();
  // A pass without a new MarkLcdChanged must write nothing.
  DecodePanelMessages();
  EXPECT_TRUE(OutBytesSince(again).empty());
}

TEST_F(PanelLinkTest, LedFrameIsTheKeyLedTableWithTheTrackballMode) {
  ResetKeyLeds();
  SetKeyLed(0, kLedBlink);
  SetKeyLed(23, kLedOn);
  SetKeyLed(35, 80);
  SetKeyLed(36, kLedOn);
  SetKeyLed(83, 1);
  SetKeyLed(84, 4);
  const u16 start = PanelLink.outWrite.load();
  DecodePanelMessages();
  // LEDs 0 to 34 take two bits each, four to a byte: LED 23 is in the top bits of byte 5, and on
  // (2) makes it 0x80. Byte 9 is the LCD level, byte 10 LED 35. The flash LEDs start at byte 11,
  // so LED 83 lands in byte 22 as 0x40. The last byte is LED 84, the trackball mode.
  Bytes want = {0x01, 'S', 0x03, 0, 0, 0, 0, 0x80, 0, 0, 0, 50, 80, 0x02};
  want.insert(want.end(), 10, 0);
  want.insert(want.end(), {0x40, 4});
  EXPECT_EQ(OutBytesSince(start), want);

  // The panel side reads the frame in its own layout.
  u8 leds[24];
  CopyPanelSideLeds(leds);
  EXPECT_EQ(PanelLedState(leds, 0), kLedBlink);
  EXPECT_EQ(PanelLedState(leds, 23), kLedOn);
  EXPECT_EQ(leds[9], 50);                          // the LCD level
  EXPECT_EQ(leds[10], 80);                         // the lamp level
  EXPECT_EQ(PanelLedState(leds + 11, 0), kLedOn);  // master 1
  EXPECT_EQ(PanelLedState(leds + 11, 47), 1);      // master 48
  EXPECT_EQ(LedFrameRequested, 0);

  // With the mirror off the test screens set the LEDs themselves; a brightness of 1 is
  // escaped like every data byte.
  SetLedMirror(false);
  SetPanelLed(1, kLedOn);
  PanelLeds[kKeyLedBrightnessByte] = 1;
  const u16 next = PanelLink.outWrite.load();
  DecodePanelMessages();
  const Bytes out = OutBytesSince(next);
  ASSERT_EQ(out.size(), 27u);
  // LED 0 still blinks from before and LED 1 adds 2 << 2, so setting one LED leaves its
  // neighbour's bits alone.
  EXPECT_EQ(out[2], 0x03 | 0x08);
  // 27 bytes are the start, the kind, 24 of data and one doubled byte. Data byte 9 sits at
  // position 11 and is repeated at 12, which moves the lamp level to 13.
  EXPECT_EQ(out[11], 0x01);
  EXPECT_EQ(out[12], 0x01);
  EXPECT_EQ(out[13], 80);
}

TEST_F(PanelLinkTest, KeepAliveEveryFortyPasses) {
  StartPanelLink();
  // Start-up asks for an LED frame. Clearing the request keeps that frame out of the bytes counted
  // here.
  LedFrameRequested = 0;
  const u16 start = PanelLink.outWrite.load();
  for (int pass = 0; pass < 39; ++pass) DecodePanelMessages();
  EXPECT_TRUE(OutBytesSince(start).empty());
  DecodePanelMessages();
  EXPECT_EQ(OutBytesSince(start), (Bytes{0x01, 'C'}));
  for (int pass = 0; pass < 40; ++pass) DecodePanelMessages();
  // Measured from the same mark, so the second interval is also 40 passes and nothing else was
  // sent meanwhile.
  EXPECT_EQ(OutBytesSince(start), (Bytes{0x01, 'C', 0x01, 'C'}));
}

TEST_F(PanelLinkTest, AFullRingFailsTheFrameAndLeavesNothingBehind) {
  // The ring holds one byte less than its size: full is write + 1 == read.
  const Bytes filler(kPanelOutRingBytes, 0x55);
  BeginPanelFrame();
  // One byte more than the ring can hold. The write position must stay where it was after the
  // failed commit, so a reader does not see part of the frame.
  PutPanelBytes(filler.data(), static_cast<u32>(filler.size()), false);
  EXPECT_FALSE(CommitPanelFrame());
  EXPECT_EQ(PanelLink.outWrite.load(), 0);
  BeginPanelFrame();
  PutPanelBytes(filler.data(), static_cast<u32>(filler.size() - 1), false);
  EXPECT_TRUE(CommitPanelFrame());
  // A sender gets through once the panel side has read the ring.
  EXPECT_TRUE(SendPanelFrame('C', nullptr, 0));
  EXPECT_EQ(ReadPanelByte(), 0x01);
  EXPECT_EQ(ReadPanelByte(), 'C');
  EXPECT_EQ(ReadPanelByte(), kPanelRingEmpty);
}

// ---------------------------------------------------------------------------------------
// Status requests.

Bytes StatusData(u8 fill) {
  // Lays out a status answer: 8 analog values, 48 faders, then the key bits. Flash keys start on a
  // byte of their own, byte 13 of the key bits, so bits 0 and 2 there are codes 98 and 100. The
  // 0x01 for key 8 also makes the escaping matter.
  Bytes d(kStatusFrameData, 0);
  for (u32 i = 0; i < 8; ++i) d[i] = static_cast<u8>(fill + i);      // analog
  for (u32 m = 0; m < 48; ++m) d[8 + m] = static_cast<u8>(100 + m);  // faders
  d[8 + 48 + 1] = 0x01;                                              // key 8
  d[8 + 48 + 13] = 0x05;                                             // flash 0 and 2
  return d;
}

TEST_F(PanelLinkTest, StatusAnswerWithEventsArrivingInPieces) {
  const u16 out = PanelLink.outWrite.load();
  RequestPanelStatus(1);
  EXPECT_EQ(OutBytesSince(out), (Bytes{0x01, 'E'}));
  // Takes the request out of the ring by hand; otherwise the panel side would answer it too and
  // its events would mix with the test's.
  ReadPanelByte();
  ReadPanelByte();  // the request, as the panel side would take it

  const Bytes data = StatusData(10);
  WriteRaw({0x01, 'e'});
  WriteEscaped(Bytes(data.begin(), data.begin() + 40));
  // The first 40 data bytes are in, but no event may come out before the whole frame has arrived.
  EXPECT_TRUE(Decode().empty());
  WriteEscaped(Bytes(data.begin() + 40, data.end()));
  const std::vector<Event> events = Decode();
  // 24 masters x (flash, fader), crossfader 0's two faders, analog 2..7.
  ASSERT_EQ(events.size(), 48u + 2 + 6);
  // Each master posts its flash key and then its fader, so master m is at 2m and 2m + 1; index 5
  // is the fader of master 2.
  EXPECT_TRUE(SameEvents({events[0], events[1], events[2], events[5]},
                         {{0x0300, 1}, {0x0400, 100}, {0x0301, 0}, {0x0402, 102}}));
  EXPECT_TRUE(SameEvents({events[48], events[49], events[50], events[55]},
                         {{0x0200, 10}, {0x0201, 11}, {0x0202, 12}, {0x0207, 17}}));
  EXPECT_TRUE(IsPanelKeyDown(8));
  EXPECT_TRUE(IsPanelKeyDown(98 + 2));
  // Faders past the 24 masters post no events, but their values are stored.
  EXPECT_EQ(PanelState.faders[47], 147);
}

// The answer after a continued start: the masters report their keys and faders as the panel
// stands, the crossfaders only learn where their faders are, and the other analog inputs
// are posted all the same.
TEST_F(PanelLinkTest, StatusAnswerOnContinueReportsTheMastersAndLeavesTheCrossfadersStill) {
  RequestPanelStatus(0);
  const Bytes data = StatusData(20);
  // The request stays in the outgoing ring here. The panel side serves it at the end of the pass,
  // after this answer has been decoded, so the events checked come from StatusData alone.
  ASSERT_TRUE(WritePanelFrame('e', data.data(), kStatusFrameData));
  const std::vector<Event> events = Decode();
  EXPECT_EQ(PanelState.faders[0], 100);
  EXPECT_EQ(PanelState.faders[2], 102);
  EXPECT_TRUE(IsPanelKeyDown(98 + 2));
  EXPECT_EQ(PanelState.analog[0], 20);
  EXPECT_EQ(PanelState.analog[1], 21);
  // Two fewer than after a request with 1: the events 0x0200 and 0x0201 of the crossfader faders
  // are missing, although both values are stored.
  ASSERT_EQ(events.size(), 48u + 6);
  EXPECT_TRUE(SameEvents({events[0], events[1], events[2], events[5], events[47]},
                         {{0x0300, 1}, {0x0400, 100}, {0x0301, 0}, {0x0402, 102}, {0x0417, 123}}));
  EXPECT_TRUE(SameEvents(std::vector<Event>(events.begin() + 48, events.end()),
                         {{0x0202, 22}, {0x0203, 23}, {0x0204, 24}, {0x0205, 25}, {0x0206, 26}, {0x0207, 27}}));
}

TEST_F(PanelLinkTest, PanelSideAnswersStatusAndVersionRequests) {
  // Gives the panel side a state of its own to report: the fader of master 3 at 99 and the flash
  // key of master 1 down. Decode then removes the events of these moves, so those checked later
  // come from the status answer.
  SendFaderMessage(8 + 3, 99);
  SendPanelKeyMessage(98 + 1, 1);
  Decode();  // the panel's own control frames
  RequestPanelStatus(1);
  const u8 version[2] = {0x01, 'V'};
  BeginPanelFrame();
  PutPanelBytes(version, 2, false);
  ASSERT_TRUE(CommitPanelFrame());
  const u16 in = PanelLink.inWrite.load();
  DecodePanelMessages();  // serves the requests at the end of the pass
  const Bytes answer = InBytesSince(in);
  // Start and kind, 81 bytes of status data, then the version frame of 10: start, kind and eight
  // characters. No status byte is 0x01 here, so nothing is doubled.
  ASSERT_EQ(answer.size(), 2u + 81 + 10);
  EXPECT_EQ(answer[0], 0x01);
  EXPECT_EQ(answer[1], 'e');
  EXPECT_EQ(answer[2 + 8 + 3], 99);
  // Flash key 1 is bit 1 of the first flash byte.
  EXPECT_EQ(answer[2 + 8 + 48 + 13], 0x02);
  EXPECT_EQ(std::string(answer.end() - 10, answer.end()), std::string("\x01v1.00-M24"));
  const std::vector<Event> events = Decode();
  EXPECT_EQ(std::string(PanelState.version, 8), "1.00-M24");
  ASSERT_GE(events.size(), 8u);
  // Masters post in pairs, so index 2 is flash key 1, and 6 and 7 are the flash key and fader of
  // master 3.
  EXPECT_TRUE(
      SameEvents({events[2], events[6], events[7]}, {{0x0301, 1}, {0x0303, 0}, {0x0403, 99}}));
}

// ---------------------------------------------------------------------------------------
// Start-up.

TEST_F(PanelLinkTest, StartUpAsksTheOpenQuestionAndTheVersion) {
  StartConsole(false);
  EXPECT_EQ(OutBytesSince(0).size() >= 4, true);
  // Reads the ring's storage directly, which works because the bytes remain after the panel side
  // has taken them. A start that does not continue also asks for the status, 'E', after the other
  // two.
  EXPECT_EQ(Bytes(PanelLink.out, PanelLink.out + 6), (Bytes{0x01, 'O', 0x01, 'V', 0x01, 'E'}));
  EXPECT_FALSE(g_ConsoleRun.continued);
  EXPECT_EQ(PanelLcd.text[0], ' ');
  // The version answer needs a tick to come back and be decoded.
  AdvanceTicks(1);
  EXPECT_EQ(std::string(PanelState.version, 8), "1.00-M24");
}

TEST_F(PanelLinkTest, StartUpContinuesWhenThePanelSideSaysSo) {
  // A first run that exits cleanly leaves the working files that a continued start needs. Both
  // answers are then tried on them.
  StartConsole(false);
  ASSERT_EQ(ExitConsole(), "");
  for (const bool answer : {true, false}) {
    // Process and panel state go back to their beginnings before each run, so that the answer is
    // what decides between continuing and starting fresh.
    ResetProcessState();
    ResetPanelSide();
    StartConsole(answer);
    EXPECT_EQ(g_ConsoleRun.continued, answer);
    ASSERT_EQ(ExitConsole(), "");
  }
}

TEST_F(PanelLinkTest, FreshStartWordStaysFresh) {
  *GetStartupWordPtr() = kFreshStartCode;
  g_ContinueAnswer = true;  // no working files: fresh anyway
  StartPanelLink();
  EXPECT_EQ(TakeStartupCode(), kFreshStartCode);
  // The code is handed out once; a second call returns 0.
  EXPECT_EQ(TakeStartupCode(), 0);
  EXPECT_EQ(GetLcdText()[100], ' ');
  EXPECT_EQ(LedFrameRequested, 1);
}

// ---------------------------------------------------------------------------------------
// The hardware block.

TEST_F(PanelLinkTest, DmxInputArrivesOnceAndOutputWaitsForTheStartUpDelay) {
  InitHardwareBlock();
  Store8(kSettingDmxBreak, 120);
  HardwareBlock.dmxInput[7] = 200;
  HardwareBlock.newInput = 1;
  HardwareTick();
  EXPECT_EQ(GetDmxInput()[7], 200);
  EXPECT_EQ(HardwareBlock.breakTime, 120);
  Event e;
  ASSERT_TRUE(TakeEvent(InputQueue, e));
  EXPECT_EQ(e.code, kDmxInputEvent);
  // A second tick with no new input must not post the event again.
  HardwareTick();
  EXPECT_FALSE(TakeEvent(InputQueue, e));

  GetDmxOutputFrame()[2047] = 9;
  PublishDmxOutput();
  EXPECT_EQ(HardwareBlock.dmxOutput[2047], 9);
  // Publishing copies the data at once, but the flag that announces a new frame waits for the
  // start-up delay. The two ticks above count towards it, so the flag must be up after 21 ticks in
  // all.
  EXPECT_EQ(HardwareBlock.newFrame, 0);
  for (int t = 0; t < 19; ++t) HardwareTick();
  EXPECT_EQ(HardwareBlock.newFrame, 1);
}

// ---------------------------------------------------------------------------------------
// Two writers, one reader.

TEST_F(PanelLinkTest, WindowThreadAndConsoleThreadWriteWholeFrames) {
  constexpr int kWindowFrames = 3000;
  std::atomic<bool> done{false};
  std::thread window([&] {
    // Both writers send steps of +1, so the sums count the frames that arrived whole. The thread
    // tries again while the ring is full.
    const u8 data[2] = {0x10, 1};  // R1 +1
    for (int i = 0; i < kWindowFrames; ++i) {
      while (!WritePanelFrame('c', data, 2)) std::this_thread::yield();
    }
    done.store(true);
  });
  int r1 = 0;
  int r2 = 0;
  int consoleFrames = 0;
  // This thread is both the second writer and the reader, and its decoding makes room for the
  // other one. The limit ends the loop if a frame was lost, and the sums below then show it.
  for (int pass = 0; pass < 1'000'000; ++pass) {
    if (consoleFrames < 200) {
      const u8 data[2] = {0x11, 0x01};  // R2 +1, an escaped byte
      if (WritePanelFrame('c', data, 2)) ++consoleFrames;
    }
    for (const Event& e : Decode()) {
      if (e.code == 0x0500) r1 += e.value;
      if (e.code == 0x0501) r2 += e.value;
    }
    // done alone is not enough to stop: the window thread's last frames may still be in the ring,
    // so both sums must be complete as well.
    if (done.load() && consoleFrames == 200 && r1 == kWindowFrames && r2 == 200) break;
  }
  window.join();
  EXPECT_EQ(r1, kWindowFrames);
  EXPECT_EQ(r2, 200);
}

// ---------------------------------------------------------------------------------------
// The KeyLedTable.

class KeyLedTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // These tests look at the table and the request flag directly, so the link's state is reset
    // without running any decoder pass.
    ResetPanelLinkState();
  }
};

TEST_F(KeyLedTest, EachLedHasItsOwnPlaceInTheTable) {
  // The byte is the state shifted by twice the LED's place in its group of four: LED 34 is third
  // in byte 8, so 1 << 4 = 0x10. From LED 36 the groups start again at byte 11, so LED 41 is
  // second in byte 12 and gives 0x08. LED 35 is a whole byte, a level.
  const struct {
    u8 led;
    u8 state;
    u32 offset;  // from the table start; 0xFF: the trackball mode setting
    u8 byte;
  } cases[] = {
      {0, 3, 0, 0x03},   {5, 2, 1, 0x08},   {34, 1, 8, 0x10},  {35, 80, 10, 80},
      {36, 3, 11, 0x03}, {41, 2, 12, 0x08}, {83, 1, 22, 0x40}, {84, 4, 0xff, 4},
  };
  for (const auto& c : cases) {
    // Starts each row from zeros, so that a stray write elsewhere in the table shows up as a
    // nonzero byte.
    ClearArena();
    LedFrameRequested = 0;
    SetKeyLed(c.led, c.state);
    const u32 at = c.offset == 0xff ? kSettingTrackballMode : kSettingKeyLedTable + c.offset;
    EXPECT_EQ(Mem8(at), c.byte) << +c.led;
    EXPECT_EQ(GetKeyLed(c.led), c.state) << +c.led;
    EXPECT_EQ(LedFrameRequested, 1) << +c.led;
    // Nothing else of the table moved.
    for (u32 i = 0; i < kSettingKeyLedTableSize; ++i) {
      if (kSettingKeyLedTable + i != at) {
        EXPECT_EQ(Mem8(kSettingKeyLedTable + i), 0) << +c.led;
      }
    }
  }
}

TEST_F(KeyLedTest, NeighboursKeepTheirStatesAndUnknownLedsAreIgnored) {
  SetKeyLed(20, kLedOn);
  SetKeyLed(21, kLedBlink);
  SetKeyLed(22, kLedOn);
  // LEDs 20 to 23 share a byte. Switching 21 from blinking to off has to clear both of its bits
  // and leave those of 20 and 22 alone.
  SetKeyLed(21, kLedOff);
  EXPECT_EQ(GetKeyLed(20), kLedOn);
  EXPECT_EQ(GetKeyLed(21), kLedOff);
  EXPECT_EQ(GetKeyLed(22), kLedOn);
  SetKeyLed(23, true);
  // true arrives as state 1, which is lit but is not kLedOn, so the check just asks for not off.
  EXPECT_NE(GetKeyLed(23), kLedOff);

  LedFrameRequested = 0;
  SetKeyLed(85, kLedOn);
  SetKeyLed(255, kLedOn);
  SetPanelLed(85, kLedOn);
  EXPECT_EQ(LedFrameRequested, 0);
  EXPECT_EQ(GetKeyLed(85), 0);
  // The byte right after the table, where an LED number past the end could spill over.
  EXPECT_EQ(Mem8(kSettingKeyLedTable + kSettingKeyLedTableSize), 0);
}

TEST_F(KeyLedTest, ResetTurnsEveryLedOffAndRestoresTheBrightness) {
  // Stops before the last LED, 84, which is the trackball mode and must survive the reset.
  for (u8 led = 0; led < kLedCount - 1; ++led) SetKeyLed(led, kLedBlink);
  Store8(kSettingTrackballMode, 3);
  LedFrameRequested = 0;
  ResetKeyLeds();
  for (u8 led = 0; led < kLedCount - 1; ++led) EXPECT_EQ(GetKeyLed(led), 0) << +led;
  // The LCD level goes to its default instead of 0. The lamp level, LED 35, is covered by the loop
  // above and does go to 0.
  EXPECT_EQ(Mem8(kSettingKeyLedTable + kKeyLedBrightnessByte), kDefaultLedBrightness);
  EXPECT_EQ(Mem8(kSettingTrackballMode), 3);  // a setting, not an LED state to reset
  EXPECT_EQ(LedFrameRequested, 1);
}

}  // namespace
}  // namespace zn
