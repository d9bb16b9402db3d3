// File requests on IPX socket 3 from a hostile third node, over the loopback network:
// every request that asks for more than the File Tools' own ones gets -1 or no reply, and
// nothing outside the served drive changes. And the client's side: replies from a node
// it did not ask, or that claim more than they carry, are not taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "core/screen_manager.h"
#include "net_test_support.h"
#include "storage/file_tools.h"
#include "storage/remote_disk.h"

namespace zn {
namespace {

namespace fs = std::filesystem;
using test::IdentPacket;
using test::IpxDatagram;
using test::Probe;
using Bytes = std::vector<u8>;

constexpr u8 kThirdNode[6] = {0x02, 0x33, 0x33, 0x33, 0x33, 0x33};
constexpr u8 kStranger[6] = {0x02, 0x44, 0x44, 0x44, 0x44, 0x44};
constexpr i32 kNoReply = 0x7FFFFFFF;

Bytes Request(u8 command, u32 p1, u32 p2, const std::string& body, std::size_t length) {
  Bytes r(std::max(length, kFileHeadSize), 0);
  r[kFileCommandField] = command;
  StoreLE32(r.data() + kFileParam1Field, p1);
  StoreLE32(r.data() + kFileParam2Field, p2);
  for (std::size_t i = 0; i < body.size() && kFileBodyField + i < r.size(); ++i) {
    r[kFileBodyField + i] = static_cast<u8>(body[i]);
  }
  return r;
}
// A request with one path (NUL-terminated in its 100-byte field).
Bytes PathRequest(u8 command, const std::string& path, u32 p1 = 0, u32 p2 = 0) {
  return Request(command, p1, p2, path, kFileBodyField + kFilePathSize);
}
Bytes RenameRequest(u8 command, const std::string& from, const std::string& to) {
  Bytes r = Request(command, 0, 0, from, kFileSecondPathField + kFilePathSize);
  std::memcpy(r.data() + kFileSecondPathField, to.data(), to.size());
  return r;
}

class FileRequestTest : public test::NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    TurnNetworkOn();
    MakeOwnSession();
    HandleIdentPacket(IdentPacket(kThirdNode, "THIRD", kStateOffline).data(), kIdentSize);
    ASSERT_TRUE(AddSessionConsole(1, 1));
    WriteText("C/SHOWS/DEMO.ZN", std::string(700, 'd'));
    WriteText("OUTSIDE.TXT", "outside");
    WriteText("TEMP/KEEP.TXT", "working file");
    ASSERT_EQ(symlink(DataPath("").c_str(), DataPath("C/LINK").c_str()), 0);
    SetScreen(kFileToolsScreen, 0);
    RunUntilIdle();
    ASSERT_TRUE(g_DiskList.serving);
    // The lock this console's user took while opening the screen has passed.
    clock_.Advance(kClientLockUs);
  }
  void WriteText(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(DataPath(relative)).parent_path());
    std::ofstream(DataPath(relative)) << text;
  }
  std::string ReadText(const std::string& relative) {
    std::ifstream in(DataPath(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Tree() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(DataRoot())) {
      const std::string path = e.path().string();
      if (path.rfind(DataPath("C/"), 0) != 0) out.insert(path);
    }
    return out;
  }
  // Sends a request from `from` to this console and returns the reply's bytes (the IPX
  // packet), or nothing after 300 ms.
  std::optional<Bytes> Ask(const u8* from, const Bytes& request) {
    probe_.Drain();
    EXPECT_TRUE(probe_.Send(IpxDatagram(kFileSocket, from, kOwnNode, request)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
      ProcessNetworkInput();
      const Bytes d = probe_.Receive(2);
      if (d.size() < kIpxEnvelopeSize + kIpxPrefixSize + kFileHeadSize) continue;
      if (d[kIpxEnvelopeSize + kIpxPrefixSize + kFileCommandField] < kFileReplyBase) continue;
      IpxEnvelope e;
      if (!ReadIpxEnvelope(d.data(), d.size(), e) || e.destinationSocket != kFileSocket ||
          std::memcmp(e.sourceNode, kOwnNode, 6) != 0 || std::memcmp(e.destinationNode, from, 6) != 0) {
        continue;
      }
      return Bytes(d.begin() + kIpxEnvelopeSize + kIpxPrefixSize, d.end());
    }
    return std::nullopt;
  }
  i32 Result(const u8* from, const Bytes& request, std::size_t* length = nullptr) {
    const std::optional<Bytes> reply = Ask(from, request);
    if (!reply) return kNoReply;
    EXPECT_EQ((*reply)[kFileCommandField], request[kFileCommandField] + kFileReplyBase);
    EXPECT_LE(reply->size(), kFileReplyMax);
    if (length != nullptr) *length = reply->size();
    return static_cast<i32>(LoadLE32(reply->data() + kFileParam1Field));
  }
  // A forged datagram on socket 3 from `from`, waiting in the packet ring.
  void Forge(const u8* from, const Bytes& packet) {
    const unsigned waiting = PendingPackets();
    ASSERT_TRUE(probe_.Send(IpxDatagram(kFileSocket, from, kOwnNode, packet)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (PendingPackets() == waiting && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(PendingPackets(), waiting);
  }
  const u16 kFileSocket = GetIpxSocketNumber(kIpxFileSocket);
  Probe probe_{test::TestIpxPort()};
};

TEST_F(FileRequestTest, HostileRequestsGetMinusOneOrNothingAndNothingOutsideChanges) {
  ASSERT_TRUE(probe_.Ok());
  const std::set<std::string> before = Tree();
  // A request from a console outside the session: -1, and the folder is not made.
  EXPECT_EQ(Result(kStranger, PathRequest(kFileMakeFolder, "0:.\\NEWDIR")), -1);
  EXPECT_FALSE(fs::exists(DataPath("C/NEWDIR")));
  // This console's own node, forged: dropped.
  EXPECT_EQ(Result(kOwnNode, PathRequest(kFileMakeFolder, "0:.\\SPOOF")), kNoReply);
  EXPECT_FALSE(fs::exists(DataPath("C/SPOOF")));

  // The third node is a member: it takes the lock with a sound open.
  const i32 handle = Result(kThirdNode, PathRequest(kFileOpen, "0:.\\SHOWS\\DEMO.ZN", kOpenReadBinary));
  ASSERT_GE(handle, 0);
  const int mine = open(DataPath("OUTSIDE.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(mine, 0);
  Bytes unterminated = Request(kFileMakeFolder, 0, 0, std::string(120, 'A'), 136);
  Bytes fieldFull = Request(kFileDelete, 0, 0, std::string(100, 'A'), 216);
  Bytes shortRename = RenameRequest(kFileRename, "0:.\\SHOWS\\DEMO.ZN", "0:.\\X.ZN");
  shortRename.resize(kFileSecondPathField + 3);  // the new name cut before its terminator
  Bytes findNext = Request(kFileFindNext, 0, 0, std::string(21, 'S') + "\x10", kFileFindSize);
  std::memcpy(findNext.data() + kFileBodyField + kFindNameField, "..", 3);

  struct Case {
    const char* what;
    Bytes request;
  };
  const Case cases[] = {
      {"dot-dot path", PathRequest(kFileFindFirst, "0:..\\..\\etc\\*.*", kAttrFolder)},
      {"dot-dot inside", PathRequest(kFileDelete, "0:.\\SHOWS\\..\\..\\OUTSIDE.TXT")},
      {"absolute path", PathRequest(kFileMakeFolder, "0:\\etc")},
      {"the drive's root", PathRequest(kFileRemoveFolder, "0:.")},
      {"Linux path", PathRequest(kFileDelete, "/etc/passwd")},
      {"drive letter", PathRequest(kFileDelete, "C:OUTSIDE.TXT")},
      {"drive after digit", PathRequest(kFileMakeFolder, "0:C:\\X")},
      {"empty component", PathRequest(kFileMakeFolder, "0:.\\\\X")},
      {"device name", PathRequest(kFileOpen, "0:.\\CON", kOpenReadBinary)},
      {"system disk", PathRequest(kFileDelete, "2:.\\TEMP\\KEEP.TXT")},
      {"system disk open", PathRequest(kFileOpen, "2:.\\TEMP\\KEEP.TXT", kOpenReadBinary)},
      {"link out of the drive", PathRequest(kFileDelete, "0:.\\LINK\\OUTSIDE.TXT")},
      {"write through a link", PathRequest(kFileOpen, "0:.\\LINK\\OUTSIDE.TXT",
                                           kOpenWriteCreateBinary, kOpenOwnerReadWrite)},
      {"rename out", RenameRequest(kFileRename, "0:.\\SHOWS\\DEMO.ZN", "0:..\\DEMO.ZN")},
      {"move to the system disk", RenameRequest(kFileMove, "0:.\\SHOWS\\DEMO.ZN", "2:.\\DEMO.ZN")},
      {"120-byte unterminated path", unterminated},
      {"100 bytes without terminator", fieldFull},
      {"second path cut short", shortRename},
      {"flags 0xFFFF", PathRequest(kFileOpen, "0:.\\SHOWS\\DEMO.ZN", 0xFFFF)},
      {"write flags, other mode", PathRequest(kFileOpen, "0:.\\SHOWS\\NEW.ZN", kOpenWriteCreateBinary, 0x1FF)},
      {"flags 0x201", PathRequest(kFileOpen, "0:.\\SHOWS\\DEMO.ZN", 0x201)},
      {"foreign handle 0", Request(kFileClose, 0, 0, "", kFileHeadSize)},
      {"the test's own file", Request(kFileClose, static_cast<u32>(mine), 0, "", kFileHeadSize)},
      {"read a foreign handle", Request(kFileRead, static_cast<u32>(mine), 4096, "", kFileHeadSize)},
      {"write a foreign handle", Request(kFileWrite, static_cast<u32>(handle + 1), 4096, "x", 17)},
      {"handle -1", Request(kFileRead, 0xFFFFFFFF, 16, "", kFileHeadSize)},
      {"negative count", Request(kFileRead, static_cast<u32>(handle), 0x80000000u, "", kFileHeadSize)},
      {"find next of the client's bytes", findNext},
  };
  for (const Case& c : cases) {
    // The third node holds the lock: each gets its answer, -1.
    EXPECT_EQ(Result(kThirdNode, c.request), -1) << c.what;
  }
  EXPECT_NE(fcntl(mine, F_GETFD), -1) << "the server closed a descriptor it never handed out";
  close(mine);

  // A count of 4,096 is cut to 512, and the reply stays 528 bytes.
  std::size_t length = 0;
  EXPECT_EQ(Result(kThirdNode, Request(kFileRead, static_cast<u32>(handle), 4096, "", 16), &length), 512);
  EXPECT_EQ(length, kFileReplyMax);
  // A write of 4,096 that carries 10 bytes writes 10.
  const i32 out = Result(kThirdNode, PathRequest(kFileOpen, "0:.\\SHOWS\\OUT.TXT",
                                                 kOpenWriteCreateBinary, kOpenOwnerReadWrite));
  ASSERT_GE(out, 0);
  EXPECT_EQ(Result(kThirdNode, Request(kFileWrite, static_cast<u32>(out), 4096, "0123456789", 26)), 10);
  EXPECT_EQ(Result(kThirdNode, Request(kFileClose, static_cast<u32>(out), 0, "", 16)), 0);
  EXPECT_EQ(ReadText("C/SHOWS/OUT.TXT"), "0123456789");

  // While the third node holds the lock, another member is not answered at all.
  HandleIdentPacket(IdentPacket(kPeerNode, "PEER", kStateOffline).data(), kIdentSize);
  ASSERT_TRUE(AddSessionConsole(2, 2));
  EXPECT_EQ(Result(kPeerNode, PathRequest(kFileMakeFolder, "0:.\\PEERDIR")), kNoReply);
  EXPECT_FALSE(fs::exists(DataPath("C/PEERDIR")));

  EXPECT_EQ(ReadText("OUTSIDE.TXT"), "outside");
  EXPECT_EQ(ReadText("TEMP/KEEP.TXT"), "working file");
  EXPECT_EQ(ReadText("C/SHOWS/DEMO.ZN"), std::string(700, 'd'));
  EXPECT_EQ(Tree(), before);
}

TEST_F(FileRequestTest, TheLockPassesAfterTenSecondsOrToAListAfterOne) {
  ASSERT_TRUE(probe_.Ok());
  // This console's user holds it: the third node is not answered, except for a list of
  // the disks once the user's last use is a second old.
  ASSERT_TRUE(LocalUserMayUseDisks());
  EXPECT_EQ(Result(kThirdNode, PathRequest(kFileMakeFolder, "0:.\\A")), kNoReply);
  clock_.Advance(kLocalTakeOverUs);
  std::optional<Bytes> list = Ask(kThirdNode, Request(kFileListDisks, 0, 0, "", 16));
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), kFileListReplySize);
  EXPECT_EQ(LoadLE32(list->data() + kFileParam1Field), 1u);
  const u8* entry = list->data() + kFileBodyField;
  EXPECT_EQ(entry[0], '0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 2), 11), "Hard   disk");
  EXPECT_EQ(entry[13], '"');
  EXPECT_EQ(entry[37], 0x80);
  // Now the local user is refused and the screen's commands are dim.
  EXPECT_TRUE(DiskLockHeldByOther());
  EXPECT_FALSE(LocalUserMayUseDisks());
  DispatchEvent(kRedrawEvent, 0xFF);
  EXPECT_EQ(ScreenAttrs(1, 35), std::string(80, '\x27'));
  // Ten seconds after the third node's last request, the lock is free again.
  clock_.Advance(kClientLockUs);
  EXPECT_TRUE(LocalUserMayUseDisks());
}

TEST_F(FileRequestTest, TheClientTakesOnlyRepliesOfTheNodeItAskedAndOnlyWhatTheyCarry) {
  ASSERT_TRUE(probe_.Ok());
  DiskEntry peer;
  peer.remote = 1;
  std::memcpy(peer.node, kPeerNode, 6);
  u8 buffer[kFileDataMax] = {};
  Bytes reply(kFileHeadSize, 0);
  // A reply from a node that was not asked is dropped: the request times out.
  reply[kFileCommandField] = kFileDelete + kFileReplyBase;
  Forge(kThirdNode, reply);
  EXPECT_EQ(DeleteDiskFile(peer, "0:.\\X"), -1);
  // The asked node's read reply claiming 600 bytes is not taken.
  Bytes read(kFileReplyMax + 200, 'r');
  read[kFileCommandField] = kFileRead + kFileReplyBase;
  StoreLE32(read.data() + kFileParam1Field, 600);
  Forge(kPeerNode, read);
  EXPECT_EQ(ReadDiskFile(peer, 5, buffer, kFileDataMax), -1);
  // A longer reply is cut at 528 bytes: 512 data bytes, all of them taken.
  StoreLE32(read.data() + kFileParam1Field, 512);
  Forge(kPeerNode, read);
  EXPECT_EQ(ReadDiskFile(peer, 5, buffer, kFileDataMax), 512);
  EXPECT_EQ(buffer[511], 'r');
  // A find reply whose name would climb out of a folder is refused.
  Bytes find(kFileFindSize, 0);
  find[kFileCommandField] = kFileFindFirst + kFileReplyBase;
  std::memcpy(find.data() + kFileBodyField + kFindNameField, "..\\..\\ETC", 10);
  Forge(kPeerNode, find);
  DiskFindData data;
  EXPECT_EQ(FindFirstDiskFile(peer, "0:.\\*.*", 0, data), -1);
  // Disk lists: only from members of the session, at most 25 entries, names terminated.
  HandleIdentPacket(IdentPacket(kPeerNode, "PEER", kStateOffline).data(), kIdentSize);
  ASSERT_TRUE(AddSessionConsole(2, 2));
  Bytes list(kFileListReplySize, 'n');
  list[kFileCommandField] = kFileReplyBase;
  StoreLE32(list.data() + kFileParam1Field, 1000);
  for (std::size_t i = 0; i < 13; ++i) list[kFileBodyField + i * kDiskListEntrySize] = '0';
  Forge(kStranger, list);
  Forge(kPeerNode, list);
  Forge(kThirdNode, list);
  ListDisks();
  ASSERT_EQ(g_DiskList.count, kMaxDiskEntries);
  for (u8 i = g_DiskList.localCount; i < g_DiskList.count; ++i) {
    const DiskEntry& d = g_DiskList.entries[i];
    EXPECT_EQ(d.remote, 1);
    EXPECT_TRUE(std::memcmp(d.node, kPeerNode, 6) == 0 || std::memcmp(d.node, kThirdNode, 6) == 0);
    EXPECT_EQ(d.name[kDiskNameSize - 1], 0);
    EXPECT_EQ(d.name[11], ' ');
  }
}

}  // namespace
}  // namespace zn
