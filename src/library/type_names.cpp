/*
 * Turns the small numbers stored in fixture types into fixed text by using them as indexes into
 * constant tables. Each lookup checks the range first and falls back to a placeholder or an empty
 * string, never to a null pointer. The function codes are listed in both FunctionHasStepPalettes
 * and StepPaletteName, so the two must change together.
 */
#include "library/type_names.h"

namespace zn {

namespace {

constexpr u32 kAssignedManufacturers = 62;
// The position is the manufacturer number, so a new code goes at the end with the count raised;
// short codes are padded with spaces to five characters.
constexpr const char* kManufacturerCodes[kAssignedManufacturers] = {
    "COEMA", "CPAKY", "AMEDJ", "AMPTW", "COEF ", "DTS  ", "FUTUR", "GENI ", "HIEND", "DEVIC",
    "MARTN", "MVTEC", "SGM  ", "STDUE", "VARYL", "WYBRN", "ROBE ", "DHA  ", "FAL  ", "GRIVE",
    "SAGIT", "JBL  ", "GLP  ", "RIVER", "SPACE", "TRITO", "EUROL", "WORK ", "LDDE ", "AVR  ",
    "5STAR", "FIBEL", "CHAUV", "SMART", "LSKY ", "ACL  ", "COMPU", "LMAST", "RAINB", "HSCAN",
    "SYNCR", "IMG  ", "ADB  ", "GENIU", "PIXEL", "LED  ", "SHOWT", "CROMA", "YIFNG", "PRO-L",
    "LDR  ", "QMAXZ", "ROSCO", "ELATN", "COOLX", "ETC  ", "PULSR", "OXO  ", "APOGE", "MEGAL",
    "PUREL", "DUNE "};
constexpr u8 kUserManufacturer = 99;

constexpr const char* kShutterEntries[] = {"Open",    "Close",  "Strobe", "PulseOp",
                                           "PulseCl", "Random", "Sync",   "Dimmer"};
constexpr const char* kColourEntries[] = {"White",  "Yellow", "Amber", "Orange", "Red",
                                          "Magent", "Pink",   "Cyan",  "Lavend", "Blue",
                                          "Green",  "Congo",  "Purple", "Col>"};
constexpr const char* kGoboEntries[] = {"Gobo 1", "Gobo 2", "Gobo 3", "Gobo 4", "Gobo 5",
                                        "Gobo 6", "Gobo 7", "Gobo 8", "Gobo 9", "Gob>"};

}  // namespace

const char* ManufacturerCode(u8 number) {
  if (number < kAssignedManufacturers) return kManufacturerCodes[number];
  return number == kUserManufacturer ? "USER " : "?????";
}

bool FunctionHasStepPalettes(u8 function) {
  return function == 20 || function == 21 || function == 22 || function == 47 || function == 50 ||
         function == 60;
}

const char* StepPaletteName(u8 function, u8 code) {
  switch (function) {
    case 20:
      return code < 8 ? kShutterEntries[code] : "";
    case 21:
    case 22:
      // Same table, one entry shorter: code 7 gives "Dimmer" for function 20 but an empty string
      // for 21 and 22.
      return code < 7 ? kShutterEntries[code] : "";
    case 47:
    case 50:
      return code < 14 ? kColourEntries[code] : "";
    case 60:
      return code < 10 ? kGoboEntries[code] : "";
    default:
      return "";
  }
}

}  // namespace zn
