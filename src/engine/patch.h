// The patch and the output curves.
//
// The PatchTable itself, the patch entries, is laid out in core/patch_table.h.
//
// Eight working curves of 256 bytes lie one after the other: 1 "Lin", 2 "Sqr", 3 "Inv",
// 4 "0-F", 5 "Prk" are constant, 6..8 the user curves. The show memory keeps a copy of the
// user curves and the curve editor's Soft/Hard word; the output build reads the working
// tables.
#pragma once

#include <array>

#include "core/events.h"
#include "core/patch_table.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kOutputCurveSize = 256;
inline constexpr u32 kOutputCurveCount = 8;
inline constexpr int kFirstUserCurve = 6;
inline constexpr u32 kUserOutputCurves = 3;
inline constexpr u32 kCurveEditorWordOffset = kPatchModeOffset;  // u16 Soft/Hard
static_assert(kUserCurvesSize == kUserOutputCurves * kOutputCurveSize);

// The working curves, curve n at (n - 1) x 256.
extern std::array<u8, kOutputCurveCount * kOutputCurveSize> OutputCurves;

// Turns a typed range into output indexes, in place: -1 gives 0..1023; a number of 10 or
// more is an address with its line in the tenths digit (0 or 1 meaning line 1); a number
// below 10 is a whole line.
void ConvertPatchRange(int& from, int& to);

// The same for a source range and a destination start (`destination` becomes its output
// index), then cut so that nothing runs past the end: with addresses the destination range
// ends within the destination's line, with whole lines by output 1,023. False when nothing
// of the range is left.
bool ConvertPatchMove(int& from, int& to, int& destination);

// The range tools on typed ranges; each posts the output rebuild and the patch update.
// Outputs of the range become unpatched (target 0xFFFE, proportion 0, curve "Lin").
void UnpatchRange(int from, int to = -1);
// The range's entries onto the outputs from the destination on, as an overlapping move.
void CopyPatchRange(int from, int to, int destination);
// The range's entries and the destination range's trade places, entry by entry.
void SwapPatchRange(int from, int to, int destination);

// One field of one output (0..1023): 1 the target, 2 the curve number (1..8), 3 the
// proportion, 4 the curve without unpatching the fixture the output fed. A value of
// 0xFFFE or more unpatches the output.
enum PatchField : int {
  kPatchFieldTarget = 1,
  kPatchFieldCurve = 2,
  kPatchFieldProportion = 3,
  kPatchFieldCurveOnly = 4,
};
void SetPatchField(u32 output, u16 value, int field);

// A DMX address typed on a patch screen (in tenths, `kind` as ReadNumberToken's) as an
// output 0..1023, or -1 after message 116. In the address form a whole number n (1..512)
// is address n of the base line (`baseOutput` 0 for line 1, 512 for line 2) and a.l is
// address a of line l (1 or 2); in the plain form a whole number 1..1024 is output n - 1
// and a tenths digit is refused.
int ParseDmxAddress(i32 tenths, bool addressForm, u8 kind, u32 baseOutput);

// Queries. Kinds: 1 one to one, 3 every channel output at proportion 255, any other kind
// every channel output on "Lin".
inline constexpr int kPatchStatusOneToOne = 1;
inline constexpr int kPatchStatusProportion = 3;
inline constexpr int kPatchStatusCurve = 4;
bool GetPatchStatus(int kind);
bool GetOutputPatchStatus(u32 output, int kind);
// Field 0 the raw target, 1 the channel (0xFFFE when none), 2 the fixture byte offset
// (0xFFFE when none), 3 the proportion, any other the curve number.
u16 GetPatchField(u32 output, int field);
// The output holding the target for the (n+1)-th time, 0xFFFE when none.
u16 FindPatchedOutput(u16 target, u32 n);
u32 CountPatchedOutputs(u16 target);

// The patch step of the output build: one byte per output from `source` (the PatchSource,
// `sourceBytes` of it filled) into `out`: a channel through its curve and proportion, a
// fixture byte unchanged, an unpatched output its proportion byte as a fixed level.
void PatchLevelsToDmx(const u8* source, u32 sourceBytes, u8* out);

// Program-start state of the working curves: the constant curves, and straight lines for
// the user curves until a show brings its own.
void ResetOutputCurves();

}  // namespace zn
