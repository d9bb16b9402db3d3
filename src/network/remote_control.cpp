/*
 * Lets a remote device operate this console and see its screens over the console network.
 * HandleRemotePacket turns a command into input events or a master move, or notes a mirror
 * request, and both paths store the sender's node in g_Remote. MirrorTick later builds the images
 * and sends them to those nodes in pieces, so a reply never leaves from the receiving path itself.
 * The builders use static buffers and must not run on two threads at once.
 */
#include "network/remote_control.h"

#include <cstring>

#include "ui/console_calls.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "ui/text_screen.h"
#include "engine/masters.h"
#include "network/console_net.h"
#include "network/transport.h"

namespace zn {

RemoteControlStateRecord g_Remote;

namespace {

constexpr u16 kCommandKey = 0;
constexpr u16 kCommandCharacter = 1;
constexpr u16 kCommandClick = 2;
constexpr u16 kCommandFader = 3;
constexpr u16 kCommandPointer = 4;
constexpr u8 kPocketPcInControl = 2;
constexpr u8 kAvailableMonitorCount = 2;
// Both images start with 2880 characters and then 2880 attributes, so the fields after the text
// begin at 5760.
constexpr std::size_t kTextBytes = 80 * 36;
static_assert(kTextBytes <= kTextCells);
// Remote image fields.
constexpr std::size_t kImageKeyLeds = 5760;
constexpr std::size_t kImageMasterLeds = 5768;
constexpr std::size_t kImageMasterCount = 5780;
constexpr std::size_t kImagePage = 5782;
constexpr std::size_t kImageMasterLevels = 5952;

// Commands are taken in control or outside a session; a slave merely holding control and both
// following states refuse them.
bool AcceptsRemote() {
  const u8 state = RoleState();
  return state == kStateSlaveControl || state == kStateMaster || state == kStateOffline;
}

// A key is posted whatever the remote control state is; all other commands need state 2.
void ActOnCommand(u16 command, u16 first, u16 second) {
  if (command == kCommandKey) {
    // Bit 8 of the first word adds 0x80 to the value: first 0x0105 and second 1 post hot spot 5
    // with value 0x81.
    const u8 value = static_cast<u8>(second + ((first >> 8) & 1 ? 0x80 : 0));
    PostEvent(InputQueue, static_cast<u16>(kPocketPcHotSpotBase + (first & 0xFF)), value);
    return;
  }
  if (RemoteControlState() != kPocketPcInControl) return;
  switch (command) {
    case kCommandCharacter:
      // A code past 255 has no event value: it would arrive as another character.
      if (first > 255) return;
      PostEvent(InputQueue, kRemoteInputMark | (first >= 32 ? kPcCharEvent : kPcControlEvent),
                static_cast<u8>(first));
      return;
    case kCommandClick:
      // The position is queued before the press and release, so the button acts at the clicked
      // cell.
      PostEvent(InputQueue, kRemoteInputMark | kMouseColumnEvent, static_cast<u8>(first));
      PostEvent(InputQueue, kRemoteInputMark | kMouseRowEvent, static_cast<u8>(second));
      PostEvent(InputQueue, kRemoteInputMark | kMouseButtonEvent, 1);
      PostEvent(InputQueue, kRemoteInputMark | kMouseButtonEvent, 0);
      return;
    case kCommandFader: {
      const u8 master = static_cast<u8>(first);
      if (master >= MasterCount()) return;
      // The fader is moved by a difference: a target level of 128 with the fader at 100 nudges it
      // by 28.
      const i16 difference = static_cast<i16>(PercentToLevel(second & 0xFF) - MasterFaderValue(master));
      NudgeMaster(master, difference);
      return;
    }
    case kCommandPointer:
      PostEvent(InputQueue, kRemoteInputMark | WheelEvent(kWheelTrackballX), static_cast<u8>(first));
      PostEvent(InputQueue, kRemoteInputMark | WheelEvent(kWheelTrackballY), static_cast<u8>(second));
      return;
    default:
      return;
  }
}

void HandleRemoteCommand(const u8* packet, std::size_t length) {
  // The length is checked before any payload word is read. An accepted command makes its sender
  // the receiver of the remote image, even if ActOnCommand ignored it.
  if (length < kRemoteCommandSize || !AcceptsRemote()) return;
  const u8* p = packet + kPacketPayloadOffset;
  ActOnCommand(LoadLE16(p), LoadLE16(p + 2), LoadLE16(p + 4));
  g_Remote.remoteActive = true;
  std::memcpy(g_Remote.remoteNode, packet + kPacketNodeOffset, kIpxNodeSize);
}

void HandleMirrorRequest(const u8* packet, std::size_t length) {
  if (length < kPacketPayloadOffset + 1) return;
  const u8 monitor = packet[kPacketPayloadOffset];
  // A monitor number other than 0 or 1 is answered with monitor 0.
  g_Remote.mirrorMonitor = monitor < kAvailableMonitorCount ? monitor : 0;
  std::memcpy(g_Remote.mirrorNode, packet + kPacketNodeOffset, kIpxNodeSize);
  // Each request restarts the countdown, so a device has to repeat it to keep receiving. Only one
  // node is kept, and a new requester replaces the last.
  g_Remote.mirrorCountdown = kMirrorRequestTicks;
}

// An image in pieces of 500 bytes from offset 0 until all of it is covered.
void SendImage(u16 kind, const u8* node, const u8* image, std::size_t size) {
  for (std::size_t at = 0; at < size; at += kMirrorPieceData) {
    const std::size_t n = size - at < kMirrorPieceData ? size - at : kMirrorPieceData;
    u8* p = BeginControlPacket(kind, kMirrorSubPiece);
    u8* piece = p + kPacketPayloadOffset;
    // Every packet has the full length, and the zeros pad a short last piece. An image of 1200
    // bytes goes out as offsets 0, 500 and 1000 with lengths 500, 500 and 200.
    std::memset(piece, 0, kMirrorPiecePayload);
    StoreLE32(piece, static_cast<u32>(at));
    StoreLE32(piece + 4, static_cast<u32>(n));
    std::memcpy(piece + 8, image + at, n);
    SendIpx(kIpxControlSocket, node, kPacketPayloadOffset + kMirrorPiecePayload);
  }
}

// The first 36 rows of a text screen: its characters, then its attributes.
void CopyScreenRows(u8 screen, u8* out) {
  static u8 chars[kTextCells];
  static u8 attrs[kTextCells];
  CopyTextScreen(screen, chars, attrs);
  std::memcpy(out, chars, kTextBytes);
  std::memcpy(out + kTextBytes, attrs, kTextBytes);
}

u8 LedBits(u8 led) { return static_cast<u8>(GetKeyLed(led) & 3); }

// Packs up to four LEDs into one byte, the first in the lowest bits: states 1, 0, 2, 3 give 0xE1.
// It only sets bits, so the byte must be zero beforehand.
void PackLeds(u8* out, const u8* leds, u8 count) {
  for (u8 i = 0; i < count; ++i) out[0] = static_cast<u8>(out[0] | LedBits(leds[i]) << (2 * i));
}

}  // namespace

void HandleRemotePacket(const u8* packet, std::size_t length) {
  // The header fields are read only once the packet is known to reach the payload.
  if (length < kPacketPayloadOffset) return;
  if (LoadLE16(packet + kPacketSubOffset) != kMirrorSubRequest) return;
  if (LoadLE16(packet + kPacketKindOffset) == kKindRemote) {
    HandleRemoteCommand(packet, length);
  } else {
    // Any kind other than kKindRemote is taken as a mirror request, so the caller has to pass only
    // these two kinds.
    HandleMirrorRequest(packet, length);
  }
}

void BuildRemoteImage(u8* image) {
  // The LED bits below are combined into the bytes with OR, so they need a cleared image.
  std::memset(image, 0, kRemoteImageSize);
  const u8 assignment = MonitorAssignment();
  // Monitor slot 0 shows the text screen whose own slot holds the console screen.
  const u8 screen = assignment < kTextScreenCount ? assignment : 0;
  CopyScreenRows(screen, image);
  u8* leds = image + kImageKeyLeds;
  // Four LEDs per byte: LED 5 goes to bits 2-3 of byte 1.
  for (u8 n = 0; n < 12; ++n) leds[n / 4] = static_cast<u8>(leds[n / 4] | LedBits(n) << (2 * (n % 4)));
  // LEDs 12 and 13 sit in the upper half of this byte; the lower half stays zero.
  leds[3] = static_cast<u8>(LedBits(12) << 4 | LedBits(13) << 6);
  static constexpr u8 kByte4[4] = {14, 15, 16, 18};
  static constexpr u8 kByte5[4] = {19, 22, 23, 24};
  static constexpr u8 kByte6[3] = {25, 26, 28};
  PackLeds(leds + 4, kByte4, 4);
  PackLeds(leds + 5, kByte5, 4);
  PackLeds(leds + 6, kByte6, 3);
  // The LED field from 5768 has 12 bytes before the count at 5780, which is room for 48 masters.
  const u8 masters = MasterCount() <= 48 ? MasterCount() : 48;
  for (u8 m = 0; m < masters; ++m) {
    u8& b = image[kImageMasterLeds + m / 4];
    b = static_cast<u8>(b | LedBits(static_cast<u8>(kMasterKeyLedBase + m)) << (2 * (m % 4)));
    image[kImageMasterLevels + m] = MasterFaderValue(m);
  }
  image[kImageMasterCount] = masters;
  StoreLE16(image + kImagePage, GetCurrentPage());
}

void BuildMonitorImage(u8 monitor, u8* image) {
  std::memset(image, 0, kMonitorImageSize);
  const u8 screen = monitor < kTextScreenCount ? monitor : 0;
  CopyScreenRows(screen, image);
  // Keeps the requested number, even when the text shown is that of screen 0.
  image[2 * kTextBytes] = monitor;
}

void MirrorTick() {
  if (!g_Transport.started) return;
  // The parity flips on every tick, so the remote image goes out at most on every second one.
  g_Remote.tickParity ^= 1;
  if (g_Remote.tickParity == 0 && g_Remote.remoteActive &&
      RemoteControlState() == kPocketPcInControl) {
    static u8 image[kRemoteImageSize];
    BuildRemoteImage(image);
    SendImage(kKindRemote, g_Remote.remoteNode, image, kRemoteImageSize);
  }
  // Sending on odd counts halves the rate: a countdown of 5 sends at 5, 3 and 1, then stops at 0.
  if ((g_Remote.mirrorCountdown & 1) != 0) {
    static u8 image[kMonitorImageSize];
    BuildMonitorImage(g_Remote.mirrorMonitor, image);
    SendImage(kKindMonitorMirror, g_Remote.mirrorNode, image, kMonitorImageSize);
  }
  if (g_Remote.mirrorCountdown > 0) --g_Remote.mirrorCountdown;
}

}  // namespace zn
