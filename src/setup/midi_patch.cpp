// The MIDI patch: its defaults and the editing rules that keep its two views consistent.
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
#include "setup/midi_patch.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

// Byte offsets of the tables within the patch. Each table starts where the one before it ends, for
// example 420 + 97 * 2 = 614, and RepairMidiPatch relies on the two reverse tables being adjacent.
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

constexpr u16 kNone = kMidiNone;
constexpr u16 kInactive = kMidiInactive;
constexpr u16 kController = kMidiController;
constexpr u16 kNote = kMidiNote;
// Each element kind has a bit of its own above the index bits, so a kind can be tested with a
// mask; the mouse codes 512 to 516 carry none of these bits.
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
  // Bit 15 is dropped so that inactive bindings are found too. With 24 masters, 0x4018 and 0xC018
  // both name fader 24, the first one missing.
  const u16 e = element & static_cast<u16>(~kInactive);
  for (const u16 kind : {kMasterFaderElement, kMasterKeyElement}) {
    if (e >= kind + masters && e < kind + kMaxMasterCount) return true;
  }
  return false;
}

// Clears both views together: the forward words of the missing masters, then the reverse entries
// that name them. Clearing one side alone would leave the patch inconsistent.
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

// The default controllers are 0-47 master faders, 48-55 analog faders, 56-63 wheels, 64-78 console
// keys 80-94 and 79-83 the mouse functions; 84-96 stay none. Master keys and console keys 0-79
// fill all 128 notes, which is why the later keys sit on controllers.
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
  // Zero means first page 1 with bit 15 clear, so program change starts active; the fill above had
  // left it as none.
  SetWord(kProgramChangeWord, 0, 0);
  // The masters beyond the master count are none, forward and reverse.
  ForgetMissingMasters(MasterCount());
}

// Both tables are indexed by MidiElementKind, so their order must match that enum.
constexpr u32 kFieldOf[] = {kFaderCodes, kAnalogCodes, kWheelCodes, kMasterKeyCodes, kConsoleKeyCodes};
constexpr u16 kElementOf[] = {kMasterFaderElement, kAnalogElement, kWheelElement, kMasterKeyElement,
                              kConsoleKeyElement};

// Every bound element: its forward word and element code, in the patch's order.
template <typename Visit>
void ForEachElement(Visit visit) {
  // Masters beyond the count and console keys 95 to 97 are not visited, so callers that must clear
  // those do it themselves. The visiting order decides which element keeps a number in
  // RepairMidiPatch.
  const u32 masters = MasterCount();
  const u32 counts[] = {masters, kAnalogCount, kWheelCount, masters, 95};
  for (u32 kind = 0; kind < 5; ++kind) {
    for (u32 i = 0; i < counts[kind]; ++i) {
      visit(kMidiPatchOffset + kFieldOf[kind] + i * 2, static_cast<u16>(kElementOf[kind] | i));
    }
  }
}

// The reverse entry word of a code, 0 for none or a number out of range.
u32 ReverseWord(u16 code) {
  // The top three bits must match one kind exactly, so a code with both kind bits is refused. For
  // example 0xC04F loses bit 15, is controller 79 and leads to patch byte 420 + 158 = 578. Zero
  // can serve as "no entry" because the patch itself starts above offset 0.
  const u16 c = code & static_cast<u16>(~kInactive);
  if (code == kNone) return 0;
  if ((c & 0xE000) == kController && (c & 0x1FFF) < kControllerCount) {
    return kMidiPatchOffset + kControllerElements + (c & 0x1FFF) * 2u;
  }
  if ((c & 0xE000) == kNote && (c & 0x1FFF) < kNoteCount) return kMidiPatchOffset + kNoteElements + (c & 0x1FFF) * 2u;
  return 0;
}

u16 MouseFirst() {
  const u16 w = GetWord(kMouseKeyboardWord, 0);
  if (w == kNone) return 0xffff;
  const u16 c = w & static_cast<u16>(~kInactive);
  // All five consecutive controllers must exist, so the highest first controller accepted is 92
  // (92 + 5 = 97); anything else counts as unbound.
  return (c & 0xE000) == kController && (c & 0x1FFF) + kMouseFunctions <= kControllerCount ? (c & 0x1FFF) : 0xffff;
}

}  // namespace

