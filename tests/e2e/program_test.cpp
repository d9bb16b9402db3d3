// The whole program on a virtual X display, driven from outside as an operator would:
// xdotool presses keys and clicks the panel picture; the program's own screenshots and
// working files show what happened. Skipped where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "console/console_main.h"
#include "console/event_intake.h"
#include "core/arena.h"
#include "core/cues.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/fixture_types.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "frontend/monitor_paint.h"
#include "frontend/panel_layout.h"
#include "platform/net_link.h"
#include "support/olad.h"
#include "support/show_images.h"
#include "support/test_files.h"
#include "ui/monitor_font.h"

extern char** environ;

namespace zn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Every wait of this test: true as soon as `done` holds, false once `seconds` have passed
// without it. The deadlines are generous; a passing run never waits them out.
// Whether a user with no rights of its own may run the file: every folder above it
// searchable and the file itself executable by others.
bool OthersCanReach(const fs::path& file) {
  std::error_code error;
  const fs::path full = fs::absolute(file, error);
  if (error) return false;
  if ((fs::status(full, error).permissions() & fs::perms::others_exec) == fs::perms::none) {
    return false;
  }
  for (fs::path folder = full.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if ((fs::status(folder, error).permissions() & fs::perms::others_exec) == fs::perms::none) {
      return false;
    }
    if (folder == folder.root_path()) break;
  }
  return true;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// A child process with an environment of its own; stdout and stderr go to `log`.
struct Child {
  pid_t pid = -1;
  int status = -1;

  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& log, int extraFd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> all = env;
    for (char** e = environ; *e != nullptr; ++e) all.emplace_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFd);
    const int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) pid = -1;
    return pid > 0;
  }
  bool Exited() {
    if (pid <= 0) return true;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return true;
    }
    return false;
  }
  bool WaitExit(int seconds) {
    return WaitFor([this] { return Exited(); }, seconds);
  }
  int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  // How the child ended, for the failure messages.
  std::string Ending() const {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(ExitCode());
  }
  void Kill() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
  ~Child() { Kill(); }
};

using test::ReadText;

// A 24-bit BMP as our writer makes it: rows bottom up, padded to four bytes.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::string bytes;
  bool Load(const std::string& path) {
    bytes = ReadText(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    auto u32 = [&](size_t at) {
      return static_cast<unsigned char>(bytes[at]) |
             static_cast<unsigned char>(bytes[at + 1]) << 8 |
             static_cast<unsigned char>(bytes[at + 2]) << 16 |
             static_cast<unsigned char>(bytes[at + 3]) << 24;
    };
    width = static_cast<int>(u32(18));
    height = static_cast<int>(u32(22));
    return u32(28) == 24 &&
           bytes.size() >= 54 + static_cast<size_t>((width * 3 + 3) / 4 * 4) * height;
  }
  unsigned Pixel(int x, int y) const {
    const size_t stride = static_cast<size_t>((width * 3 + 3) / 4 * 4);
    const size_t at =
        54 + stride * static_cast<size_t>(height - 1 - y) + 3 * static_cast<size_t>(x);
    auto b = [&](size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(2) << 16 | b(1) << 8 | b(0);
  }
};

// A monitor row's text as the monitor font draws it.
std::string MonitorRowText(const Bitmap& monitor, int row);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_TRUE(xvfb_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                             "1920x1080x24", "-nolisten", "tcp"},
                            {}, home_ / "xvfb.log", fds[1]));
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << ReadText(home_ / "xvfb.log");
    display_ = ":" + number;
    env_ = {"DISPLAY=" + display_, "ZN_HOME=" + home_ / "zn", "XDG_CONFIG_HOME=" + home_ / "cfg",
            "SDL_AUDIODRIVER=dummy"};
  }
  void TearDown() override { xvfb_.Kill(); }

  bool StartProgram(Child& zn, const std::string& option = "--fresh") {
    return zn.Start({ZN_PROGRAM, option}, env_, home_ / "zn.log");
  }
  // xdotool's output, or "" when it failed (a test failure unless `mayFail`).
  std::string Xdotool(const std::vector<std::string>& args, bool mayFail = false) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = home_ / "xdotool.out";
    fs::remove(out);
    Child tool;
    if (!tool.Start(argv, env_, out) || !tool.WaitExit(20) || tool.ExitCode() != 0) {
      if (!mayFail) ADD_FAILURE() << "xdotool " << args.front() << ": " << ReadText(out);
      return "";
    }
    const std::string text = ReadText(out);
    return text.empty() ? "ok" : text;
  }
  // The mapped windows of that title: a window counts once it is on the screen. None
  // while nothing matches, and none when a window went away during the search (xdotool
  // then reports an X error): the callers wait and look again.
  std::vector<std::string> Windows(const std::string& name) {
    std::stringstream ids(Xdotool({"search", "--onlyvisible", "--name", name}, true));
    std::vector<std::string> out;
    for (std::string id; ids >> id;) {
      if (id.find_first_not_of("0123456789") != std::string::npos) return {};
      out.push_back(id);
    }
    return out;
  }
  struct Geometry {
    bool known = false;  // false when the window has gone
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  Geometry WindowGeometry(const std::string& id) {
    Geometry g;
    std::stringstream shape(Xdotool({"getwindowgeometry", "--shell", id}, true));
    for (std::string line; std::getline(shape, line);) {
      if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) g.width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) {
        g.height = std::stoi(line.substr(7));
        g.known = true;
      }
    }
    return g;
  }
  // The panel window and the message box share the title "WKorvoZel"; the panel is the
  // one as wide as a panel picture.
  bool FindTitled(bool panel, std::string& id, Geometry& g) {
    return WaitFor(
        [&] {
          for (const std::string& w : Windows("^WKorvoZel$")) {
            g = WindowGeometry(w);
            const bool wide = g.width == kPanelWidth24 || g.width == kPanelWidth48;
            if (g.known && wide == panel) {
              id = w;
              return true;
            }
          }
          return false;
        },
        30);
  }
  // The panel of a fresh show: it opens at the 24-master layout, the one the console asks
  // for.
  bool FindPanel(std::string& id) {
    Geometry g;
    return WaitFor([&] { return FindTitled(true, id, g) && g.width == kPanelWidth24; }, 30);
  }
  // A pixel of the whole screen as it is shown: what lies on top there, 0x00RRGGBB.
  unsigned ScreenPixel(int x, int y) const {
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return 0xFFFFFFFF;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned pixel = 0xFFFFFFFF;
    if (image != nullptr) {
      pixel = static_cast<unsigned>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
      XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixel;
  }
  // Keys go where the X focus is, as an operator's keyboard would.
  void PressKey(const std::string& window, const char* key) {
    ASSERT_NE(Xdotool({"windowfocus", "--sync", window}), "");
    ASSERT_NE(Xdotool({"key", key}), "");
  }
  void ClickPanelKey(const std::string& id, int panelX, int panelY, u32 key) {
    const PanelRect r = KeyRect(24, key);
    const int x = panelX + (r.left + r.right) / 2;
    const int y = panelY + (r.top + r.bottom) / 2;
    // mousemove --sync waits for the pointer to move: it must not be there already.
    const std::string at = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    if (Xdotool({"getmouselocation", "--shell"}).rfind(at, 0) != 0) {
      ASSERT_NE(Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}), "");
    }
    ASSERT_NE(Xdotool({"click", "1"}), "");
    (void)id;
  }
  // Pause: every window paints a picture of itself, numbered from 1 in each run and
  // from 0 again after 255. The program writes each file whole under its final name, so
  // a file that is there loads; the test removes it once read, so that a number used
  // again never finds an old picture.
  std::string Shot(const char* prefix, int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "zn/%s%03d.bmp", prefix, number % 256);
    return home_ / name;
  }
  // False (with the reason reported) when the pictures do not come.
  bool TakeShots(const std::string& window, Bitmap& panel, Bitmap& monitor) {
    PressKey(window, "Pause");
    if (HasFatalFailure()) return false;
    ++shots_;
    const std::string panelShot = Shot("korvo", shots_);
    const std::string monitorShot = Shot("mon1_", shots_);
    if (WaitFor([&] { return fs::exists(panelShot) && fs::exists(monitorShot); }, 30) &&
        panel.Load(panelShot) && monitor.Load(monitorShot)) {
      fs::remove(panelShot);
      fs::remove(monitorShot);
      return true;
    }
    ADD_FAILURE() << "no whole pictures " << panelShot << " and " << monitorShot << "\n"
                  << Log();
    return false;
  }
  // Takes pictures until the monitor's picture `shows` what is awaited.
  bool WaitShown(const std::string& window, Bitmap& panel, Bitmap& monitor,
                 const std::function<bool(const Bitmap&)>& shows) {
    bool pictures = true;
    const bool shown = WaitFor(
        [&] {
          pictures = TakeShots(window, panel, monitor);
          return !pictures || shows(monitor);
        },
        60);
    return pictures && shown;
  }
  // Starts the program and waits until the console has drawn its screen on the monitor.
  void StartAtTheConsoleScreen(Child& zn, std::string& panel, Bitmap& picture, Bitmap& monitor);
  // Text typed and a key pressed on the PC keyboard, the panel window focused.
  void TypeText(const std::string& panel, const char* text) {
    ASSERT_NE(Xdotool({"windowfocus", "--sync", panel}), "");
    ASSERT_NE(Xdotool({"type", "--delay", "80", text}), "");
  }
  void TypeKey(const std::string& panel, const char* name) {
    ASSERT_NE(Xdotool({"windowfocus", "--sync", panel}), "");
    ASSERT_NE(Xdotool({"key", "--delay", "80", name}), "");
  }
  // A fader of the 24-master panel at `place` dragged with the mouse from the bottom of its
  // travel to `percent` (one percent a pixel above its base).
  void DragFader(const Geometry& place, const FaderSlot& slot, int percent) {
    const PanelRect knob = FaderKnobRect(slot, 0);
    const std::string x = std::to_string(place.x + (knob.left + knob.right) / 2);
    const int y = place.y + (knob.top + knob.bottom) / 2;
    const int target = place.y + slot.baseY - percent;
    ASSERT_NE(Xdotool({"mousemove", "--sync", x, std::to_string(y)}), "");
    ASSERT_NE(Xdotool({"mousedown", "1"}), "");
    for (int step = 1; step <= 4; ++step) {
      ASSERT_NE(Xdotool({"mousemove", "--sync", x, std::to_string(y + (target - y) * step / 4)}),
                "");
    }
    ASSERT_NE(Xdotool({"mouseup", "1"}), "");
  }
  // A special fader (X1 0, X2 1, SX 2, SM 3, GM 4) pushed to the top of its travel.
  void RaiseSpecialFader(const Geometry& place, u32 fader) {
    ASSERT_NO_FATAL_FAILURE(DragFader(place, SpecialFaderSlot(24, fader), 100));
  }
  // The grand master up: output is dark until it is.
  void RaiseGrandMaster(const Geometry& place) { RaiseSpecialFader(place, 4); }
  // What the monitor shows, for a failure's message.
  std::string ScreenText(const std::string& panel, Bitmap& picture, Bitmap& monitor);
  // MENU 4 0: the Ethernet screen. MENU, 1 ENTER: the network on; down to the session,
  // 1 ENTER (once this console hears itself): this console the master; its first output
  // (three fields right) on Art-Net universe 0.
  void TurnArtNetOn(const std::string& panel, const Geometry& place, Bitmap& picture,
                    Bitmap& monitor);

  // What the program wrote to standard output and error, for a failure's message.
  std::string Log() const { return ReadText(home_ / "zn.log"); }
  // SIGTERM, and the program gone within 30 s.
  void Stop(Child& zn) {
    kill(zn.pid, SIGTERM);
    ASSERT_TRUE(zn.WaitExit(30)) << Log();
  }
  // True once the program has written its working files (the device file comes last).
  bool WorkingFilesWritten() {
    return WaitFor([&] { return fs::exists(home_ / "zn/TEMP/wQteKorvoZel.dev"); }, 30);
  }
  // A headless run ended by SIGTERM: its working snapshot is there for the next start.
  void RunHeadlessOnce() {
    Child first;
    ASSERT_TRUE(StartProgram(first, "--headless"));
    ASSERT_TRUE(WorkingFilesWritten()) << Log();
    ASSERT_NO_FATAL_FAILURE(Stop(first));
  }
  // The first mapped window whose title matches `name`, waited for.
  bool FindNamed(const std::string& name, std::string& id) {
    return WaitFor(
        [&] {
          const std::vector<std::string> found = Windows(name);
          if (found.empty()) return false;
          id = found.front();
          return true;
        },
        30);
  }
  // True once the continue box has gone: the panel is the one window of the title.
  bool OnlyThePanelShown() {
    return WaitFor([&] { return Windows("^WKorvoZel$").size() == 1; }, 30);
  }
  // A left click at a point of the screen.
  void ClickAt(int x, int y) {
    ASSERT_NE(Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}), "");
    ASSERT_NE(Xdotool({"click", "1"}), "");
  }

  // The program started and its panel window found.
  void StartToThePanel(Child& zn, std::string& panel) {
    ASSERT_TRUE(StartProgram(zn));
    ASSERT_TRUE(FindPanel(panel)) << Log() << ReadText(home_ / "xvfb.log");
  }

  // The console most tests drive (panel_, place_, picture_, monitor_) started, and waited for
  // until its console screen is drawn; the panel's place is known.
  void Start(Child& zn) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheConsoleScreen(zn, panel_, picture_, monitor_));
    place_ = WindowGeometry(panel_);
    ASSERT_TRUE(place_.known);
  }
  // A start that asks whether to continue the show, answered Yes with Return.
  void StartContinuing(Child& zn) {
    ASSERT_TRUE(StartProgram(zn));
    std::string box;
    Geometry shape;
    ASSERT_TRUE(FindTitled(false, box, shape)) << Log();
    ASSERT_TRUE(FindTitled(true, panel_, place_)) << Log();
    PressKey(box, "Return");
    ASSERT_TRUE(OnlyThePanelShown());
  }
  bool Shown(const std::function<bool(const Bitmap&)>& shows) {
    return WaitShown(panel_, picture_, monitor_, shows);
  }
  void Type(const char* text) { TypeText(panel_, text); }
  void Key(const char* name) { TypeKey(panel_, name); }
  void Click(u32 key) { ClickPanelKey(panel_, place_.x, place_.y, key); }
  std::string ScreenText() { return ScreenText(panel_, picture_, monitor_); }
  // Art-Net on (TurnArtNetOn) until `heard` holds, then EXIT: back at the output screen.
  void TurnArtNetOnUntil(const std::function<bool()>& heard) {
    ASSERT_NO_FATAL_FAILURE(TurnArtNetOn(panel_, place_, picture_, monitor_));
    ASSERT_TRUE(WaitFor(heard, 30)) << "no Art-Net\n" << ScreenText() << Log();
    Click(kKeyExit);
  }

  test::TempFolder home_;
  Child xvfb_;
  std::string display_;
  std::vector<std::string> env_;
  int shots_ = 0;
  std::string panel_;
  Bitmap picture_;
  Bitmap monitor_;
  Geometry place_;
};

