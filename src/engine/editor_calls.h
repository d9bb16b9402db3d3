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
// A stored object's lists (BlockHandles, 0 none) into the Editor: selected, or called with
// a fade.
void SelectObjectContents(u32 channels, u32 attributes, u32 shapes, u8 groupFlag);
void CallObjectContents(u32 channels, u32 attributes, u32 shapes, u32 parts, i16 time);
// A range of a stored cue's or group's channel levels, or of its fixture values (what: 100
// every attribute, 1..67 one parameter, 81..86 one family), into the Editor.
void CallChannelLevels(u32 channels, u16 first, u16 last, i16 time);
void CallFixtureLevels(u8 what, u16 first, u16 last, u32 attributes, i16 time);

// A page into the crossfaders.
void AssignPageCrossfaders(u16 page);

// The crossfaders' hold and split options.
// Built with the crossfaders (engine/crossfaders.cpp).
void SetCrossfaderHold(u8 crossfader, u8 on);
void SetCrossfaderSplit(u8 crossfader, u8 on);

// The Editor built into a level image (mode 6 cue, 7 group, 9 the selection); result the
// image's arena offset.
u32 BuildEditorLevelImage(u8 mode, u8 flags);

// Queries.
u8 GetPartMode();

}  // namespace zn
