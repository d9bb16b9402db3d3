// The Editor operations the command line calls that the Editor does not offer yet: copies
// and exchanges, flips, parts, palette recall, stored objects' contents, the record image,
// and the crossfaders' page and option calls. Until they are built each body
// records its call in EditorCallLog, so the command line's tests can see which operation a
// command reached and with what.
//
// Numbers: channels and fixtures 1-based, ranges inclusive; levels u16; times i16 in tenths
// (-1 none).
#pragma once

#include "platform/bytes.h"

namespace zn {

// One line per call, "Name(a,b)", oldest first; calls beyond the room are counted only.
inline constexpr u32 kEditorCallLogRoom = 64;
inline constexpr u32 kEditorCallTextSize = 48;
struct EditorCallLogRecord {
  char calls[kEditorCallLogRoom][kEditorCallTextSize] = {};
  u32 count = 0;
};
extern EditorCallLogRecord EditorCallLog;
void ClearEditorCallLog();

// Selection.
void KeepFocusTypeSelected();

// Values.
void CopyChannel(u16 from, u16 to);
void ExchangeChannels(u16 first, u16 second);
void CopyFixtureValues(u16 from, u16 to, u8 what);
void ExchangeFixtureValues(u16 first, u16 second, u8 what);
void FlipFixtures(u8 mode);
void SetSelectionPart(u8 part);
void SetEditorParts(u8 templateNumber);
void RecallPalette(u16 number, u8 family, i16 time);

// The crossfaders' hold and split options.
// Built with the crossfaders (engine/crossfaders.cpp).
void SetCrossfaderHold(u8 crossfader, u8 on);
void SetCrossfaderSplit(u8 crossfader, u8 on);

}  // namespace zn
