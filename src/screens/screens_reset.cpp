#include "screens/screens_reset.h"

#include "screens/channel_display.h"
#include "screens/list_frame.h"
#include "screens/list_window.h"
#include "screens/screen_services.h"
#include "screens/shows_screen.h"
#include "screens/used_channels.h"

namespace zn {

void ResetScreensState() {
  ResetUsedChannels();
  ResetChannelDisplay();
  ResetListWindow();
  ResetListFrame();
  ResetWhereUsed();
  ResetScreenServices();
  ResetShowsScreen();
}

}  // namespace zn
