/*
 * Answers each query from the player's arena record at the moment of the call, storing nothing.
 * FadeSpan or DelaySpan first reduces a side to a counter with its start and end; RangeProgress
 * then turns that into a position, or TenthsLeft into a time. Any side value other than
 * kCrossfadeOut is read as the in side.
 */
#include "engine/playback_progress.h"

#include <algorithm>

#include "core/arena.h"
#include "engine/crossfaders.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kUnitsPerTenth = 200;

struct Span {
  u32 counter, start, end;
};

Span FadeSpan(u32 player, u8 side) {
  if (side == kCrossfadeOut) {
    return {Load32(player + kPlayerOutCounterField), Load32(player + kPlayerOutStartField),
            Load32(player + kPlayerOutEndField)};
  }
  return {Load32(player + kPlayerInCounterField), Load32(player + kPlayerInDelayEndField),
          Load32(player + kPlayerInEndField)};
}

// The out side's delay runs from 0 to its start.
Span DelaySpan(u32 player, u8 side) {
  if (side == kCrossfadeOut)
    return {Load32(player + kPlayerOutCounterField), 0, Load32(player + kPlayerOutStartField)};
  return {Load32(player + kPlayerInCounterField), Load32(player + kPlayerInStartField),
          Load32(player + kPlayerInDelayEndField)};
}

// Rounds down: counter 1000 and end 1500 give 500 / 200 = 2, and fewer than 200 units left give 0
// although the span is still running.
u16 TenthsLeft(u32 counter, u32 end) {
  // Must precede the subtraction, which is unsigned and would wrap to a huge time once the counter
  // has passed the end.
  if (counter >= end) return 0;
  return static_cast<u16>(std::min<u32>((end - counter) / kUnitsPerTenth, 0xFFFE));
}

// A pointer from the show memory is used only when it names a byte of the arena.
u8 ByteAt(u32 pointer, u8 none) {
  return pointer != 0 && pointer < kArenaSize ? Load8(pointer) : none;
}

}  // namespace

u8 GetCrossfadeProgress(u32 player, u8 side) {
  const Span s = FadeSpan(player, side);
  return static_cast<u8>(RangeProgress(s.counter, s.start, s.end));
}

// A delay of zero length never counts as running, since the counter cannot be below its end.
bool IsCrossfadeDelayRunning(u32 player, u8 side) {
  const Span s = DelaySpan(player, side);
  return s.counter < s.end;
}

u16 GetCrossfadeDelayRemaining(u32 player, u8 side) {
  const Span s = DelaySpan(player, side);
  return TenthsLeft(s.counter, s.end);
}

u8 GetCrossfadeDelayProgress(u32 player, u8 side) {
  const Span s = DelaySpan(player, side);
  return static_cast<u8>(RangeProgress(s.counter, s.start, s.end));
}

// Counts from the current in counter, so during the fade the result includes the fade time still
// to run, whereas GetCrossfadeWaitProgress measures only from the in end.
u16 GetCrossfadeWaitRemaining(u32 player) {
  return TenthsLeft(Load32(player + kPlayerInCounterField), Load32(player + kPlayerWaitEndField));
}

u8 GetCrossfadeWaitProgress(u32 player) {
  return static_cast<u8>(RangeProgress(Load32(player + kPlayerInCounterField),
                                       Load32(player + kPlayerInEndField),
                                       Load32(player + kPlayerWaitEndField)));
}

u8 GetPlayerLevel(u32 player) { return ByteAt(Load32(player + kPlayerLevelPointerField), 255); }
u8 GetPlayerRate(u32 player) { return ByteAt(Load32(player + kPlayerRatePointerField), 127); }

}  // namespace zn
