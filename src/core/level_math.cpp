/*
 * Scales, merges, fills, gathers and compares level bytes and words in place, and tracks faders
 * and fades through small byte records that the caller owns. The array loops walk by byte stride
 * and go through the little-endian load and store helpers for words, so no alignment is needed.
 * Take-over works in two steps: arming compares a value with the stored fader position and picks a
 * waiting side, then each tracked movement runs one shared rule until the fader gains control. A
 * rate stepper is likewise initialised once from a time and speed, then stepped once per tick.
 */
#include "core/level_math.h"

#include <cstring>

namespace zn {

// Spot checks of the compile-time tables against their anchor values.
static_assert(kPercentToLevel[0] == 0 && kPercentToLevel[1] == 3 && kPercentToLevel[50] == 128 &&
              kPercentToLevel[100] == 255);
static_assert(kLevelToPercent[255] == 100 && kLevelToPercent[128] == 50);
static_assert(kDetentLevel[0] == 0 && kDetentLevel[123] == 126 && kDetentLevel[124] == 127 &&
              kDetentLevel[131] == 127 && kDetentLevel[255] == 254);
static_assert(kDetentPercent[127] == 100 && kDetentPercent[255] == 200);

void ScaleBytes(u32 count, u8* bytes, u32 stride, u8 factor) {
  for (u32 i = 0; i < count; ++i, bytes += stride) *bytes = ScaleLevel(*bytes, factor);
}

void ScaleBytes127(u32 count, u8* bytes, u32 stride, u8 factor) {
  for (u32 i = 0; i < count; ++i, bytes += stride) {
    // The product is at most 65025, so the quotient can reach 512 and must be clipped before
    // narrowing: with factor 254, 100 becomes 200 but 200 would be 400 and is stored as 255.
    const u32 q = static_cast<u32>(*bytes) * factor / 127;
    *bytes = static_cast<u8>(q > 255 ? 255 : q);
  }
}

void ScaleWords255(u8* words, u32 stride, u32 count, u16 factor) {
  stride &= ~1u;
  for (u32 i = 0; i < count; ++i, words += stride) {
    StoreLE16(words, MulDiv255(LoadLE16(words), factor).quotient);
  }
}

void ScaleWords127(u8* words, u32 stride, u32 count, u16 factor) {
  for (u32 i = 0; i < count; ++i, words += stride) {
    StoreLE16(words, MulDiv127(LoadLE16(words), factor));
  }
}

void MergeHtp(u32 count, const u8* source, u8* destination) {
  for (u32 i = 0; i < count; ++i) {
    if (source[i] > destination[i]) destination[i] = source[i];
  }
}

void MergeHtpOwned(u32 count, const u8* source, u8* cells, u32 owner24) {
  // Owner code 0x0102 arrives as 0x010200 and becomes 0x01020000, so a source of 0x80 stores the
  // bytes 80 00 02 01.
  const u32 owner_bits = (owner24 & 0xFFFFFF) << 8;
  for (u32 i = 0; i < count; ++i, cells += 4) {
    // A tie leaves the cell alone, so the earlier owner keeps it.
    if (source[i] > cells[0]) StoreLE32(cells, owner_bits | source[i]);
  }
}

void FillWordsStrided(u32 count, u16 word, u8* destination, u32 stride) {
  for (u32 i = 0; i < count; ++i, destination += stride) StoreLE16(destination, word);
}

void CopyWords(u32 count, const u8* source, u8* destination) {
  if (count != 0) std::memmove(destination, source, static_cast<std::size_t>(count) * 2);
}

void GatherBytes(u32 count, const u8* source, u32 stride, u8* destination) {
  for (u32 i = 0; i < count; ++i, source += stride) destination[i] = *source;
}

void GatherWords(u32 count, const u8* source, u32 stride, u8* destination) {
  for (u32 i = 0; i < count; ++i, source += stride, destination += 2) {
    StoreLE16(destination, LoadLE16(source));
  }
}

void MaskBytes(u32 count, u8* bytes, u8 and_mask, u8 or_mask) {
  for (u32 i = 0; i < count; ++i) bytes[i] = static_cast<u8>((bytes[i] & and_mask) | or_mask);
}

bool AllBytesEqual(u32 count, u8 value, const u8* bytes) {
  for (u32 i = 0; i < count; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

bool AllWordsEqual(u32 count, u16 value, const u8* words, u32 stride) {
  for (u32 i = 0; i < count; ++i, words += stride) {
    if (LoadLE16(words) != value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Take-over

void ArmTakeover(u8* record, u8 level) {
  // The comparison uses the position kept by the last tracking call: value 100 against position
  // 180 waits with the fader above.
  const u8 position = record[kTakeoverPositionOffset];
  u8 state = kTakeoverInControl;
  if (level < position) state = kTakeoverFaderAbove;
  if (level > position) state = kTakeoverFaderBelow;
  record[kTakeoverStateOffset] = state;
}

// The rule on an already-read fader value; the caller stores the raw position.
static TakeoverResult TrackReading(u8* record, u8 reading, u8* level) {
  const u8 state = record[kTakeoverStateOffset];
  if (state != kTakeoverFaderAbove && state != kTakeoverFaderBelow) {
    record[kTakeoverStateOffset] = kTakeoverInControl;
    *level = reading;
    return kTakeoverFollow;
  }
  // The level already equals the reading, so only the state changes.
  if (reading == *level) {
    record[kTakeoverStateOffset] = kTakeoverInControl;
    return kTakeoverMet;
  }
  // Only a fader that was below can come up through the value, and the reverse.
  const bool crossed =
      reading > *level ? state == kTakeoverFaderBelow : state == kTakeoverFaderAbove;
  // The waiting side persists between calls. Waiting below a value of 100, a reading of 90 does
  // nothing, and a following 110 takes control and sets the level to 110.
  if (!crossed) return kTakeoverNoEffect;
  record[kTakeoverStateOffset] = kTakeoverInControl;
  *level = reading;
  return kTakeoverCrossed;
}

TakeoverResult TrackTakeover(u8* record, u8 position, u8* level) {
  // Stored even when the fader has no effect, because the next arming compares against it.
  record[kTakeoverPositionOffset] = position;
  return TrackReading(record, position, level);
}

void ArmTakeoverInv(u8* record, u8 level, bool inverted) {
  const u8 raw = record[kTakeoverPositionOffset];
  const u8 reading = inverted ? static_cast<u8>(255 - raw) : raw;
  u8 state = kTakeoverInControl;
  if (level < reading) state = kTakeoverFaderAbove;
  if (level > reading) state = kTakeoverFaderBelow;
  record[kTakeoverStateOffset] = state;
}

TakeoverResult TrackTakeoverInv(u8* record, u8 position, bool inverted, u8* level) {
  record[kTakeoverPositionOffset] = position;
  return TrackReading(record, inverted ? static_cast<u8>(255 - position) : position, level);
}

// ---------------------------------------------------------------------------------------
// Rate steppers

void InitRateStepper(u8* stepper, u16 time, i8 speed) {
  if (speed == kRateStepperStopSpeed) {
    std::memset(stepper, 0, kRateStepperSize);
    return;
  }
  if (time == kRateStepperNoTime) return;
  // Time 50 becomes 25 at speed 20 and 100 at speed -20; speed 0 gives 0, which is raised to 1 to
  // keep the division below defined.
  u32 adjusted = time;
  if (speed > 0) {
    adjusted = MulDiv16(time, 10, static_cast<u16>(speed)).quotient;
  } else {
    adjusted = MulDiv16(time, static_cast<u16>(-speed), 10).quotient;
  }
  if (adjusted == 0) adjusted = 1;
  // 255 levels over time tenths at two ticks per tenth, in fraction units.
  const u32 step = 2'550'000'000u / (2 * adjusted);
  // The shortest time, 1, gives 127.5 levels per tick, so the whole part fits its byte.
  stepper[kRateStepperWholeOffset] = static_cast<u8>(step / kRateStepperUnit);
  // The step is truncated; one extra unit per tick more than makes up for that, so the
  // 2 * time ticks of the fade move exactly 255 levels for every time, never 254.
  StoreLE32(stepper + kRateStepperFractionOffset, step % kRateStepperUnit + 1);
  StoreLE32(stepper + kRateStepperAccumulatorOffset, 0);
}

u32 StepRate(u8* stepper) {
  const u32 whole = stepper[kRateStepperWholeOffset];
  u32 accumulator = LoadLE32(stepper + kRateStepperAccumulatorOffset) +
                    LoadLE32(stepper + kRateStepperFractionOffset);
  u32 levels = whole;
  // The fraction is at most one unit and the carry stays below one, so a single subtraction is
  // enough. For time 100 the step is 1 whole and 2,750,001, giving 1, 1, 1, then 2 levels with
  // 1,000,004 carried on.
  if (accumulator >= kRateStepperUnit) {
    accumulator -= kRateStepperUnit;
    levels = whole + 1;
  }
  StoreLE32(stepper + kRateStepperAccumulatorOffset, accumulator);
  return levels;
}

}  // namespace zn