// Gives an arena offset, not the code stored there, and does not check the index. Wheel 2, for
// instance, lies at patch byte 112 + 4 = 116 and has element code 0x1002.
u32 MidiForwardWord(MidiElementKind kind, u32 index) { return kMidiPatchOffset + kFieldOf[kind] + index * 2; }
u16 MidiElementCode(MidiElementKind kind, u32 index) { return static_cast<u16>(kElementOf[kind] | index); }
u16 MidiControllerElement(u32 controller) { return GetWord(kControllerElements, controller); }
u16 MidiNoteElement(u32 note) { return GetWord(kNoteElements, note); }
u16 MidiProgramChangeWord() { return GetWord(kProgramChangeWord, 0); }
u16 MidiMouseKeyboardWord() { return GetWord(kMouseKeyboardWord, 0); }

// Leaves an ordinary element's reverse entry as it was, so the caller must overwrite or clear it,
// as BindMidiElement and UnbindMidiElement do. Only the mouse binding is removed here in both
// views.
void FreeMidiCode(u16 code) {
  const u16 c = code & static_cast<u16>(~kInactive);
  ForEachElement([c](u32 word, u16) {
    if (Load16(word) != kNone && (Load16(word) & static_cast<u16>(~kInactive)) == c) Store16(word, kNone);
  });
  const u16 first = MouseFirst();
  // One word stands for all five mouse controllers, so losing any of them drops the whole group:
  // with first 79, freeing controller 81 unbinds 79 to 83.
  if (first != 0xffff && (c & 0xE000) == kController && (c & 0x1FFF) >= first &&
      (c & 0x1FFF) < first + kMouseFunctions) {
    SetWord(kMouseKeyboardWord, 0, kNone);
    ForgetMidiElement(kMouseElement);
  }
}

// Searches both reverse tables by element, so it works even when the forward word has already been
// cleared. Forward words are not touched.
void ForgetMidiElement(u16 element) {
  const u16 e = element & static_cast<u16>(~kInactive);
  const bool mouse = e >= kMouseElement && e < kMouseElement + kMouseFunctions;
  auto forget = [&](u32 field, u32 count) {
    for (u32 n = 0; n < count; ++n) {
      const u16 named = GetWord(field, n);
      if (named == kNone) continue;
      const u16 m = named & static_cast<u16>(~kInactive);
      if (mouse ? (m >= kMouseElement && m < kMouseElement + kMouseFunctions) : m == e) SetWord(field, n, kNone);
    }
  };
  forget(kControllerElements, kControllerCount);
  forget(kNoteElements, kNoteCount);
}

// Both clearing steps must come before the stores, or they would erase the new binding. Moving
// fader 3 from controller 3 to 10 clears fader 10's word, then the entry of controller 3, then
// stores 0x400A forward and 0x4003 in reverse. The code must be in range, because the offset from
// ReverseWord is used without a test.
void BindMidiElement(u32 forwardWord, u16 element, u16 code) {
  FreeMidiCode(code);
  ForgetMidiElement(element);
  Store16(forwardWord, code);
  Store16(ReverseWord(code), element);
}

void UnbindMidiElement(u32 forwardWord, u16 element) {
  // The guard matters because FreeMidiCode takes a code, and none is not one. The word must be
  // read before it is cleared.
  if (Load16(forwardWord) != kNone) FreeMidiCode(Load16(forwardWord));
  ForgetMidiElement(element);
  Store16(forwardWord, kNone);
}

// The number stays bound while inactive, so it can be switched back on without binding it again:
// fader 3 changes between 0x4003 and 0xC003 in both views.
void SetMidiElementActive(u32 forwardWord, bool active) {
  const u16 code = Load16(forwardWord);
  const u32 reverse = ReverseWord(code);
  if (code == kNone || reverse == 0) return;
  const u16 bit = active ? 0 : kInactive;
  Store16(forwardWord, static_cast<u16>((code & ~kInactive) | bit));
  // A none entry is left alone; clearing its bit 15 would turn 0xFFFF into 0x7FFF, which no longer
  // reads as none.
  if (Load16(reverse) != kNone) Store16(reverse, static_cast<u16>((Load16(reverse) & ~kInactive) | bit));
}

