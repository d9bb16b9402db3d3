// The MIDI patch's defaults.
//
// MidiPatch, 874 bytes at show memory 0x218, little-endian u16 words:
//   +0    48  MIDI code of master fader 1..48
//   +96    8  MIDI code of the analog faders X1, X2, SX, SM, GM, BASS, MEDIU, TREBL
//   +112   8  MIDI code of the wheels R1, R2, R3, RmON, RbAN, Rx, Ry, RlEV
//   +128  48  MIDI code of master key 1..48
//   +224  98  MIDI code of console key 0..97
//   +420  97  element bound to controller 0..96
//   +614 128  element bound to note 0..127
//   +870   1  program-change word: bits 0-14 first page - 1, bit 15 inactive
//   +872   1  mouse and keyboard word: the first of five consecutive controllers
// A MIDI code is 0x4000 | n for controller n or 0x2000 | n for note n; an element code is
// 0x4000 | n master fader, 0x2000 | j analog fader, 0x1000 | j wheel, 0x0800 | n master
// key, 0x0400 | k console key, 512-516 the mouse and keyboard functions. Bit 15 marks an
// inactive binding, 0xFFFF none.
#include <cstring>
#include <initializer_list>

#include "core/settings.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

constexpr u32 kFaderCodes = 0;
constexpr u32 kAnalogCodes = 96;
constexpr u32 kWheelCodes = 112;
constexpr u32 kMasterKeyCodes = 128;
constexpr u32 kConsoleKeyCodes = 224;
constexpr u32 kControllerElements = 420;
constexpr u32 kNoteElements = 614;
constexpr u32 kProgramChangeWord = 870;
constexpr u32 kMouseKeyboardWord = 872;
static_assert(kMouseKeyboardWord + 2 == kMidiPatchSize);

constexpr u32 kAnalogCount = 8;
constexpr u32 kWheelCount = 8;
constexpr u32 kConsoleKeyCount = 98;
constexpr u32 kControllerCount = 97;
constexpr u32 kNoteCount = 128;
constexpr u32 kMouseFunctions = 5;

constexpr u16 kNone = 0xffff;
constexpr u16 kInactive = 0x8000;
constexpr u16 kController = 0x4000;
constexpr u16 kNote = 0x2000;
constexpr u16 kMasterFaderElement = 0x4000;
constexpr u16 kAnalogElement = 0x2000;
constexpr u16 kWheelElement = 0x1000;
constexpr u16 kMasterKeyElement = 0x0800;
constexpr u16 kConsoleKeyElement = 0x0400;
constexpr u16 kMouseElement = 512;

void SetWord(u32 field, u32 index, u16 value) {
  Store16(kMidiPatchOffset + field + index * 2, value);
}
u16 GetWord(u32 field, u32 index) { return Load16(kMidiPatchOffset + field + index * 2); }

// An element code that names a master (fader or key) at or beyond the master count.
bool NamesMissingMaster(u16 element, u32 masters) {
  if (element == kNone) return false;
  const u16 e = element & static_cast<u16>(~kInactive);
  for (const u16 kind : {kMasterFaderElement, kMasterKeyElement}) {
    if (e >= kind + masters && e < kind + kMaxMasterCount) return true;
  }
  return false;
}

void ForgetMissingMasters(u32 masters) {
  for (u32 n = masters; n < kMaxMasterCount; ++n) {
    SetWord(kFaderCodes, n, kNone);
    SetWord(kMasterKeyCodes, n, kNone);
  }
  for (u32 c = 0; c < kControllerCount; ++c) {
    if (NamesMissingMaster(GetWord(kControllerElements, c), masters)) {
      SetWord(kControllerElements, c, kNone);
    }
  }
  for (u32 n = 0; n < kNoteCount; ++n) {
    if (NamesMissingMaster(GetWord(kNoteElements, n), masters)) SetWord(kNoteElements, n, kNone);
  }
}

void WriteDefaultPatch() {
  // Everything none first, then every default binding with its reverse entry.
  std::memset(ArenaPtr(kMidiPatchOffset), 0xff, kMidiPatchSize);
  auto bindController = [](u32 field, u32 index, u32 controller, u16 element) {
    SetWord(field, index, static_cast<u16>(kController | controller));
    SetWord(kControllerElements, controller, element);
  };
  auto bindNote = [](u32 field, u32 index, u32 note, u16 element) {
    SetWord(field, index, static_cast<u16>(kNote | note));
    SetWord(kNoteElements, note, element);
  };
  for (u32 n = 0; n < kMaxMasterCount; ++n) {
    bindController(kFaderCodes, n, n, static_cast<u16>(kMasterFaderElement | n));
    bindNote(kMasterKeyCodes, n, n, static_cast<u16>(kMasterKeyElement | n));
  }
  for (u32 j = 0; j < kAnalogCount; ++j) {
    bindController(kAnalogCodes, j, 48 + j, static_cast<u16>(kAnalogElement | j));
  }
  for (u32 j = 0; j < kWheelCount; ++j) {
    bindController(kWheelCodes, j, 56 + j, static_cast<u16>(kWheelElement | j));
  }
  for (u32 k = 0; k < 80; ++k) {
    bindNote(kConsoleKeyCodes, k, 48 + k, static_cast<u16>(kConsoleKeyElement | k));
  }
  for (u32 k = 80; k < 95; ++k) {
    bindController(kConsoleKeyCodes, k, 64 + (k - 80), static_cast<u16>(kConsoleKeyElement | k));
  }
  static_assert(kConsoleKeyCount == 98);  // keys 95 to 97 are never bound
  SetWord(kMouseKeyboardWord, 0, static_cast<u16>(kController | 79));
  for (u32 f = 0; f < kMouseFunctions; ++f) {
    SetWord(kControllerElements, 79 + f, static_cast<u16>(kMouseElement + f));
  }
  SetWord(kProgramChangeWord, 0, 0);
  // The masters beyond the master count are none, forward and reverse.
  ForgetMissingMasters(MasterCount());
}

}  // namespace

void ResetMidiPatch(int full) {
  if (full != 0) {
    WriteDefaultPatch();
  } else {
    ForgetMissingMasters(MasterCount());
  }
}

bool IsMidiPatchDefault() {
  u8 saved[kMidiPatchSize];
  std::memcpy(saved, ArenaPtr(kMidiPatchOffset), kMidiPatchSize);
  WriteDefaultPatch();
  const bool same = std::memcmp(saved, ArenaPtr(kMidiPatchOffset), kMidiPatchSize) == 0;
  std::memcpy(ArenaPtr(kMidiPatchOffset), saved, kMidiPatchSize);
  return same;
}

}  // namespace zn
