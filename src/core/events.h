// Events and the four event queues.
//
// Everything the console does is an event {u16 code, u8 value}; the high byte of the code
// is its class. Producers post into one of four rings of 256 slots; the console thread
// takes them one at a time through GetEvent, in the fixed priority input, update, redraw,
// memory.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/bytes.h"

namespace zn {

struct Event {
  u16 code = 0;
  u8 value = 0;
};

// Event codes that several folders post.
enum EventCode : u16 {
  kTickEvent = 0x0000,
  kKeyEventBase = 0x0100,
  kAnalogEventBase = 0x0200,
  kFlashEventBase = 0x0300,
  kFaderEventBase = 0x0400,
  kWheelEventBase = 0x0500,
  kDmxInputEvent = 0x0600,
  kTimeCodeEvent = 0x0700,
  kHandheldHotSpotBase = 0x0800,  // + item: a REMOTE's hot spot
  kPcCharEvent = 0x0901,
  kPcControlEvent = 0x0902,
  kPcScanEvent = 0x0904,
  kMouseColumnEvent = 0x0a00,
  kMouseRowEvent = 0x0a01,
  kMouseButtonEvent = 0x0a02,
  kRebuildMixEvent = 0x0b00,
  kApplyShapesEvent = 0x0b01,
  kBuildDmxEvent = 0x0b02,
  kUpdateEventBase = 0x0c00,  // 0x0c00-0x0c0c, one per stored family
  kPaletteUpdateEvent = kUpdateEventBase + 0x00,
  kShapeUpdateEvent = kUpdateEventBase + 0x01,
  kCueUpdateEvent = kUpdateEventBase + 0x02,
  kGroupUpdateEvent = kUpdateEventBase + 0x03,
  kEffectUpdateEvent = kUpdateEventBase + 0x04,
  kPageUpdateEvent = kUpdateEventBase + 0x05,
  kMacroUpdateEvent = kUpdateEventBase + 0x06,
  kMasterUpdateEvent = kUpdateEventBase + 0x07,  // levels of the masters and the SM
  kCrossfaderUpdateEvent = kUpdateEventBase + 0x08,
  kTimeCodeUpdateEvent = kUpdateEventBase + 0x09,
  kPatchUpdateEvent = kUpdateEventBase + 0x0a,
  kEditorUpdateEvent = kUpdateEventBase + 0x0b,
  kModesUpdateEvent = kUpdateEventBase + 0x0c,  // grand master and blackout
  kMemoryEvent = 0x0c0d,
  kRedrawEvent = 0x0c0e,
  kBankRedrawEvent = 0x0c0f,
  kPocketPcHotSpotBase = 0x0e00,  // + item: a POCKETpc's hot spot
};

// The class of a code is its bits 8-11; the marks above them are set apart.
inline constexpr u16 kEventClassMask = 0x0f00;
inline constexpr u8 EventClass(u16 code) { return static_cast<u8>((code >> 8) & 0x0f); }
// The low byte: the key, master, input or member of the class.
inline constexpr u8 EventIndex(u16 code) { return static_cast<u8>(code & 0xff); }

// The classes the dispatcher serves (classes 0x08 and 0x0e are the remote controllers'
// hot spots, console/hot_spots.h).
enum EventClassCode : u8 {
  kTickClass = EventClass(kTickEvent),
  kKeyClass = EventClass(kKeyEventBase),
  kAnalogClass = EventClass(kAnalogEventBase),
  kFlashClass = EventClass(kFlashEventBase),
  kFaderClass = EventClass(kFaderEventBase),
  kWheelClass = EventClass(kWheelEventBase),
  kDmxInputClass = EventClass(kDmxInputEvent),
  kTimeCodeClass = EventClass(kTimeCodeEvent),
  kPcKeyboardClass = EventClass(kPcCharEvent),
  kMouseClass = EventClass(kMouseColumnEvent),
  kOutputClass = EventClass(kRebuildMixEvent),
  kUpdateClass = EventClass(kUpdateEventBase),
};

// The members of the analog class (kAnalogEventBase + input): the crossfader faders X1 and
// X2, the SX, SM and GM faders, and the sound bands.
enum AnalogInput : u8 {
  kAnalogX1 = 0,
  kAnalogX2 = 1,
  kAnalogSx = 2,
  kAnalogSm = 3,
  kAnalogGm = 4,
  kAnalogBass = 5,
  kAnalogMedium = 6,
  kAnalogTreble = 7,
};

// The members of the wheel class (kWheelEventBase + wheel): the three parameter wheels, the
// rotary controls RmON (pop-up paging) and RbAN (bank pages), the trackball's two axes and
// the level wheel.
enum WheelNumber : u8 {
  kWheel1 = 0,
  kWheel2 = 1,
  kWheel3 = 2,
  kWheelPopups = 3,
  kWheelBanks = 4,
  kWheelTrackballX = 5,
  kWheelTrackballY = 6,
  kWheelLevel = 7,
};
inline constexpr u16 WheelEvent(u8 wheel) { return static_cast<u16>(kWheelEventBase + wheel); }

// Marks in the high bits of a code.
inline constexpr u16 kRemoteInputMark = 0x1000;
inline constexpr u16 kExternalInputMark = 0x2000;
inline constexpr u16 kIgnoredMark = 0x4000;
inline constexpr u16 kMacroReplayMark = 0x8000;

inline constexpr unsigned kQueueSlots = 256;

// A ring of 256 events with byte indexes: empty when read == write, full when
// write + 1 == read, so it holds at most 255 events. Only the console thread moves the
// read index; a writer stores its slot before it advances the write index.
struct EventQueue {
  std::atomic<u8> read{0};
  std::atomic<u8> write{0};
  Event slots[kQueueSlots];
};

extern EventQueue InputQueue;
extern EventQueue UpdateQueue;
extern EventQueue RedrawQueue;
extern EventQueue MemoryQueue;

// Shared by the console thread and the window thread for every post into InputQueue.
extern std::mutex g_InputQueueLock;

using EventOverflowHandler = void (*)();

void PostEvent(EventQueue& queue, u16 code, u8 value);
void PostEventSet(EventQueue& queue, u16 code, u8 value);
void PostEventAdd(EventQueue& queue, u16 code, u8 value);
void PostEventOr(EventQueue& queue, u16 code, u8 value);
bool TakeEvent(EventQueue& queue, Event& event);
bool TakeInputEvent(Event& event);
void SetEventOverflowHandler(EventOverflowHandler handler, bool clear);

// Adds whole tick periods to the tick event, a pending one saturating at 255.
void PostTicks(u8 count);

// Number of events waiting in a queue.
unsigned PendingEvents(const EventQueue& queue);

// Program-start state: the four queues empty and no overflow handler (the console installs
// its own at start-up).
void ResetEvents();

}  // namespace zn
