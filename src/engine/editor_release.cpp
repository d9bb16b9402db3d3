// Taking values out of the Editor: RELEASE, the clear of RST, INVERT and the tidy-ups that
// drop selected items holding nothing.
//
// These work on the expanded values: a fading release gives every channel its own output
// level to fade from, which a run of several channels cannot carry until it is packed.
#include <cstring>

#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"

namespace zn {

namespace {

inline constexpr u16 kMaskHoldsValue = 0x7C;  // 4, 8, 16, 32, 64

void RemoveEntry(u32 entry) {
  EditorValue v;
  StoreEntry(CurrentBuffer(), entry, v);
}

// A fixture entry leaving the Editor by hand: its palette siblings and its family are no
// longer what the palette gave.
void MarkLeavingFixtureEntry(u32 entry, const EditorValue& v) {
  const u32 index = entry - FixtureEntryBase();
  if (v.palette != 0) MarkFixtureValuesPaletteChanged(index >> 6, v.palette);
  MarkFamilyChanged(index);
}

// A dimmer released with a fade: within its intensity step it fades from its output level
// down to the step's lower bound, outside it goes at once.
void FadeOutDimmer(u32 entry, u16 slot) {
  const u32 fixture = (entry - FixtureEntryBase()) >> 6;
  const StepRange step = IntensityStep(fixture);
  const u16 level = OutputLevelOf(entry);
  if (level < step.lower || level > step.upper) {
    RemoveEntry(entry);
    return;
  }
  EditorValue v = LoadEntry(CurrentBuffer(), entry);
  v.state = kStateReleased;
  v.target = level;
  v.start = step.lower;
  v.fadeSlot = slot;
  StoreEntry(CurrentBuffer(), entry, v);
  Editor.batchFadeSlot = slot;
}

bool IsDimmerEntry(u32 entry) { return ((entry - FixtureEntryBase()) & 63) == 0; }

// Every entry of [first, end) whose state has a bit of the mask goes at once; whether any
// went.
bool ReleaseSelectedEntries(u32 first, u32 end, u16 mask) {
  const u32 buffer = CurrentBuffer();
  const u32 base = FixtureEntryBase();
  bool removed = false;
  for (u32 e = first; e < end; ++e) {
    const EditorValue v = LoadEntry(buffer, e);
    if ((v.state & mask) == 0) continue;
    if (e >= base) MarkLeavingFixtureEntry(e, v);
    RemoveEntry(e);
    removed = true;
  }
  return removed;
}

// Whole selected fixtures leave the Editor; with `fade` (the live buffer, a fading
// release) their dimmers fade out within the intensity step.
void ReleaseSelectedFixtures(bool atOnceLive, bool fade, u16 slot) {
  const u32 buffer = CurrentBuffer();
  const u32 base = FixtureEntryBase();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  if (atOnceLive) {
    for (u32 e = base; e < base + fixtures * kFixtureAttributes; ++e) {
      if (EntryState(buffer, e) == kStateReleased) RemoveEntry(e);
    }
  }
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected) continue;
    if (f < fixtures) {
      const u32 first = base + f * kFixtureAttributes;
      for (u32 e = first; e < first + kFixtureAttributes; ++e) {
        const EditorValue v = LoadEntry(buffer, e);
        if (v.state == kStateAbsent) continue;
        if (fade && e == first) {
          FadeOutDimmer(e, slot);
          continue;
        }
        MarkFamilyChanged(e - base);
        RemoveEntry(e);
      }
    }
    SetFixtureSelectionOf(f, 0);
  }
}

// Every channel now releasing fades from its own current output level.
void TakeReleaseTargets() {
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  for (u32 e = 0; e < channels; ++e) {
    if (EntryState(buffer, e) != kStateReleased) continue;
    Store16(ValueOffset(buffer, e) + kValueTarget, OutputLevelOf(e));
  }
}

// Channel entries with a state in `mask` start releasing in the slot; empty selections go.
bool StartChannelRelease(u16 mask, u16 slot) {
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  bool released = false;
  for (u32 e = 0; e < channels; ++e) {
    EditorValue v = LoadEntry(buffer, e);
    if (v.state == kStateSelectedEmpty) {
      RemoveEntry(e);
    } else if ((v.state & mask) != 0) {
      v.state = kStateReleased;
      v.start = 0;
      v.fadeSlot = slot;
      StoreEntry(buffer, e, v);
      Editor.batchFadeSlot = slot;
      released = true;
    }
  }
  if (released) TakeReleaseTargets();
  return released;
}

void FinishRelease() {
  PackEditorLists();
  InvalidateWheels();
  FocusSelectedFixtureType();
  PostEditorChange();
}

void ClearEditorShapes(u32 buffer) {
  Store16(buffer + kBufShapeTable, 0);
  Store16(buffer + kBufShapePart, 0);
  Store16(buffer + kBufShapeControl, 0);
  Store16(buffer + kBufCurrentShape, 0xFFFF);
}

}  // namespace

