// The cue-list players' pass of the output rebuild: a dipless (or split) crossfade of the
// two sides' intensities, the attribute fades and the shape rows.
#include <cstring>

#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u16 kPartBits = 0x0F00;
constexpr u16 kPresentOwner = 1;

u8 Progress(u32 n, u32 low, u32 high) { return static_cast<u8>(RangeProgress(n, low, high)); }

bool Present(u32 cells, u32 cell) { return Load16(cells + cell * kMixCellSize + 2) == kPresentOwner; }
u16 Value(u32 cells, u32 cell) { return Load16(cells + cell * kMixCellSize); }

u16 Product(bool channel, u16 a, u8 b) {
  return channel ? ScaleLevel(static_cast<u8>(a), b) : MulDiv255(a, b).quotient;
}

void WriteHtp(u32 mix, u32 cell, u16 owner, u16 v) {
  if (v < Value(mix, cell)) return;
  Store16(mix + cell * kMixCellSize, v);
  Store16(mix + cell * kMixCellSize + 2, owner);
}

}  // namespace

namespace {

// Whether an intensity list may name a cell: false only when both its parts end at once.
bool MayHoldIntensities(LevelListRef list) {
  if (list.offset == 0 || list.bytes < 2) return false;
  if (Load16(list.offset) != kListEnd) return true;
  return list.bytes >= 4 && Load16(list.offset + 2) != kListEnd;
}

// The cells of the fixture pairs of an intensity list (its first part), as its walk reads
// them.
template <class Visit>
void ForIntensityPairCells(LevelListRef list, Visit visit) {
  if (list.offset == 0) return;
  const u32 end = list.offset + list.bytes;
  for (u32 pos = list.offset; pos + 4 <= end; pos += 4) {
    const u16 cell = Load16(pos);
    if (cell == kListEnd) return;
    if (cell < kLevelImageCells) visit(cell);
  }
}

}  // namespace

void CrossfadeIntensities(u32 mix, u32 outList, u32 inList, u8 outFraction, u8 inFraction, u8 level,
                          u16 outOwner, u16 inOwner, bool split) {
  const LevelListRef outRef = IntensityListIn(outList);
  const LevelListRef inRef = IntensityListIn(inList);
  if (!MayHoldIntensities(outRef) && !MayHoldIntensities(inRef)) return;
  RunDeferredFadeWalksBefore(outRef, ChannelCount());
  RunDeferredFadeWalksBefore(inRef, ChannelCount());
  // Both lists are laid out cell by cell first, so a cell shared by the two sides is
  // crossed once, straight from one level to the other. A list names channels in its
  // second part and any cell in its pairs: only those cells of the two images are read,
  // so only those are cleared first.
  ScratchLevelImage out(false);
  ScratchLevelImage in(false);
  if (!out || !in) return;
  const u32 channels = ChannelCount();
  const u32 cells = std::min<u32>(kLevelImageCells, channels + kFixtureCount * kFixtureAttributes);
  const u32 sweep = std::min(channels, cells);
  for (const u32 image : {out.cells(), in.cells()}) {
    std::memset(ArenaPtr(image), 0, sweep * kMixCellSize);
    const auto clear = [image](u32 c) { Store32(image + c * kMixCellSize, 0); };
    ForIntensityPairCells(outRef, clear);
    ForIntensityPairCells(inRef, clear);
  }
  MixLevelListHtp(kPresentOwner, out.cells(), 255, outRef);
  MixLevelListHtp(kPresentOwner, in.cells(), 255, inRef);
  const bool followOut = Load8(kSettingDiplessMode) != 0;
  const u16 bareOut = static_cast<u16>(outOwner & ~kPartBits);
  // Each cell stands alone: it reads the two images and writes its own mix cell, so
  // crossing one twice changes nothing.
  const auto cross = [&](u32 c) {
    const bool o = Present(out.cells(), c);
    const bool i = Present(in.cells(), c);
    if (!o && !i) return;
    const bool channel = c < channels;
    const u16 ov = Value(out.cells(), c);
    const u16 iv = Value(in.cells(), c);
    if (!i) {
      if ((outOwner & kPartBits) == 0) WriteHtp(mix, c, outOwner, Product(channel, Product(channel, ov, outFraction), level));
      return;
    }
    if (!o) {
      WriteHtp(mix, c, inOwner, Product(channel, Product(channel, iv, inFraction), level));
      return;
    }
    if (split) {
      const u16 a = Product(channel, Product(channel, ov, outFraction), level);
      const u16 b = Product(channel, Product(channel, iv, inFraction), level);
      if (b > a) {
        WriteHtp(mix, c, inOwner, b);
      } else {
        WriteHtp(mix, c, bareOut, a);
      }
      return;
    }
    u16 v;
    if (iv >= ov) {
      v = static_cast<u16>(ov + Product(channel, static_cast<u16>(iv - ov), inFraction));
    } else {
      const u8 f = followOut ? static_cast<u8>(255 - outFraction) : inFraction;
      v = static_cast<u16>(ov - Product(channel, static_cast<u16>(ov - iv), f));
    }
    WriteHtp(mix, c, inOwner, Product(channel, v, level));
  };
  // The channels in one sweep, the other cells where the pairs name them.
  for (u32 c = 0; c < sweep; ++c) cross(c);
  const auto pairCell = [&](u32 c) {
    if (c >= sweep && c < cells) cross(c);
  };
  ForIntensityPairCells(outRef, pairCell);
  ForIntensityPairCells(inRef, pairCell);
}

