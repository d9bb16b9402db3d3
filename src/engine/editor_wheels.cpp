// Value edits of the selection: the wheels (relative moves with their ranges), @ and the
// attribute settings (HOME, FULL, family selection, stepping and fixture controls are in
// editor_home.cpp).
//
// The wheel model: each WheelRecord keeps the offset of the move under way and the range
// [Low, High] in which the offset still moves some item; each item keeps its base in
// Target and takes base + offset clamped to its own limits, so items that reach a limit
// wait there and turning back restores the spread.
#include <algorithm>

#include "core/fixture_accessors.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_edits.h"
#include "engine/output.h"
#include "engine/wheel_page.h"
#include "ui/beeper.h"
#include "ui/redraw.h"

namespace zn {

namespace editor_edit {

// For a channel entry the mark goes only into the caller's copy `v`, so the caller has to Put it
// afterwards. Fixture entries lie from Base() on, 64 to a fixture: entry Base() + 130 belongs to
// fixture 130 >> 6 = 2.
void MarkPalette(u32 entry, EditorValue& v) {
  if (v.palette == 0) return;
  if (entry >= Base()) {
    MarkFixtureValuesPaletteChanged((entry - Base()) >> 6, v.palette);
    // Only the palette field is read again: a value the caller has already changed in `v` but not
    // yet stored must survive.
    v.palette = Get(entry).palette;  // the marking above reached this entry too
  } else {
    v.palette |= kPaletteChangedBit;
  }
}

// A value given by hand to an entry: selected, its palette marked, its family changed.
void SetByHand(u32 entry, u16 value) {
  EditorValue v = Get(entry);
  v.state = kStateSelected;
  v.value = value;
  // Clearing target and start drops the base of a wheel move, so the callers also invalidate the
  // wheel concerned; its next move then takes fresh bases.
  v.target = 0;
  v.start = 0;
  Put(entry, v);
  // The value is stored before the palette is marked, because the marking of a fixture works on
  // stored entries. The second Put is needed since MarkPalette leaves its result in the copy.
  v = Get(entry);
  if (v.palette != 0) {
    MarkPalette(entry, v);
    Put(entry, v);
  }
  SetChangeFlag(entry);
  MarkFamilyChangedOfEntry(entry);
}

// Closes an edit that began with UnpackEditorLists. The flags tell which kinds of item the edit
// addressed, so that a fixture edit leaves the saved channel selection alone.
void FinishValueEdit(bool channels, bool fixtures) {
  PackEditorLists();
  if (channels) SaveLastChannelSelection();
  if (fixtures) SaveLastFixtureSelection();
  PostEditorChange();
}

// The index of the step holding a value (the first whose upper end reaches it).
u32 StepIndexOf(u32 parameter, u16 value) {
  const u32 n = TypeWord(parameter + kParamStepCount);
  for (u32 i = 0; i < n; ++i) {
    if (TypeWord(FixtureStepAt(parameter, i) + kStepMaximum) >= value) return i;
  }
  // A value above the last upper end counts as the last step: with upper ends 99 and 199, 100
  // gives 1 and so does 250. Without the test for 0 the unsigned n - 1 would wrap.
  return n == 0 ? 0 : n - 1;
}

}  // namespace editor_edit

namespace {

using namespace editor_edit;

// Working copy of a stored wheel record. The range starts as 0..0 and WidenRange can only extend
// it, so offset 0, the bases themselves, stays inside. `valid` says that bases and range have been
// taken and the next move may go on from them.
struct WheelRec {
  i32 position = 0;
  i32 low = 0;
  i32 high = 0;
  u8 valid = 0;
};

WheelRec LoadWheel(u32 record) {
  const u32 at = WheelOffset(CurrentBuffer(), record);
  return {static_cast<i32>(Load32(at + kWheelPosition)), static_cast<i32>(Load32(at + kWheelLow)),
          static_cast<i32>(Load32(at + kWheelHigh)), Load8(at + kWheelValid)};
}

// Writes the whole copy back to the current buffer's record. Positions and lows can be negative
// and pass through u32 unchanged, as LoadWheel casts them back.
void StoreWheel(u32 record, const WheelRec& w) {
  const u32 at = WheelOffset(CurrentBuffer(), record);
  Store32(at + kWheelPosition, static_cast<u32>(w.position));
  Store32(at + kWheelLow, static_cast<u32>(w.low));
  Store32(at + kWheelHigh, static_cast<u32>(w.high));
  Store8(at + kWheelValid, w.valid);
}

// The range becomes the union over the items, so the one with the longest way can still reach its
// limit. In 0..65535 an item at 40000 gives -40000..25535; a second one at 10000 widens this to
// -40000..55535.
void WidenRange(WheelRec& w, i32 value, i32 low, i32 high) {
  w.low = std::min(w.low, -(value - low));
  w.high = std::max(w.high, high - value);
}

// An empty range 0..0 is at its limit for every delta, which is how a wheel without items ends
// before it moves anything. A delta of 0 counts as blocked at either end, but not in between.
bool AtLimit(const WheelRec& w, i32 delta) {
  return (w.position <= w.low && delta <= 0) || (w.position >= w.high && delta >= 0);
}

void MoveWheelRecord(WheelRec& w, i32 delta) {
  w.position = std::clamp(w.position + delta, w.low, w.high);
}

// std::clamp is undefined when high is below low; here the low end wins instead: Clamp(5, 10, 3)
// gives 10.
i32 Clamp(i32 v, i32 low, i32 high) { return std::clamp(v, low, std::max(low, high)); }



// The level an item starts a move or a fade from: live its output, Blind its own value.
u16 BaseLevel(u32 entry) { return CurrentIsLive() ? OutputLevelOf(entry) : Get(entry).value; }

// An item joins a move in `state` with its level as the base the offsets add to.
u16 TakeWheelBase(u32 entry, u16 state) {
  const u16 base = BaseLevel(entry);
  EditorValue v = Get(entry);
  v.state = state;
  // Value and target both get the base, so that offset 0 leaves the item where it is. Later
  // offsets are added to target, while value follows.
  v.value = base;
  v.target = base;
  v.start = 0;
  Put(entry, v);
  SetChangeFlag(entry);
  return base;
}



// Starts at Base(), so channels keep their state. The entries found lose their move base and no
// longer follow a wheel that moves selected entries; their values stay.
void HoldSelectedFixtureAttributes() {
  const u32 end = EntriesInUse();
  for (u32 e = Base(); e < end; ++e) {
    EditorValue v = Get(e);
    if ((v.state & kMaskSelectedValued) == 0) continue;
    v.state = kStateHeld;
    v.target = 0;
    v.start = 0;
    Put(e, v);
  }
}

// Before an edit of attribute `a`: the attributes edited before it are held.
void HoldIfEditedChanges(u8 a) {
  if (EditedAttribute() != a) HoldSelectedFixtureAttributes();
}


// Unlike FinishValueEdit this saves no selection, since the wheels do that once, when they take
// their bases, and not on each move.
void FinishWheelMove() {
  PackEditorLists();
  PostEditorChange();
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawCommandBand);
}


// Whether an item still has somewhere to go past the limit of its section: the first
// step's lower end going down, the last step's upper end going up.
bool BeyondSection(u32 parameter, u16 value, i32 delta) {
  const u32 n = TypeWord(parameter + kParamStepCount);
  if (n == 0) return false;
  // A delta of 0 is treated as a move down. With steps 0..99 and 100..255, an item at 99 has
  // somewhere to go upwards because 99 is below 255.
  if (delta <= 0) return value > TypeWord(FixtureStepAt(parameter, 0) + kStepMinimum);
  return value < TypeWord(FixtureStepAt(parameter, n - 1) + kStepMaximum);
}

// An item of a move takes its base plus the offset within [low, high]; the value it had.
u16 ApplyWheelOffset(u32 entry, i32 offset, u16 low, u16 high) {
  EditorValue v = Get(entry);
  const u16 before = v.value;
  // The offset is added to the base and not to the present value, so clamping loses nothing: base
  // 60000 with offset 10000 stops at 65535, and with the offset back at 2000 it gives 62000.
  v.value = static_cast<u16>(Clamp(v.target + offset, low, high));
  MarkPalette(entry, v);
  Put(entry, v);
  SetChangeFlag(entry);
  // Takes an index relative to the first fixture entry, so this function must not be called for a
  // channel entry.
  MarkFamilyChanged(entry - Base());
  return before;
}

// The same within the step section of the item's base.
u16 ApplyStepWheelOffset(u32 entry, i32 offset, u32 parameter) {
  // The bounds come from the base, not from the present value, so the section stays the same for
  // the whole move.
  const u16 base = Get(entry).target;
  return ApplyWheelOffset(entry, offset, StepLowerBound(parameter, base), StepUpperBound(parameter, base));
}

// ---- Type wheels: the dimmer and parameter wheels of the focus type ----

void PrepareTypeWheel(u8 slot, u32 position, u16 state) {
  // The fresh record has position 0, which matches the bases taken below. `state` is the state the
  // items join in: selected for a plain wheel, held for the colours behind a virtual dimmer.
  WheelRec w;
  const u8 attribute = OrderAttribute(slot, position);
  if (attribute < kFixtureAttributes) {
    for (u32 f = 0; f < Fixtures(); ++f) {
      if (!Selected(f) || FixtureSlotOf(f) != slot) continue;
      const u32 parameter = AttributeParameter(f, attribute);
      const u16 base = TakeWheelBase(EntryOf(f, attribute), state);
      WidenRange(w, base, StepLowerBound(parameter, base), StepUpperBound(parameter, base));
    }
  }
  // Set even if no item joined; the range is then 0..0 and AtLimit stops the move.
  w.valid = 1;
  StoreWheel(position, w);
  PostEditorChange();
}

// The type wheel's record moves and every item of the mask follows; whether any value
// entered another step.
bool MoveTypeWheel(u8 slot, u32 position, u16 mask, i32 delta) {
  WheelRec w = LoadWheel(position);
  MoveWheelRecord(w, delta);
  StoreWheel(position, w);
  const u8 attribute = OrderAttribute(slot, position);
  if (attribute >= kFixtureAttributes) return false;
  bool newStep = false;
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f) || FixtureSlotOf(f) != slot) continue;
    const u32 e = EntryOf(f, attribute);
    // The mask picks which items follow: selected ones for a plain wheel, held ones when colours
    // move for the virtual dimmer.
    if ((Get(e).state & mask) == 0) continue;
    const u32 parameter = AttributeParameter(f, attribute);
    const u16 before = ApplyStepWheelOffset(e, w.position, parameter);
    // Steps are compared per item, before and after the move; a single item that enters another
    // step is enough for the callers' feedback.
    if (StepIndexOf(parameter, before) != StepIndexOf(parameter, Get(e).value)) newStep = true;
  }
  return newStep;
}

