// Keeping the monitor configuration consistent.
#include <algorithm>

#include "core/arena.h"
#include "setup/setup_services.h"

namespace zn {

u8 g_AvailableMonitors = 2;

void NormaliseMonitorConfig() {
  u8 monitors = Load8(kMonitorConfigCount);
  if (monitors == 0 || monitors > g_AvailableMonitors) monitors = 1;
  Store8(kMonitorConfigCount, monitors);

  if (Load8(kMonitorConfigAssignment) >= monitors) Store8(kMonitorConfigAssignment, 0);

  // Base screen 1's panel is also the saved output screen, so it falls back to screen 0;
  // the further base screens fall back to the parts panel.
  if (Load8(kMonitorConfigBase) > 1) Store8(kMonitorConfigBase, 0);
  for (u32 i = 1; i < 3; ++i) {
    if (Load8(kMonitorConfigBase + i) > 1) Store8(kMonitorConfigBase + i, 1);
  }

  const int maxBase = std::max(1, monitors - 1);
  u8 base = Load8(kMonitorConfigBaseScreens);
  if (base == 0 || base > maxBase) base = 1;
  Store8(kMonitorConfigBaseScreens, base);

  const int maxAux = std::max(0, monitors - base - 1);
  u8 aux = Load8(kMonitorConfigAuxFix);
  if (aux > maxAux) aux = static_cast<u8>(maxAux);
  Store8(kMonitorConfigAuxFix, aux);

  Store8(kMonitorConfigPagesPerStep, monitors == 1 ? 1 : static_cast<u8>(monitors - base - aux));
}

}  // namespace zn
