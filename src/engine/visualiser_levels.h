// The Editor's side of a visualiser: levels it sends back per DMX output, taken into the
// Editor through the patch, and the map of what is selected that the network sends it.
//
// The network code resets the levels at the start of each pass over the received packets,
// stores each received channel block, and applies them at the end of the pass.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kVisualiserOutputs = 1024;

struct VisualiserLevelsState {
  u8 levels[kVisualiserOutputs] = {};
  u8 received[kVisualiserOutputs] = {};
  u8 valid = 0;  // the received flags of this pass have been cleared
};
extern VisualiserLevelsState VisualiserLevels;

void ResetVisualiserLevels();
// Outputs first .. first + count - 1 take the levels; whatever reaches past output 1,023
// is cut off.
void StoreVisualiserLevels(u32 first, u32 count, const u8* data);
// The levels received in this pass become selected Editor values of the current buffer.
void ApplyVisualiserLevels();
// One byte per channel (the channel count), then one per patched fixture: 1 when selected.
// The map must hold SelectionMapSize() bytes.
void MapSelectedOutputs(u8* map);
u32 SelectionMapSize();

}  // namespace zn