void ReselectTypeAttribute(u8 slot, u8 attribute) {
  if (attribute >= kFixtureAttributes) return;
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f) || FixtureSlotOf(f) != slot) continue;
    const u32 e = EntryOf(f, attribute);
    EditorValue v = Get(e);
    if ((v.state & kMaskValued) == 0) continue;
    v.state = kStateSelected;
    Put(e, v);
  }
}

// Called when the wheel is at the end of its range. The mark is given once, at the first selected
// item of the type that has further steps beyond its section; without such an item there is none.
void FeedbackAtLimit(u8 slot, u8 attribute, i32 delta) {
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f) || FixtureSlotOf(f) != slot) continue;
    if (BeyondSection(AttributeParameter(f, attribute), Get(EntryOf(f, attribute)).value, delta)) {
      StartFeedbackMark(2);
      return;
    }
  }
}

// ---- Colour mixing as a virtual dimmer ----

struct ColourMix {
  // kOrderPositions lies one past the last position and stands for "not found".
  u8 positions[3] = {kOrderPositions, kOrderPositions, kOrderPositions};
  bool found = false;
};

// The type qualifies if the setting is on, position 0 of its order is empty and its colour
// capability bit 0x10 is set.
bool VirtualDimmerType(u8 slot) {
  return VirtualDimmer() != 0 && OrderEntry(slot, 0) >= kOrderEmpty &&
         (TypeByte(FixtureSlotOffset(slot) + kTypeColourCaps) & 0x10) != 0;
}

