// The window thread on SDL2: the panel window and the monitor windows, the 50 ms step
// loop, mouse, keyboard and focus, the message boxes the console asks for, and the way
// out once the console has finished.
//
// Everything painted comes from the painters (panel_paint.h, monitor_paint.h) as plain
// pixel buffers; this file only shows them and turns SDL's events into the front end's
// inputs.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console_main.h"
#include "console/panel_link.h"
#include "frontend/input_map.h"
#include "frontend/monitor_paint.h"
#include "frontend/panel_paint.h"
#include "frontend/panel_side.h"
#include "frontend/program.h"
#include "frontend/sdl/sdl_parts.h"
#include "frontend/window_shots.h"
#include "frontend/window_table.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/window_link.h"
#include "setup/setup_services.h"
#include "ui/text_screen.h"

namespace zn {

// Pictures are 0x00RRGGBB; the window surface converts them to the display's format.
void PresentMonitorRows(SDL_Window* window, const std::vector<u32>& pixels, u64 rows) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr || pixels.size() < static_cast<size_t>(kMonitorWidth) * kMonitorHeight) return;
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<u32*>(pixels.data()), kMonitorWidth, kMonitorHeight,
                                         32, kMonitorWidth * 4, SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) return;
  // Runs of changed rows, one rectangle each, inside the one-pixel margin.
  SDL_Rect rects[kTextShownRows];
  int count = 0;
  for (u32 row = 0; row < kTextShownRows;) {
    if ((rows >> row & 1) == 0) {
      ++row;
      continue;
    }
    u32 end = row;
    while (end < kTextShownRows && (rows >> end & 1) != 0) ++end;
    const SDL_Rect r{0, 1 + static_cast<int>(row) * kMonitorCellHeight, kMonitorWidth,
                     static_cast<int>(end - row) * kMonitorCellHeight};
    SDL_Rect to = r;
    SDL_BlitSurface(source, &r, target, &to);
    rects[count++] = r;
    row = end;
  }
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurfaceRects(window, rects, count);
}

void PresentPicture(SDL_Window* window, const std::vector<u32>& pixels, int width, int height) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr || pixels.size() < static_cast<size_t>(width) * height) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<u32*>(pixels.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
  if (source == nullptr) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window);
}

