// The profile file zn.ini: whatever file is there, a value written reads back as written,
// and every other key keeps its value.
//
// Input: u8 lengths of section, key, value, a second section and a second key, then those
// five texts, then the rest: the file as it is before the write.
// After WriteProfileString(section, key, value) succeeds, ReadProfileString gives the
// value back (and ReadProfileInt its number); the second key reads the same before and
// after, unless it names the same key; a refused write leaves the file as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::string g_Path;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::string_view Blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Lookup {
  bool found = false;
  std::string value;
};

Lookup Read(std::string_view section, std::string_view key) {
  Lookup result;
  result.found = ReadProfileString(g_Path, section, key, result.value);
  return result;
}

std::vector<u8> FileBytes() {
  std::vector<u8> bytes;
  ReadWholeFile(g_Path, bytes, 1 << 21);
  return bytes;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The five texts and a file one byte longer than the longest profile.
  fuzz::SetMaxLen(argc, argv, 5 + 5 * 255 + kMaxProfileSize + 1);
  g_Path = fuzz::FuzzDataRoot() + "/config/zn/zn.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ByteReader r(data, size);
  u8 lengths[5];
  if (!r.ReadBytes(lengths, 5)) return 0;
  std::string_view texts[5];
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = lengths[i] < r.Remaining() ? lengths[i] : r.Remaining();
    texts[i] = std::string_view(reinterpret_cast<const char*>(r.Cursor()), n);
    r.Skip(n);
  }
  const auto [section, key, value, otherSection, otherKey] = texts;
  std::filesystem::create_directories(g_Path.substr(0, g_Path.rfind('/')));
  if (!fuzz::WriteRawFile(g_Path, r.Cursor(), r.Remaining())) return 0;

  const Lookup otherBefore = Read(otherSection, otherKey);
  const std::vector<u8> before = FileBytes();
  if (!WriteProfileString(g_Path, section, key, value)) {
    ZN_FUZZ_CHECK(FileBytes() == before);
    return 0;
  }
  const Lookup written = Read(section, key);
  ZN_FUZZ_CHECK(written.found && written.value == value);
  const bool sameKey = SameIgnoringCase(Blanks(section), Blanks(otherSection)) &&
                       SameIgnoringCase(Blanks(key), Blanks(otherKey));
  if (!sameKey) {
    const Lookup otherAfter = Read(otherSection, otherKey);
    ZN_FUZZ_CHECK(otherAfter.found == otherBefore.found && otherAfter.value == otherBefore.value);
  }
  // A number written as text reads back as that number.
  const int number = static_cast<int>(size * 7919) - 40'000;
  if (WriteProfileString(g_Path, section, key, std::to_string(number))) {
    ZN_FUZZ_CHECK(ReadProfileInt(g_Path, section, key, number + 1) == number);
  }
  return 0;
}