// All three colours or nothing: if one parameter or its wheel position is missing, a blank result
// with found = false comes back, so callers need test only `found`.
ColourMix FindColourMixAttributes(u8 slot) {
  ColourMix mix;
  const u8 caps = TypeByte(FixtureSlotOffset(slot) + kTypeColourCaps);
  static constexpr u8 kCodes[3][3] = {{40, 41, 42}, {45, 41, 46}, {43, 44, 45}};
  // The lowest bit set decides: caps 5 has bits 1 and 4 and takes the first row.
  const u8* codes = (caps & 1) ? kCodes[0] : (caps & 2) ? kCodes[1] : (caps & 4) ? kCodes[2] : nullptr;
  if (codes == nullptr) return mix;
  for (u32 k = 0; k < 3; ++k) {
    const ParameterByCode p = FindParameterByCode(slot, codes[k]);
    if (p.attribute >= kFixtureAttributes) return ColourMix{};
    // The search starts at 3 because the first three positions are fixed.
    for (u8 pos = 3; pos < kOrderPositions; ++pos) {
      if (OrderEntry(slot, pos) == p.index) mix.positions[k] = pos;
    }
    if (mix.positions[k] >= kOrderPositions) return ColourMix{};
  }
  mix.found = true;
  return mix;
}

// ---- Intensity wheel ----

struct LevelWheelSetUp {
  bool channels = false;
  bool fixtures = false;
};

// An item that joins a level move without an Editor value of its own starts from its level.
void SelectChannelForWheel(u32 entry) {
  EditorValue v = Get(entry);
  if ((v.state & kMaskSelectedValued) != 0) return;
  const u16 base = BaseLevel(entry);
  // Also used for a fixture's dimmer. Palette and fade slot are kept, the part is cleared;
  // PrepareLevelWheelEntry later turns the value into the base.
  v = EditorValue{v.state, 0, v.palette, base, 0, 0, v.fadeSlot};
  v.state = kStateSelected;
  Put(entry, v);
  SetChangeFlag(entry);
}

