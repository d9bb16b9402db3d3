// The console side of the front-panel link.
//
// The panel talks to the console through two byte rings, as panel hardware would:
//
//   console to panel  2,000 bytes; one writer and one reader, both on the console thread
//                     (the panel side is served from the decoder's pass).
//   panel to console  1,000 cells {u8 status, u8 byte}; writers on two threads (the panel
//                     window's controls on the window thread, the panel side's answers on
//                     the console thread), serialised by one lock held for a whole frame;
//                     the console thread is the only reader. A status with any of bits
//                     1-4 set marks a line error.
//
// Both rings keep their positions as byte offsets in atomics: a writer stores its bytes
// before it publishes the new write position (release), a reader takes the position
// (acquire) before it reads, and publishes its read position only after the bytes are read.
//
// A frame is the byte 0x01, a kind letter, then data in which every byte 0x01 is sent twice
// (in both directions and for every kind). A receiver reads 0x01 0x01 as the data byte 0x01
// and 0x01 x (x not 0x01) as the start of a new frame of kind x.
//
//   to panel   'C' keep-alive; 'D' 320 LCD characters and 40 bytes of inverse bits;
//              'S' 24 LED bytes (below); 'E' status request; 'V' version request;
//              'O' "continue the last show?"
//   to console 'c' a control change (A, B; A and four bytes of time for time code);
//              'e' 81 status bytes; 'v' 8 characters "1.00-M%u"; 'o' continue; 'r' fresh
//
// Control frame byte A: bit 7 an analog input A & 0x7F (0-4 X1 X2 SX SM GM, 5-7 BASS MEDIU
// TREBL, 8 and up master fader (A & 0x7F) - 8), B the value; bit 5 a key, code
// (B & 0xE0) | (A & 0x1F), B bit 1 pressed (0-97 console keys, 98-145 the flash keys of
// masters 0-47); bit 4 encoder A & 0x0F (0-4 encoders, 5 and 6 trackball, 7 level wheel),
// B a signed delta; bit 3 time code, rate kind A & 3, then the u32 packed time (LE).
//
// Status frame data: 8 analog values, 48 master faders, 13 bytes key bits (keys 0-103),
// 6 bytes flash bits (masters 0-47), u32 packed time code, time code rate, one spare byte.
#pragma once

#include <atomic>
#include <mutex>

#include "core/key_leds.h"
#include "engine/output.h"
#include "platform/bytes.h"