// Whether a monitor picture's row holds `text` at `column`, starts with it, or holds it.
std::function<bool(const Bitmap&)> RowAt(int row, int column, const std::string& text) {
  return [=](const Bitmap& m) { return MonitorRowText(m, row).substr(column, text.size()) == text; };
}
std::function<bool(const Bitmap&)> RowStarts(int row, const std::string& text) {
  return [row, text](const Bitmap& m) { return MonitorRowText(m, row).rfind(text, 0) == 0; };
}
std::function<bool(const Bitmap&)> RowHas(int row, const std::string& text) {
  return [row, text](const Bitmap& m) {
    return MonitorRowText(m, row).find(text) != std::string::npos;
  };
}

// The lines of a log that are not the program's own ("zn: ..."), for a failure message.
std::string ForeignLines(const std::string& log) {
  std::stringstream lines(log);
  std::string foreign;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("zn: ", 0) != 0) foreign += line + "\n";
  }
  return foreign;
}

constexpr unsigned kLightBlue = 0x5555FF;
constexpr unsigned kRed = 0xAA0000;
constexpr unsigned kWhite = 0xFFFFFF;

// A picture is painted inverted while the program has no focus: every colour complemented.
bool IsColour(unsigned pixel, unsigned colour) {
  return pixel == colour || pixel == (~colour & 0xFFFFFF);
}
// The middle of a text cell of the monitor picture: its background where the cell is blank.
unsigned CellColour(const Bitmap& monitor, int column, int row) {
  return monitor.Pixel(1 + 8 * column + 3, 1 + 11 * row + 5);
}

void ProgramTest::StartAtTheConsoleScreen(Child& zn, std::string& panel, Bitmap& picture,
                                          Bitmap& monitor) {
  ASSERT_NO_FATAL_FAILURE(StartToThePanel(zn, panel));
  ASSERT_TRUE(WaitShown(panel, picture, monitor, [](const Bitmap& m) {
    return IsColour(CellColour(m, 40, 20), kWhite);
  })) << Log();
}

constexpr int kQuestionRows[] = {14, 15, 17, 18};
std::string QuestionColours(const Bitmap& monitor) {
  std::stringstream out;
  for (int row : kQuestionRows)
    out << " row " << row << ' ' << std::hex << CellColour(monitor, 70, row);
  return out.str();
}

TEST_F(ProgramTest, RunsEndsThroughTheExitItemAndOffersToContinueOnceOnly) {
  Child zn;
  std::string panel;
  ASSERT_NO_FATAL_FAILURE(StartToThePanel(zn, panel));
  // The working folder and its files are there. The panel opens before the console has
  // set up its message files: they come soon after.
  EXPECT_TRUE(WaitFor([&] { return fs::exists(home_ / "zn/66666666.000"); }, 30));
  EXPECT_TRUE(fs::is_directory(home_ / "zn/TEMP"));

  // Pause: pictures of the panel (24 masters) and the console monitor, taken until the
  // console has drawn its screen over the start-up picture (which is blue where the
  // console's screen is white: below the crossfader's cue lines of the masters panel).
  Bitmap picture;
  Bitmap monitor;
  ASSERT_TRUE(WaitShown(panel, picture, monitor,
                        [](const Bitmap& m) { return IsColour(CellColour(m, 40, 20), kWhite); }))
      << std::hex << CellColour(monitor, 40, 20) << "\n"
      << Log();
  EXPECT_EQ(picture.width, 1094);
  EXPECT_EQ(picture.height, 538);
  // The LCD's first cell is a blank normal cell: light blue.
  const unsigned lcd = picture.Pixel(610, 184);
  EXPECT_TRUE(IsColour(lcd, kLightBlue)) << std::hex << lcd;
  EXPECT_EQ(monitor.width, 642);
  EXPECT_EQ(monitor.height, 398);
  // Painted since it narrowed: the panel stands where it stays.
  const Geometry place = WindowGeometry(panel);
  ASSERT_TRUE(place.known && place.width == kPanelWidth24) << place.width;
  const int px = place.x;
  const int py = place.y;

  // MENU, then 9 and 9: the exit question, message 703 on rows 14-18 in 0x4F.
  ClickPanelKey(panel, px, py, 57);
  ClickPanelKey(panel, px, py, 9);
  ClickPanelKey(panel, px, py, 9);
  ASSERT_TRUE(WaitShown(panel, picture, monitor,
                        [](const Bitmap& m) {
                          for (int row : kQuestionRows) {
                            if (!IsColour(CellColour(m, 70, row), kRed)) return false;
                          }
                          return true;
                        }))
      << QuestionColours(monitor) << "\n"
      << Log();
  const unsigned margin = monitor.Pixel(0, 0);
  EXPECT_TRUE(margin == 0 || margin == 0xFFFFFF) << std::hex << margin;
  EXPECT_NE(CellColour(monitor, 70, 13), CellColour(monitor, 70, 14))
      << "row 13 is not the question";

  // Any key ends the program with every working file written.
  ClickPanelKey(panel, px, py, 60);
  ASSERT_TRUE(zn.WaitExit(30)) << Log();
  EXPECT_EQ(zn.ExitCode(), 0) << Log();
  EXPECT_EQ(fs::file_size(home_ / "zn/TEMP/wQteKorvoZel.mem"), 4'194'310u);
  EXPECT_TRUE(fs::exists(home_ / "zn/TEMP/wQteKorvoZel.fix"));
  EXPECT_TRUE(fs::exists(home_ / "zn/TEMP/wQteKorvoZel.dev"));
  const std::string ini = ReadText(home_ / "cfg/zn/zn.ini");
  EXPECT_NE(ini.find("[KorvoZelB]"), std::string::npos) << ini;
  const size_t at = ini.find("XYw=");
  ASSERT_NE(at, std::string::npos) << ini;
  int commas = 0;
  for (size_t i = at; i < ini.size() && ini[i] != '\n'; ++i) commas += ini[i] == ',';
  EXPECT_EQ(commas, 9) << ini;

  // A second start asks "Continue last show?": a box beside the panel, both "WKorvoZel".
  Child again;
  ASSERT_TRUE(StartProgram(again));
  std::string box;
  Geometry boxShape;
  ASSERT_TRUE(FindTitled(false, box, boxShape)) << Log();
  // A second instance does not start while the first runs.
  Child second;
  ASSERT_TRUE(StartProgram(second));
  ASSERT_TRUE(second.WaitExit(20));
  EXPECT_EQ(second.ExitCode(), 0);
  // Yes: the box goes, the console runs on; SIGTERM ends it as the exit item does.
  PressKey(box, "Return");
  ASSERT_TRUE(OnlyThePanelShown());
  fs::remove(home_ / "zn/TEMP/wQteKorvoZel.mem");
  ASSERT_NO_FATAL_FAILURE(Stop(again));
  EXPECT_EQ(again.ExitCode(), 0) << again.Ending() << "\n" << Log();
  EXPECT_EQ(fs::file_size(home_ / "zn/TEMP/wQteKorvoZel.mem"), 4'194'310u);
}

