// HOME, FULL, family selection, attribute stepping and fixture controls on the Editor's
// selection (editor.h).
#include <algorithm>

#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_edits.h"
#include "engine/output.h"
#include "engine/wheel_page.h"
#include "ui/beeper.h"
#include "ui/redraw.h"

namespace zn {

using namespace editor_edit;

// ---- HOME ----

namespace {

// Visits the attributes of a kind on every selected fixture.
template <class Visit>
void WalkSelectedKind(u8 kind, Visit visit) {
  // The walk goes by order position. A position whose attribute number is not below
  // kFixtureAttributes names no attribute and is dropped, so visitors may form an entry from what
  // they receive without checking it again.
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    const u8 type = FixtureSlotOf(f);
    WalkKind(type, kind, [&](u8 position) {
      const u8 attribute = OrderAttribute(type, position);
      if (attribute < kFixtureAttributes) visit(f, attribute);
    });
  }
}

// Any kind without a case of its own, 0 included, comes out as the dimmer family. A caller that
// gives kind 0 another meaning has to test for it first, as HomeFamily does.
u8 FamilyOfKind(u8 kind) {
  switch (kind) {
    case kOrderPos:
      return kFamilyPos;
    case kOrderCol:
      return kFamilyCol;
    case kOrderGob:
      return kFamilyGob;
    case kOrderBeam:
      return kFamilyBeam;
    case kOrderXtra:
      return kFamilyXtra;
    default:
      return kFamilyDim;
  }
}

// Callers set batchFadeSlot to kNoBatchSlot before they touch entries. The fade therefore starts
// only if something in between has stored a slot there; an edit that faded nothing starts no
// batch.
void StartBatchFade(u16 slot, i16 time) {
  if (Editor.batchFadeSlot != kNoBatchSlot) StartEditorFadeIn(slot, 0, time);
}

}  // namespace

void HomeFamily(u8 kind, i16 time) {
  if (kind > kOrderDim) return;
  // The slot is taken before the lists are unpacked, because taking one can finish the oldest
  // batch, which runs a rebuild.
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  DeselectAllFixtureAttributes();
  WalkSelectedKind(kind, [&](u32 f, u8 attribute) {
    FadeEntryTo(EntryOf(f, attribute), TypeWord(AttributeParameter(f, attribute) + kParamHome), slot);
  });
  // The palette shown for a homed family is reset to 0 on each selected fixture. Kind 0 resets
  // every family, while kOrderCol, for example, resets only kFamilyCol.
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    for (u8 family = 0; family < kFamilyCount; ++family) {
      if (kind == 0 || family == FamilyOfKind(kind)) SetFamilyPaletteShown(static_cast<u16>(f), family, 0);
    }
  }
  StartBatchFade(slot, time);
  PackEditorLists();
  InvalidateWheels();
  SaveLastChannelSelection();
  SaveLastFixtureSelection();
  PostEditorChange();
}

void HomeChannels(i16 time) {
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  bool changed = false;
  const u32 channels = Base();
  // Entries below Base() are the channels, and the fixture cells follow them. Home for a channel
  // is level 0.
  for (u32 e = 0; e < channels; ++e) {
    if ((Get(e).state & kMaskSelected) == 0) continue;
    FadeEntryTo(e, 0, slot);
    changed = true;
  }
  if (!changed) return;
  StartBatchFade(slot, time);
  SetWheelValid(kIntensityWheel, false);
  SetEditedAttribute(kIntensityWheel);
  FinishValueEdit(true, false);
}

// Works on single attributes that are selected, not on a whole family, and sets the home values at
// once without taking a fade slot.
void HomeSelectedAttributes() {
  UnpackEditorLists();
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    const u8 type = FixtureSlotOf(f);
    for (u8 position = 0; position < kOrderPositions; ++position) {
      const u8 attribute = OrderAttribute(type, position);
      if (attribute >= kFixtureAttributes) continue;
      const u32 e = EntryOf(f, attribute);
      if ((Get(e).state & kMaskSelected) == 0) continue;
      SetByHand(e, TypeWord(AttributeParameter(f, attribute) + kParamHome));
      // Read again after SetByHand, so that what it stored is kept and only the palette reference
      // is cleared.
      EditorValue v = Get(e);
      v.palette = 0;
      Put(e, v);
      SetWheelValid(position, false);
    }
  }
  PackEditorLists();
  PostEditorChange();
}

