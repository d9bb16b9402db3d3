// The message boxes the console asks for, as windows of our own: the text in the monitor
// font above one or two buttons, drawn into a pixel buffer like every other window. The
// window thread keeps running while a box is open (painting, the step loop), but the
// keyboard and the mouse reach only the box: it is modal for the program.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/monitor_paint.h"
#include "frontend/sdl/sdl_parts.h"
#include "platform/message_box.h"
#include "platform/window_link.h"

namespace zn {

namespace {

constexpr int kGlyphWidth = 8;
// MonitorFont is read as 11 bytes to a glyph, one byte to a row, so this height is also the number
// of bytes Text takes from each glyph.
constexpr int kGlyphHeight = 11;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 16;
constexpr int kMinWidth = 280;
constexpr u32 kFace = 0xD4D0C8;
constexpr u32 kInk = 0x000000;
constexpr u32 kButton = 0xE8E8E8;
constexpr u32 kFocus = 0x0000AA;

// `window` doubles as the open flag: it is null whenever no box is up. `pixels` holds width x
// height values, row after row, and Fill relies on that size.
struct MessageWindow {
  SDL_Window* window = nullptr;
  MessageBoxRequest request;
  std::vector<std::string> lines;
  std::vector<u32> pixels;
  int width = 0;
  int height = 0;
  int selected = 0;  // 0 Yes (or OK), 1 No
};
MessageWindow g_Box;

int ButtonCount() { return g_Box.request.kind == kMessageBoxQuestion ? 2 : 1; }

// Centres the whole row of buttons, then steps along it. In a box 280 wide, two buttons make a row
// of 160, so Yes starts at 60 and No at 148; a lone OK starts at 104. Paint and the mouse test
// both use this, so what is drawn is what can be clicked.
SDL_Rect ButtonRect(int button) {
  const int count = ButtonCount();
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  const int left = (g_Box.width - row) / 2 + button * (kButtonWidth + kButtonGap);
  return SDL_Rect{left, g_Box.height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight};
}

void Fill(int x, int y, int w, int h, u32 colour) {
  // Clipped to the picture on all four sides, so text or a button reaching past the edge never
  // writes outside `pixels`.
  for (int yy = std::max(0, y); yy < std::min(g_Box.height, y + h); ++yy) {
    for (int xx = std::max(0, x); xx < std::min(g_Box.width, x + w); ++xx) {
      g_Box.pixels[static_cast<size_t>(yy) * g_Box.width + xx] = colour;
    }
  }
}

void Text(int x, int y, const std::string& text, u32 colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes from 128 up from becoming a negative index where char is signed.
    const u8* glyph = MonitorFont[static_cast<u8>(text[i])];
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // The top bit is the leftmost pixel of the row.
        if ((glyph[row] & (0x80 >> column)) != 0) {
          Fill(x + static_cast<int>(i) * kGlyphWidth + column, y + row, 1, 1, colour);
        }
      }
    }
  }
}

void Paint() {
  Fill(0, 0, g_Box.width, g_Box.height, kFace);
  for (size_t i = 0; i < g_Box.lines.size(); ++i) {
    Text(kMargin, kMargin + static_cast<int>(i) * (kGlyphHeight + 3), g_Box.lines[i], kInk);
  }
  static const char* const kQuestion[2] = {"Yes", "No"};
  for (int b = 0; b < ButtonCount(); ++b) {
    const SDL_Rect r = ButtonRect(b);
    // The outer rectangle shows only as a 2-pixel frame around the face drawn next; its colour
    // marks the selected button.
    Fill(r.x, r.y, r.w, r.h, b == g_Box.selected ? kFocus : kInk);
    Fill(r.x + 2, r.y + 2, r.w - 4, r.h - 4, kButton);
    const std::string label = ButtonCount() == 2 ? kQuestion[b] : "OK";
    Text(r.x + (r.w - static_cast<int>(label.size()) * kGlyphWidth) / 2,
         r.y + (r.h - kGlyphHeight) / 2, label, kInk);
  }
  PresentPicture(g_Box.window, g_Box.pixels, g_Box.width, g_Box.height);
}

void Answer(bool yes) {
  SDL_DestroyWindow(g_Box.window);
  // Cleared before the answer goes out, so the box already counts as closed when AnswerMessageBox
  // runs.
  g_Box.window = nullptr;
  AnswerMessageBox(yes);
}

}  // namespace