// The console's own fatal errors are failures for whoever started it: a script or a
// service manager must see them in the exit status.
TEST_F(ProgramTest, AFatalErrorAtStartEndsWithAFailureStatus) {
  // A folder where the fixture working file must go: the fresh start cannot write it.
  fs::create_directories(home_ / "zn/TEMP/wQteKorvoZel.fix");
  Child zn;
  ASSERT_TRUE(StartProgram(zn, "--headless"));
  ASSERT_TRUE(zn.WaitExit(30)) << Log();
  EXPECT_EQ(zn.ExitCode(), 1) << Log();
  EXPECT_NE(Log().find("Error: FIXTURE write"), std::string::npos)
      << Log();
}

// SIGTERM must end the program even when the save fails and the Error box would wait
// for an OK that nobody gives: the message goes to standard error, the working files that
// can be written are.
TEST_F(ProgramTest, SigtermWithAFailingSaveEndsAndSaysWhy) {
  fs::create_directories(home_ / "zn/TEMP/wQteKorvoZel.mem");
  Child zn;
  std::string panel;
  ASSERT_NO_FATAL_FAILURE(StartToThePanel(zn, panel));
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 1) << zn.Ending() << "\n" << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("Error: TEMP\\wQteKorvoZel.mem write"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_regular_file(home_ / "zn/TEMP/wQteKorvoZel.fix"));
  EXPECT_TRUE(fs::is_regular_file(home_ / "zn/TEMP/wQteKorvoZel.dev"));
}

// One console per user: a second start with a working folder of its own is still turned
// away while the first runs, since both would write the one zn.ini.
TEST_F(ProgramTest, ASecondConsoleInAnotherWorkingFolderIsTurnedAway) {
  Child first;
  ASSERT_TRUE(StartProgram(first, "--headless"));
  ASSERT_TRUE(WorkingFilesWritten()) << Log();
  std::vector<std::string> other = env_;
  other.insert(other.begin(), "ZN_HOME=" + home_ / "other");
  Child second;
  ASSERT_TRUE(second.Start({ZN_PROGRAM, "--headless"}, other, home_ / "second.log"));
  ASSERT_TRUE(second.WaitExit(20)) << ReadText(home_ / "second.log");
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_FALSE(fs::exists(home_ / "other/TEMP/wQteKorvoZel.dev")) << "the second console ran";
  EXPECT_FALSE(first.Exited());
  ASSERT_NO_FATAL_FAILURE(Stop(first));
  EXPECT_EQ(first.ExitCode(), 0) << Log();
}

// With a display a lock that cannot be made is also shown: an Error box, dismissed by a
// click on OK, then the failure status.
TEST_F(ProgramTest, ALockThatCannotBeMadeIsShownInAnErrorBox) {
  fs::create_directories(home_ / "cfg/zn/zn.lock");
  Child zn;
  ASSERT_TRUE(StartProgram(zn));
  std::string box;
  ASSERT_TRUE(FindNamed("^Error$", box)) << Log();
  const Geometry g = WindowGeometry(box);
  ASSERT_TRUE(g.known);
  ASSERT_NO_FATAL_FAILURE(ClickAt(g.x + g.width / 2, g.y + g.height - 16 - 12));
  ASSERT_TRUE(zn.WaitExit(30)) << Log();
  EXPECT_EQ(zn.ExitCode(), 1) << zn.Ending() << "\n" << Log();
  EXPECT_NE(Log().find("zn.lock"), std::string::npos)
      << Log();
}

// The Error box of a failed start taken away from outside (or the display under it): no
// X error ends the program, which ends with its failure status and nothing but its own
// words.
TEST_F(ProgramTest, AStartErrorBoxDestroyedFromOutsideEndsQuietlyWithTheFailure) {
  fs::create_directories(home_ / "cfg/zn/zn.lock");
  Child zn;
  ASSERT_TRUE(StartProgram(zn));
  std::string box;
  ASSERT_TRUE(FindNamed("^Error$", box)) << Log();
  ASSERT_NE(Xdotool({"windowclose", box}), "");
  ASSERT_TRUE(zn.WaitExit(30)) << Log();
  EXPECT_EQ(zn.ExitCode(), 1) << zn.Ending() << "\n" << Log();
  EXPECT_EQ(ForeignLines(Log()), "");
}

// The display going away under a running console (its X server ended) ends the console as
// its exit item does: every working file written, the reason said.
TEST_F(ProgramTest, ALostDisplayEndsTheConsoleWithTheShowSaved) {
  Child zn;
  std::string panel;
  ASSERT_NO_FATAL_FAILURE(StartToThePanel(zn, panel));
  ASSERT_TRUE(WorkingFilesWritten());
  fs::remove(home_ / "zn/TEMP/wQteKorvoZel.dev");
  xvfb_.Kill();
  ASSERT_TRUE(zn.WaitExit(60)) << Log();
  const std::string log = Log();
  EXPECT_EQ(zn.ExitCode(), 0) << zn.Ending() << "\n" << log;
  EXPECT_NE(log.find("zn: the connection to the display was lost"), std::string::npos) << log;
  EXPECT_EQ(ForeignLines(log), "");
  EXPECT_EQ(fs::file_size(home_ / "zn/TEMP/wQteKorvoZel.mem"), 4'194'310u);
  EXPECT_TRUE(fs::is_regular_file(home_ / "zn/TEMP/wQteKorvoZel.dev"));
  EXPECT_NE(ReadText(home_ / "cfg/zn/zn.ini").find("GmSmSx="), std::string::npos);
}

// A working folder whose TEMP cannot be written is an error with its reason and a failure
// status, not a silent "already running". Root writes anywhere, so then the program runs
// as nobody.
TEST_F(ProgramTest, AReadOnlyTempFolderIsAFailureThatSaysWhy) {
  fs::create_directories(home_ / "zn/TEMP");
  fs::create_directories(home_ / "cfg");
  for (const std::string& folder : {home_.Path(), home_ / "cfg"}) {
    fs::permissions(folder, fs::perms::all);
  }
  fs::permissions(home_ / "zn", fs::perms::all);
  fs::permissions(home_ / "zn/TEMP", fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> argv = {ZN_PROGRAM, "--headless"};
  if (geteuid() == 0) {
    if (!OthersCanReach(ZN_PROGRAM)) {
      GTEST_SKIP() << "running as root, and nobody may not reach " << ZN_PROGRAM
                   << " from its folders: the read-only TEMP cannot be shown here";
    }
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  Child zn;
  ASSERT_TRUE(zn.Start(argv, env_, home_ / "zn.log"));
  ASSERT_TRUE(zn.WaitExit(30)) << Log();
  EXPECT_NE(zn.ExitCode(), 0) << Log();
  EXPECT_NE(Log().find("TEMP"), std::string::npos)
      << Log();
}

// A show that cannot be continued is never lost in silence: the reason is said, and the
// snapshot survives the fresh start's exit as the backup.
TEST_F(ProgramTest, AContinueThatCannotBeDoneSaysWhyAndKeepsTheShow) {
  ASSERT_NO_FATAL_FAILURE(RunHeadlessOnce());
  const std::string show = ReadText(home_ / "zn/TEMP/wQteKorvoZel.mem");
  ASSERT_EQ(show.size(), 4'194'310u);
  fs::remove(home_ / "zn/TEMP/wQteKorvoZel.fix");

  Child again;
  ASSERT_TRUE(again.Start({ZN_PROGRAM, "--headless", "--continue"}, env_, home_ / "again.log"));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(home_ / "zn/TEMP/wQteKorvoZel.fix"); }, 30));
  ASSERT_NO_FATAL_FAILURE(Stop(again));
  EXPECT_EQ(again.ExitCode(), 0);
  const std::string log = ReadText(home_ / "again.log");
  EXPECT_NE(log.find("could not be continued: the fixture working file"), std::string::npos)
      << log;
  EXPECT_NE(log.find("wQteKorvoZel.bak"), std::string::npos) << log;
  EXPECT_TRUE(ReadText(home_ / "zn/TEMP/wQteKorvoZel.bak") == show) << "the old show is kept";
  EXPECT_EQ(fs::file_size(home_ / "zn/TEMP/wQteKorvoZel.mem"), 4'194'310u);
}

// A window destroyed from outside (xdotool windowclose, a crashing window manager) ends
// the console as its exit item does: no X error, every working file written.
TEST_F(ProgramTest, ADestroyedWindowEndsTheConsoleWithTheShowSaved) {
  for (const bool panelWindow : {true, false}) {
    SCOPED_TRACE(panelWindow ? "panel" : "monitor");
    for (const char* file : {"zn/TEMP/wQteKorvoZel.mem", "zn/TEMP/wQteKorvoZel.fix",
                             "zn/TEMP/wQteKorvoZel.dev"}) {
      fs::remove(home_ / file);
    }
    Child zn;
    std::string panel;
    ASSERT_NO_FATAL_FAILURE(StartToThePanel(zn, panel));
    std::string target = panel;
    if (!panelWindow) {
      ASSERT_TRUE(WaitFor(
          [&] {
            std::stringstream ids(Xdotool(
                {"search", "--onlyvisible", "--pid", std::to_string(zn.pid)}, true));
            for (std::string id; ids >> id;) {
              if (WindowGeometry(id).width == 642) {
                target = id;
                return true;
              }
            }
            return false;
          },
          30));
    }
    fs::remove(home_ / "zn/TEMP/wQteKorvoZel.fix");
    fs::remove(home_ / "zn/TEMP/wQteKorvoZel.dev");
    ASSERT_NE(Xdotool({"windowclose", target}), "");
    ASSERT_TRUE(zn.WaitExit(30)) << Log();
    EXPECT_EQ(zn.ExitCode(), 0) << Log();
    EXPECT_EQ(fs::file_size(home_ / "zn/TEMP/wQteKorvoZel.mem"), 4'194'310u);
    EXPECT_TRUE(fs::is_regular_file(home_ / "zn/TEMP/wQteKorvoZel.fix"));
    EXPECT_TRUE(fs::is_regular_file(home_ / "zn/TEMP/wQteKorvoZel.dev"));
    fs::remove(home_ / "zn/TEMP/wQteKorvoZel.mem");  // the next start is a fresh one again
  }
}

