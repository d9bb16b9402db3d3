#include "engine/patch.h"

#include <cstring>

#include "core/settings.h"

namespace zn {

namespace {

constexpr u32 IntegerSqrt(u32 n) {
  u32 r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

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

void ResetUserCurves() {
  for (u32 i = 0; i < kUserOutputCurves; ++i) {
    u8* curve = GetCurveTable(kFirstUserCurve + static_cast<int>(i));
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
  return OutputCurves.data() + (n - 1) * kOutputCurveSize;
}

void ConvertPatchRange(int& from, int& to) {
  if (from == -1) {
    from = 0;
    to = static_cast<int>(kPatchEntryCount) - 1;
  } else if (from >= 10) {
    from = TypedAddressToOutput(from);
    to = TypedAddressToOutput(to);
  } else {
    from = (from - 1) * static_cast<int>(kDmxLineSize);
    to = to * static_cast<int>(kDmxLineSize) - 1;
  }
}

void InitPatch(int from, int to, int keepCurves) {
  if (from == -1 && keepCurves == 0) ResetUserCurves();
  ConvertPatchRange(from, to);
  if (from < 0) from = 0;
  if (to > static_cast<int>(kPatchEntryCount) - 1) to = static_cast<int>(kPatchEntryCount) - 1;
  const u32 channels = ChannelCount();
  for (int output = from; output <= to; ++output) {
    const u32 o = static_cast<u32>(output);
    if (o < channels) {
      StorePatchEntry(o, static_cast<u16>(o), 255, 0);
    } else {
      StorePatchEntry(o, kPatchUnpatched, 0, 0);
    }
  }
  Store16(kPatchEndWordOffset, kPatchEnd);
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kPatchUpdateEvent, 0);
}

}  // namespace zn