namespace {

constexpr const char* kPanelTitle = "WKorvoZel";
constexpr const char* kLcdStartText = "RST. Loading system";
constexpr u32 kLcdStartRow = 3;
constexpr u32 kLcdStartColumn = 10;
constexpr u32 kLcdColumns = 40;

struct MonitorWindow {
  SDL_Window* window = nullptr;
  std::vector<u32> pixels;
  bool dirty = true;
  bool lastInverted = false;
  // What the shown picture was painted from: a repaint request that changes none of it
  // (the console asks after every redraw) paints nothing.
  u8 shownScreen = 255;
  MonitorCells shown;
  // A held button: where and when it was pressed, to drag the window after 500 ms.
  bool held = false;
  i32 pressX = 0;
  i32 pressY = 0;
  u32 pressMs = 0;
};

struct WindowThreadState {
  SDL_Window* panel = nullptr;
  std::vector<u32> panelPixels;
  PanelPaintInput panelShown;  // the input of the picture on the screen
  bool panelDirty = true;      // the screen's picture is not panelShown's (or none yet)
  u8 layoutMasters = 48;
  i32 captionHeight = 0;
  MonitorWindow monitors[kWindowSlots];
  bool active = false;        // one of our windows has the keyboard focus
  bool focusChanged = false;  // look at the focus once the event batch is done
  bool capsHeld = false;
  // A window was destroyed from outside: nothing is painted or made any more while the
  // console ends.
  bool windowLost = false;
};
WindowThreadState g_Thread;

WorkArea UsableArea() {
  SDL_Rect r{0, 0, 1920, 1080};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
  return WorkArea{r.x, r.y, r.x + r.w, r.y + r.h};
}

bool IsOurWindow(SDL_Window* window) {
  if (window == nullptr) return false;
  if (window == g_Thread.panel || window == MessageWindowHandle()) return true;
  for (const MonitorWindow& m : g_Thread.monitors) {
    if (m.window == window) return true;
  }
  return false;
}

int SlotOf(Uint32 windowId) {
  for (u32 slot = 0; slot < kWindowSlots; ++slot) {
    SDL_Window* w = g_Thread.monitors[slot].window;
    if (w != nullptr && SDL_GetWindowID(w) == windowId) return static_cast<int>(slot);
  }
  return -1;
}

bool IsPanel(Uint32 windowId) {
  return g_Thread.panel != nullptr && SDL_GetWindowID(g_Thread.panel) == windowId;
}

u8 Assignment() { return g_PanelSide.monitorAssignment.load(std::memory_order_relaxed); }

bool ShowsConsoleScreen(u32 slot) {
  return MonitorSlotScreen(static_cast<u8>(slot), Assignment()) == 0;
}

std::string ShotPath(int slot) {
  return DataRoot() + "/" + WindowShotName(slot, g_WindowShots.number.load());
}

// ---------------------------------------------------------------------------------------
// The panel window.

void WriteLcdStartText() {
  for (auto& c : g_PanelSide.lcdText) c.store(' ', std::memory_order_relaxed);
  for (auto& b : g_PanelSide.lcdInverse) b.store(0, std::memory_order_relaxed);
  const u32 start = kLcdStartRow * kLcdColumns + kLcdStartColumn;
  for (u32 i = 0; kLcdStartText[i] != '\0'; ++i) {
    g_PanelSide.lcdText[start + i].store(static_cast<u8>(kLcdStartText[i]));
  }
  g_PanelSide.blinkCounter = 10;
  g_PanelSide.autoRepeatKey.store(kNoAutoRepeatKey);
}

void CreateMonitorWindow(u32 slot);

// Without a window manager nothing keeps the box above a window that is mapped, moved or
// resized after it: the box is raised again after each such change of ours.
void KeepMessageWindowOnTop() {
  if (MessageWindowOpen()) SDL_RaiseWindow(MessageWindowHandle());
}

bool CreatePanelWindow() {
  const i32 width = PanelWidth(g_Thread.layoutMasters);
  WindowPlace& place = g_Windows.panel;
  g_Thread.panel = SDL_CreateWindow(kPanelTitle, 0, 0, width, kPanelHeight, SDL_WINDOW_HIDDEN);
  if (g_Thread.panel == nullptr) return false;
  int top = 0;
  if (SDL_GetWindowBordersSize(g_Thread.panel, &top, nullptr, nullptr, nullptr) == 0) {
    g_Thread.captionHeight = top;
  }
  PlacePanel(place, UsableArea(), width, g_Thread.captionHeight);
  SDL_SetWindowPosition(g_Thread.panel, place.x, place.y + g_Thread.captionHeight);
  SDL_ShowWindow(g_Thread.panel);
  CreateMonitorWindow(0);
  CreateMonitorWindow(1);
  return true;
}

// The panel follows the console's master count; the right edge stays where it is.
void FollowMasterCount() {
  const u8 stored = g_PanelSide.masterCount.load(std::memory_order_relaxed);
  if (stored == 0) return;
  const u8 target = PanelMastersFor(stored);
  if (target == g_Thread.layoutMasters) return;
  g_Thread.layoutMasters = target;
  g_Windows.panel.x += target == 48 ? -kPanelWideShift : kPanelWideShift;
  SetPanelInputMasters(target);
  SDL_SetWindowSize(g_Thread.panel, PanelWidth(target), kPanelHeight);
  SDL_SetWindowPosition(g_Thread.panel, g_Windows.panel.x,
                        g_Windows.panel.y + g_Thread.captionHeight);
  KeepMessageWindowOnTop();
}

// The picture is painted and shown only when its input changed (LCD, LEDs, knobs, blink
// phase, held controls, focus), when X lost the window's contents, or for a screenshot:
// an idle console then costs next to nothing.
void PaintPanelWindow() {
  if (g_Thread.panel == nullptr) return;
  FollowMasterCount();
  const PanelPaintInput input = GatherPanelPaintInput(g_Thread.active);
  const bool shot = (g_WindowShots.requests.load() & kPanelShotBit) != 0;
  if (!g_Thread.panelDirty && !shot && input == g_Thread.panelShown) return;
  PaintPanel(input, g_Thread.panelPixels);
  const int width = PanelWidth(input.masters);
  PresentPicture(g_Thread.panel, g_Thread.panelPixels, width, kPanelHeight);
  g_Thread.panelShown = input;
  g_Thread.panelDirty = false;
  if (TakeWindowShot(kPanelShotBit)) {
    SaveWindowBitmap(g_Thread.panelPixels.data(), static_cast<u32>(width), kPanelHeight,
                     ShotPath(-1));
  }
}

// ---------------------------------------------------------------------------------------
// The monitor windows.

void CreateMonitorWindow(u32 slot) {
  MonitorWindow& m = g_Thread.monitors[slot];
  if (m.window != nullptr) return;
  WindowPlace& place = g_Windows.slots[slot];
  if (slot == 0) {
    CopyStartupPicture();
    SetMonitorCursor(255, 255);
  }
  PlaceMonitor(place, slot, UsableArea());
  m.window = SDL_CreateWindow("", place.x, place.y, kMonitorWidth, kMonitorHeight,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (m.window == nullptr) return;
  m.dirty = true;
  m.held = false;
  ClearWindowShots();
  KeepMessageWindowOnTop();
}

void DestroyMonitorWindow(u32 slot) {
  MonitorWindow& m = g_Thread.monitors[slot];
  if (m.window == nullptr) return;
  SDL_DestroyWindow(m.window);
  m.window = nullptr;
}

void PaintMonitorWindow(u32 slot, bool always) {
  MonitorWindow& m = g_Thread.monitors[slot];
  const u8 screen = MonitorSlotScreen(static_cast<u8>(slot), Assignment());
  const bool inverted =
      !g_Thread.active && g_PanelSide.remoteControl.load(std::memory_order_relaxed) == 0;
  MonitorCells cells;
  TakeMonitorCells(screen, g_MonitorCursor.column.load(std::memory_order_relaxed),
                   g_MonitorCursor.row.load(std::memory_order_relaxed), inverted, cells);
  if (always || m.dirty || screen != m.shownScreen || inverted != m.shown.inverted) {
    PaintMonitorCells(cells, m.pixels);
    PresentPicture(m.window, m.pixels, kMonitorWidth, kMonitorHeight);
  } else {
    // A repaint request that changes nothing (the console asks after every redraw) paints
    // nothing; otherwise only the rows that changed go to the display.
    const u64 rows = RepaintMonitorRows(cells, m.shown, m.pixels);
    if (rows == 0) return;
    PresentMonitorRows(m.window, m.pixels, rows);
  }
  m.dirty = false;
  m.lastInverted = inverted;
  m.shownScreen = screen;
  m.shown = cells;
  if (TakeWindowShot(static_cast<u8>(2u << slot))) {
    SaveWindowBitmap(m.pixels.data(), kMonitorWidth, kMonitorHeight,
                     ShotPath(static_cast<int>(slot)));
  }
}

void PaintMonitorsAsAsked() {
  bool asked[kWindowSlots];
  for (u8 screen = 0; screen < kWindowSlots; ++screen) asked[screen] = TakeRepaintRequest(screen);
  const u8 shots = g_WindowShots.requests.load();
  const bool inverted =
      !g_Thread.active && g_PanelSide.remoteControl.load(std::memory_order_relaxed) == 0;
  for (u32 slot = 0; slot < kWindowSlots; ++slot) {
    MonitorWindow& m = g_Thread.monitors[slot];
    if (m.window == nullptr) continue;
    const u8 screen = MonitorSlotScreen(static_cast<u8>(slot), Assignment());
    const bool shot = (shots & (2u << slot)) != 0;
    if (m.dirty || asked[screen] || m.lastInverted != inverted || shot) {
      PaintMonitorWindow(slot, shot);
    }
  }
}

// ---------------------------------------------------------------------------------------
// One 50 ms step.

void RunStep() {
  const u32 wanted = WantedMonitorWindows();
  for (u32 slot = 1; slot < wanted; ++slot) {
    if (g_Thread.monitors[slot].window == nullptr) CreateMonitorWindow(slot);
  }
  for (u32 slot = wanted < 1 ? 1 : wanted; slot < kWindowSlots; ++slot) DestroyMonitorWindow(slot);
}

// ---------------------------------------------------------------------------------------
// Input.

u8 KeySymFor(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return kPcKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return kPcKeyCtrl;
    case SDLK_LALT:
    case SDLK_RALT:
      return kPcKeyAlt;
    case SDLK_CAPSLOCK:
      return kPcKeyCapsLock;
    case SDLK_PAUSE:
      return kPcKeyPause;
    case SDLK_HOME:
      return kPcKeyHome;
    case SDLK_END:
      return kPcKeyEnd;
    case SDLK_PAGEUP:
      return kPcKeyPageUp;
    case SDLK_PAGEDOWN:
      return kPcKeyPageDown;
    case SDLK_LEFT:
      return kPcKeyLeft;
    case SDLK_UP:
      return kPcKeyUp;
    case SDLK_RIGHT:
      return kPcKeyRight;
    case SDLK_DOWN:
      return kPcKeyDown;
    case SDLK_INSERT:
      return kPcKeyInsert;
    case SDLK_DELETE:
      return kPcKeyDelete;
    case SDLK_KP_0:
      return kPcKeyPad0;
    default:
      break;
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    return static_cast<u8>(kPcKeyPad0 + 1 + (key - SDLK_KP_1));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<u8>(kPcKeyF1 + (key - SDLK_F1));
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<u8>(kPcKeyLetterA + (key - SDLK_a));
  return kPcKeyOther;
}

u8 Modifiers() {
  const SDL_Keymod mod = SDL_GetModState();
  u8 bits = 0;
  if ((mod & KMOD_SHIFT) != 0) bits |= kPcModShift;
  if ((mod & KMOD_CTRL) != 0) bits |= kPcModCtrl;
  if ((mod & KMOD_ALT) != 0) bits |= kPcModAlt;
  if (g_Thread.capsHeld) bits |= kPcModCapsLock;
  return bits;
}

void AllWindowsShot() {
  RequestWindowShots();
  for (MonitorWindow& m : g_Thread.monitors) m.dirty = true;
}

void Translate(const PcKeyInput& input) {
  if (TranslatePcKey(input) == kPcActionScreenshot) AllWindowsShot();
}

void OnKey(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  const SDL_Keycode key = e.keysym.sym;
  if (key == SDLK_CAPSLOCK) g_Thread.capsHeld = down;
  PcKeyInput input;
  input.kind = down ? kPcInputKeyDown : kPcInputKeyUp;
  input.key = KeySymFor(key);
  if (input.key == kPcKeyPause && (Modifiers() & kPcModCtrl) != 0) input.key = kPcKeyBreak;
  input.modifiers = Modifiers();
  input.repeat = e.repeat != 0;
  Translate(input);
  // The control characters the keyboard types; printable ones arrive as text.
  if (!down || e.repeat != 0) return;
  u8 character = 0;
  switch (key) {
    case SDLK_BACKSPACE:
      character = 8;
      break;
    case SDLK_TAB:
      character = 9;
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      character = 13;
      break;
    case SDLK_ESCAPE:
      character = 27;
      break;
    default:
      return;
  }
  PcKeyInput typed;
  typed.kind = kPcInputChar;
  typed.character = character;
  typed.modifiers = input.modifiers;
  Translate(typed);
}

// UTF-8 text: every character of the Latin-1 range is typed; others have no console code.
void OnText(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    u32 code = *p++;
    if (code >= 0xC0 && code < 0xE0 && (*p & 0xC0) == 0x80) {
      code = ((code & 0x1F) << 6) | (*p++ & 0x3F);
    } else if (code >= 0x80) {
      while ((*p & 0xC0) == 0x80) ++p;
      continue;
    }
    if (code >= 256 || code < 32) continue;
    PcKeyInput typed;
    typed.kind = kPcInputChar;
    typed.character = static_cast<u8>(code);
    typed.modifiers = Modifiers();
    Translate(typed);
  }
}

void Carry(const PanelMouseResult& r) {
  if (r.movePointer) SDL_WarpMouseInWindow(g_Thread.panel, r.pointerX, r.pointerY);
  if (r.moveWindow) {
    g_Windows.panel.x = r.windowX;
    g_Windows.panel.y = r.windowY;
    SDL_SetWindowPosition(g_Thread.panel, r.windowX, r.windowY + g_Thread.captionHeight);
  }
  if (r.closeRequest) PostExitSequence();
}

void OnPanelButton(const SDL_MouseButtonEvent& e) {
  if (e.button != SDL_BUTTON_LEFT) return;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(g_Thread.panel, &wx, &wy);
    g_Windows.panel.x = wx;
    g_Windows.panel.y = wy - g_Thread.captionHeight;
    SDL_CaptureMouse(SDL_TRUE);
    Carry(PanelMouseDown(e.x, e.y, g_Windows.panel.x, g_Windows.panel.y, SDL_GetTicks()));
  } else {
    PanelMouseUp();
    SDL_CaptureMouse(SDL_FALSE);
  }
}