// Xvfb has no window manager: nothing but the program keeps its question above the panel.
// The box must be the top window where it sits, centred on the panel as shown, and answer
// a click; the panel opens at its final size.
TEST_F(ProgramTest, TheContinueBoxIsOnTopCentredOnThePanelAndTakesAClick) {
  ASSERT_NO_FATAL_FAILURE(RunHeadlessOnce());

  Child zn;
  ASSERT_TRUE(StartProgram(zn));
  std::string panel;
  Geometry panelShape;
  ASSERT_TRUE(FindTitled(true, panel, panelShape)) << Log();
  EXPECT_EQ(panelShape.width, kPanelWidth24) << "the panel's first size is its final one";
  std::string box;
  Geometry boxShape;
  ASSERT_TRUE(FindTitled(false, box, boxShape)) << Log();
  // Settled: the monitors are up and the panel has its place.
  ASSERT_TRUE(WaitFor(
      [&] {
        panelShape = WindowGeometry(panel);
        boxShape = WindowGeometry(box);
        return panelShape.known && boxShape.known &&
               ScreenPixel(boxShape.x + 4, boxShape.y + 4) == 0xD4D0C8;
      },
      30))
      << std::hex << ScreenPixel(boxShape.x + 4, boxShape.y + 4) << " at " << std::dec
      << boxShape.x << "," << boxShape.y;
  EXPECT_EQ(panelShape.width, kPanelWidth24);
  EXPECT_LE(std::abs((boxShape.x + boxShape.width / 2) - (panelShape.x + panelShape.width / 2)), 1);
  EXPECT_LE(std::abs((boxShape.y + boxShape.height / 2) - (panelShape.y + 538 / 2)), 1);
  // The Yes button: the left one of the two 72 x 24 buttons, 16 apart, 16 above the bottom.
  const int yesX = boxShape.x + (boxShape.width - 160) / 2 + 36;
  const int yesY = boxShape.y + boxShape.height - 16 - 12;
  ASSERT_NO_FATAL_FAILURE(ClickAt(yesX, yesY));
  ASSERT_TRUE(OnlyThePanelShown()) << "the click did not answer the box";
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0) << Log();
}

// Without a display only the program's own lines reach standard error: no library's
// complaint about a session that is not there.
TEST_F(ProgramTest, WithoutADisplayOnlyTheProgramSpeaks) {
  std::vector<std::string> none = {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="};
  none.insert(none.end(), env_.begin() + 1, env_.end());  // all but DISPLAY
  Child zn;
  ASSERT_TRUE(zn.Start({ZN_PROGRAM, "--fresh"}, none, home_ / "zn.log"));
  ASSERT_TRUE(WorkingFilesWritten());
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  const std::string log = Log();
  EXPECT_NE(log.find("zn: no display ("), std::string::npos) << log;
  EXPECT_EQ(ForeignLines(log), "");
}

// Without a sound card the tone falls back to silence without a word: no sound library's
// complaint reaches standard error, with windows or without.
TEST_F(ProgramTest, WithoutASoundCardOnlyTheProgramSpeaks) {
  std::vector<std::string> env = env_;
  for (std::string& e : env) {
    if (e.rfind("SDL_AUDIODRIVER=", 0) == 0) e = "SDL_AUDIODRIVER=";  // SDL's own choice
  }
  for (const char* option : {"--fresh", "--headless"}) {
    SCOPED_TRACE(option);
    fs::remove(home_ / "zn/TEMP/wQteKorvoZel.mem");
    fs::remove(home_ / "zn/TEMP/wQteKorvoZel.dev");
    fs::remove(home_ / "zn.log");
    Child zn;
    ASSERT_TRUE(zn.Start({ZN_PROGRAM, option}, env, home_ / "zn.log"));
    ASSERT_TRUE(WorkingFilesWritten());
    ASSERT_NO_FATAL_FAILURE(Stop(zn));
    EXPECT_EQ(zn.ExitCode(), 0);
    EXPECT_EQ(ForeignLines(Log()), "");
  }
}


// The text of a monitor picture's row, each cell read back through the monitor font: the
// colour of most of a cell's pixels is its background, the others its glyph. '?' for a
// cell that is no glyph (the pointer cell, a picture taken mid-paint).
std::string MonitorRowText(const Bitmap& monitor, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    unsigned pixels[11][8];
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 8; ++x)
        pixels[y][x] = monitor.Pixel(1 + 8 * column + x, 1 + 11 * row + y);
    }
    const unsigned first = pixels[0][0];
    int same = 0;
    for (const auto& line : pixels) {
      for (unsigned p : line) same += p == first ? 1 : 0;
    }
    unsigned background = first;
    if (same < 44) {
      for (const auto& line : pixels) {
        for (unsigned p : line) {
          if (p != first) background = p;
        }
      }
    }
    u8 bits[11];
    for (int y = 0; y < 11; ++y) {
      bits[y] = 0;
      for (int x = 0; x < 8; ++x) {
        if (pixels[y][x] != background) bits[y] = static_cast<u8>(bits[y] | 0x80 >> x);
      }
    }
    char found = '?';
    for (int c = 32; c < 127 && found == '?'; ++c) {
      if (std::equal(bits, bits + 11, MonitorFont[c])) found = static_cast<char>(c);
    }
    text += found;
  }
  return text;
}

// Every row of a monitor picture, one a line.
std::string MonitorText(const Bitmap& monitor) {
  std::string rows;
  for (int r = 0; r < 36; ++r) rows += MonitorRowText(monitor, r) + "\n";
  for (char& c : rows) c = (c == '\n' || (c >= 32 && c < 127)) ? c : '?';
  return rows;
}

std::string ProgramTest::ScreenText(const std::string& panel, Bitmap& picture, Bitmap& monitor) {
  TakeShots(panel, picture, monitor);
  return MonitorText(monitor);
}

void ProgramTest::TurnArtNetOn(const std::string& panel, const Geometry& place, Bitmap& picture,
                               Bitmap& monitor) {
  const auto click = [&](u32 k) { ClickPanelKey(panel, place.x, place.y, k); };
  click(57);
  click(4);
  click(0);
  ASSERT_TRUE(WaitShown(panel, picture, monitor, RowStarts(0, "Ethernet Configuration")))
      << MonitorRowText(monitor, 0);
  click(57);
  TypeText(panel, "1");
  TypeKey(panel, "Return");
  click(67);
  ASSERT_TRUE(WaitShown(panel, picture, monitor, RowStarts(12, " 1"))) << MonitorRowText(monitor, 12);
  TypeText(panel, "1");
  TypeKey(panel, "Return");
  for (int i = 0; i < 3; ++i) click(66);
  TypeText(panel, "1");
  TypeKey(panel, "Return");
}

// The PC keyboard types commands: '+' CHANNEL, '*' THRU, Return ENTER, '/' @, as the
// command line band of the console monitor shows them; the @ finds the channels selected.
TEST_F(ProgramTest, TypedKeysBuildTheCommandOnTheCommandLineBand) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));

  ASSERT_NO_FATAL_FAILURE(Type("+1*5"));
  ASSERT_NO_FATAL_FAILURE(Key("Return"));
  const std::string typed = "CHANNEL 1THRU 5ENTER";
  EXPECT_TRUE(Shown(RowHas(34, typed))) << MonitorRowText(monitor_, 34);

  ASSERT_NO_FATAL_FAILURE(Type("/50"));
  EXPECT_TRUE(Shown(RowHas(34, typed + " @ 50"))) << MonitorRowText(monitor_, 34);
  EXPECT_EQ(MonitorRowText(monitor_, 35).find("Nothing selected"), std::string::npos)
      << "the channels are selected: the level is taken";

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}


// The monitor windows shown now: the top-level windows of a monitor's size that are mapped.
int ShownMonitorWindows(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return -1;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  int shown = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable &&
          a.width == kMonitorWidth && a.height == kMonitorHeight) {
        ++shown;
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return shown;
}

// The program at its console screen, and a setup item opened on the panel's keys: MENU and
// the item's two digits, until the monitor shows the item's title.
class SetupItemTest : public ProgramTest {
 protected:
  void OpenItem(u32 tens, u32 ones, const char* title) {
    ASSERT_NO_FATAL_FAILURE(Start(zn_));
    for (u32 k : {57u, tens, ones}) Click(k);
    ASSERT_TRUE(Shown(RowHas(0, title))) << MonitorRowText(monitor_, 0);
  }
  void Stop() { ASSERT_NO_FATAL_FAILURE(ProgramTest::Stop(zn_)); }
  Child zn_;
};

// Setup item 60 on the panel's keys, then the monitor count typed on the PC keyboard: the
// window thread opens the second monitor window for 2 and closes it again for 1.
TEST_F(SetupItemTest, TheMonitorCountOpensAndClosesTheSecondMonitorWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenItem(6, 0, "Monitors Configuration"));
  EXPECT_EQ(ShownMonitorWindows(display_), 1);
  Type("2");
  Key("Return");
  EXPECT_TRUE(WaitFor([&] { return ShownMonitorWindows(display_) == 2; }, 30))
      << ShownMonitorWindows(display_);
  Type("1");
  Key("Return");
  EXPECT_TRUE(WaitFor([&] { return ShownMonitorWindows(display_) == 1; }, 30))
      << ShownMonitorWindows(display_);
  Stop();
}

// Setup item 50: 48 masters typed and confirmed with a second ENTER; the panel window takes
// its 48-fader layout once the question is answered.
TEST_F(SetupItemTest, FortyEightMastersConfirmedWidenThePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenItem(5, 0, "Console Configuration"));
  ASSERT_EQ(place_.width, kPanelWidth24);
  Type("48");
  Key("Return");
  ASSERT_TRUE(Shown(RowHas(35, "Apply the new configuration"))) << MonitorRowText(monitor_, 35);
  EXPECT_EQ(WindowGeometry(panel_).width, kPanelWidth24) << "nothing changes before the answer";
  Key("Return");
  EXPECT_TRUE(WaitFor([&] { return WindowGeometry(panel_).width == kPanelWidth48; }, 30))
      << WindowGeometry(panel_).width;
  Stop();
}

