/*
 * Puts the screens' process state back to program start by calling the parts' own resets one after
 * another. It holds no state itself, so a part that gains state needs its reset called from
 * ResetScreensState.
 */
#include "screens/screens_reset.h"

#include "screens/channel_display.h"
#include "screens/contents_screens.h"
#include "screens/contents_view.h"
#include "screens/cue_list_screen.h"
#include "screens/editor_view.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "screens/shape_editor_screen.h"
#include "screens/show_info.h"
#include "screens/shows_screen.h"

namespace zn {

void ResetScreensState() {
  ResetChannelDisplay();
  ResetListFrame();
  ResetCueListScreen();
  ResetEditorView();
  ResetContentsView();
  ResetContentsScreens();
  ResetWhereUsed();
  ResetScreenServices();
  ResetShapeEditor();
  ResetPlaybackShapesScreen();
  ResetShowsScreen();
  ResetShowInfo();
}

}  // namespace zn
