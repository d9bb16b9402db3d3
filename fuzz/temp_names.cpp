// The names of temporary files: RemoveStaleTemporaries over a folder of any entries, as
// the start-up runs it over the working folders. It reads every name in the folder and
// removes those that an interrupted atomic write left behind, ".<name>.<pid>.<n>.<n>.tmp"
// of a process that no longer runs.
//
// Input: up to 16 entries { u8 kind, u8 length, name } made in an empty folder: kind % 3
// is 0 a regular file, 1 a folder, 2 a symbolic link to a file outside the folder; a name
// with '/' or a zero, "." or "..", is skipped.
// Removed are exactly the regular files whose name has that form with a pid of the
// system's range (1 to the largest pid_t) that is not this process's and names no process;
// everything else stays, and nothing outside the folder changes.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

constexpr u32 kMaxEntries = 16;
std::string g_Folder;
std::string g_Outside;

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The pid of a name of the writers' form, read field by field from the front; 0 for any
// other name.
long long OwnerOf(const std::string& name) {
  const std::string tail = ".tmp";
  if (name.size() < 2 + tail.size() || name[0] != '.' ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
    return 0;
  }
  const std::string body = name.substr(1, name.size() - 1 - tail.size());
  // body = <name> '.' pid '.' n '.' n, where the three numbers hold no dot.
  std::vector<std::string> fields;
  std::size_t end = body.size();
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = body.rfind('.', end == 0 ? std::string::npos : end - 1);
    if (end == 0 || dot == std::string::npos) return 0;
    fields.push_back(body.substr(dot + 1, end - dot - 1));
    end = dot;
  }
  for (const std::string& f : fields) {
    if (!AllDigits(f)) return 0;
  }
  return std::stoll(fields[2]);
}

bool Stale(const std::string& name) {
  const long long pid = OwnerOf(name);
  if (pid <= 0 || pid > INT_MAX || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

enum Kind { kFile = 0, kFolder = 1, kLink = 2 };
struct Entry {
  std::string name;
  int kind;
};

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Sixteen entries of the longest names a folder holds.
  fuzz::SetMaxLen(argc, argv, kMaxEntries * (2 + 255));
  g_Folder = fuzz::FuzzDataRoot() + "/TEMP";
  g_Outside = fuzz::FuzzDataRoot() + "/outside";
  std::ofstream(g_Outside) << "kept";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  std::error_code ec;
  std::filesystem::remove_all(g_Folder, ec);
  std::filesystem::create_directory(g_Folder);
  ByteReader r(data, size);
  std::vector<Entry> made;
  for (u32 n = 0; n < kMaxEntries && r.Has(2); ++n) {
    const int kind = r.Read8() % 3;
    const u8 length = r.Read8();
    std::string name;
    for (u8 i = 0; i < length && r.Remaining() > 0; ++i) name.push_back(static_cast<char>(r.Read8()));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      continue;
    }
    const std::string path = g_Folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) continue;  // the same name twice
    bool ok = false;
    if (kind == kFile) {
      ok = fuzz::WriteRawFile(path, data, 0);
    } else if (kind == kFolder) {
      ok = mkdir(path.c_str(), 0700) == 0;
    } else {
      ok = symlink(g_Outside.c_str(), path.c_str()) == 0;
    }
    if (ok) made.push_back(Entry{name, kind});
  }
  std::vector<bool> gone;
  u32 expected = 0;
  for (const Entry& e : made) {
    gone.push_back(e.kind == kFile && Stale(e.name));
    expected += gone.back() ? 1 : 0;
  }
  const u32 removed = RemoveStaleTemporaries(g_Folder);
  ZN_FUZZ_CHECK(removed == expected);
  for (std::size_t i = 0; i < made.size(); ++i) {
    struct stat st {};
    const bool there = lstat((g_Folder + "/" + made[i].name).c_str(), &st) == 0;
    ZN_FUZZ_CHECK(there == !gone[i]);
  }
  ZN_FUZZ_CHECK(FileExists(g_Outside));
  return 0;
}
