// The message file: its bytes as a language file in the working folder, loaded as the
// start-up does. Every text must come from inside the loaded bytes and be terminated;
// the table written back out as a file must load to the same texts; filling
// placeholders never writes past its buffer.
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/fuzz_support.h"
#include "ui/messages.h"

namespace zn {
namespace {

std::string g_File;

// The table as a message file of our own: the title, every defined text once, the end.
std::vector<u8> WriteTable(const u8* data, std::size_t size) {
  std::vector<u8> out;
  std::size_t title = 0;
  while (title < size && title < kMessageFileLimit && data[title] != 0) ++title;
  out.insert(out.end(), data, data + title);
  out.push_back(0);
  for (u16 n = 0; n < kMessageCount; ++n) {
    if (MessageTable.offsets[n] < 0) continue;
    const char* text = MessageText(n);
    out.push_back(static_cast<u8>(n));
    out.push_back(static_cast<u8>(n >> 8));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), text, text + std::strlen(text) + 1);
  }
  out.push_back(0xe8);  // 1000: the end
  out.push_back(0x03);
  out.push_back(0);
  out.push_back(0);
  return out;
}

void CheckTexts() {
  const char* begin = MessageTable.buffer.data();
  const char* end = begin + MessageTable.buffer.size();
  ZN_FUZZ_CHECK(!MessageTable.buffer.empty() && end[-1] == '\0');
  for (u16 n = 0; n < kMessageCount; ++n) {
    const char* text = MessageText(n);
    if (MessageTable.offsets[n] < 0) {
      ZN_FUZZ_CHECK(std::strcmp(text, kMessageNotDefined) == 0);
      continue;
    }
    ZN_FUZZ_CHECK(text >= begin && text < end);
    ZN_FUZZ_CHECK(std::memchr(text, 0, static_cast<std::size_t>(end - text)) != nullptr);
  }
}

void CheckFilling() {
  static const char* const kValues[] = {"1", "%s%d", "", "a longer value of text"};
  for (u16 n = 0; n < kMessageCount; ++n) {
    if (MessageTable.offsets[n] < 0) continue;
    for (std::size_t size : {std::size_t{1}, std::size_t{6}, std::size_t{kMessageLineSize}}) {
      char out[kMessageLineSize + 8];
      std::memset(out, 0x55, sizeof out);
      const u32 length = FillMessageText(out, size, n, kValues, 4);
      ZN_FUZZ_CHECK(length < size && out[length] == '\0');
      for (std::size_t i = size; i < sizeof out; ++i) ZN_FUZZ_CHECK(out[i] == 0x55);
    }
  }
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // One byte past the part of a message file that is parsed (the file shipped is 5 kB).
  fuzz::SetMaxLen(argc, argv, kMessageFileLimit + 1);
  fuzz::ResetConsoleState();
  if (!MapDosPath(MessageFileName(0), g_File)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (!fuzz::WriteRawFile(g_File, data, size)) return 0;
  if (TryScanMessageFiles() != MessageLoadResult::kLoaded) __builtin_trap();
  ZN_FUZZ_CHECK(LanguageList.count == 1);
  ZN_FUZZ_CHECK(std::memcmp(LanguageList.titles[0], data,
                            size < kLanguageTitleSize ? size : kLanguageTitleSize) == 0);
  CheckTexts();
  CheckFilling();

  std::vector<std::string> texts(kMessageCount);
  for (u16 n = 0; n < kMessageCount; ++n) {
    if (MessageTable.offsets[n] >= 0) texts[n] = MessageText(n);
  }
  std::vector<i32> defined(MessageTable.offsets, MessageTable.offsets + kMessageCount);
  const std::vector<u8> again = WriteTable(data, size);
  if (again.size() <= kMessageFileLimit) {
    ParseMessageFile(again.data(), again.size());
    for (u16 n = 0; n < kMessageCount; ++n) {
      ZN_FUZZ_CHECK((MessageTable.offsets[n] >= 0) == (defined[n] >= 0));
      if (defined[n] >= 0) ZN_FUZZ_CHECK(texts[n] == MessageText(n));
    }
  }
  fuzz::DrainEventQueues();
  return 0;
}