void ReleaseSelection(u8 mode) {
  const u32 base = FixtureEntryBase();
  const u32 end = EntriesInUse();
  if (!CurrentIsLive()) {
    UnpackEditorLists();
    ReleaseSelectedEntries(0, base, kMaskSelected);
    if (!ReleaseSelectedEntries(base, end, kMaskSelected)) ReleaseSelectedFixtures(false, false, 0);
    FinishRelease();
    return;
  }
  if (mode == 0) {
    const u16 slot = TakeEditorFadeSlot();
    Editor.batchFadeSlot = kNoBatchSlot;
    UnpackEditorLists();
    const u32 buffer = CurrentBuffer();
    StartChannelRelease(kStateSelected | kStateSelectedFading | kStateLoaded, slot);
    Editor.fixturesReleased = 0;
    for (u32 e = base; e < end; ++e) {
      const EditorValue v = LoadEntry(buffer, e);
      if ((v.state & kMaskSelected) == 0) continue;
      Editor.fixturesReleased = 1;
      MarkLeavingFixtureEntry(e, v);
      if (IsDimmerEntry(e) && (v.state & kMaskSelectedValued) != 0) {
        FadeOutDimmer(e, slot);
      } else {
        RemoveEntry(e);
      }
    }
    if (Editor.fixturesReleased == 0) ReleaseSelectedFixtures(false, true, slot);
    if (Editor.batchFadeSlot != kNoBatchSlot) StartEditorFadeOut(slot, static_cast<i16>(EditorTime()));
  } else {
    UnpackEditorLists();
    ReleaseSelectedEntries(0, base, kMaskLiveRelease);
    if (mode == 1 && Editor.fixturesReleased) {
      ReleaseSelectedEntries(base, end, kMaskLiveRelease);
    } else {
      if (mode == 2) ReleaseSelectedEntries(base, end, kMaskLiveRelease);
      ReleaseSelectedFixtures(true, false, 0);
    }
  }
  FinishRelease();
}

void ClearEditor(u8 atOnce) {
  const u32 buffer = CurrentBuffer();
  if (!CurrentIsLive() || atOnce) {
    Store16(ChannelList(buffer) + kValueState, kRunEnd);
    Store16(FixtureList(buffer) + kValueState, kRunEnd);
    std::memset(ArenaPtr(buffer + kBufFixtureSelection), 0, kFixtureCount);
    ClearEditorShapes(buffer);
    if (CurrentIsLive()) {
      RunEditorShapes();
      std::memset(ArenaPtr(kEditorFadeTableOffset), 0, kEditorFadeEntries * kEditorFadeSize);
    } else {
      std::memset(ArenaPtr(kBlindShapeMapOffset), 0, kEditorEntries);
    }
  } else {
    const u16 slot = TakeEditorFadeSlot();
    Editor.batchFadeSlot = kNoBatchSlot;
    UnpackEditorLists();
    StartChannelRelease(kMaskHoldsValue, slot);
    const u32 base = FixtureEntryBase();
    const u32 end = EntriesInUse();
    for (u32 e = base; e < end; ++e) {
      const u16 state = EntryState(buffer, e);
      if (state == kStateAbsent || state == kStateReleased) continue;
      if (IsDimmerEntry(e) && (state & kMaskHoldsValue) != 0) {
        FadeOutDimmer(e, slot);
      } else {
        RemoveEntry(e);
      }
    }
    if (Editor.batchFadeSlot != kNoBatchSlot) StartEditorFadeOut(slot, static_cast<i16>(EditorTime()));
    PackEditorLists();
    std::memset(ArenaPtr(buffer + kBufFixtureSelection), 0, kFixtureCount);
    ClearEditorShapes(buffer);
    RunEditorShapes();
  }
  SetListsNewer(buffer);
  Store8(buffer + kBufPartMode, 0);
  FocusSelectedFixtureType();
  PostEditorChange();
  Editor.fadeOrder = 0;
}

void InvertSelection() {
  UnpackEditorLists();
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  // Selected channels are held as a deselection holds them (empty ones leave); held ones
  // are selected, a held fade-in going on as a selected one.
  for (u32 e = 0; e < channels; ++e) {
    EditorValue v = LoadEntry(buffer, e);
    if ((v.state & kMaskSelected) != 0) {
      DeselectEntry(e);
      continue;
    }
    if (v.state == kStateHeld) {
      v.state = kStateSelected;
      v.target = 0;
      v.start = 0;
    } else if (v.state == kStateHeldFading) {
      v.state = kStateSelectedFading;
    } else {
      continue;
    }
    StoreEntry(buffer, e, v);
  }
  for (u32 f = 0; f < kFixtureCount; ++f) {
    const u8 s = FixtureSelectionOf(f);
    if (s == kFixtureSelected) SetFixtureSelectionOf(f, kFixtureHolds);
    if (s == kFixtureHolds) SetFixtureSelectionOf(f, kFixtureSelected);
  }
  PackEditorLists();
  DeselectRange(channels, EntriesInUse());
  InvalidateWheels();
  FocusSelectedFixtureType();
  PostEditorChange();
}

void DropEmptyChannelSelection() {
  UnpackEditorLists();
  const u32 buffer = CurrentBuffer();
  const u32 channels = FixtureEntryBase();
  for (u32 e = 0; e < channels; ++e) {
    if (EntryState(buffer, e) == kStateSelectedEmpty) RemoveEntry(e);
  }
  PackEditorLists();
  PostEditorChange();
}

void DropEmptySelection() {
  UnpackEditorLists();
  const u32 buffer = CurrentBuffer();
  const u32 base = FixtureEntryBase();
  for (u32 e = 0; e < base; ++e) {
    if (EntryState(buffer, e) == kStateSelectedEmpty) RemoveEntry(e);
  }
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected) continue;
    bool holds = false;
    if (f < FixturePatchInfo.fixtureCount) {
      const u32 first = base + f * kFixtureAttributes;
      for (u32 e = first; e < first + kFixtureAttributes; ++e) {
        const u16 state = EntryState(buffer, e);
        if (state == kStateSelectedEmpty) RemoveEntry(e);
        if ((state & kMaskHoldsValue) != 0) holds = true;
      }
    }
    if (!holds) SetFixtureSelectionOf(f, 0);
  }
  PackEditorLists();
  InvalidateWheels();
  FocusSelectedFixtureType();
  PostEditorChange();
}

}  // namespace zn
