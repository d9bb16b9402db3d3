// DMX output over the network: each of the first two universes of the DMX frame goes out
// as an Art-Net ArtDmx packet, as an IPX DMX packet of the console network, or not at all,
// by a universe byte of this console's session member.
//
// Universe byte: bits 0-3 the universe number, bit 4 off, bits 5-7 the protocol (000 the
// console network, 001 Art-Net, anything else nothing; 255 unassigned).
#pragma once

#include <cstddef>

#include "platform/bytes.h"

namespace zn {

inline constexpr std::size_t kUniverseSize = 512;
inline constexpr u8 kUniverseCopies = 16;
inline constexpr u8 kUniverseOff = 0x10;
inline constexpr u8 kUniverseUnassigned = 255;
inline constexpr u8 kProtocolIpx = 0;
inline constexpr u8 kProtocolArtNet = 1;
inline constexpr u8 UniverseProtocol(u8 universeByte) { return universeByte >> 5; }
inline constexpr u8 UniverseNumber(u8 universeByte) { return universeByte & 0x0F; }

// ArtDmx, the standard layout.
inline constexpr std::size_t kArtDmxSize = 530;
inline constexpr std::size_t kArtDmxLevelsOffset = 18;
// The console network's DMX packet: the IpxPacket head, 512 levels, end word 248.
inline constexpr std::size_t kIpxDmxSize = 534;
inline constexpr u16 kIpxKindDmx = 22;

struct DmxSendState {
  u8 lastSent[kUniverseCopies][kUniverseSize] = {};
  u8 refreshIndex = 0;
  u8 sequence = 0;  // shared by every ArtDmx packet
};
extern DmxSendState g_DmxSend;

// Every universe goes out at the next call after a network start.
void ClearLastSentUniverses();
// Output universes 0..count-1 of the frame (512 bytes each): those that are on and
// changed since they were last sent, plus the refresh universe, which then advances.
void SendChangedUniverses(const u8* frame, u8 count, const u8* universeBytes);
// One universe by its byte's protocol; false when not sent.
bool SendDmxUniverse(const u8* levels, u8 universeByte);

}  // namespace zn
