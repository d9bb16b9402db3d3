// Show loading: a show file (show_file.h) back into the show memory, whole (Load All), in
// part (Load Selected, chosen items and number ranges merged into the show in memory) or
// only its fixtures (the pass the other two run first when fixtures are wanted).
//
// The image is untrusted. Every load first walks the whole image without changing
// anything, bounded by the image's end at every section, list and end mark; only an image
// that walks cleanly is then loaded, so a damaged file leaves the show in memory as it was.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

// One row of the Load Selected table: from and to (record numbers in tenths), load and
// overwrite (0 NO, 1 YES).
struct LoadSelectedItem {
  u16 from = 0;
  u16 to = 0;
  u8 load = 0;
  u8 overwrite = 0;
};
enum LoadSelectedRow : u8 {
  kLoadCues = 0,
  kLoadGroups = 1,
  kLoadEffects = 2,
  kLoadPages = 3,
  kLoadMacros = 4,
  kLoadShapes = 5,
  kLoadChannelsPatch = 6,
  kLoadFixtures = 7,  // also the six palette families
  kLoadCurves = 8,
  kLoadMidi = 9,
  kLoadTimeCode = 10,
  kLoadSetup = 11,  // also the devices, the network session and the @User page
  kLoadSelectedRows = 12,
};
extern LoadSelectedItem LoadSelectedTable[kLoadSelectedRows];
// Program-start state of the table: no row chosen.
void ResetLoadSelectedTable();

enum ShowLoadMode : int { kLoadAll = 0, kLoadSelected = 1, kLoadFixturesPass = 2 };
enum ShowParseResult : int { kParseLoaded = 0, kParseStoreFailed = 1, kParseDamaged = -1 };

// Loads the image (header and body, `size` bytes) by mode. Result kParse*.
int ParseShowImage(const u8* image, u32 size, int mode);

// Reads, unpacks and loads a show file by its DOS name: 1 loaded, 2 not (message shown).
int LoadShowFile(const std::string& dosName, int mode);

// ClearShow, which empties the show before Load All, is declared in storage_services.h.

}  // namespace zn
