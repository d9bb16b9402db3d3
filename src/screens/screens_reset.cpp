#include "screens/screens_reset.h"

#include "screens/channel_display.h"
#include "screens/screen_services.h"
#include "screens/shows_screen.h"
#include "ui/list_window.h"

namespace zn {

void ResetScreensState() {
  ResetChannelDisplay();
  ResetScreenServices();
  ResetShowsScreen();
}

}  // namespace zn
