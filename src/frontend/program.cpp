#include "frontend/program.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "command/command_reset.h"
#include "console/console_main.h"
#include "console/console_reset.h"
#include "core/core_reset.h"
#include "engine/engine_reset.h"
#include "frontend/frontend_reset.h"
#include "frontend/panel_side.h"
#include "library/library_reset.h"
#include "network/network_reset.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/net_link.h"
#include "platform/paths.h"
#include "platform/platform_reset.h"
#include "platform/profile.h"
#include "platform/window_link.h"
#include "screens/screens_reset.h"
#include "setup/setup_reset.h"
#include "storage/storage_reset.h"
#include "ui/ui_reset.h"

namespace zn {

namespace {

extern "C" void OnStopSignal(int) {
  g_StopSignalled.store(true);
  g_StopRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const* argv) {
  ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--continue") == 0) {
      options.continueShow = true;
    } else if (std::strcmp(a, "--fresh") == 0) {
      options.continueShow = false;
    } else if (std::strcmp(a, "--headless") == 0) {
      options.headless = true;
    } else if (std::strcmp(a, "--net") == 0 && i + 1 < argc) {
      options.netInterface = argv[++i];
    } else if (std::strncmp(a, "--net=", 6) == 0) {
      options.netInterface = a + 6;
    } else if (std::strcmp(a, "--master-code") == 0) {
      options.setMasterCode = true;
    } else if (std::strncmp(a, "--master-code=", 14) == 0) {
      options.error = "the master code is read from standard input, never from the command line";
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      options.help = true;
    } else {
      options.error = std::string("unknown option: ") + a;
    }
  }
  return options;
}

const char* ProgramUsage() {
  return "usage: zn [--continue | --fresh] [--headless] [--net IFACE]\n"
         "       zn --master-code < file-with-the-eight-digits\n"
         "  --continue  without a display, continue the last show when its working files allow\n"
         "  --fresh     without a display, start with a fresh show (the default)\n"
         "  --headless  run the console without windows even when a display exists\n"
         "  --net IFACE the network interface of the console network and Art-Net (also\n"
         "              $ZN_NET); loopback when none is named\n"
         "  --master-code  store the master code that clears any security code, read from\n"
         "              standard input (asked twice without echo on a terminal), as a salted\n"
         "              hash in zn.ini; the console is not started\n"
         "The working folder is $ZN_HOME, else ~/.local/share/zn; window places are kept in\n"
         "$XDG_CONFIG_HOME/zn/zn.ini. SIGINT and SIGTERM end the console with its working\n"
         "files saved.\n";
}

std::string InstanceLockPath() {
  std::string path = ProfilePath();
  return path.substr(0, path.rfind('/') + 1) + "zn.lock";
}

// Bottom-up, so that a folder's reset may lean on the state of the floors below it: the
// arena is clear before any folder that keeps a work area in it starts from it.
void ResetProcessState() {
  ResetPlatformState();
  ResetCoreState();
  ResetUiState();
  ResetEngineState();
  ResetCommandState();
  ResetScreensState();
  ResetNetworkState();
  ResetStorageState();
  ResetLibraryState();
  ResetSetupState();
  ResetConsoleState();
  ResetFrontendState();
}

namespace {

// The interface from --net or ZN_NET, and this console's node address on the console
// network: kept in zn.ini so that the console is the same session member at every start.
void ChooseNetwork(const ProgramOptions& options) {
  const char* env = std::getenv("ZN_NET");
  g_NetLink.interfaceName = !options.netInterface.empty() ? options.netInterface
                            : env != nullptr              ? env
                                                          : "";
  const std::string path = ProfilePath();
  std::string kept;
  if (ReadProfileString(path, "Network", "Node", kept) && ParseNodeAddress(kept, g_NetLink.node)) {
    g_NetLink.nodeSet = true;
    return;
  }
  MakeNodeAddress(g_NetLink.node);
  g_NetLink.nodeSet = true;
  WriteProfileString(path, "Network", "Node", FormatNodeAddress(g_NetLink.node));
}

}  // namespace

ProgramStart PrepareProgram(const ProgramOptions& options, std::string& error) {
  // The start state the tests begin from too, so a reset that misses a value shows in the
  // program and not only in a test.
  ResetProcessState();
  LoadKeptFaders(ProfilePath());
  if (!MakeFolders(DataRoot()) || !EnsureDosFolder("TEMP")) {
    error = "cannot create the working folder " + DataRoot() + "/TEMP";
    return kProgramFailed;
  }
  switch (AcquireInstanceLock(InstanceLockPath(), &error)) {
    case kInstanceLockTaken:
      break;
    case kInstanceLockHeld:
      return kProgramAlreadyRunning;
    case kInstanceLockFailed:
      return kProgramFailed;
  }
  // Only now, with the lock held: the temporaries of a running console's save are its own.
  std::string temp;
  if (MapDosPath("TEMP", temp)) RemoveStaleTemporaries(temp);
  g_ContinueAnswer.store(options.continueShow);
  ChooseNetwork(options);

  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  return kProgramStarted;
}

void ConsoleThreadEntry() { ConsoleMain(); }

void StartConsoleThread() {
  std::thread console(ConsoleThreadEntry);
  console.detach();
}

namespace {

// Without windows the main thread sleeps until the console ends: the exit message wakes it
// through the window wake, as it wakes the window thread (repaint requests wake it too).
struct HeadlessWake {
  std::mutex mutex;
  std::condition_variable woken;
  bool pending = false;
};
HeadlessWake& TheHeadlessWake() {
  static HeadlessWake wake;
  return wake;
}

void WakeHeadless() {
  HeadlessWake& wake = TheHeadlessWake();
  {
    const std::lock_guard<std::mutex> lock(wake.mutex);
    wake.pending = true;
  }
  wake.woken.notify_one();
}

}  // namespace

int RunHeadless() {
  SetWindowWake(WakeHeadless);
  StartConsoleThread();
  {
    HeadlessWake& wake = TheHeadlessWake();
    std::unique_lock<std::mutex> lock(wake.mutex);
    while (!g_ExitRequested.load()) {
      wake.woken.wait(lock, [&] { return wake.pending; });
      wake.pending = false;
      TakeWindowWake();
    }
  }
  SetWindowWake(nullptr);
  std::string error;
  if (!SaveKeptFaders(ProfilePath(), &error)) {
    std::fprintf(stderr, "zn: the fader positions were not saved: %s\n", error.c_str());
  }
  return g_ExitCode.load();
}

void EndProgram(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace zn
