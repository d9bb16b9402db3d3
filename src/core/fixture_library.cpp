/*
 * Generates the type records of the built-in fixtures from a compact table. LayOut takes a
 * kHeaders row, picks parameters for its kind, gives them DMX offsets and shares out the row's
 * step total. BuildRecord then writes header, controls, parameters and steps as bytes in a fixed
 * order, asking NameStep for each step's name and palette code. BuiltinRecords does this for all
 * rows on first use and keeps the results, and BuiltinFixtureRecord hands out pointers into them.
 */
#include "core/fixture_library.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fixture_types.h"

namespace zn {

namespace {

// Selects which parameter list a type draws from; KindOf derives it from the header and it is not
// stored in the record.
enum class Kind : u8 { kSpot, kWash, kScanner, kColourChanger, kScroller };

// One table row. The counts are totals for the whole type: parameters includes the control
// channel, and steps is the sum over all parameters.
struct TypeHeader {
  const char* name;
  const char* fileName;
  const char* comment;
  u8 manufacturer;
  u8 model;
  u8 footprint;
  u8 mount;
  // A value at or beyond the footprint, such as 99, means the type has no control channel.
  u8 controlOffset;
  u8 controlHome;
  u8 controls;
  u8 parameters;
  u16 steps;
};

// The row index is the slot number that BuiltinFixtureRecord takes, so reordering rows changes
// which fixture a slot gives. LayOut subtracts the parameter count from both the footprint and the
// step total without a sign, so a row other than a scroller needs both to be at least that count.
constexpr TypeHeader kHeaders[kBuiltinFixtureCount] = {
    {"MC500", "MAC500M4.---", "Mac500 Mode4", 10, 1, 16, 2, 0, 0, 3, 14, 95},
    {"MC600", "MAC600M4.---", "Mac600 Mode4", 10, 2, 14, 2, 0, 0, 4, 12, 42},
    {"GOLDS", "GOLDSCAN.HPE", "GoldenScan HPE", 1, 1, 12, 1, 99, 0, 0, 12, 60},
    {"STAGS", "STAGESCA.---", "StageScan", 1, 4, 17, 1, 16, 0, 2, 16, 65},
    {"SPSCZ", "SUPRSCNZ.ME-", "SuperScan Zoom 16Ch", 1, 6, 16, 1, 99, 0, 0, 16, 18},
    {"STAGZ", "STAGEZOO.---", "StageZoom 1200", 1, 11, 19, 2, 16, 0, 2, 16, 56},
    {"PPLUS", "PROFILE-.PLS", "Profile SV Plus", 1, 15, 33, 2, 29, 0, 3, 28, 60},
    {"CPRHX", "COLORPRO.HX-", "ColorPro HX", 8, 1, 9, 0, 8, 5, 7, 8, 34},
    {"SBEAM", "STUDIOBE.AM-", "StudioBeam ", 8, 3, 16, 2, 15, 0, 7, 13, 53},
    {"SC575", "STUDCOL-.575", "StudioColor 575", 8, 7, 16, 2, 14, 0, 2, 13, 39},
    {"SS575", "STUDSPT-.575", "StudioSpot 575", 8, 8, 24, 2, 23, 0, 8, 19, 129},
    {"XSPOT", "X-SPOT--.---", "X-Spot", 8, 11, 38, 2, 13, 0, 15, 32, 164},
    {"PRSLX", "PROSPOTL.LX-", "ProSpot 250 LX", 0, 5, 16, 2, 15, 60, 5, 13, 65},
    {"PW250", "PROWASHL.LX-", "ProWash 250 LX", 0, 7, 14, 2, 13, 60, 5, 11, 36},
    {"M2000", "MAC2000-.16B", "Mac2000 Profile (16b)", 10, 5, 24, 2, 0, 0, 3, 20, 129},
    {"MC300", "MAC300M4.---", "Mac300 Mode4", 10, 6, 13, 2, 0, 0, 3, 11, 50},
    {"PALFX", "PAL1200-.FX4", "Pal 1200 FX Mode4", 10, 21, 20, 1, 0, 49, 3, 18, 56},
    {"V2000", "V2000WSH.E16", "VL2000 Wash (VL2402) E16", 14, 3, 15, 2, 14, 0, 4, 12, 31},
    {"V2400", "V2416WSH.E16", "VL2416 Wash (Vl2400) E16", 14, 4, 15, 2, 14, 0, 4, 12, 15},
    {"VL5", "VL5M2---.---", "Series300 VL5Arc Wash M2", 14, 9, 11, 2, 10, 0, 1, 10, 10},
    {"VL6", "VL6M2---.---", "Series300 VL6 Spot M2", 14, 11, 11, 2, 10, 0, 1, 10, 34},
    {"SP575", "SPOT575-.XT1", "Spot 575 XT 16 bits M1", 16, 27, 16, 2, 5, 0, 2, 14, 95},
    {"WH575", "WASH575-.XT1", "Wash 575 XT 16 bits M1", 16, 33, 16, 2, 5, 0, 2, 14, 63},
    {"SCR11", "SCROLLER.11-", "Generic Scroller 11Frames", 9, 11, 1, 0, 99, 0, 0, 2, 12},
};

// How a parameter's steps are named and coded.
enum class Steps : u8 {
  kRange,     // one step over the whole range
  // NameStep gives this step the code that FindStepCode7 in fixture_accessors.cpp searches for.
  kDimmer,    // one step, palette code DIMMER
  kColour,    // wheel colours with their colour codes, "Col>" last
  kGobo,      // open, gobos 1..9 with their codes, "Gob>" last
  kShutter,   // the shutter codes
  kControl,   // lamp and reset ranges of a control channel
  kRotation,  // index and rotation speeds
  kStrobe,
  kPrism,
  kEffect,
  kScroll,  // scroller frames with colour codes
};

// Template for a parameter. The function code also decides its group byte in BuildRecord, and
// subIndex tells a second wheel from the first with the same function.
struct ParamKind {
  const char* name;
  u8 function;
  u8 subIndex;
  Steps steps;
  // On the 16-bit scale of the steps, so 32768 is the middle of the range.
  u16 home;
  u8 fade;
  u8 stepCap;  // most steps it may take; 1 for a plain range
};

constexpr ParamKind kDimmer = {"Dimmer", 20, 0, Steps::kDimmer, 0, 1, 1};
constexpr ParamKind kPan = {"Pan", 0, 0, Steps::kRange, 32768, 1, 1};
constexpr ParamKind kTilt = {"Tilt", 1, 0, Steps::kRange, 32768, 1, 1};
constexpr ParamKind kColourWheel = {"Color", 47, 0, Steps::kColour, 0, 0, 24};
constexpr ParamKind kColourWheel2 = {"Color2", 47, 1, Steps::kColour, 0, 0, 16};
constexpr ParamKind kGoboWheel = {"Gobo", 60, 0, Steps::kGobo, 0, 0, 20};
constexpr ParamKind kGoboWheel2 = {"Gobo2", 60, 1, Steps::kGobo, 0, 0, 16};
constexpr ParamKind kGoboRotate = {"GoboRot", 61, 0, Steps::kRotation, 0, 0, 12};
constexpr ParamKind kGoboRotate2 = {"Gob2Rot", 61, 1, Steps::kRotation, 0, 0, 8};
constexpr ParamKind kFocus = {"Focus", 80, 0, Steps::kRange, 32768, 1, 1};
constexpr ParamKind kIris = {"Iris", 81, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kFrost = {"Frost", 82, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kZoom = {"Zoom", 83, 0, Steps::kRange, 32768, 1, 1};
constexpr ParamKind kShaper = {"Shaper", 84, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kBladeA = {"Blade A", 85, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kBladeB = {"Blade B", 86, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kBladeC = {"Blade C", 87, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kBladeD = {"Blade D", 88, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kBladeRotate = {"BladeRot", 89, 0, Steps::kRotation, 0, 0, 6};
constexpr ParamKind kStrobo = {"Strobe", 22, 0, Steps::kStrobe, 0, 0, 8};
constexpr ParamKind kCyan = {"Cyan", 40, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kMagenta = {"Magenta", 41, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kYellow = {"Yellow", 42, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kCorrect = {"CTC", 49, 0, Steps::kRange, 0, 1, 1};
constexpr ParamKind kColourFunction = {"ColFunc", 48, 0, Steps::kEffect, 0, 0, 6};
constexpr ParamKind kPrism = {"Prism", 101, 0, Steps::kPrism, 0, 0, 8};
constexpr ParamKind kPrismRotate = {"PrismRot", 102, 0, Steps::kRotation, 0, 0, 8};
constexpr ParamKind kEffectWheel = {"Effect", 100, 0, Steps::kEffect, 0, 0, 16};
constexpr ParamKind kPanTiltSpeed = {"PT Speed", 103, 0, Steps::kRange, 0, 0, 1};
constexpr ParamKind kColourSpeed = {"ColSpeed", 104, 0, Steps::kRange, 0, 0, 1};
constexpr ParamKind kSpeed = {"Speed", 105, 0, Steps::kRange, 0, 0, 1};
constexpr ParamKind kUser = {"Macro", 107, 0, Steps::kEffect, 0, 0, 12};
constexpr ParamKind kControlChannel = {"Control", 106, 0, Steps::kControl, 0, 0, 16};
constexpr ParamKind kShutterChannel = {"Shutter", 21, 0, Steps::kShutter, 0, 0, 16};
constexpr ParamKind kScrollFrames = {"Scroll", 50, 0, Steps::kScroll, 0, 0, 64};

// Parameters of each kind, most important first; a type takes the first ones it needs.
constexpr ParamKind kSpotParams[] = {
    kDimmer,         kPan,        kTilt,        kColourWheel,  kGoboWheel,   kGoboRotate,
    kFocus,          kIris,       kZoom,        kPrism,        kFrost,       kStrobo,
    kColourWheel2,   kGoboWheel2, kGoboRotate2, kPanTiltSpeed, kCyan,        kMagenta,
    kYellow,         kCorrect,    kPrismRotate, kEffectWheel,  kColourSpeed, kSpeed,
    kBladeA,         kBladeB,     kBladeC,      kBladeD,       kBladeRotate, kShaper,
    kColourFunction, kUser};
constexpr ParamKind kWashParams[] = {kDimmer, kPan,          kTilt,        kCyan,   kMagenta,
                                     kYellow, kColourWheel,  kZoom,        kStrobo, kCorrect,
                                     kFrost,  kPanTiltSpeed, kColourSpeed, kSpeed,  kEffectWheel,
                                     kIris,   kFocus,        kUser};
constexpr ParamKind kScannerParams[] = {
    kDimmer,       kPan,   kTilt,         kColourWheel, kGoboWheel,  kGoboRotate, kStrobo,
    kFocus,        kIris,  kPrism,        kPrismRotate, kFrost,      kZoom,       kEffectWheel,
    kPanTiltSpeed, kSpeed, kColourWheel2, kGoboWheel2,  kColourSpeed};
// The order matters in these lists: with a control channel and 8 parameters, a colour changer
// takes all seven entries, while a smaller count drops entries from the end.
constexpr ParamKind kChangerParams[] = {kDimmer,      kCyan,   kMagenta,    kYellow,
                                        kColourWheel, kStrobo, kColourSpeed};
// The parameters that get a fine channel when the footprint leaves spare channels.
constexpr u8 kFineOrder[] = {0, 1, 20, 80, 83, 81, 40, 41, 42};

// A parameter placed in a concrete type. Each starts with one step, which LayOut counts on when it
// works out how many steps are left to share.
struct Layout {
  ParamKind kind;
  u8 coarse = kOffsetNone;
  u8 fine = kOffsetNone;
  u16 steps = 1;
};

struct StepName {
  const char* name;
  u8 code;
};

// The codes run from 0 to 12 in step with the index; 13 is used by NameStep for the closing "Col>"
// step.
constexpr StepName kColourNames[] = {{"Open", 0},   {"Yellow", 1}, {"Amber", 2},  {"Orange", 3},
                                     {"Red", 4},    {"Magent", 5}, {"Pink", 6},   {"Cyan", 7},
                                     {"Lavend", 8}, {"Blue", 9},   {"Green", 10}, {"Congo", 11},
                                     {"Purple", 12}};
// Steps take names from the front, so a shutter with three steps has only "Closed", "Open" and
// "Strobe".
constexpr StepName kShutterNames[] = {{"Closed", 1},  {"Open", 0},   {"Strobe", 2}, {"PulsOp", 3},
                                      {"PulsCl", 4},  {"Random", 5}, {"Sync", 6},   {"Reset", 99},
                                      {"LampOn", 99}, {"LampOf", 99}};
constexpr const char* kControlNames[] = {"Idle",   "Reset",  "LampOn", "LampOf", "PanRst",
                                         "TltRst", "ColRst", "GobRst", "Fans",   "Disply"};
constexpr const char* kRotationNames[] = {"Index", "CwFast", "CwSlow", "Stop", "CcwSlo", "CcwFst"};
constexpr const char* kStrobeNames[] = {"Off", "Slow", "Medium", "Fast"};
constexpr const char* kPrismNames[] = {"Off", "Prism3", "Prism5", "Linear"};
// The colour codes match those in kColourNames, so red is 4 on a scroller as on a wheel, though
// the frames come in another order.
constexpr StepName kFrameNames[] = {{"Clear", 0}, {"Red", 4},    {"Yellow", 1}, {"Green", 10},
                                    {"Blue", 9},  {"Amber", 2},  {"Pink", 6},   {"Lavend", 8},
                                    {"Cyan", 7},  {"Orange", 3}, {"Congo", 11}};

// Gives null past the end of the table, which tells NameStep to keep the numbered name.
template <std::size_t N>
const char* NameAt(const char* const (&names)[N], u32 i) {
  return i < N ? names[i] : nullptr;
}

// A prefix and a number, cut to the 6 characters of a step name.
void Numbered(char (&name)[7], const char* prefix, u32 number) {
  char digits[12];
  u32 n = 0;
  // Digits are produced lowest first and copied out in reverse below. The body runs at least once,
  // so 0 becomes "0".
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && n < sizeof digits);
  u32 at = 0;
  // The prefix goes in first and the number gets what room is left: "Frm" with 12 gives "Frm12",
  // while 1234 would be cut to "Frm123".
  for (; prefix[at] != 0 && at < 6; ++at) name[at] = prefix[at];
  while (n > 0 && at < 6) name[at++] = digits[--n];
  name[at] = 0;
}

// Name and palette code of step i of n.
void NameStep(Steps kind, u32 i, u32 n, char (&name)[7], u8& code) {
  // Most cases first write a numbered name, and a non-null text then replaces it at the end. Text
  // therefore stays null for steps without a name of their own.
  const char* text = nullptr;
  code = kNoPaletteCode;
  switch (kind) {
    case Steps::kRange:
      text = "Range";
      break;
    case Steps::kDimmer:
      text = "Dimmer";
      code = kDimmerPaletteCode;
      break;
    case Steps::kColour:
      // The last step becomes "Col>" only when there are at least three. Five steps give Open,
      // Yellow, Amber, Orange, Col>, while two give Open and Yellow. In a longer wheel, step 13 is
      // past the names and stays "Col13" without a palette code.
      if (n >= 3 && i == n - 1) {
        text = "Col>";
        code = 13;
      } else if (i < std::size(kColourNames)) {
        text = kColourNames[i].name;
        code = kColourNames[i].code;
      }
      Numbered(name, "Col", i);
      break;
    case Steps::kGobo:
      if (n >= 3 && i == n - 1) {
        text = "Gob>";
        code = 9;
      } else if (i == 0) {
        // The open position keeps the "no palette code" value, since code 0 belongs to gobo 1.
        text = "Open";
      } else if (i <= 9) {
        Numbered(name, "Gobo", i);
        // Gobos 1 to 9 get codes 0 to 8, which leaves 9 for "Gob>".
        code = static_cast<u8>(i - 1);
        // Returning here keeps "Gobo1"; falling through would overwrite it with the shorter "Gob1"
        // form used from step 10 on.
        return;
      }
      Numbered(name, "Gob", i);
      break;
    case Steps::kShutter:
      if (i < std::size(kShutterNames)) {
        text = kShutterNames[i].name;
        code = kShutterNames[i].code;
      }
      Numbered(name, "Sh", i);
      break;
    case Steps::kControl:
      text = NameAt(kControlNames, i);
      Numbered(name, "Ctl", i);
      break;
    case Steps::kRotation:
      text = NameAt(kRotationNames, i);
      Numbered(name, "Rot", i);
      break;
    case Steps::kStrobe:
      text = NameAt(kStrobeNames, i);
      Numbered(name, "Stb", i);
      break;
    case Steps::kPrism:
      text = NameAt(kPrismNames, i);
      Numbered(name, "Prm", i);
      break;
    case Steps::kEffect:
      text = i == 0 ? "Off" : nullptr;
      Numbered(name, "Fx", i);
      break;
    case Steps::kScroll:
      if (i < std::size(kFrameNames)) {
        text = kFrameNames[i].name;
        code = kFrameNames[i].code;
      }
      // Frames are numbered from 1, so the first one beyond the eleven names is "Frm12".
      Numbered(name, "Frm", i + 1);
      break;
  }
  if (text != nullptr) {
    u32 at = 0;
    for (; text[at] != 0 && at < 6; ++at) name[at] = text[at];
    name[at] = 0;
  }
}

Kind KindOf(const TypeHeader& h) {
  // The footprint is tested first because the scroller row also has mount 0 and would otherwise
  // count as a colour changer.
  if (h.footprint == 1) return Kind::kScroller;
  if (h.mount == 0) return Kind::kColourChanger;
  if (h.mount == 1) return Kind::kScanner;
  // The comment text decides here, with case respected: "StudioColor 575" is a wash, "Mac600
  // Mode4" a spot. Editing a comment in kHeaders can therefore change a type's whole layout.
  if (std::strstr(h.comment, "Wash") != nullptr || std::strstr(h.comment, "Color") != nullptr) {
    return Kind::kWash;
  }
  return Kind::kSpot;
}

// The parameters of a type, with their DMX offsets and step counts.
std::vector<Layout> LayOut(const TypeHeader& h) {
  std::vector<Layout> params;
  if (KindOf(h) == Kind::kScroller) {
    // The dimmer has no channel of its own, as the single DMX channel carries the frames. It still
    // takes one step of the total, so 12 steps leave 11 frames.
    params.push_back({kDimmer, kOffsetAllChannels, kOffsetNone, 1});
    params.push_back({kScrollFrames, 0, kOffsetNone, static_cast<u16>(h.steps - 1)});
    return params;
  }
  const bool hasControl = h.controlOffset < h.footprint;
  std::size_t listSize = 0;
  const ParamKind* list = nullptr;
  switch (KindOf(h)) {
    case Kind::kWash:
      list = kWashParams;
      listSize = std::size(kWashParams);
      break;
    case Kind::kScanner:
      list = kScannerParams;
      listSize = std::size(kScannerParams);
      break;
    case Kind::kColourChanger:
      list = kChangerParams;
      listSize = std::size(kChangerParams);
      break;
    default:
      list = kSpotParams;
      listSize = std::size(kSpotParams);
      break;
  }
  // The control channel must go in first: the offset loop below recognises it by index 0. It also
  // counts towards h.parameters, so 14 parameters mean this one and 13 from the list.
  if (hasControl) {
    // The Mac types carry lamp and reset commands on their shutter channel.
    params.push_back({h.manufacturer == 10 ? kShutterChannel : kControlChannel});
  }
  for (std::size_t i = 0; params.size() < h.parameters && i < listSize; ++i) {
    params.push_back({list[i]});
  }
  // Spare channels become fine bytes, in the order of kFineOrder.
  u32 spare = h.footprint - static_cast<u32>(params.size());
  // One flag per parameter, set while spare channels last. Mac500 Mode4 has 16 channels for 14
  // parameters, so two are spare and go to pan and tilt, the first functions in kFineOrder.
  std::vector<bool> fine(params.size(), false);
  for (u8 function : kFineOrder) {
    for (std::size_t k = 0; k < params.size() && spare > 0; ++k) {
      // Only the first wheel or parameter of a function qualifies, and the flag keeps one
      // parameter from using up two spare channels.
      if (params[k].kind.function == function && params[k].kind.subIndex == 0 && !fine[k]) {
        fine[k] = true;
        --spare;
      }
    }
  }
  u8 next = 0;
  const auto take = [&]() {
    // Steps over the channel reserved for control. In Spot 575 XT, with control at 5, the dimmer
    // gets 0, pan 1 and 2, tilt 3 and 4, and the colour wheel then gets 6.
    if (hasControl && next == h.controlOffset) ++next;
    return next++;
  };
  for (std::size_t k = 0; k < params.size(); ++k) {
    if (hasControl && k == 0) {
      params[k].coarse = h.controlOffset;
      continue;
    }
    params[k].coarse = take();
    // Taken directly after the coarse channel, so the two bytes of a parameter are neighbours
    // unless the control channel lies between them.
    if (fine[k]) params[k].fine = take();
  }
  // Every parameter has one step; the rest go round the stepped ones in turn.
  u32 left = h.steps - static_cast<u32>(params.size());
  // Each round adds one step to every parameter still below its cap. VL2416 Wash has 15 steps for
  // 12 parameters; the three left go to control, colour wheel and strobe, which end with two steps
  // each.
  while (left > 0) {
    bool placed = false;
    for (Layout& p : params) {
      if (left > 0 && p.steps < p.kind.stepCap) {
        ++p.steps;
        --left;
        placed = true;
      }
    }
    // When all caps are reached, the first colour wheel takes the whole remainder, even beyond its
    // cap. A type with that many steps must have a colour wheel, because nothing else lowers the
    // count and the loop would not end.
    if (!placed) {
      for (Layout& p : params) {
        if (p.kind.steps == Steps::kColour) {
          p.steps = static_cast<u16>(p.steps + left);
          left = 0;
        }
      }
    }
  }
  return params;
}

void PutText(std::vector<u8>& out, const char* text, std::size_t width) {
  // Writes exactly width bytes: short text is filled with zeros, and long text is cut and then has
  // no terminator. The fields after it depend on this fixed width.
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t length = std::strlen(text);
    out.push_back(i < length ? static_cast<u8>(text[i]) : 0);
  }
}
void Put16(std::vector<u8>& out, u16 v) {
  // Low byte first on any host: 540 is written as 0x1C, 0x02.
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

struct ControlName {
  const char* name;
  u8 value;
  u8 time;
  u8 code;
};
constexpr ControlName kControls[] = {
    {"LampOn", 228, 5, 0},  {"LampOf", 238, 5, 1},  {"Reset", 205, 3, 2},   {"PanRst", 180, 3, 99},
    {"TltRst", 185, 3, 99}, {"ColRst", 190, 3, 99}, {"GobRst", 195, 3, 99}, {"FocRst", 200, 3, 99},
    {"Fans", 150, 2, 99},   {"Disply", 160, 2, 99}, {"Hiber", 170, 2, 99},  {"Calib", 140, 4, 99},
    {"Blkout", 130, 1, 99}, {"Test", 120, 2, 99},   {"Speed", 110, 1, 99}};

std::vector<u8> BuildRecord(const TypeHeader& h) {
  // The record has no field tags, so the order and width of every write below are the format
  // itself.
  std::vector<u8> out;
  PutText(out, h.name, kFileNameSize);
  PutText(out, h.fileName, kTypeFileNameLength);
  PutText(out, h.comment, kTypeCommentSize);
  const bool head = h.mount == 2;
  // Two 16-bit values chosen by mount: 540 and 270 for mount 2, 170 and 110 for mount 1, and zeros
  // for the rest.
  Put16(out, head ? 540 : (h.mount == 1 ? 170 : 0));
  Put16(out, head ? 270 : (h.mount == 1 ? 110 : 0));
  out.push_back(h.manufacturer);
  out.push_back(h.model);
  out.push_back(h.footprint);
  out.push_back(h.mount);
  // The checksum is computed from the buffer at this point, so the names and fields above must
  // already be in place. Its stored value is one more than the function returns.
  Put16(out, static_cast<u16>(FixtureTypeChecksum(out.data(), kFileChecksum) + 1));
  out.push_back(h.controlOffset);
  out.push_back(h.controlHome);
  out.push_back(h.controls);
  out.push_back(h.parameters);
  for (u32 i = 0; i < h.controls; ++i) {
    // The index wraps, so a type with more controls than table entries would start again at
    // "LampOn".
    const ControlName& c = kControls[i % std::size(kControls)];
    PutText(out, c.name, kFileControlNameSize);
    out.push_back(c.value);
    out.push_back(c.time);
    out.push_back(c.code);
  }
  for (const Layout& p : LayOut(h)) {
    const ParamKind& k = p.kind;
    PutText(out, k.name, kParamNameSize);
    Put16(out, k.home);
    out.push_back(k.function);
    out.push_back(k.subIndex);
    out.push_back(p.coarse);
    out.push_back(p.fine);
    out.push_back(0);  // invert
    // Function codes come in blocks of 20, and everything from 100 up is family 5: pan 0 gives 0,
    // dimmer 20 gives 1, colour 47 gives 2, gobo 60 gives 3, focus 80 gives 4.
    const u8 family = k.function >= 100 ? 5 : static_cast<u8>(k.function / 20);
    // Only the first two families swap places: pan and tilt get group 1, dimmer, shutter and
    // strobe get group 0.
    static constexpr u8 kGroupOfFamily[6] = {1, 0, 2, 3, 4, 5};
    out.push_back(kGroupOfFamily[family]);
    out.push_back(k.fade);
    out.push_back(0);
    Put16(out, p.steps);
    for (u32 i = 0; i < p.steps; ++i) {
      char name[7] = {};
      u8 code = kNoPaletteCode;
      NameStep(k.steps, i, p.steps, name, code);
      PutText(out, name, kFileStepNameSize);
      // Splits 0..65535 evenly without gaps or overlaps, since each maximum is the next minimum
      // less one. Three steps give 0..21844, 21845..43689 and 43690..65535.
      Put16(out, static_cast<u16>(i * 65536u / p.steps));
      Put16(out, static_cast<u16>((i + 1) * 65536u / p.steps - 1));
      // The last step closes the wheel's section, so bounds stay within the wheel.
      out.push_back(i + 1 == p.steps ? 1 : 0);
      out.push_back(code);
    }
  }
  return out;
}

const std::array<std::vector<u8>, kBuiltinFixtureCount>& BuiltinRecords() {
  // Built once, on the first call, and kept until the program ends. The vectors are const from
  // then on, so pointers to their bytes stay valid.
  static const std::array<std::vector<u8>, kBuiltinFixtureCount> records = [] {
    std::array<std::vector<u8>, kBuiltinFixtureCount> r;
    for (u32 i = 0; i < kBuiltinFixtureCount; ++i) r[i] = BuildRecord(kHeaders[i]);
    return r;
  }();
  return records;
}

}  // namespace

BuiltinRecord BuiltinFixtureRecord(u32 slot) {
  // A slot beyond the table gives an empty record, and the check comes before the records are
  // built or indexed.
  if (slot >= kBuiltinFixtureCount) return {};
  const std::vector<u8>& r = BuiltinRecords()[slot];
  // Points into the shared cache, so the caller must not free the bytes.
  return {r.data(), r.size()};
}

}  // namespace zn
