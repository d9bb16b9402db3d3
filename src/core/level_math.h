// Level arithmetic shared by every level path: scaling, mixing, the strided array helpers,
// the percent and detent tables, fader take-over and rate steppers.
//
// Levels are bytes (0-255) and fixture attribute values u16; proportions (fader positions,
// grand master, fade fractions) are bytes in which 255 is full. Every playback scales, mixes
// and truncates through these helpers, so that the same show gives the same output whichever
// playback carries a level.
//
// The array helpers work on arena bytes: words and cells sit at odd offsets, so they take
// byte pointers and byte strides and read words little-endian through the byte helpers.
#pragma once

#include <array>

#include "platform/bytes.h"

namespace zn {

// ---------------------------------------------------------------------------------------
// Scaling and mixing

// (a * b) >> 8, plus 1 when that is not 0. Not a division by 255: the extra 1 makes full
// times full give full (255 * 255 = 255) while zero still gives zero, and 1 * 255 gives 0.
// Every scaled level on the output path goes through this so that all playbacks agree.
constexpr u8 ScaleLevel(u8 a, u8 b) {
  const u32 q = (static_cast<u32>(a) * b) >> 8;
  return static_cast<u8>(q + (q != 0));
}

struct MulDivResult {
  u16 quotient;
  u16 remainder;
};

// a * b / d with the full 32-bit product. A quotient above 65535, or d = 0, saturates to
// 65535 with remainder 0: rate steppers feed long times at slow speeds through here, and a
// pinned maximum keeps such a fade merely very slow instead of wrapping to a fast one.
constexpr MulDivResult MulDiv16(u16 a, u16 b, u16 d) {
  if (d == 0) return {0xFFFF, 0};
  const u32 p = static_cast<u32>(a) * b;
  const u32 q = p / d;
  if (q > 0xFFFF) return {0xFFFF, 0};
  return {static_cast<u16>(q), static_cast<u16>(p % d)};
}

// a * b / 255 (a word scaled by a byte proportion); saturates as MulDiv16.
constexpr MulDivResult MulDiv255(u16 a, u16 b) { return MulDiv16(a, b, 255); }

// a * b / 127 (a word scaled by a 200 % proportion, 127 meaning 100 %); 0xFFFF from
// a * b >= 65535 * 127 on, so that a doubled level clips at full.
constexpr u16 MulDiv127(u16 a, u16 b) { return MulDiv16(a, b, 127).quotient; }

// (a * w + b * (255 - w)) / 255, truncated: w = 255 gives a, w = 0 gives b.
constexpr u8 MixLevel8(u8 a, u8 b, u8 w) {
  return static_cast<u8>((static_cast<u32>(a) * w + static_cast<u32>(b) * (255 - w)) / 255);
}
constexpr u16 MixLevel16(u16 a, u16 b, u8 w) {
  return static_cast<u16>((static_cast<u32>(a) * w + static_cast<u32>(b) * (255 - w)) / 255);
}

// ---------------------------------------------------------------------------------------
// Array helpers. Counts may be 0; strides are in bytes; words are little-endian u16 at any
// address. The argument orders differ between helpers (they follow each helper's long-
// standing use); mind them at each call.

// Each byte = ScaleLevel(byte, factor).
void ScaleBytes(u32 count, u8* bytes, u32 stride, u8 factor);
// Each byte = byte * factor / 127, 255 from byte * factor >= 255 * 127 on (200 % masters).
void ScaleBytes127(u32 count, u8* bytes, u32 stride, u8 factor);
// Each word = MulDiv255(word, factor). An odd stride is rounded down to whole words.
void ScaleWords255(u8* words, u32 stride, u32 count, u16 factor);
// Each word = MulDiv127(word, factor).
void ScaleWords127(u8* words, u32 stride, u32 count, u16 factor);

// Highest takes precedence: destination[i] = source[i] where the source is higher.
void MergeHtp(u32 count, const u8* source, u8* destination);
// The same into 4-byte cells, marking who set them: where source[i] is above the cell's
// first (level) byte, the cell as a little-endian u32 becomes source[i] | owner24 << 8.
// For a mix cell {u16 level, u16 owner code} pass owner code << 8: the level's high byte
// then becomes 0, as a channel level must be.
void MergeHtpOwned(u32 count, const u8* source, u8* cells, u32 owner24);

// Stores the word every stride bytes.
void FillWordsStrided(u32 count, u16 word, u8* destination, u32 stride);
// Copies count words; the two ranges may overlap.
void CopyWords(u32 count, const u8* source, u8* destination);
// destination[i] = the byte (word) at source + i * stride; the destination is packed.
void GatherBytes(u32 count, const u8* source, u32 stride, u8* destination);
void GatherWords(u32 count, const u8* source, u32 stride, u8* destination);
// Each byte = (byte & and_mask) | or_mask.
void MaskBytes(u32 count, u8* bytes, u8 and_mask, u8 or_mask);
// True when all count bytes (strided words) equal the value; true for count 0.
bool AllBytesEqual(u32 count, u8 value, const u8* bytes);
bool AllWordsEqual(u32 count, u16 value, const u8* words, u32 stride);

// Orders a range typed in either direction (CHANNEL 9 THRU 3): swaps when *b < *a.
inline void SortWordPair(i16* a, i16* b) {
  if (*b < *a) {
    const i16 t = *a;
    *a = *b;
    *b = t;
  }
}

// ---------------------------------------------------------------------------------------
// Percent and detent tables, built at compile time. floor(x / y + 1/2) is computed as
// (2x + y) / 2y throughout.

namespace level_tables {
constexpr u32 RoundDiv(u32 x, u32 y) { return (2 * x + y) / (2 * y); }

constexpr std::array<u8, 101> MakePercentToLevel() {
  std::array<u8, 101> t{};
  for (u32 p = 0; p <= 100; ++p) t[p] = static_cast<u8>(RoundDiv(p * 255, 100));
  return t;
}
constexpr std::array<u8, 256> MakeLevelToPercent() {
  std::array<u8, 256> t{};
  for (u32 l = 0; l <= 255; ++l) t[l] = static_cast<u8>(RoundDiv(l * 100, 255));
  return t;
}
// Analog inputs with a centre detent: the detent band 124-131 reads as exactly half (127)
// so that a fader resting in the notch gives a stable centre, and each side spreads
// evenly over its half of 0-254.
constexpr std::array<u8, 256> MakeDetent() {
  std::array<u8, 256> t{};
  for (u32 i = 0; i <= 255; ++i) {
    if (i <= 123) {
      t[i] = static_cast<u8>(RoundDiv(i * 127, 124));
    } else if (i <= 131) {
      t[i] = 127;
    } else {
      t[i] = static_cast<u8>(127 + RoundDiv((i - 131) * 127, 124));
    }
  }
  return t;
}
constexpr std::array<u8, 256> MakeDetentPercent(const std::array<u8, 256>& detent) {
  std::array<u8, 256> t{};
  for (u32 i = 0; i <= 255; ++i) t[i] = static_cast<u8>(RoundDiv(detent[i] * 200u, 254));
  return t;
}
}  // namespace level_tables

inline constexpr std::array<u8, 101> kPercentToLevel = level_tables::MakePercentToLevel();
inline constexpr std::array<u8, 256> kLevelToPercent = level_tables::MakeLevelToPercent();
inline constexpr std::array<u8, 256> kDetentLevel = level_tables::MakeDetent();
// 0-200, with 100 over the detent band.
inline constexpr std::array<u8, 256> kDetentPercent = level_tables::MakeDetentPercent(kDetentLevel);

// A percent above 100 reads as 100, so a stray value can never index past the table.
constexpr u8 PercentToLevel(u32 percent) { return kPercentToLevel[percent > 100 ? 100 : percent]; }
constexpr u8 LevelToPercent(u8 level) { return kLevelToPercent[level]; }
constexpr u8 DetentLevel(u8 input) { return kDetentLevel[input]; }
constexpr u8 DetentPercent(u8 input) { return kDetentPercent[input]; }

// ---------------------------------------------------------------------------------------
// Fader take-over. A stored value (after a page call, a GO, a remote move, a show load) and
// the physical fader can disagree; the fader then has no effect until it meets the value
// coming from the side it started on, so that touching a fader never makes the level jump.
//
// TakeoverRecord, 2 bytes, stored inside masters and crossfaders (and kept by value as a
// plain byte pair where it is memory only). The take-over functions work on the record's
// bytes in place, wherever it lives, through these offsets:
inline constexpr u32 kTakeoverRecordSize = 2;
inline constexpr u32 kTakeoverStateOffset = 0;     // u8 TakeoverState
inline constexpr u32 kTakeoverPositionOffset = 1;  // u8 last raw fader position

enum TakeoverState : u8 {
  kTakeoverInControl = 0,
  kTakeoverFaderAbove = 1,  // the fader must come down to the value
  kTakeoverFaderBelow = 2,  // the fader must come up to the value
};

enum TakeoverResult : u8 {
  kTakeoverNoEffect = 0,  // not in control; the level is unchanged
  kTakeoverMet = 1,       // the fader landed exactly on the value and took control
  kTakeoverFollow = 2,    // already in control; the level follows the fader
  kTakeoverCrossed = 3,   // the fader passed through the value and took control
};

// The moments the operator hears a pick-up beep.
constexpr bool TakeoverPickedUp(TakeoverResult r) {
  return r == kTakeoverMet || r == kTakeoverCrossed;
}

// Arms the record against the value, from the last stored fader position.
void ArmTakeover(u8* record, u8 level);
// Stores the position and, when the fader is or comes into control, sets *level to it.
// A state byte other than 0-2 (a damaged snapshot) counts as in control.
TakeoverResult TrackTakeover(u8* record, u8 position, u8* level);
// The same for a fader mounted upside down (fader-end flag): when inverted, the fader reads
// as 255 - position, while the record still keeps the raw position.
void ArmTakeoverInv(u8* record, u8 level, bool inverted);
TakeoverResult TrackTakeoverInv(u8* record, u8 position, bool inverted, u8* level);

// ---------------------------------------------------------------------------------------
// Rate steppers: a fade that moves a level by 255 over a time in tenths of a second, one
// 50 ms tick at a time, without drift: the fraction is carried in 1/10,000,000 of a level.
//
// RateStepper, 10 bytes, packed, stored inside playback records; the functions work on its
// bytes in place:
inline constexpr u32 kRateStepperSize = 10;
inline constexpr u32 kRateStepperWholeOffset = 0;        // u8 whole levels per tick
inline constexpr u32 kRateStepperFractionOffset = 1;     // u32 fraction per tick
inline constexpr u32 kRateStepperAccumulatorOffset = 5;  // u32 fraction carried so far
inline constexpr u32 kRateStepperUnit = 10'000'000;      // fraction units per level

// Speed that stops the stepper (every field 0).
inline constexpr i8 kRateStepperStopSpeed = -66;
// Time meaning "no time": the stepper is left as it is.
inline constexpr u16 kRateStepperNoTime = 0xFFFF;

// time: tenths of a second for the full 255. speed: 10 is normal; s > 0 runs s / 10 times
// as fast, s <= 0 multiplies the time by -s / 10. Times that shrink to 0 run as one tenth.
void InitRateStepper(u8* stepper, u16 time, i8 speed);
// Levels to move this tick.
u32 StepRate(u8* stepper);

}  // namespace zn
