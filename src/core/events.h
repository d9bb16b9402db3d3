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
  kMemoryEvent = 0x0c0d,
  kRedrawEvent = 0x0c0e,
  kBankRedrawEvent = 0x0c0f,
};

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

// The console's one reaction to an event (the console loop's dispatcher,
// console/dispatcher.cpp). Re-entrant: a handler may run a modal loop, and macro playback
// and the LOAD key's ENTER dispatch nested events.
void DispatchEvent(const Event& event);
inline void DispatchEvent(u16 code, u8 value) { DispatchEvent(Event{code, value}); }

// Number of events waiting in a queue.
unsigned PendingEvents(const EventQueue& queue);

// Program-start state: the four queues empty and no overflow handler (the console installs
// its own at start-up).
void ResetEvents();

}  // namespace zn
