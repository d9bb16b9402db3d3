// Shared pieces of the fuzz targets: a private data root, the console state a target
// starts from, invariant checks, and the patch lists that describe large fixed-size files
// (snapshots, working caches) as edits of a known good one.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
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
// The longest patch list that can still matter: one that rewrites every window whole.
inline constexpr std::size_t PatchListSize(std::size_t windows) {
  return windows * ((kPatchWindowSize + 254) / 255) * (4 + 255);
}
void ApplyPatches(const u8* data, std::size_t size, u8* target, std::size_t targetSize,
                  const std::vector<u32>& windows);

// This console starts its session (itself its MASTER) and hears the identification of an
// offline console at `node`, which becomes console entry 1 (console_net.h), ready to be
// added with AddSessionConsole(1, position).
void HearPeerConsole(const u8* node);

// The chunks of a packet target's input from `at` on: { u8 kind, u16 length (LE), bytes },
// a cut last chunk taken with what it has. Each goes to take(kind, bytes, length) in a
// buffer of exactly its length, so that a read past its end is caught.
template <typename Take>
void ForEachChunk(const u8* data, std::size_t size, std::size_t at, Take take) {
  while (at + 3 <= size) {
    const u8 kind = data[at];
    std::size_t length = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
    at += 3;
    if (length > size - at) length = size - at;
    std::unique_ptr<u8[]> exact(new u8[length + 1]);
    std::memcpy(exact.get(), data + at, length);
    at += length;
    take(kind, exact.get(), length);
  }
}

// The longest input a target takes: the real size of the file or message it stands for.
// Called from LLVMFuzzerInitialize, it puts -max_len=<size> first on the command line, so
// every run of the program has it (scripts/fuzz.sh, the commands of fuzz/README.md, -jobs
// and -fork children) and a -max_len given on the command line still wins.
void SetMaxLen(int* argc, char*** argv, std::size_t size);

// The three bytes in front of the show loader targets' inputs:
//   u8  mode: 0 Load All, 1 Load Selected, 2 the fixtures pass (taken modulo 3)
//   u8  load flags of Load Selected rows 0-7 (bit n row n)
//   u8  bits 0-3 the load flags of rows 8-11, bits 4-7 overwrite of every row (bit 4 rows
//       0-2, 5 rows 3-5, 6 rows 6-8, 7 rows 9-11); every range is 0 to 0xFFFF
// Fills LoadSelectedTable from them, posts the ENTER that Load Selected waits for after
// its report, and returns the mode.
int TakeShowLoadMode(const u8 head[3]);

// Writes bytes to a file as they are (no atomic replace: the targets only need the
// contents). False when it cannot be written.
bool WriteRawFile(const std::string& path, const u8* data, std::size_t size);

}  // namespace zn::fuzz
