/*
 * Plays the panel's end of the console link. On each pass ServePanelLink refreshes the picture
 * state, runs the key repeat and drains the console's bytes; TakeByte gathers them into frames,
 * and ActOnFrame stores LCD and LED data in g_PanelSide or answers a request. In the other
 * direction fader, key and encoder input leaves as two-byte 'c' frames, and the fader and key
 * calls also keep g_PanelSide's caches current, from which status answers are built.
 * LoadKeptFaders must run after ResetPanelSide, which clears the kept values, and before the
 * console's 'O' request, which applies them.
 */
#include "frontend/panel_side.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "console/console_main.h"
#include "console/hot_spots.h"
#include "core/fixture_types.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "frontend/panel_layout.h"
#include "frontend/window_table.h"
#include "library/library_services.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window_link.h"
#include "setup/setup_services.h"

namespace zn {

// Atomic fields carry state between threads. The members frame, frameLength, escape and
// blinkCounter are used here only under ServePanelLink and by ResetPanelSide, so those two must
// not run at the same time.
PanelSideState g_PanelSide;

namespace {

// Filled by LoadKeptFaders and held until an 'O' request is answered with "continue"; a fresh
// start leaves it unused.
KeptFaders g_KeptFaders;

constexpr u32 kLcdFrameLength = 2 + kLcdChars + kLcdInverseBytes;  // 362
constexpr u32 kLedFrameLength = 2 + kPanelSideLedBytes;            // 26
// The window thread waits this long at most for the console to read the ring.
constexpr int kControlSendAttempts = 10;
// Ten attempts with 5 ms after each failed one make about 50 ms, after which SendControl gives up
// and that message is lost.
constexpr u32 kControlRetryMs = 5;

void DropFrame() { g_PanelSide.frameLength = 0; }

// N comes from the source array, so the whole array is copied and `to` needs room for N bytes.
template <std::size_t N>
void LoadBytes(const std::atomic<u8> (&from)[N], u8* to) {
  for (std::size_t i = 0; i < N; ++i) to[i] = from[i].load(std::memory_order_relaxed);
}

void SendStatus() {
  // The block is positional: analog inputs, faders, key bits, flash key bits, then the time code
  // bytes. Each step moves d on by the size of the part just copied, so a changed array size
  // shifts everything behind it.
  u8 data[kStatusFrameData] = {};
  u8* d = data;
  LoadBytes(g_PanelSide.analog, d);
  d += kAnalogInputs;
  LoadBytes(g_PanelSide.faders, d);
  d += kPanelFaders;
  LoadBytes(g_PanelSide.keyBits, d);
  d += kPanelKeyBitBytes;
  LoadBytes(g_PanelSide.flashBits, d);
  // The six bytes of time code input stay 0: this panel has none.
  WritePanelFrame('e', data, sizeof data);
}

void SendVersion() {
  char text[16];
  std::snprintf(text, sizeof text, "1.00-M%u", static_cast<unsigned>(MasterCount()));
  // With a two-digit master count the text is exactly 8 characters, such as "1.00-M48", and it is
  // sent without its terminating zero.
  WritePanelFrame('v', reinterpret_cast<const u8*>(text), 8);
}

// The LED bytes of the 'S' frame: LED states 0-34, the LCD and lamp levels, then the
// 48 master LED states.
constexpr u32 kLedStateBytes = 9;
constexpr u32 kLcdLevelByte = 9;
constexpr u32 kLampLevelByte = 10;
constexpr u32 kMasterLedBytes = 11;
constexpr u8 kBlinkPeriod = 10;
constexpr u8 kBlinkOnFrom = 6;  // the counter's values 6..10 are the lit half
constexpr u8 kPulseTop = 100;
constexpr u8 kRepeatDelay = 15;
constexpr u8 kRepeatInterval = 2;

// A received level of 0..100 is shown as it is. Anything higher asks for a pulse: the shown level
// drops by 2 per pass and jumps back to 100 once it is below 2, so 100, 98, ... 2, 0, 100 takes 51
// passes. The last shown level is the only memory the pulse has.
u8 ShownLevel(u8 received, u8 shown) {
  if (received <= kPulseTop) return received;
  return shown < 2 ? kPulseTop : static_cast<u8>(shown - 2);
}

// Copies the console's settings into atomics on every pass, so a reader on another thread sees a
// change after the next pass without touching show memory.
void PublishSettings() {
  PanelSideState& side = g_PanelSide;
  side.masterCount.store(MasterCount(), std::memory_order_relaxed);
  side.numericPadLayout.store(NumericPadLayout(), std::memory_order_relaxed);
  side.monitorCount.store(MonitorCount(), std::memory_order_relaxed);
  side.monitorAssignment.store(Load8(kMonitorConfigAssignment), std::memory_order_relaxed);
  side.remoteControl.store(RemoteControlActive, std::memory_order_relaxed);
}

// The picture the window paints, worked out once per pass from the states last received.
void UpdateImage() {
  PanelSideState& side = g_PanelSide;
  PublishSettings();
  bool blinkOn;
  // The counter runs 10, 9, ... 1 and back to 10, giving five lit passes (10..6) and five dark
  // ones (5..1). The second test pulls a counter outside that range back to 10. LEDs and master
  // LEDs share the one phase, so they blink together.
  if (--side.blinkCounter == 0 || side.blinkCounter > kBlinkPeriod) {
    side.blinkCounter = kBlinkPeriod;
    blinkOn = true;
  } else {
    blinkOn = side.blinkCounter >= kBlinkOnFrom;
  }
  u8 leds[kPanelSideLedBytes];
  LoadBytes(side.leds, leds);
  for (u32 i = 0; i < kPanelSideLedCount; ++i) {
    const u8 state = PanelLedState(leds, i);
    const u8 lit = state == kLedBlink ? (blinkOn ? 1 : 0) : (state != kLedOff ? 1 : 0);
    side.ledLit[i].store(lit, std::memory_order_relaxed);
  }
  side.lcdLevel.store(ShownLevel(leds[kLcdLevelByte], side.lcdLevel.load()),
                      std::memory_order_relaxed);
  side.lampLevel.store(ShownLevel(leds[kLampLevelByte], side.lampLevel.load()),
                       std::memory_order_relaxed);
  const u32 masters = MasterCount();
  for (u32 m = 0; m < kPanelSideMasterLeds; ++m) {
    u8 brightness = 0;
    // Master LEDs past the configured count stay dark whatever the frame says. For the others,
    // state 1 is half brightness and states 2 and 3 are full, except that a blinking one goes to 0
    // in the dark half.
    if (m < masters) {
      static constexpr u8 kBrightness[4] = {0, 128, 255, 255};
      const u8 state = PanelLedState(leds + kMasterLedBytes, m);
      brightness = state == kLedBlink && !blinkOn ? 0 : kBrightness[state];
    }
    side.masterBrightness[m].store(brightness, std::memory_order_relaxed);
  }
}

// A held arrow key repeats: after the delay, every third pass.
void RunAutoRepeat() {
  PanelSideState& side = g_PanelSide;
  const u8 key = side.autoRepeatKey.load(std::memory_order_relaxed);
  if (key == kNoAutoRepeatKey) return;
  // The first 15 passes only count the delay. The interval then counts 1, 2, 3 and sends on 3, so
  // the first repeat comes on the 18th pass and the next ones three passes apart.
  if (side.repeatDelay.load(std::memory_order_relaxed) < kRepeatDelay) {
    side.repeatDelay.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (side.repeatInterval.fetch_add(1, std::memory_order_relaxed) + 1 > kRepeatInterval) {
    // The key still equals autoRepeatKey, so SendPanelKeyMessage does not restart the delay, and
    // the repeat keeps its short interval.
    SendPanelKeyMessage(key, 1);
    side.repeatInterval.store(0, std::memory_order_relaxed);
  }
}

// On continue the panel's faders stand where the snapshot left them, so the console's
// status request after start-up finds them there.
void RestoreFaderCaches() {
  // Only the span from the first master record to the end of the first crossfader is
  // read: the masters' take-over records and the crossfader's come from there.
  constexpr u32 kFirst = kMastersOffset;
  constexpr u32 kEnd = kCrossfadersOffset + kCrossfaderRecordSize;
  static_assert(kFirst < kEnd && kEnd <= kShowMemorySize);
  std::string path;
  // If the path cannot be mapped or the read falls short, the function returns before any store
  // and the caches keep their values.
  if (!MapDosPath(kSnapshotFile, path)) return;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> span(kEnd - kFirst);
  // Show memory follows the header in the file, so offset X lies at header size + X there and at X
  // - kFirst in the span.
  if (!in.seekg(sizeof kSnapshotHeader + kFirst) || !in.read(span.data(), span.size())) return;
  auto at = [&](u32 offset) { return static_cast<u8>(span[offset - kFirst]); };
  const u32 crossfader = CrossfaderOffset(0);
  // The caches are set directly and not through SendFaderMessage, so no 'c' frame goes out; the
  // console learns the positions from the status answer.
  g_PanelSide.analog[0].store(at(crossfader + kCrossfaderOutTakeoverField + 1));
  g_PanelSide.analog[1].store(at(crossfader + kCrossfaderInTakeoverField + 1));
  for (u32 m = 0; m < kPanelFaders; ++m) {
    const u32 master = kMastersOffset + m * kMasterRecordSize;
    g_PanelSide.faders[m].store(at(master + kMasterTakeoverField + 1));
  }
}

// The grand master, SM and SX as the last run left them (zn.ini).
void RestoreKeptFaders() {
  for (u32 i = 0; i < std::size(kKeptFaderInputs); ++i) {
    // An entry that was missing or out of range in the profile is not known, and its input keeps
    // the value it already has.
    if (g_KeptFaders.known[i]) g_PanelSide.analog[kKeptFaderInputs[i]].store(g_KeptFaders.value[i]);
  }
}

void AnswerOpenRequest() {
  const bool fresh = PanelStartupAnswer() == kPanelAnswerFresh;
  // Both restores come before the reply, so the positions are in place when the console goes on to
  // ask for the status. The kept faders come second and win for an input that both set.
  if (!fresh) {
    RestoreFaderCaches();
    RestoreKeptFaders();
  }
  WritePanelFrame(fresh ? 'r' : 'o', nullptr, 0);
}

void ActOnFrame() {
  PanelSideState& side = g_PanelSide;
  const u8* f = side.frame;
  // The kind is the second byte, so nothing can be decided with fewer than two.
  if (side.frameLength < 2) return;
  switch (f[1]) {
    case 'D':
      // A frame that is still too short returns without DropFrame, so its bytes stay in the
      // buffer. Handled and unknown kinds fall through to DropFrame, which empties it for the next
      // frame.
      if (side.frameLength < kLcdFrameLength) return;
      for (u32 i = 0; i < kLcdChars; ++i)
        side.lcdText[i].store(f[2 + i], std::memory_order_relaxed);
      for (u32 i = 0; i < kLcdInverseBytes; ++i) {
        side.lcdInverse[i].store(f[2 + kLcdChars + i], std::memory_order_relaxed);
      }
      side.lcdFrames.fetch_add(1, std::memory_order_relaxed);
      break;
    case 'S':
      if (side.frameLength < kLedFrameLength) return;
      for (u32 i = 0; i < kPanelSideLedBytes; ++i) {
        side.leds[i].store(f[2 + i], std::memory_order_relaxed);
      }
      side.ledFrames.fetch_add(1, std::memory_order_relaxed);
      break;
    case 'E':
      SendStatus();
      break;
    case 'V':
      SendVersion();
      break;
    case 'O':
      AnswerOpenRequest();
      break;
    default:  // 'C' and every unknown kind
      break;
  }
  DropFrame();
}

void TakeByte(u8 byte) {
  PanelSideState& side = g_PanelSide;
  if (AssembleFrameByte(byte, side.frame, kPanelSideFrameBuffer, side.frameLength, side.escape)) {
    ActOnFrame();
  }
}

// The window thread's frames; a full ring is given a little time to drain.
void SendControl(u8 a, u8 b) {
  const u8 data[2] = {a, b};
  for (int attempt = 0; attempt < kControlSendAttempts; ++attempt) {
    if (WritePanelFrame('c', data, sizeof data)) return;
    SleepMilliseconds(kControlRetryMs);
  }
}

// The arrow keys and the double arrows repeat while held.
bool KeyRepeats(u8 key) {
  return key == kKeyUp || key == kKeyLeft || key == kKeyRight || key == kKeyDown ||
         key == kKeyStepUp || key == kKeyStepDown;
}

void SetBit(std::atomic<u8>* bits, u32 index, bool on) {
  // Bit 0 of byte 0 is index 0; index 13, for example, is mask 0x20 in byte 1. The atomic or/and
  // changes one bit without losing a change made to its neighbours at the same moment.
  const u8 mask = static_cast<u8>(1u << (index % 8));
  if (on) {
    bits[index / 8].fetch_or(mask, std::memory_order_relaxed);
  } else {
    bits[index / 8].fetch_and(static_cast<u8>(~mask), std::memory_order_relaxed);
  }
}

bool WorkingFileExists(const char* dosName) {
  std::string path;
  return MapDosPath(dosName, path) && FileExists(path);
}

// A snapshot is used only with the exact header and the exact size: a short file would
// leave part of the show memory as it was.
bool SnapshotUsable() {
  std::string path;
  if (!MapDosPath(kSnapshotFile, path)) return false;
  std::error_code error;
  // On failure file_size returns the largest value and sets the error code instead of throwing, so
  // a file that cannot be examined counts as unusable.
  if (std::filesystem::file_size(path, error) != kSnapshotSize || error) return false;
  std::ifstream in(path, std::ios::binary);
  char header[sizeof kSnapshotHeader] = {};
  if (!in.read(header, sizeof header)) return false;
  return std::memcmp(header, kSnapshotHeader, sizeof header) == 0;
}

}  // namespace

// Takes the master count from the snapshot's settings before the show is loaded. Without a usable
// snapshot, or if the byte cannot be read, the result is what PanelMastersFor gives for 0.
u8 ExpectedPanelMasters() {
  std::string path;
  if (!SnapshotUsable() || !MapDosPath(kSnapshotFile, path)) return PanelMastersFor(0);
  std::ifstream in(path, std::ios::binary);
  char count = 0;
  if (!in.seekg(sizeof kSnapshotHeader + kSettingMasterCount) || !in.read(&count, 1)) {
    return PanelMastersFor(0);
  }
  return PanelMastersFor(static_cast<u8>(count));
}

// "Continue" needs the snapshot and both cache files, and then a yes. The checks stop at the first
// failure, so one reason at most is reported, and a missing snapshot gives a fresh start with no
// message at all.
u16 PanelStartupAnswer() {
  // No snapshot: no show to lose.
  if (!WorkingFileExists(kSnapshotFile)) return kPanelAnswerFresh;
  const char* reason = nullptr;
  if (!WorkingFileExists(kFixtureCacheFile)) {
    reason = "the fixture working file TEMP\\wQteKorvoZel.fix is missing";
  } else if (!WorkingFileExists(kDeviceCacheFile)) {
    reason = "the device working file TEMP\\wQteKorvoZel.dev is missing";
  } else if (!SnapshotUsable()) {
    reason = "the working snapshot TEMP\\wQteKorvoZel.mem is not a whole snapshot of this version";
  }
  if (reason != nullptr) {
    // Whoever would have been asked is told why, and the show is kept from the exit's
    // snapshot; a --fresh start without a display chose to drop it.
    if (MessageBoxHostAttached() || g_ContinueAnswer.load()) ReportUnusedSnapshot(reason);
    return kPanelAnswerFresh;
  }
  // Without a display the answer is the program's option.
  const bool yes = AskMessageBox(kMessageBoxQuestion, "WKorvoZel", "Continue last show?",
                                 g_ContinueAnswer.load());
  return yes ? kPanelAnswerContinue : kPanelAnswerFresh;
}

// The picture is worked out before the ring is read, so an LED frame taken in this pass shows in
// the next one. Blink, pulse and key repeat all count calls of this function, so their speed
// follows how often it is called.
void ServePanelLink() {
  UpdateImage();
  RunAutoRepeat();
  // Bounded by the ring's size: the console writes on this thread only.
  for (u32 n = 0; n < kPanelOutRingBytes; ++n) {
    const int byte = ReadPanelByte();
    if (byte == kPanelRingEmpty) return;
    TakeByte(static_cast<u8>(byte));
  }
}

void SendFaderMessage(u8 index, u8 value) {
  if (index >= kAnalogInputs + kPanelFaders) return;
  std::atomic<u8>& cache =
      index < kAnalogInputs ? g_PanelSide.analog[index] : g_PanelSide.faders[index - kAnalogInputs];
  // The cache takes the new value in the same step that compares it, so a knob reported again at
  // the same position sends nothing.
  if (cache.exchange(value, std::memory_order_relaxed) == value) return;
  SendControl(static_cast<u8>(index | 0x80), value);
}

void SendPanelKeyMessage(u8 key, u8 pressed) {
  if (key >= kPanelKeyCodeEnd) return;
  // The key code is split over the two bytes: the low five bits go with the 0x20 tag, the top
  // three stay in place in the second byte, and bit 1 there means pressed. Code 0x45 pressed
  // becomes 0x25, 0x42.
  SendControl(static_cast<u8>(0x20 | (key & 0x1f)),
              static_cast<u8>((key & 0xe0) | (pressed ? 0x02 : 0)));
  if (key < kFirstFlashKeyCode) {
    PanelSideState& side = g_PanelSide;
    // Releasing any key below the flash keys stops the repeat, even if it is not the repeating
    // one. Pressing a key that does not repeat leaves a running repeat alone, and flash keys never
    // affect it.
    if (pressed == 0) {
      side.autoRepeatKey.store(kNoAutoRepeatKey, std::memory_order_relaxed);
    } else if (key != side.autoRepeatKey.load(std::memory_order_relaxed) && KeyRepeats(key)) {
      side.repeatDelay.store(0, std::memory_order_relaxed);
      side.repeatInterval.store(0, std::memory_order_relaxed);
      side.autoRepeatKey.store(key, std::memory_order_relaxed);
    }
    SetBit(g_PanelSide.keyBits, key, pressed != 0);
  } else {
    SetBit(g_PanelSide.flashBits, key - kFirstFlashKeyCode, pressed != 0);
  }
}

void SendEncoderMessage(u8 index, i8 delta) {
  if (delta == 0 || index >= kPanelEncoders) return;
  // The delta travels as a two's complement byte, so one step back (-1) is sent as 0xFF.
  SendControl(static_cast<u8>(0x10 | index), static_cast<u8>(delta));
}

// Four two-bit states share a byte, lowest bits first: index 5 is bits 2 and 3 of byte 1.
u8 PanelLedState(const u8* packed, u32 index) {
  return static_cast<u8>((packed[index / 4] >> (2 * (index % 4))) & 3u);
}

void CopyPanelSideLeds(u8* out) { LoadBytes(g_PanelSide.leds, out); }

KeptFaders ParseKeptFaders(const std::string& text) {
  KeptFaders kept;
  const char* p = text.c_str();
  for (u32 i = 0; i < std::size(kept.value); ++i) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good value.
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p) break;
    // An out-of-range number leaves only its own entry unknown: "12,300,7" gives the first and
    // third. Text that is not a number, or a separator other than a comma, ends the parse, and the
    // remaining entries stay unknown.
    if (errno == 0 && value >= 0 && value <= 255) {
      kept.known[i] = true;
      kept.value[i] = static_cast<u8>(value);
    }
    p = end;
    if (*p != ',') break;
    ++p;
  }
  return kept;
}

