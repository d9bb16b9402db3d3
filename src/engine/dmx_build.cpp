// The third stage of the output: OutputLevels become the patched, curved DMX outputs.
#include <cstring>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/output.h"
#include "engine/output_tests.h"
#include "engine/patch.h"
#include "ui/redraw.h"

namespace zn {

u8 PatchSource[kPatchSourceSize] = {};
u8 PatchedOutput[kPatchedOutputBytes] = {};
ScrollerHoldRecord ScrollerHold[kFixtureCount] = {};

namespace {

constexpr u32 kWordsPerFixture = kFixtureAttributes;
constexpr u32 kFixtureBytes = kFixtureTargetBytes;
// A scroller holds while its level stays this close outside the Dark frame's centres.
constexpr i32 kHoldMargin = 512;
constexpr i32 kSweepStep = 256;
constexpr u8 kPositionTestWords = 3;

u16 Word(const u8* words, u32 attribute) { return LoadLE16(words + attribute * 2); }
void SetWord(u8* words, u32 attribute, u16 value) { StoreLE16(words + attribute * 2, value); }
void InvertWord(u8* words, u32 attribute) {
  SetWord(words, attribute, static_cast<u16>(65535 - Word(words, attribute)));
}
u16 ClampWord(i64 v) { return static_cast<u16>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }

void ApplyXyOptions(u8* words, u8 options) {
  if ((options & 1) != 0) InvertWord(words, 2);
  if ((options & 2) != 0) InvertWord(words, 1);
  if ((options & 4) != 0) {
    const u16 x = Word(words, 1);
    SetWord(words, 1, Word(words, 2));
    SetWord(words, 2, x);
  }
}

// The attributes a type inverts, one bit each.
u64 InvertedAttributes(u8 slot) {
  u64 mask = 0;
  const u8 count = TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  for (u8 k = 0; k < count; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    const u8 attribute = TypeByte(p + kParamAttribute);
    if (TypeByte(p + kParamInvert) != 0 && attribute < kWordsPerFixture) mask |= u64{1} << attribute;
  }
  return mask;
}

void ApplyInversions(u8* words, u64 mask) {
  for (u32 a = 0; mask != 0; ++a, mask >>= 1) {
    if ((mask & 1) != 0) InvertWord(words, a);
  }
}

// A scroller's frames: the type's centres B, the fixture's calibrated centres R, and the
// steps of its "Scroll" parameter, at most the 64 the tables hold.
struct ScrollFrames {
  u32 type;
  u32 row;
  u32 parameter;
  i32 steps;
  i64 B(i32 k) const { return TypeWord(type + kTypeFrameTable + static_cast<u32>(k) * 2); }
  i64 R(i32 k) const { return Load16(row + static_cast<u32>(k) * 2); }
  u32 Step(i32 k) const { return FixtureStepAt(parameter, static_cast<u32>(k)); }
  bool Dark(i32 k) const { return TypeByte(Step(k) + kStepStop) != 0; }
  u16 Minimum(i32 k) const { return TypeWord(Step(k) + kStepMinimum); }
};

// v through the calibration: between the centres around it, or from the last centre on to
// full. j is the number of leading centres at or below v.
u16 MapScrollValue(const ScrollFrames& s, i64 v, i32 j) {
  if (j == 0) return ClampWord(v * s.R(0) / s.B(0));  // B[0] > v >= 0
  if (j < s.steps) {
    const i64 span = s.B(j) - s.B(j - 1);  // B[j] > v >= B[j-1]
    return ClampWord(s.R(j - 1) + (v - s.B(j - 1)) * (s.R(j) - s.R(j - 1)) / span);
  }
  const i64 r = s.R(s.steps - 1);
  const i64 b = s.B(s.steps - 1);
  if (r == 65535 || b == 65535) return 65535;
  return ClampWord(r + (v - b) * (65535 - r) / (65535 - b));
}

// The Dark frame whose window holds v, or -1 when none does. The frame after it must be a
// step of the type: the window and the sweep reach its centre.
i32 HoldFrame(const ScrollFrames& s, i64 v, i32 j) {
  if (j == s.steps || (j >= 0 && v < s.Minimum(j))) --j;
  if (j < 0) return -1;
  if (j != 0 && s.Dark(j - 1)) {
    --j;
  } else if (!s.Dark(j)) {
    return -1;
  }
  if (j + 1 >= s.steps) return -1;
  return j;
}

u16 SweepHeld(ScrollerHoldRecord& hold, const ScrollFrames& s, i32 frame) {
  const i64 held = hold.held;
  if (hold.falling == 0) {
    const i64 top = s.R(frame + 1);
    if (held + kSweepStep > top - kSweepStep) {
      hold.held = static_cast<u16>(top);
      hold.falling = 1;
    } else {
      hold.held = static_cast<u16>(held + kSweepStep);
    }
  } else {
    const i64 bottom = s.R(frame);
    if (held - kSweepStep < bottom + kSweepStep) {
      hold.held = static_cast<u16>(bottom);
      hold.falling = 0;
    } else {
      hold.held = static_cast<u16>(held - kSweepStep);
    }
  }
  return hold.held;
}

void MapScroller(u8* words, u32 fixture, u8 slot, u8 sweep) {
  const u32 parameter = FindScrollParameter(slot);
  const u8 attribute = TypeByte(parameter + kParamAttribute);
  if (attribute >= kWordsPerFixture) return;
  const u16 count = TypeWord(parameter + kParamStepCount);
  ScrollFrames s{FixtureSlotOffset(slot), kFixtureRowsOffset + fixture * kFixtureRowSize,
                 parameter, count < kMaxScrollFrames ? count : kMaxScrollFrames};
  if (s.steps == 0) return;
  const i64 v = Word(words, attribute);
  i32 j = 0;
  while (j < s.steps && s.B(j) <= v) ++j;
  const u16 mapped = MapScrollValue(s, v, j);

  ScrollerHoldRecord& hold = ScrollerHold[fixture];
  const i32 frame = HoldFrame(s, v, j);
  if (frame < 0 || v < s.B(frame) - kHoldMargin || v > s.B(frame + 1) + kHoldMargin) {
    hold.lastMapped = 0;
    SetWord(words, attribute, mapped);
    return;
  }
  ScrollerHoldActive = 1;
  if (mapped == hold.lastMapped) {
    SetWord(words, attribute, (sweep & 1) != 0 ? SweepHeld(hold, s, frame) : hold.held);
  } else {
    hold.lastMapped = mapped;
    hold.held = mapped;
    SetWord(words, attribute, mapped);
  }
}

// Screen 48's test moves the fixture under its cursor.
void ApplyFixturePositionTest(u8* fixtureWords, u32 fixtures) {
  const FixturePositionTestState& test = FixturePositionTest;
  if (test.active == 0 || test.fixture >= fixtures) return;
  u8* words = fixtureWords + u32{test.fixture} * kFixtureBytes;
  for (u8 a = 0; a < kPositionTestWords; ++a)
    SetWord(words, a, ClampWord(i64{Word(words, a)} + test.offsets[a]));
}

void MergeDmxInLine(u8 mode) {
  if (!DmxInEnabled() || (mode != 1 && mode != 2) || DmxInPermitted() == 0 ||
      DmxInSmLevel() == 0) {
    return;
  }
  u8 input[kMaxDmxInputs];
  const u32 n = DmxInPermitted();
  std::memcpy(input, GetDmxInput(), n);
  if (DmxInSmLevel() != 255) ScaleBytes(n, input, 1, DmxInSmLevel());
  MergeHtp(n, input, PatchedOutput + (mode - 1) * kDmxLineSize);
}

// Screen 33 raises the DMX output under test by its wheel.
void ApplyDimmerTest() {
  const ChannelPatchTestState& test = ChannelPatchTest;
  if (test.active == 0 || test.parameter != 1 || test.target >= kPatchedOutputBytes) return;
  const i32 level = PatchedOutput[test.target] + test.offset;
  PatchedOutput[test.target] = static_cast<u8>(level < 0 ? 0 : (level > 255 ? 255 : level));
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

}  // namespace

void PostProcessFixtures(u8 sweep, u8* words, u32 fixtures) {
  ScrollerHoldActive = 0;
  // Each type's inversions are looked up once per build, not once per fixture.
  u64 inverted[kFixtureTypeSlotCount] = {};
  bool known[kFixtureTypeSlotCount] = {};
  for (u32 f = 0; f < fixtures; ++f, words += kFixtureBytes) {
    const u8 slot = FixtureSlotOf(f);
    if (!FixtureSlotUsed(slot)) continue;
    ApplyXyOptions(words, Load8(FixturePatchEntry(f) + kFixturePatchOption));
    const u8 flags = TypeByte(FixtureSlotOffset(slot) + kTypeFlags);
    if ((flags & kTypeFlagInverted) != 0) {
      if (!known[slot]) {
        inverted[slot] = InvertedAttributes(slot);
        known[slot] = true;
      }
      ApplyInversions(words, inverted[slot]);
    }
    if ((flags & kTypeFlagScroller) != 0) MapScroller(words, f, slot, sweep);
  }
}

void ApplyOutputOverrides(u32 count, const u8* overrides, u8* bytes) {
  for (u32 i = 0; i < count; ++i) {
    if (overrides[i * 2 + 1] != 0) bytes[i] = overrides[i * 2];
  }
}

void BuildDmxOutput(u8 sweep) {
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  const u32 fixtureWords = fixtures * kWordsPerFixture;
  GatherBytes(channels, ArenaPtr(OutputLevelOffset(0)), 2, PatchSource);
  u8* words = PatchSource + channels;
  std::memcpy(words, ArenaPtr(OutputLevelOffset(channels)), fixtureWords * 2);

  ApplyFixturePositionTest(words, fixtures);
  PostProcessFixtures(sweep, words, fixtures);
  if (ControlOverridesActive != 0)
    ApplyOutputOverrides(fixtures * kFixtureBytes, ArenaPtr(kControlOverridesOffset), words);
  PatchLevelsToDmx(PatchSource, channels + fixtures * kFixtureBytes, PatchedOutput);
  MergeDmxInLine(DmxInMode());
  ApplyDimmerTest();
  std::memcpy(GetDmxOutputFrame(), PatchedOutput, kPatchedOutputBytes);
}

}  // namespace zn
