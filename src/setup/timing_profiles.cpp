// The built-in timing profiles.
//
// TimingProfile, 36 bytes: 9 rows of {u8 type (TimingRowType), u8 begin, u8 end, u8 0},
// begin and end positions within the fade as levels 0 (start) to 255 (end). Six
// profiles at show memory 0x102; the default timing (1..6) at 0x1da.
#include <cstring>

#include "core/show_memory.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

struct TimingRow {
  u8 type;
  u8 begin;
  u8 end;
};

constexpr u32 kTimingRows = 9;
static_assert(kTimingRows * 4 == kTimingProfileSize);

// Rows not listed are {0, 0, 0}.
constexpr TimingRow kDefaultProfiles[kTimingProfileCount][kTimingRows] = {
    {},                                             // T1: none
    {{kTimingLtp, 0, 0}},                           // T2
    {{kTimingLtp, 254, 255}},                       // T3
    {{kTimingLtp, 0, 0}, {kTimingXy, 0, 255}},      // T4
    {{kTimingLtp, 254, 255}, {kTimingXy, 0, 255}},  // T5
    {{kTimingLtp, 0, 0},                            // T6
     {kTimingXy, 0, 255},
     {kTimingCol, 0, 255},
     {kTimingGob, 0, 0},
     {kTimingBeam, 0, 255},
     {kTimingXtra, 0, 0},
     {kTimingShape, 0, 255}},
};

}  // namespace

void CopyDefaultTimingProfile(u8 profile) {
  if (profile >= kTimingProfileCount) return;
  const u32 base = kTimingProfilesOffset + profile * kTimingProfileSize;
  for (u32 r = 0; r < kTimingRows; ++r) {
    const TimingRow& row = kDefaultProfiles[profile][r];
    Store8(base + r * 4 + 0, row.type);
    Store8(base + r * 4 + 1, row.begin);
    Store8(base + r * 4 + 2, row.end);
    Store8(base + r * 4 + 3, 0);
  }
}

void ResetTimingProfiles() {
  for (u8 p = 0; p < kTimingProfileCount; ++p) CopyDefaultTimingProfile(p);
  Store16(kDefaultTimingOffset, 1);
}

}  // namespace zn
