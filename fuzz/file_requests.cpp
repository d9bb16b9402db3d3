// File requests and replies of socket 3: requests as ServeFileRequest serves them for a
// member of this console's session holding the lock, and the client's parsers of find,
// disk list and read replies.
//
// Input: chunks { u8 kind, u16 length (LE), bytes }:
//   kind % 4 == 0  a request from the session member 02:aa:bb:cc:dd:ee (its node stamped
//                  into bytes 0-5, as the transport does) to ServeFileRequest
//   kind % 4 == 1  a find reply to ParseFindReply
//   kind % 4 == 2  a disk list reply to ParseDiskListReply
//   kind % 4 == 3  a read reply to ParseReadReply, asking for `kind` bytes
// Each packet is handed over in a buffer of exactly its length. Afterwards nothing outside
// the served drives' folders has changed, the disk list stays within 25 entries with every
// name terminated, a taken find names an 8.3 entry and a read never gives more than asked.
#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/arena.h"
#include "network/console_net.h"
#include "network/network.h"
#include "platform/net_link.h"
#include "platform/paths.h"
#include "storage/drives.h"
#include "storage/remote_disk.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u8 kOwnNode[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr u8 kPeerNode[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};

bool InServedDrive(const std::string& path) {
  for (char letter : {'C', 'A'}) {
    const std::string drive = DriveFolder(letter);
    if (path == drive || path.rfind(drive + "/", 0) == 0) return true;
  }
  return false;
}

// The data root's entries outside the served drives (the hard disk and the floppy's files),
// with their sizes.
std::set<std::string> Outside() {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(DataRoot(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string path = it->path().string();
    if (InServedDrive(path)) {
      it.disable_recursion_pending();
      continue;
    }
    const auto size = it->is_regular_file(ec) ? it->file_size(ec) : 0;
    out.insert(path + ":" + std::to_string(size));
  }
  return out;
}

void Setup() {
  fuzz::ResetConsoleState();
  std::memcpy(g_NetLink.node, kOwnNode, 6);
  g_NetLink.nodeSet = true;
  RestartNetwork(0);
  fuzz::HearPeerConsole(kPeerNode);
  AddSessionConsole(1, 1);
  static unsigned runs = 0;
  if (runs++ % 256 == 0) {
    std::error_code ec;
    std::filesystem::remove_all(DriveFolder('C'), ec);
    std::filesystem::create_directories(DriveFolder('C') + "/SHOWS/SUB", ec);
    fuzz::WriteRawFile(DriveFolder('C') + "/SHOWS/DEMO.ZN",
                       reinterpret_cast<const u8*>("a show file"), 11);
    fuzz::WriteRawFile(DataRoot() + "/OUTSIDE.TXT", reinterpret_cast<const u8*>("keep"), 4);
  }
  InitDiskList(false);
  // No socket without the network: serve as if it were open.
  g_DiskList.serving = true;
}

void CheckDiskList() {
  ZN_FUZZ_CHECK(g_DiskList.count <= kMaxDiskEntries);
  for (u8 i = 0; i < g_DiskList.count; ++i) {
    ZN_FUZZ_CHECK(std::memchr(g_DiskList.entries[i].name, 0, kDiskNameSize) != nullptr);
  }
}

}  // namespace
}  // namespace zn

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zn;
  Setup();
  static const std::set<std::string> before = Outside();
  fuzz::ForEachChunk(data, size, 0, [](u8 kind, u8* packet, std::size_t length) {
    switch (kind % 4) {
      case 0:
        if (length >= 6) std::memcpy(packet, kPeerNode, 6);
        ServeFileRequest(packet, length);
        break;
      case 1: {
        DiskFindData found;
        if (ParseFindReply(packet, length, found) == 0) {
          std::string shortName;
          ZN_FUZZ_CHECK(IsShortName(found.Name(), shortName) && shortName == found.Name());
        }
        break;
      }
      case 2:
        ParseDiskListReply(packet, length);
        CheckDiskList();
        break;
      default: {
        u8 buffer[kFileDataMax + 1] = {};
        const int n = ParseReadReply(packet, length, kind, buffer);
        ZN_FUZZ_CHECK(n <= static_cast<int>(kind) && buffer[kFileDataMax] == 0);
        break;
      }
    }
    fuzz::DrainEventQueues();
  });
  EndDiskList();
  ZN_FUZZ_CHECK(Outside() == before);
  return 0;
}