void OnMonitorButton(u32 slot, const SDL_MouseButtonEvent& e) {
  MonitorWindow& m = g_Thread.monitors[slot];
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (e.button == SDL_BUTTON_LEFT) {
    m.held = down;
    if (down) {
      m.pressX = e.x;
      m.pressY = e.y;
      m.pressMs = SDL_GetTicks();
    }
    SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
  }
  if (!ShowsConsoleScreen(slot)) return;
  if (e.button == SDL_BUTTON_LEFT) MonitorMouseButton(1, down);
  if (e.button == SDL_BUTTON_RIGHT) MonitorMouseButton(2, down);
}

void OnMonitorMotion(u32 slot, const SDL_MouseMotionEvent& e) {
  MonitorWindow& m = g_Thread.monitors[slot];
  if (m.held) {
    if (SDL_GetTicks() - m.pressMs > kWindowDragDelayMs) {
      WindowPlace& place = g_Windows.slots[slot];
      place.x += e.x - m.pressX;
      place.y += e.y - m.pressY;
      SDL_SetWindowPosition(m.window, place.x, place.y);
    }
    return;
  }
  if (ShowsConsoleScreen(slot)) MonitorMouseMove(e.x, e.y, 1);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  const int slot = SlotOf(e.windowID);
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PostExitSequence();  // the console asks; the window stays
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g_Thread.focusChanged = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
      if (slot >= 0) g_Thread.monitors[slot].dirty = true;
      if (IsPanel(e.windowID)) g_Thread.panelDirty = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
      if (IsPanel(e.windowID)) {
        g_Windows.panel.x = e.data1;
        g_Windows.panel.y = e.data2 - g_Thread.captionHeight;
      } else if (slot >= 0) {
        g_Windows.slots[slot].x = e.data1;
        g_Windows.slots[slot].y = e.data2;
      }
      break;
    default:
      break;
  }
}