void BindMidiMouseKeyboard(u16 first) {
  // Takes each of the five controllers from its present owner; the owners' reverse entries are
  // overwritten by the last loop.
  for (u32 f = 0; f < kMouseFunctions; ++f) FreeMidiCode(static_cast<u16>(kController | (first + f)));
  // Removes the previous group's entries when it did not overlap the new one; it must run before
  // the new entries are written.
  ForgetMidiElement(kMouseElement);
  SetWord(kMouseKeyboardWord, 0, static_cast<u16>(kController | first));
  for (u32 f = 0; f < kMouseFunctions; ++f) {
    SetWord(kControllerElements, first + f, static_cast<u16>(kMouseElement + f));
  }
}

void SetMidiMouseKeyboardActive(bool active) {
  const u16 first = MouseFirst();
  if (first == 0xffff) return;
  const u16 bit = active ? 0 : kInactive;
  // Word and entries are rebuilt from the first controller, so all six take the same state
  // whatever bit 15 held before.
  SetWord(kMouseKeyboardWord, 0, static_cast<u16>((kController | first) | bit));
  for (u32 f = 0; f < kMouseFunctions; ++f) {
    SetWord(kControllerElements, first + f, static_cast<u16>((kMouseElement + f) | bit));
  }
}

// The reverse controller table mixes keys and faders, so each entry is sorted by the kind bits of
// the element it names. Console key 85 is 0x0455 and matches the key mask 0x0C00; mouse entries
// match neither mask and keep their state.
void SetMidiGroupActive(bool keys, bool active) {
  auto mark = [active](u32 word) {
    const u16 v = Load16(word);
    // None must stay 0xFFFF in both directions, since clearing bit 15 would make it look like a
    // code.
    if (v != kNone) Store16(word, static_cast<u16>(active ? (v & ~kInactive) : (v | kInactive)));
  };
  constexpr u16 kKeyBits = kMasterKeyElement | kConsoleKeyElement;
  constexpr u16 kFaderBits = kMasterFaderElement | kAnalogElement | kWheelElement;
  ForEachElement([&](u32 word, u16 element) {
    if (((element & kKeyBits) != 0) == keys) mark(word);
  });
  for (u32 c = 0; c < kControllerCount; ++c) {
    const u16 named = GetWord(kControllerElements, c);
    if (named != kNone && (named & (keys ? kKeyBits : kFaderBits)) != 0) {
      mark(kMidiPatchOffset + kControllerElements + c * 2);
    }
  }
  for (u32 n = 0; keys && n < kNoteCount; ++n) mark(kMidiPatchOffset + kNoteElements + n * 2);
}

// Builds the reverse tables the forward words call for in local arrays and compares them with the
// stored ones, without changing the patch. The program-change word takes no part.
bool MidiPatchConsistent() {
  u16 controllers[kControllerCount];
  u16 notes[kNoteCount];
  std::memset(controllers, 0xff, sizeof controllers);
  std::memset(notes, 0xff, sizeof notes);
  bool sound = true;
  const u32 masters = MasterCount();
  for (u32 n = masters; n < kMaxMasterCount; ++n) {
    sound = sound && GetWord(kFaderCodes, n) == kNone && GetWord(kMasterKeyCodes, n) == kNone;
  }
  for (u32 k = 95; k < kConsoleKeyCount; ++k) sound = sound && GetWord(kConsoleKeyCodes, k) == kNone;
  ForEachElement([&](u32 word, u16 element) {
    const u16 code = Load16(word);
    if (code == kNone) return;
    const u32 reverse = ReverseWord(code);
    if (reverse == 0) {
      sound = false;
      return;
    }
    // The note table lies after the controller table, so the offset alone tells which array is
    // meant; note 5 is 10 bytes into its table and gives slot 5.
    u16* slot = reverse >= kMidiPatchOffset + kNoteElements ? &notes[(reverse - kMidiPatchOffset - kNoteElements) / 2]
                                                            : &controllers[(reverse - kMidiPatchOffset - kControllerElements) / 2];
    // A filled slot means two elements claim the same number.
    if (*slot != kNone) sound = false;
    *slot = static_cast<u16>(element | (code & kInactive));
  });
  const u16 first = MouseFirst();
  if (GetWord(kMouseKeyboardWord, 0) != kNone && first == 0xffff) sound = false;
  if (first != 0xffff) {
    const u16 bit = GetWord(kMouseKeyboardWord, 0) & kInactive;
    for (u32 f = 0; f < kMouseFunctions; ++f) {
      // Checked after the elements are entered, so a mouse controller that an element also uses is
      // found here.
      if (controllers[first + f] != kNone) sound = false;
      controllers[first + f] = static_cast<u16>((kMouseElement + f) | bit);
    }
  }
  for (u32 c = 0; c < kControllerCount; ++c) sound = sound && GetWord(kControllerElements, c) == controllers[c];
  for (u32 n = 0; n < kNoteCount; ++n) sound = sound && GetWord(kNoteElements, n) == notes[n];
  return sound;
}

