/*
 * Holds the name table of the console keys and looks names up in both directions. The table is
 * indexed by key code, and its upper codes also serve the analog inputs and rotary controls, which
 * reach it by adding a base to their own number. Code lookups give "" where there is no name, and
 * the name lookup gives -1.
 */
#include "core/keys.h"

#include <cstring>

namespace zn {

const char* const KeyNames[kKeyCodeCount] = {
    "0",       "1",       "2",      "3",        "4",        "5",       "6",      "7",      "8",
    "9",       "C",       ".",      "1B",       "2B",       "3B",      "4B",     "5B",     "6B",
    "7B",      "8B",      "9B",     "0B",       "SM",       "FLmT",    "LOAD",   "PRIO",   "STEP",
    "PAUSE-B", "HELP",    "@USER",  "EDIT+",    "BLIND",    "MODIFY",  "EXAM",   "MACRO",  "EFFECT",
    "PAGE",    "LNtM",    "PART",   "PARAM",    "TEST",     "INVERT",  "CALL",   "NEXT",   "PREV",
    "RELEASE", "FIXTURE", "EXCEPT", "OPTIONS",  "CHANNEL",  "THRU",    "@",      "REC",    "RST",
    "CUE",     "GROUP",   "HOME",   "MENU",     "COPY",     "INSERT",  "EXIT",   "RESCUE", "DELETE",
    "\x02",    "<-",      "ENTER",  "->",       "\x01",     "POS",     "COL",    "GOB",    "DIM",
    "XtRA",    "BEAM",    "SHAPE",  "\x02\x02", "\x01\x01", "ENDjUMP", "RATE",   "ASSIGN", "FINE",
    "WHEEL",   "FANoUT",  "MOUSE",  "TB",       "FLIP",     "SX",      "BLKoUT", "GO",     "PSbACK",
    "R1",      "R2",      "R3",     "RmONITOR", "RbANKS",   nullptr,   nullptr,  nullptr,  "X1",
    "X2",      "SX",      "SM",     "GM",       "BASS",     "MEDIU",   "TREBL",  "R1",     "R2",
    "R3",      "RmON",    "RbAN",   "Rx",       "Ry",       "RlEV",
};

// The null check covers codes 95 to 97, which lie inside the table but have no name.
const char* GetKeyName(u8 code) {
  if (code >= kKeyCodeCount || KeyNames[code] == nullptr) return "";
  return KeyNames[code];
}
// Input 2 reads code 98 + 2 = 100, "SX". The limit of 8 stops at code 105, before the rotary names
// begin.
const char* GetAnalogName(u8 input) { return input < 8 ? GetKeyName(kAnalogNameBase + input) : ""; }
const char* GetWheelName(u8 wheel) { return wheel < 8 ? GetKeyName(kWheelNameBase + wheel) : ""; }

// Some names occur twice, and the lowest code wins: "SX" gives 86, not 100, and "R1" gives 90, not
// 106.
int FindKeyByName(const char* name) {
  if (name == nullptr) return -1;
  for (int code = 0; code < kKeyCodeCount; ++code) {
    if (KeyNames[code] != nullptr && std::strcmp(KeyNames[code], name) == 0) return code;
  }
  return -1;
}

}  // namespace zn
