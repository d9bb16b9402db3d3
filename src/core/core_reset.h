// The core folder's one reset: its process state back to how the program starts.
#pragma once

namespace zn {

// The whole arena first: the show memory and every work area behind it (the engine's mix
// buffer, output levels, overrides and shape pool included) are one zero-initialised block
// of core's, so they are cleared here once and no folder that keeps a work area in it
// clears its part again. Then core's own globals: the event queues, the heap's counter and
// routine, DMX input triggers, fixture type cache and fixture patch, the run-time LED
// image, macro playback and the settings' run-time values.
//
// Not reset: the fixture type scratch record and the cache backup, which every use fills
// before reading, and the built-in fixture records, which are built from constant tables.
// The event queues are shared with the window thread, so this runs only
// while no other thread of the program runs.
void ResetCoreState();

}  // namespace zn