void SelectFamily(u8 kind) {
  if (kind > kOrderDim) return;
  UnpackEditorLists();
  DeselectAllFixtureAttributes();
  WalkSelectedKind(kind, [&](u32 f, u8 attribute) {
    const u32 e = EntryOf(f, attribute);
    EditorValue v = Get(e);
    // A state with any of bits 2 to 6 keeps its value and loses only its fade: a loaded entry,
    // state 64, gives 64 & 0x7C = 64 and becomes plainly selected. Any other entry takes the
    // present output level as its value, so selecting it causes no jump.
    if ((v.state & 0x7C) != 0) {
      v.state = kStateSelected;
      v.target = 0;
      v.start = 0;
    } else {
      v = EditorValue{kStateSelected, 0, 0, OutputLevelOf(e), 0, 0, v.fadeSlot};
      SetChangeFlag(e);
    }
    Put(e, v);
    // MarkFamilyChanged counts from the first fixture cell, whereas SetChangeFlag takes the entry
    // number itself.
    MarkFamilyChanged(e - Base());
  });
  InvalidateWheels();
  FinishValueEdit(false, true);
}

// ---- FULL ----

bool CallSelectionFull(i16 time) {
  const u16 slot = TakeEditorFadeSlot();
  Editor.batchFadeSlot = kNoBatchSlot;
  UnpackEditorLists();
  bool channelsChanged = false;
  bool fixturesChanged = false;
  const u32 channels = Base();
  for (u32 e = 0; e < channels; ++e) {
    // Only channels selected without a value go to 255. A selected channel that already has a
    // level keeps it.
    if (Get(e).state != kStateSelectedEmpty) continue;
    FadeEntryTo(e, 255, slot);
    channelsChanged = true;
  }
  for (u32 f = 0; f < Fixtures(); ++f) {
    if (!Selected(f)) continue;
    bool hadSelection = false;
    for (u32 a = 0; a < kFixtureAttributes; ++a) {
      const u32 e = EntryOf(f, a);
      EditorValue v = Get(e);
      // One selected attribute, with or without a value, is enough to keep this fixture's dimmer
      // from being brought up below.
      if (v.state == kStateSelected) hadSelection = true;
      if (v.state != kStateSelectedEmpty) continue;
      hadSelection = true;
      Put(e, EditorValue{kStateSelected, 0, 0, OutputLevelOf(e), 0, 0, v.fadeSlot});
      SetChangeFlag(e);
      fixturesChanged = true;
    }
    const u32 dimmer = EntryOf(f, 0);
    if (hadSelection || !FixtureHasDimmer(f) || Get(dimmer).state != kStateAbsent) continue;
    // Full is the upper end of the intensity step rather than 255, since values outside that step
    // can be other settings, such as strobe. A dimmer the Editor already holds is left alone.
    const StepRange step = IntensityStep(f);
    FadeEntryTo(dimmer, step.upper, slot);
    if (CurrentIsLive()) {
      EditorValue v = Get(dimmer);
      // Live, the fade starts from the output level, limited to the intensity step so that it does
      // not run through those other settings.
      v.start = v.value = ClampOrLow(step.lower, OutputLevelOf(dimmer), step.upper);
      Put(dimmer, v);
    }
    fixturesChanged = true;
  }
  // False tells the caller that nothing was selected that could be brought to full; no fade is
  // started and no update posted.
  if (!channelsChanged && !fixturesChanged) return false;
  SetWheelValid(kIntensityWheel, false);
  SetEditedAttribute(kIntensityWheel);
  if (channelsChanged) SaveLastChannelSelection();
  if (fixturesChanged) SaveLastFixtureSelection();
  StartBatchFade(slot, time);
  PackEditorLists();
  PostEditorUpdate();
  return true;
}

// ---- Steps and controls ----

