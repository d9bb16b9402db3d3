// Windows taken away from outside: `xdotool windowclose`, a crashing window manager or any
// other X client may destroy one of our X windows. Xlib's default error handler ends the
// process at the next call on such a window, with nothing saved; ours lets the calls fail
// quietly, and the window thread, told of the destruction, ends the console as its exit
// item does. It is installed before SDL opens the display and again once it has, before
// the first window or box of any path, and stays until the process ends. A display that goes away altogether ends the console the
// same way, through the window thread's handler for a lost connection.
#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frontend/sdl/sdl_parts.h"

namespace zn {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::atomic<bool> g_WindowGone{false};
DisplayLostFn g_OnDisplayLost = nullptr;

// Calls on a destroyed window fail with BadWindow or BadDrawable (BadMatch for some
// property calls): expected once a window is lost. Others are said and let pass, since
// ending the process here would lose the show.
int OnXError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    g_WindowGone.store(true);
  } else {
    std::fprintf(stderr, "zn: X error %d (request %d)\n", error->error_code,
                 error->request_code);
  }
  return 0;
}

// Xlib ends the process once this returns: the handler given never returns.
int OnXIoError(Display*) {
  if (g_OnDisplayLost != nullptr) g_OnDisplayLost();
  std::fputs("zn: the connection to the display was lost\n", stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

bool IsX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcasecmp(driver, "x11") == 0;
}

Window XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return info.info.x11.window;
}

}  // namespace

// SDL's X11 driver keeps the handler it finds when it starts and puts it back when it
// closes the display, and the close reports the errors of requests still on their way (a
// wake-up sent to a window just destroyed): ours must be the one it finds, or Xlib's
// default ends the process there.
void InstallXErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
}

void WatchForLostWindows(DisplayLostFn onDisplayLost) {
  if (!IsX11()) return;
  g_OnDisplayLost = onDisplayLost;
  InstallXErrorHandlers();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool IsLostWindowEvent(const SDL_Event& e, SDL_Window* const* windows, int count) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr ||
      e.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return false;
  for (int i = 0; i < count; ++i) {
    const Window ours = XWindowOf(windows[i]);
    if (ours != 0 && ours == x.xdestroywindow.window) return true;
  }
  return false;
}

#else

void InstallXErrorHandlers() {}
void WatchForLostWindows(DisplayLostFn) {}
bool IsLostWindowEvent(const SDL_Event&, SDL_Window* const*, int) { return false; }

#endif

}  // namespace zn