// The middle of a cell's top row of pixels, inside the glyph's blank top line: the cell's
// background even where a digit fills the cell's middle.
unsigned CellBackground(const Bitmap& monitor, int column, int row) {
  return monitor.Pixel(1 + 8 * column + 3, 1 + 11 * row);
}
// The first monitor row showing five levels of 50 side by side, or -1; the channels' own
// cells, in their source's colour, are the row above.
int FiftiesRow(const Bitmap& monitor) {
  for (int row = 1; row < 34; ++row) {
    if (MonitorRowText(monitor, row).rfind(" 50  50  50  50  50 ", 0) == 0) return row;
  }
  return -1;
}

// Channels 1 to 5 typed at 50 on the PC keyboard: their level cells on the monitor take the
// colour of the Editor's selected channels, their neighbour keeps the body colour.
TEST_F(ProgramTest, TypedLevelsPaintTheChannelsLevelCellsInTheEditorsColour) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));

  ASSERT_NO_FATAL_FAILURE(Type("+1*5/50"));
  ASSERT_NO_FATAL_FAILURE(Key("Return"));
  constexpr unsigned kEditorSelected = 0xFF5555;  // the light red behind the Editor's levels
  int row = -1;
  EXPECT_TRUE(Shown([&](const Bitmap& m) {
    row = FiftiesRow(m);
    if (row < 0) return false;
    for (int c = 0; c < 5; ++c) {
      if (!IsColour(CellBackground(m, 4 * c + 1, row - 1), kEditorSelected) ||
          !IsColour(CellBackground(m, 4 * c + 2, row - 1), kEditorSelected))
        return false;
    }
    return true;
  })) << MonitorText(monitor_);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(IsColour(CellBackground(monitor_, 22, row - 1), kWhite))
      << std::hex << CellBackground(monitor_, 22, row - 1);

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}

// The security code typed twice on the Security row of the setup rows (MENU 3 4) locks the
// stored objects: CUE 1 REC is refused with "Locked by the security code" until the code
// is typed there once more.
TEST_F(ProgramTest, TheSecurityCodeSetInTheSetupRowsLocksRecordingUntilTypedAgain) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  const auto typeCode = [&] {
    for (u32 d = 1; d <= 8; ++d) Click(d);
  };
  const auto openSetupRows = [&] {
    Click(57);
    Click(3);
    Click(4);
  };
  openSetupRows();
  ASSERT_TRUE(Shown(RowHas(24, "Security..... DISABLED"))) << MonitorRowText(monitor_, 24);
  typeCode();
  ASSERT_TRUE(Shown(RowHas(24, "Repeat!!"))) << MonitorRowText(monitor_, 24);
  typeCode();
  ASSERT_TRUE(Shown(RowHas(24, "Security..... ENABLED"))) << MonitorRowText(monitor_, 24);
  EXPECT_EQ(MonitorRowText(monitor_, 24).find("12345678"), std::string::npos) << "never shown";
  Click(60);
  Click(54);
  Click(1);
  Click(52);
  EXPECT_TRUE(Shown(RowHas(35, "Locked by the security code"))) << MonitorRowText(monitor_, 35);

  Click(60);
  openSetupRows();
  ASSERT_TRUE(Shown(RowHas(24, "Security..... ENABLED")));
  typeCode();
  EXPECT_TRUE(Shown(RowHas(24, "Security..... DISABLED"))) << MonitorRowText(monitor_, 24);

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}

// The tests whose console sends Art-Net to port 6454 on loopback, where every receiver of
// the machine hears every console: they run one at a time (their fixtures are named
// Network*, which the build gives one lock).
class NetworkProgramTest : public ProgramTest {
 protected:
  // Debian's olad (olad_) on loopback, its Art-Net input on universe 0; false with the
  // reason when it cannot run. Started again after Stop, it listens where it did.
  bool StartOlad(std::string& why) {
    const u16 http = static_cast<u16>(30000 + getpid() % 10000 * 2 % 10000);
    return olad_.Start(home_ / "ola", http, static_cast<u16>(http + 1), 0, why);
  }
  // olad and the console (Start), until olad hears the console's Art-Net; back at the
  // output screen. Skips the test when olad cannot run (the caller returns when
  // IsSkipped()).
  void StartBesideOlad(Child& zn) {
    std::string why;
    if (!StartOlad(why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(Start(zn));
    ASSERT_NO_FATAL_FAILURE(TurnArtNetOnUntil([&] { return OladLevel(1) == 0; }));
  }
  // The level olad holds on DMX channel `channel` (from 1), -1 while it holds none.
  int OladLevel(size_t channel) const {
    const std::vector<int> levels = olad_.Levels();
    return levels.size() == 512 ? levels[channel - 1] : -1;
  }
  // True once olad holds `level` on DMX channel `channel`.
  bool OladLevelIs(size_t channel, int level) const {
    return WaitFor([&] { return OladLevel(channel) == level; }, 30);
  }
  // Wheel 2 on the panel turned with the mouse held on its rim, from angle `from` to `to`
  // (radians clockwise from the top; a whole turn is 64 counts).
  void TurnPanelWheel2(double from, double to) {
    const PanelPoint c = EncoderCentre(24, 1);
    const int cx = place_.x + c.x;
    const int cy = place_.y + c.y;
    const auto at = [&](double a) {
      return std::vector<std::string>{"mousemove", "--sync",
                                      std::to_string(cx + static_cast<int>(std::lround(20 * std::sin(a)))),
                                      std::to_string(cy - static_cast<int>(std::lround(20 * std::cos(a))))};
    };
    ASSERT_NE(Xdotool(at(from)), "");
    ASSERT_NE(Xdotool({"mousedown", "1"}), "");
    for (int step = 1; step <= 8; ++step) ASSERT_NE(Xdotool(at(from + (to - from) * step / 8)), "");
    ASSERT_NE(Xdotool({"mouseup", "1"}), "");
  }

  test::Olad olad_;
};

// Art-Net as a receiver on this machine hears it: the console's broadcasts to
// 127.255.255.255, port 6454.
class ArtNetListener {
 public:
  ArtNetListener() : fd_(OpenUdpReceiver(0x7FFFFFFFu, 6454, 0, 0)) {}
  ~ArtNetListener() { CloseDescriptor(fd_); }
  bool Ok() const { return fd_ >= 0; }
  // The level of DMX channel `channel` (from 1) of universe 0 in the newest ArtDmx that
  // came, -1 while none came.
  int Level(int channel) {
    u8 packet[600];
    for (;;) {
      const long n = ReceiveDatagram(fd_, packet, sizeof packet, nullptr);
      if (n <= 0) break;
      if (n >= 18 + 512 && std::memcmp(packet, "Art-Net", 8) == 0 && packet[8] == 0x00 &&
          packet[9] == 0x50 && packet[14] == 0 && packet[15] == 0) {
        last_ = packet[17 + channel];
      }
    }
    return last_;
  }

 private:
  int fd_ = -1;
  int last_ = -1;
};

// A running console driven through its panel window, with an Art-Net receiver beside it.
class NetworkShowTest : public NetworkProgramTest {
 protected:
  // The show information screen, which follows a load.
  static bool ShowInformation(const Bitmap& m) {
    return MonitorRowText(m, 1).find("Item          Number  From-To") != std::string::npos;
  }
  bool LevelBecomes(int level) {
    return WaitFor([&] { return artNet_.Level(1) == level; }, 30);
  }
  // 50 % of a DMX channel.
  bool HalfLevel() {
    return WaitFor([&] { return artNet_.Level(1) == 127 || artNet_.Level(1) == 128; }, 30);
  }
  void RaiseFader(u32 fader) { RaiseSpecialFader(place_, fader); }
  // Art-Net on, heard here, and back at the output screen.
  void TurnArtNetOn() { TurnArtNetOnUntil([&] { return artNet_.Level(1) == 0; }); }
  // MENU 1 0: the Shows screen.
  void OpenShows(const char* awaited) {
    Click(57);
    Click(1);
    Click(0);
    ASSERT_TRUE(Shown(RowStarts(2, awaited))) << ScreenText();
  }
  // The show saved as NEW_000.ZN from the Shows screen (2 ENTER on the new line, ENTER).
  void SaveShow() {
    ASSERT_NO_FATAL_FAILURE(OpenShows("Name         Title"));
    Type("2");
    Key("Return");
    Key("Return");
    const fs::path saved = home_ / "zn/C/SHOWS/NEW_000.ZN";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); }, 30)) << ScreenText();
    ASSERT_TRUE(Shown(RowStarts(4, "NEW_000.ZN"))) << ScreenText();
  }
  // The console ended and a fresh one started without the working snapshot: it asks
  // nothing, and the pictures count from 1 again.
  void StartFresh(Child& zn, Child& again) {
    ASSERT_NO_FATAL_FAILURE(Stop(zn));
    ASSERT_TRUE(fs::remove(home_ / "zn/TEMP/wQteKorvoZel.mem"));
    shots_ = 0;
    ASSERT_NO_FATAL_FAILURE(Start(again));
  }
  void SaveAndStartFresh(Child& zn, Child& again) {
    ASSERT_NO_FATAL_FAILURE(SaveShow());
    ASSERT_NO_FATAL_FAILURE(StartFresh(zn, again));
  }
  // NEW_000.ZN loaded whole from the Shows screen (up to it, 0 ENTER, ENTER), then EXIT
  // from the show information that follows.
  void LoadAllSaved() {
    ASSERT_NO_FATAL_FAILURE(OpenShows("Name"));
    ASSERT_TRUE(Shown(RowStarts(4, "NEW_000.ZN"))) << ScreenText();
    Click(63);
    Type("0");
    Key("Return");
    Key("Return");
    ASSERT_TRUE(Shown(ShowInformation)) << ScreenText();
    Click(60);
  }

  static constexpr u32 kSxFader = 2;
  static constexpr u32 kGrandMasterFader = 4;
  ArtNetListener artNet_;
};

// An operator's whole road with a show: the network on with this console as the session's
// master sending Art-Net, a cue typed and recorded, the show saved from the Shows screen
// (MENU 1 0); a fresh start, the show loaded back from the same screen, and the cue called:
// its level is on the DMX frame again.
TEST_F(NetworkShowTest, ASavedShowLoadsBackIntoAFreshConsoleWithItsCue) {
  ASSERT_TRUE(artNet_.Ok());
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOn());

  // Back at the output screen, the grand master up: channel 1 at 50 recorded as cue 1.
  RaiseFader(kGrandMasterFader);
  Type("+1/50q1r");
  ASSERT_TRUE(HalfLevel()) << artNet_.Level(1) << "\n" << ScreenText();

  // The Shows screen; 2 ENTER on the new line, ENTER: saved as NEW_000.ZN.
  ASSERT_NO_FATAL_FAILURE(SaveShow());
  // Row 3 is the autosave's RESTORE folder (folders come first).
  ASSERT_TRUE(Shown(RowStarts(3, "RESTORE"))) << ScreenText();

  // A fresh console: no network, no cue.
  Child again;
  ASSERT_NO_FATAL_FAILURE(StartFresh(zn, again));
  EXPECT_EQ(zn.ExitCode(), 0);
  // Up to the show, 0 ENTER (Load All), ENTER; EXIT from the show information that follows.
  ASSERT_NO_FATAL_FAILURE(LoadAllSaved());
  // The loaded show brought its network back; the Editor is empty until the cue is called.
  RaiseFader(kGrandMasterFader);
  ASSERT_TRUE(LevelBecomes(0)) << artNet_.Level(1);
  Type("q1c");
  EXPECT_TRUE(HalfLevel()) << artNet_.Level(1) << "\n" << ScreenText();
  Stop(again);
}

