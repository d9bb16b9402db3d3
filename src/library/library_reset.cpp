/*
 * Puts the library folder back to its start state by running each module's own reset in turn, from
 * a single call.
 */
#include "library/library_reset.h"

#include "library/fixture_library_disk.h"
#include "library/fixture_patch_screen.h"
#include "library/fixture_type_editor.h"
#include "library/library_services.h"
#include "library/patch_tools.h"

namespace zn {

void ResetLibraryState() {
  ResetLibraryServices();
  ResetPatchToolsState();
  ResetFixturePatchScreen();
  ResetFixtureLibrary();
  ResetFixtureTypeEditor();
}

}  // namespace zn
