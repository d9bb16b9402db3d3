// The autosave: while the show is modified, the dispatcher's once-a-second duty calls
// AutosaveShow every period, and the show goes into the next of ten restore files
// "C:SHOWS\RESTORE\RESTORE0.ZN" to "RESTORE9.ZN" on the hard disk, in rotation. They are
// ordinary show files; the operator loads one back through the Shows screen.
//
// Where the work runs: the show is serialised and packed on the console thread (it reads
// the show memory and uses the show file buffer and the codec), then the packed bytes are
// copied and handed to a writer thread, which creates the folders and writes the file
// (temporary file, flush, rename). The tick never waits for the disk. While the write is
// out, the show counts as saved; a change in the meantime marks it modified again as
// usual, and a write that fails marks it modified again, so the next period tries again.
//
// A write that fails moves on to the following slot, once round the ten slots at most;
// when none could be written the failure is shown once (message 191). A show whose file
// would be larger than the loader accepts is not written at all (message 192).
//
// The show file buffer and the codec are shared with the file operations: while one of
// them waits for the operator or pumps events (load, save, print, import, format), it
// holds a FileOperationGuard, an autosave that falls due then is kept back, and it runs at
// the first tick after the operation has ended.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr u8 kRestoreSlotCount = 10;

// Raised while a file operation that uses the show file buffer or the codec waits for the
// operator or dispatches events; nested operations raise it further.
extern u8 FileOperationDepth;

struct FileOperationGuard {
  FileOperationGuard() { ++FileOperationDepth; }
  ~FileOperationGuard() { --FileOperationDepth; }
  FileOperationGuard(const FileOperationGuard&) = delete;
  FileOperationGuard& operator=(const FileOperationGuard&) = delete;
};

struct AutosaveStateRecord {
  u8 due = 0;      // the period passed while the buffer was busy or a write was out
  u8 pending = 0;  // a write is with the writer thread
};
extern AutosaveStateRecord AutosaveState;

// Run by the dispatcher on every tick (console thread): takes the result of a finished
// write, and runs an autosave that was kept back once nothing holds the buffer any more.
// Never waits.
void AutosaveTick();

// Waits for a write that is out and takes its result (the exit before the working
// snapshot, the reset). Nothing when no write is out.
void FinishAutosaveWrite();

// The DOS name of a restore slot on the hard disk, "C:SHOWS\RESTORE\RESTORE3.ZN".
void RestoreSlotName(u8 slot, char* out, u32 size);

// Held by the writer thread while it writes, so that a test can keep a write out and
// show that the console runs on meanwhile. Nothing else takes it.
void HoldAutosaveWriter();
void ReleaseAutosaveWriter();

// Program-start state: any write out finished, nothing due, no file operation.
void ResetAutosave();

}  // namespace zn
