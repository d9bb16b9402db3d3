// The console's serial, MIDI and Zn-Link hardware hooks. This edition drives no such
// hardware: a write goes nowhere and a read always finds nothing (kNoPortByte). What would
// have left a port is still handed to its hook, which counts it and keeps the last bytes,
// so that the console's own use of the ports can be seen (tests, diagnostics).
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr int kNoPortByte = -256;
inline constexpr u32 kPortHookKeptBytes = 64;

// What the hooks were handed since the program started.
struct PortHookLog {
  u32 serialConfigures = 0;   // ConfigureSerialHw calls
  u16 serialAddress = 0;      // the last port address
  u8 serialSettings[4] = {};  // the last baud, data bits, parity and stop bits indexes
  u32 serialSends = 0;        // SendSerialHw calls
  u8 serialBytes[kPortHookKeptBytes] = {};  // the last send (its first 64 bytes)
  u32 serialLength = 0;                     // its whole length
  u32 midiApplies = 0;  // ApplyMidiHw calls
  u32 midiSends = 0;    // SendMidiHw calls
  u32 linkSends = 0;    // SendLinkHw calls
};
extern PortHookLog g_PortHooks;

// 1 while the RS-232 test of the hardware test screen owns the serial port: device data
// is not sent meanwhile.
extern u8 g_PortTestFlag;

// The RS-232 port: its set-up (the port address and the four setting indexes of a
// DeviceDefinition), a write and a read.
void ConfigureSerialHw(u16 address, const u8* settings);
void SendSerialHw(const u8* bytes, u32 length);
int ReadSerialHw();
// The MIDI port: the on/off, direction and channel settings changed; a write and a read.
void ApplyMidiHw();
void SendMidiHw(const u8* bytes, u32 length);
int ReadMidiHw();
// The Zn-Link bus: a write, a read and the end of its test.
void SendLinkHw(const u8* bytes, u32 length);
int ReadLinkHw();
void EndLinkTestHw();

// Program-start state of the log and the test flag (part of ResetPlatformState).
void ResetPortHooks();

}  // namespace zn
