// The masters' pass of the output rebuild: intensities highest-takes-precedence, attributes
// by touch order, absolute masters after the normal ones, inhibit masters scaling down what
// was mixed before them.
#include "core/level_math.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/effect_steps.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Builds the masters' share of a mix from each master's fade counter. MixMasters walks the touch
// order up to three times: normal, effect and cue list masters first, then absolute masters, then
// inhibit masters, which need the finished levels to scale. Content masters go through
// MixMasterContent, which derives separate shares for intensity and attributes and picks one shape
// row. MixOneMaster sends a single master down the same path.
constexpr u32 kPlayerAreaField = 12;

u8 Progress(u32 n, u32 low, u32 high) { return static_cast<u8>(RangeProgress(n, low, high)); }

// Walks the TouchOrder as far as its end mark, visiting the masters of the console's count.
template <class Visit>
void ForTouchOrder(Visit visit) {
  const u32 count = MasterCount();
  for (u32 i = 0; i < kTouchOrderEntries; ++i) {
    const u16 m = Load16(kTouchOrderOffset + 2 * i);
    if (m == kTouchOrderEnd) return;
    // An entry at or beyond the master count is skipped without ending the walk, so the masters
    // behind it are still visited.
    if (m < count) visit(static_cast<u8>(m));
  }
}

u8 MastersLevel(u8 master) {
  return ScaleLevel(MastersSmLevel(), Load8(MasterOffset(master) + kMasterLevelField));
}

// The intensity share of a window of the timeline, with the flash and the solo rule.
u8 IntensityShare(u8 master, u32 start, u32 end, bool absolute) {
  const u32 record = MasterOffset(master);
  const u8 flash = Load8(record + kMasterFlashField);
  // A flash level replaces the fade share outright. It is tested before solo, so a flashed master
  // still sounds while solo silences the others, and the absolute scale does not reduce it.
  if (flash != 0) return flash;
  if (IsSoloActive()) return 0;
  const u8 i = FadeWindowLevel(master, start, end);
  return absolute ? i : ScaleLevel(i, Load8(kOptionAbsoluteScale));
}

}  // namespace

// Zero up to `start`, rising until `end`, then handed to the out fade. With start 100, end 300 and
// counter 200 the result is 100 * 255 / 200 = 127. Equal bounds never reach the division.
u8 FadeWindowLevel(u8 master, u32 start, u32 end) {
  const u32 record = MasterOffset(master);
  const u32 n = Load32(record + kMasterCounterField);
  if (n <= start) return 0;
  // The product needs 64 bits: a distance above about 16.8 million times 255 no longer fits in 32.
  if (n < end) return static_cast<u8>(static_cast<u64>(n - start) * 255 / (end - start));
  return OutFadeLevel(n, Load32(record + kMasterOutStartField), Load32(record + kMasterOutEndField));
}

// The falling counterpart: an out fade from 500 to 900 gives 300 * 255 / 400 = 191 at 600. Equal
// bounds drop from 255 to 0 without dividing.
u8 OutFadeLevel(u32 n, u32 outStart, u32 outEnd) {
  if (n <= outStart) return 255;
  if (n < outEnd) return static_cast<u8>(static_cast<u64>(outEnd - n) * 255 / (outEnd - outStart));
  return 0;
}

