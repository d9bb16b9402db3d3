#include "screens/screens_reset.h"

#include "screens/channel_display.h"
#include "screens/screen_services.h"
#include "screens/show_info.h"
#include "screens/shows_screen.h"

namespace zn {

void ResetScreensState() {
  ResetChannelDisplay();
  ResetScreenServices();
  ResetShowsScreen();
  ResetShowInfo();
}

}  // namespace zn
