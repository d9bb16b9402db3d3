// Builds fixture type records in file form for the fixture tests, field by field, so a
// test states only what it is about.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/fixture_types.h"

namespace zn::test {

struct StepSpec {
  std::string name;
  u16 minimum;
  u16 maximum;
  u8 stop = 0;
  u8 code = kNoPaletteCode;
};

struct ParamSpec {
  std::string name;
  u8 function;
  u8 coarse;
  u8 fine = kOffsetNone;
  // A parameter given no steps gets one step over the whole 16-bit range, so a test that wants a
  // parameter without steps has to clear the list.
  std::vector<StepSpec> steps = {{"Full", 0, 0xFFFF}};
  u16 home = 0;
  u8 sub = 0;
  u8 group = 0;
  u8 invert = 0;
};

struct TypeSpec {
  std::string name = "TEST";
  std::string fileName = "TESTTYPE.---";
  std::string comment = "Test type";
  u8 footprint = 8;
  u8 mount = 2;
  u8 controlOffset = kOffsetNone;
  u8 controlHome = 0;
  u8 controls = 0;
  std::vector<ParamSpec> params;
};

inline void PutText(std::vector<u8>& out, const std::string& text, std::size_t width) {
  // Longer text is cut at the width and shorter text is filled up with zeros, so the fields after
  // it keep their offsets.
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}
inline void Put16(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

// `older` writes the older form: 18-byte parameter heads and the plain checksum.
inline std::vector<u8> BuildRecord(const TypeSpec& t, bool older = false) {
  std::vector<u8> out;
  PutText(out, t.name, 5);
  PutText(out, t.fileName, 12);
  PutText(out, t.comment, 25);
  Put16(out, 540);
  Put16(out, 270);
  out.push_back(1);
  out.push_back(2);
  out.push_back(t.footprint);
  out.push_back(t.mount);
  // The sum covers the 50 bytes written so far: 42 of text (5 + 12 + 25), two words and four
  // single bytes. It has to be taken here, before more is appended, and lands in bytes 50 and 51,
  // where tests damage it. The current form stores the sum plus one, the older form the sum
  // itself.
  const u16 sum = FixtureTypeChecksum(out.data(), 50);
  Put16(out, older ? sum : static_cast<u16>(sum + 1));
  out.push_back(t.controlOffset);
  out.push_back(t.controlHome);
  out.push_back(t.controls);
  out.push_back(static_cast<u8>(t.params.size()));
  for (u32 i = 0; i < t.controls; ++i) {
    PutText(out, "Ctl" + std::to_string(i), 6);
    out.push_back(static_cast<u8>(200 + i));
    out.push_back(3);
    out.push_back(static_cast<u8>(i));
  }
  for (const ParamSpec& p : t.params) {
    PutText(out, p.name, 8);
    Put16(out, p.home);
    out.push_back(p.function);
    out.push_back(p.sub);
    out.push_back(p.coarse);
    out.push_back(p.fine);
    out.push_back(p.invert);
    out.push_back(p.group);
    out.push_back(1);
    if (older) {
      out.push_back(static_cast<u8>(p.steps.size()));
    } else {
      // The current head is 20 bytes long: a zero and a 16-bit step count stand in place of the
      // older form's single count byte, so 256 steps and more can be written.
      out.push_back(0);
      Put16(out, static_cast<u16>(p.steps.size()));
    }
    for (const StepSpec& s : p.steps) {
      PutText(out, s.name, 6);
      Put16(out, s.minimum);
      Put16(out, s.maximum);
      out.push_back(s.stop);
      out.push_back(s.code);
    }
  }
  return out;
}

// Steps of equal width over 0..65535.
inline std::vector<StepSpec> EvenSteps(u32 n, const std::string& prefix = "S") {
  std::vector<StepSpec> steps;
  for (u32 i = 0; i < n; ++i) {
    // Each end is the next start less one, so rounding leaves neither gap nor overlap: three steps
    // give 0..21844, 21845..43689 and 43690..65535.
    steps.push_back({prefix + std::to_string(i), static_cast<u16>(i * 65536u / n),
                     static_cast<u16>((i + 1) * 65536u / n - 1)});
  }
  return steps;
}

// A small moving head: dimmer, pan and tilt with fine bytes, a colour wheel, a gobo.
inline TypeSpec SmallHead() {
  TypeSpec t;
  t.footprint = 8;
  t.controlOffset = 7;
  t.controlHome = 10;
  // Tests reach into this list by position, so the order matters: 0 is the dimmer, 1 is pan and 3
  // is the colour wheel. The last parameter shares channel 7 with the control offset.
  t.params = {
      {"Dimmer", 20, 0, kOffsetNone, {{"Dim", 0, 0xFFFF, 0, 7}}},
      {"Pan", 0, 1, 2, {{"Full", 0, 0xFFFF}}, 32768},
      {"Tilt", 1, 3, 4, {{"Full", 0, 0xFFFF}}, 32768},
      {"Color", 47, 5, kOffsetNone, EvenSteps(4, "C")},
      {"Gobo", 60, 6, kOffsetNone, EvenSteps(3, "G")},
      {"Control", 106, 7, kOffsetNone, EvenSteps(2, "K")},
  };
  return t;
}

// The record bytes of a slot in the pool.
inline std::vector<u8> SlotBytes(u32 slot) {
  // The bytes are copied out, so a test can hold them across a load and compare them with the slot
  // afterwards.
  const u8* p = FixtureTypeCache.store + FixtureSlotOffset(slot);
  return std::vector<u8>(p, p + FixtureSlotLength(slot));
}

}  // namespace zn::test