namespace {

struct SideLevels {
  u8 out = 0;
  u8 in = 0;
};

// The attributes and the part crossfades shared by both kinds of player; returns the
// lowest in row in use.
u8 MixPlayerParts(u32 mix, u32 p, const SideLevels& f, u8 level, u16 outOwner, u16 inOwner, bool intensities,
                  bool split) {
  const bool back = Load8(p + kPlayerBackField) != 0;
  const u32 outAttributes = Load32(p + kPlayerOutAttributeField);
  const u32 inAttributes = Load32(p + kPlayerInAttributeField);
  if (!back) {
    CrossfadeFadeList(outOwner, kFadeFromLevelsOffset, 255, AttributeListIn(outAttributes), mix);
    if (f.in != 0) CrossfadeFadeList(inOwner, kFadeFromLevelsOffset, f.in, AttributeListIn(inAttributes), mix);
  } else {
    CrossfadeFadeList(inOwner, kFadeFromLevelsOffset, 255, AttributeListIn(inAttributes), mix);
    CrossfadeFadeList(outOwner, kFadeFromLevelsOffset, f.out, AttributeListIn(outAttributes), mix);
  }
  u8 row = Load8(p + kPlayerInShapeRowField);
  if (Load8(p + kPlayerPartsFlagField) == 0) return row;
  const u32 n = Load32(p + kPlayerInCounterField);
  for (u32 k = 1; k <= kPartSlotCount; ++k) {
    const u32 slot = p + kPlayerPartSlotsField + (k - 1) * kPartSlotSize;
    const u8 source = Load8(slot + kSlotSourceField);
    if (source == 0) continue;
    const u16 owner = (source & 2) != 0 ? inOwner : static_cast<u16>(inOwner + (k << 8));
    const u8 pl = Progress(n, Load32(slot + kSlotStartField), Load32(slot + kSlotEndField));
    if (intensities)
      CrossfadeIntensities(mix, Load32(p + kPlayerOutIntensityField), Load32(slot + kSlotIntensityField), f.out,
                           pl, level, owner, owner, split);
    if (pl == 0) continue;
    CrossfadeFadeList(owner, kFadeFromLevelsOffset, pl, AttributeListIn(Load32(slot + kSlotAttributeField)), mix);
    const u8 slotRow = Load8(slot + kSlotShapeRowField);
    if (slotRow < row) {
      SetShapeRowLevel(slotRow, Load8(slot + kSlotShapeFlagsField), pl);
      row = slotRow;
    }
  }
  return row;
}

}  // namespace

void MixCueListPlayer(u32 mix, u32 p, u16 owner, u8 level) {
  RunDeferredFadeWalks();
  const u32 n = Load32(p + kPlayerInCounterField);
  SideLevels f;
  f.out = static_cast<u8>(255 - Progress(n, Load32(p + kPlayerOutStartField), Load32(p + kPlayerOutEndField)));
  f.in = Progress(n, Load32(p + kPlayerInDelayEndField), Load32(p + kPlayerInBaseEndField));
  const bool solo = IsSoloActive();
  if (!solo)
    CrossfadeIntensities(mix, Load32(p + kPlayerOutIntensityField), Load32(p + kPlayerInIntensityField), f.out, f.in,
                         level, owner, owner, false);
  const u8 inRow = MixPlayerParts(mix, p, f, level, owner, owner, !solo, false);
  const u8 outRow = Load8(p + kPlayerOutShapeRowField);
  if (mix != kMixBufferOffset || (outRow == kNoShapeRow && inRow == kNoShapeRow)) return;
  if (ShapeBase() == 0) ReleaseShapeClaims(mix, 127, owner);
  if (outRow != kNoShapeRow) AddRowToGenerators(mix, outRow);
  if (inRow != kNoShapeRow) AddRowToGenerators(mix, inRow);
}

u8 GetCrossfaderOutputLevel(u32 record) {
  if (Load8(kCrossfadersOffOffset) != 0) return 0;
  return ScaleLevel(SxLevel, Load8(record + kCrossfaderLevelField));
}

void MixCrossfader(u32 mix, u8 x, u8 enable) {
  const u32 p = CrossfaderOffset(x);
  SideLevels f;
  f.out = static_cast<u8>(255 - Progress(Load32(p + kPlayerOutCounterField), Load32(p + kPlayerOutStartField),
                                         Load32(p + kPlayerOutEndField)));
  f.in = Progress(Load32(p + kPlayerInCounterField), Load32(p + kPlayerInDelayEndField),
                  Load32(p + kPlayerInBaseEndField));
  const u8 level = GetCrossfaderOutputLevel(p);
  const u16 outOwner = static_cast<u16>(kMixOwnerCrossfaderBase + 2 * x);
  const u16 inOwner = static_cast<u16>(outOwner + 1);
  const bool split = Load8(p + kPlayerSplitField) == 1;
  if (enable != 0)
    CrossfadeIntensities(mix, Load32(p + kPlayerOutIntensityField), Load32(p + kPlayerInIntensityField), f.out, f.in,
                         level, outOwner, inOwner, split);
  const u8 inRow = MixPlayerParts(mix, p, f, level, outOwner, inOwner, enable != 0, split);
  const u8 outRow = Load8(p + kPlayerOutShapeRowField);
  if (mix != kMixBufferOffset || (outRow == kNoShapeRow && inRow == kNoShapeRow)) return;
  if (ShapeBase() == 0) {
    ReleaseShapeClaims(mix, 0x7F, outOwner);
    ReleaseShapeClaims(mix, 0x7F, inOwner);
  }
  if (outRow != kNoShapeRow) AddRowToGenerators(mix, outRow);
  if (inRow != kNoShapeRow) AddRowToGenerators(mix, inRow);
}

}  // namespace zn