namespace zn {

// ---------------------------------------------------------------------------------------
// The rings.

inline constexpr u32 kPanelOutRingBytes = 2'000;
inline constexpr u32 kPanelInRingCells = 1'000;
inline constexpr int kPanelRingEmpty = -256;
inline constexpr u8 kPanelFrameStart = 0x01;
inline constexpr u8 kPanelLineErrorMask = 0x1e;

struct PanelLinkRings {
  // Console to panel.
  u8 out[kPanelOutRingBytes] = {};
  std::atomic<u16> outWrite{0};
  std::atomic<u16> outRead{0};
  // Panel to console, two bytes a cell; positions are byte offsets (always even).
  u8 in[2 * kPanelInRingCells] = {};
  std::atomic<u16> inWrite{0};
  std::atomic<u16> inRead{0};
  u8 flag = 0;
};
extern PanelLinkRings PanelLink;
// Held by each panel-to-console writer for one whole frame.
extern std::mutex g_PanelInputLock;

// Both rings empty, the flag 0.
void ResetPanelLink();

// Staging a console-to-panel frame: a frame that would reach the reader's position fails
// and stores nothing more; commit publishes it only when it is whole.
void BeginPanelFrame();
void PutPanelBytes(const u8* data, u32 count, bool escape);
bool CommitPanelFrame();
// One whole frame (the head 0x01, kind, then the data, escaped), tried a few times with
// the panel side served in between; false when it could not be sent.
bool SendPanelFrame(u8 kind, const u8* data, u32 count);

// The panel side's reading: the next console-to-panel byte, or -256 when empty.
int ReadPanelByte();
// The panel side's writing: appends {0, byte} cells as one frame under the writer lock,
// doubling a data byte 0x01 when escape is set. The whole run goes in or, when the ring has
// no room for all of it, nothing (false).
bool WritePanelBytes(const u8* data, u32 count, bool escape);
// Takes one byte of an escaped stream into a frame buffer, for both ends of the link: a
// lone 0x01 and the byte after it open a new frame (0x01, kind); a doubled 0x01 is a data
// byte 0x01; bytes outside a frame or beyond the buffer are dropped. True when the frame
// changed, so the caller looks at it again.
bool AssembleFrameByte(u8 byte, u8* frame, u16 capacity, u16& length, u8& pendingStart);
// A whole panel-to-console frame: the head unescaped, the data escaped, under one lock.
bool WritePanelFrame(u8 kind, const u8* data, u32 count);
// A cell with a status, as a line error of the hardware would give (tests, and a serial
// panel later).
bool WritePanelCell(u8 status, u8 byte);
// The console's reading: the byte, minus the status of a line error, or -256 when empty.
int ReadPanelInput();

// ---------------------------------------------------------------------------------------
// What the decoder learns of the panel.

inline constexpr u32 kAnalogInputs = 8;
inline constexpr u32 kPanelFaders = 48;
inline constexpr u32 kPanelKeyBitBytes = 13;
inline constexpr u32 kPanelFlashBitBytes = 6;
inline constexpr u32 kStatusFrameData = 81;
inline constexpr u8 kFirstFlashKeyCode = 98;
inline constexpr u8 kPanelKeyCodeEnd = kFirstFlashKeyCode + kPanelFaders;  // 146
inline constexpr u32 kPanelEncoders = 8;

struct PanelStateRecord {
  u8 analog[kAnalogInputs] = {};
  u8 faders[kPanelFaders] = {};
  u8 keyBits[kPanelKeyBitBytes] = {};
  u8 flashBits[kPanelFlashBitBytes] = {};
  char version[8] = {};
  u32 timeCode = 0;
  u8 timeCodeRate = 0;
};
extern PanelStateRecord PanelState;

// Keys below 98 from the key bits, 98 and up the flash key of master code - 98.
bool IsPanelKeyDown(u8 key);
// 0-7 the analog values, 8 and up the fader of master input - 8; null beyond the table.
u8* GetAnalogValuePtr(u8 input);
u32 GetPanelTimeCode();
u8 GetPanelTimeCodeType();

// ---------------------------------------------------------------------------------------
// The LCD: 8 lines of 40 characters and one inverse bit per character (bit 7 of byte 0 for
// character 0), written by the screens and sent in 'D' frames.

inline constexpr u32 kLcdChars = 320;
inline constexpr u32 kLcdInverseBytes = 40;
struct PanelLcdImage {
  u8 text[kLcdChars] = {};
  u8 inverse[kLcdInverseBytes] = {};
};
extern PanelLcdImage PanelLcd;
u8* GetLcdText();
u8* GetLcdInverse();
// Asks for a 'D' frame on the next decoder pass.
void MarkLcdChanged();

// ---------------------------------------------------------------------------------------
// The decoder and letter entry.

// Per-tick pollers run by GetEvent: decode the frames the panel side sent, send what the
// panel is owed, and take a new DMX input frame.
void DecodePanelMessages();
void HardwareTick();
// A key press from the panel: a letter in an open text entry line, else a key event.
void MultiTapEntry(u8 key);

inline constexpr u8 kKeepAlivePasses = 40;
inline constexpr u8 kKeyZeroHoldTicks = 40;
inline constexpr u32 kPanelFrameBuffer = 256;
inline constexpr u64 kMultiTapWindowUs = 1'000'000;

// The link's run state (console thread).
struct PanelLinkRunState {
  u8 keepAlive = kKeepAlivePasses;
  u8 lcdRequested = 0;
  u8 statusApply = 0;  // how the next status answer is applied: 1 with events, 0 without
  u16 staged = 0;      // write position of the frame being staged
  u8 frameGood = 0;
  u8 keyZeroHold = 0;  // counting down while key 0 is held, 0 idle
  u8 frame[kPanelFrameBuffer] = {};
  u16 frameLength = 0;  // 0: no frame open
  u8 pendingStart = 0;  // a byte 0x01 was read and its partner not yet
  u8 upperCase = 0;     // letter entry
  u8 lastTapKey = 0xff;
  u64 lastTapTime = 0;
  u8 startupDelay = 0;  // ticks before the hardware may send frames
  u32 droppedFrames = 0;
};
extern PanelLinkRunState g_PanelLinkRun;

// ---------------------------------------------------------------------------------------
// The HardwareBlock: what console hardware would share with the console. Nothing in this
// edition fills its DMX input or reads its output copy.
inline constexpr u32 kDmxInputSlots = 512;
inline constexpr u32 kDmxOutputBytes = kDmxOutputFrameSize;
inline constexpr u8 kHardwareStartupDelayTicks = 20;
struct HardwareBlockRecord {
  u16 startupWord = 0;
  char version[5] = {};
  u16 dmxInConvert = 0;
  u8 dmxInput[kDmxInputSlots] = {};
  u16 dmxInSlotCount = 0;
  u16 newInput = 0;
  u16 updateModes = 0;
  u8 dmxOutput[kDmxOutputBytes] = {};
  u16 newFrame = 0;
  u16 breakTime = 0;
  u16 markAfterBreak = 0;
};
extern HardwareBlockRecord HardwareBlock;
u16* GetStartupWordPtr();
u16 GetDmxInSlotCount();
// GetDmxInput (the console's copy of the last DMX input frame) and PublishDmxOutput (the
// hand-over of a built frame to the panel side) are declared with the output pipeline that
// calls them (engine/output.h) and defined here.
// Both DMX frames of the console cleared.
void ClearDmxFrames();

// ---------------------------------------------------------------------------------------
// The panel's own side, which the program supplies (frontend/panel_side.cpp).

// The start-up words the panel side answers with: fresh start, or continue
// with the restored show memory.
inline constexpr u16 kPanelAnswerFresh = 0x4444;
inline constexpr u16 kPanelAnswerContinue = 0x0000;

// The panel side's start-up decision (its answer to the console's open request): fresh when one of
// the working files "TEMP\wQteKorvoZel.mem", ".fix" or ".dev" is missing, or the snapshot
// is not exactly 4,194,310 bytes beginning with "3.34" and two zero bytes; otherwise the
// answer to "Continue last show?".
u16 PanelStartupAnswer();
// The panel side of the panel link, run on the console thread at every
// DecodePanelMessages pass and while the start-up waits for its answer: it blinks the
// LEDs, works out the levels shown, repeats a held arrow key and reads the console's
// frames.
void ServePanelLink();

// Program-start state of the link's console-side globals, the panel's LED image and the
// hooks (which start empty, as the hot spots' do).
void ResetPanelLinkState();

}  // namespace zn
