/*
 * Turns a DOS-style name into a Linux path in two stages. ParseDosName splits the text into a
 * drive and components without touching the disk; ResolveUnder then walks those components below
 * the drive folder or data root, asking the file system about spelling and links. MapDosPath and
 * MapUntrustedName share MapName and differ only in the flags they pass. The data root lives in
 * g_Paths, set by SetDataRoot or filled in by the first DataRoot call; no lock guards it, so
 * settle it before threads share it.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace zn {

PathState g_Paths;

namespace {

constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
// refused as control characters, and UTF-8 names with them.
bool IsForbiddenInUntrusted(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7f) return true;
  switch (c) {
    case '"':
    case '*':
    case '<':
    case '>':
    case '?':
    case '|':
      return true;
    default:
      return false;
  }
}

// Stops at one character so that "/" survives: "/data//" becomes "/data".
void StripTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// The parts are views into the parsed name, so that text must outlive this struct.
struct DosName {
  char drive = 0;  // upper-case letter, 0 for the working folder
  std::vector<std::string_view> parts;
};

bool CheckComponent(std::string_view part, bool untrusted) {
  if (part.size() > kMaxComponent) return false;
  if (part == "..") return false;
  for (char c : part) {
    if (c == ':' || c == '\0') return false;
    if (untrusted && IsForbiddenInUntrusted(c)) return false;
  }
  return true;
}

// Appends to `out`, so it needs a fresh DosName, and a refusal can leave it partly filled.
// "c:SHOWS\DEMO.SHW" gives drive 'C' and the parts "SHOWS" and "DEMO.SHW".
bool ParseDosName(std::string_view name, bool untrusted, bool allowDrive, DosName& out) {
  if (name.empty() || name.size() > kMaxPath) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && IsAsciiLetter(name[0])) {
    if (!allowDrive) return false;
    out.drive = UpperAscii(name[0]);
    rest = name.substr(2);
    // "C:\SHOWS" is the drive root, like "C:SHOWS".
    if (!rest.empty() && IsSeparator(rest[0])) rest.remove_prefix(1);
  } else if (IsSeparator(name[0])) {
    return false;
  }
  std::size_t begin = 0;
  // With `<=`, a trailing separator yields one last empty part: for "A\" the second pass starts at
  // 2, the size, and is accepted as the folder. A bare "C:" likewise ends with no parts, which
  // maps to the drive folder.
  while (begin <= rest.size()) {
    std::size_t end = begin;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(begin, end - begin);
    bool last = end >= rest.size();
    if (part.empty()) {
      // A trailing separator names the folder; a doubled one is only tolerated in our
      // own names.
      if (untrusted && !last) return false;
    } else if (part != ".") {
      if (!CheckComponent(part, untrusted)) return false;
      out.parts.push_back(part);
    }
    begin = end + 1;
  }
  return true;
}

bool RealPath(const std::string& path, std::string& out) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  out = buffer;
  return true;
}

// Compares text, so both arguments must already be real paths. The character after the root must
// be '/', or "/data/C2" would count as inside "/data/C".
bool IsInside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

// The entry of `folder` that equals `part` ignoring case; the first in byte order when
// several do, so the choice does not depend on the order the folder lists them in.
bool FindEntryIgnoringCase(const std::string& folder, std::string_view part, std::string& out) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!EqualsIgnoringCase(name, part)) continue;
    if (!found || name < std::string_view(out)) out = name;
    found = true;
  }
  closedir(dir);
  return found;
}

// Walks the components below `root`, picking the spelling of existing entries and
// checking each link that it passes through.
bool ResolveUnder(const std::string& root, const DosName& name, std::string& out) {
  out = root;
  std::string realRoot;
  // No root yet means nothing below it exists either: nothing to look up or check.
  bool existing = RealPath(root, realRoot);
  for (std::string_view part : name.parts) {
    std::string candidate = out + "/" + std::string(part);
    // Once a component is missing, `existing` stays false and the remaining parts are appended as
    // given, since nothing can exist below it.
    if (existing) {
      struct stat st {};
      bool found = lstat(candidate.c_str(), &st) == 0;
      std::string spelling;
      if (!found && errno == ENOENT && FindEntryIgnoringCase(out, part, spelling)) {
        candidate = out + "/" + spelling;
        // Looks again so that `st` describes the entry picked, which may itself be a link needing
        // the check below.
        found = lstat(candidate.c_str(), &st) == 0;
      }
      if (!found) {
        existing = false;
      } else if (S_ISLNK(st.st_mode)) {
        std::string target;
        // The target is compared with the root's real path because the root may itself be a link.
        // The result keeps the link's own path, not its target.
        if (!RealPath(candidate, target) || !IsInside(target, realRoot)) return false;
      }
    }
    out = std::move(candidate);
    if (out.size() > kMaxPath) return false;
  }
  return true;
}

bool MapName(std::string_view name, bool untrusted, bool allowDrive, std::string& out) {
  out.clear();
  DosName parsed;
  if (!ParseDosName(name, untrusted, allowDrive, parsed)) return false;
  std::string root = parsed.drive != 0 ? DriveFolder(parsed.drive) : DataRoot();
  if (!ResolveUnder(root, parsed, out)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

void ResetPaths() { g_Paths = PathState{}; }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  passwd entry{};
  passwd* result = nullptr;
  char buffer[4096];
  // A user without an entry gives a return of 0 with a null result, so both are tested. The
  // strings point into `buffer`; returning copies the folder out in time.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != '\0') {
    return result->pw_dir;
  }
  return "/";
}

std::string DefaultDataRoot() {
  const char* chosen = std::getenv("ZN_HOME");
  std::string root;
  if (chosen != nullptr && chosen[0] != '\0') {
    root = chosen;
  } else {
    root = HomeFolder();
    StripTrailingSlashes(root);
    root += (root == "/" ? "" : "/");
    root += ".local/share/zn";
  }
  StripTrailingSlashes(root);
  return root;
}

void SetDataRoot(std::string root) {
  StripTrailingSlashes(root);
  g_Paths.dataRoot = std::move(root);
}

const std::string& DataRoot() {
  // An empty root means not chosen, so after ResetPaths the next call reads the environment again.
  // Callers get a reference to the shared string, which a later SetDataRoot changes under them.
  if (g_Paths.dataRoot.empty()) g_Paths.dataRoot = DefaultDataRoot();
  return g_Paths.dataRoot;
}

std::string DriveFolder(char drive) {
  const std::string& root = DataRoot();
  // A root of "/" is dropped before joining, giving "/C" instead of "//C".
  return (root == "/" ? std::string() : root) + "/" + UpperAscii(drive);
}

bool MapDosPath(std::string_view dosName, std::string& out) {
  return MapName(dosName, false, true, out);
}

bool MapUntrustedName(std::string_view name, std::string& out, bool allowDrive) {
  return MapName(name, true, allowDrive, out);
}

bool IsSafeFileName(std::string_view name) {
  // CheckComponent accepts ".", because ParseDosName drops it beforehand, so it has to be refused
  // here.
  if (name.empty() || name == ".") return false;
  for (char c : name) {
    if (IsSeparator(c)) return false;
  }
  return CheckComponent(name, true);
}

bool EnsureDosFolder(std::string_view dosName) {
  std::string folder;
  return MapDosPath(dosName, folder) && MakeFolders(folder);
}

}  // namespace zn
