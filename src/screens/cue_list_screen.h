// The cue list with a cursor (screen 17): every cue and the rows of its parts, edited in
// place, with the show's defaults line above.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Opens the cue list on a range of cues (first 0: every cue) for the master `master`
// (number + 1, 0 for none), with the init parameter of screen 17.
void OpenCueList(u16 first, u16 last, u16 master, i16 parameter);
// MODIFY of a cue-list master: the list on the range of its player.
void OpenCueListOfMaster(u8 master);
// Puts every part of a cue back into part 0 (the timing byte's part bit cleared); false
// when the show memory is full (the cue is left as it was) or no work image is free.
bool MergeCueParts(u16 number);

}  // namespace zn