bool MessageWindowOpen() { return g_Box.window != nullptr; }
SDL_Window* MessageWindowHandle() { return g_Box.window; }

bool OpenMessageWindow(const MessageBoxRequest& request, SDL_Window* near) {
  // Starts from a blank state, with the first button selected. Any handle still held here would be
  // forgotten without its window being destroyed, so the previous box must be closed first.
  g_Box = MessageWindow{};
  g_Box.request = request;
  size_t longest = 0;
  std::string line;
  // The added newline sends the last line through the same branch as the others. Blank lines at
  // the end are dropped afterwards, those in between stay: "A\r\n\nB\n" gives "A", "" and "B".
  for (const char c : request.text + "\n") {
    if (c == '\n') {
      g_Box.lines.push_back(line);
      longest = std::max(longest, line.size());
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  while (!g_Box.lines.empty() && g_Box.lines.back().empty()) g_Box.lines.pop_back();
  // Up to 31 characters fit the minimum (31 x 8 + 32 = 280); 40 characters make the box 352 wide.
  // Two lines of text make it 16 + 28 + 16 + 24 + 16 = 100 high.
  g_Box.width = std::max(kMinWidth, static_cast<int>(longest) * kGlyphWidth + 2 * kMargin);
  g_Box.height = kMargin + static_cast<int>(g_Box.lines.size()) * (kGlyphHeight + 3) + kMargin +
                 kButtonHeight + kMargin;
  g_Box.pixels.assign(static_cast<size_t>(g_Box.width) * g_Box.height, kFace);
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  if (near != nullptr) {
    int nx = 0;
    int ny = 0;
    int nw = 0;
    int nh = 0;
    SDL_GetWindowPosition(near, &nx, &ny);
    SDL_GetWindowSize(near, &nw, &nh);
    x = nx + (nw - g_Box.width) / 2;
    y = ny + (nh - g_Box.height) / 2;
  }
  g_Box.window = SDL_CreateWindow(request.title.c_str(), x, y, g_Box.width, g_Box.height,
                                  SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
  // No answer is sent on this path; the request is still open for the caller.
  if (g_Box.window == nullptr) return false;
  SDL_RaiseWindow(g_Box.window);
  Paint();
  return true;
}

bool MessageWindowEvent(const SDL_Event& e) {
  if (g_Box.window == nullptr) return false;
  const Uint32 id = SDL_GetWindowID(g_Box.window);
  switch (e.type) {
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
          Answer(g_Box.selected == 0);
          break;
        case SDLK_ESCAPE:
          // Escape means No to a question, but acknowledges a box that has only OK.
          Answer(ButtonCount() == 1);
          break;
        case SDLK_y:
          if (ButtonCount() == 2) Answer(true);
          break;
        case SDLK_n:
          if (ButtonCount() == 2) Answer(false);
          break;
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_TAB:
          // With two buttons, either arrow or Tab simply swaps 0 and 1.
          g_Box.selected = ButtonCount() == 2 ? 1 - g_Box.selected : 0;
          Paint();
          break;
        default:
          break;
      }
      // Keys the box has no use for are swallowed too, whichever window they were meant for.
      return true;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A button acts on release; the press is only swallowed. The window is checked because the
      // coordinates are relative to the window the event belongs to.
      if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == id &&
          e.button.button == SDL_BUTTON_LEFT) {
        const SDL_Point p{e.button.x, e.button.y};
        for (int b = 0; b < ButtonCount(); ++b) {
          const SDL_Rect r = ButtonRect(b);
          if (SDL_PointInRect(&p, &r)) {
            Answer(b == 0);
            break;
          }
        }
      }
      return true;
    case SDL_WINDOWEVENT:
      // Window events of the other windows pass through, so they can still repaint while the box
      // is open.
      if (e.window.windowID != id) return false;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        return false;  // the window thread follows which of our windows is active
      }
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Closing the box from its frame counts as Escape does.
        Answer(ButtonCount() == 1);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        Paint();
      }
      return true;
    default:
      return false;
  }
}

void CloseMessageWindow(bool answer) {
  // Without an open box nothing is answered, so this may be called at any time on the way out.
  if (g_Box.window == nullptr) return;
  Answer(answer);
}

}  // namespace zn
