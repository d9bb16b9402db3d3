// The Editor's timed fades on the tick, and the live Editor written over the mix.
#include "core/level_math.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

// Runs the Editor's timed fades and lays the live Editor over a level image. EditorFadesTick moves
// the elapsed time of each running slot and turns it into a fraction from 0 to 255; MixEditor
// reads that fraction through the slot number in a fading run, so several runs can share one fade.
// The mix also writes back to the packed lists: it stores the values reached, settles runs at
// their targets and drops finished releases. The image must already hold the levels beneath,
// because releases blend toward them.
u8 FadeFraction(u32 slot) {
  return slot < kEditorFadeEntries ? Load8(FadeOffset(slot) + kEditorFadeFraction) : 255;
}

u8 ComputeFraction(i32 elapsed, i32 delay, i32 total) {
  // Total includes the delay: with delay 200 and total 1,200, elapsed 700 gives 500 x 255 / 1,000
  // = 127.
  if (elapsed < delay) return 0;
  // This test also protects the division: past it, delay <= elapsed < total, so the divisor is
  // above zero.
  if (elapsed >= total) return 255;
  return static_cast<u8>(static_cast<i64>(elapsed - delay) * 255 / (total - delay));
}

// The palette and part bits the Editor adds to a cell's owner word.
u16 OwnerBits(const EditorValue& v, bool channel) {
  u16 bits = static_cast<u16>(v.part & 0x0F00);
  if (v.palette != 0) {
    const bool changed = (v.palette & kPaletteChangedBit) != 0;
    if (channel) {
      bits |= changed ? 0xE000 : 0xC000;
    } else {
      bits |= changed ? 0xA000 : 0x8000;
      // A fixture palette of 0x7801 has the changed bit and 7 in bits 12 to 14, so it gives 0xA000
      // | 0x4000 = 0xE000.
      if (((v.palette >> 12) & 7) == 7) bits |= 0x4000;
    }
  }
  return bits;
}

void WriteCell(u32 cell, u16 level, u16 owner) {
  // The level takes the low half and the owner the high half, which lets the mix reach the owner
  // alone at cell + 2.
  Store32(cell, level | static_cast<u32>(owner) << 16);
}

}  // namespace

u8 EditorFadesTick(u8 ticks) {
  // A fade of 3 seconds is 6,000 units long and so takes 60 ticks.
  const i32 advance = kFadeUnitsPerTick * ticks;
  u8 ran = 0;
  for (u32 slot = 0; slot < kEditorFadeSlots; ++slot) {
    const u32 at = FadeOffset(slot);
    const u8 kind = Load8(at + kEditorFadeKind);
    if (kind != kFadeIn && kind != kFadeOut) continue;
    i32 elapsed = static_cast<i32>(Load32(at + kEditorFadeElapsed));
    const i32 delay = static_cast<i32>(Load32(at + kEditorFadeDelay));
    const i32 total = static_cast<i32>(Load32(at + kEditorFadeTotal));
    if (kind == kFadeIn) {
      elapsed += advance;
      // Freeing the slot leaves its fraction in place; runs that still name the slot read it in
      // the next mix to settle.
      if (elapsed >= total) Store8(at + kEditorFadeKind, kFadeFree);
    } else if (advance < elapsed) {
      elapsed -= advance;
    } else {
      // A step at least as large as the time left ends the fade-out at exactly 0, not at a
      // negative time.
      Store8(at + kEditorFadeKind, kFadeFree);
      elapsed = 0;
    }
    Store32(at + kEditorFadeElapsed, static_cast<u32>(elapsed));
    Store8(at + kEditorFadeFraction, ComputeFraction(elapsed, delay, total));
    ran = 1;
  }
  // The tick that ends a fade counts as run too, so a mix follows that sees the final fraction.
  if (ran) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  return ran;
}

