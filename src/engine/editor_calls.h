// The Editor operations the command line calls beyond the buffers' own: copies and
// exchanges, flips, parts, palette recall and the palette lists' names, and the
// crossfaders' hold and split options.
//
// Numbers: channels and fixtures 1-based, ranges inclusive; levels u16; times i16 in tenths
// (-1 none). Entries and fixture indexes inside the Editor are 0-based.
#pragma once

#include "platform/bytes.h"

namespace zn {

// ---- Copy, exchange and flip (editor_copy.cpp) ----

// Trims the selection to the focus fixture type: channels and fixtures of other types
// leave it, keeping their values.
void KeepFocusTypeSelected();
// Whole entries of the current buffer (0-based), change flags set; the lists are expected
// unpacked.
void SwapEditorValues(u32 first, u32 second);
void CopyEditorValue(u32 from, u32 to);
// Makes an entry selected for editing; one without a value starts at its mix level.
void TakeEntryForEdit(u32 entry);
void CopyChannel(u16 from, u16 to);
void ExchangeChannels(u16 first, u16 second);
// What: 1..80 one channel order position, 81..86 a family (POS, DIM, COL, GOB, BEAM,
// XTRA), any other every attribute of the first fixture's type. The fixtures that took
// values leave the selection.
void CopyFixtureValues(u16 from, u16 to, u8 what);
void ExchangeFixtureValues(u16 first, u16 second, u8 what);
// Bit 0 turns X half its range, bit 1 mirrors Y, on every selected fixture.
void FlipFixtures(u8 mode);

// ---- Parts (editor_parts.cpp) ----

// Part 1..9 to the selected values, 0 marks them as having no part.
void SetSelectionPart(u8 part);
// 0..6 chooses the part template (hand parts cleared first); above 6 applies it.
void SetEditorParts(u8 templateNumber);
// Every selected run of a packed list (arena offset) takes the part code.
void SetRunListPart(u32 list, u16 code);
// Part code 0 on every value and on the Editor's shapes.
void ClearHandParts();

// ---- Palette recall (palette_recall.cpp) ----

// Family 0 POS, 1 DIM, 2 COL, 3 GOB, 4 BEAM, 5 XTRA. Code 0 is "Home", then the family's
// built-ins, then its stored palettes in table order; the time serves stored ones only.
void RecallPalette(u16 code, u8 family, i16 time);
// Every attribute of a fixture's (0-based) order group at its home value, selected.
void HomeFixtureGroup(u32 fixture, u8 group);
// The first colour wheel or scroller step of the colour on a type slot; whether found.
bool ApplyWheelColour(u8 slot, u16 code, u16 fixture, u8 colour);
// Attribute index fixture << 6 | attribute, selected at the value.
void SetFixtureAttributeValue(u32 attributeIndex, u16 value);
// A palette's name into at most `room` bytes: form 0 nothing for "Home", 1 the whole name
// with its terminator, 2 six blanks written over by the name, 3 at most 7 characters
// (forms 0 and 2 at most 10), the others without terminator. Characters written.
u32 GetBuiltinPaletteName(char* destination, u32 room, u16 code, u8 family, u8 form);
// The family's built-ins without "Home", and its stored palettes unless builtInOnly.
u16 CountFamilyPalettes(u8 family, bool builtInOnly);
// The list code of the palette a fixture (0-based) shows for the family: mode 2 gives -1
// once the family was changed by hand; 0 for a stored palette that is gone.
i32 GetFixturePaletteIndex(u16 fixture, u8 family, u8 mode);

// The crossfaders' hold and split options.
// Built with the crossfaders (engine/crossfaders.cpp).
void SetCrossfaderHold(u8 crossfader, u8 on);
void SetCrossfaderSplit(u8 crossfader, u8 on);

}  // namespace zn
