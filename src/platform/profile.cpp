#include "platform/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace zn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// One line of the file as offsets into its text: [begin, contentEnd) is the line without
// its terminator ("\n" or "\r\n"), [contentEnd, end) the terminator, empty on a last line
// that has none. A last line's lone "\r" (a "\r\n" cut short) counts as its terminator
// too, and a write that appends completes it with "\n" (LineBreakAfter), so the line
// reads the same before and after.
struct ProfileLine {
  std::size_t begin, contentEnd, end;
};

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name
  std::size_t valueBegin;  // offset in the file of the value text after '=' and blanks
};

std::vector<ProfileLine> SplitLines(std::string_view text) {
  std::vector<ProfileLine> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t newline = text.find('\n', begin);
    ProfileLine line;
    line.begin = begin;
    if (newline == std::string_view::npos) {
      line.end = text.size();
      line.contentEnd = text.back() == '\r' ? line.end - 1 : line.end;
    } else {
      line.end = newline + 1;
      line.contentEnd = (newline > begin && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    lines.push_back(line);
    begin = line.end;
  }
  return lines;
}

ParsedLine ParseLine(std::string_view text, const ProfileLine& line) {
  ParsedLine parsed;
  std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
  std::string_view trimmed = Trim(content);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return parsed;
  if (trimmed[0] == '[') {
    std::string_view name = trimmed.substr(1);
    std::size_t close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(name);
    return parsed;
  }
  std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return parsed;
  std::string_view key = Trim(content.substr(0, equals));
  if (key.empty()) return parsed;
  std::size_t value = equals + 1;
  while (value < content.size() && IsBlank(content[value])) ++value;
  parsed.kind = LineKind::kKey;
  parsed.name = key;
  parsed.valueBegin = line.begin + value;
  return parsed;
}

// Where a section and one of its keys are in the file. Only the first section of the name
// is searched, and the first key of the name in it.
struct ProfileLookup {
  bool sectionFound = false;
  std::size_t lastLineOfSection = 0;  // the header or the section's last non-blank line
  bool keyFound = false;
  std::size_t keyLine = 0;
  std::size_t valueBegin = 0;
};

ProfileLookup FindKey(std::string_view text, const std::vector<ProfileLine>& lines,
                      std::string_view section, std::string_view key) {
  ProfileLookup found;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ParsedLine parsed = ParseLine(text, lines[i]);
    if (parsed.kind == LineKind::kSection) {
      if (inSection) break;
      if (!found.sectionFound && EqualsIgnoringCase(parsed.name, section)) {
        inSection = true;
        found.sectionFound = true;
        found.lastLineOfSection = i;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(text.substr(lines[i].begin, lines[i].contentEnd - lines[i].begin)).empty()) {
      found.lastLineOfSection = i;
    }
    if (parsed.kind == LineKind::kKey && EqualsIgnoringCase(parsed.name, key)) {
      found.keyFound = true;
      found.keyLine = i;
      found.valueBegin = parsed.valueBegin;
      break;
    }
  }
  return found;
}

std::string_view Unquote(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// Reads the file; a missing file is an empty one. False for anything that is there but
// cannot serve as a profile (a folder, too large, unreadable).
bool LoadProfile(const std::string& path, std::string& text) {
  text.clear();
  std::vector<u8> bytes;
  if (ReadWholeFile(path, bytes, kMaxProfileSize)) {
    text.assign(bytes.begin(), bytes.end());
    return true;
  }
  struct stat st {};
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsWritableName(std::string_view name) {
  return !name.empty() && !HasLineBreakOrNul(name) && Trim(name).size() == name.size();
}

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back())) return true;
  return value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
}

