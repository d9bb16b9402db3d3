/*
 * Sends DMX universes as UDP or IPX packets and saves traffic by skipping levels that equal the
 * copy last sent. SendChangedUniverses picks the universes, SendDmxUniverse chooses a packet
 * builder from the protocol bits, and g_DmxSend carries the copies, the refresh turn and the
 * sequence from call to call.
 */
#include "network/artnet.h"

#include <cstring>

#include "network/transport.h"

namespace zn {

DmxSendState g_DmxSend;

namespace {

bool SendArtDmx(const u8* levels, u8 universeByte) {
  u8* p = UdpPayload();
  std::memcpy(p, "Art-Net", 8);
  StoreLE16(p + 8, 0x5000);
  p[10] = 0;
  p[11] = 14;
  p[12] = g_DmxSend.sequence++;
  p[13] = 0;
  // The net number fills the high four bits: universe 3 on net 2 gives 3 + 32 = 35.
  p[14] = static_cast<u8>(UniverseNumber(universeByte) + 16 * g_Transport.netNumber);
  p[15] = 0;
  p[16] = 0x02;
  p[17] = 0x00;
  std::memcpy(p + kArtDmxLevelsOffset, levels, kUniverseSize);
  return SendUdp(kUdpArtNetSlot, g_Transport.broadcastAddress, kArtDmxSize);
}

bool SendIpxDmx(const u8* levels, u8 universeByte) {
  u8* p = IpxPacketPlace();
  // The length goes high byte first, 0x0200 = 512, unlike the opcode above.
  std::memset(p, 0, 20);
  StoreLE16(p + 16, kIpxKindDmx);
  StoreLE16(p + 18, static_cast<u16>(UniverseNumber(universeByte) + 1));
  std::memcpy(p + 20, levels, kUniverseSize);
  StoreLE16(p + 532, 248);
  return SendIpx(kIpxDmxSocket, kEveryNode, kIpxDmxSize);
}

}  // namespace

void ClearLastSentUniverses() { std::memset(g_DmxSend.lastSent, 0, sizeof g_DmxSend.lastSent); }

bool SendDmxUniverse(const u8* levels, u8 universeByte) {
  switch (UniverseProtocol(universeByte)) {
    case kProtocolArtNet:
      return SendArtDmx(levels, universeByte);
    case kProtocolIpx:
      return SendIpxDmx(levels, universeByte);
    default:
      return false;
  }
}

void SendChangedUniverses(const u8* frame, u8 count, const u8* universeBytes) {
  if (count > kUniverseCopies) count = kUniverseCopies;
  for (u8 i = 0; i < count; ++i) {
    const u8 universeByte = universeBytes[i];
    if ((universeByte & kUniverseOff) != 0) continue;
    const u8* levels = frame + static_cast<std::size_t>(i) * kUniverseSize;
    // The universe whose turn it is skips the comparison, so a receiver that missed a packet still
    // gets unchanged levels again.
    if (i != g_DmxSend.refreshIndex &&
        std::memcmp(levels, g_DmxSend.lastSent[i], kUniverseSize) == 0) {
      continue;
    }
    std::memcpy(g_DmxSend.lastSent[i], levels, kUniverseSize);
    // A failed send is not repeated here: the universe goes again at its refresh turn.
    SendDmxUniverse(levels, universeByte);
  }
  // The turn moves on even past a universe that is off, and returns to 0 if count has shrunk below
  // it.
  if (count > 0 && ++g_DmxSend.refreshIndex >= count) g_DmxSend.refreshIndex = 0;
}

}  // namespace zn
