#include "engine/masters_step_calls.h"

#include "engine/masters.h"

namespace zn {

// SEAM: least body until the effect step engine is built: only the half's phase and counter move.
void ChooseNextEffectStep(u32 master, u8) {
  Store32(master + kEffectStepCounterField, 0);
  Store8(master + kEffectStepPhaseField, kStepInHalf);
}

// SEAM: least body until the effect step engine is built: only the half's phase and counter move.
void BeginEffectStepOut(u32 master, u8 index) {
  Store32(master + kEffectStepCounterField, 0);
  Store8(master + kEffectStepPhaseField, kStepOutHalf);
  const u16 kind = Load16(master + kEffectModeWordField) & kEffectFadeKindMask;
  if (kind == 0 || kind == kEffectFadeIn || kind == kEffectFadeOverlap || kind == kEffectFadeCross)
    ChooseNextEffectStep(master, index);
}

// SEAM: least body until the effect step engine is built.
bool IsEffectPassEnd(u32 master) {
  const u16 index = Load16(master + kEffectStepIndexField);
  const u16 count = Load16(master + kEffectStepCountWordField);
  const bool backward = (Load16(master + kEffectModeWordField) & kEffectBackward) != 0;
  return backward ? index == 0 : count != 0 && index == count - 1;
}

}  // namespace zn