// Writes the values in the order of kKeptFaderInputs, the order in which ParseKeptFaders and
// RestoreKeptFaders match them by position.
std::string FormatKeptFaders() {
  std::string out;
  for (const u8 input : kKeptFaderInputs) {
    if (!out.empty()) out += ',';
    out += std::to_string(g_PanelSide.analog[input].load(std::memory_order_relaxed));
  }
  return out;
}

void LoadKeptFaders(const std::string& profilePath) {
  std::string value;
  // A missing profile entry clears values from an earlier load instead of keeping them.
  g_KeptFaders = ReadProfileString(profilePath, kProfileSection, kKeptFadersKey, value)
                     ? ParseKeptFaders(value)
                     : KeptFaders{};
}

bool SaveKeptFaders(const std::string& profilePath, std::string* error) {
  return WriteProfileString(profilePath, kProfileSection, kKeptFadersKey, FormatKeptFaders(),
                            error);
}

void ResetPanelSide() {
  g_KeptFaders = KeptFaders{};
  PanelSideState& side = g_PanelSide;
  side.frameLength = 0;
  side.escape = 0;
  for (auto& b : side.lcdText) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.lcdInverse) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.leds) b.store(0, std::memory_order_relaxed);
  side.lcdFrames.store(0, std::memory_order_relaxed);
  side.ledFrames.store(0, std::memory_order_relaxed);
  for (auto& b : side.analog) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.faders) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.keyBits) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.flashBits) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.ledLit) b.store(0, std::memory_order_relaxed);
  for (auto& b : side.masterBrightness) b.store(0, std::memory_order_relaxed);
  side.lcdLevel.store(0, std::memory_order_relaxed);
  side.lampLevel.store(0, std::memory_order_relaxed);
  // With the counter at its top, the first pass after a reset counts down to 9 and starts in the
  // lit half.
  side.blinkCounter = kBlinkPeriod;
  side.autoRepeatKey.store(kNoAutoRepeatKey, std::memory_order_relaxed);
  side.repeatDelay.store(0, std::memory_order_relaxed);
  side.repeatInterval.store(0, std::memory_order_relaxed);
  side.masterCount.store(0, std::memory_order_relaxed);
  side.numericPadLayout.store(0, std::memory_order_relaxed);
  side.monitorCount.store(0, std::memory_order_relaxed);
  side.monitorAssignment.store(0, std::memory_order_relaxed);
  side.remoteControl.store(0, std::memory_order_relaxed);
}

}  // namespace zn