// The mouse on the panel picture. Keys and window events are alike for every window of
// ours and are handled in OnEvent.
void PanelWindowProc(const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) {
    Carry(PanelMouseMove(e.motion.x, e.motion.y, SDL_GetTicks()));
  } else {
    OnPanelButton(e.button);
  }
}

// The mouse on a monitor: monitor mouse events on the console screen's window, a window
// drag on any.
void MonitorWindowProc(u32 slot, const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) {
    OnMonitorMotion(slot, e.motion);
  } else {
    OnMonitorButton(slot, e.button);
  }
}

void OnMouse(const SDL_Event& e, Uint32 window) {
  if (IsPanel(window)) {
    PanelWindowProc(e);
  } else if (const int slot = SlotOf(window); slot >= 0) {
    MonitorWindowProc(static_cast<u32>(slot), e);
  }
}

void OnEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);  // keys of every window go to the console
      break;
    case SDL_TEXTINPUT:
      OnText(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      OnMouse(e, e.button.windowID);
      break;
    case SDL_MOUSEMOTION:
      OnMouse(e, e.motion.windowID);
      break;
    case SDL_WINDOWEVENT:
      OnWindowEvent(e.window);
      break;
    default:  // SDL_QUIT comes with a window's close request, handled there
      break;
  }
}

