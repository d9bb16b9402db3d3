/*
 * Gives this console's disks to its own user and to other consoles, and reaches theirs. Each file
 * operation looks at the entry's remote field: 0 works on local files, otherwise a request packet
 * goes out and the reply is awaited in a ring. Incoming packets enter at ServeFileRequest, which
 * hands replies to the ring and runs requests through the same local helpers. One lock in the
 * server state lets a single user at a time work here, local or remote, and lapses when unused.
 * InitDiskList must run before requests are served, and EndDiskList closes what is open.
 */
#include "storage/remote_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/text_screen.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "storage/drives.h"
#include "storage/storage_services.h"

namespace zn {

DiskListState g_DiskList;

namespace {

constexpr u8 kNoNode[kIpxNodeSize] = {};
constexpr u8 kServerHandleSlots = 2;
constexpr u8 kLocalHandleSlots = 4;
constexpr u64 kWaitStepUs = 1'000;
constexpr u8 kListMarker = 34;  // the double-quote at text position 11
constexpr std::size_t kListMarkerPosition = 11;
constexpr u8 kWaitAttr = 0x4F;
constexpr u8 kFirstDotColumn = 35;
constexpr u8 kLastDotColumn = 79;

// One directory search: the folder's entries read at find-first, handed out in order.
struct DirSearch {
  bool open = false;
  std::vector<DiskFindData> entries;
  std::size_t next = 0;
};

// What one client has in use: the lock and, under it, a single search and two files. Whoever gets
// the lock next must not inherit them, so ForgetServerFiles runs where the lock is given up.
struct FileServerState {
  bool hasClient = false;
  u8 client[kIpxNodeSize] = {};
  u64 lastRequestAt = 0;
  DiskFindData kept;  // a search is open while its name's first byte is not zero
  DirSearch search;
  int handles[kServerHandleSlots] = {-1, -1};
};
FileServerState g_Server;

// What the local user has open: its own search and files, apart from the server's.
struct LocalFiles {
  DirSearch search;
  int handles[kLocalHandleSlots] = {-1, -1, -1, -1};
};
LocalFiles g_Local;

// The replies of the request being waited for.
struct ReplyRing {
  u8 slots[kFileReplySlots][kFileReplyMax] = {};
  u16 lengths[kFileReplySlots] = {};
  // Where the next reply goes. After the last slot it returns to 0, so a full ring overwrites its
  // oldest reply while filled stays at kFileReplySlots.
  u8 write = 0;
  u8 filled = 0;
  // Replies are taken only while this is set; one that comes after the wait has ended is dropped.
  bool awaiting = false;
  bool fromMembers = false;  // the disk list: any member of the session may answer
  u8 asked[kIpxNodeSize] = {};
};
ReplyRing g_Replies;

bool SameNode(const u8* a, const u8* b) { return std::memcmp(a, b, kIpxNodeSize) == 0; }
i32 LoadResult(const u8* p) { return static_cast<i32>(LoadLE32(p + kFileParam1Field)); }
void StoreResult(u8* p, i32 value) { StoreLE32(p + kFileParam1Field, static_cast<u32>(value)); }

// ---- Paths ----

bool IsDeviceName(std::string_view component) {
  // Only the part before the first dot counts, so con.txt is refused like CON. The number check
  // below takes COM1 to COM9 and LPT1 to LPT9.
  std::string_view base = component.substr(0, component.find('.'));
  std::string upper;
  for (char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
  for (const char* d : kDevices) {
    if (upper == d) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// The DOS drive of a disk digit: the hard disk C, the floppy A, and none for the system
// disk, which is the working folder itself.
char DriveLetterOf(char digit) { return digit == '0' ? 'C' : digit == '1' ? 'A' : 0; }

// ---- Local file services ----

void DosStamp(time_t when, u16& date, u16& time) {
  std::tm t{};
  localtime_r(&when, &t);
  // The date has seven bits for the years since 1980, hence the upper limit of 2107. 15 March 2024
  // packs to 44 << 9 | 3 << 5 | 15 = 22639, and 13:45:30 to 28079, as seconds are kept in steps of
  // two.
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  date = static_cast<u16>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  time = static_cast<u16>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// The folder's files (attribute 0) or files and folders (0x10): regular files and folders
// with an 8.3 name only, never a link or a device; each name once, in its upper-case form.
bool ReadSearchEntries(const std::string& folder, u32 attributes, DirSearch& search) {
  search = DirSearch{};
  // O_NOFOLLOW refuses a folder that is itself a link. From fdopendir on the stream owns the
  // descriptor and closedir releases it, so only the failed fdopendir closes it by hand.
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return false;
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return false;
  }
  while (dirent* e = readdir(dir)) {
    std::string shortName;
    if (e->d_name[0] == '.' || !IsShortName(e->d_name, shortName)) continue;
    struct stat st {};
    // The entry itself is examined and not a link's target, so links fail both type tests below
    // and are left out. An entry that vanished since readdir is skipped as well.
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool folderEntry = S_ISDIR(st.st_mode);
    if (!folderEntry && !S_ISREG(st.st_mode)) continue;
    if (folderEntry && (attributes & kAttrFolder) == 0) continue;
    DiskFindData d;
    u8 attr = folderEntry ? kAttrFolder : kAttrArchive;
    if ((st.st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
    d.bytes[kFindAttrField] = attr;
    u16 date = 0;
    u16 time = 0;
    DosStamp(st.st_mtime, date, time);
    StoreLE16(d.bytes + kFindTimeField, time);
    StoreLE16(d.bytes + kFindDateField, date);
    const u64 size = folderEntry ? 0 : static_cast<u64>(st.st_size);
    StoreLE32(d.bytes + kFindSizeField, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(size));
    std::memcpy(d.bytes + kFindNameField, shortName.c_str(), shortName.size() + 1);
    search.entries.push_back(d);
  }
  closedir(dir);
  // unique drops only neighbours, so the sort must come first. Host names differing just in case,
  // such as a.txt and A.TXT, share one short name and leave a single entry.
  std::sort(search.entries.begin(), search.entries.end(),
            [](const DiskFindData& a, const DiskFindData& b) {
              return std::strcmp(a.Name(), b.Name()) < 0;
            });
  auto same = [](const DiskFindData& a, const DiskFindData& b) {
    return std::strcmp(a.Name(), b.Name()) == 0;
  };
  search.entries.erase(std::unique(search.entries.begin(), search.entries.end(), same),
                       search.entries.end());
  search.open = true;
  return true;
}

// Copies the next entry out and counts on. After the last it keeps returning kFindNoMoreFiles with
// out unchanged, and -1 means that no search is open.
int NextSearchEntry(DirSearch& search, DiskFindData& out) {
  if (!search.open) return -1;
  if (search.next >= search.entries.size()) return kFindNoMoreFiles;
  out = search.entries[search.next];
  ++search.next;
  // The position in the search state, as the platform's find keeps one.
  StoreLE32(out.bytes + kFindStateField, static_cast<u32>(search.next));
  return 0;
}

// The whole folder is read here, so files made or deleted later do not alter a running search. An
// empty folder yields kFindNoMoreFiles but leaves the search open; an unusable pattern or folder
// yields -1 with the old search already dropped.
int FindFirstLocal(std::string_view pattern, bool remote, u32 attributes, DirSearch& search,
                   DiskFindData& out) {
  out = DiskFindData{};
  search = DirSearch{};
  std::string folder;
  if (!MapDiskPath(pattern, remote, true, folder)) return -1;
  if (!ReadSearchEntries(folder, attributes, search)) return -1;
  return NextSearchEntry(search, out);
}

int PathOperation(std::string_view path, bool remote, int (*operation)(const char*)) {
  std::string host;
  if (!MapDiskPath(path, remote, false, host)) return -1;
  return operation(host.c_str()) == 0 ? 0 : -1;
}

int MakeFolderAt(const char* host) { return mkdir(host, 0777); }
int RemoveFolderAt(const char* host) { return rmdir(host); }
// A folder or a link is never deleted as a file.
int DeleteFileAt(const char* host) {
  struct stat st {};
  if (lstat(host, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return unlink(host);
}

int RenameLocal(std::string_view oldPath, std::string_view newPath, bool remote) {
  std::string from;
  std::string to;
  if (!MapDiskPath(oldPath, remote, false, from) || !MapDiskPath(newPath, remote, false, to)) {
    return -1;
  }
  const int result = RenameHostPath(from, to);
  return result == kRenameTargetExists ? kDiskNameTaken : result;
}

// Only the two opens the File Tools make; never through a link, never anything but a
// regular file.
int OpenLocal(std::string_view path, bool remote, u32 flags, u32 mode) {
  // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then checked on the
  // descriptor itself, so the file cannot be exchanged between check and use, and the flag is
  // cleared once it is known to be a regular file.
  int hostFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (flags == kOpenReadBinary) {
    hostFlags |= O_RDONLY;
  } else if (flags == kOpenWriteCreateBinary && mode == kOpenOwnerReadWrite) {
    hostFlags |= O_WRONLY | O_CREAT | O_TRUNC;
  } else {
    return -1;
  }
  std::string host;
  if (!MapDiskPath(path, remote, false, host)) return -1;
  const int fd = open(host.c_str(), hostFlags, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Repeats short and interrupted reads, so a count below the one asked for means the end of the
// file, and 0 that nothing was left. An error gives -1 even when some bytes had already arrived.
int ReadWhole(int fd, u8* buffer, u32 count) {
  u32 done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<u32>(n);
  }
  return static_cast<int>(done);
}

int WriteWhole(int fd, const u8* buffer, u32 count) {
  u32 done = 0;
  while (done < count) {
    const ssize_t n = write(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Bytes already written are reported even if a later write fails, so a full disk can show as a
    // short count; -1 means that nothing was written.
    if (n <= 0) return done > 0 ? static_cast<int>(done) : -1;
    done += static_cast<u32>(n);
  }
  return static_cast<int>(done);
}

// The slot of a handle in a table, or -1: only handles the table handed out are used.
template <std::size_t N>
int SlotOf(const int (&handles)[N], i32 handle) {
  // Free slots hold -1, so a negative handle must be turned away before the search or it would
  // match one of them.
  if (handle < 0) return -1;
  for (std::size_t i = 0; i < N; ++i) {
    if (handles[i] == handle) return static_cast<int>(i);
  }
  return -1;
}

template <std::size_t N>
int FreeSlot(const int (&handles)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (handles[i] < 0) return static_cast<int>(i);
  }
  return -1;
}

template <std::size_t N>
void CloseAll(int (&handles)[N]) {
  for (int& h : handles) {
    if (h >= 0) close(h);
    h = -1;
  }
}

// Counts above 512 are cut: a request and a reply carry at most 512 data bytes.
u32 ClampCount(i32 count) {
  return count < 0 ? 0 : std::min<u32>(static_cast<u32>(count), kFileDataMax);
}

// ---- The lock ----

bool MayHoldLock(const u8* node) {
  return SameNode(node, g_Transport.ownNode) || FindMemberByNode(node) != kNoIndex;
}

void ForgetServerFiles() {
  g_Server.kept = DiskFindData{};
  g_Server.search = DirSearch{};
  CloseAll(g_Server.handles);
}

bool LockExpired(u64 now) {
  return g_Server.hasClient && now - g_Server.lastRequestAt >= kClientLockUs;
}

void TakeLock(const u8* node, u64 now) {
  g_Server.hasClient = true;
  std::memcpy(g_Server.client, node, kIpxNodeSize);
  g_Server.lastRequestAt = now;
}

// ---- Serving ----

// A path field of a received request: its terminator must lie within the field and within
// the bytes received.
bool PathField(const u8* packet, std::size_t length, std::size_t field, std::string_view& out) {
  if (length <= field) return false;
  // The search for the terminator ends with the field or the packet, whichever comes first: if 5
  // bytes of the field arrived and none is 0, the path is refused. The view points into the packet
  // and lives no longer than it.
  const std::size_t room = std::min(kFilePathSize, length - field);
  const void* end = std::memchr(packet + field, 0, room);
  if (end == nullptr) return false;
  out = std::string_view(reinterpret_cast<const char*>(packet + field),
                         static_cast<const u8*>(end) - (packet + field));
  return true;
}

void FillDiskListReply(u8* reply) {
  u8* entry = reply + kFileBodyField;
  std::memset(entry, 0, kDiskListEntrySize);
  entry[0] = '0';
  char text[kDiskNameSize] = {};
  const std::size_t nameLimit = kDiskNameSize - 2 - (kListMarkerPosition + 1);
  // strnlen bounds the read of the console name, and nameLimit the copy, so the zeroed text keeps
  // a terminator. The text is 11 characters of disk name, the marker, then the console name.
  const std::size_t name = strnlen(g_NetLists.consoles[0].name, kNetNameSize - 1);
  std::memcpy(text, kHardDiskName, kListMarkerPosition);
  text[kListMarkerPosition] = static_cast<char>(kListMarker);
  std::memcpy(text + kListMarkerPosition + 1, g_NetLists.consoles[0].name,
              std::min(name, nameLimit));
  std::memcpy(entry + 2, text, kDiskNameSize);
  entry[kDiskListEntrySize - 1] = 0x80;
  StoreResult(reply, 1);
}

// Serves one accepted request into `reply`; returns the reply's length.
std::size_t ServeCommand(const u8* p, std::size_t length, u8* reply) {
  const u8 command = p[kFileCommandField];
  const i32 param1 = static_cast<i32>(LoadLE32(p + kFileParam1Field));
  const i32 param2 = static_cast<i32>(LoadLE32(p + kFileParam2Field));
  std::string_view path;
  std::string_view second;
  const bool hasPath = PathField(p, length, kFileBodyField, path);
  // Failure is the preset result, so a command that finds no path, no handle or a negative count
  // can return without setting one.
  StoreResult(reply, -1);
  switch (command) {
    case kFileListDisks:
      FillDiskListReply(reply);
      return kFileListReplySize;
    case kFileFindFirst: {
      DiskFindData found;
      g_Server.kept = DiskFindData{};
      const int result = hasPath ? FindFirstLocal(path, true, static_cast<u32>(param1) & kAttrFolder,
                                                  g_Server.search, found)
                                 : -1;
      if (result == 0) g_Server.kept = found;
      StoreResult(reply, result);
      std::memcpy(reply + kFileBodyField, found.bytes, kFindDataSize);
      return kFileFindSize;
    }
    case kFileFindNext: {
      // The search goes on from the server's own state; the client's bytes are not read.
      DiskFindData found;
      int result = -1;
      // A finished search keeps its last entry in kept, so asking again gives kFindNoMoreFiles,
      // and kFileEndFind still succeeds. After kFileEndFind the name is empty and further calls
      // get -1.
      if (g_Server.kept.bytes[kFindNameField] != 0) result = NextSearchEntry(g_Server.search, found);
      if (result == 0) {
        g_Server.kept = found;
      } else {
        found = DiskFindData{};
      }
      StoreResult(reply, result);
      std::memcpy(reply + kFileBodyField, found.bytes, kFindDataSize);
      return kFileFindSize;
    }
    case kFileEndFind:
      StoreResult(reply, g_Server.kept.bytes[kFindNameField] != 0 ? 0 : -1);
      std::memcpy(reply + kFileBodyField, g_Server.kept.bytes, kFindDataSize);
      g_Server.kept = DiskFindData{};
      g_Server.search = DirSearch{};
      return kFileFindSize;
    case kFileMakeFolder:
      if (hasPath) StoreResult(reply, PathOperation(path, true, MakeFolderAt));
      return kFileHeadSize;
    case kFileRename:
    case kFileMove:
      if (hasPath && PathField(p, length, kFileSecondPathField, second)) {
        StoreResult(reply, RenameLocal(path, second, true));
      }
      return kFileHeadSize;
    case kFileRemoveFolder:
      if (hasPath) StoreResult(reply, PathOperation(path, true, RemoveFolderAt));
      return kFileHeadSize;
    case kFileDelete:
      if (hasPath) StoreResult(reply, PathOperation(path, true, DeleteFileAt));
      return kFileHeadSize;
    case kFileOpen: {
      if (!hasPath || length < kFileBodyField) return kFileHeadSize;
      // The new file is opened before slot 0 is closed, so it cannot receive the number of the
      // file that is pushed out, and a failed open costs the client nothing.
      const int fd = OpenLocal(path, true, static_cast<u32>(param1), static_cast<u32>(param2));
      if (fd < 0) return kFileHeadSize;
      int slot = FreeSlot(g_Server.handles);
      // Both slots taken: the file in slot 0 makes room.
      if (slot < 0) {
        close(g_Server.handles[0]);
        slot = 0;
      }
      g_Server.handles[slot] = fd;
      StoreResult(reply, fd);
      return kFileHeadSize;
    }
    case kFileClose: {
      const int slot = SlotOf(g_Server.handles, param1);
      if (slot >= 0) {
        StoreResult(reply, close(g_Server.handles[slot]) == 0 ? 0 : -1);
        g_Server.handles[slot] = -1;
      }
      return kFileHeadSize;
    }
    case kFileRead: {
      const int slot = SlotOf(g_Server.handles, param1);
      if (slot >= 0 && param2 >= 0) {
        StoreResult(reply, ReadWhole(g_Server.handles[slot], reply + kFileBodyField,
                                     ClampCount(param2)));
      }
      // The reply has its full size however little was read; its result field tells how many of
      // the data bytes count.
      return kFileReplyMax;
    }
    case kFileWrite: {
      const int slot = SlotOf(g_Server.handles, param1);
      if (slot >= 0 && param2 >= 0) {
        // Never more than the request carried.
        const u32 received = static_cast<u32>(length > kFileBodyField ? length - kFileBodyField : 0);
        const u32 count = std::min(ClampCount(param2), received);
        StoreResult(reply, WriteWhole(g_Server.handles[slot], p + kFileBodyField, count));
      }
      return kFileHeadSize;
    }
    default:
      return 0;
  }
}

void SendReply(const u8* node, u8 command, u8* reply, std::size_t length) {
  reply[kFileCommandField] = static_cast<u8>(command + kFileReplyBase);
  SendFileRequest(reply, length, node);
}

void TakeReply(const u8* packet, std::size_t length) {
  if (!g_Replies.awaiting) return;
  const u8* node = packet;
  if (g_Replies.fromMembers ? FindMemberByNode(node) == kNoIndex
                            : !SameNode(node, g_Replies.asked)) {
    return;
  }
  const std::size_t kept = std::min(length, kFileReplyMax);
  u8* slot = g_Replies.slots[g_Replies.write];
  std::memset(slot, 0, kFileReplyMax);
  std::memcpy(slot, packet, kept);
  g_Replies.lengths[g_Replies.write] = static_cast<u16>(kept);
  g_Replies.write = static_cast<u8>((g_Replies.write + 1) % kFileReplySlots);
  if (g_Replies.filled < kFileReplySlots) ++g_Replies.filled;
}

// ---- Client ----

void ResetReplies(const u8* node, bool fromMembers) {
  g_Replies.write = 0;
  g_Replies.filled = 0;
  // An emptied command byte, with filled at 0, keeps the reply of the previous request from
  // passing as this one's.
  g_Replies.slots[0][kFileCommandField] = 0;
  g_Replies.lengths[0] = 0;
  g_Replies.awaiting = true;
  g_Replies.fromMembers = fromMembers;
  std::memcpy(g_Replies.asked, node, kIpxNodeSize);
}

// Takes network input about every millisecond until done says so or the time is up. The input is
// handled before the clock is compared, so it runs at least once, and without done the full time
// is spent.
void RunNetworkFor(u64 us, bool (*done)()) {
  const u64 start = MicrosecondTimer();
  for (;;) {
    ProcessNetworkInput();
    if (done != nullptr && done()) return;
    if (MicrosecondTimer() - start >= us) return;
    SleepMicroseconds(kWaitStepUs);
  }
}

u8 g_ExpectedCode = 0;
bool ExpectedReplyIn() {
  return g_Replies.filled > 0 && g_Replies.slots[0][kFileCommandField] == g_ExpectedCode;
}

// Sends the request built in `request` and waits for its reply; the reply is slot 0 of
// the ring, or none (false) after 5 s.
bool RemoteRequest(const DiskEntry& disk, u8 command, u8* request, std::size_t length) {
  request[kFileCommandField] = command;
  // The ring and the expected code are set before sending, as a reply may come in as soon as the
  // request is out. Afterwards awaiting goes off, and the final test separates an answer from a
  // timeout.
  ResetReplies(disk.node, false);
  g_ExpectedCode = static_cast<u8>(command + kFileReplyBase);
  const bool sent = SendFileRequest(request, length, disk.node);
  if (sent) RunNetworkFor(kReplyWaitUs, ExpectedReplyIn);
  g_Replies.awaiting = false;
  return sent && ExpectedReplyIn();
}

const u8* Reply() { return g_Replies.slots[0]; }
std::size_t ReplyLength() { return g_Replies.lengths[0]; }

bool PutPath(u8* request, std::size_t field, std::string_view path) {
  if (path.size() >= kFilePathSize) return false;
  std::memcpy(request + field, path.data(), path.size());
  request[field + path.size()] = 0;
  return true;
}

int RemotePathCommand(const DiskEntry& disk, u8 command, std::string_view path,
                      std::string_view second = {}) {
  // The path fields are sent at full size, with the zeros of the buffer behind each path. A result
  // of -1 may come from a path too long, from no reply or from the other console.
  u8 request[kFileReplyMax] = {};
  if (!PutPath(request, kFileBodyField, path)) return -1;
  std::size_t length = kFileBodyField + kFilePathSize;
  if (command == kFileRename || command == kFileMove) {
    if (!PutPath(request, kFileSecondPathField, second)) return -1;
    length = kFileSecondPathField + kFilePathSize;
  }
  if (!RemoteRequest(disk, command, request, length)) return -1;
  return LoadResult(Reply());
}

// A local operation first takes the lock for this console's own user.
bool LocalReady() { return LocalUserMayUseDisks(); }

void AddLocalEntry(char digit, const char* name) {
  DiskEntry& e = g_DiskList.entries[g_DiskList.count++];
  e = DiskEntry{};
  e.digit = digit;
  std::memcpy(e.node, g_Transport.ownNode, kIpxNodeSize);
  std::snprintf(e.name, sizeof e.name, "%s", name);
}

}  // namespace

// ---- Paths ----

bool MapDiskPath(std::string_view path, bool remote, bool pattern, std::string& hostPath) {
  // Builds a DOS path piece by piece and has MapUntrustedName map it: 0:SHOWS\A.TXT becomes
  // C:SHOWS\A.TXT, while 2:A.TXT has no drive and stays A.TXT. With pattern the last piece must be
  // *.* and is left off, so 0:SHOWS\*.* gives the folder C:SHOWS.
  hostPath.clear();
  if (path.size() < 3 || path.size() >= kFilePathSize) return false;
  const char digit = path[0];
  if (digit < '0' || digit > '2' || path[1] != ':') return false;
  if (remote && digit == '2') return false;
  const std::string_view rest = path.substr(2);
  std::string dos;
  dos.reserve(kFilePathSize);
  if (DriveLetterOf(digit) != 0) {
    dos.push_back(DriveLetterOf(digit));
    dos.push_back(':');
  }
  const std::size_t prefix = dos.size();
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = rest.find('\\', begin);
    const bool last = end == std::string_view::npos;
    const std::string_view part = rest.substr(begin, last ? std::string_view::npos : end - begin);
    std::string shortName;
    // An empty part comes from a leading, doubled or closing backslash; each is refused.
    if (part.empty()) return false;
    if (last && pattern) {
      if (part != "*.*") return false;
    } else if (part != ".") {
      if (!IsShortName(part, shortName) || IsDeviceName(part)) return false;
      // The length of the drive prefix tells whether a part was added yet, so C: is followed by
      // the first name without a backslash.
      if (dos.size() > prefix) dos += '\\';
      dos.append(part.data(), part.size());
    }
    if (last) break;
    begin = end + 1;
  }
  // The drive's root itself is never made, removed, renamed or opened: only searched.
  if (dos.size() == prefix && !pattern) return false;
  if (dos.empty()) dos.push_back('.');
  return MapUntrustedName(dos, hostPath, digit != '2');
}

// ---- Client operations ----

void InitDiskList(bool systemMode) {
  // Ending the old list first closes its socket and files; the assignments below would otherwise
  // lose the open descriptors.
  EndDiskList();
  g_DiskList = DiskListState{};
  g_DiskList.systemMode = systemMode;
  AddLocalEntry('0', kHardDiskName);
  AddLocalEntry('1', kFloppyDiskName);
  if (systemMode) AddLocalEntry('2', kSystemDiskName);
  g_DiskList.localCount = g_DiskList.count;
  g_Server = FileServerState{};
  g_DiskList.serving = OpenFileRequestSocket(ServeFileRequest);
}

void EndDiskList() {
  if (g_DiskList.serving) CloseFileRequestSocket();
  g_DiskList.serving = false;
  ForgetServerFiles();
  g_Server.hasClient = false;
  g_Local.search = DirSearch{};
  CloseAll(g_Local.handles);
  g_Replies.awaiting = false;
}

void ListDisks() {
  g_DiskList.count = g_DiskList.localCount;
  u8 request[kFileHeadSize] = {};
  request[kFileCommandField] = kFileListDisks;
  ResetReplies(kEveryNode, true);
  // No done function is given: how many consoles will answer is unknown, so the whole wait is
  // used. No reply at all leaves just the local entries.
  if (SendFileRequest(request, sizeof request, kEveryNode)) RunNetworkFor(kListWaitUs, nullptr);
  g_Replies.awaiting = false;
  for (u8 i = 0; i < g_Replies.filled; ++i) {
    const u8* reply = g_Replies.slots[i];
    if (reply[kFileCommandField] != kFileListDisks + kFileReplyBase) continue;
    ParseDiskListReply(reply, g_Replies.lengths[i]);
  }
}

int FindFirstDiskFile(const DiskEntry& disk, std::string_view pattern, u32 attributes,
                      DiskFindData& out) {
  if (disk.remote == 0) {
    if (!LocalReady()) return -1;
    return FindFirstLocal(pattern, false, attributes & kAttrFolder, g_Local.search, out);
  }
  u8 request[kFileReplyMax] = {};
  StoreLE32(request + kFileParam1Field, attributes);
  if (!PutPath(request, kFileBodyField, pattern) ||
      !RemoteRequest(disk, kFileFindFirst, request, kFileBodyField + kFilePathSize)) {
    return -1;
  }
  return ParseFindReply(Reply(), ReplyLength(), out);
}

int FindNextDiskFile(const DiskEntry& disk, DiskFindData& data) {
  if (disk.remote == 0) return LocalReady() ? NextSearchEntry(g_Local.search, data) : -1;
  u8 request[kFileReplyMax] = {};
  std::memcpy(request + kFileBodyField, data.bytes, kFindDataSize);
  if (!RemoteRequest(disk, kFileFindNext, request, kFileFindSize)) return -1;
  return ParseFindReply(Reply(), ReplyLength(), data);
}

int CloseDiskFind(const DiskEntry& disk, DiskFindData& data) {
  if (disk.remote == 0) {
    if (!LocalReady()) return -1;
    const int result = g_Local.search.open ? 0 : -1;
    g_Local.search = DirSearch{};
    return result;
  }
  u8 request[kFileReplyMax] = {};
  std::memcpy(request + kFileBodyField, data.bytes, kFindDataSize);
  if (!RemoteRequest(disk, kFileEndFind, request, kFileFindSize)) return -1;
  return LoadResult(Reply());
}

int MakeDiskFolder(const DiskEntry& disk, std::string_view path) {
  if (disk.remote == 0) return LocalReady() ? PathOperation(path, false, MakeFolderAt) : -1;
  return RemotePathCommand(disk, kFileMakeFolder, path);
}

int RenameDiskFile(const DiskEntry& disk, std::string_view oldPath, std::string_view newPath) {
  if (disk.remote == 0) return LocalReady() ? RenameLocal(oldPath, newPath, false) : -1;
  return RemotePathCommand(disk, kFileRename, oldPath, newPath);
}

int MoveDiskFile(const DiskEntry& disk, std::string_view oldPath, std::string_view newPath) {
  if (disk.remote == 0) return LocalReady() ? RenameLocal(oldPath, newPath, false) : -1;
  return RemotePathCommand(disk, kFileMove, oldPath, newPath);
}

int RemoveDiskFolder(const DiskEntry& disk, std::string_view path) {
  if (disk.remote == 0) return LocalReady() ? PathOperation(path, false, RemoveFolderAt) : -1;
  return RemotePathCommand(disk, kFileRemoveFolder, path);
}

int DeleteDiskFile(const DiskEntry& disk, std::string_view path) {
  if (disk.remote == 0) return LocalReady() ? PathOperation(path, false, DeleteFileAt) : -1;
  return RemotePathCommand(disk, kFileDelete, path);
}

int OpenDiskFile(const DiskEntry& disk, std::string_view path, u32 flags, u32 mode) {
  if (disk.remote == 0) {
    if (!LocalReady()) return -1;
    // A slot is looked for before opening, because opening for writing empties the file and a full
    // table must not cost its contents. Unlike the server, the local side refuses a fifth file and
    // closes none.
    const int slot = FreeSlot(g_Local.handles);
    if (slot < 0) return -1;
    const int fd = OpenLocal(path, false, flags, mode);
    if (fd >= 0) g_Local.handles[slot] = fd;
    return fd;
  }
  u8 request[kFileReplyMax] = {};
  StoreLE32(request + kFileParam1Field, flags);
  StoreLE32(request + kFileParam2Field, mode);
  if (!PutPath(request, kFileBodyField, path) ||
      !RemoteRequest(disk, kFileOpen, request, kFileBodyField + kFilePathSize)) {
    return -1;
  }
  return LoadResult(Reply());
}

int CloseDiskFile(const DiskEntry& disk, int handle) {
  if (disk.remote == 0) {
    // Closing needs no lock, so files can be given back even while another console holds it.
    const int slot = SlotOf(g_Local.handles, handle);
    if (slot < 0) return -1;
    g_Local.handles[slot] = -1;
    return close(handle) == 0 ? 0 : -1;
  }
  u8 request[kFileHeadSize] = {};
  StoreLE32(request + kFileParam1Field, static_cast<u32>(handle));
  if (!RemoteRequest(disk, kFileClose, request, kFileHeadSize)) return -1;
  return LoadResult(Reply());
}

int ReadDiskFile(const DiskEntry& disk, int handle, u8* buffer, u32 count) {
  // One call moves at most kFileDataMax bytes, 512, so callers with more must loop: 1300 bytes
  // take reads of 512, 512 and 276.
  count = std::min<u32>(count, kFileDataMax);
  if (disk.remote == 0) {
    if (!LocalReady() || SlotOf(g_Local.handles, handle) < 0) return -1;
    return ReadWhole(handle, buffer, count);
  }
  u8 request[kFileHeadSize] = {};
  StoreLE32(request + kFileParam1Field, static_cast<u32>(handle));
  StoreLE32(request + kFileParam2Field, count);
  if (!RemoteRequest(disk, kFileRead, request, kFileHeadSize)) return -1;
  return ParseReadReply(Reply(), ReplyLength(), count, buffer);
}

int WriteDiskFile(const DiskEntry& disk, int handle, const u8* buffer, u32 count) {
  count = std::min<u32>(count, kFileDataMax);
  if (disk.remote == 0) {
    if (!LocalReady() || SlotOf(g_Local.handles, handle) < 0) return -1;
    return WriteWhole(handle, buffer, count);
  }
  u8 request[kFileReplyMax] = {};
  StoreLE32(request + kFileParam1Field, static_cast<u32>(handle));
  StoreLE32(request + kFileParam2Field, count);
  std::memcpy(request + kFileBodyField, buffer, count);
  if (!RemoteRequest(disk, kFileWrite, request, kFileReplyMax)) return -1;
  const int result = LoadResult(Reply());
  // A console that claims more bytes than were sent is not believed; a smaller count is passed on
  // as a short write.
  return result > static_cast<int>(count) ? -1 : result;
}

// ---- The lock ----

bool CheckDiskClient(const u8* node) {
  const u64 now = MicrosecondTimer();
  // The old holder is cleared out before the lock is judged, so a client returning after too long
  // a pause starts without its search and files even if it gets the lock again.
  if (LockExpired(now)) {
    ForgetServerFiles();
    g_Server.hasClient = false;
  }
  if (g_Server.hasClient) {
    if (!SameNode(node, g_Server.client)) return false;
    g_Server.lastRequestAt = now;
    return true;
  }
  // A free lock goes to this console or to a member of its session; kNoNode is refused even when
  // it is this console's own node.
  if (!MayHoldLock(node) || SameNode(node, kNoNode)) return false;
  TakeLock(node, now);
  return true;
}

bool LocalUserMayUseDisks() { return CheckDiskClient(g_Transport.ownNode); }

bool DiskLockHeldByOther() {
  // Looks without touching: unlike CheckDiskClient it neither takes nor extends the lock, and a
  // lapsed one counts as free.
  return g_Server.hasClient && !SameNode(g_Server.client, g_Transport.ownNode) &&
         !LockExpired(MicrosecondTimer());
}

// ---- Server ----

void ServeFileRequest(const u8* packet, std::size_t length) {
  if (length < kFileHeadSize) return;
  const u8* node = packet;
  // This console's own packets, such as its broadcast for the disk list, may come back and must
  // not be served.
  if (SameNode(node, g_Transport.ownNode)) return;
  const u8 command = packet[kFileCommandField];
  if (command >= kFileReplyBase) {
    TakeReply(packet, length);
    return;
  }
  if (command > kFileWrite || !g_DiskList.serving) return;
  u8 reply[kFileReplyMax] = {};
  if (FindMemberByNode(node) == kNoIndex) {
    // Not of this console's session: never served.
    StoreResult(reply, -1);
    SendReply(node, command, reply, kFileHeadSize);
    return;
  }
  const u64 now = MicrosecondTimer();
  const bool localHolds = g_Server.hasClient && SameNode(g_Server.client, g_Transport.ownNode);
  // A local user idle for kLocalTakeOverUs gives way to a member's request for the disk list; for
  // other commands the lock must first lapse after kClientLockUs. The server's files are dropped,
  // while those in g_Local stay open.
  if (localHolds && command == kFileListDisks && now - g_Server.lastRequestAt >= kLocalTakeOverUs) {
    ForgetServerFiles();
    TakeLock(node, now);
  } else if (!CheckDiskClient(node)) {
    // No answer is sent while someone else holds the lock; the asking console runs into its
    // timeout, or simply does not list this disk.
    return;
  }
  const std::size_t replyLength = ServeCommand(packet, length, reply);
  if (replyLength != 0) SendReply(node, command, reply, replyLength);
}

// ---- Reply parsers ----

int ParseFindReply(const u8* reply, std::size_t length, DiskFindData& out) {
  if (length < kFileFindSize) return -1;
  const int result = LoadResult(reply);
  if (result != 0) return result;
  DiskFindData d;
  std::memcpy(d.bytes, reply + kFileBodyField, kFindDataSize);
  // The terminator is forced before Name() is read as a string. The name must then pass as a short
  // name and is replaced by that form; out changes only on success.
  d.bytes[kFindDataSize - 1] = 0;
  std::string shortName;
  if (!IsShortName(d.Name(), shortName)) return -1;
  std::memset(d.bytes + kFindNameField, 0, kFindNameSize);
  std::memcpy(d.bytes + kFindNameField, shortName.c_str(), shortName.size());
  out = d;
  return 0;
}

void ParseDiskListReply(const u8* reply, std::size_t length) {
  if (length < kFileHeadSize) return;
  const i32 count = LoadResult(reply);
  // The claimed count is limited by what the packet holds: a count of 10 in a reply with room for
  // one entry reads one, and a negative count reads none.
  const std::size_t room = length > kFileBodyField ? (length - kFileBodyField) / kDiskListEntrySize : 0;
  const std::size_t entries = count < 0 ? 0 : std::min<std::size_t>(static_cast<u32>(count), room);
  for (std::size_t i = 0; i < entries && g_DiskList.count < kMaxDiskEntries; ++i) {
    const u8* e = reply + kFileBodyField + i * kDiskListEntrySize;
    const char digit = static_cast<char>(e[0]);
    // Floppies of other consoles are never listed, and disk 2 only in system mode.
    if (g_DiskList.systemMode ? (digit != '0' && digit != '2') : digit != '0') continue;
    DiskEntry& d = g_DiskList.entries[g_DiskList.count++];
    d = DiskEntry{};
    d.remote = 1;
    d.digit = digit;
    // The byte at position 11 doubles as a value: the marker 34 sent by FillDiskListReply gives 2.
    // In the name it is turned into a blank below, unless the name ended earlier.
    d.listByte = static_cast<u8>(e[2 + kListMarkerPosition] - 32);
    std::memcpy(d.node, reply, kIpxNodeSize);
    for (std::size_t c = 0; c + 1 < kDiskNameSize; ++c) {
      const u8 ch = e[2 + c];
      if (ch == 0) break;
      d.name[c] = ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
    }
    if (d.name[kListMarkerPosition] != 0) d.name[kListMarkerPosition] = ' ';
  }
}


// Results of 0 or below go back as they came, with the buffer untouched. Larger ones are checked
// against both the request and the packet length before copying, so 100 claimed bytes in a packet
// carrying 60 give -1.
int ParseReadReply(const u8* reply, std::size_t length, u32 asked, u8* buffer) {
  if (length < kFileHeadSize) return -1;
  const int result = LoadResult(reply);
  // Never more than was asked for, nor than the reply carried.
  if (result > 0 && (static_cast<u32>(result) > std::min<u32>(asked, kFileDataMax) ||
                     kFileHeadSize + static_cast<std::size_t>(result) > length)) {
    return -1;
  }
  if (result > 0) std::memcpy(buffer, reply + kFileBodyField, static_cast<std::size_t>(result));
  return result;
}

// ---- Progress ----

void ShowWaitLine() {
  DrawFileToolsScreen();
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kTitleRow, 0), 1, kWaitAttr, kTextColumns);
  PutText(kMainTextScreen, TextCell(kTitleRow, 30), "WAIT");
  g_DiskList.dotColumn = kFirstDotColumn;
  RepaintMonitor();
}

void StepWaitDots() {
  // Dots run from column 35 to 79, so the 46th step finds column 80, blanks columns 34 to 79 and
  // starts anew at 35.
  if (g_DiskList.dotColumn < kFirstDotColumn || g_DiskList.dotColumn > kLastDotColumn) {
    FillRows(kMainTextScreen, kCharPlane, TextCell(kTitleRow, kFirstDotColumn - 1), 1, ' ',
             kLastDotColumn - kFirstDotColumn + 2);
    g_DiskList.dotColumn = kFirstDotColumn;
  }
  SetTextChar(kMainTextScreen, TextCell(kTitleRow, g_DiskList.dotColumn), '.');
  ++g_DiskList.dotColumn;
  RepaintMonitor();
}

void ResetRemoteDisk() {
  // The files are closed before the tables are replaced, because the fresh ones hold only -1 and
  // the descriptors would be lost.
  for (int h : g_Server.handles) {
    if (h >= 0) close(h);
  }
  for (int h : g_Local.handles) {
    if (h >= 0) close(h);
  }
  g_Server = FileServerState{};
  g_Local = LocalFiles{};
  g_Replies = ReplyRing{};
  g_DiskList = DiskListState{};
  g_ExpectedCode = 0;
}

}  // namespace zn