// Cues from another console: a USITT ASCII file (CR LF line ends, mixed case, a comment
// and a manufacturer's record) put into C/SHOWS is imported from the Shows screen's
// "ASCII Shows" list; its cue, loaded onto crossfader X and played with GO, fades up on
// the DMX frame.
TEST_F(NetworkShowTest, AnAsciiShowPutInTheShowsFolderImportsAndItsCuePlaysOnCrossfaderX) {
  ASSERT_TRUE(artNet_.Ok());
  fs::create_directories(home_ / "zn/C/SHOWS");
  std::ofstream(home_ / "zn/C/SHOWS/TOUR.TXT", std::ios::binary)
      << "Ident 3:0\r\nManufacturer Other Co\r\n! the tour's opening\r\n$Lightco Wait 2\r\n"
         "Cue 5\r\n Text Opening\r\n Up 1\r\n Chan 1@50 2@H40\r\nEndData\r\n";
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOn());
  RaiseFader(kGrandMasterFader);

  // The Shows screen, MENU, right to the kind, 1 ENTER, down out of the menu: the ASCII
  // list, the file behind the autosave's RESTORE folder.
  ASSERT_NO_FATAL_FAILURE(OpenShows("Name"));
  Click(57);
  Click(66);
  Type("1");
  Key("Return");
  Click(67);
  ASSERT_TRUE(Shown(RowStarts(4, "TOUR.TXT"))) << ScreenText();
  // Up from the free line to the file, 0 ENTER (Load All), ENTER: the import's log ends
  // with its report.
  Click(63);
  Type("0");
  Key("Return");
  Key("Return");
  ASSERT_TRUE(Shown([](const Bitmap& m) {
    for (int row = 0; row < 36; ++row) {
      if (MonitorRowText(m, row).find("0000-I Data stream successfully processed") !=
          std::string::npos) {
        return true;
      }
    }
    return false;
  })) << ScreenText();
  // ENTER closes the log: the show information screen follows.
  Key("Return");
  ASSERT_TRUE(Shown(ShowInformation)) << ScreenText();
  Click(60);
  EXPECT_EQ(artNet_.Level(1), 0);
  // SX up: crossfader X reaches the stage. CUE 5 ASSIGN loads the cue onto it; GO plays it.
  RaiseFader(kSxFader);
  Type("q5");
  Click(79);
  Click(88);
  EXPECT_TRUE(HalfLevel()) << artNet_.Level(1) << "\n" << ScreenText();
  Stop(zn);
}

// The working snapshot the program leaves at its exit, loaded into this process's show
// memory (no console runs here): false when it is not a whole snapshot.
bool LoadWorkingSnapshot(const fs::path& file) {
  const std::string bytes = ReadText(file);
  if (bytes.size() != sizeof kSnapshotHeader + kShowMemorySize ||
      bytes.compare(0, sizeof kSnapshotHeader, std::string(kSnapshotHeader, sizeof kSnapshotHeader)) != 0) {
    return false;
  }
  std::memcpy(ArenaPtr(0), bytes.data() + sizeof kSnapshotHeader, kShowMemorySize);
  return true;
}

// A stored cue's level of channel 1, -1 when the cue is not stored.
int CueChannelOneLevel(u16 cue) {
  const u32 record = FindCue(cue);
  if (record == 0) return -1;
  ScratchLevelImage image;
  ExpandCue(record, image.offset());
  return Load16(CellAt(image.offset(), 0));
}

// An operator's first cue on the PC keyboard, ENTER typed by habit behind the level:
// +1/50 Return q5r records cue 5, and +2/60 Return then sets channel 2. A real Art-Net
// receiver (olad) shows both levels; the working snapshot after the exit holds the cue.
TEST_F(NetworkProgramTest, ACueTypedOnThePcKeyboardIsRecordedAndTheNextLevelGoesOnArtNet) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(StartBesideOlad(zn));
  if (IsSkipped()) return;

  ASSERT_NO_FATAL_FAILURE(RaiseGrandMaster(place_));
  Type("+1/50");
  Key("Return");
  Type("q5r");
  ASSERT_TRUE(OladLevelIs(1, 128)) << ScreenText();
  Type("+2/60");
  Key("Return");
  EXPECT_TRUE(OladLevelIs(2, 153)) << ScreenText();
  EXPECT_TRUE(OladLevelIs(1, 128));

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0);
  ASSERT_TRUE(LoadWorkingSnapshot(home_ / "zn/TEMP/wQteKorvoZel.mem"));
  EXPECT_EQ(CueChannelOneLevel(50), 128) << "cue 5 holds channel 1 at 50 percent";
}

// A sine put on channels 1 to 4 from the shape editor swings their levels in the Art-Net
// that olad receives; stopping the Editor's shapes on the playback shapes screen holds them.
TEST_F(NetworkProgramTest, ASineFromTheShapeEditorSwingsOnArtNetAndStopHoldsIt) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(StartBesideOlad(zn));
  if (IsSkipped()) return;
  const auto firstFour = [&] {
    const std::vector<int> levels = olad_.Levels();
    return levels.size() == 512 ? std::vector<int>(levels.begin(), levels.begin() + 4) : std::vector<int>{};
  };
  ASSERT_TRUE(WaitFor([&] { return firstFour() == std::vector<int>{0, 0, 0, 0}; }, 30))
      << "no Art-Net at olad\n" << ScreenText();
  ASSERT_NO_FATAL_FAILURE(RaiseGrandMaster(place_));

  // SHAPE alone offers the editor; there the channels take a level and the sine.
  Type("s");
  Key("Return");
  ASSERT_TRUE(Shown(RowHas(0, "Shape Editor"))) << ScreenText();
  Type("+1*4/50");
  Key("Return");
  Type("s");
  Key("Return");
  Type("1");  // the built-in sine
  Key("Return");
  // The settings pop-up of the empty editor still stands over the names.
  ASSERT_TRUE(Shown(RowHas(4, "Dimmer Free0"))) << ScreenText();

  // Several readings of the four channels: the sine moves them.
  const auto readings = [&](int count) {
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      seen.push_back(firstFour());
    }
    return seen;
  };
  const auto distinct = [](const std::vector<std::vector<int>>& seen) {
    std::vector<std::vector<int>> kinds;
    for (const auto& s : seen) {
      if (!s.empty() && std::find(kinds.begin(), kinds.end(), s) == kinds.end()) kinds.push_back(s);
    }
    return kinds.size();
  };
  const auto swinging = readings(12);
  const auto shown = [](const std::vector<std::vector<int>>& seen) {
    std::string text;
    for (const auto& s : seen) {
      for (int v : s) text += std::to_string(v) + " ";
      text += "/ ";
    }
    return text;
  };
  EXPECT_GE(distinct(swinging), 3u) << shown(swinging);

  // SHAPE again walks its options: NEW, ADD, EDITOR, PLAYBACKS. Up from master 1 is the
  // Editor; 0 stops its shapes.
  Type("ssss");
  Key("Return");
  ASSERT_TRUE(Shown(RowHas(0, "Playback Shapes"))) << ScreenText();
  Key("Up");
  Type("0");
  Key("Return");
  ASSERT_TRUE(Shown(RowHas(33, "Stop"))) << ScreenText();
  // Frames sent before the stop may still be what olad holds: the levels settle first.
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::vector<int> before = firstFour();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return !before.empty() && firstFour() == before;
      },
      10));
  const auto held = readings(8);
  EXPECT_EQ(distinct(held), 1u) << shown(held);
  EXPECT_FALSE(held.front().empty());

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0);
}

// A show made by the console's own code in the working folder the program will use: `build`
// makes it on a fresh console in this process, which is then left as an exit leaves it.
// False with the reason when it cannot be made.
bool PrepareShow(const std::string& dataRoot, std::string& why,
                 const std::function<bool(std::string&)>& build) {
  fs::create_directories(dataRoot);
  if (!test::StartFreshConsole(dataRoot, fs::path(ZN_PROGRAM).parent_path().string())) {
    why = "no message files beside the program";
    return false;
  }
  if (!build(why)) return false;
  const std::string failed = PrepareExit(nullptr, 1);
  if (!failed.empty()) why = failed;
  return failed.empty();
}

// The show of the restart test: masters 1 to 3 hold channels 1 to 3; the crossfader has
// played cue 50, channel 4 at full. Every fader is at the bottom.
bool BuildRestartShow(std::string& why) {
  for (u8 m = 0; m < 3; ++m) {
    if (!AssignMasterChannel(m, static_cast<u16>(10 * (m + 1)))) {
      why = "master " + std::to_string(m + 1) + " was not assigned";
      return false;
    }
  }
  {
    ScratchLevelImage image;
    if (!image) return false;
    Store16(CellAt(image.offset(), 3) + kCellValueField, 255);
    Store16(CellAt(image.offset(), 3) + kCellFlagsField, 1);
    if (!StoreCue(50, image.offset(), 0)) {
      why = "cue 50 was not stored";
      return false;
    }
  }
  Store16(FindCue(50) + kCueInTimeField, 1);
  LoadCrossfaderCue(0, 50, 0xFFFF);
  GoCrossfader(0);
  const u32 player = CrossfaderOffset(0) + kPlayerStateField;
  const bool played = WaitFor(
      [&] {
        for (int i = 0; i < 100; ++i) {
          Event event;
          if (GetEvent(event)) DispatchEvent(event);
        }
        return Load8(player) != kPlayerFading;
      },
      10);
  if (!played) {
    why = "cue 50 did not finish its crossfade";
    return false;
  }
  return true;
}

