// The console thread: start-up, the main loop, the working snapshot and the one way out.
#pragma once

#include <atomic>
#include <string>

#include "platform/bytes.h"
#include "ui/console_calls.h"

namespace zn {

// The working snapshot: "3.34", two zero bytes, then the whole show memory.
inline constexpr const char* kSnapshotFile = "TEMP\\wQteKorvoZel.mem";
inline constexpr char kSnapshotHeader[6] = {'3', '.', '3', '4', 0, 0};
inline constexpr u32 kSnapshotSize = 6 + 4'194'304;
// A snapshot that could not be continued, kept (one generation) before a fresh start's
// exit writes a new snapshot over its name.
inline constexpr const char* kSnapshotBackupFile = "TEMP\\wQteKorvoZel.bak";

// The console thread's body: the start-up followed by the loop; never returns.
[[noreturn]] void ConsoleMain();
// Start-up up to the loop: restores the snapshot, learns fresh or continue from the panel
// side and initialises every store in the fixed order of that choice.
void ConsoleStartup();
// FatalExit, the one way out, is declared for every folder in core/console_services.h.

// Reads a sound snapshot into the show memory; false (the show memory untouched) when the
// file is missing, of another version or of another size.
bool RestoreShowMemory();
// Writes the snapshot atomically; false (the old file kept) when the write failed.
bool WriteMemorySnapshot();
// The last show cannot be continued for `reason`: the snapshot is moved to the backup
// name (an older backup goes), and the reason, with the backup's fate, goes to standard
// error and to the Error box when a display shows one.
void ReportUnusedSnapshot(const std::string& reason);
// The saving and stopping steps of FatalExit, without the hand-over and the park; the
// result is the text to show: the message, plus a line for every working file that could
// not be written.
std::string PrepareExit(const char* message, int save);

// Run-time values the start-up sets outside the show memory.
struct ConsoleRunState {
  bool snapshotRestored = false;
  bool continued = false;  // the last start-up continued the show
};
extern ConsoleRunState g_ConsoleRun;

// Notified with the name of every step of the start-up, in order (none in the program).
using StartupObserver = void (*)(const char* step);
extern StartupObserver g_StartupObserver;

// Set from outside the console thread (the program's SIGINT and SIGTERM handler): the
// console's next GetEvent ends the program as the menu's exit does, working files saved.
extern std::atomic<bool> g_StopRequested;

// Program-start state of the run values, the stop request and the observer.
void ResetConsoleRun();

}  // namespace zn
