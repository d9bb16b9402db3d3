/*
 * Holds the state of both output tests and resets the two together.
 */
#include "engine/output_tests.h"

namespace zn {

ChannelPatchTestState ChannelPatchTest;
FixturePositionTestState FixturePositionTest;

void ResetOutputTests() {
  ChannelPatchTest = ChannelPatchTestState{};
  FixturePositionTest = FixturePositionTestState{};
}

}  // namespace zn