// A restart that continues the show brings the stage back as it was, with no fader
// touched: the masters and crossfader from the snapshot, the grand master, SM and SX from
// zn.ini. Levels as Debian's olad receives them over Art-Net on loopback.
TEST_F(NetworkProgramTest, AContinuedShowIsBackOnStageWithinASecondWithoutTouchingAFader) {
  std::string why;
  if (!StartOlad(why)) GTEST_SKIP() << why;
  ASSERT_TRUE(PrepareShow(home_ / "zn", why, BuildRestartShow)) << why;
  const auto stage = [&] {
    std::vector<int> levels = olad_.Levels();
    levels.resize(6, -1);
    return levels;
  };

  // The program asks whether to continue; Return says Yes.
  Child first;
  ASSERT_NO_FATAL_FAILURE(StartContinuing(first));
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOnUntil([&] { return stage()[0] == 0; }));
  struct Raised {
    FaderSlot slot;
    int percent;
  } const raised[] = {
      {SpecialFaderSlot(24, kAnalogGm), 90}, {SpecialFaderSlot(24, kAnalogSm), 80},
      {SpecialFaderSlot(24, kAnalogSx), 70}, {MasterFaderSlot(24, 0), 100},
      {MasterFaderSlot(24, 1), 60},          {MasterFaderSlot(24, 2), 30},
  };
  for (const Raised& r : raised) ASSERT_NO_FATAL_FAILURE(DragFader(place_, r.slot, r.percent));
  std::vector<int> lit;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<int> now = stage();
        const bool settled = now == lit;
        lit = now;
        return settled && lit[0] > 0 && lit[1] > 0 && lit[2] > 0 && lit[3] > 0;
      },
      30))
      << lit[0] << " " << lit[1] << " " << lit[2] << " " << lit[3];
  EXPECT_GT(lit[0], lit[1]);
  EXPECT_GT(lit[1], lit[2]);
  EXPECT_EQ(lit[4], 0);
  ASSERT_NO_FATAL_FAILURE(Stop(first));
  ASSERT_EQ(first.ExitCode(), 0) << Log();
  const std::string ini = ReadText(home_ / "cfg/zn/zn.ini");
  const std::string kept = "GmSmSx=" + std::to_string(PercentToLevel(90)) + "," +
                           std::to_string(PercentToLevel(80)) + "," +
                           std::to_string(PercentToLevel(70));
  EXPECT_NE(ini.find(kept), std::string::npos) << ini;

  // A fresh olad holds nothing of the first run.
  olad_.Stop();
  ASSERT_TRUE(StartOlad(why)) << why;
  Child again;
  ASSERT_NO_FATAL_FAILURE(StartContinuing(again));
  const auto answered = Clock::now();
  std::vector<int> back;
  const bool same = WaitFor(
      [&] {
        back = stage();
        return back == lit;
      },
      5);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answered).count();
  EXPECT_TRUE(same) << back[0] << " " << back[1] << " " << back[2] << " " << back[3] << " for "
                    << lit[0] << " " << lit[1] << " " << lit[2] << " " << lit[3];
  EXPECT_LE(took, 1000) << "ms from the answer to the stage";
  ASSERT_NO_FATAL_FAILURE(Stop(again));
  EXPECT_EQ(again.ExitCode(), 0) << Log();
}

// A level typed with the network on leaves in the next tick's Art-Net. Each round types
// CHANNEL 1 @ and a first digit, then times the second digit, which completes the level:
// from the moment xdotool has sent that key to the first ArtDmx that carries the new level.
// The console sends at every 50 ms tick, so a key that is taken at once waits for the next
// tick only: 0 to 50 ms, a median near 25. The X server, SDL's event wait in the window
// thread and the hand-over to the console thread add a few milliseconds that a loaded
// machine can stretch; the median over nine keys absorbs them, one tick late (50 to 100)
// would not. The bound is the tick itself.
TEST_F(NetworkProgramTest, ALevelTypedLeavesInTheNextTicksArtNet) {
  ArtNetListener artNet;
  ASSERT_TRUE(artNet.Ok());
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOnUntil([&] { return artNet.Level(1) == 0; }));
  ASSERT_NO_FATAL_FAILURE(RaiseGrandMaster(place_));

  std::vector<double> delays;
  for (int tens = 1; tens <= 9; ++tens) {
    const std::string lead = "+1/" + std::to_string(tens);
    ASSERT_NO_FATAL_FAILURE(Type(lead.c_str()));
    // The previous level has long gone out and the first digit changes nothing; the waits
    // differ by 11 ms, so the timed keys fall at different points of the tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 11 * tens));
    const int before = artNet.Level(1);
    Child tool;
    ASSERT_TRUE(tool.Start({"xdotool", "key", "--delay", "0", "5"}, env_, home_ / "xdotool.out"));
    ASSERT_EQ(waitpid(tool.pid, &tool.status, 0), tool.pid);
    tool.pid = -1;
    const auto sent = Clock::now();
    int level = before;
    while (level == before && Clock::now() - sent < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      level = artNet.Level(1);
    }
    ASSERT_NE(level, before) << "level " << tens << "5 never left\n" << Log();
    delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  std::string all;
  for (double d : delays) all += " " + std::to_string(static_cast<int>(d));
  EXPECT_LE(sorted[sorted.size() / 2], 50.0) << "key to packet, ms:" << all;

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The cue list edited in place: CUE pressed twice opens it, the up time and the text of a
// cue are typed into their columns and the list left with EXIT; the monitor showed the new
// values, and a show saved from the Shows screen and loaded into a fresh console brings them
// back.
TEST_F(NetworkShowTest, CueTimesAndTextsEditedOnTheCueListComeBackWithTheSavedShow) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  Type("+1/50q1r");
  const auto cueList = RowStarts(0, "Cue list:1");
  // Row 3 is cue 1: its up time (column 5) and its text (column 36).
  const auto edited = [](const Bitmap& m) {
    const std::string row = MonitorRowText(m, 3);
    return row.size() >= 43 && row.substr(5, 1) == "5" && row.substr(36, 7) == "Opening";
  };
  Click(kKeyCue);
  Click(kKeyCue);
  ASSERT_TRUE(Shown(cueList)) << ScreenText();
  Click(kKeyRight);
  Type("5");
  Key("Return");
  for (int column = 1; column < 9; ++column) {
    if (column != 7) Click(kKeyRight);  // the loop column is skipped without a jump
  }
  Type("Opening");
  Key("Return");
  ASSERT_TRUE(Shown(edited)) << ScreenText();
  Click(kKeyExit);
  ASSERT_TRUE(Shown([&](const Bitmap& m) { return !cueList(m); })) << ScreenText();

  Child again;
  ASSERT_NO_FATAL_FAILURE(SaveAndStartFresh(zn, again));
  Click(kKeyCue);
  Click(kKeyCue);
  ASSERT_TRUE(Shown([&](const Bitmap& m) { return !cueList(m) && !edited(m); })) << ScreenText();
  Click(kKeyExit);
  ASSERT_NO_FATAL_FAILURE(LoadAllSaved());
  Click(kKeyCue);
  Click(kKeyCue);
  EXPECT_TRUE(Shown(edited)) << ScreenText();
  Stop(again);
}

// Screen 48 (MENU 0 4) typed on the PC keyboard: fixture 1 the first type of the
// built-in library (MC500, 16 channels) at address 1 of line 1, then INSERT on the next
// three rows for fixtures 2-4 at 17, 33 and 49. The channels hold those outputs 1:1, so
// each patch asks first and Return replaces them. Ends back at the output screen.
void TypeFourMovingHeads(const std::function<void(const char*)>& type,
                         const std::function<void(const char*)>& key) {
  key("Tab");
  type("04");
  key("Right");
  type("1");
  key("Return");
  key("Right");
  type("1.1");
  key("Return");
  key("Return");
  // Each INSERT moves on to the next row itself.
  key("Down");
  for (int k = 0; k < 3; ++k) {
    key("Insert");
    key("Return");
  }
  key("End");
}

bool ShowsFourMovingHeads(const Bitmap& m) {
  for (int row = 4; row < 8; ++row) {
    const std::string text = MonitorRowText(m, row);
    if (text.size() < 57 || text.compare(52, 5, "MC500") != 0) return false;
  }
  return MonitorRowText(m, 8).compare(52, 5, "     ") == 0;
}

// The patch feeds a real Art-Net receiver: FIXTURE 2 @ 50 puts half on its intensity, the
// MC500's second channel, DMX 18 (its shutter is DMX 17).
TEST_F(NetworkProgramTest, FixturesPatchedOnTheirScreenPlayOnArtNetAtTheirAddresses) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(StartBesideOlad(zn));
  if (IsSkipped()) return;
  TypeFourMovingHeads([&](const char* t) { Type(t); }, [&](const char* k) { Key(k); });
  ASSERT_NO_FATAL_FAILURE(RaiseGrandMaster(place_));
  Type("f2/50");
  Key("Return");
  EXPECT_TRUE(OladLevelIs(18, 128)) << ScreenText();
  EXPECT_TRUE(OladLevelIs(2, 0)) << "fixture 1 stays dark";
  EXPECT_TRUE(OladLevelIs(34, 0)) << "fixture 3 stays dark";
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}

// SCROLLER TEST through the real program: a scroller typed on screen 48 (its wheel on DMX 1,
// its external dimmer on DMX 2), its table opened with ENTER on Sc and TEST on a step of
// its row. olad receives the dimmer at full and the wheel at the value under test, which
// wheel 2 on the panel moves; EXIT ends the test and leaves the table.
TEST_F(NetworkProgramTest, ScrollerTestSendsTheFullDimmerAndTheTurnedWheel) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(StartBesideOlad(zn));
  if (IsSkipped()) return;
  const auto entry = [&](const char* typed) {
    Key("Right");
    Type(typed);
    Key("Return");
  };
  Key("Tab");
  Type("04");
  entry("24");      // Type: SCR11
  entry("1.1");     // Dmx
  Key("Return");    // yes, take the output from channel 1
  entry("2");       // dm: address 2 of line 1
  Key("Return");
  Key("Right");
  Key("Return");  // Sc: the scroller table, on the step names
  for (const char* k : {"Down", "Down", "Down", "Right"}) Key(k);  // fixture 1, step 2
  ASSERT_TRUE(Shown(RowStarts(7, "Fxt 1"))) << ScreenText();
  ASSERT_TRUE(OladLevelIs(2, 0)) << "the dimmer rests at 0";
  Type("t");  // TEST
  ASSERT_TRUE(OladLevelIs(2, 255)) << ScreenText();
  const int tested = OladLevel(1);
  ASSERT_NO_FATAL_FAILURE(TurnPanelWheel2(0, std::numbers::pi / 4));  // 8 counts
  EXPECT_TRUE(OladLevelIs(1, tested + 8)) << OladLevel(1) << "\n" << ScreenText();
  EXPECT_TRUE(OladLevelIs(2, 255)) << "the dimmer stays at full while the test runs";
  Key("End");
  EXPECT_TRUE(OladLevelIs(2, 0)) << "EXIT ended the test";
  EXPECT_TRUE(Shown(RowHas(3, "Fxt Type  Dmx--dmx")))
      << ScreenText();
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
}

