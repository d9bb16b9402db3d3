// Remote controller hot spots.
//
// A remote controller (a REMOTE hand-held unit with its own display, or a POCKETpc) drives
// the console over the console network with numbered hot-spot items: flash keys, fader
// nudges, wheels and console keys. It first takes control with item 0; while it holds
// control the panel's own inputs are gated by the dispatcher, items become the console's
// own events marked as remote input, and the REMOTE's display mirrors the command line.
#pragma once

#include "core/events.h"
#include "platform/bytes.h"

namespace zn {

enum RemoteKind : u8 {
  kRemoteNone = 0,
  kRemoteHandheld = 1,  // REMOTE
  kRemotePocketPc = 2,  // POCKETpc
};

// The hot-spot event classes.
inline constexpr u8 kHandheldHotSpotClass = EventClass(kHandheldHotSpotBase);
inline constexpr u8 kPocketPcHotSpotClass = EventClass(kPocketPcHotSpotBase);
// The highest item there is.
inline constexpr u16 kLastHotSpotItem = 262;

// 0 while the panel is in control, otherwise the kind of the controller that took it.
extern u8 RemoteControlActive;

// The hot-spot item a remote controller holds down; 0x109 none.
inline constexpr u16 kNoHeldHotSpot = 0x109;
extern u16 HeldHotSpot;
// How long the held item has been held (stops at 100) and the ticks since its last repeat.
struct HotSpotCounters {
  u8 hold = 0;
  u8 repeat = 0;
};
extern HotSpotCounters g_HotSpotCounters;
// The line of the option pop-up that the REMOTE's display shows and item 262 picks.
extern u8 RemotePopupCursor;

// Classes 0x08 (REMOTE) and 0x0E (POCKETpc) from the dispatcher: the item is decoded and
// clicked when the event comes from the configured controller kind (and, for a REMOTE,
// the configured ID). Other events are ignored.
void DispatchHotSpotEvent(const Event& event);
// controller: 1 REMOTE, 2 POCKETpc.
void ClickHotSpot(u16 item, u8 pressed, u8 controller);
// The tick's auto-repeat of a held item; n is the tick's number of 50 ms periods.
void RepeatHeldHotSpot(u8 ticks);
inline void HotSpotTick(u8 ticks) { RepeatHeldHotSpot(ticks); }
// Gives control back to the panel (the MENU key's second-level press).
void ReleaseRemoteControl();

// The REMOTE's display from the command line band's text, the focus text and the message
// line (each NUL-terminated, any may be null).
void FillRemoteDisplay(const char* commandText, const char* focusText, const char* messageText);
// The end of every redraw: the display from the text screen's command line band and
// message line, or the take-control prompt, or blanks for another kind.
void UpdateRemoteDisplay();

// Program-start state of this file's globals.
void ResetHotSpots();

}  // namespace zn
