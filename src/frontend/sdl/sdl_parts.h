// The pieces of the SDL layer that the window thread calls: the beeper's tone and the
// message boxes.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/message_box.h"

namespace zn {

// Shows a picture of 0x00RRGGBB pixels, top row first, in a window; the window surface
// converts it to the display's format.
void PresentPicture(SDL_Window* window, const std::vector<u32>& pixels, int width, int height);
// Shows the text rows of a monitor picture marked in `rows` (bit r: row r).
void PresentMonitorRows(SDL_Window* window, const std::vector<u32>& pixels, u64 rows);

// A square wave on the default audio device; silent when there is none.
void InstallSdlTone();
void RemoveSdlTone();
// The window thread's turn: the audio device closes once the tone has been silent a while.
void CloseSilentSdlTone();

// The message box window: open while a question or an error waits for the operator.
bool MessageWindowOpen();
SDL_Window* MessageWindowHandle();
// Opens the box centred over `near` (or the display); false when no window can be made, so
// the caller answers as without a display.
bool OpenMessageWindow(const MessageBoxRequest& request, SDL_Window* near);
// Every event while the box is open; true for an event the rest of the window thread must
// not see (the box is modal for the program).
bool MessageWindowEvent(const SDL_Event& e);
// The program ends with a box still open: it is answered with `answer`.
void CloseMessageWindow(bool answer);

// Windows destroyed from outside: from now on no X error ends the process (a failed call
// on a gone window is let pass), and a lost display connection calls `onDisplayLost`,
// which must not return; IsLostWindowEvent is true for the event that says one of
// `windows` was destroyed (not through SDL_DestroyWindow: such a window is no longer among
// them). Called once SDL's video is open, before any window is made.
using DisplayLostFn = void (*)();
// Our X error handlers, before SDL opens the display: SDL keeps them as the ones to put
// back when it closes it.
void InstallXErrorHandlers();
void WatchForLostWindows(DisplayLostFn onDisplayLost);
bool IsLostWindowEvent(const SDL_Event& e, SDL_Window* const* windows, int count);

}  // namespace zn