void CheckFocus() {
  if (!g_Thread.focusChanged) return;
  g_Thread.focusChanged = false;
  const bool active = IsOurWindow(SDL_GetKeyboardFocus());
  if (!active) ReleasePanelControls(false);
  if (!active) SDL_CaptureMouse(SDL_FALSE);
  g_Thread.active = active;
}

bool HeadlessAnswer(const MessageBoxRequest& request) {
  return request.kind == kMessageBoxQuestion ? g_ContinueAnswer.load() : true;
}

void ShowAskedMessageBox() {
  if (MessageWindowOpen()) return;
  MessageBoxRequest request;
  if (!TakeMessageBoxRequest(request)) return;
  // No box can be shown: the question gets the same answer as without a display.
  if (!OpenMessageWindow(request, g_Thread.panel)) AnswerMessageBox(HeadlessAnswer(request));
}

// Every window of ours that X could take away.
bool OnLostWindow(const SDL_Event& e) {
  SDL_Window* ours[kWindowSlots + 2];
  int count = 0;
  if (g_Thread.panel != nullptr) ours[count++] = g_Thread.panel;
  if (MessageWindowHandle() != nullptr) ours[count++] = MessageWindowHandle();
  for (const MonitorWindow& m : g_Thread.monitors) {
    if (m.window != nullptr) ours[count++] = m.window;
  }
  if (!IsLostWindowEvent(e, ours, count)) return false;
  // The console ends as its exit item does, with the working files saved.
  if (!g_Thread.windowLost) std::fputs("zn: a window was destroyed; ending the console\n", stderr);
  g_Thread.windowLost = true;
  g_StopRequested.store(true);
  // No box is opened or closed any more (closing one waits on X as well): a waiting
  // question takes its headless answer, exit texts go to standard error.
  DetachMessageBoxHost();
  return true;
}

