// The cue list with a cursor (screen 17): every cue and the rows of its parts, edited in
// place, with the show's defaults line above.
#pragma once

#include "platform/bytes.h"
#include "screens/list_frame.h"

namespace zn {

// Opens the cue list on a range of cues (first 0: every cue) for the master `master`
// (number + 1, 0 for none), with the init parameter of screen 17.
void OpenCueList(u16 first, u16 last, u16 master, i16 parameter);
// MODIFY of a cue-list master: the list on the range of its player.
void OpenCueListOfMaster(u8 master);
// The defaults line's commit of the cue list (fields 0-2 the default up, down and wait
// times, 3 the default profile, 4 the go-back time, 5 the show's free/fixed): 0 nothing
// typed, 1 stored, 2 refused with message 140. The group list shares it.
u8 CommitShowDefaults(const ListEntry& entry, i16 field);
// Splits a cue's contents into parts by its timing profile (the show's default for 0): each
// part takes its slot's share of the up time as fade and delay. False when the show memory
// is full (the cue is left as it was) or no work image is free.
bool SplitCueIntoParts(u16 number);
// Puts every part of a cue back into part 0 (the timing byte's part bit cleared); false
// when the show memory is full (the cue is left as it was) or no work image is free.
bool MergeCueParts(u16 number);

// The pop-up row kept over a redraw forgotten (the folder's reset).
void ResetCueListScreen();

}  // namespace zn
