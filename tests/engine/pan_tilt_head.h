// The moving head the output and masters tests patch: a dimmer on its own channel, then pan
// and tilt coarse and fine with homes that are easy to tell apart in the frame.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"

namespace zn::test {

inline constexpr u8 kHeadSlot = 4;
inline constexpr u32 kHead = 2;  // fixture 3
inline constexpr u32 kHeadOutput = 300;

inline TypeSpec PanTiltHead() {
  TypeSpec t;
  t.footprint = 5;
  t.params = {
      {"Dimmer", 20, 0},
      {"Pan", 0, 1, 2, {{"Full", 0, 0xFFFF}}, 0x1234},
      {"Tilt", 1, 3, 4, {{"Full", 0, 0xFFFF}}, 0xABCD},
  };
  return t;
}

// Loads the head into its slot and patches fixture 3 to it at output 300.
inline void PatchPanTiltHead() {
  const std::vector<u8> r = BuildRecord(PanTiltHead());
  ASSERT_EQ(LoadFixtureTypeRecord(kHeadSlot, r.data(), r.size()), kFixtureLoadDone);
  SetFixtureType(kHead, kHeadSlot);
  ASSERT_EQ(PatchFixtureOutputs(kHead, kHeadOutput, 0), kPatchFixtureDone);
}

// The cell of the head's pan (coarse) in level images and the mix.
inline u32 HeadPanCell() {
  return ChannelCount() + kHead * kFixtureAttributes + FindParameterByCode(kHeadSlot, 0).attribute;
}

}  // namespace zn::test
