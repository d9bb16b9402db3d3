#include "library/library_reset.h"

#include "library/library_services.h"
#include "library/patch_tools.h"

namespace zn {

void ResetLibraryState() {
  ResetLibraryServices();
  ResetPatchToolsState();
}

}  // namespace zn