// The line break to append after a text whose last line has no "\n".
std::string LineBreakAfter(std::string_view text, const std::string& newline) {
  return !text.empty() && text.back() == '\r' ? "\n" : newline;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write of `path` goes: the file itself, or, when it is a symbolic link, the link's
// target, so that a user's linked zn.ini stays a link. A target outside the file's own
// folder (or a dangling link) is refused: the write would land elsewhere.
bool WriteTarget(const std::string& path, std::string& target, std::string* error) {
  target = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char* resolved = realpath(path.c_str(), nullptr);
  char* folder = realpath(FolderOf(path).c_str(), nullptr);
  bool inside = false;
  if (resolved != nullptr && folder != nullptr) {
    const std::string f = folder;
    const std::string r = resolved;
    inside = r.size() > f.size() && r.compare(0, f.size(), f) == 0 &&
             (f == "/" || r[f.size()] == '/');
    target = r;
  }
  std::free(resolved);
  std::free(folder);
  if (inside) return true;
  if (error != nullptr) {
    *error = path + " is a link that leads out of its folder or to nothing; it is left as it is";
  }
  return false;
}

}  // namespace

std::string ProfilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    folder = HomeFolder();
    if (folder != "/") folder += "/";
    folder += ".config";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + (folder == "/" ? "" : "/") + "zn/zn.ini";
}

bool ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                       std::string& out) {
  std::string text;
  if (!LoadProfile(path, text)) return false;
  std::vector<ProfileLine> lines = SplitLines(text);
  ProfileLookup found = FindKey(text, lines, section, key);
  if (!found.keyFound) return false;
  const ProfileLine& line = lines[found.keyLine];
  out =
      Unquote(std::string_view(text).substr(found.valueBegin, line.contentEnd - found.valueBegin));
  return true;
}

int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                   int dflt) {
  std::string value;
  if (!ReadProfileString(path, section, key, value)) return dflt;
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  if (i >= value.size() || value[i] < '0' || value[i] > '9') return dflt;
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error) {
  if (!IsWritableName(section) || section.find(']') != std::string_view::npos) return false;
  if (!IsWritableName(key) || key.find('=') != std::string_view::npos) return false;
  if (key[0] == '[' || key[0] == ';' || key[0] == '#') return false;
  if (HasLineBreakOrNul(value)) return false;
  std::string text;
  if (!LoadProfile(path, text)) {
    if (error != nullptr) *error = path + " cannot be read as a profile file";
    return false;
  }

  std::string shownValue(value);
  if (NeedsQuotes(value)) shownValue = "\"" + shownValue + "\"";
  std::vector<ProfileLine> lines = SplitLines(text);
  // New lines follow the file's own line ending.
  std::string newline = (!lines.empty() && lines[0].end - lines[0].contentEnd == 2) ? "\r\n" : "\n";
  ProfileLookup found = FindKey(text, lines, section, key);
  std::string updated;
  if (found.keyFound) {
    const ProfileLine& line = lines[found.keyLine];
    updated = text.substr(0, found.valueBegin) + shownValue + text.substr(line.contentEnd);
  } else if (found.sectionFound) {
    const ProfileLine& line = lines[found.lastLineOfSection];
    std::string entry = std::string(key) + "=" + shownValue;
    entry = text[line.end - 1] != '\n'
                ? LineBreakAfter(std::string_view(text).substr(0, line.end), newline) + entry
                : entry + newline;
    updated = text.substr(0, line.end) + entry + text.substr(line.end);
  } else {
    updated = text;
    if (!updated.empty() && updated.back() != '\n') updated += LineBreakAfter(updated, newline);
    if (!lines.empty() &&
        !Trim(std::string_view(text).substr(lines.back().begin,
                                            lines.back().contentEnd - lines.back().begin))
             .empty()) {
      updated += newline;
    }
    updated +=
        "[" + std::string(section) + "]" + newline + std::string(key) + "=" + shownValue + newline;
  }
  if (!MakeFolders(FolderOf(path))) {
    if (error != nullptr) *error = "cannot create the folder " + FolderOf(path);
    return false;
  }
  std::string target;
  if (!WriteTarget(path, target, error)) return false;
  return WriteFileAtomic(target, reinterpret_cast<const u8*>(updated.data()), updated.size(),
                         error);
}

}  // namespace zn
