// The visualiser link over CITP: the console announces itself on the CITP group every
// second, lists the visualisers that announce themselves there (the captures), keeps one
// TCP link to the visualiser whose address is the capture address, sends it the
// selection and where the DMX comes from, and takes selections and levels back.
//
// Every CITP message starts with the 20-byte header, little-endian words:
//   +0 "CITP"  +4 u8 major 1  +5 u8 minor 0  +6 u16 request index 0
//   +8 u32 message size (header and data)  +12 u16 part count 1  +14 u16 part 1
//   +16 u32 content type, the layer ("PINF", "SDMX", "FSEL")
// then the layer's message type (4 characters) and the message's own data.
//
// Trust: a capture is whoever announces itself as a visualiser; the link only ever goes
// to the capture address the operator chose. Every size, count and string of a message is
// checked against the bytes that really came before it is used.
#pragma once

#include <cstddef>

#include "core/settings.h"
#include "core/show_memory.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr std::size_t kCitpHeaderSize = 20;
inline constexpr std::size_t kCitpMessageHead = 24;  // the header and the message type
inline constexpr std::size_t kCitpTcpBufferSize = 27362;
inline constexpr u8 kMaxCaptures = 10;
inline constexpr u8 kLinkClosed = 0;
inline constexpr u8 kLinkConnected = 5;
inline constexpr u32 kCitpGroup = 0xE00000B4u;  // 224.0.0.180
inline constexpr u16 kCitpPort = 4809;
inline constexpr u16 kMaxIdsPerMessage = 256;

struct CaptureEntry {
  u32 address = 0;
  u8 age = 0;  // 3 when heard, one less per second of silence
  char name[23] = {};
  u16 port = 0;
};

struct CitpState {
  CaptureEntry captures[kMaxCaptures];
  u8 captureCount = 0;
  u8 linkState = kLinkClosed;
  u16 tcpLength = 0;
  u8 tcpBuffer[kCitpTcpBufferSize] = {};
  // 1 for each channel, then each fixture, that was selected at the last selection
  // message sent or received.
  u8 lastSelection[kMaxChannels + kFixtureCount] = {};
};
extern CitpState g_Citp;

// Puts the CITP header and the message type in front of `length` bytes of data and sends
// it on the visualiser link (overTcp) or to the CITP group.
bool SendCitp(const char* layer, const char* message, const u8* data, std::size_t length,
              bool overTcp);
// Closes any link, then connects to address:port and introduces the console; the link
// state (5 connected, 0 not).
u8 ConnectVisualizer(u16 port, u32 address);
// Once a tick while connected: the selection changes since the last one sent.
void SendCitpSelection();
// The once-a-second part: the announcement, the ageing of the captures and the link's
// upkeep.
void CitpSecond();
// Received data: a datagram of the CITP group from `sender`, and bytes of the link's
// stream (length 0: the visualiser closed it).
void HandleCitpDatagram(const u8* data, std::size_t length, u32 sender);
void HandleCitpStream(const u8* data, std::size_t length);
// The channel (1-based) of an id, 2001 + j for fixture j, 0 for none.
u16 FindNetItem(u16 id);
// Network start: no captures, no link, nothing sent yet.
void ResetCitp();

}  // namespace zn
