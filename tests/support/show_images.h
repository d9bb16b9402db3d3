// Show memory images as a console holds them, for the block codec's tests and benchmarks:
// the stores of a freshly started console filled through their own store operations.
// Nothing here uses the test framework, so the benchmarks build the same shows.
#pragma once

#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn::test {

// How much of each store a show holds. With fillHeap, cues are added after the rest until
// the heap refuses one: every store filled, the whole show memory in use.
struct ShowContents {
  u32 channels = 480;
  u32 fixtures = 24;
  u32 palettesPerFamily = 30;
  u32 groups = 60;
  u32 cues = 150;
  u32 effects = 20;
  u32 macros = 20;
  u32 pages = 10;
  bool fillHeap = false;
};

// A small show with a few objects of every kind: 100 channels and 4 fixtures.
ShowContents SmallShowContents();

// Fills the stores of a console that has just started fresh; false when a store refused
// what a show of these contents must hold.
bool FillShow(const ShowContents& contents);

// A full show (heap filled) with noise that nobody can pack small over the whole @User
// page and every cue's channel levels: its show file is larger than the loader accepts
// (or nearly so: a test checks the packed size before relying on it).
bool FillShowWithNoise();

// The show memory's bytes as they are now.
std::vector<u8> ShowMemoryImage();

// For programs without the console fixture (the benchmarks): resets the process state
// and starts the console fresh in `dataRoot` with the message files of `messageFolder`.
bool StartFreshConsole(const std::string& dataRoot, const std::string& messageFolder);

}  // namespace zn::test