// Adds one entry to the range of the intensity wheel, whose positions are in 16-bit units. Channel
// levels have 8 bits and are therefore multiplied by 256 here and divided again in
// ApplyLevelWheelToEntry.
void PrepareLevelWheelEntry(WheelRec& w, u32 entry, bool fixture) {
  EditorValue v = Get(entry);
  StepRange step{0, 0xFFFF};
  if (fixture) step = IntensityStep((entry - Base()) >> 6);
  // A loaded entry gets no new base: its start and target are the two ends of a crossfade and have
  // to stay. For a channel with target 100, up is (510 - 100) * 256: 255 levels of crossfade to
  // reach 100, then 155 more to full.
  if (v.state == kStateLoaded) {
    w.low = std::min(w.low, -(fixture ? v.value : v.value * 256));
    // Far enough up for the crossfade to reach the loaded level and go on to full.
    const i32 up = fixture ? 0xFFFF + step.upper - v.target : (510 - v.target) * 256;
    w.high = std::max(w.high, up);
    return;
  }
  if (v.state != kStateSelected && v.state != kStateSelectedFading) return;
  // The dimmer is brought into its section before its value becomes the base; otherwise the range
  // would be measured from a point outside it.
  if (fixture) v.value = ClampOrLow(step.lower, v.value, step.upper);
  v.state = kStateSelected;
  v.start = 0;
  v.target = v.value;
  Put(entry, v);
  if (fixture) {
    WidenRange(w, v.value, step.lower, step.upper);
  } else {
    // Level 100 becomes 25600 and gives -25600..39935; 39935 / 256 is 155, which just takes the
    // channel to 255.
    WidenRange(w, v.value * 256, 0, 0xFFFF);
  }
}

// The colours join as held, as the selected entry is the fixture's dimmer. `reset` is shared by
// all fixtures of one set-up: the first contribution starts a fresh record and drops the old
// range, later ones widen what is stored.
void AddColourMixToWheel(u32 fixture, const ColourMix& mix, bool (&reset)[3]) {
  const u8 slot = FixtureSlotOf(fixture);
  for (u32 k = 0; k < 3; ++k) {
    const u8 attribute = OrderAttribute(slot, mix.positions[k]);
    if (attribute >= kFixtureAttributes) continue;
    const u16 base = TakeWheelBase(EntryOf(fixture, attribute), kStateHeld);
    WheelRec w = reset[k] ? LoadWheel(mix.positions[k]) : WheelRec{};
    reset[k] = true;
    const u32 parameter = AttributeParameter(fixture, attribute);
    WidenRange(w, base, StepLowerBound(parameter, base), StepUpperBound(parameter, base));
    w.valid = 1;
    StoreWheel(mix.positions[k], w);
  }
}

// Takes the bases of all items of the intensity wheel at position 0. Channels, real dimmers and
// virtual dimmers built from colours widen one common range.
LevelWheelSetUp SetUpLevelWheel() {
  LevelWheelSetUp took;
  WheelRec w;
  const u32 channels = Base();
  for (u32 e = 0; e < channels; ++e) {
    const u16 state = Get(e).state;
    if (state == kStateSelectedEmpty) SelectChannelForWheel(e);
    if ((Get(e).state & kMaskSelectedValued) != 0) took.channels = true;
    PrepareLevelWheelEntry(w, e, false);
  }
  bool reset[3] = {};
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    const u32 dimmer = EntryOf(f, 0);
    if (FixtureHasDimmer(f)) {
      took.fixtures = true;
      SelectChannelForWheel(dimmer);
      const u32 parameter = AttributeParameter(f, 0);
      EditorValue v = Get(dimmer);
      if (v.value > StepUpperBound(parameter, 0)) {
        // A dimmer beyond its first section (a strobe range) keeps its value.
        v.state = kStateHeld;
        v.target = 0;
        v.start = 0;
        Put(dimmer, v);
        continue;
      }
      PrepareLevelWheelEntry(w, dimmer, true);
    } else if (VirtualDimmerType(FixtureSlotOf(f))) {
      const ColourMix mix = FindColourMixAttributes(FixtureSlotOf(f));
      if (!mix.found) continue;
      took.fixtures = true;
      EditorValue v = Get(dimmer);
      // The dimmer entry of a virtual dimmer carries no level, just the selected state by which
      // MoveLevelWheel finds the fixture again. The levels are in the colour attributes.
      v = EditorValue{kStateSelected, v.part, v.palette, 0, 0, 0, v.fadeSlot};
      Put(dimmer, v);
      AddColourMixToWheel(f, mix, reset);
      for (u32 k = 0; k < 3; ++k) {
        const WheelRec c = LoadWheel(mix.positions[k]);
        // The wheel must reach as far as the colours do, so their stored ranges are merged after
        // AddColourMixToWheel has written them.
        w.low = std::min(w.low, c.low);
        w.high = std::max(w.high, c.high);
      }
    }
  }
  w.valid = 1;
  StoreWheel(kIntensityWheel, w);
  PackEditorLists();
  if (took.channels) SaveLastChannelSelection();
  if (took.fixtures) SaveLastFixtureSelection();
  PostEditorChange();
  return took;
}