// The forward words are the authority: the reverse tables are wiped and filled again from them, so
// stray reverse entries vanish. The program-change word is kept as it is.
void RepairMidiPatch() {
  for (u32 n = MasterCount(); n < kMaxMasterCount; ++n) {
    SetWord(kFaderCodes, n, kNone);
    SetWord(kMasterKeyCodes, n, kNone);
  }
  for (u32 k = 95; k < kConsoleKeyCount; ++k) SetWord(kConsoleKeyCodes, k, kNone);
  // One fill covers both reverse tables, 225 words from byte 420 up to the program-change word at
  // 870.
  std::memset(ArenaPtr(kMidiPatchOffset + kControllerElements), 0xff, (kControllerCount + kNoteCount) * 2);
  ForEachElement([](u32 word, u16 element) {
    const u16 code = Load16(word);
    const u32 reverse = ReverseWord(code);
    // The entries were just wiped, so one that is no longer none was claimed by an earlier element
    // in this pass. If faders 2 and 5 both hold controller 7, fader 2 keeps it. The zero test
    // comes first so that offset 0 is not read.
    if (reverse == 0 || Load16(reverse) != kNone) {
      Store16(word, kNone);
      return;
    }
    Store16(reverse, static_cast<u16>(element | (code & kInactive)));
  });
  const u16 first = MouseFirst();
  bool free = first != 0xffff;
  // The mouse group comes last and gives way: one controller already taken by an element unbinds
  // the whole group.
  for (u32 f = 0; free && f < kMouseFunctions; ++f) free = GetWord(kControllerElements, first + f) == kNone;
  if (!free) {
    SetWord(kMouseKeyboardWord, 0, kNone);
    return;
  }
  const u16 bit = GetWord(kMouseKeyboardWord, 0) & kInactive;
  SetWord(kMouseKeyboardWord, 0, static_cast<u16>(kController | first | bit));
  for (u32 f = 0; f < kMouseFunctions; ++f) {
    SetWord(kControllerElements, first + f, static_cast<u16>((kMouseElement + f) | bit));
  }
}

void ResetMidiPatch(int full) {
  if (full != 0) {
    WriteDefaultPatch();
  } else {
    // Without the full reset, the bindings of existing masters and all other elements are kept.
    ForgetMissingMasters(MasterCount());
  }
}

// Writes the defaults over the live patch, compares and copies the saved bytes back, so nothing
// else may use the patch meanwhile. The defaults depend on the master count, so the answer can
// change with it.
bool IsMidiPatchDefault() {
  u8 saved[kMidiPatchSize];
  std::memcpy(saved, ArenaPtr(kMidiPatchOffset), kMidiPatchSize);
  WriteDefaultPatch();
  const bool same = std::memcmp(saved, ArenaPtr(kMidiPatchOffset), kMidiPatchSize) == 0;
  std::memcpy(ArenaPtr(kMidiPatchOffset), saved, kMidiPatchSize);
  return same;
}

}  // namespace zn
