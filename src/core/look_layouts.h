// The record layouts of the stored looks whose lists other stores repair: cues with their
// part tables, and groups. Palettes walk them to turn palette references into levels.
//
// Cue (58 bytes): +0 u16 number, +2 20 characters of text, +22 u16 out time, +24 in time,
// +26 wait, +28 out delay, +30 in delay, +32 u8 timing (bit 7: has a part table), +33 u8
// shape base, +34 u16 jump, +36 loop count, +38 command, +40 command number, +42 u32
// channel list, +46 u32 attribute list, +50 u32 shape list, +54 u32 part table
// (BlockHandles, 0 none).
// CuePart (20 bytes), a table ended by part number 0xFFFF: +0 u16 part, +2 u16 part word,
// +4 u16 time, +6 u16 delay, +8 u32 channel list, +12 u32 attribute list, +16 u32 shape
// list.
// Group (34 bytes): +0 u16 number, +2 12 characters of text, +14 u16 out time, +16 in
// time, +18 wait, +20 u8 timing profile, +21 u8 shape base, +22 u32 channel list, +26 u32
// attribute list, +30 u32 shape list.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kCueChannelListField = 42;
inline constexpr u32 kCueAttributeListField = 46;
inline constexpr u32 kCueShapeListField = 50;
inline constexpr u32 kCuePartTableField = 54;
static_assert(kCuePartTableField + 4 == 58);

inline constexpr u32 kCuePartSize = 20;
inline constexpr u32 kCuePartChannelListField = 8;
inline constexpr u32 kCuePartAttributeListField = 12;
inline constexpr u32 kCuePartShapeListField = 16;
static_assert(kCuePartShapeListField + 4 == kCuePartSize);
inline constexpr u16 kCuePartEnd = 0xFFFF;

inline constexpr u32 kGroupChannelListField = 22;
inline constexpr u32 kGroupAttributeListField = 26;
inline constexpr u32 kGroupShapeListField = 30;
static_assert(kGroupShapeListField + 4 == 34);

}  // namespace zn