// Positions are in 256ths of a level; the division drops the fraction towards zero, for negative
// offsets too.
i32 ToPercent(i32 position) { return LevelToPercentSigned(position / 256); }
i32 FromPercent(i32 percent) { return PercentToLevelSigned(percent) * 256; }

// One level: a channel level, or a dimmer's 16-bit value seen as a level.
i32 PercentOfLevel(u16 level) { return LevelToPercent(static_cast<u8>(std::min<u16>(level, 255))); }
// The clamp comes before the cast, as a negative percentage would become a huge unsigned one; 130
// gives the level of 100.
u16 LevelOfPercent(i32 percent) { return PercentToLevel(static_cast<u32>(Clamp(percent, 0, 100))); }

// `p` is in percent or in 16-bit units. A selected entry takes target + p. A loaded one has three
// zones: below 0 it goes down from start, then it crossfades from start to target, and past the
// end of the crossfade the rest is added to target. A channel with start 200 and target 100 gets
// 190 at -10 levels and 110 at 265.
void ApplyLevelWheelToEntry(u32 entry, i32 p, bool percent, bool fixture) {
  EditorValue v = Get(entry);
  if (v.state != kStateSelected && v.state != kStateLoaded) return;
  StepRange step{0, 0xFFFF};
  if (fixture) step = IntensityStep((entry - Base()) >> 6);
  i32 value = 0;
  if (!fixture) {
    if (v.state == kStateSelected) {
      value = percent ? LevelOfPercent(PercentOfLevel(v.target) + p) : Clamp(v.target + p / 256, 0, 255);
    } else if (percent) {
      i32 pc = 0;
      // 0..100 is the crossfade, the excess counts from the target: at p = 120 a target of 40%
      // gives 60%.
      if (p > 100) {
        pc = PercentOfLevel(v.target) + p - 100;
      } else if (p >= 0) {
        pc = PercentOfLevel(MixLevel8(static_cast<u8>(v.target), static_cast<u8>(v.start),
                                      PercentToLevel(static_cast<u32>(p))));
      } else {
        pc = PercentOfLevel(v.start) + p;
      }
      value = LevelOfPercent(pc);
    } else {
      const i32 q = p / 256;
      if (q > 255) {
        value = v.target + (q - 255);
      } else if (q >= 0) {
        value = MixLevel8(static_cast<u8>(v.target), static_cast<u8>(v.start), static_cast<u8>(q));
      } else {
        value = v.start + q;
      }
      value = Clamp(value, 0, 255);
    }
  } else {
    if (percent) {
      // Percent moves of a dimmer are taken in levels and compared with the step in levels.
      i32 pc = 0;
      if (v.state == kStateSelected) {
        pc = PercentOfLevel(v.target >> 8) + p;
      } else if (p > 100) {
        pc = PercentOfLevel(v.target >> 8) + p - 100;
      } else if (p >= 0) {
        pc = PercentOfLevel(MixLevel16(v.target, v.start, PercentToLevel(static_cast<u32>(p))) >> 8);
      } else {
        pc = PercentOfLevel(v.start >> 8) + p;
      }
      // 257 spreads a level over the full 16 bits: 255 becomes 65535, where a factor of 256 would
      // end at 65280.
      value = LevelOfPercent(pc) * 257;
    } else if (v.state == kStateSelected) {
      value = v.target + p;
    } else if (p > 0xFFFF) {
      value = v.target + p - 0xFFFF;
    } else if (p >= 0) {
      // The crossfade factor has 8 bits, so a loaded dimmer crosses in 256 stages while p runs
      // through 0..65535.
      value = MixLevel16(v.target, v.start, static_cast<u8>(p / 256));
    } else {
      value = v.start + p;
    }
    // Holds the dimmer in its section, whatever the sum above gave.
    value = Clamp(value, step.lower, step.upper);
  }
  v.value = static_cast<u16>(value);
  // A loaded dimmer that is merely crossfaded counts as unedited: neither its palette nor its
  // family is marked. Channels get the palette mark in both states.
  if (!fixture || v.state == kStateSelected) MarkPalette(entry, v);
  Put(entry, v);
  SetChangeFlag(entry);
  if (fixture && v.state == kStateSelected) MarkFamilyChanged(entry - Base());
}

