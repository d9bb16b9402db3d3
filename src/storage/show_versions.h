// Format versions of show files and the conversions that files older than the current
// format need on their way in.
//
// A file's version is the four characters at header offset 31 ("1.20" to "3.30", and
// "3.34" from the newest writers), compared as strings: a file is "before" a version when
// its four characters sort before that version's.
#pragma once

#include <cstring>

#include "platform/bytes.h"

namespace zn {

struct ShowVersion {
  char text[4] = {'3', '.', '3', '0'};
  bool Before(const char* version) const { return std::memcmp(text, version, 4) < 0; }
  bool After(const char* version) const { return std::memcmp(text, version, 4) > 0; }
};

// The version of a header; false when its four characters are not a digit, '.', two digits.
bool ReadShowVersion(const u8* header, ShowVersion& version);

// The oldest version the loader reads, and the newest it accepts.
inline constexpr const char* kOldestShowVersion = "1.20";
inline constexpr const char* kNewestShowVersion = "3.34";

// Files before 2.70 hold a shape layer's magnitude byte (offset 18, signed, -100..100) on
// a linear scale; the current scale is this curve of it, the sign kept.
inline constexpr u32 kShapeLayerMagnitudeField = 18;
u8 ShapeMagnitudeOnCurve(u8 magnitude);
void ConvertShapeLayerMagnitude(u8* layer);

}  // namespace zn
