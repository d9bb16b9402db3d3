// The command parser: reads the current command from its start after every token and
// carries it out the moment its last needed token arrives. Reading an incomplete command
// changes nothing; only the clause or executor that the completing token reaches acts.
#pragma once

#include "platform/bytes.h"
#include "ui/command_calls.h"

namespace zn {


// The executors' object kind (0 palettes and wheels, 1 TEST, 2 HOME, 3 a call from a cue,
// 4 from a group, 5 RESCUE, 6 after TIME n): leaving a kind below 6 for another forgets
// the TIME n typed for it.
void SetCommandObjectKind(u16 kind);

// The time a clause uses: TIME n when typed, else `otherwise`.
i16 CommandTimeOr(i16 otherwise);

}  // namespace zn