namespace {

// The walk of MixEditorList, made once for the channel list and once for the fixtures'
// (whose runs are one cell each).
template <bool channel>
void MixEditorRuns(u32 cells, u32 list) {
  const u32 cellCount = channel ? FixtureEntryBase() : FixtureEntries();
  // What the walk changed of the Editor's own state, marked once after it.
  bool newer = false;
  bool wheelsStale = false;
  RunSweep sweep(list);
  // The step limit stops the walk even if the list has no end run.
  for (u32 steps = 0; steps < kFixtureRunRoom && !sweep.AtEnd(); ++steps) {
    const u32 run = sweep.Run();
    EditorValue v = LoadValueAt(run);
    const u32 first = RunFirst(run);
    u32 last = channel ? RunLast(run) : first;
    if (first >= cellCount) {
      // A run past the cells in use stays in the list but writes nothing.
      sweep.Keep();
      continue;
    }
    // Only the local copy is cut; the stored run keeps its full range.
    if (last >= cellCount) last = cellCount - 1;
    const u16 bits = OwnerBits(v, channel);
    switch (v.state) {
      case kStateSelected:
      case kStateLoaded:
      case kStateHeld: {
        const u16 owner = (v.state == kStateHeld ? kMixOwnerEditorHeld : kMixOwnerEditorSelected) | bits;
        for (u32 c = first; c <= last; ++c) WriteCell(CellAt(cells, c), v.value, owner);
        break;
      }
      case kStateSelectedEmpty:
        for (u32 c = first; c <= last; ++c) {
          const u32 at = CellAt(cells, c) + 2;
          // Only the owner word changes, so the level beneath stays in the cell.
          Store16(at, Load16(at) | 0x80 | bits);
        }
        break;
      case kStateReleased: {
        const u8 f = FadeFraction(v.fadeSlot);
        if (f == 0) {
          sweep.Drop();
          // This continues the loop, past the Keep after the switch: a run is either dropped or
          // kept, and doing both would skip the next one.
          continue;
        }
        const u16 owner = kMixOwnerEditorHeld | bits;
        if (channel) {
          // Target holds the level the release began from. The run's own value shrinks toward 0
          // while the cell moves toward the level beneath: from 200 over 100, at half the
          // fraction, the value is near 100 and the cell near 150.
          const u8 from = static_cast<u8>(v.target);
          v.value = ScaleLevel(from, f);
          for (u32 c = first; c <= last; ++c) {
            const u32 at = CellAt(cells, c);
            WriteCell(at, MixLevel8(from, static_cast<u8>(Load16(at)), f), owner);
          }
        } else {
          v.value = MulDiv255(v.target, f).quotient;
          // Start serves as a floor here: with target 40,000 and start 8,000, fraction 51 gives
          // 8,000 and the run goes.
          if (v.value <= v.start) {
            sweep.Drop();
            continue;
          }
          const u32 at = CellAt(cells, first);
          WriteCell(at, MixLevel16(v.target, Load16(at), f), owner);
        }
        Store16(run + kValueValue, v.value);
        newer = true;
        break;
      }
      case kStateHeldFading:
      case kStateSelectedFading: {
        const u8 f = FadeFraction(v.fadeSlot);
        // Taken before the state can settle below, because the owner and the wheel mark still
        // depend on it.
        const bool selected = v.state == kStateSelectedFading;
        v.value = channel ? MixLevel8(static_cast<u8>(v.target), static_cast<u8>(v.start), f)
                          : MixLevel16(v.target, v.start, f);
        // The value reached decides, not the slot's kind, which the tick may already have set to
        // free.
        if (v.value == v.target) {
          v.state = selected ? kStateSelected : kStateHeld;
          v.target = 0;
          v.start = 0;
          StoreValueAt(run, v);
        } else {
          Store16(run + kValueValue, v.value);
        }
        const u16 owner = (selected ? kMixOwnerEditorSelected : kMixOwnerEditorHeld) | bits;
        for (u32 c = first; c <= last; ++c) WriteCell(CellAt(cells, c), v.value, owner);
        newer = true;
        // A running level move took its base before this fade moved the value.
        wheelsStale = wheelsStale || selected;
        break;
      }
      default:
        break;
    }
    sweep.Keep();
  }
  // Close has to stand first: after a true newer the || would skip it, and the list would keep its
  // old end and unmoved runs.
  newer = sweep.Close() || newer;
  if (newer) SetListsNewer(kLiveEditorOffset);
  if (wheelsStale) {
    // Addressed through the live buffer, because the current one may be Blind while the live lists
    // are mixed.
    Store8(WheelOffset(kLiveEditorOffset, kIntensityWheel) + kWheelValid, 0);
    Store8(WheelOffset(kLiveEditorOffset, 0) + kWheelValid, 0);
  }
}

}  // namespace

void MixEditorList(u32 cells, u32 list, u8 channelFlag) {
  if (channelFlag != 0) {
    MixEditorRuns<true>(cells, list);
  } else {
    MixEditorRuns<false>(cells, list);
  }
}

namespace {

// With the fixed shape base the playbacks' shapes give way on the cells the Editor owns,
// so they never run over Editor values; the Editor's own row then joins the generators.
void MixEditorShapes(u32 mix) {
  if (ShapeBase() == 0) {
    ReleaseShapeClaims(mix, 0x7F, kMixOwnerEditorHeld);
    ReleaseShapeClaims(mix, 0x7F, kMixOwnerEditorSelected);
  }
  AddRowToGenerators(mix, kEditorShapeRow);
}

}  // namespace

void MixEditor(u32 image) {
  const u32 cells = image + kImageCellsField;
  MixEditorList(cells, ChannelList(kLiveEditorOffset), 1);
  // Fixture runs count from the first fixture entry, so their cells begin after the channels'.
  MixEditorList(CellAt(cells, FixtureEntryBase()), FixtureList(kLiveEditorOffset), 0);
  // Only the live mix carries the shape generators; a scratch mix of the Editor skips them.
  if (image == kMixBufferOffset) MixEditorShapes(image);
}

void CompleteLastFades() {
  if (!CurrentIsLive()) return;
  // Walks back from the newest order while the fades match. With fadeOrder 8, orders 7 and 6 at
  // elapsed 400 and order 5 at 900, the first two finish and 5 runs on.
  u16 order = static_cast<u16>(Editor.fadeOrder - 1);
  i32 elapsed = -1;
  bool done = false;
  for (u32 step = 0; step < kEditorFadeSlots && !done; ++step, --order) {
    bool found = false;
    for (u32 slot = 0; slot < kEditorFadeSlots; ++slot) {
      const u32 at = FadeOffset(slot);
      if (Load16(at + kEditorFadeOrder) != order) continue;
      // A slot already finished or fading out ends the walk, so older fades behind it are left
      // alone.
      if (Load8(at + kEditorFadeKind) != kFadeIn) {
        done = true;
        break;
      }
      const i32 e = static_cast<i32>(Load32(at + kEditorFadeElapsed));
      if (elapsed < 0) elapsed = e;
      if (e != elapsed) {
        done = true;
        break;
      }
      // Kind and fraction stay as they are; the next EditorFadesTick finds the time at its total,
      // recomputes the fraction and frees the slot.
      Store32(at + kEditorFadeElapsed, Load32(at + kEditorFadeTotal));
      found = true;
    }
    if (!found) done = true;
  }
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

}  // namespace zn
