// In-place edits of stored objects: every list and editor screen that changes a field of a
// stored record (a text, a time, a profile, a jump, a flag, a show-wide default) does it
// through these, so the show is marked modified (the autosave sees it) and the family's
// update event (0x0c00-0x0c0c) tells every view of the object to redraw.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Writes `count` bytes at the arena offset `field`, marks the show modified and posts the
// update event `updateEvent` on the UpdateQueue. Returns false (and does nothing) when the
// field already holds those bytes.
bool EditObjectField(u32 field, const u8* bytes, u32 count, u16 updateEvent);
// For an edit that a store or engine operation wrote (an assignment of a live master):
// the show marked modified and the update event posted, as every in-place edit does.
void NoteObjectEdited(u16 updateEvent);
bool EditObjectField8(u32 field, u8 value, u16 updateEvent);
bool EditObjectField16(u32 field, u16 value, u16 updateEvent);
// A fixed-width text field of `width` characters: the text up to its NUL without its
// trailing blanks, then NULs; an all-blank text becomes empty (first character NUL).
bool EditObjectText(u32 field, const char* text, u32 width, u16 updateEvent);

}  // namespace zn
