// Taking the cells of fixtures that lost their type out of the contents already loaded
// into the playbacks, in place, so that nothing is mixed for a fixture with no type. A
// fixture counts as removed when its patch slot is 24 or above.
#pragma once

#include "platform/bytes.h"

namespace zn {

// An intensity list (full form: a fixture cell is channel count + 64 x fixture +
// attribute; compact form: channel count + fixture): the removed fixtures' entries go, the
// channel list behind them moves up unchanged.
void PurgeContentsIntensities(u32 list, bool compact);
// Both sublists of a FadeList keep the channels and the fixtures that have a type.
void PurgeFadeList(u32 list);
// A loaded player's sides and in parts.
void PurgePlayer(u32 player);
// Every master in use: content masters with their parts, both sides of an effect master,
// the player of a cue-list master.
void PurgeMasters();

}  // namespace zn
