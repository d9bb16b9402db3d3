// Groups: stored looks that masters play as a whole and effects step through. A group is a
// cue without parts, jump, loop or command: levels, attribute values, shapes and times.
//
// Group record (34 bytes): +0 u16 number (tenths), +2 12 characters of text, +14 u16 out
// time, +16 u16 in time, +18 u16 wait (tenths; 0 the defaults), +20 u8 timing profile
// (0 the show's default), +21 u8 shape base, +22 u32 channel list (ranged), +26 u32
// attribute list (plain), +30 u32 shape list or 0 (BlockHandles).
#pragma once

#include "core/engine_calls.h"
#include "core/heap.h"
#include "core/look_layouts.h"
#include "core/object_table.h"

namespace zn {

inline constexpr u32 kGroupTextField = 2;
inline constexpr u32 kGroupTextSize = 12;
inline constexpr u32 kGroupOutTimeField = 14;
inline constexpr u32 kGroupInTimeField = 16;
inline constexpr u32 kGroupWaitField = 18;
inline constexpr u32 kGroupTimingField = 20;
inline constexpr u32 kGroupShapeBaseField = 21;
inline constexpr u16 kKeepTiming = 0xFFFF;

bool GroupExists(u16 number);
u32 FindGroup(u16 number);
// A new group from the image: every cell of every part, without part numbers, and the
// image's shapes cut to 30 layers; false (nothing stored) when memory runs out.
bool StoreGroup(u16 number, u32 image, u8 timing);
// Clears the image and expands the group with cell flags 1, shapes of part 0: copied into
// the shape buffer (room bytes of it) when there is one, else the image refers to the
// group's stored shape list.
void ExpandGroup(u32 group, u32 room, u32 image, u32 buffer);
inline void ExpandGroup(u32 group, u32 image) { ExpandGroup(group, 0, image, 0); }
// Re-stores an existing group: number, text, times and shape base stay; the timing byte is
// the given one unless kKeepTiming. The old lists stay until the new ones are stored, so a
// failure leaves the group as it was.
bool UpdateGroup(u16 number, u32 image, u16 timing);
// MODIFY: every edited cell replaces the stored one (no part rule); shapes merge as for
// cues.
bool ModifyGroup(u16 number, u32 row, u32 edits);
// As MergeIntoCue, through the groups of the range.
bool MergeIntoGroup(u16 first, u16 last, u32 image, u8 mode);
// first 0: every group.
void DeleteGroups(u16 first, u16 last);
bool CopyGroup(u16 source, u16 target);
bool CopyGroupRange(u16 first, u16 last, u16 target);
void MoveGroups(u16 first, u16 last, u16 target);

// Entry points that group changes call in the stores that use groups (what they call in
// the engine is in core/engine_calls.h).
void RemoveGroupFromEffects(u16 first, u16 last);
void RemoveGroupFromPages(u16 first, u16 last);

}  // namespace zn
