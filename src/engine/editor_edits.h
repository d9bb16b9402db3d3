// What the Editor's value edits of the selection share (editor_wheels.cpp,
// editor_home.cpp): the current buffer's entries, the selected fixtures, a value set by
// hand and the end of an edit.
#pragma once

#include "core/fixture_accessors.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"

namespace zn::editor_edit {

inline u32 Base() { return FixtureEntryBase(); }
inline u32 EntryOf(u32 fixture, u32 attribute) { return Base() + fixture * kFixtureAttributes + attribute; }
inline u32 Fixtures() { return FixturePatchInfo.fixtureCount; }
inline bool Selected(u32 fixture) {
  return FixtureSelectionOf(fixture) == kFixtureSelected && FixturePatched(fixture);
}
inline EditorValue Get(u32 entry) { return LoadEntry(CurrentBuffer(), entry); }
inline void Put(u32 entry, const EditorValue& v) { StoreEntry(CurrentBuffer(), entry, v); }

// An entry's palette marked changed (a fixture's through all of its values).
void MarkPalette(u32 entry, EditorValue& v);
// A value given by hand to an entry: selected, its palette marked, its family changed.
void SetByHand(u32 entry, u16 value);
// The lists packed, the selections kept for the scratch memories, the change posted.
void FinishValueEdit(bool channels, bool fixtures);
// The index of the step holding a value (the first whose upper end reaches it).
u32 StepIndexOf(u32 parameter, u16 value);

}  // namespace zn::editor_edit