void ApplyColourMix(u32 fixture, const ColourMix& mix, i32 p, bool percent) {
  const u8 slot = FixtureSlotOf(fixture);
  for (u32 k = 0; k < 3; ++k) {
    WheelRec c = LoadWheel(mix.positions[k]);
    // The position is set and not added to, because this runs once per fixture while the colour
    // records are shared; adding would move them again for each fixture.
    c.position = Clamp(percent ? FromPercent(p) : p, c.low, c.high);
    StoreWheel(mix.positions[k], c);
    const u8 attribute = OrderAttribute(slot, mix.positions[k]);
    if (attribute >= kFixtureAttributes) continue;
    ApplyStepWheelOffset(EntryOf(fixture, attribute), c.position, AttributeParameter(fixture, attribute));
  }
}

}  // namespace

// ---- Wheels ----

void MoveLevelWheel(i32 delta, u8 percent) {
  UnpackEditorLists();
  const u8 edited = EditedAttribute();
  // Attribute 0 means that the dimmer wheel moved last and gave dimmers bases of its own, so the
  // intensity wheel has to take new ones.
  if (edited == 0) SetWheelValid(kIntensityWheel, false);
  if (edited != 0 && edited != kIntensityWheel) HoldSelectedFixtureAttributes();
  if (!IsWheelValid(kIntensityWheel)) SetUpLevelWheel();
  SetEditedAttribute(kIntensityWheel);
  WheelRec w = LoadWheel(kIntensityWheel);
  // In percent mode `delta` is in percent, so position and range are converted for the limit test
  // and the move, then converted back before the record is stored.
  if (percent) {
    w.position = ToPercent(w.position);
    w.low = ToPercent(w.low);
    w.high = ToPercent(w.high);
  }
  if (AtLimit(w, delta)) {
    PackEditorLists();
    return;
  }
  MoveWheelRecord(w, delta);
  const u32 channels = Base();
  for (u32 e = 0; e < channels; ++e) ApplyLevelWheelToEntry(e, w.position, percent, false);
  for (u32 f = 0; f < Fixtures(); ++f) {
    // The selection is not tested here: the entry's state decides, so loaded dimmers of unselected
    // fixtures follow as well.
    if (!FixturePatched(f)) continue;
    const u32 dimmer = EntryOf(f, 0);
    if (FixtureHasDimmer(f)) {
      ApplyLevelWheelToEntry(dimmer, w.position, percent, true);
    } else if (Get(dimmer).state == kStateSelected && VirtualDimmerType(FixtureSlotOf(f))) {
      const ColourMix mix = FindColourMixAttributes(FixtureSlotOf(f));
      if (mix.found) ApplyColourMix(f, mix, w.position, percent != 0);
    }
  }
  if (percent) {
    w.position = FromPercent(w.position);
    w.low = FromPercent(w.low);
    w.high = FromPercent(w.high);
  }
  StoreWheel(kIntensityWheel, w);
  // The record of the dimmer wheel gets the same position; its range and valid flag stay as they
  // were.
  WheelRec dimmer = LoadWheel(0);
  dimmer.position = w.position;
  StoreWheel(0, dimmer);
  FinishWheelMove();
}

// Moves the dimmers of the focus type. A type with a dimmer at position 0 uses its type wheel;
// otherwise its three mixing colours move together as a virtual dimmer.
void MoveDimmerWheel(i32 delta, u8 feedback) {
  const u8 slot = UpdateFocusFixtureType();
  if (slot >= kFixtureTypeSlots) return;
  UnpackEditorLists();
  const u8 edited = EditedAttribute();
  // The intensity wheel has put its own bases into the dimmers, so this wheel's offset no longer
  // fits them and must be set up anew.
  if (edited == kIntensityWheel) SetWheelValid(0, false);
  if (edited != 0) HoldSelectedFixtureAttributes();
  if (OrderEntry(slot, 0) < kOrderEmpty) {
    if (!IsWheelValid(0)) {
      PrepareTypeWheel(slot, 0, kStateSelected);
      SaveLastFixtureSelection();
    } else if (edited != 0) {
      ReselectTypeAttribute(slot, 0);
    }
    SetEditedAttribute(0);
    const WheelRec w = LoadWheel(0);
    if (AtLimit(w, delta)) {
      if (feedback) FeedbackAtLimit(slot, 0, delta);
      PackEditorLists();
      return;
    }
    // The move stands first in the condition so that it happens without feedback too; swapping the
    // two would leave the wheel dead when feedback is 0.
    if (MoveTypeWheel(slot, 0, kStateSelected, delta) && feedback) StartFeedbackMark(1);
    FinishWheelMove();
    return;
  }
  const ColourMix mix = FindColourMixAttributes(slot);
  if (!mix.found) {
    PackEditorLists();
    return;
  }
  bool colourEdited = false;
  // If one of the colours was edited by itself in the meantime, its base has changed, and the
  // virtual dimmer is prepared again below.
  for (const u8 p : mix.positions) colourEdited = colourEdited || OrderAttribute(slot, p) == edited;
  if (!IsWheelValid(0) || colourEdited) {
    WheelRec common;
    for (const u8 p : mix.positions) {
      PrepareTypeWheel(slot, p, kStateHeld);
      const WheelRec c = LoadWheel(p);
      common.low = std::min(common.low, c.low);
      common.high = std::max(common.high, c.high);
    }
    // The three records get one range so that they stay in step: with -100..50 and -20..200 all
    // run through -100..200. With separate ranges one would stop early and be ahead when the wheel
    // turns back. Each item still stops at its own section limits.
    for (const u8 p : mix.positions) {
      WheelRec c = LoadWheel(p);
      c.low = common.low;
      c.high = common.high;
      StoreWheel(p, c);
    }
    for (u32 f = 0; f < Fixtures(); ++f) {
      if (!Selected(f) || FixtureSlotOf(f) != slot) continue;
      EditorValue v = Get(EntryOf(f, 0));
      Put(EntryOf(f, 0), EditorValue{kStateSelected, v.part, v.palette, 0, 0, 0, v.fadeSlot});
    }
    common.valid = 1;
    StoreWheel(0, common);
    SaveLastFixtureSelection();
  } else if (edited != 0) {
    ReselectTypeAttribute(slot, 0);
  }
  SetEditedAttribute(0);
  WheelRec w = LoadWheel(0);
  if (AtLimit(w, delta)) {
    PackEditorLists();
    return;
  }
  MoveWheelRecord(w, delta);
  StoreWheel(0, w);
  bool newStep = false;
  // The call comes before the ||; the other way round, the first new step would keep the remaining
  // colours from moving.
  for (const u8 p : mix.positions) newStep = MoveTypeWheel(slot, p, kStateHeld, delta) || newStep;
  if (newStep && feedback) StartFeedbackMark(1);
  FinishWheelMove();
}