// The patch typed on screen 48 is saved with the show, gone after a fresh start, and back
// with Load All, on the screen and on stage.
TEST_F(NetworkShowTest, AFixturePatchTypedOnItsScreenComesBackWithTheSavedShow) {
  ASSERT_TRUE(artNet_.Ok());
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOn());
  TypeFourMovingHeads([&](const char* t) { Type(t); }, [&](const char* k) { Key(k); });
  Key("Tab");
  Type("04");
  ASSERT_TRUE(Shown(ShowsFourMovingHeads)) << ScreenText();
  Key("End");
  Child again;
  ASSERT_NO_FATAL_FAILURE(SaveAndStartFresh(zn, again));
  Key("Tab");
  Type("04");
  ASSERT_TRUE(Shown([](const Bitmap& m) { return MonitorRowText(m, 4).compare(52, 5, "     ") == 0; }))
      << "a fresh start has no patch\n" << ScreenText();
  Key("End");
  ASSERT_NO_FATAL_FAILURE(LoadAllSaved());
  Key("Tab");
  Type("04");
  EXPECT_TRUE(Shown(ShowsFourMovingHeads)) << ScreenText();
  Key("End");
  RaiseFader(kGrandMasterFader);
  Type("f2/50");
  Key("Return");
  EXPECT_TRUE(WaitFor([&] { return artNet_.Level(18) == 128; }, 30)) << artNet_.Level(18) << "\n" << ScreenText();
  Stop(again);
}

// A show with one moving head patched: the small head of the fixture tests (dimmer, pan and
// tilt with fine bytes, colour, gobo, a control) as fixture 1 on DMX channels 101 to 108.
bool BuildHeadShow(std::string& why) {
  test::TypeSpec head = test::SmallHead();
  head.fileName = "HEADTEST.---";
  const std::vector<u8> record = test::BuildRecord(head);
  if (LoadFixtureTypeRecord(0, record.data(), record.size()) != kFixtureLoadDone) {
    why = "the head's type was refused";
    return false;
  }
  SetFixtureType(0, 0);
  if (PatchFixtureOutputs(0, 100, 0) != kPatchFixtureDone) {
    why = "the head was not patched";
    return false;
  }
  return true;
}

// A moving head run from the panel: FIXTURE 1 ENTER on the PC keyboard selects it, the
// previous parameter key puts the wheels on the dimmer and the position pair, and the
// mouse turns wheel 2 on the panel; FINE and another turn move pan by the fine byte.
// Debian's olad receives the pan's coarse and fine bytes over Art-Net.
TEST_F(NetworkProgramTest, AMovingHeadsPanFollowsThePanelWheelOnArtNet) {
  std::string why;
  if (!StartOlad(why)) GTEST_SKIP() << why;
  ASSERT_TRUE(PrepareShow(home_ / "zn", why, BuildHeadShow)) << why;
  Child zn;
  ASSERT_NO_FATAL_FAILURE(StartContinuing(zn));  // continue the show with its patch
  constexpr size_t kPanCoarse = 101;  // olad's levels count from 0: DMX channel 102
  constexpr size_t kPanFine = 102;
  const auto pan = [&] {
    std::vector<int> levels = olad_.Levels();
    levels.resize(512, -1);
    return std::pair<int, int>{levels[kPanCoarse], levels[kPanFine]};
  };
  ASSERT_NO_FATAL_FAILURE(TurnArtNetOnUntil([&] { return pan().first >= 0; }));
  const std::pair<int, int> before = pan();

  Type("f1");
  Key("Return");
  Key("shift+Left");  // the previous parameter: the wheels on 0..2
  ASSERT_NO_FATAL_FAILURE(TurnPanelWheel2(0, std::numbers::pi));  // 32 counts of 256
  ASSERT_TRUE(WaitFor([&] { return pan().first != before.first && pan().first >= 0; }, 30))
      << "pan coarse stayed at " << before.first << "\n" << ScreenText();
  const int coarse = pan().first;
  EXPECT_EQ(pan().second, 0) << "whole steps of 256 leave the fine byte";

  Key("alt+f");  // FINE: eight a count
  ASSERT_NO_FATAL_FAILURE(TurnPanelWheel2(std::numbers::pi, 1.5 * std::numbers::pi));  // 16 counts
  EXPECT_TRUE(WaitFor([&] { return pan().second != 0; }, 30))
      << "the fine byte stayed\n" << ScreenText();
  EXPECT_LE(std::abs(pan().first - coarse), 1) << "a fine turn moves the coarse byte by one at most";

  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0) << Log();
}

// Notes typed on the @User page with the PC keyboard are on the monitor at once, go into the
// saved show and come back with it into a fresh console.
TEST_F(NetworkShowTest, NotesTypedOnTheUserPageComeBackWithTheSavedShow) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  const auto userPage = RowStarts(0, "@User");
  const auto notes = RowStarts(1, "Hi");
  Type("@");
  ASSERT_TRUE(Shown(userPage)) << ScreenText();
  Type("Hi");
  ASSERT_TRUE(Shown(notes)) << ScreenText();
  Click(kKeyExit);
  ASSERT_TRUE(Shown([&](const Bitmap& m) { return !userPage(m); })) << ScreenText();

  // A fresh console has an empty page until the show is loaded.
  Child again;
  ASSERT_NO_FATAL_FAILURE(SaveAndStartFresh(zn, again));
  Type("@");
  ASSERT_TRUE(Shown([&](const Bitmap& m) { return userPage(m) && !notes(m); })) << ScreenText();
  Click(kKeyExit);
  ASSERT_NO_FATAL_FAILURE(LoadAllSaved());
  Type("@");
  EXPECT_TRUE(Shown([&](const Bitmap& m) { return userPage(m) && notes(m); })) << ScreenText();
  Stop(again);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The playback screens through the real program: a group and a cue recorded on the PC
// keyboard and loaded onto masters 1 and 2 with their flash keys; EXAM FLmT shows them on
// the Masters screen, EXAM and flash key 1 the first master's contents, whose level follows
// its fader dragged with the mouse on the panel window.
TEST_F(ProgramTest, TheMastersScreensShowWhatTheMastersHoldAndTheLevelFollowsTheFader) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  const auto clickFlash = [&](u32 master) {
    const PanelRect r = FlashKeyRect(24, master);
    ClickAt(place_.x + (r.left + r.right) / 2, place_.y + (r.top + r.bottom) / 2);
  };
  // Each command is on stage before the next is typed.
  Type("+1/50");
  Key("Return");
  ASSERT_TRUE(Shown(RowAt(5, 1, "50"))) << ScreenText();
  Type("g3r+2/80");
  Key("Return");
  ASSERT_TRUE(Shown(RowAt(5, 5, "80"))) << ScreenText();
  Type("q5rg3l");
  ASSERT_NO_FATAL_FAILURE(clickFlash(0));
  Type("q5l");
  ASSERT_NO_FATAL_FAILURE(clickFlash(1));
  Type(" ");
  Click(kKeyFlashMode);
  ASSERT_TRUE(Shown(RowAt(0, 0, "Masters"))) << ScreenText();
  EXPECT_TRUE(Shown([&](const Bitmap& m) {
    return RowAt(2, 4, "01    02    03")(m) && RowAt(4, 4, "G 3    5")(m);
  })) << ScreenText();

  Click(kKeyExit);
  Type(" ");
  ASSERT_NO_FATAL_FAILURE(clickFlash(0));
  ASSERT_TRUE(Shown([&](const Bitmap& m) {
    return RowAt(0, 0, "M01")(m) && RowAt(0, 5, "Group ")(m) && RowAt(1, 0, "00")(m);
  })) << ScreenText();
  ASSERT_NO_FATAL_FAILURE(DragFader(place_, MasterFaderSlot(24, 0), 100));
  EXPECT_TRUE(Shown(RowAt(1, 0, "FF"))) << "the level follows the fader\n" << ScreenText();
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0) << Log();
}

// The fixture type editor through the real program: on screen 48's cache view New gives
// slot 1 a type; its name and a Dimmer on channel 1 typed on the PC keyboard, EXIT and
// Return at the store question list it in the cache.
TEST_F(ProgramTest, ANewFixtureTypeTypedInTheEditorIsListedInTheCache) {
  Child zn;
  ASSERT_NO_FATAL_FAILURE(Start(zn));
  Key("Tab");
  Type("04");
  ASSERT_TRUE(Shown(RowAt(3, 48, "Fxt Type"))) << ScreenText();
  // MENU, 1 ENTER: the cache view; the down arrow ends the choice line.
  Key("Tab");
  Type("1");
  Key("Return");
  Key("Down");
  ASSERT_TRUE(Shown(RowAt(1, 0, "Edit Cache"))) << ScreenText();
  Type("1");
  Key("Return");
  ASSERT_TRUE(Shown(RowAt(2, 48, "Steps Definition"))) << ScreenText();
  ASSERT_TRUE(Shown(RowAt(4, 12, "NEW"))) << ScreenText();
  Key("Delete");
  Type("MYFIX");
  Key("Return");
  // Down three rows, from the name over the file and control rows to the first parameter's
  // Ch; LEFT twice to Num: code 20, the Dimmer; then its channel 1.
  Key("Down");
  Key("Down");
  Key("Down");
  Key("Left");
  Key("Left");
  Type("20");
  Key("Return");
  ASSERT_TRUE(Shown(RowAt(9, 19, "Dimmer"))) << ScreenText();
  Key("Right");
  Key("Right");
  Type("1");
  Key("Return");
  ASSERT_TRUE(Shown(RowAt(9, 28, " 1"))) << ScreenText();
  // EXIT asks to store; ENTER stores and the cache lists the type.
  Key("End");
  Key("Return");
  EXPECT_TRUE(Shown([&](const Bitmap& m) {
    return RowAt(4, 3, "MYFIX 1")(m) && RowAt(1, 0, "Edit Cache")(m) && MonitorRowText(m, 2).find("Steps") == std::string::npos;
  })) << ScreenText();
  // EXIT again leaves the screen.
  Key("End");
  EXPECT_TRUE(Shown([&](const Bitmap& m) {
    return !RowAt(1, 0, "Edit Cache")(m) && !RowAt(4, 3, "MYFIX")(m);
  })) << ScreenText();
  ASSERT_NO_FATAL_FAILURE(Stop(zn));
  EXPECT_EQ(zn.ExitCode(), 0) << Log();
}

}  // namespace
}  // namespace zn
