/*
 * Delegates to four modules' own resets, in a fixed order, and keeps no state itself.
 */
#include "frontend/frontend_reset.h"

#include "frontend/input_map.h"
#include "frontend/panel_side.h"
#include "frontend/window_shots.h"
#include "frontend/window_table.h"

namespace zn {

void ResetFrontendState() {
  ResetPanelSide();
  ResetInputMap();
  ResetWindowShots();
  ResetWindowTable();
}

}  // namespace zn
