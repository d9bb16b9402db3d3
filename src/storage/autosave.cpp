#include "storage/autosave.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/arena.h"
#include "core/heap.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/storage_services.h"
#include "ui/messages.h"

namespace zn {

u8 FileOperationDepth = 0;
AutosaveStateRecord AutosaveState;

namespace {

// One write handed to the writer thread. The thread and the console share it through a
// shared_ptr, so a write still out when the process ends touches nothing that is gone.
struct RestoreWrite {
  std::vector<u8> bytes;
  std::string showsFolder;
  std::string restoreFolder;
  std::string paths[kRestoreSlotCount];  // empty: the name was refused
  u8 firstSlot = 0;

  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  int written = -1;  // the slot written, -1 none
};

std::shared_ptr<RestoreWrite> g_Write;
std::mutex g_WriterGate;

char HardDiskLetter() { return static_cast<char>(0x40 + GetDriveNumber(kDriveHardDisk)); }

std::string HardDiskName(const char* tail) {
  std::string name(1, HardDiskLetter());
  name += ':';
  name += tail;
  return name;
}

// Runs on the writer thread: only the job's own bytes and names, and the file calls.
void WriteRestoreFile(const std::shared_ptr<RestoreWrite>& job) {
  int written = -1;
  {
    std::lock_guard<std::mutex> gate(g_WriterGate);
    const bool folders = !job->showsFolder.empty() && !job->restoreFolder.empty() &&
                         MakeFolders(job->showsFolder) && MakeFolders(job->restoreFolder);
    // Once round the slots at most: a disk that takes none leaves the show modified and
    // the next period tries again.
    for (u8 n = 0; folders && n < kRestoreSlotCount; ++n) {
      const u8 slot = static_cast<u8>((job->firstSlot + n) % kRestoreSlotCount);
      const std::string& path = job->paths[slot];
      if (path.empty()) continue;
      if (WritePrivateFileAtomic(path, job->bytes.data(), job->bytes.size())) {
        written = slot;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> hold(job->lock);
  job->written = written;
  job->done = true;
  job->finished.notify_all();
}

void TakeWriteResult(int written) {
  AutosaveState.pending = 0;
  g_Write.reset();
  if (written >= 0) {
    g_NextRestoreSlot = static_cast<u8>(written + 1);
    return;
  }
  MarkShowModified();
  ShowMessage(kMsgAutosaveFailed);
}

bool StartRestoreWrite(const u8* file, u32 size) {
  auto job = std::make_shared<RestoreWrite>();
  job->bytes.assign(file, file + size);
  job->firstSlot = static_cast<u8>(g_NextRestoreSlot > 9 ? 0 : g_NextRestoreSlot);
  // The names are mapped here, where the data root is read; the thread gets plain paths.
  if (MapDosPath(HardDiskName("SHOWS"), job->showsFolder) &&
      MapDosPath(HardDiskName("SHOWS\\RESTORE"), job->restoreFolder)) {
    for (u8 slot = 0; slot < kRestoreSlotCount; ++slot) {
      char name[32];
      RestoreSlotName(slot, name, sizeof name);
      if (!MapDosPath(name, job->paths[slot])) job->paths[slot].clear();
    }
  }
  try {
    std::thread(WriteRestoreFile, job).detach();
  } catch (const std::system_error&) {
    return false;
  }
  g_Write = std::move(job);
  AutosaveState.pending = 1;
  return true;
}

bool ShowBufferBusy() { return FileOperationDepth != 0 || AutosaveState.pending != 0; }

// DOS date and time of a file's modification in local time, as the console's disk
// reported them: date (year - 1980) << 9 | month << 5 | day, time hour << 11 | minute << 5
// | second / 2. Before 1980 both are 0.
void DosDateTime(const struct stat& st, u16& date, u16& time) {
  date = 0;
  time = 0;
  struct tm local {};
  const std::time_t when = st.st_mtim.tv_sec;
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) return;
  const int year = std::min(local.tm_year - 80, 127);
  date = static_cast<u16>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = static_cast<u16>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// "RESTORE?.ZN" in any letter case.
bool IsRestoreName(const char* name) {
  constexpr const char* kPattern = "RESTORE?.ZN";
  if (std::strlen(name) != std::strlen(kPattern)) return false;
  for (u32 i = 0; kPattern[i] != 0; ++i) {
    const char c = name[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (kPattern[i] != '?' && upper != kPattern[i]) return false;
  }
  return true;
}

}  // namespace

void RestoreSlotName(u8 slot, char* out, u32 size) {
  std::snprintf(out, size, "%c:SHOWS\\RESTORE\\RESTORE%u.ZN", HardDiskLetter(),
                static_cast<unsigned>(slot % kRestoreSlotCount));
}

void FindNewestRestoreSlot() {
  g_NextRestoreSlot = 0;
  // A save or an autosave cut short by a crash leaves its temporary file; this console
  // holds the instance lock, so no running console's write is touched.
  std::string shows;
  if (EnsureDosFolder(HardDiskName("SHOWS")) && MapDosPath(HardDiskName("SHOWS"), shows)) {
    RemoveStaleTemporaries(shows);
  }
  std::string folder;
  if (!EnsureDosFolder(HardDiskName("SHOWS\\RESTORE")) ||
      !MapDosPath(HardDiskName("SHOWS\\RESTORE"), folder)) {
    return;
  }
  RemoveStaleTemporaries(folder);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (IsRestoreName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // In name order, so that of files with the same date and time the lowest slot wins.
  std::sort(names.begin(), names.end());
  u16 bestDate = 0;
  u16 bestTime = 0;
  for (const std::string& name : names) {
    const char digit = name[7];
    if (digit < '0' || digit > '9') continue;
    struct stat st {};
    if (stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    u16 date = 0;
    u16 time = 0;
    DosDateTime(st, date, time);
    if (date > bestDate || (date == bestDate && time > bestTime)) {
      bestDate = date;
      bestTime = time;
      g_NextRestoreSlot = static_cast<u8>(digit - '0' + 1);
    }
  }
}

void AutosaveShow() {
  if (ShowBufferBusy()) {
    AutosaveState.due = 1;
    return;
  }
  AutosaveState.due = 0;
  const u8* file = nullptr;
  u32 size = 0;
  if (!PackShowFile(file, size)) {
    ShowMessage(kMsgAutosaveTooLarge);
    return;
  }
  // Saved from here on unless the write fails; a change while it is out marks the show
  // modified again and restarts the count.
  Store8(kShowModifiedOffset, 0);
  if (!StartRestoreWrite(file, size)) TakeWriteResult(-1);
}

void AutosaveTick() {
  if (AutosaveState.pending != 0 && g_Write != nullptr) {
    int written = -1;
    bool done = false;
    {
      std::lock_guard<std::mutex> hold(g_Write->lock);
      done = g_Write->done;
      written = g_Write->written;
    }
    if (done) TakeWriteResult(written);
  }
  if (AutosaveState.due == 0 || ShowBufferBusy()) return;
  if (Load8(kShowModifiedOffset) == 0 || AutosavePeriod() == 0) {
    AutosaveState.due = 0;
    return;
  }
  AutosaveShow();
}

void FinishAutosaveWrite() {
  if (AutosaveState.pending == 0 || g_Write == nullptr) return;
  int written = -1;
  {
    std::unique_lock<std::mutex> hold(g_Write->lock);
    g_Write->finished.wait(hold, [&] { return g_Write->done; });
    written = g_Write->written;
  }
  TakeWriteResult(written);
}

void HoldAutosaveWriter() { g_WriterGate.lock(); }
void ReleaseAutosaveWriter() { g_WriterGate.unlock(); }

void ResetAutosave() {
  if (g_Write != nullptr) {
    std::unique_lock<std::mutex> hold(g_Write->lock);
    g_Write->finished.wait(hold, [&] { return g_Write->done; });
  }
  g_Write.reset();
  AutosaveState = AutosaveStateRecord{};
  FileOperationDepth = 0;
}

}  // namespace zn
