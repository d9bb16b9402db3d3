// DOS names mapped to paths, among links. A small tree is built once: drive folders,
// a drive that is itself a link (allowed), and inside them links that stay inside, lead
// out of the drive, out of the data root, dangle or loop.
//
// Input: u8 flags (bit 0 the untrusted name may carry a drive), then the name.
// Invariants of every mapped path: it lies under its root and no existing part of it
// resolves outside the root's real path; its parts are the name's parts, spelled as
// given or as an existing entry ignoring case; an untrusted name that maps maps the same
// as the console's own; a name IsSafeFileName accepts maps to exactly TEMP/<name>.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

namespace fs = std::filesystem;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> Split(std::string_view s, bool dosSeparators) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (begin <= s.size()) {
    std::size_t end = begin;
    while (end < s.size() && s[end] != '/' && !(dosSeparators && s[end] == '\\')) ++end;
    const std::string_view part = s.substr(begin, end - begin);
    if (!part.empty() && part != ".") parts.push_back(part);
    begin = end + 1;
  }
  return parts;
}

bool Real(const std::string& path, std::string& out) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  out = buffer;
  return true;
}

bool Inside(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

void BuildTree(const std::string& base) {
  const std::string root = base + "/root";
  fs::create_directories(root + "/TEMP");
  fs::create_directories(root + "/SHOWS/Sub");
  fs::create_directories(root + "/C/SHOWS/Deeper");
  fs::create_directories(root + "/C/Mixed");
  fs::create_directories(root + "/C/MIXED");
  fs::create_directories(base + "/floppy/DISK");
  fuzz::WriteRawFile(root + "/C/SHOWS/DEMO.SHW", nullptr, 0);
  fuzz::WriteRawFile(root + "/C/FILE.TXT", nullptr, 0);
  fuzz::WriteRawFile(root + "/SHOWS/demo.shw", nullptr, 0);
  const std::pair<const char*, const char*> links[] = {
      {"/C/LIB", "SHOWS"},                   // inside the drive
      {"/C/DEEP", "SHOWS/../../C/SHOWS"},    // inside, the long way round
      {"/C/OUT", "/"},                       // out of everything
      {"/C/UP", ".."},                       // the data root: out of the drive
      {"/C/TOA", "../A"},                    // another drive
      {"/C/DANGLE", "missing/entry"},        // creating through it would leave
      {"/C/LOOP", "LOOP"},                   // never resolves
      {"/C/SHOWS/BACK", "../.."},            // out of the drive from below
      {"/C/SHOWS/Self", "."},                // the folder itself
      {"/A", "../floppy"},                   // the drive itself a link: allowed
      {"/floppy-escape", "/tmp"},            // out of the data root
      {"/D", "C"},                           // drive D is drive C's folder
  };
  for (const auto& [at, target] : links) symlink(target, (root + at).c_str());
  symlink("../root", (base + "/floppy/ESC").c_str());  // from drive A back into the root
  SetDataRoot(root);
}

// The checks on one mapped name; `untrusted` as it was mapped.
void CheckMapped(std::string_view name, const std::string& out) {
  std::string_view rest = name;
  std::string root = DataRoot();
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  if (drive) {
    root = DriveFolder(name[0]);
    rest.remove_prefix(2);
  }
  ZN_FUZZ_CHECK(Inside(out, root));
  const std::vector<std::string_view> want = Split(rest, true);
  const std::vector<std::string_view> got = Split(std::string_view(out).substr(root.size()), false);
  ZN_FUZZ_CHECK(want.size() == got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ZN_FUZZ_CHECK(got[i] != "..");
    ZN_FUZZ_CHECK(SameIgnoringCase(want[i], got[i]));
  }
  std::string realRoot;
  if (!Real(root, realRoot)) return;
  std::string prefix = root;
  for (std::string_view part : got) {
    prefix += "/";
    prefix += part;
    struct stat st {};
    if (lstat(prefix.c_str(), &st) != 0) break;
    std::string real;
    ZN_FUZZ_CHECK(Real(prefix, real) && Inside(real, realRoot));
  }
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The flags byte and a name one byte longer than the longest path a name maps to.
  fuzz::SetMaxLen(argc, argv, 1 + 4096);
  BuildTree(fuzz::FuzzDataRoot());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  const bool allowDrive = (data[0] & 1) != 0;
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string own;
  const bool ownMapped = MapDosPath(name, own);
  if (ownMapped) CheckMapped(name, own);
  ZN_FUZZ_CHECK(ownMapped || own.empty());
  std::string untrusted;
  if (MapUntrustedName(name, untrusted, allowDrive)) {
    CheckMapped(name, untrusted);
    ZN_FUZZ_CHECK(ownMapped && untrusted == own);
  }
  if (IsSafeFileName(name)) {
    std::string temp;
    ZN_FUZZ_CHECK(MapUntrustedName("TEMP\\" + std::string(name), temp));
    ZN_FUZZ_CHECK(temp == DataRoot() + "/TEMP/" + std::string(name));
  }
  return 0;
}
