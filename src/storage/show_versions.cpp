/*
 * Checks the version text of a show file header and bends old shape magnitudes onto the current
 * scale through a lookup table. The strict text format is what lets ShowVersion order versions by
 * comparing bytes. A layer carries no sign of having been converted, so it must be converted only
 * once: a second pass would turn 90 into 43 and then into 4.
 */
#include "storage/show_versions.h"

#include "storage/show_file.h"

namespace zn {

// On false `version` keeps what it held. "2.70" passes, "2,70" and "12.7" do not.
bool ReadShowVersion(const u8* header, ShowVersion& version) {
  const u8* v = header + kShowVersionTextField;
  if (v[1] != '.') return false;
  for (int i : {0, 2, 3}) {
    if (v[i] < '0' || v[i] > '9') return false;
  }
  // Four characters without a closing zero: not a C string.
  std::memcpy(version.text, v, 4);
  return true;
}

namespace {

// The curve's values for magnitudes 0 to 100.
constexpr u8 kMagnitudeCurve[101] = {
    0,                                                           // 0
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  // 1-16
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,      // 17-31
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,                      // 32-42
    4,  4,  4,  4,  4,  4,  4,                                      // 43-49
    5,  5,  5,  5,                                                  // 50-53
    6,  6,  6,  6,                                                  // 54-57
    7,  7,  7,                                                      // 58-60
    8,  8,  8,                                                      // 61-63
    9,  9,  9,                                                      // 64-66
    10, 10,                                                         // 67-68
    11, 11,                                                         // 69-70
    12, 13, 14, 15, 16, 17, 18, 19, 20, 21,                         // 71-80
    23, 24, 26, 28, 30, 32, 34, 37, 40, 43,                         // 81-90
    46, 50, 54, 59, 64, 70, 77, 85, 94, 100,                        // 91-100
};
// Guards the row lengths: a value dropped from a row would shift the later ones and leave a 0 at
// the end.
static_assert(kMagnitudeCurve[16] == 1 && kMagnitudeCurve[17] == 2 && kMagnitudeCurve[70] == 11 &&
              kMagnitudeCurve[71] == 12 && kMagnitudeCurve[100] == 100);

}  // namespace

// The byte is read as signed and widened to int, so -128 can be negated. 0xB0 is -80, the curve
// gives 21 for 80, and -21 goes back as 0xEB.
u8 ShapeMagnitudeOnCurve(u8 magnitude) {
  const int signedValue = static_cast<i8>(magnitude);
  const int size = signedValue < 0 ? -signedValue : signedValue;
  // A magnitude beyond the scale keeps its byte: no curve value stands for it.
  if (size > 100) return magnitude;
  const int value = kMagnitudeCurve[size];
  return static_cast<u8>(signedValue < 0 ? -value : value);
}

// Changes the layer in place; the caller decides by the file's version whether it is due.
void ConvertShapeLayerMagnitude(u8* layer) {
  layer[kShapeLayerMagnitudeField] = ShapeMagnitudeOnCurve(layer[kShapeLayerMagnitudeField]);
}

}  // namespace zn
