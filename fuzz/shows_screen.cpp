// The Shows screen over a folder of any files, as a stick brings them: ScanShowFolder
// reads the header of every regular file (ReadShowHeader, both file kinds), then
// RetitleShowFile rewrites the title of one listed file, read whole.
//
// Input:
//   u8  bit 0 the list's file kind (0 show files, 1 text files)
//   u8  the entry to retitle (taken modulo the list's count)
//   u8  n, then n bytes: the title typed (up to its first zero)
//   then up to eight files: {u8 name length, name, u32 size, that many bytes (clipped to
//   the input)}, made in C:SHOWS\; a name with '/' or a zero, "." or "..", is skipped
// The list holds at most 300 entries, folders first; every text of an entry is terminated
// and printable; a retitle changes only the 22 title bytes of a file of at least a header,
// and a fresh scan then lists the new title; every other file keeps its bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/show_memory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "screens/shows_screen.h"
#include "storage/drives.h"
#include "storage/show_file.h"
#include "storage/storage_services.h"
#include "support/fuzz_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr u32 kMaxFiles = 8;
std::string g_Folder;

struct MadeFile {
  std::string name;
  std::vector<u8> bytes;
};

template <std::size_t N>
void CheckText(const char (&text)[N]) {
  const std::size_t length = strnlen(text, N);
  ZN_FUZZ_CHECK(length < N);
  for (std::size_t i = 0; i < length; ++i) ZN_FUZZ_CHECK(text[i] >= 0x20 && text[i] < 0x7F);
}

void CheckList() {
  ZN_FUZZ_CHECK(ShowsScreen.count <= kMaxShowEntries);
  bool files = false;
  for (u16 i = 0; i < ShowsScreen.count; ++i) {
    const ShowListEntry& e = ShowsScreen.entries[i];
    CheckText(e.name);
    CheckText(e.path);
    CheckText(e.model);
    CheckText(e.version);
    CheckText(e.title);
    ZN_FUZZ_CHECK(e.name[0] != 0);
    // Folders first.
    if (e.folder == 0) files = true;
    ZN_FUZZ_CHECK(e.folder == 0 || !files);
  }
  const ShowListEntry& end = ShowsScreen.entries[ShowsScreen.count];
  ZN_FUZZ_CHECK(end.name[0] == 0 && end.path[0] == 0);
}

std::vector<u8> FileBytes(const std::string& path) {
  std::vector<u8> bytes;
  ReadWholeFile(path, bytes, 4 * kMaxShowFileSize);
  return bytes;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The three bytes, a title, a show file one byte past the longest the retitle reads,
  // and the heads of the other files.
  fuzz::SetMaxLen(argc, argv, 3 + 255 + kMaxShowFileSize + 1 + kMaxFiles * (1 + 255 + 4) + 4096);
  fuzz::ResetConsoleState();
  if (!MapDosPath("C:SHOWS", g_Folder)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ByteReader r(data, size);
  const u8 kind = r.Read8() & 1;
  const u8 pick = r.Read8();
  const u8 titleLength = r.Read8();
  std::string title;
  for (u8 i = 0; i < titleLength && r.Remaining() > 0; ++i) title.push_back(static_cast<char>(r.Read8()));
  title.resize(strnlen(title.c_str(), title.size()));

  std::error_code ec;
  std::filesystem::remove_all(g_Folder, ec);
  std::filesystem::create_directories(g_Folder);
  std::vector<MadeFile> made;
  for (u32 n = 0; n < kMaxFiles && r.Remaining() > 0; ++n) {
    const u8 nameLength = r.Read8();
    std::string name;
    for (u8 i = 0; i < nameLength && r.Remaining() > 0; ++i) name.push_back(static_cast<char>(r.Read8()));
    const u32 fileSize = static_cast<u32>(std::min<std::size_t>(r.Read32(), r.Remaining()));
    MadeFile file{name, std::vector<u8>(r.Cursor(), r.Cursor() + fileSize)};
    r.Skip(fileSize);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      continue;
    }
    if (!fuzz::WriteRawFile(g_Folder + "/" + name, file.bytes.data(), file.bytes.size())) continue;
    // A name given twice: the last one written is the file.
    std::erase_if(made, [&](const MadeFile& m) { return m.name == name; });
    made.push_back(std::move(file));
  }

  ShowBrowserSelection.drive = kDriveHardDisk;
  ShowBrowserSelection.fileKind = kind;
  ResetShowsScreen();
  ScanShowFolder();
  CheckList();
  if (ShowsScreen.count == 0) return 0;

  ShowsScreen.selected = static_cast<u16>(pick % ShowsScreen.count);
  const ShowListEntry chosen = ShowsScreen.entries[ShowsScreen.selected];
  if (chosen.folder != 0) return 0;
  std::string path;
  ZN_FUZZ_CHECK(MapDosPath(chosen.path, path));
  const std::vector<u8> before = FileBytes(path);
  PostEvent(InputQueue, kKeyEventBase + kKeyEnter, 1);  // the answer to the question
  RetitleShowFile(title.c_str());
  fuzz::DrainEventQueues();
  const std::vector<u8> after = FileBytes(path);
  ZN_FUZZ_CHECK(after.size() == before.size());
  if (after != before) {
    ZN_FUZZ_CHECK(after.size() >= kShowHeaderSize && after.size() <= kMaxShowFileSize);
    char field[kShowTitleSize] = {};
    std::memcpy(field, title.data(), std::min<std::size_t>(title.size(), kShowTitleLength));
    ZN_FUZZ_CHECK(std::memcmp(after.data() + kShowTitleField, field, kShowTitleSize) == 0);
    ZN_FUZZ_CHECK(std::memcmp(after.data(), before.data(), kShowTitleField) == 0);
    ZN_FUZZ_CHECK(std::equal(after.begin() + kShowTitleField + kShowTitleSize, after.end(),
                             before.begin() + kShowTitleField + kShowTitleSize));
  }
  // Every other file as it was made.
  for (const MadeFile& m : made) {
    const std::string other = g_Folder + "/" + m.name;
    if (std::filesystem::equivalent(other, path, ec)) continue;
    ZN_FUZZ_CHECK(FileBytes(other) == m.bytes);
  }
  // A retitled show lists its new title.
  ScanShowFolder();
  CheckList();
  if (after != before && kind == 0) {
    for (u16 i = 0; i < ShowsScreen.count; ++i) {
      if (std::strcmp(ShowsScreen.entries[i].path, chosen.path) != 0) continue;
      const char* listed = ShowsScreen.entries[i].title;
      ZN_FUZZ_CHECK(std::strlen(listed) == std::min<std::size_t>(title.size(), kShowTitleLength));
      for (std::size_t k = 0; listed[k] != 0; ++k) {
        const u8 typed = static_cast<u8>(title[k]);
        ZN_FUZZ_CHECK(listed[k] == (typed >= 0x20 && typed < 0x7F ? title[k] : '?'));
      }
    }
  }
  return 0;
}
