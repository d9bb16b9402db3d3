/*
 * Keeps the output patch, an arena table giving each DMX output a target, a proportion and a
 * curve, and turns levels into DMX bytes through it. A target below the channel count is a
 * channel; from there up to kPatchUnpatched it is a byte of the source after the channels, so the
 * meaning of an entry depends on the current channel count. The editing calls turn typed ranges
 * into output indexes, rewrite entries and post the events for the mix and the patch update.
 * PatchLevelsToDmx then reads those entries together with OutputCurves.
 */
#include "engine/patch.h"

#include <cstring>

#include "core/fixture_patch.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "ui/messages.h"

namespace zn {

namespace {

// Rounds down, and counts up from 0 because it has to run at compile time; the largest input here,
// 255 * 255, gives 255.
constexpr u32 IntegerSqrt(u32 n) {
  u32 r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// Curves are numbered from 1. For example, curve 2 lifts 64 to 127 and curve 3 lowers 128 to 64;
// curve 4 switches at 16, and curve 5 is full even for input 0.
constexpr u8 CurveLevel(u32 curve, u32 in) {
  switch (curve) {
    case 2:
      return static_cast<u8>(IntegerSqrt(255 * in));
    case 3:
      return static_cast<u8>(in * in / 255);
    case 4:
      return in < 16 ? 0 : 255;
    case 5:
      return 255;
    default:
      return static_cast<u8>(in);
  }
}

constexpr std::array<u8, kOutputCurveCount * kOutputCurveSize> MakeCurves() {
  std::array<u8, kOutputCurveCount * kOutputCurveSize> t{};
  for (u32 c = 1; c <= kOutputCurveCount; ++c) {
    for (u32 in = 0; in < kOutputCurveSize; ++in)
      t[(c - 1) * kOutputCurveSize + in] = CurveLevel(c, in);
  }
  return t;
}

constexpr std::array<u8, kOutputCurveCount* kOutputCurveSize> kStartCurves = MakeCurves();

// One end of a typed range as an output index (the line digit sits in the tenths).
int TypedAddressToOutput(int typed) {
  const int line = typed % 10 <= 1 ? 1 : typed % 10;
  return (line - 1) * static_cast<int>(kDmxLineSize) + typed / 10 - 1;
}

void StorePatchEntry(u32 output, u16 target, u8 proportion, u8 curve) {
  const u32 entry = PatchEntryOffset(output);
  Store16(entry + kPatchTargetField, target);
  Store8(entry + kPatchProportionField, proportion);
  Store8(entry + kPatchCurveField, curve);
}

u16 TargetOf(u32 output) { return Load16(PatchEntryOffset(output) + kPatchTargetField); }

// The proportion must be 0, because an unpatched output sends its proportion as a fixed level.
void StoreUnpatched(u32 output) { StorePatchEntry(output, kPatchUnpatched, 0, 0); }

void PostPatchChanged() {
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kPatchUpdateEvent, 0);
}

constexpr int kLastOutput = static_cast<int>(kPatchEntryCount) - 1;

// A typed range as output indexes cut to the table; false when nothing of it is left.
// Line digits beyond 2 name outputs past the table: they are cut, never wrapped.
bool ConvertClampedRange(int& from, int& to) {
  ConvertPatchRange(from, to);
  if (from < 0) from = 0;
  if (to > kLastOutput) to = kLastOutput;
  return from <= to;
}

void SwapEntries(u32 a, u32 b) {
  const u32 ea = PatchEntryOffset(a);
  const u32 eb = PatchEntryOffset(b);
  // Swapped as one 32-bit word, so target, proportion and curve move together.
  const u32 t = Load32(ea);
  Store32(ea, Load32(eb));
  Store32(eb, t);
}

void ResetUserCurves() {
  for (u32 i = 0; i < kUserOutputCurves; ++i) {
    u8* curve = GetCurveTable(kFirstUserCurve + static_cast<int>(i));
    // User curves restart as copies of curve 1, both in the live table and in their arena copy, so
    // the two stay equal.
    std::memcpy(curve, GetCurveTable(1), kOutputCurveSize);
    std::memcpy(ArenaPtr(kUserCurvesOffset + i * kOutputCurveSize), curve, kOutputCurveSize);
  }
  Store16(kCurveEditorWordOffset, 0);
}

}  // namespace

std::array<u8, kOutputCurveCount* kOutputCurveSize> OutputCurves = kStartCurves;

void ResetOutputCurves() { OutputCurves = kStartCurves; }

u8* GetCurveTable(int curve) {
  // The curve byte of a damaged patch entry must never reach past the eight tables.
  const int n = curve < 1 ? 1 : (curve > static_cast<int>(kOutputCurveCount) ? 8 : curve);
  // Takes numbers from 1, while patch entries store the curve from 0.
  return OutputCurves.data() + (n - 1) * kOutputCurveSize;
}

// Three typed forms: -1 is the whole table, 10 and above are addresses with a line digit, and
// below 10 are whole lines. Only `from` picks the form, so `to` must be of the same kind.
void ConvertPatchRange(int& from, int& to) {
  if (from == -1) {
    from = 0;
    to = kLastOutput;
  } else if (from >= 10) {
    from = TypedAddressToOutput(from);
    to = TypedAddressToOutput(to);
  } else {
    from = (from - 1) * static_cast<int>(kDmxLineSize);
    to = to * static_cast<int>(kDmxLineSize) - 1;
  }
}

bool ConvertPatchMove(int& from, int& to, int& destination) {
  // Noted now, because the conversion below overwrites `from`.
  const bool addresses = from >= 10;
  if (!ConvertClampedRange(from, to)) return false;
  int last = kLastOutput;
  if (destination >= 10) {
    destination = TypedAddressToOutput(destination);
    if (addresses) {
      // The destination range stays within its own line.
      last = (destination / static_cast<int>(kDmxLineSize) + 1) * static_cast<int>(kDmxLineSize) - 1;
    }
  } else {
    destination = (destination - 1) * static_cast<int>(kDmxLineSize);
  }
  if (destination < 0 || destination > kLastOutput) return false;
  if (last > kLastOutput) last = kLastOutput;
  // A block that would run past the limit loses its tail: outputs 0 to 9 moved to last - 4 become
  // 0 to 4.
  if (destination + (to - from) > last) to = from + (last - destination);
  return from <= to;
}

void InitPatch(int from, int to, int keepCurves) {
  // Resetting the whole table also resets the user curves, unless the caller asks to keep them.
  if (from == -1 && keepCurves == 0) ResetUserCurves();
  if (ConvertClampedRange(from, to)) {
    const u32 channels = ChannelCount();
    for (int output = from; output <= to; ++output) {
      const u32 o = static_cast<u32>(output);
      if (o < channels) {
        StorePatchEntry(o, static_cast<u16>(o), 255, 0);
      } else {
        StoreUnpatched(o);
      }
    }
  }
  Store16(kPatchEndWordOffset, kPatchEnd);
  PostPatchChanged();
}

void UnpatchRange(int from, int to) {
  if (ConvertClampedRange(from, to)) {
    for (int output = from; output <= to; ++output) StoreUnpatched(static_cast<u32>(output));
  }
  Store16(kPatchEndWordOffset, kPatchEnd);
  PostPatchChanged();
}

void CopyPatchRange(int from, int to, int destination) {
  if (ConvertPatchMove(from, to, destination)) {
    const u32 count = static_cast<u32>(to - from + 1) * kPatchEntrySize;
    // Source and destination may overlap, which memmove allows.
    std::memmove(ArenaPtr(PatchEntryOffset(static_cast<u32>(destination))),
                 ArenaPtr(PatchEntryOffset(static_cast<u32>(from))), count);
  }
  PostPatchChanged();
}

void SwapPatchRange(int from, int to, int destination) {
  if (ConvertPatchMove(from, to, destination)) {
    const int count = to - from + 1;
    // When the block moves up onto itself, it is swapped from the top down so that it arrives
    // whole. With A B C D, moving outputs 0 to 2 to 1 gives D A B C; working upwards would carry A
    // along instead.
    if (destination > from && to >= destination) {
      for (int i = count - 1; i >= 0; --i)
        SwapEntries(static_cast<u32>(from + i), static_cast<u32>(destination + i));
    } else {
      for (int i = 0; i < count; ++i)
        SwapEntries(static_cast<u32>(from + i), static_cast<u32>(destination + i));
    }
  }
  PostPatchChanged();
}

void SetPatchField(u32 output, u16 value, int field) {
  if (output >= kPatchEntryCount) return;
  const u32 entry = PatchEntryOffset(output);
  // Must run while the entry still holds its old target, which tells which fixture to unpatch.
  if (field == kPatchFieldTarget || field == kPatchFieldCurve) UnpatchFixtureAt(TargetOf(output));
  if (value >= kPatchUnpatched) {
    // Never the end word: an entry holding it would end the patch walk early.
    StoreUnpatched(output);
  } else if (field == kPatchFieldTarget) {
    // An output that had no channel starts at full with the first curve; one that had a channel
    // keeps its proportion and curve.
    if (TargetOf(output) >= ChannelCount()) {
      Store8(entry + kPatchProportionField, 255);
      Store8(entry + kPatchCurveField, 0);
    }
    Store16(entry + kPatchTargetField, value);
  } else if (field == kPatchFieldProportion) {
    Store8(entry + kPatchProportionField, static_cast<u8>(value > 255 ? 255 : value));
  } else if (field == kPatchFieldCurve || field == kPatchFieldCurveOnly) {
    // The output build indexes the curve tables by this byte.
    if (value >= 1 && value <= kOutputCurveCount)
      Store8(entry + kPatchCurveField, static_cast<u8>(value - 1));
  }
  PostPatchChanged();
}

// True means the output is at its default for the kind asked. Outputs without a channel count as
// default for proportion and curve.
bool GetOutputPatchStatus(u32 output, int kind) {
  if (output >= kPatchEntryCount) return false;
  const u32 entry = PatchEntryOffset(output);
  const u16 target = Load16(entry + kPatchTargetField);
  const u32 channels = ChannelCount();
  if (kind == kPatchStatusOneToOne)
    return output < channels ? target == output : target == kPatchUnpatched;
  if (target >= channels) return true;
  if (kind == kPatchStatusProportion) return Load8(entry + kPatchProportionField) == 255;
  return Load8(entry + kPatchCurveField) == 0;
}

bool GetPatchStatus(int kind) {
  const u32 channels = ChannelCount();
  for (u32 o = 0; o < kPatchEntryCount; ++o) {
    if (kind == kPatchStatusOneToOne) {
      const u16 target = TargetOf(o);
      // Looser than the single-output test: beyond the channel count, an output patched to a
      // fixture still passes here.
      if (o < channels ? target != o : target < channels) return false;
    } else if (!GetOutputPatchStatus(o, kind)) {
      return false;
    }
  }
  return true;
}

u16 GetPatchField(u32 output, int field) {
  if (output >= kPatchEntryCount) return kPatchUnpatched;
  const u32 entry = PatchEntryOffset(output);
  const u16 target = Load16(entry + kPatchTargetField);
  const u32 channels = ChannelCount();
  switch (field) {
    case 0:
      return target;
    case 1:
      return target < channels ? target : kPatchUnpatched;
    case 2:
      // Fixture targets are returned as offsets from the first byte after the channels.
      return target >= channels && target < kPatchUnpatched ? static_cast<u16>(target - channels)
                                                            : kPatchUnpatched;
    case 3:
      return Load8(entry + kPatchProportionField);
    default:
      return static_cast<u16>(Load8(entry + kPatchCurveField) + 1);
  }
}

u16 FindPatchedOutput(u16 target, u32 n) {
  for (u32 o = 0; o < kPatchEntryCount; ++o) {
    // `n` counts matches from 0 and drops only on a match, so 0 finds the first output.
    if (TargetOf(o) == target && n-- == 0) return static_cast<u16>(o);
  }
  return kPatchUnpatched;
}

u32 CountPatchedOutputs(u16 target) {
  u32 count = 0;
  for (u32 o = 0; o < kPatchEntryCount; ++o) count += TargetOf(o) == target;
  return count;
}

void PatchLevelsToDmx(const u8* source, u32 sourceBytes, u8* out) {
  const u32 channels = ChannelCount();
  const u8* entry = ArenaPtr(kPatchOffset);
  u32 o = 0;
  for (; o < kPatchEntryCount; ++o, entry += kPatchEntrySize) {
    const u16 target = LoadLE16(entry + kPatchTargetField);
    const u8 proportion = entry[kPatchProportionField];
    if (target == kPatchEnd) break;
    if (target < channels) {
      // A damaged curve byte sends the level straight rather than index past the tables.
      const u8 curve = entry[kPatchCurveField];
      const u8* table = OutputCurves.data() + (curve < kOutputCurveCount ? curve : 0) * kOutputCurveSize;
      // The curve shapes the level first, and the proportion then scales the result.
      out[o] = ScaleLevel(proportion, table[source[target]]);
    } else if (target < kPatchUnpatched) {
      // Bytes of fixtures beyond the patched ones hold nothing of this build.
      out[o] = target < sourceBytes ? source[target] : 0;
    } else {
      out[o] = proportion;
    }
  }
  // Outputs from the end word on are sent as 0 rather than left with old bytes.
  for (; o < kPatchEntryCount; ++o) out[o] = 0;
}

int ParseDmxAddress(i32 tenths, bool addressForm, u8 kind, u32 baseOutput) {
  const bool whole = kind == 2 || kind == 3;
  const i32 n = tenths / 10;
  if (tenths >= 0 && addressForm && whole && n >= 1 && n <= i32{kDmxLineSize}) {
    return static_cast<int>(baseOutput % kPatchEntryCount) + n - 1;
  }
  if (tenths >= 0 && addressForm && kind == 1) {
    const i32 line = tenths % 10;
    if (n >= 1 && n <= i32{kDmxLineSize} && (line == 1 || line == 2)) {
      return (line - 1) * static_cast<int>(kDmxLineSize) + n - 1;
    }
  }
  if (tenths >= 0 && !addressForm && whole && n >= 1 && n <= i32{kPatchEntryCount}) return n - 1;
  ShowMessage(kMsgBadDimmerNumber);
  return -1;
}

}  // namespace zn
