// Shared pieces of the fuzz targets: a private data root, the console state a target
// starts from, invariant checks, and the patch lists that describe large fixed-size files
// (snapshots, working caches) as edits of a known good one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn::fuzz {

// A data root of this process's own under $ZN_FUZZ_TMPDIR, else /dev/shm (else $TMPDIR or
// /tmp), created on the first call, installed with SetDataRoot and removed again when the
// process exits normally (a crash leaves it behind).
const std::string& FuzzDataRoot();

// The console state a target starts from: every global it touches at program-start
// values, the arena empty, the show memory's heap reset, a virtual clock, no tone.
void ResetConsoleState();

// The show memory of a freshly cleared show (ClearShow(2) over the state above), made on
// the first call; the targets of show data copy it into the arena before each run.
const std::vector<u8>& FreshShowMemory();

// Takes every pending event off the four queues, so that long runs never fill them.
void DrainEventQueues();

// Ends the run as a crash (libFuzzer keeps the input) when an invariant is broken.
[[noreturn]] void InvariantFailed(const char* what, const char* file, int line);
#define ZN_FUZZ_CHECK(condition)                                                   \
  do {                                                                             \
    if (!(condition)) ::zn::fuzz::InvariantFailed(#condition, __FILE__, __LINE__); \
  } while (0)

// A patch list, the form in which the targets of large fixed-size files take their input:
//   repeated { u8 window, u16 offset (LE), u8 length, length bytes }
// Window w (taken modulo the count) starts at windows[w]; the offset is taken modulo
// kPatchWindowSize and the bytes are clipped at the window's end and at `targetSize`, so
// nothing outside the windows changes. A truncated last patch applies what it has.
inline constexpr u32 kPatchWindowSize = 4096;
void ApplyPatches(const u8* data, std::size_t size, u8* target, std::size_t targetSize,
                  const std::vector<u32>& windows);

// Writes bytes to a file as they are (no atomic replace: the targets only need the
// contents). False when it cannot be written.
bool WriteRawFile(const std::string& path, const u8* data, std::size_t size);

}  // namespace zn::fuzz
