// What the console, monitors, hardware test and DMX test screens share.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The dimmed attribute of a setup screen's hints, slot numbers and fixed values, by the
// colour scheme: 0xF7, 0x87, 0x07.
u8 SetupHintAttr();

// Screen 56's apply: 0 nothing typed, 1 confirmed, 2 refused with a message or declined.
// The new count is stored only when the question is answered with ENTER.
u8 EditConsoleConfig();

// Screen 44's port hooks. This console has no MIDI, RS-232 or Zn-Link hardware: a send
// goes nowhere and a read always finds nothing (kNoPortByte), so the loopback tests report
// their failure message.
inline constexpr int kNoPortByte = -256;
void SendMidiHw(const u8* bytes, u32 length);
int ReadMidiHw();
void SendSerialHw(const u8* bytes, u32 length);
int ReadSerialHw();
void SendLinkHw(const u8* bytes, u32 length);
int ReadLinkHw();
void EndLinkTestHw();
// 1 while the RS-232 test owns the port: device data is not sent meanwhile.
extern u8 g_PortTestFlag;

// The row of master label i (0..47) on the panel test pictures: rows 6, 9, 12, 15.
u32 MasterLabelRow(u32 master);

// The messages the tests fill in: one number, one name.
inline constexpr u16 kMsgMemoryFree = 704;
inline constexpr u16 kMsgPortPassed = 731;
inline constexpr u16 kMsgPortFailed = 732;

}  // namespace zn
