#include "engine/engine_reset.h"

#include "engine/crossfaders.h"
#include "engine/output.h"
#include "engine/patch.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"

namespace zn {

void ResetEngineState() {
  ResetCrossfaderState();
  ResetOutputState();
  ResetOutputCurves();
  ResetShapeRuntime();
  ResetTimeCodeRun();
  ResetTimeLearn();
}

}  // namespace zn
