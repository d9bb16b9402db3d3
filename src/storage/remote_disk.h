// The disk layer under the File Tools: every operation takes a DiskEntry; a disk of this
// console is served by the local file services, a disk of another console becomes a
// FileRequest on IPX socket 3 (network/transport.h), answered by that console's
// ServeFileRequest. While the File Tools are open this console serves its own hard disk to
// one client at a time.
//
// FileRequest (little-endian):
//   [0]  6  node of the sender (the transport stamps it from the envelope)
//   [6]  1  command 0..12; a reply carries command + 14
//   [8]  4  first parameter / result
//   [12] 4  second parameter / second value
//   [16] .. at most 512 bytes: a path of 100 bytes (a second one at 116), a DiskFindData,
//           the disk list or file data
//
// Trust: a request names its sender by a node it chose itself. A request is served only
// for a member of this console's session holding the one-client lock; its paths must be
// "<digit>:<folder>" of 8.3 components under the drive's root ('2', the system disk with
// the working files, is never served to another console), its flags one of the two the
// File Tools use, its handles one of the two this server handed out, its counts at most
// 512 and at most the bytes received. A reply is taken only from the node asked (from a
// session member for the disk list) and copied at most 528 bytes long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/net_link.h"

namespace zn {

inline constexpr u8 kMaxDiskEntries = 25;
inline constexpr std::size_t kDiskNameSize = 36;
// The local disks' names (11 characters each).
inline constexpr const char* kHardDiskName = "Hard   disk";
inline constexpr const char* kFloppyDiskName = "Floppy disk";
inline constexpr const char* kSystemDiskName = "System disk";

// One disk the File Tools offer, 46 bytes.
struct DiskEntry {
  u8 remote = 0;     // 0 a disk of this console, 1 of another console
  char digit = '0';  // '0' hard disk, '1' floppy disk, '2' system disk
  u8 listByte = 0;   // 0 local; remote: the list reply's marker character minus 32
  u8 spare = 0;
  u8 node[kIpxNodeSize] = {};
  char name[kDiskNameSize] = {};
};
static_assert(sizeof(DiskEntry) == 46);

// DiskFindData, 286 bytes: 21 bytes of search state, attributes, DOS time and date, size,
// name of up to 255 characters and its NUL.
inline constexpr std::size_t kFindDataSize = 286;
inline constexpr std::size_t kFindStateField = 0;
inline constexpr std::size_t kFindAttrField = 21;
inline constexpr std::size_t kFindTimeField = 22;
inline constexpr std::size_t kFindDateField = 24;
inline constexpr std::size_t kFindSizeField = 26;
inline constexpr std::size_t kFindNameField = 30;
inline constexpr std::size_t kFindNameSize = 256;
static_assert(kFindNameField + kFindNameSize == kFindDataSize);
inline constexpr u8 kAttrFolder = 0x10;
inline constexpr u8 kAttrReadOnly = 0x01;
inline constexpr u8 kAttrArchive = 0x20;
struct DiskFindData {
  u8 bytes[kFindDataSize] = {};
  u8 Attributes() const { return bytes[kFindAttrField]; }
  u16 Time() const { return LoadLE16(bytes + kFindTimeField); }
  u16 Date() const { return LoadLE16(bytes + kFindDateField); }
  u32 Size() const { return LoadLE32(bytes + kFindSizeField); }
  const char* Name() const { return reinterpret_cast<const char*>(bytes + kFindNameField); }
};

// Wire layout.
inline constexpr std::size_t kFileHeadSize = 16;
inline constexpr std::size_t kFileCommandField = 6;
inline constexpr std::size_t kFileParam1Field = 8;
inline constexpr std::size_t kFileParam2Field = 12;
inline constexpr std::size_t kFileBodyField = 16;
inline constexpr std::size_t kFilePathSize = 100;
inline constexpr std::size_t kFileSecondPathField = 116;
inline constexpr std::size_t kFileDataMax = 512;
inline constexpr std::size_t kFileReplyMax = kFileHeadSize + kFileDataMax;  // 528
inline constexpr std::size_t kFileListReplySize = 510;
inline constexpr std::size_t kFileFindSize = kFileHeadSize + kFindDataSize;  // 302
inline constexpr std::size_t kDiskListEntrySize = 38;
inline constexpr u8 kFileReplyBase = 14;
enum FileCommand : u8 {
  kFileListDisks = 0,
  kFileFindFirst = 1,
  kFileFindNext = 2,
  kFileEndFind = 3,
  kFileMakeFolder = 4,
  kFileRename = 5,
  kFileMove = 6,
  kFileRemoveFolder = 7,
  kFileDelete = 8,
  kFileOpen = 9,
  kFileClose = 10,
  kFileRead = 11,
  kFileWrite = 12,
};
// Open flags as they travel, and the one permission mode.
inline constexpr u32 kOpenReadBinary = 0x200;
inline constexpr u32 kOpenWriteCreateBinary = 0x261;
inline constexpr u32 kOpenOwnerReadWrite = 0x180;
// What a find that found nothing more returns (the DOS "no more files").
inline constexpr int kFindNoMoreFiles = 18;
// A rename whose new name is taken (both stay): travels as the result, shown as message 187.
inline constexpr int kDiskNameTaken = -2;

inline constexpr u64 kReplyWaitUs = 5'000'000;
inline constexpr u64 kListWaitUs = 300'000;
inline constexpr u64 kClientLockUs = 10'000'000;
inline constexpr u64 kLocalTakeOverUs = 1'000'000;
inline constexpr u8 kFileReplySlots = 16;

// The File Tools' disk list: local entries first, then remote ones.
struct DiskListState {
  DiskEntry entries[kMaxDiskEntries];
  u8 count = 0;
  u8 localCount = 0;
  bool systemMode = false;
  bool serving = false;
  // Progress dots on the title row.
  u8 dotColumn = 0;
};
extern DiskListState g_DiskList;

// ---- Paths ----

// Maps a disk path "<digit>:<folder>" to this machine, confined to the drive's root:
// 8.3 components only, "." allowed, no "..", no separator first or doubled, no drive
// letter, no device name, no more than 99 characters, not the drive's root itself;
// `pattern` asks for a last component "*.*" (dropped from the result; the root may be
// searched). `remote` refuses the system disk '2'. False when refused.
bool MapDiskPath(std::string_view path, bool remote, bool pattern, std::string& hostPath);

// ---- Client operations (a remote one returns -1 when no reply came within 5 s) ----

// Builds the local entries, clears the server state and starts serving (socket 3).
void InitDiskList(bool systemMode);
// Leaving the File Tools: socket 3 closed, a kept search ended, the kept files closed.
void EndDiskList();
// Rebuilds the remote part of the list from the replies of 0.3 s.
void ListDisks();
int FindFirstDiskFile(const DiskEntry& disk, std::string_view pattern, u32 attributes,
                      DiskFindData& out);
int FindNextDiskFile(const DiskEntry& disk, DiskFindData& data);
int CloseDiskFind(const DiskEntry& disk, DiskFindData& data);
int MakeDiskFolder(const DiskEntry& disk, std::string_view path);
int RenameDiskFile(const DiskEntry& disk, std::string_view oldPath, std::string_view newPath);
int MoveDiskFile(const DiskEntry& disk, std::string_view oldPath, std::string_view newPath);
int RemoveDiskFolder(const DiskEntry& disk, std::string_view path);
int DeleteDiskFile(const DiskEntry& disk, std::string_view path);
int OpenDiskFile(const DiskEntry& disk, std::string_view path, u32 flags, u32 mode);
int CloseDiskFile(const DiskEntry& disk, int handle);
int ReadDiskFile(const DiskEntry& disk, int handle, u8* buffer, u32 count);
int WriteDiskFile(const DiskEntry& disk, int handle, const u8* buffer, u32 count);

// ---- The one-client lock ----

// Accepts `node` as the current client (its last-request time becomes now) or refuses it;
// the lock passes 10 s after the current client's last accepted request. Only this console
// and the members of its session may hold it.
bool CheckDiskClient(const u8* node);
// CheckDiskClient for this console's own user.
bool LocalUserMayUseDisks();
// Whether another console holds the lock now (asks without taking it).
bool DiskLockHeldByOther();

// ---- Server ----

// The receive handler of socket 3: replies go into the reply ring, requests are served.
void ServeFileRequest(const u8* packet, std::size_t length);

// ---- The parsers of received replies (the client's, and the fuzz target's) ----

// A find reply: its result; on 0 the DiskFindData, whole and naming an 8.3 entry (any other
// name makes the reply -1: the name becomes part of paths on this console's disks too).
int ParseFindReply(const u8* reply, std::size_t length, DiskFindData& out);
// A list reply from the console at reply[0..5]: its entries appended to the disk list
// while it has room (outside system mode only hard disks).
void ParseDiskListReply(const u8* reply, std::size_t length);
// A read reply for `asked` bytes: its count, the data copied to `buffer`; -1 when it
// claims more than was asked or than it carries.
int ParseReadReply(const u8* reply, std::size_t length, u32 asked, u8* buffer);

// ---- Progress on the title row ----

void ShowWaitLine();
void StepWaitDots();

// Program-start state: nothing served, no client, no search, no file open.
void ResetRemoteDisk();

}  // namespace zn
