// The program around the console: its options, the one-instance rule, the working
// folder, the console thread, the stop signals and the way out. The windows are the SDL
// layer's (frontend/sdl); without a display the program runs the console headless.
#pragma once

#include <string>

namespace zn {

struct ProgramOptions {
  bool continueShow = false;  // the answer to "Continue last show?" without a display
  bool headless = false;      // no windows even when a display exists
  bool help = false;
  bool setMasterCode = false;  // --master-code: store the code read from standard input
  std::string netInterface;  // --net IFACE; empty: ZN_NET, else loopback
  std::string error;  // not empty: the options were refused
};
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);
// The usage text of --help and of refused options.
const char* ProgramUsage();

// Every folder's state back to how the program starts, one folder reset after the other
// from the platform up to the frontend. It empties mailboxes, rings and pictures that the
// window thread and the console thread share, so it runs only while neither thread runs:
// the program calls it in PrepareProgram, the test fixture before every test (and where a
// test starts a new run). What is chosen once before that (the data root, the clock source,
// the tone output, the instance lock) is kept.
void ResetProcessState();

enum ProgramStart { kProgramStarted, kProgramAlreadyRunning, kProgramFailed };
// Resets the process state, takes the one-instance lock (kProgramFailed with the reason
// in `error` when the lock file cannot be made), creates the working folder and its
// TEMP, installs the SIGINT and SIGTERM handlers (a stop ends the console as the menu's
// exit does) and sets the headless answer of the start-up question. Runs before any thread
// of the program starts.
ProgramStart PrepareProgram(const ProgramOptions& options, std::string& error);
// The lock file of one console per user: zn.lock beside zn.ini, the file that consoles
// with different working folders would otherwise both write.
std::string InstanceLockPath();

// The console thread's body: the console, which never returns.
[[noreturn]] void ConsoleThreadEntry();
// Starts the console thread; it runs until the console ends the program.
void StartConsoleThread();
// Without windows: waits until the console has finished (its exit flag), then returns the
// exit code.
int RunHeadless();
// Ends the process once the console has finished: the console thread is parked for good.
[[noreturn]] void EndProgram(int code);

// The SDL layer's window thread (frontend/sdl): false when no display can be opened, with
// nothing started; else it starts the console thread, runs the windows until the console
// has finished and stores the exit code.
bool RunWindowThread(int& exitCode);
// Why RunWindowThread found no display (SDL's own words), for the program's message.
std::string NoDisplayReason();
// A start that failed before the console ran: with a display, the Error box shows `text`
// until it is dismissed; without one, nothing (the caller has put it on standard error).
void ShowStartupError(const std::string& text);

}  // namespace zn
