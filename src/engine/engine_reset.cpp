/*
 * Puts the engine's process-wide state back by calling the reset of each area that keeps some,
 * then clearing the visualiser levels directly.
 */
#include "engine/engine_reset.h"

#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/effect_steps.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "engine/shape_lists.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "engine/visualiser_levels.h"
#include "engine/wheel_page.h"

namespace zn {

void ResetEngineState() {
  ResetCrossfaderState();
  ResetOutputState();
  ResetOutputCurves();
  ResetShapeRuntime();
  ResetShapeStateWork();
  ResetTimeCodeRun();
  ResetTimeLearn();
  ResetEditorState();
  ResetWheelPage();
  ResetRandomSeed();
  // Assigning a value-initialised object puts back each member's default, so no separate reset
  // call is needed.
  VisualiserLevels = VisualiserLevelsState{};
}

}  // namespace zn
