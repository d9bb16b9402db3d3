#include "frontend/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/console_main.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/window_link.h"

namespace zn {

namespace {

extern "C" void OnStopSignal(int) { g_StopRequested.store(true, std::memory_order_relaxed); }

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
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      options.help = true;
    } else {
      options.error = std::string("unknown option: ") + a;
    }
  }
  return options;
}

const char* ProgramUsage() {
  return "usage: zn [--continue | --fresh] [--headless]\n"
         "  --continue  without a display, continue the last show when its working files allow\n"
         "  --fresh     without a display, start with a fresh show (the default)\n"
         "  --headless  run the console without windows even when a display exists\n"
         "The working folder is $ZN_HOME, else ~/.local/share/zn; window places are kept in\n"
         "$XDG_CONFIG_HOME/zn/zn.ini. SIGINT and SIGTERM end the console with its working\n"
         "files saved.\n";
}

std::string InstanceLockPath() {
  std::string path;
  if (!MapDosPath("TEMP\\ZN.LCK", path)) path = DataRoot() + "/TEMP/ZN.LCK";
  return path;
}

ProgramStart PrepareProgram(const ProgramOptions& options, std::string& error) {
  if (!MakeFolders(DataRoot()) || !EnsureDosFolder("TEMP")) {
    error = "cannot create the working folder " + DataRoot() + "/TEMP";
    return kProgramFailed;
  }
  if (!AcquireInstanceLock(InstanceLockPath())) return kProgramAlreadyRunning;
  g_ContinueAnswer.store(options.continueShow);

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

int RunHeadless() {
  StartConsoleThread();
  while (!g_ExitRequested.load()) SleepMilliseconds(10);
  return 0;
}

void EndProgram(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace zn