void StepAttribute(u8 direction) {
  UnpackEditorLists();
  const u32 end = EntriesInUse();
  // The first selected fixture cell decides for the whole selection whether this is a wheel
  // movement or a move between steps.
  u32 decider = end;
  for (u32 e = Base(); e < end; ++e) {
    const u16 state = Get(e).state;
    if (state == kStateSelectedEmpty || state == kStateSelected) {
      decider = e;
      break;
    }
  }
  if (decider == end) return;
  const u32 index = decider - Base();
  // A cell index holds the fixture above its low six bits and the attribute in them: 133 is
  // fixture 2, attribute 5.
  const u32 parameter = AttributeParameter(index >> 6, index & 63);
  if (TypeWord(parameter + kParamStepCount) < 2) {
    i32 s = PercentToLevelSigned(LevelStep());
    if (direction == 0) s = -s;
    const u8 attribute = static_cast<u8>(index & 63);
    const i32 scaled = ScaleWheelDelta(s);
    if (attribute == 0) {
      MoveDimmerWheel(s * 256, 0);
    } else if (attribute == 1 || attribute == 2) {
      MoveAttributeWheel(attribute, scaled);
    } else {
      const u8 position = ChannelOrderPosition(index);
      if (position < kOrderPositions) MoveParameterWheel(position, scaled, 0);
    }
    return;
  }
  for (u32 e = decider; e < end; ++e) {
    EditorValue v = Get(e);
    if (v.state != kStateSelectedEmpty && v.state != kStateSelected) continue;
    const u32 i = e - Base();
    const u32 p = AttributeParameter(i >> 6, i & 63);
    const u32 n = TypeWord(p + kParamStepCount);
    if (n < 2) continue;
    // An entry without a value starts from its output level, so the step is counted from what is
    // being put out.
    if (v.state == kStateSelectedEmpty) v = EditorValue{kStateSelected, 0, 0, OutputLevelOf(e), 0, 0, v.fadeSlot};
    const u32 at = StepIndexOf(p, v.value);
    const bool colourWheel = TypeByte(p + kParamFunction) == kFunctionScroll;
    auto middle = [&](u32 step) {
      const u32 s = FixtureStepAt(p, step);
      return static_cast<u16>((TypeWord(s + kStepMinimum) + TypeWord(s + kStepMaximum)) / 2);
    };
    auto flagged = [&](u32 step) { return TypeByte(FixtureStepAt(p, step) + kStepStop) != 0; };
    if (direction != 0 && at + 1 < n) {
      // The stop flag of the lower step governs the border in both directions: going up from step
      // 2 and coming down from step 3 both read step 2. If set, the value lands on the near edge
      // of the new step, otherwise in its middle, so 10 to 19 gives 14. Scroll functions use the
      // middle regardless.
      v.value = flagged(at) && !colourWheel ? TypeWord(FixtureStepAt(p, at + 1) + kStepMinimum) : middle(at + 1);
    } else if (direction == 0 && at > 0) {
      v.value = flagged(at - 1) && !colourWheel ? TypeWord(FixtureStepAt(p, at - 1) + kStepMaximum) : middle(at - 1);
    }
    v.target = 0;
    v.start = 0;
    MarkPalette(e, v);
    Put(e, v);
    SetChangeFlag(e);
    MarkFamilyChanged(i);
    const u8 position = ChannelOrderPosition(i);
    if (position < kOrderPositions) SetWheelValid(position, false);
    SetEditedAttribute(static_cast<u8>(i & 63));
  }
  PackEditorLists();
  PostEditorChange();
}

void SendFixtureControl(u8 code) {
  UnpackEditorLists();
  DeselectAllFixtureAttributes();
  PackEditorLists();
  const u8 focus = UpdateFocusFixtureType();
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (!Selected(f)) continue;
    const u8 slot = FixtureSlotOf(f);
    const u32 type = FixtureSlotOffset(slot);
    const u8 offset = TypeByte(type + kTypeControlOffset);
    if (offset >= kOffsetNone) continue;
    const u32 count = std::min<u32>(TypeByte(type + kTypeControlCount), kMaxControls);
    const u32 controls = type + TypeLong(type + kTypeControlsOffset);
    u32 control = kFixtureStoreSize;
    // Codes below 91 index the control table directly and reach only fixtures of the focus type,
    // as tables differ between types. From 91 on, the code is searched for in each type's table,
    // so 93 finds control code 2 wherever it stands.
    if (code < 91) {
      if (slot == focus && code < count) control = controls + code * kControlSize;
    } else {
      for (u32 c = 0; c < count; ++c) {
        if (TypeByte(controls + c * kControlSize + kControlCode) == code - 91) {
          control = controls + c * kControlSize;
          break;
        }
      }
    }
    // The store size doubles as the mark for no control found, and the same test rejects an offset
    // beyond the store.
    if (control >= kFixtureStoreSize) continue;
    // Bit 8 keeps the word non-zero even for a control value of 0, which becomes 0x100.
    const u16 word = static_cast<u16>(0x100 | TypeByte(control + kControlValue));
    const u32 block = ControlOverrideBlockOffset(f);
    if (offset == kOffsetAllChannels) {
      for (u32 w = 0; w < kControlOverrideWords; ++w) Store16(block + w * 2, word);
    } else {
      const u8 at = TypeByte(type + kTypeControlSlot);
      if (at >= kControlOverrideWords) continue;
      Store16(block + at * 2u, word);
    }
    ControlOverridesActive = 1;
    ControlOverrideTimers[f] = static_cast<u8>(2 * TypeByte(control + kControlTime));
  }
  InvalidateWheels();
  SaveLastFixtureSelection();
  PostEditorChange();
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
}

}  // namespace zn