// `level` scales intensities only; attributes go by fade progress. The base is mixed before the
// part slots.
void MixMasterContent(u32 mix, u8 master, u16 owner, u8 level, bool absolute) {
  const u32 record = MasterOffset(master);
  const u32 n = Load32(record + kMasterCounterField);
  const bool flashing = Load8(record + kMasterFlashField) != 0;
  const u32 delayEnd = Load32(record + kMasterDelayEndField);
  const u32 baseInEnd = Load32(record + kMasterBaseInEndField);

  const u8 i = IntensityShare(master, delayEnd, baseInEnd, absolute);
  if (i != 0)
    MixLevelListHtp(owner, mix, ScaleLevel(i, level), IntensityListIn(Load32(record + kMasterIntensityField)));

  // A flashing master takes its attributes in full at once. Otherwise they follow the in fade, and
  // fall with the out fade only in fader-down mode 1 once the counter has passed the in end.
  u8 a = 255;
  if (!flashing) {
    a = Load8(kOptionFaderDownMode) == 1 && n > Load32(record + kMasterInEndField)
            ? OutFadeLevel(n, Load32(record + kMasterOutStartField), Load32(record + kMasterOutEndField))
            : Progress(n, delayEnd, baseInEnd);
  }
  u8 row = kNoShapeRow;
  if (a != 0) {
    CrossfadeFadeList(owner, kFadeFromLevelsOffset, a, AttributeListIn(Load32(record + kMasterAttributeField)),
                      mix);
    row = Load8(record + kMasterShapeRowField);
  }

  if (Load8(record + kMasterPartsField) != 0) {
    for (u32 p = 1; p <= kPartSlotCount; ++p) {
      const u32 slot = PartSlot(MasterParts(record), p);
      const u8 source = Load8(slot + kSlotSourceField);
      if (source == 0) continue;
      // With bit value 2 set in its source, a slot mixes under the master's own owner number.
      // Otherwise it gets a separate one: part 3 uses owner + 0x300.
      const u16 partOwner = (source & 2) != 0 ? owner : static_cast<u16>(owner + (p << 8));
      const u32 start = Load32(slot + kSlotStartField);
      const u32 end = Load32(slot + kSlotEndField);
      const u8 pi = IntensityShare(master, start, end, absolute);
      if (pi != 0)
        MixLevelListHtp(partOwner, mix, ScaleLevel(pi, level), IntensityListIn(Load32(slot + kSlotIntensityField)));
      const u8 pa = flashing ? 255 : Progress(n, start, end);
      if (pa == 0) continue;
      CrossfadeFadeList(partOwner, kFadeFromLevelsOffset, pa, AttributeListIn(Load32(slot + kSlotAttributeField)),
                        mix);
      const u8 slotRow = Load8(slot + kSlotShapeRowField);
      // The lowest row wins. With base row 7 and slots on 5 and 6, slot row 5 replaces 7 and 6 is
      // then ignored, without its level being set.
      if (slotRow < row) {
        SetShapeRowLevel(slotRow, Load8(slot + kSlotShapeFlagsField), pa);
        row = slotRow;
      }
    }
  }

  // Only the live mix owns the shape generators; a scratch mix plays levels alone.
  if (row == kNoShapeRow || mix != kMixBufferOffset) return;
  if (Load8(record + kMasterShapesFreeField) == 0) ReleaseShapeClaims(mix, 127, owner);
  AddRowToGenerators(mix, row);
}

void MixMasters(u32 mix) {
  bool inhibit = false;
  ForTouchOrder([&](u8 m) {
    const u8 kind = MasterKind(m);
    const u16 owner = static_cast<u16>(kMixOwnerMasterBase + m);
    if (IsNormalKind(kind)) {
      MixMasterContent(mix, m, owner, MastersLevel(m), false);
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      MixEffectMaster(mix, m, owner, MastersLevel(m));
    } else if (kind == kAssignCueListKind) {
      MixCueListPlayer(mix, MasterOffset(m) + kPlayerAreaField, owner, MastersLevel(m));
    } else if (IsInhibitKind(kind)) {
      // Only noted here: scaling at this point would miss masters later in the touch order.
      inhibit = true;
    }
  });
  // At 255 absolute masters are left out altogether, flashing ones included.
  if (Load8(kOptionAbsoluteScale) != 255) {
    ForTouchOrder([&](u8 m) {
      if (IsAbsoluteKind(MasterKind(m)))
        MixMasterContent(mix, m, static_cast<u16>(kMixOwnerMasterBase + m), MastersLevel(m), true);
    });
  }
  if (!inhibit) return;
  ForTouchOrder([&](u8 m) {
    if (!IsInhibitKind(MasterKind(m))) return;
    // The mix is scaled by the complement of the effective level: 55 leaves 200 of 255, 255 leaves
    // 0.
    const u8 level = Load8(MasterOffset(m) + kMasterEffectiveField);
    if (level != 0)
      ScaleCellLevels(IntensityListIn(Load32(MasterOffset(m) + kMasterIntensityField)), mix,
                      static_cast<u8>(255 - level));
  });
}

// Unlike MixMasters, this plays an absolute master even when the absolute scale is 255, and
// applies no inhibit. Kinds it does not accept leave the mix untouched.
void MixOneMaster(u32 mix, u8 master) {
  if (master >= MasterCount()) return;
  const u8 kind = MasterKind(master);
  if (kind != kAssignGroup && kind != kAssignCue && !IsAbsoluteKind(kind)) return;
  MixMasterContent(mix, master, static_cast<u16>(kMixOwnerMasterBase + master), MastersLevel(master),
                   IsAbsoluteKind(kind));
}

}  // namespace zn
