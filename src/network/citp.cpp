/*
 * Builds and parses CITP messages and keeps one TCP link up from a once-a-second call.
 * HandleCitpDatagram fills the capture list; CitpSecond ages it and, while the link is closed,
 * calls ConnectVisualizer for the capture at the chosen address. HandleCitpStream joins received
 * bytes into whole messages for ActOnMessage, and SendCitpSelection reports changes the other way.
 * Both directions update g_Citp.lastSelection, the state both ends are taken to share, so a
 * received selection is not echoed back. ResetCitp clears all of this state, so it belongs before
 * the other calls.
 */
#include "network/citp.h"

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/fixture_patch.h"
#include "engine/editor.h"
#include "engine/visualiser_levels.h"
#include "network/artnet.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"

namespace zn {

CitpState g_Citp;

namespace {

constexpr char kMakerName[] = "ZN-Gleam";
constexpr char kModelName[] = "KORVO_ZEL  ";
constexpr u8 kCaptureAge = 3;
// Message sizes: what each message needs before its counted part.
constexpr std::size_t kSeleHead = kCitpMessageHead + 4;  // complete, reserved, u16 count
constexpr std::size_t kDeSeHead = kCitpMessageHead + 2;  // u16 count
constexpr std::size_t kChBkHead = kCitpMessageHead + 6;  // blind, universe, first, count
constexpr std::size_t kPLocHead = kCitpMessageHead + 2;  // u16 listening port

bool Is(const u8* p, const char* four) { return std::memcmp(p, four, 4) == 0; }

void WriteHeader(u8* out, const char* layer, const char* message, std::size_t total) {
  std::memcpy(out, "CITP", 4);
  out[4] = 1;
  out[5] = 0;
  StoreLE16(out + 6, 0);
  StoreLE32(out + 8, static_cast<u32>(total));
  StoreLE16(out + 12, 1);
  StoreLE16(out + 14, 1);
  std::memcpy(out + 16, layer, 4);
  std::memcpy(out + 20, message, 4);
}

bool SendText(const char* layer, const char* message, const char* text) {
  // The extra byte sends the terminating zero, which ends the string for the receiver.
  return SendCitp(layer, message, reinterpret_cast<const u8*>(text), std::strlen(text) + 1, true);
}

// The universe the console's DMX leaves on: the first Art-Net universe of the first
// member that is on; none (false) when there is none.
bool FirstArtNetUniverse(u8& universe) {
  if (SessionCount() == 0) return false;
  for (u8 slot = 0; slot < 2; ++slot) {
    const u8 b = Load8(MemberOffset(0) + kMemberUniverses + slot);
    if (b == kUniverseUnassigned || UniverseProtocol(b) != kProtocolArtNet) continue;
    if ((b & kUniverseOff) != 0) continue;
    universe = UniverseNumber(b);
    return true;
  }
  return false;
}

// Lists of ids, in item order, at most 256 to a message.
void SendIdList(const char* message, const u8* now, const u8* before, u32 first, u32 count,
                bool wanted, u16 idBase) {
  u8 data[4 + 2 * kMaxIdsPerMessage];
  // The count is the last word of either head: at offset 2 for Sele, behind the complete flag and
  // a reserved byte, and at offset 0 for DeSe.
  const std::size_t head = Is(reinterpret_cast<const u8*>(message), "Sele") ? 4 : 2;
  u16 n = 0;
  auto flush = [&] {
    if (n == 0) return;
    std::memset(data, 0, head);
    StoreLE16(data + head - 2, n);
    SendCitp("FSEL", message, data, head + 2u * n, true);
    n = 0;
  };
  for (u32 i = 0; i < count; ++i) {
    const bool selected = now[first + i] != 0;
    const bool was = before[first + i] != 0;
    // Keeps only items that changed in the wanted direction, so one map comparison serves both the
    // DeSe and the Sele pass.
    if (selected == was || selected != wanted) continue;
    const u32 id = idBase + i;
    if (id == 0 || id > 0xFFFF) continue;
    StoreLE16(data + head + 2u * n, static_cast<u16>(id));
    // A full message goes out at once, which keeps data within its 256 ids; the flush after the
    // loop sends the remainder, or nothing if n is 0.
    if (++n == kMaxIdsPerMessage) flush();
  }
  flush();
}

// Clears the remembered map together with the console's selection; otherwise the next
// SendCitpSelection would report the visualiser's own change back to it.
void ClearSelectionEverywhere() {
  std::memset(g_Citp.lastSelection, 0, sizeof g_Citp.lastSelection);
  const u32 channels = ChannelCount();
  if (channels > 0) DeselectChannels(1, static_cast<u16>(channels));
  if (FixturePatchInfo.fixtureCount > 0) {
    DeselectFixtures(1, static_cast<u16>(FixturePatchInfo.fixtureCount));
  }
}

void SelectItem(u16 item, bool select) {
  const u32 channels = ChannelCount();
  if (item == 0) return;
  if (item <= kMaxChannels) {
    g_Citp.lastSelection[item - 1] = select ? 1 : 0;
    if (select) {
      SelectChannels(item, item);
    } else {
      DeselectChannels(item, item);
    }
    return;
  }
  // Item numbers leave room for kMaxChannels channels, but lastSelection is packed behind the
  // channels really present. With 100 channels, the item for fixture index 2 marks entry 102 and
  // selects fixture number 3.
  const u16 fixture = static_cast<u16>(item - kMaxChannels - 1);
  g_Citp.lastSelection[channels + fixture] = select ? 1 : 0;
  if (select) {
    SelectFixtures(static_cast<u16>(fixture + 1), static_cast<u16>(fixture + 1));
  } else {
    DeselectFixtures(static_cast<u16>(fixture + 1), static_cast<u16>(fixture + 1));
  }
}

// One whole message of the link, its size already checked against the bytes present;
// false when its counted part claims more than the message holds.
bool ActOnMessage(const u8* m, std::size_t size) {
  const u8* layer = m + 16;
  const u8* type = m + 20;
  if (Is(layer, "FSEL") && Is(type, "Sele")) {
    if (size < kSeleHead) return false;
    const u16 count = LoadLE16(m + kCitpMessageHead + 2);
    if (kSeleHead + 2u * count > size) return false;
    // A nonzero complete flag makes the list replace the selection; with zero the ids are added to
    // it.
    if (m[kCitpMessageHead] != 0) ClearSelectionEverywhere();
    // An unknown id becomes item 0, which SelectItem ignores, so the rest of the list still
    // counts.
    for (u16 i = 0; i < count; ++i) SelectItem(FindNetItem(LoadLE16(m + kSeleHead + 2u * i)), true);
    return true;
  }
  if (Is(layer, "FSEL") && Is(type, "DeSe")) {
    if (size < kDeSeHead) return false;
    const u16 count = LoadLE16(m + kCitpMessageHead);
    if (kDeSeHead + 2u * count > size) return false;
    // An empty DeSe means deselect everything, the same form SendCitpSelection uses when nothing
    // is selected.
    if (count == 0) {
      ClearSelectionEverywhere();
      return true;
    }
    for (u16 i = 0; i < count; ++i) {
      SelectItem(FindNetItem(LoadLE16(m + kDeSeHead + 2u * i)), false);
    }
    return true;
  }
  if (Is(layer, "SDMX") && Is(type, "ChBk")) {
    if (size < kChBkHead) return false;
    const u8 universe = m[kCitpMessageHead + 1];
    const u16 first = LoadLE16(m + kCitpMessageHead + 2);
    const u16 count = LoadLE16(m + kCitpMessageHead + 4);
    if (kChBkHead + static_cast<std::size_t>(count) > size) return false;
    // Two lines of 512 outputs: anything else names no output of this console.
    if (universe > 1) return true;
    // Universe 1 with first 10 gives output 522, counted from 0.
    const u32 start = universe * 512u + first;
    if (start >= kVisualiserOutputs) return true;
    StoreVisualiserLevels(start, count, m + kChBkHead);
    return true;
  }
  // Messages of other kinds are skipped as handled, because false would make HandleCitpStream drop
  // the bytes it holds.
  return true;
}

// A copy of a zero-terminated string that ends inside [p, end); false when it does not.
bool TakeString(const u8*& p, const u8* end, const char*& text) {
  // The text points into the packet itself and lasts no longer than those bytes; p moves just past
  // the zero, ready for the next string.
  const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
  if (zero == nullptr) return false;
  text = reinterpret_cast<const char*>(p);
  p = static_cast<const u8*>(zero) + 1;
  return true;
}

}  // namespace

void ResetCitp() {
  CloseVisualizerLink();
  g_Citp = CitpState{};
}

bool SendCitp(const char* layer, const char* message, const u8* data, std::size_t length,
              bool overTcp) {
  const std::size_t total = kCitpMessageHead + length;
  if (total > kMaxDatagram) return false;
  u8* out = overTcp ? TransmitBuffer : UdpPayload();
  WriteHeader(out, layer, message, total);
  if (length > 0) std::memmove(out + kCitpMessageHead, data, length);
  if (overTcp) return SendTcp(0, total);
  return SendUdp(kUdpCitpSlot, g_Transport.udpDestination[kUdpCitpSlot], total);
}

// Dropping the held bytes matters as much as closing the socket: half a message from the old link
// would otherwise be joined to the first bytes of the next one.
void CloseVisualizerLink() {
  CloseTcpSocket(0);
  g_Citp.linkState = kLinkClosed;
  g_Citp.tcpLength = 0;
}

u8 ConnectVisualizer(u16 port, u32 address) {
  CloseVisualizerLink();
  u8 universe = 0;
  // With no Art-Net universe to announce no link is made, and the state returned is the closed one
  // just set.
  if (!FirstArtNetUniverse(universe)) return g_Citp.linkState;
  if (!ConnectTcp(0, port, address)) return g_Citp.linkState;
  const u32 own = g_Transport.ownIpAddress;
  char text[64];
  std::snprintf(text, sizeof text, "%s (%u.%u.%u.%u)", kModelName, (own >> 24) & 0xFF,
                (own >> 16) & 0xFF, (own >> 8) & 0xFF, own & 0xFF);
  SendText("PINF", "PNam", text);
  SendText("SDMX", "EnId", kMakerName);
  // Net 2 and universe 3 give "ArtNet/2/3/1".
  std::snprintf(text, sizeof text, "ArtNet/%u/%u/1", g_Transport.netNumber, universe);
  SendText("SDMX", "SXSr", text);
  // The visualiser knows nothing of the selection yet: all of it goes at the next tick.
  std::memset(g_Citp.lastSelection, 0, sizeof g_Citp.lastSelection);
  g_Citp.linkState = kLinkConnected;
  PostStatusRedraw();
  return g_Citp.linkState;
}

void SendCitpSelection() {
  if (g_Citp.linkState != kLinkConnected) return;
  const u32 channels = ChannelCount();
  const u32 size = SelectionMapSize();
  // Guards the local map and the comparison, both of which are sized by lastSelection.
  if (size > sizeof g_Citp.lastSelection) return;
  u8 map[sizeof g_Citp.lastSelection];
  MapSelectedOutputs(map);
  if (std::memcmp(map, g_Citp.lastSelection, size) == 0) return;
  if (std::memchr(map, 1, size) == nullptr) {
    const u8 none[2] = {0, 0};
    SendCitp("FSEL", "DeSe", none, sizeof none, true);
  } else {
    const u32 fixtures = size - channels;
    // Fixture ids follow directly after the channels, the numbering FindNetItem undoes: with 100
    // channels the first fixture is id 101.
    const u16 fixtureBase = static_cast<u16>(channels + 1);
    SendIdList("DeSe", map, g_Citp.lastSelection, 0, channels, false, 1);
    SendIdList("DeSe", map, g_Citp.lastSelection, channels, fixtures, false, fixtureBase);
    SendIdList("Sele", map, g_Citp.lastSelection, 0, channels, true, 1);
    SendIdList("Sele", map, g_Citp.lastSelection, channels, fixtures, true, fixtureBase);
  }
  // This map is the new baseline, so the next tick compares against it.
  std::memcpy(g_Citp.lastSelection, map, size);
}

void CitpSecond() {
  static constexpr char kAnnouncement[] = "\0\0LightingConsole\0ZN-Gleam\0Running\0";
  // The port word 0, three strings, one more zero (the literal's own terminator).
  SendCitp("PINF", "PLoc", reinterpret_cast<const u8*>(kAnnouncement), sizeof kAnnouncement,
           false);
  for (u8 i = 0; i < g_Citp.captureCount; ++i) {
    CaptureEntry& c = g_Citp.captures[i];
    // The test for 0 keeps the age from wrapping to 255, and the redraw comes once, when the age
    // reaches 0. The entry keeps its place and is revived by a new announcement.
    if (c.age > 0 && --c.age == 0) PostStatusRedraw();
  }
  if (g_Citp.linkState != kLinkClosed) return;
  const u32 wanted = Load32(kCaptureAddressOffset);
  if (wanted == 0) return;
  for (u8 i = 0; i < g_Citp.captureCount; ++i) {
    const CaptureEntry& c = g_Citp.captures[i];
    // An expired capture is not tried; one still being heard is tried again each second until the
    // link stands, with the port it last announced.
    if (c.address == wanted && c.age > 0) {
      ConnectVisualizer(c.port, c.address);
      return;
    }
  }
}

void HandleCitpDatagram(const u8* data, std::size_t length, u32 sender) {
  if (length < kPLocHead || !Is(data, "CITP")) return;
  const std::size_t size = LoadLE32(data + 8);
  // The message may be shorter than the datagram but not longer; parsing stops at the message's
  // own size.
  if (size < kPLocHead || size > length) return;
  if (!Is(data + 16, "PINF") || !Is(data + 20, "PLoc")) return;
  const u8* end = data + size;
  const u8* p = data + kPLocHead;
  const char* type = nullptr;
  const char* name = nullptr;
  if (!TakeString(p, end, type) || !TakeString(p, end, name)) return;
  // This also passes over announcements like the console's own, whose type is "LightingConsole".
  if (std::strcmp(type, "Visualizer") != 0) return;
  CaptureEntry* entry = nullptr;
  for (u8 i = 0; i < g_Citp.captureCount && entry == nullptr; ++i) {
    // The sender's address identifies a capture, so a repeated announcement renews its entry
    // instead of adding another.
    if (g_Citp.captures[i].address == sender) entry = &g_Citp.captures[i];
  }
  if (entry == nullptr) {
    if (g_Citp.captureCount >= kMaxCaptures) return;
    entry = &g_Citp.captures[g_Citp.captureCount++];
    *entry = CaptureEntry{};
    entry->address = sender;
  }
  entry->age = kCaptureAge;
  CopyPacketName(entry->name, reinterpret_cast<const u8*>(name), std::strlen(name));
  entry->port = LoadLE16(data + kCitpMessageHead);
  PostStatusRedraw();
}

void HandleCitpStream(const u8* data, std::size_t length) {
  if (length == 0) {
    CloseVisualizerLink();
    PostStatusRedraw();
    return;
  }
  // Subtracting from the buffer size cannot wrap, since tcpLength never exceeds it. When the bytes
  // do not fit, both they and the held part are dropped.
  if (length > kCitpTcpBufferSize - g_Citp.tcpLength) {
    g_Citp.tcpLength = 0;
    return;
  }
  std::memcpy(g_Citp.tcpBuffer + g_Citp.tcpLength, data, length);
  g_Citp.tcpLength = static_cast<u16>(g_Citp.tcpLength + length);
  std::size_t at = 0;
  const std::size_t held = g_Citp.tcpLength;
  while (held - at >= kCitpMessageHead) {
    const u8* m = g_Citp.tcpBuffer + at;
    const std::size_t size = LoadLE32(m + 8) & 0xFFFF;
    // A message start without its mark, or a size that cannot hold its own head or could
    // never fit the buffer, leaves nothing to resynchronise on: everything is dropped.
    if (!Is(m, "CITP") || size < kCitpMessageHead || size > kCitpTcpBufferSize) {
      g_Citp.tcpLength = 0;
      return;
    }
    // An incomplete message waits for more bytes. With 100 bytes held and messages of 60 and 50,
    // the first is acted on and the other 40 bytes move to the front until 10 more arrive.
    if (size > held - at) break;
    if (!ActOnMessage(m, size)) {
      g_Citp.tcpLength = 0;
      return;
    }
    at += size;
  }
  const std::size_t rest = held - at;
  if (at > 0 && rest > 0) std::memmove(g_Citp.tcpBuffer, g_Citp.tcpBuffer + at, rest);
  g_Citp.tcpLength = static_cast<u16>(rest);
}

u16 FindNetItem(u16 id) {
  const u32 channels = ChannelCount();
  if (id == 0) return 0;
  if (id <= channels) return id;
  // Cannot go below zero, as ids up to channels have already returned. With 100 channels, id 103
  // is fixture index 2.
  const u32 fixture = id - channels - 1u;
  if (fixture >= FixturePatchInfo.fixtureCount) return 0;
  return static_cast<u16>(kMaxChannels + 1 + fixture);
}

}  // namespace zn
