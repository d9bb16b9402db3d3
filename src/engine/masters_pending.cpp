// The cue-list player entry points the masters call are defined in engine/cue_player.cpp.
#include "engine/masters_pending.h"
