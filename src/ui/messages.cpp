/*
 * Loads the numbered message texts of the selected language and puts them on the console's message
 * line. A scan counts the language files and loads one of them into MessageTable, which
 * MessageText then serves by number. ShowMessage and AskMessage copy such a text into g_Messages
 * and post a redraw event instead of drawing at once; ShowErrorLine writes to the text screen
 * directly. Before a file is loaded, every lookup gives the kMessageNotDefined text.
 */
#include "ui/messages.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/events.h"
#include "core/key_leds.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

MessageState g_Messages;
LanguageListState LanguageList;
MessageTableState MessageTable;

namespace {

// Files beyond the part that is used are still accepted, up to a size that no message
// file of the console comes near.
constexpr std::size_t kMessageFileReadCap = 4u << 20;
constexpr u8 kMessageRedrawBits = kRedrawMessageLine | kRedrawCommandBand;

void ClearTable() {
  MessageTable.buffer.clear();
  // -1 marks a number without a text, since any offset from 0 up could be a place in the buffer.
  for (auto& offset : MessageTable.offsets) offset = -1;
  MessageTable.loaded = false;
}

bool ReadMessageFile(u8 language, std::vector<u8>& bytes) {
  std::string path;
  if (!MapDosPath(MessageFileName(language), path)) return false;
  return ReadWholeFile(path, bytes, kMessageFileReadCap);
}

// The first line of defence when the working folder lacks the files: the copies that
// travel next to the program.
std::string ProgramFolder() {
  // readlink writes no terminating NUL, so the path is built from the returned length.
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

void PutMessageLine(u16 number) {
  const char* text = MessageText(number);
  // The blanks wipe the rest of a longer earlier message. They also make the first byte nonzero
  // even for an empty text, which is what MessageLineBusy tests.
  std::memset(g_Messages.line, ' ', kMessageLineSize);
  for (u32 i = 0; i < kMessageLineSize && text[i] != '\0'; ++i) g_Messages.line[i] = text[i];
  g_Messages.current = number;
  ++g_Messages.shownCount;
}

}  // namespace

std::string MessageFileName(u8 language) {
  char name[16];
  // The language is zero-padded to three digits: 2 gives "66666666.002".
  std::snprintf(name, sizeof name, "66666666.%03u", static_cast<unsigned>(language));
  return name;
}

// ---------------------------------------------------------------------------------------
// The message file

void ParseMessageFile(const u8* data, std::size_t size) {
  ClearTable();
  if (data == nullptr) size = 0;
  if (size > kMessageFileLimit) size = kMessageFileLimit;
  // One NUL past the bytes read ends a last text that lacks its own.
  MessageTable.buffer.assign(data, data + size);
  MessageTable.buffer.push_back('\0');
  MessageTable.loaded = true;

  ByteReader reader(data, size);
  // The title.
  while (reader.Remaining() > 0 && reader.Read8() != 0) {
  }
  while (reader.Has(4)) {
    const u16 number = reader.Read16();
    reader.Read16();
    // A number outside the table ends the parse; texts stored up to then stay usable.
    if (number >= kMessageCount) break;
    // The buffer is a copy from byte 0, so the reader's position serves as the offset in it. A
    // number that occurs twice keeps its later text.
    MessageTable.offsets[number] = static_cast<i32>(reader.Position());
    while (reader.Remaining() > 0 && reader.Read8() != 0) {
    }
  }
}

const char* MessageText(u16 number) {
  if (number >= kMessageCount || !MessageTable.loaded) return kMessageNotDefined;
  const i32 offset = MessageTable.offsets[number];
  if (offset < 0 || static_cast<std::size_t>(offset) >= MessageTable.buffer.size()) {
    return kMessageNotDefined;
  }
  return MessageTable.buffer.data() + offset;
}

// Values are strings whatever the placeholder letter: with the single value "12", "Cue %u of %s"
// becomes "Cue 12 of ".
u32 FillMessageText(char* out, std::size_t size, u16 number, const char* const* values, u32 count) {
  if (out == nullptr || size == 0) return 0;
  std::size_t n = 0;
  auto put = [&](char c) {
    // One byte stays reserved for the NUL, so a size of 4 keeps 3 characters and drops the rest.
    // The returned length counts only what was kept.
    if (n + 1 < size) out[n++] = c;
  };
  u32 next = 0;
  for (const char* p = MessageText(number); *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      put('%');
      ++p;
    } else if (p[0] == '%' && (p[1] == 's' || p[1] == 'u' || p[1] == 'd')) {
      if (next < count && values != nullptr && values[next] != nullptr) {
        for (const char* v = values[next]; *v != '\0'; ++v) put(*v);
      }
      // A missing or null value still uses up its placeholder, so later values keep their places.
      ++next;
      ++p;
    } else {
      put(*p);
    }
  }
  out[n] = '\0';
  return static_cast<u32>(n);
}