// Works on attributes 1 and 2 of the selected fixtures of all types, not just the focus type, and
// over the full 0..65535 instead of a step section.
void MoveAttributeWheel(u8 attribute, i32 delta) {
  if (attribute != 1 && attribute != 2) return;
  UnpackEditorLists();
  const u8 edited = EditedAttribute();
  if (edited != attribute) {
    HoldSelectedFixtureAttributes();
    if (IsWheelValid(attribute)) {
      for (u32 f = 0; f < Fixtures(); ++f) {
        if (!Selected(f)) continue;
        EditorValue v = Get(EntryOf(f, attribute));
        if ((v.state & kMaskValued) == 0) continue;
        v.state = kStateSelected;
        Put(EntryOf(f, attribute), v);
      }
    }
  }
  if (!IsWheelValid(attribute)) {
    WheelRec w;
    for (u32 f = 0; f < Fixtures(); ++f) {
      if (!Selected(f) || OrderEntry(FixtureSlotOf(f), attribute) >= kOrderEmpty) continue;
      WidenRange(w, TakeWheelBase(EntryOf(f, attribute), kStateSelected), 0, 0xFFFF);
    }
    w.valid = 1;
    StoreWheel(attribute, w);
    SaveLastFixtureSelection();
    PostEditorChange();
  }
  SetEditedAttribute(attribute);
  WheelRec w = LoadWheel(attribute);
  if (AtLimit(w, delta)) {
    PackEditorLists();
    return;
  }
  MoveWheelRecord(w, delta);
  StoreWheel(attribute, w);
  // The items that move, in list order, for the fan-out factors.
  u32 moving[kFixtureCount];
  u32 n = 0;
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (Get(EntryOf(f, attribute)).state == kStateSelected) moving[n++] = f;
  }
  const u8 fan = WheelModeFlags & (kWheelFanOutLinear | kWheelFanOutCentre);
  // Centre fan-out: the middle item (two for an even count) stays, the others move by
  // their distance from it; one item is its own middle and stays. No count divides.
  const i32 h = static_cast<i32>(n / 2);
  // With 4 items h = 2 and m = 1, giving the factors 1, 0, 0, 1; with 5 both are 2, giving 2, 1,
  // 0, 1, 2. The factors are not negative, so both sides move the same way.
  const i32 m = n % 2 == 0 ? h - 1 : h;
  for (u32 i = 0; i < n; ++i) {
    const i32 index = static_cast<i32>(i);
    i32 k = 1;
    if (fan & kWheelFanOutLinear) {
      // The first item has factor 0 and stays, the fourth moves three times the offset. If both
      // flags are set, linear wins.
      k = index;
    } else if (fan & kWheelFanOutCentre) {
      k = index < m ? m - index : index > h ? index - h : 0;
    }
    ApplyWheelOffset(EntryOf(moving[i], attribute), k * w.position, 0, 0xFFFF);
  }
  FinishWheelMove();
}

