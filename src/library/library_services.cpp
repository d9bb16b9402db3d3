/*
 * Changes the shared position test state, queuing a mix rebuild after each change, and hands the
 * reset on to the device library and the devices screen.
 */
#include "library/library_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/show_memory.h"
#include "library/devices_screen.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/redraw.h"

namespace zn {

void EndPositionTest() {
  FixturePositionTest = FixturePositionTestState{};
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void AddPositionTestTurn(u8 axis, i32 turns) {
  if (axis >= 3) return;
  // Summed in 64 bits, since turns x 256 can overflow 32 bits before the clamp brings it into
  // range.
  const i64 sum = i64{FixturePositionTest.offsets[axis]} + i64{turns} * 256;
  FixturePositionTest.offsets[axis] =
      static_cast<i32>(std::clamp<i64>(sum, -kPositionTestLimit, kPositionTestLimit));
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void ResetLibraryServices() {
  ResetDeviceLibrary();
  ResetDevicesScreenState();
}

}  // namespace zn
