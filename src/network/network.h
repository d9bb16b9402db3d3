// The network's entry points that the console core and the engine call.
//
// The console's network mode is OFF until the operator turns it on (setup item 40,
// screen 57): until then nothing is opened, received or sent and the console is in no
// session. The transport is network/transport.h, Art-Net network/artnet.h, the console
// network and its session network/console_net.h.
#pragma once

#include <atomic>

#include "platform/bytes.h"

namespace zn {

// Drains the received-packet ring once; GetEvent calls it on every pass.
void ProcessNetworkInput();
// The per-tick network output; reads the DMX frame, never writes it.
void NetworkTick();
// GetEvent calls this at every tick in place of NetworkTick: the tick's output waits until
// the events queued by then (the tick's own, the keys taken with it, the output stages
// they post) are dispatched, so that a change made up to the tick leaves in its packets. A
// tick still waiting when the next one comes is sent first: none is lost or late by more.
void ScheduleNetworkTick();
// Sends the waiting tick's output once the input and update queues are empty; called
// after every dispatched event and by an idle GetEvent.
void RunDueNetworkTick();

// RestartNetwork's modes.
enum NetworkRestartMode : int {
  kNetworkFreshStart = 0,     // network settings and session list cleared
  kNetworkShowContinues = 1,  // everything kept
  kNetworkModeChanged = 2,    // the Ethernet screen's mode 2: the session starts again
  kNetworkLeaveSession = 3,   // switched OFF on the Ethernet screen: leave the session
  kNetworkRejoinSession = 4,  // switched ON on the Ethernet screen: rejoin
  kNetworkNewNetNumber = 5,   // a new net number: the session list cleared
};
// Mode 0 after a fresh start, 1 when the show continues: rebuilds the network state and
// starts the sockets. A socket failure ends the program through FatalExit with one of
// "Error: socket\n", "Error: setsockopt\n", "Error: bind\n" and the like. With the
// network OFF it only resets the state.
void RestartNetwork(int mode);
// Close the sockets and the visualiser connection; FatalExit calls both.
void StopNetwork();
void CloseVisualizerLink();
// The once-a-second duties (identification, discovery, ageing of lists).
void AnnounceTick();
// Polls every known Ethernet-to-DMX node; every half second while screen 55 is shown.
void PollNodes();

// Every panel, PC key and monitor mouse event of this console (set 1: PostEventSet, 0:
// PostEvent): outside a session it is posted; in a session the role state decides
// (acted on and sent to the session, a bid for control, or dropped). Runs on the console
// thread and on the window thread; in a session the window thread's events are handed to
// the console thread, which acts on them at its next pass.
void PostPanelEvent(u16 code, u8 value, u8 set);
// 1 when every member of the console network's session is present; 1 without a session.
u8 CheckSessionMembersOnline();

// The console's role state on the console network (console_net.h): 0-4 in a session, the
// command line band shows the letter "MMMFF"[role]; 2 and 3 draw "Push ENTER to take
// control"; 4 makes screens 54, 55 and 57 show "Menu not operative"; 5 in no session.
// Read by the window thread too.
extern std::atomic<u8> NetworkRole;

// Role states of this console (NetworkRole): 0 a slave in control, 1 MASTER in control,
// 2 a slave holding control while no controller is heard, 3 a MASTER that gave up
// control, 4 a slave following, 5 not in a session. 0-2 control.
inline constexpr u8 kStateSlaveControl = 0;
inline constexpr u8 kStateMaster = 1;
inline constexpr u8 kStateSlaveHolding = 2;
inline constexpr u8 kStateMasterFollowing = 3;
inline constexpr u8 kStateSlaveFollowing = 4;
inline constexpr u8 kStateOffline = 5;
inline constexpr bool Controlling(u8 state) { return state <= kStateSlaveHolding; }

// The text block that the dispatcher fills for a REMOTE controller and the network sends:
// three 21-character command lines, 21 characters of focus information and 21 of message
// line.
struct RemoteDisplayBlock {
  char commandLines[3][21];
  char focus[21];
  char message[21];
};
static_assert(sizeof(RemoteDisplayBlock) == 105);
extern RemoteDisplayBlock RemoteDisplay;

// Screen 55, node configuration (see screens/screen_services.h for the contract).
// Nothing until the node configuration is built.
void InitNodeConfigScreen(i16 parameter);
void DrawNodeConfigScreen();

struct NetworkState {
  bool on = false;           // the network runs: its mode is not OFF and it started
  int lastRestartMode = -1;  // the mode of the last RestartNetwork, -1 none
  bool stopped = false;      // StopNetwork ran since the last restart
  bool tickDue = false;      // a tick's output waits for the events queued with it
};
extern NetworkState g_Network;

// Program-start state of everything above (the folder's whole reset is ResetNetworkState,
// network_reset.h).
void ResetNetwork();

}  // namespace zn