// Two numbers are in play: the wheel record goes by `position`, while the edited attribute and the
// entries go by the attribute that the focus type has there.
void MoveParameterWheel(u8 position, i32 delta, u8 feedback) {
  const u8 slot = UpdateFocusFixtureType();
  if (slot >= kFixtureTypeSlots || position >= kOrderPositions) return;
  const u8 attribute = OrderAttribute(slot, position);
  if (attribute >= kFixtureAttributes) return;
  UnpackEditorLists();
  const u8 edited = EditedAttribute();
  if (edited != attribute) HoldSelectedFixtureAttributes();
  if (!IsWheelValid(position)) {
    PrepareTypeWheel(slot, position, kStateSelected);
    SaveLastFixtureSelection();
  } else if (edited != attribute) {
    ReselectTypeAttribute(slot, attribute);
  }
  SetEditedAttribute(attribute);
  const WheelRec w = LoadWheel(position);
  if (AtLimit(w, delta)) {
    if (feedback) FeedbackAtLimit(slot, attribute, delta);
    PackEditorLists();
    return;
  }
  if (MoveTypeWheel(slot, position, kStateSelected, delta) && feedback) StartFeedbackMark(1);
  FinishWheelMove();
}

// With the records invalid, the next MoveAttributeWheel takes new bases from the present levels
// instead of continuing the old offset.
void RestartPanTiltWheels() {
  SetWheelValid(1, false);
  SetWheelValid(2, false);
}

// ---- Absolute settings ----

void SetSelectionLevel(i32 level) {
  // A negative level asks for the last one set, and what is used is remembered again below. The
  // scale is 16 bits, so 32768 sets a channel to 32768 / 256 = 128.
  const i32 v = level < 0 ? Editor.lastLevel : std::min(level, 0xFFFF);
  UnpackEditorLists();
  HoldIfEditedChanges(kIntensityWheel);
  const u32 channels = Base();
  for (u32 e = 0; e < channels; ++e) {
    EditorValue ev = Get(e);
    if ((ev.state & kMaskSelected) == 0) continue;
    ev.state = kStateSelected;
    ev.value = static_cast<u16>(v / 256);
    ev.target = 0;
    ev.start = 0;
    if (ev.palette != 0) ev.palette |= kPaletteChangedBit;
    Put(e, ev);
    SetChangeFlag(e);
  }
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f) || !FixtureHasDimmer(f)) continue;
    const StepRange step = IntensityStep(f);
    const u32 e = EntryOf(f, 0);
    const u32 span = static_cast<u32>(step.upper - step.lower);
    // Scales the level into the dimmer's section: 10000..30000 at 65535 gives 30000, at 32767 it
    // gives 19999. The product is at most 65535 * 65535, which fits u32 but not i32.
    SetByHand(e, static_cast<u16>(step.lower + span * static_cast<u32>(v) / 0xFFFF));
  }
  SetWheelValid(kIntensityWheel, false);
  Editor.lastLevel = v;
  SetEditedAttribute(kIntensityWheel);
  FinishValueEdit(true, true);
}

// The value is written as given, without the scaling to the section that SetSelectionLevel does.
void SetFixtureDimmers(u16 value) {
  const u8 slot = UpdateFocusFixtureType();
  UnpackEditorLists();
  HoldIfEditedChanges(0);
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (Selected(f) && FixtureSlotOf(f) == slot && FixtureHasDimmer(f)) SetByHand(EntryOf(f, 0), value);
  }
  SetWheelValid(0, false);
  SetEditedAttribute(0);
  FinishValueEdit(false, true);
}

// `attribute` is a position in the order, which is translated for each fixture by its own type;
// types that have nothing there are skipped.
void SetSelectedAttribute(u8 attribute, u16 value) {
  if (attribute >= kOrderPositions) return;
  UnpackEditorLists();
  // The attribute number of a position differs from type to type beyond the fixed three.
  const u8 focus = UpdateFocusFixtureType();
  HoldIfEditedChanges(OrderAttribute(focus, attribute));
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    const u8 a = OrderAttribute(FixtureSlotOf(f), attribute);
    if (a < kFixtureAttributes) SetByHand(EntryOf(f, a), value);
  }
  SetWheelValid(attribute, false);
  // Below 3 position and attribute number are the same. Beyond that the focus type's number is
  // recorded, the one HoldIfEditedChanges compared above.
  SetEditedAttribute(attribute < 3 ? attribute : OrderAttribute(focus, attribute));
  FinishValueEdit(false, true);
}

void SetTypeParameter(u8 position, u16 value) {
  const u8 slot = UpdateFocusFixtureType();
  const u8 attribute = OrderAttribute(slot, position);
  // Leaves before the lists are unpacked, so there is nothing to pack again.
  if (attribute >= kFixtureAttributes) return;
  UnpackEditorLists();
  HoldIfEditedChanges(attribute);
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (Selected(f) && FixtureSlotOf(f) == slot) SetByHand(EntryOf(f, attribute), value);
  }
  SetWheelValid(position, false);
  SetEditedAttribute(attribute);
  FinishValueEdit(false, true);
}

}  // namespace zn
