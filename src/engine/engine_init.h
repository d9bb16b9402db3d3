// The engine's entry points that the console start-up calls, in the order of a fresh start
// and of a continued show. Each area's own header holds its records and state.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The crossfaders in use: 1, set by the start-up; nothing else writes it.
extern u8 g_CrossfaderCount;

// Patch (patch.h). `from` and `to` are typed DMX ranges; -1 is all 1,024 outputs, which
// (unless keepCurves) also resets the three user curves to straight lines.
void InitPatch(int from, int to = -1, int keepCurves = 0);
// The working output curve n (1..8): 256 bytes, level in, level out.
u8* GetCurveTable(int curve);

// Shape rows (shapes_runtime.h).
void ResetShapeRows();
void RestoreShapeStates();

// Masters (masters.h): mode 0 fresh start and clear show, 1 the setup menu's reset, 2
// continuing after a restart.
void ResetMasters(int mode);
// Crossfaders (crossfaders.h), modes as for the masters.
void InitCrossfaders(int mode);
// Time code (time_code.h).
void InitTimeCode();
// Scratch memories (scratch.h).
void ClearScratchMemories();
// The Editor (editor.h).
void InitEditor();

}  // namespace zn
