// Remote control and the screen mirrors, on ControlPackets of the control socket: a
// handheld remote (kind 1000) presses keys, types, clicks and moves master faders, and
// while it holds control gets a mirror of the console's main monitor and panel state;
// another console (kind 1300) asks for copies of one monitor.
//
// Remote command (kind 1000, sub 2), payload words little-endian: +0 command 0-4, +2 first
// argument, +4 second argument. Mirror piece (kind 1000 or 1300, sub 1), 508 bytes of
// payload: +0 u32 offset in the image, +4 u32 length (at most 500), +8 the 500 data bytes.
// Monitor mirror request (kind 1300, sub 2): payload byte 0 the monitor index.
//
// Trust: a remote is whoever sends commands; they act only while this console controls
// its session or is in none, commands beyond the key need the POCKETpc in control, and the
// key events remain gated by the configured remote kind where they are dispatched.
#pragma once

#include <cstddef>

#include "platform/bytes.h"
#include "platform/net_link.h"

namespace zn {

inline constexpr std::size_t kRemoteCommandSize = 26;  // the head and three words
inline constexpr std::size_t kMirrorPieceData = 500;
inline constexpr std::size_t kMirrorPiecePayload = 508;
inline constexpr std::size_t kRemoteImageSize = 6000;
inline constexpr std::size_t kMonitorImageSize = 5762;
inline constexpr u8 kMirrorRequestTicks = 60;
inline constexpr u16 kMirrorSubPiece = 1;
inline constexpr u16 kMirrorSubRequest = 2;

struct RemoteControlStateRecord {
  bool remoteActive = false;
  u8 remoteNode[kIpxNodeSize] = {};
  u8 mirrorNode[kIpxNodeSize] = {};
  u8 mirrorMonitor = 0;
  u8 mirrorCountdown = 0;
  u8 tickParity = 0;
};
extern RemoteControlStateRecord g_Remote;

// Kinds 1000 and 1300 of HandleControlPacket.
void HandleRemotePacket(const u8* packet, std::size_t length);
// Once a tick: the remote's mirror every second tick, the monitor mirror while requested.
void MirrorTick();
// The images as they are sent.
void BuildRemoteImage(u8* image);
void BuildMonitorImage(u8 monitor, u8* image);

}  // namespace zn
