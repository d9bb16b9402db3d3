/*
 * Records what is handed to the ports instead of driving them: the configure, apply and send hooks
 * count calls in g_PortHooks, and only the serial ones also keep content.
 */
#include "platform/port_hooks.h"

#include <cstring>

namespace zn {

PortHookLog g_PortHooks;
u8 g_PortTestFlag = 0;

void ConfigureSerialHw(u16 address, const u8* settings) {
  ++g_PortHooks.serialConfigures;
  g_PortHooks.serialAddress = address;
  // Reads four bytes, so `settings` must point to at least that many.
  std::memcpy(g_PortHooks.serialSettings, settings, sizeof g_PortHooks.serialSettings);
}

void SendSerialHw(const u8* bytes, u32 length) {
  ++g_PortHooks.serialSends;
  g_PortHooks.serialLength = length;
  // Clearing first keeps a longer earlier send from showing behind a shorter one. A 100-byte send
  // keeps 64 bytes but records length 100.
  std::memset(g_PortHooks.serialBytes, 0, kPortHookKeptBytes);
  if (length > 0) std::memcpy(g_PortHooks.serialBytes, bytes, length < kPortHookKeptBytes ? length : kPortHookKeptBytes);
}

int ReadSerialHw() { return kNoPortByte; }

void ApplyMidiHw() { ++g_PortHooks.midiApplies; }

void SendMidiHw(const u8*, u32) { ++g_PortHooks.midiSends; }

int ReadMidiHw() { return kNoPortByte; }

void SendLinkHw(const u8*, u32) { ++g_PortHooks.linkSends; }

int ReadLinkHw() { return kNoPortByte; }

void EndLinkTestHw() {}

void ResetPortHooks() {
  g_PortHooks = PortHookLog{};
  g_PortTestFlag = 0;
}

}  // namespace zn