Uint32 g_WakeEvent = static_cast<Uint32>(-1);

// Any thread: SDL_PushEvent may be called from threads other than the video thread.
void PushWakeEvent() {
  SDL_Event e{};
  e.type = g_WakeEvent;
  SDL_PushEvent(&e);
}

u32 MsToNextStep() {
  const u32 since = SDL_GetTicks() - g_Windows.stepMark;
  return since >= kWindowStepMs ? 0 : kWindowStepMs - since;
}

void CloseWindows() {
  for (u32 slot = 0; slot < kWindowSlots; ++slot) DestroyMonitorWindow(slot);
  if (g_Thread.panel != nullptr) SDL_DestroyWindow(g_Thread.panel);
  g_Thread.panel = nullptr;
}

}  // namespace

namespace {

// What the front end keeps in zn.ini at the end: the window places and the positions of
// the faders the snapshot does not hold.
void SaveFrontendProfile(const std::string& profile, u8 layoutMasters) {
  std::string error;
  if (!SaveWindowPositions(profile, g_Windows, layoutMasters, &error)) {
    std::fprintf(stderr, "zn: the window places were not saved: %s\n", error.c_str());
  }
  if (!SaveKeptFaders(profile, &error)) {
    std::fprintf(stderr, "zn: the fader positions were not saved: %s\n", error.c_str());
  }
}

std::string g_NoDisplayReason;
std::atomic<bool> g_ConsoleStarted{false};
std::thread::id g_WindowThreadId;
constexpr int kDisplayLostSaveMs = 30'000;

// The display went away under the program (its server ended or was cut off): nothing of X
// can be called any more. The console ends as on a stop signal, with its working files
// saved, questions taking their answers without a display; then the window places and
// fader positions are written and the process ends. Never returns.
void EndWithoutDisplay() {
  std::fputs("zn: the connection to the display was lost; ending the console\n", stderr);
  std::fflush(stderr);
  SetWindowWake(nullptr);
  DetachMessageBoxHost();
  // The console thread can be the first to find the display gone, in its wake-up of the
  // windows: waiting here for itself to end would only lose the show. It ends as on a stop
  // signal, from where it is; the window thread's next X call then ends the process.
  if (g_ConsoleStarted && std::this_thread::get_id() != g_WindowThreadId) FatalExit("");
  if (g_ConsoleStarted) {
    g_StopRequested.store(true);
    for (int waited = 0; waited < kDisplayLostSaveMs && !g_ExitRequested.load(); waited += 10) {
      SleepMilliseconds(10);
    }
    SaveFrontendProfile(ProfilePath(), g_Thread.layoutMasters);
  }
  EndProgram(g_ExitRequested.load() ? g_ExitCode.load() : 1);
}

// SDL's video on a display that shows something; false (SDL shut again) without one.
bool OpenDisplay() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Plain pixels to the window: no GL context, so SDL never recreates our windows for one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the display the environment names: a Wayland driver tried without a Wayland
  // session writes its own complaint to standard error. SDL_VIDEODRIVER still rules.
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  SDL_SetHint(SDL_HINT_VIDEODRIVER,
              wayland != nullptr && wayland[0] != '\0' ? "x11,wayland" : "x11");
  // A named X display can refuse a connection for a moment (a busy server's full listen
  // queue): a few tries before the console decides there is no display.
  const char* named = SDL_getenv("DISPLAY");
  const int tries = named != nullptr && named[0] != '\0' ? 5 : 1;
  InstallXErrorHandlers();
  bool opened = false;
  for (int attempt = 0; attempt < tries && !opened; ++attempt) {
    if (attempt != 0) SDL_Delay(250);
    opened = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!opened) {
    g_NoDisplayReason = SDL_GetError();
    return false;
  }
  // SDL falls back to drivers that show nothing: that is no display.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcasecmp(driver, "offscreen") == 0 ||
      SDL_strcasecmp(driver, "dummy") == 0) {
    g_NoDisplayReason = std::string("video driver ") + (driver != nullptr ? driver : "none");
    SDL_Quit();
    return false;
  }
  // Before the first window or box of any path: no X error may end the program.
  WatchForLostWindows(EndWithoutDisplay);
  return true;
}

}  // namespace

