// The test overlays the output stages apply while a setup or patch screen tests an output:
// the screens set them, the mix and the DMX build read them.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The test of screen 33: while active, the output stages add the offset to the level of
// the channel under test (parameters 0 and 2) or to the DMX output byte (parameter 1),
// clamped to 0..255. The channel patch screen sets it.
struct ChannelPatchTestState {
  u8 active = 0;     // screen 33 current with no field being edited
  u8 parameter = 0;  // 0 a channel, 1 a dimmer (a DMX output), 2 a channel of column 2
  u16 target = 0;    // 0-based channel or output under test
  i16 offset = 0;
};
extern ChannelPatchTestState ChannelPatchTest;

// The "dm & X-Y Test" of screen 48 (its PatchTestOffsets): while active, the
// output build adds the three offsets to attribute words 0 (intensity), 1 (X) and 2 (Y) of
// the fixture under the screen's cursor, each result clamped to 0..65535. The fixture
// patch screen sets `active` and `fixture`; the dispatcher feeds the offsets.
inline constexpr i32 kPositionTestLimit = 65'535;
struct FixturePositionTestState {
  u8 active = 0;    // screen 48 current, mode word 3, no field edited, a fixture there
  u16 fixture = 0;  // 0-based fixture under the cursor
  i32 offsets[3] = {0, 0, 0};
};
extern FixturePositionTestState FixturePositionTest;

// Program-start state of both tests: inactive, no offsets.
void ResetOutputTests();

}  // namespace zn
