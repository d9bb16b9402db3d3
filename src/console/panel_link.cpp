/*
 * Turns the front panel's byte stream into panel state and posted events, and sends the panel its
 * LCD, LED and keep-alive frames. Each DecodePanelMessages pass drains the input ring byte by byte
 * through AssembleFrameByte and CheckFrame, whose handlers update PanelState and post events; it
 * then stages output frames and lets ServePanelLink read them. Writers to the input ring share
 * g_PanelInputLock, while the output ring and g_PanelLinkRun have no lock and belong to the
 * console thread. HardwareTick and PublishDmxOutput exchange DMX data with HardwareBlock, holding
 * back the first new-frame mark until a start-up delay has run out.
 */
#include "console/panel_link.h"

#include "ui/console_calls.h"

#include <cstring>

#include "console/screenshot.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "network/network.h"
#include "platform/clock.h"
#include "platform/window_link.h"
#include "ui/beeper.h"
#include "ui/input_fields.h"
#include "ui/redraw.h"

namespace zn {

PanelLinkRings PanelLink;
std::mutex g_PanelInputLock;
PanelStateRecord PanelState;
PanelLcdImage PanelLcd;
PanelLinkRunState g_PanelLinkRun;
HardwareBlockRecord HardwareBlock;

namespace {

constexpr u32 kInRingBytes = 2 * kPanelInRingCells;
// A sender tries a frame this often, serving the panel side (the ring's reader) in between.
constexpr int kSendAttempts = 3;

// The console's own copy of the last DMX input; HardwareTick refreshes it, so readers do not
// depend on HardwareBlock.dmxInput staying unchanged.
u8 g_DmxInputFrame[kDmxInputSlots] = {};

u16 NextOut(u16 position) { return static_cast<u16>((position + 1) % kPanelOutRingBytes); }
// Steps by a whole cell, so positions stay even and wrap from 1998 to 0.
u16 NextIn(u16 position) { return static_cast<u16>((position + 2) % kInRingBytes); }

// ---------------------------------------------------------------------------------------
// Panel to console.

u32 FreeInCells() {
  // The caller is a writer holding the lock, so its own position can be read relaxed; the reader's
  // position needs acquire, so that freed cells are reused only after they were read.
  const u32 write = PanelLink.inWrite.load(std::memory_order_relaxed);
  const u32 read = PanelLink.inRead.load(std::memory_order_acquire);
  // Adding the ring size keeps the difference positive after a wrap: write 10 and read 1990 give
  // 20 bytes, or 10 cells in use.
  const u32 used = (write + kInRingBytes - read) % kInRingBytes / 2;
  // One cell always stays unused, because equal positions mean an empty ring; at most 999 cells
  // can be filled.
  return kPanelInRingCells - 1 - used;
}

// Counts the cells a run will take, so writers can refuse it before storing anything: three bytes
// with one 0x01 among them need four cells when escaped.
u32 EscapedLength(const u8* data, u32 count, bool escape) {
  u32 n = count;
  if (escape) {
    for (u32 i = 0; i < count; ++i) n += data[i] == kPanelFrameStart ? 1 : 0;
  }
  return n;
}

// Caller holds the writer lock and has checked the room.
u16 AppendInCell(u16 position, u8 status, u8 byte) {
  PanelLink.in[position] = status;
  PanelLink.in[position + 1] = byte;
  return NextIn(position);
}

// Stores the cells and returns the position after them, but publishes nothing; the caller stores
// inWrite once the whole frame is in, so the reader cannot see half of it.
u16 AppendInBytes(u16 position, const u8* data, u32 count, bool escape) {
  for (u32 i = 0; i < count; ++i) {
    position = AppendInCell(position, 0, data[i]);
    if (escape && data[i] == kPanelFrameStart) position = AppendInCell(position, 0, data[i]);
  }
  return position;
}

// ---------------------------------------------------------------------------------------
// Decoding.

bool BitSet(const u8* bits, u32 index) { return (bits[index / 8] >> (index % 8)) & 1u; }
void SetBit(u8* bits, u32 index, bool on) {
  const u8 mask = static_cast<u8>(1u << (index % 8));
  bits[index / 8] = static_cast<u8>(on ? (bits[index / 8] | mask) : (bits[index / 8] & ~mask));
}

bool TextEntryOpen() { return TextEntryLine.active != 0; }

// Stores the value before posting, so code that looks at PanelState on the event finds the new
// position. Inputs from 8 up are master faders: input 10 is master 2.
void HandleAnalog(u8 input, u8 value) {
  if (input < kAnalogBass) {
    PanelState.analog[input] = value;
    PostPanelEvent(static_cast<u16>(kAnalogEventBase + input), value, 1);
  } else if (input < kAnalogInputs) {
    PanelState.analog[input] = value;
    PostPanelEvent(static_cast<u16>(kExternalInputMark + kAnalogEventBase + input), value, 1);
  } else {
    const u32 master = input - kAnalogInputs;
    // The input can be as high as 127, which would be master 119, so this check must come before
    // the store into the 48 faders.
    if (master >= kPanelFaders) return;  // no such fader on any panel
    PanelState.faders[master] = value;
    // A fader without a master still has its position kept, but posts no event.
    if (master < MasterCount()) {
      PostPanelEvent(static_cast<u16>(kFaderEventBase + master), value, 1);
    }
  }
}

void HandleKey(u8 key, bool pressed) {
  if (key < kKeyExtInput1) {
    // The swap comes before the key bit is set, so the stored bit and the events agree on the
    // exchanged code.
    if (NumericPadLayout() == 1 && (key == kKeyDigit0 || key == kKeyC)) {
      key = key == kKeyDigit0 ? kKeyC : kKeyDigit0;
    }
    SetBit(PanelState.keyBits, key, pressed);
    if (pressed) {
      // Key 0 does nothing yet on its press: a short press is delivered on release, a long hold
      // takes a screenshot when DecodePanelMessages has counted keyZeroHold down.
      if (key == kKeyDigit0) {
        g_PanelLinkRun.keyZeroHold = kKeyZeroHoldTicks;
      } else {
        MultiTapEntry(key);
      }
      return;
    }
    // Released before the countdown ended: stop it, deliver the withheld press, then post the
    // release unless a text line is open.
    if (key == kKeyDigit0 && g_PanelLinkRun.keyZeroHold != 0) {
      g_PanelLinkRun.keyZeroHold = 0;
      MultiTapEntry(kKeyDigit0);
      if (!TextEntryOpen()) PostPanelEvent(kKeyEventBase + kKeyDigit0, 0, 0);
      return;
    }
    if (TextEntryOpen() && key <= kKeyPoint) return;  // their presses went into the line
    PostPanelEvent(static_cast<u16>(kKeyEventBase + key), 0, 0);
  } else if (key < kFirstFlashKeyCode) {
    // External inputs bypass letter entry, so both their press and release are posted even while a
    // text line is open.
    SetBit(PanelState.keyBits, key, pressed);
    PostPanelEvent(static_cast<u16>(kExternalInputMark + kKeyEventBase + key), pressed ? 1 : 0, 0);
  } else if (key < kPanelKeyCodeEnd) {
    const u8 master = static_cast<u8>(key - kFirstFlashKeyCode);
    SetBit(PanelState.flashBits, master, pressed);
    if (master < MasterCount()) {
      PostPanelEvent(static_cast<u16>(kFlashEventBase + master), pressed ? 1 : 0, 0);
    }
  }
  // Codes beyond the flash keys name nothing.
}

bool TimeCodeSourceIsSmpte() { return Load8(kTimeCodeStateOffset + 1) == 0; }

// The frame's length once whole; 0 while its first data byte has not arrived.
u16 ControlFrameLength(const u8* frame, u16 length) {
  // The length depends on byte A at index 2, so nothing can be decided before three bytes are in.
  if (length < 3) return 0;
  const u8 a = frame[2];
  // Bit 3 means time code only when bits 7, 5 and 4 are clear, since in an encoder frame it is
  // part of the number. A = 0x09 makes a 7-byte frame, A = 0x19 a 4-byte one.
  const bool timeCode = (a & 0xb0) == 0 && (a & 0x08) != 0;
  return timeCode ? 7 : 4;
}

// Tests the kind bits from the highest down, and the first one set decides; ControlFrameLength
// relies on the same priority, so change both together.
void HandleControlFrame(const u8* f) {
  const u8 a = f[2];
  const u8 b = f[3];
  if (a & 0x80) {
    HandleAnalog(static_cast<u8>(a & 0x7f), b);
  } else if (a & 0x20) {
    // The code is split over both bytes: A = 0x22 and B = 0x62 give 0x60 | 0x02 = 98, the first
    // flash key, and bit 1 of B says pressed.
    HandleKey(static_cast<u8>((b & 0xe0) | (a & 0x1f)), (b & 0x02) != 0);
  } else if (a & 0x10) {
    const u8 encoder = a & 0x0f;
    if (encoder < kPanelEncoders) {
      PostPanelEvent(static_cast<u16>(kWheelEventBase + encoder), b, 0);
    }
  } else if (a & 0x08) {
    // Rate and time are kept even when the source setting stops the event from being posted.
    PanelState.timeCodeRate = a & 3;
    PanelState.timeCode = LoadLE32(f + 3);
    if (TimeCodeSourceIsSmpte()) PostPanelEvent(kTimeCodeEvent, 0, 1);
  }
}

void HandleStatusFrame(const u8* f) {
  // The blocks are taken in wire order, 8 + 48 + 13 + 6 + 4 + 1 = 80 bytes; the 81st is not used.
  // The whole state is replaced before anything is posted, so handlers see one consistent
  // snapshot.
  const u8* d = f + 2;
  std::memcpy(PanelState.analog, d, kAnalogInputs);
  d += kAnalogInputs;
  std::memcpy(PanelState.faders, d, kPanelFaders);
  d += kPanelFaders;
  std::memcpy(PanelState.keyBits, d, kPanelKeyBitBytes);
  d += kPanelKeyBitBytes;
  std::memcpy(PanelState.flashBits, d, kPanelFlashBitBytes);
  d += kPanelFlashBitBytes;
  PanelState.timeCode = LoadLE32(d);
  PanelState.timeCodeRate = d[4];

  const u8 masters = MasterCount();
  const u8 crossfaders = g_CrossfaderCount == 2 ? 2 : 1;
  // With 1 the positions are posted as if every key and fader had just been moved; otherwise they
  // are handed over directly, without those events.
  if (g_PanelLinkRun.statusApply == 1) {
    for (u8 m = 0; m < masters; ++m) {
      PostPanelEvent(static_cast<u16>(kFlashEventBase + m), BitSet(PanelState.flashBits, m) ? 1 : 0,
                     0);
      PostPanelEvent(static_cast<u16>(kFaderEventBase + m), PanelState.faders[m], 1);
    }
    for (u8 n = 0; n < crossfaders; ++n) {
      // Crossfader n owns analog inputs 2n and 2n + 1, so the second one uses inputs 2 and 3.
      PostPanelEvent(static_cast<u16>(kAnalogEventBase + 2 * n), PanelState.analog[2 * n], 1);
      PostPanelEvent(static_cast<u16>(kAnalogEventBase + 2 * n + 1), PanelState.analog[2 * n + 1],
                     1);
    }
  } else {
    // The masters take their key and fader as the panel reports them (a cue list that no
    // fader drives only learns where its fader stands); the crossfaders' take-over records
    // learn where their faders are.
    for (u8 m = 0; m < masters; ++m) {
      PanelMasterFader(m, BitSet(PanelState.flashBits, m) ? 1 : 0, PanelState.faders[m]);
    }
    for (u8 n = 0; n < crossfaders; ++n) {
      TakeUpCrossfaderFaders(n, PanelState.analog[2 * n], PanelState.analog[2 * n + 1]);
    }
  }
  // The choice holds for one answer only; a status that arrives without a new request is applied
  // without master and crossfader events.
  g_PanelLinkRun.statusApply = 0;
  for (u8 i = kAnalogSx; i < kAnalogInputs; ++i) {
    PostPanelEvent(static_cast<u16>(kAnalogEventBase + i), PanelState.analog[i], 1);
  }
}

// Length 0 makes AssembleFrameByte drop further bytes until a new start arrives.
void CloseFrame() { g_PanelLinkRun.frameLength = 0; }

// Acts on the frame once it is whole; unknown kinds are dropped at once.
void CheckFrame() {
  PanelLinkRunState& run = g_PanelLinkRun;
  const u8* f = run.frame;
  const u16 length = run.frameLength;
  // Byte 1, the kind, is valid only from length 2 on.
  if (length < 2) return;
  switch (f[1]) {
    case 'c': {
      const u16 whole = ControlFrameLength(f, length);
      if (whole != 0 && length >= whole) {
        HandleControlFrame(f);
        CloseFrame();
      }
      break;
    }
    case 'e':
      if (length >= 2 + kStatusFrameData) {
        HandleStatusFrame(f);
        CloseFrame();
      }
      break;
    case 'v':
      if (length >= 10) {
        std::memcpy(PanelState.version, f + 2, sizeof PanelState.version);
        CloseFrame();
      }
      break;
    // The kind alone closes the frame here, so any data bytes that follow it are dropped as
    // outside a frame.
    default:
      CloseFrame();
      break;
  }
}

void ReceiveByte(u8 byte) {
  PanelLinkRunState& run = g_PanelLinkRun;
  if (AssembleFrameByte(byte, run.frame, kPanelFrameBuffer, run.frameLength, run.pendingStart)) {
    CheckFrame();
  }
}

void ReceiveFrames() {
  // Bounded by the ring: the window thread may go on writing while we read.
  for (u32 n = 0; n < kPanelInRingCells; ++n) {
    const int cell = ReadPanelInput();
    if (cell == kPanelRingEmpty) return;
    // After a line error the open frame can't be trusted, nor can a waiting 0x01, so both are
    // discarded and decoding resumes at the next frame start.
    if (cell < 0) {
      CloseFrame();
      g_PanelLinkRun.pendingStart = 0;
      continue;
    }
    ReceiveByte(static_cast<u8>(cell));
  }
}

void CopyKeyLedTable() {
  // The last of the 24 LED bytes comes from the trackball mode setting, the others from the key
  // LED table.
  for (u32 i = 0; i < kLedFrameData - 1; ++i) PanelLeds[i] = Load8(kSettingKeyLedTable + i);
  PanelLeds[kLedFrameData - 1] = Load8(kSettingTrackballMode);
}

// Letters on the numeric keys.
constexpr const char* kTapLetters[10] = {" 0",   ".,1",  "abc2",  "def3", "ghi4",
                                         "jkl5", "mno6", "pqrs7", "tuv8", "wxyz9"};

// The key indexes the table directly, so it must be 0 to 9; MultiTapEntry takes out C and the
// point before TapDigit is called.
char TapLetter(u8 key, u32 index) {
  char c = kTapLetters[key][index];
  if (g_PanelLinkRun.upperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

void RedrawAll() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

void TapDigit(u8 key) {
  PanelLinkRunState& run = g_PanelLinkRun;
  TextEntryLineRecord& line = TextEntryLine;
  // Both positions are clamped before use, so an out-of-range length or cursor in the record can't
  // lead to a write beyond the capacity.
  const u8 length = line.length < kTextEntryCapacity ? line.length : kTextEntryCapacity - 1;
  const u8 cursor = line.cursor <= length ? line.cursor : length;
  const u64 now = MicrosecondTimer();
  // Each tap restarts the one-second window, so a key can be cycled for as long as the taps keep
  // coming.
  const bool again = run.lastTapKey == key && now - run.lastTapTime < kMultiTapWindowUs;
  run.lastTapKey = key;
  run.lastTapTime = now;
  if (again && cursor != 0) {
    const char* letters = kTapLetters[key];
    const u32 count = static_cast<u32>(std::strlen(letters));
    // The current character is looked up in lower case, as the table holds it. Key 2 goes a, b, c,
    // 2 and back to a; a character not on the key leaves next at 0, its first letter.
    char last = line.edited[cursor - 1];
    if (last >= 'A' && last <= 'Z') last = static_cast<char>(last - 'A' + 'a');
    u32 next = 0;
    for (u32 i = 0; i < count; ++i) {
      if (letters[i] == last) {
        next = (i + 1) % count;
        break;
      }
    }
    line.edited[cursor - 1] = TapLetter(key, next);
  } else if (cursor >= length) {
    // No cell is left at the cursor, so the tap only beeps.
    StartBeeps(1);
  } else {
    line.edited[cursor] = TapLetter(key, 0);
    line.cursor = static_cast<u8>(cursor + 1);
  }
  RedrawAll();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rings.

void ResetPanelLink() {
  // The lock keeps a writer on the window thread from publishing an old position in the middle of
  // the reset.
  std::lock_guard<std::mutex> lock(g_PanelInputLock);
  PanelLink.outWrite.store(0, std::memory_order_relaxed);
  PanelLink.outRead.store(0, std::memory_order_relaxed);
  PanelLink.inWrite.store(0, std::memory_order_relaxed);
  PanelLink.inRead.store(0, std::memory_order_release);
  PanelLink.flag = 0;
}

void BeginPanelFrame() {
  // Staging starts at the published position, so an abandoned frame needs no undoing: the next one
  // overwrites it.
  g_PanelLinkRun.staged = PanelLink.outWrite.load(std::memory_order_relaxed);
  g_PanelLinkRun.frameGood = 1;
}

void PutPanelBytes(const u8* data, u32 count, bool escape) {
  PanelLinkRunState& run = g_PanelLinkRun;
  const u16 read = PanelLink.outRead.load(std::memory_order_acquire);
  for (u32 i = 0; i < count && run.frameGood; ++i) {
    const int copies = escape && data[i] == kPanelFrameStart ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      const u16 next = NextOut(run.staged);
      // Reaching the read position would make a full ring look empty, so one byte stays free and
      // 1,999 can be used. Once frameGood is 0, later calls for the same frame store nothing.
      if (next == read) {
        run.frameGood = 0;
        return;
      }
      PanelLink.out[run.staged] = data[i];
      run.staged = next;
    }
  }
}

bool CommitPanelFrame() {
  if (!g_PanelLinkRun.frameGood) return false;
  // Release makes the staged bytes visible before the position that covers them.
  PanelLink.outWrite.store(g_PanelLinkRun.staged, std::memory_order_release);
  return true;
}

bool SendPanelFrame(u8 kind, const u8* data, u32 count) {
  const u8 head[2] = {kPanelFrameStart, kind};
  // Every attempt stages the frame again from its head, since a failed one was not published.
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    BeginPanelFrame();
    PutPanelBytes(head, 2, false);
    PutPanelBytes(data, count, true);
    if (CommitPanelFrame()) return true;
    ServePanelLink();  // the reader makes room
  }
  ++g_PanelLinkRun.droppedFrames;
  return false;
}

int ReadPanelByte() {
  const u16 read = PanelLink.outRead.load(std::memory_order_relaxed);
  if (read == PanelLink.outWrite.load(std::memory_order_acquire)) return kPanelRingEmpty;
  const u8 byte = PanelLink.out[read];
  PanelLink.outRead.store(NextOut(read), std::memory_order_release);
  return byte;
}

bool WritePanelBytes(const u8* data, u32 count, bool escape) {
  std::lock_guard<std::mutex> lock(g_PanelInputLock);
  // The room is checked for the whole escaped run while the lock is held, so no other writer can
  // take it before the bytes are stored.
  if (EscapedLength(data, count, escape) > FreeInCells()) return false;
  const u16 end =
      AppendInBytes(PanelLink.inWrite.load(std::memory_order_relaxed), data, count, escape);
  PanelLink.inWrite.store(end, std::memory_order_release);
  return true;
}

bool WritePanelFrame(u8 kind, const u8* data, u32 count) {
  const u8 head[2] = {kPanelFrameStart, kind};
  std::lock_guard<std::mutex> lock(g_PanelInputLock);
  // The two head cells are counted apart because the head is not escaped; doubling its 0x01 would
  // turn the frame start into a data byte.
  if (2 + EscapedLength(data, count, true) > FreeInCells()) return false;
  u16 end = AppendInBytes(PanelLink.inWrite.load(std::memory_order_relaxed), head, 2, false);
  end = AppendInBytes(end, data, count, true);
  PanelLink.inWrite.store(end, std::memory_order_release);
  return true;
}

bool WritePanelCell(u8 status, u8 byte) {
  std::lock_guard<std::mutex> lock(g_PanelInputLock);
  if (FreeInCells() == 0) return false;
  const u16 end = AppendInCell(PanelLink.inWrite.load(std::memory_order_relaxed), status, byte);
  PanelLink.inWrite.store(end, std::memory_order_release);
  return true;
}

int ReadPanelInput() {
  const u16 read = PanelLink.inRead.load(std::memory_order_relaxed);
  if (read == PanelLink.inWrite.load(std::memory_order_acquire)) return kPanelRingEmpty;
  const u8 status = PanelLink.in[read];
  const u8 byte = PanelLink.in[read + 1];
  // The cell is released before its status is judged, so a faulty cell is consumed too and can't
  // block the ring.
  PanelLink.inRead.store(NextIn(read), std::memory_order_release);
  // Gives minus the whole status, such as -2 for 0x02, and drops the byte. A status fits in 8
  // bits, so the result can't equal the -256 of an empty ring.
  if (status & kPanelLineErrorMask) return -static_cast<int>(status);
  return byte;
}

// ---------------------------------------------------------------------------------------
// Panel state.

bool IsPanelKeyDown(u8 key) {
  if (key < kFirstFlashKeyCode) return BitSet(PanelState.keyBits, key);
  if (key < kPanelKeyCodeEnd) return BitSet(PanelState.flashBits, key - kFirstFlashKeyCode);
  return false;
}

u8* GetAnalogValuePtr(u8 input) {
  if (input < kAnalogInputs) return &PanelState.analog[input];
  // Input 55 is the last fader, master 47; from 56 on the result is null.
  if (input - kAnalogInputs < kPanelFaders) return &PanelState.faders[input - kAnalogInputs];
  return nullptr;
}

u8 PanelAnalogPosition(u8 input) {
  const u8* value = GetAnalogValuePtr(input);
  return value != nullptr ? *value : 0;
}

u32 GetPanelTimeCode() { return PanelState.timeCode; }
u8 GetPanelTimeCodeType() { return PanelState.timeCodeRate; }

u8* GetLcdText() { return PanelLcd.text; }
u8* GetLcdInverse() { return PanelLcd.inverse; }
// Only sets a flag, so several changes between two passes cost one frame.
void MarkLcdChanged() { g_PanelLinkRun.lcdRequested = 1; }

// ---------------------------------------------------------------------------------------
// The decoder.

void MultiTapEntry(u8 key) {
  // Without an open line, or for keys above the point, the press becomes an ordinary key event;
  // HandleKey posts the matching release.
  if (!TextEntryOpen() || key > kKeyPoint) {
    PostPanelEvent(static_cast<u16>(kKeyEventBase + key), 1, 0);
    return;
  }
  if (key == kKeyPoint) {
    // In a text line the point key switches between upper and lower case, and the choice stays
    // until it is pressed again.
    g_PanelLinkRun.upperCase ^= 1;
    return;
  }
  if (key == kKeyC) {
    TextEntryLineRecord& line = TextEntryLine;
    // C steps back and blanks that character without moving the ones after it; at the start of the
    // line it only beeps.
    if (line.cursor != 0 && line.cursor <= kTextEntryCapacity) {
      --line.cursor;
      line.edited[line.cursor] = ' ';
    } else {
      StartBeeps(1);
    }
    RedrawAll();
    return;
  }
  TapDigit(key);
}

void DecodePanelMessages() {
  PanelLinkRunState& run = g_PanelLinkRun;
  ReceiveFrames();

  // The counter must be set again on reaching 0, as it is an unsigned byte and would wrap to 255
  // on the next pass.
  if (--run.keepAlive == 0) {
    SendPanelFrame('C', nullptr, 0);
    run.keepAlive = kKeepAlivePasses;
  }
  if (run.lcdRequested) {
    u8 data[kLcdChars + kLcdInverseBytes];
    std::memcpy(data, PanelLcd.text, kLcdChars);
    std::memcpy(data + kLcdChars, PanelLcd.inverse, kLcdInverseBytes);
    BeginPanelFrame();
    const u8 head[2] = {kPanelFrameStart, 'D'};
    PutPanelBytes(head, 2, false);
    PutPanelBytes(data, sizeof data, true);
    // A full ring leaves the request standing, and the next pass copies the image afresh, so the
    // panel gets the latest text rather than a stale frame.
    if (CommitPanelFrame()) run.lcdRequested = 0;  // else on a later pass
  }
  if (LedFrameRequested) {
    // The table is copied just before sending, so the frame carries the settings as they are now.
    if (LedMirror) CopyKeyLedTable();
    BeginPanelFrame();
    const u8 head[2] = {kPanelFrameStart, 'S'};
    PutPanelBytes(head, 2, false);
    PutPanelBytes(PanelLeds, kLedFrameData, true);
    if (CommitPanelFrame()) LedFrameRequested = 0;
  }

  // Runs after the frames are queued, so the panel side can read them in this same pass.
  ServePanelLink();

  // Counts after the input was read, so the pass that received the press is the first of the 40.
  // At 0 the screenshot is taken, and the later release no longer counts as a short press.
  if (run.keyZeroHold != 0 && --run.keyZeroHold == 0) SaveScreenshot();
}

// ---------------------------------------------------------------------------------------
// The hardware block.

void HardwareTick() {
  HardwareBlockRecord& hw = HardwareBlock;
  if (hw.newInput != 0) {
    hw.newInput = 0;
    std::memcpy(g_DmxInputFrame, hw.dmxInput, kDmxInputSlots);
    PostEventSet(InputQueue, kDmxInputEvent, 0);
  }
  // Copied on every tick, so a changed DMX setting reaches the block without any notice.
  hw.dmxInConvert = DmxInConvert();
  hw.updateModes = DmxUpdateModes();
  hw.breakTime = DmxBreak();
  hw.markAfterBreak = DmxMarkAfterBreak();
  // Marks a frame as new once, when the delay ends, which covers output that PublishDmxOutput
  // copied without marking in the meantime.
  if (g_PanelLinkRun.startupDelay != 0 && --g_PanelLinkRun.startupDelay == 0) hw.newFrame = 1;
}

u16* GetStartupWordPtr() { return &HardwareBlock.startupWord; }
u16 GetDmxInSlotCount() { return HardwareBlock.dmxInSlotCount; }
const u8* GetDmxInput() { return g_DmxInputFrame; }

void PublishDmxOutput() {
  std::memcpy(HardwareBlock.dmxOutput, GetDmxOutputFrame(), kDmxOutputBytes);
  if (g_PanelLinkRun.startupDelay == 0) HardwareBlock.newFrame = 1;
}

void ClearDmxFrames() {
  std::memset(g_DmxInputFrame, 0, sizeof g_DmxInputFrame);
  std::memset(GetDmxOutputFrame(), 0, kDmxOutputFrameSize);
}

void ResetPanelLinkState() {
  // The rings hold atomics and can't be assigned like the records below, so their positions are
  // reset one by one.
  ResetPanelLink();
  PanelState = PanelStateRecord{};
  PanelLcd = PanelLcdImage{};
  ResetPanelLeds();
  g_PanelLinkRun = PanelLinkRunState{};
  HardwareBlock = HardwareBlockRecord{};
  ClearDmxFrames();
}

// Example: 01 63 80 01 01 arrives. The first 01 only sets pendingStart, 63 opens the frame with
// length 2, 80 is appended, the next 01 waits and its double is stored as data, leaving 01 63 80
// 01 with length 4. The buffer must hold at least two bytes.
bool AssembleFrameByte(u8 byte, u8* frame, u16 capacity, u16& length, u8& pendingStart) {
  // A lone start opens a new frame even if the old one was unfinished, which is how the receiver
  // gets back in step after lost bytes.
  if (pendingStart && byte != kPanelFrameStart) {
    pendingStart = 0;
    frame[0] = kPanelFrameStart;
    frame[1] = byte;
    length = 2;
    return true;
  }
  if (byte == kPanelFrameStart && !pendingStart) {
    pendingStart = 1;
    return false;
  }
  pendingStart = 0;                                     // a doubled 0x01 is a data byte
  if (length == 0 || length >= capacity) return false;  // outside a frame, or full
  frame[length++] = byte;
  return true;
}

}  // namespace zn