std::string NoDisplayReason() { return g_NoDisplayReason; }

void ShowStartupError(const std::string& text) {
  if (!OpenDisplay()) return;
  bool lost = false;
  if (OpenMessageWindow(MessageBoxRequest{kMessageBoxError, "Error", text}, nullptr)) {
    while (MessageWindowOpen() && !lost) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 100) == 0) continue;
      SDL_Window* box = MessageWindowHandle();
      // A box destroyed from outside counts as dismissed.
      lost = IsLostWindowEvent(e, &box, 1);
      if (!lost) MessageWindowEvent(e);
    }
  }
  // SDL would wait for a destroyed window to unmap: the end of the process takes it.
  if (!lost) SDL_Quit();
}

bool RunWindowThread(int& exitCode) {
  g_Thread = WindowThreadState{};
  g_WindowThreadId = std::this_thread::get_id();
  if (!OpenDisplay()) return false;
  const std::string profile = ProfilePath();
  LoadWindowPositions(profile, g_Windows);
  AttachMessageBoxHost();
  InstallSdlTone();
  WriteLcdStartText();
  // The layout is known before the console starts (and may move the snapshot away), so the
  // panel opens at its final size instead of jumping once the console has set its count.
  g_Thread.layoutMasters = ExpectedPanelMasters();
  SetPanelInputMasters(g_Thread.layoutMasters);
  StartConsoleThread();
  g_ConsoleStarted = true;
  if (!CreatePanelWindow()) {
    // Without a panel there is nothing to drive the console with: end as a failed start.
    DetachMessageBoxHost();
    RemoveSdlTone();
    SDL_Quit();
    return false;
  }
  SDL_StartTextInput();
  g_Windows.stepMark = SDL_GetTicks();
  g_WakeEvent = SDL_RegisterEvents(1);
  if (g_WakeEvent != static_cast<Uint32>(-1)) SetWindowWake(PushWakeEvent);
  while (!g_ExitRequested.load()) {
    // Before looking at what the console asked for: a wake after this comes as an event.
    TakeWindowWake();
    if (TakeWindowSteps(g_Windows, SDL_GetTicks()) != 0 && !g_Thread.windowLost) {
      RunStep();
      PaintPanelWindow();
    }
    if (!g_Thread.windowLost) PaintMonitorsAsAsked();
    // A stop signal must not wait for an operator: questions take their answer without
    // a display, so the console reaches its next event and ends.
    if (g_StopSignalled.load()) {
      CloseMessageWindow(g_ContinueAnswer.load());
      DetachMessageBoxHost();
    }
    ShowAskedMessageBox();
    CloseSilentSdlTone();
    // Asleep until the display has an event, the console wakes us (a repaint, a box, the
    // exit) or the next step is due: an idle console's windows cost next to nothing.
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(MsToNextStep())) != 0) {
      do {
        if (!OnLostWindow(e) && !MessageWindowEvent(e)) OnEvent(e);
      } while (SDL_PollEvent(&e) != 0);
    }
    CheckFocus();
  }
  // The console has saved its working files; what is left is the window places. The
  // panel's x is taken back to the wide panel's by the layout actually shown. SDL would
  // wait for ever for a destroyed window to unmap: after a loss the windows are left to
  // the end of the process, which takes them with the display connection.
  if (!g_Thread.windowLost) CloseWindows();
  SetWindowWake(nullptr);
  SaveFrontendProfile(profile, g_Thread.layoutMasters);
  DetachMessageBoxHost();
  RemoveSdlTone();
  if (!g_Thread.windowLost) SDL_Quit();
  exitCode = g_ExitCode.load();
  return true;
}

}  // namespace zn
