// Editor operations that move values between items instead of setting them from a level:
// channel and fixture copies and exchanges, FLIP, and trimming the selection to the focus
// fixture type.
#include "core/fixture_accessors.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"

namespace zn {

namespace {

// Copies, exchanges and flips values in the current buffer and trims its selection. The moves and
// the flip share one order: UnpackEditorLists, changes to single entries with their change flags,
// PackEditorLists, and the posting last. An entry changed outside that bracket would disagree with
// the packed runs that the mix reads. Channel and fixture numbers arrive 1-based and become
// 0-based entries, the fixtures lying after the channels at 64 entries each. KeepFocusTypeSelected
// stands apart: it works through deselection calls and posts nothing itself.
u32 FixtureEntry(u32 fixture, u32 attribute) {
  return FixtureEntryBase() + fixture * kFixtureAttributes + attribute;
}

// Number 0 has to fail here: the callers subtract 1 afterwards, and 0 would wrap to 4,294,967,295.
bool ChannelInUse(u16 channel) { return channel >= 1 && channel <= ChannelCount(); }
bool FixtureInUse(u16 fixture) {
  return fixture >= 1 && fixture <= FixturePatchInfo.fixtureCount && fixture <= kFixtureCount;
}

// The attributes a what code names on a type slot, each once, in channel order.
template <class Visit>
void WalkWhat(u8 slot, u8 what, Visit visit) {
  // If two order positions name the same attribute, an exchange without this record would swap it
  // twice, and the second swap would undo the first.
  bool seen[kFixtureAttributes] = {};
  auto take = [&](u8 position) {
    const u8 attribute = OrderAttribute(slot, position);
    if (attribute >= kFixtureAttributes || seen[attribute]) return;
    seen[attribute] = true;
    visit(attribute);
  };
  if (what >= 1 && what <= 80) {
    take(static_cast<u8>(what - 1));
    return;
  }
  static constexpr u8 kGroups[] = {kOrderPos, kOrderDim, kOrderCol, kOrderGob, kOrderBeam, kOrderXtra};
  // What 83 gives index 2, the COL group; 0 and anything above 86 give kind 0, which walks every
  // position.
  const u8 kind = what >= 81 && what <= 86 ? kGroups[what - 81] : 0;
  WalkKind(slot, kind, take);
}

// A fixture that took values by copy or exchange leaves the selection: it holds values,
// or nothing.
void SettleFixtureSelection(u32 fixture) {
  const u32 buffer = CurrentBuffer();
  u8 selection = 0;
  // The first entry that is not absent decides, even one that is selected but has no value yet.
  for (u32 a = 0; a < kFixtureAttributes && selection == 0; ++a) {
    if (EntryState(buffer, FixtureEntry(fixture, a)) != kStateAbsent) selection = kFixtureHolds;
  }
  SetFixtureSelectionOf(fixture, selection);
}

void FinishChannelMove() {
  PackEditorLists();
  SetWheelValid(kIntensityWheel, false);
  FocusSelectedFixtureType();
  PostEditorChange();
}

void MoveFixtureValues(u16 first, u16 second, u8 what, bool exchange) {
  if (!FixtureInUse(first) || !FixtureInUse(second) || first == second) return;
  const u32 a = first - 1u;
  const u32 b = second - 1u;
  UnpackEditorLists();
  // The first fixture's type alone decides which attribute numbers move; the same numbers are used
  // on the second fixture, whatever its type.
  WalkWhat(FixtureSlotOf(a), what, [&](u8 attribute) {
    if (exchange) {
      SwapEditorValues(FixtureEntry(a, attribute), FixtureEntry(b, attribute));
    } else {
      CopyEditorValue(FixtureEntry(a, attribute), FixtureEntry(b, attribute));
    }
  });
  // A copy leaves its source untouched, so only an exchange settles the first fixture.
  if (exchange) SettleFixtureSelection(a);
  SettleFixtureSelection(b);
  PackEditorLists();
  InvalidateWheels();
  FocusSelectedFixtureType();
  PostEditorChange();
}

// X turns half its range, Y mirrors.
u16 FlipX(u16 x) { return static_cast<u16>(x < 32767 ? x + 32767 : x - 32767); }
// Applied twice it restores the value: 10,000 becomes 55,535, then 10,000 again.
u16 FlipY(u16 y) { return static_cast<u16>(65535 - y); }

void FlipEntry(u32 fixture, u8 attribute, u16 (*flip)(u16)) {
  const u32 entry = FixtureEntry(fixture, attribute);
  TakeEntryForEdit(entry);
  SetWheelValid(attribute, false);
  // Loaded only after TakeEntryForEdit, which may just have stored the mix level as the value to
  // flip.
  EditorValue v = LoadEntry(CurrentBuffer(), entry);
  v.value = flip(v.value);
  StoreEntry(CurrentBuffer(), entry, v);
  SetChangeFlag(entry);
}

}  // namespace

void SwapEditorValues(u32 first, u32 second) {
  if (first >= kEditorEntries || second >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  // Whole records trade places, so state, part, palette and the slot of a running fade travel with
  // the level.
  const EditorValue a = LoadEntry(buffer, first);
  StoreEntry(buffer, first, LoadEntry(buffer, second));
  StoreEntry(buffer, second, a);
  SetChangeFlag(first);
  SetChangeFlag(second);
}

void CopyEditorValue(u32 from, u32 to) {
  if (from >= kEditorEntries || to >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  // An absent source makes the target absent too, since the state is copied with the rest.
  StoreEntry(buffer, to, LoadEntry(buffer, from));
  SetChangeFlag(to);
}

void ExchangeChannels(u16 first, u16 second) {
  if (!ChannelInUse(first) || !ChannelInUse(second)) return;
  UnpackEditorLists();
  SwapEditorValues(first - 1u, second - 1u);
  FinishChannelMove();
}

void CopyChannel(u16 from, u16 to) {
  if (!ChannelInUse(from) || !ChannelInUse(to)) return;
  UnpackEditorLists();
  CopyEditorValue(from - 1u, to - 1u);
  FinishChannelMove();
}

void ExchangeFixtureValues(u16 first, u16 second, u8 what) {
  MoveFixtureValues(first, second, what, true);
}

void CopyFixtureValues(u16 from, u16 to, u8 what) { MoveFixtureValues(from, to, what, false); }

void TakeEntryForEdit(u32 entry) {
  if (entry >= kEditorEntries) return;
  const u32 buffer = CurrentBuffer();
  EditorValue v = LoadEntry(buffer, entry);
  if (v.state < kStateReleased) {
    v.value = OutputLevelOf(entry);
    v.palette = 0;
    SetChangeFlag(entry);
  }
  // With a plain selected state and no target, an entry caught in a fade stays at the value it had
  // reached.
  v.state = kStateSelected;
  v.target = 0;
  v.start = 0;
  StoreEntry(buffer, entry, v);
}

void FlipFixtures(u8 mode) {
  if ((mode & 3) == 0) return;
  UnpackEditorLists();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected || !FixturePatched(f)) continue;
    if ((mode & 1) != 0) FlipEntry(f, 1, FlipX);
    if ((mode & 2) != 0) FlipEntry(f, 2, FlipY);
  }
  PackEditorLists();
  PostEditorChange();
}

void KeepFocusTypeSelected() {
  if (ChannelCount() > 0) DeselectChannels(1, static_cast<u16>(ChannelCount()));
  const u8 focus = GetFocusFixtureType();
  bool dropped = false;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) != kFixtureSelected || FixtureSlotOf(f) == focus) continue;
    SetFixtureSelectionOf(f, kFixtureHolds);
    const u32 first = FixtureEntry(f, 0);
    DeselectRange(first, first + kFixtureAttributes);
    dropped = true;
  }
  if (dropped) InvalidateWheels();
}

}  // namespace zn
