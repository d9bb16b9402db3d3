// What the screen services and every subsystem ask of the console loop (src/console
// defines these): they are declared here so that a folder reaches the loop without
// including a floor above its own.
#pragma once

#include "core/events.h"
#include "platform/bytes.h"

namespace zn {

// Ends the program: saves the working files, stops the network, hands the message to the
// window thread and parks the console thread for good.
[[noreturn]] void FatalExit(const char* message, int save = 1);

// The setup menu's show deletion: every stored object gone, the settings partly and the
// patch wholly back to their defaults, every subsystem started again; the device slots
// stay as they are.
void ClearConsoleShow();

// The panel's last reported position of an analog input (0 X1, 1 X2, 2 SX, 3 SM, 4 GM, the
// sound bands, then the 48 master faders from 8); 0 for an input there is not. Defined by
// the panel link (console/panel_link.cpp).
u8 PanelAnalogPosition(u8 input);
// Whether the panel reports the console key held down now (console/panel_link.cpp).
bool IsPanelKeyDown(u8 key);
// The base screen's playback modes put back (console/console_modes.cpp). Flag 1: Blind,
// macro recording, time learning, the crossfader wheel mode and the ListWindow; flag 2: the
// attribute display, blackout, SM out, the crossfaders-off, solo, the trackball and mouse
// modes.
void ResetConsoleModes(u8 flags);
// The MOUSE mode ends: the pointer's saved state is put back, its LEDs go out and the
// trackball ring shows attributes again when the focus type has a position
// (console/console_modes.cpp).
void EndMouseMode();
// The remote display's pop-up cursor goes back to the first item: another pop-up opened
// (console/hot_spots.cpp).
void ResetRemotePopupCursor();
// The SM fader's level as the dispatcher keeps it (console/dispatcher.cpp).
u8 SmFaderLevel();
// A remote controller that holds control gives it back to the panel: every fader's
// take-over learns the panel's positions again. False when the panel already has control
// (console/hot_spots.cpp).
bool ReturnControlToPanel();
// Every master's, crossfader's and global fader's take-over learns the panel's physical
// positions again (console/hot_spots.cpp): after a remote controller or another console of
// the session worked the playbacks.
void SyncPanelFaders();
// The kind of remote controller holding control (0 none, 1 REMOTE, 2 POCKETpc); the
// handheld remote's commands that act on the console need 2 (console/hot_spots.cpp).
u8 RemoteControlState();
// The SM, GM and SX faders' take-over learns the panel's positions again, against the
// levels they control (console/dispatcher.cpp).
void SyncGlobalFaders();

// One pass of the loop: network input, the tick and its pollers, then one event in
// priority order. Returns false after sleeping 10 ms when every queue was empty
// (console/event_intake.cpp). The modal loops run on it.
bool GetEvent(Event& event);

// The last time code the panel's SMPTE input read, packed as hours << 24 | minutes << 16 |
// seconds << 8 | frames (console/panel_link.cpp).
u32 GetPanelTimeCode();

// The console's one reaction to an event (the console loop's dispatcher,
// console/dispatcher.cpp). Re-entrant: a handler may run a modal loop, and macro playback
// and the LOAD key's ENTER dispatch nested events.
void DispatchEvent(const Event& event);
inline void DispatchEvent(u16 code, u8 value) { DispatchEvent(Event{code, value}); }

// What the test screens read of the panel and drive on it (console/panel_link.cpp, where
// console/panel_link.h declares them with the images they read).
u8* GetAnalogValuePtr(u8 input);
u8 GetPanelTimeCodeType();
u8* GetLcdText();     // 320 characters, 8 lines of 40
u8* GetLcdInverse();  // 40 bytes, one bit per character
void MarkLcdChanged();
u16 GetDmxInSlotCount();

}  // namespace zn