MessageLoadResult TryLoadMessageFile() {
  // A stored language beyond the scanned files falls back to 0, and the setting itself is changed.
  // This relies on LanguageList.count, so a scan has to come first.
  if (Language() >= LanguageList.count) Store8(kSettingLanguage, 0);
  const u8 language = Language();
  std::vector<u8> bytes;
  // On failure the previously parsed table remains in use.
  if (LanguageList.count == 0 || !ReadMessageFile(language, bytes)) {
    return MessageLoadResult::kMissing;
  }
  ParseMessageFile(bytes.data(), bytes.size());
  MessageTable.language = language;
  return MessageLoadResult::kLoaded;
}

MessageLoadResult TryScanMessageFiles() {
  LanguageList = LanguageListState{};
  for (u8 n = 0; n < kMaxLanguages; ++n) {
    std::vector<u8> bytes;
    // The first unreadable number ends the scan: with files 0, 1 and 3, the count is 2 and
    // language 3 can't be selected.
    if (!ReadMessageFile(n, bytes)) break;
    const std::size_t title = std::min<std::size_t>(bytes.size(), kLanguageTitleSize);
    std::memcpy(LanguageList.titles[n], bytes.data(), title);
    ++LanguageList.count;
  }
  return TryLoadMessageFile();
}

void ScanMessageFiles() {
  MessageLoadResult result = TryScanMessageFiles();
  if (result != MessageLoadResult::kLoaded) {
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
      InstallMessageFiles(folder);
      // The result of the copying is not needed, as the second scan shows whether a usable file is
      // there now.
      result = TryScanMessageFiles();
    }
  }
  if (result != MessageLoadResult::kLoaded) FatalExit(kMessageFileMissing, 1);
  SetKeyLed(kMacroRecordLed, kLedOff);
}

void LoadMessageFile() {
  if (TryLoadMessageFile() != MessageLoadResult::kLoaded) FatalExit(kMessageFileMissing, 1);
}

bool InstallMessageFiles(const std::string& fromFolder) {
  bool ok = true;
  for (u8 n = 0; n < kMaxLanguages; ++n) {
    const std::string name = MessageFileName(n);
    const std::string from = fromFolder + "/" + name;
    // A language absent from the source folder is not a failure; false means that a path could not
    // be mapped or a copy failed.
    if (!FileExists(from)) continue;
    std::string to;
    if (!MapDosPath(name, to)) {
      ok = false;
      continue;
    }
    // Files already in place are kept, so only gaps are filled.
    if (FileExists(to)) continue;
    std::vector<u8> bytes;
    if (!ReadWholeFile(from, bytes, kMessageFileReadCap) ||
        !WriteFileAtomic(to, bytes.data(), bytes.size())) {
      ok = false;
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------------------
// The message line

void ShowMessage(u16 number) {
  // While muted, the message is dropped entirely: no beep, no text, no count.
  if (g_Messages.muted) return;
  StartBeeps(3);
  PutMessageLine(number);
  PostEventOr(RedrawQueue, kRedrawEvent, kMessageRedrawBits);
}

// Unlike ShowMessage, this ignores the muted flag. The handler stays set until ClearMessageLine, a
// later question or a reset replaces it.
void AskMessage(u16 number, ConfirmRoutine handler) {
  StartBeeps(2);
  PutMessageLine(number);
  g_Messages.confirmHandler = handler;
  PostEventOr(RedrawQueue, kRedrawEvent, kMessageRedrawBits);
}

void ClearMessageLine() {
  g_Messages.line[0] = '\0';
  g_Messages.current = 0;
  g_Messages.confirmHandler = nullptr;
}

// g_Messages is left alone, so MessageLineBusy does not notice this text.
void ShowErrorLine(const char* text) {
  const u32 cell = TextCell(kMessageRow, 0);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kAttrHighlight, kTextColumns);
  PutTextField(kMainTextScreen, cell, text, kTextColumns);
  RepaintMonitor();
}

void OnEventQueueFull() { ShowMessage(kMsgEventQueueFull); }
void OnHeapFull() { ShowMessage(kMsgOutOfShowMemory); }

bool MessageLineBusy() { return g_Messages.line[0] != '\0'; }

void ResetMessages() {
  g_Messages = MessageState{};
  LanguageList = LanguageListState{};
  ClearTable();
  // clear() keeps the vector's capacity; this asks for the memory to be given back.
  MessageTable.buffer.shrink_to_fit();
  MessageTable.language = 0;
}

}  // namespace zn
