/*
 * Routes each event to its handler by the class byte of its code, after the marks in the top bits
 * have decided whether it may pass. Events from the panel and from external inputs are mostly held
 * back by RemoteGateOpen, while remote and replayed ones go round that gate but are refused by
 * some classes. Hot-spot events leave here for DispatchHotSpotEvent, which turns many of them into
 * new remote-marked events that come back through the same switch. After each event DispatchEvent
 * also runs the network tick if one is due.
 */
#include "console/dispatcher.h"

#include "console/dispatch_classes.h"
#include "console/hot_spots.h"
#include "console/redraw.h"
#include "core/macros.h"
#include "engine/masters.h"
#include "engine/output.h"
#include "network/network.h"
#include "ui/input_fields.h"

namespace zn {

u16 MacroRecording = 0;
u16 RecordingMacro() { return MacroRecording; }
void SetRecordingMacro(u16 number) { MacroRecording = number; }
u8 GrandMasterLevel = 255;
u8 SmFaderPosition = 255;
u8 GmTakeover[2] = {};
u8 SmTakeover[2] = {};
DispatcherState g_Dispatcher;
TickObserver g_TickObserver = nullptr;

bool OutputVisible() { return CurrentScreen() <= kPartsBaseScreen || MonitorCount() > 1; }

namespace {

using namespace dispatch;

void DispatchByClass(const Event& event) {
  // Bit 14 means nothing: a code with it is the code without it.
  const u16 code = static_cast<u16>(event.code & ~kIgnoredMark);
  const u16 marks = code & kMarkMask;
  const u8 cls = EventClass(code);
  const u8 index = EventIndex(code);
  const bool plain = marks == 0;
  const bool remote = marks == kRemoteInputMark;
  const bool external = marks == kExternalInputMark;
  const bool replay = marks == kMacroReplayMark;
  // At most one mark is accepted: a code that is both remote and replayed equals none of the four
  // cases and is dropped.
  if (!plain && !remote && !external && !replay) return;

  switch (cls) {
    case kTickClass:
      // The whole code is compared, marks included, so a marked tick does nothing.
      if (code == kTickEvent) Tick(event.value);
      break;
    case kKeyClass:
      KeyEvent(code, event.value, plain, external);
      break;
    case kAnalogClass:
      if (replay) break;
      if (remote) {
        // A remote level counts only while a remote controller holds control, and only for inputs
        // up to kAnalogGm.
        if (RemoteControlActive == 0 || index > kAnalogGm) break;
      } else if (!RemoteGateOpen()) {
        break;
      }
      AnalogEvent(index, event.value);
      break;
    case kFlashClass:
      // Only unmarked flash events are recorded, so a macro being replayed does not write its own
      // steps into the one being recorded.
      if (plain && MacroRecording != 0) {
        RecordMacroKey(MacroRecording, code, event.value != 0);
      }
      if ((plain || external) && !RemoteGateOpen()) break;
      FlashEvent(index, event.value);
      break;
    case kFaderClass:
      if (replay) break;
      if ((plain || external) && !RemoteGateOpen()) break;
      if (index < MasterCount()) MoveMasterFader(index, event.value);
      break;
    case kWheelClass:
      if (replay || external) break;
      if (plain && !RemoteGateOpen()) break;
      // The value is a signed step: 0xFF, as hot-spot items 152 and 153 send it, arrives as -1.
      WheelEvent(index, static_cast<i8>(event.value));
      break;
    case kDmxInputClass:
      if (index == 0) DmxInputEvent();
      break;
    case kTimeCodeClass:
      if (index == 0) TimeCodeRedraw();
      break;
    case kHandheldHotSpotClass:
    case kPocketPcHotSpotClass:
      DispatchHotSpotEvent(Event{code, event.value});
      break;
    case kPcKeyboardClass:
      if (replay || external) break;
      // Only TAB (MENU) passes the gate while a remote controller is in control.
      if (plain && !RemoteGateOpen() && !((index & kPcControlFlag) != 0 && event.value == 0x09)) {
        break;
      }
      PcKeyEvent(code, event.value);
      break;
    case kMouseClass:
      if (external) break;
      if (plain && !RemoteGateOpen()) break;
      MouseEvent(index, event.value, replay);
      break;
    case kOutputClass:
      DispatchOutputEvent(code, event.value);
      break;
    case kUpdateClass:
      DispatchUpdateEvent(code, event.value);
      break;
    default:
      break;
  }
}

}  // namespace

void DispatchEvent(const Event& event) {
  DispatchByClass(event);
  // The tick's network output, once the events queued with the tick are done.
  RunDueNetworkTick();
}

void ResetDispatcher() {
  MacroRecording = 0;
  GrandMasterLevel = 255;
  SmFaderPosition = 255;
  GmTakeover[0] = GmTakeover[1] = 0;
  SmTakeover[0] = SmTakeover[1] = 0;
  g_Dispatcher = DispatcherState{};
  g_TickObserver = nullptr;
  dispatch::ResetAnalogInputs();
}

}  // namespace zn
