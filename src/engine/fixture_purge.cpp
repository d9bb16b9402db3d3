// What a fixture losing its type takes with it: its values in both Editor buffers and in the
// contents the masters and crossfaders have loaded (declared in core/engine_calls.h, so that
// the fixture patch can call up to it).
#include <cstring>

#include "core/fixture_patch.h"
#include "engine/contents_purge.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/shapes_runtime.h"

namespace zn {

namespace {

inline constexpr u8 kEditorShapeRow = 100;

bool FixtureLostType(u32 fixture) {
  return Load8(FixturePatchEntry(fixture) + kFixturePatchSlot) >= kFixtureTypeSlotCount;
}

void PurgeBuffer(u32 buffer) {
  Editor.current = buffer;
  UnpackEditorLists();
  bool purged = false;
  // Every fixture, not only those below the patched count: unpatching the last fixture
  // lowers the count first, and its values must not come back when it is patched again.
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (!FixtureLostType(f)) continue;
    InvalidateWheels();
    const u32 first = FixtureEntryBase() + f * kFixtureAttributes;
    for (u32 a = 0; a < kFixtureAttributes; ++a) StoreEntry(buffer, first + a, EditorValue{});
    SetFixtureSelectionOf(f, 0);
    purged = true;
  }
  if (purged && buffer == kLiveEditorOffset) PurgeShapeRow(kEditorShapeRow);
  PackEditorLists();
  FocusSelectedFixtureType();
}

}  // namespace

// Every fixture without a type: its Editor values, selection and shape elements go, and so
// do its cells in the masters' and crossfaders' contents, so no playback keeps driving it.
void PurgeUnpatchedFixtures() {
  PurgeMasters();
  PurgeCrossfaders();
  const u32 current = Editor.current;
  PurgeBuffer(kLiveEditorOffset);
  PurgeBuffer(kBlindEditorOffset);
  Editor.current = current;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureLostType(f)) Store8(kLastSelectionOffset + kMaxChannels + f, 0);
  }
  // Refocus for the buffer that is current again: the focus type is shared with the wheels.
  FocusSelectedFixtureType();
  PostEditorChange();
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

}  // namespace zn
