// The panels of the output screens: the masters panel (screen 0), the parts and time-code
// panel (screen 1), and the playback panel of a CueListPlayer that both end with; the level
// bar and the label cells of a master that other screens reuse. All draw into rows 3 to 33
// of text screen 1..4 (the panels) or at a cell of a 0-based screen (the cells).
#pragma once

#include "platform/bytes.h"

namespace zn {

void DrawMastersPanel(u8 textScreen, u8 redrawBits);
void DrawPartsPanel(u8 textScreen, u8 redrawBits);
// index 0 crossfader X, 1 crossfader Y, 2 and up a cue-list master; rows [firstRow, endRow).
void DrawPlaybackPanel(u8 screen, u32 player, u32 index, u32 firstRow, u32 endRow);
void DrawLevelBar(u8 screen, u32 topCell, u8 level, u8 attr, u32 height);

// The label cells of a master, each 6 columns wide from `cell`.
void DrawAssignLabel(u8 screen, u32 cell, u8 kind, u16 number);
void DrawEffectLabel(u8 screen, u32 cell, u8 kind, u16 number);
void DrawCueListLabel(u8 screen, u32 cell, u16 outCue, u16 inCue);
void DrawLevelRateLabel(u8 screen, u32 cell, u8 rangeStart, u8 kind, u8 crossfaderBits,
                        u8 rangeEnd);
void DrawFadePhase(u8 screen, u32 cell, u8 master);

}  // namespace zn
