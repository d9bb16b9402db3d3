// The USITT ASCII export (usitt.h): the cues with their parts, the groups and the channel
// patch of the show in memory, in the dialect the import reads back: levels as two
// hexadecimal digits, times in seconds with one decimal, every line below 80 characters.
#include <cstdio>
#include <cstring>

#include "core/cues.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "storage/drives.h"
#include "storage/storage_services.h"
#include "storage/usitt.h"
#include "ui/messages.h"

namespace zn {

namespace {

// Lines of items: a line begun with its head takes items while it stays below 80
// characters; a full line is written and the next one begun with the same head.
class ItemLines {
 public:
  ItemLines(std::string& out, const char* head) : out_(out), head_(head) {}
  void Begin() {
    if (line_.empty()) line_ = head_;
  }
  void Add(const char* item) {
    Begin();
    if (line_.size() + std::strlen(item) >= kUsittRecordLimit) {
      End();
      line_ = head_;
    }
    line_ += item;
  }
  void End() {
    if (line_.empty()) return;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

 private:
  std::string& out_;
  const char* head_;
  std::string line_;
};

void AppendFormat(std::string& out, const char* format, unsigned a, unsigned b = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, b);
  out += text;
}

// A number in tenths (a cue number or a time): "%u" when whole, else "%u.%u".
void AppendTenths(std::string& out, u16 tenths) {
  AppendFormat(out, tenths % 10 == 0 ? "%u" : "%u.%u", tenths / 10u, tenths % 10u);
}

// "UP time" with ", delay" when there is one; nothing when both are 0.
void AppendUp(std::string& out, const char* indent, u16 time, u16 delay) {
  if (time == 0 && delay == 0) return;
  out += indent;
  out += "UP ";
  AppendTenths(out, time);
  if (delay != 0) {
    out += ", ";
    AppendTenths(out, delay);
  }
  out += '\n';
}

void WritePatch(std::string& out) {
  if (GetPatchStatus(kPatchStatusOneToOne) && GetPatchStatus(kPatchStatusProportion)) {
    out += "SET PATCH DEFAULT\n";
    return;
  }
  ItemLines lines(out, "PATCH 1");
  lines.Begin();
  for (u32 output = 0; output < kUsittDimmerCount; ++output) {
    const u16 channel = GetPatchField(output, 1);
    if (channel == kPatchUnpatched) continue;
    char item[32];
    std::snprintf(item, sizeof item, " %u<%u@H%02X", channel + 1u, output + 1u,
                  GetPatchField(output, 3) & 0xFFu);
    lines.Add(item);
  }
  lines.End();
}

void WriteCue(std::string& out, u32 cue) {
  const u16 number = Load16(cue);
  out += "CUE ";
  AppendTenths(out, number);
  out += '\n';
  if (Load8(cue + kCueTextField) != 0) {
    char text[kCueTextSize + 1];
    std::memcpy(text, g_Arena + cue + kCueTextField, kCueTextSize);
    text[kCueTextSize] = 0;
    // A text read from a show file may hold any byte: a line end or other control byte
    // inside it would end the record early and be read back as records of its own.
    for (std::size_t i = 0; text[i] != 0; ++i) {
      if (static_cast<u8>(text[i]) < 0x20 || text[i] == 0x7F) text[i] = ' ';
    }
    for (std::size_t n = std::strlen(text); n > 0 && text[n - 1] == ' ';) text[--n] = 0;
    // Separators before the first other character are never read back (the reader skips
    // them after the keyword), so they are not written either, nor a text of them alone.
    const char* first = text;
    while (*first != 0 && IsUsittSeparator(*first)) ++first;
    if (*first != 0) {
      out += " TEXT ";
      out += first;
      out += '\n';
    }
  }
  AppendUp(out, " ", Load16(cue + kCueInTimeField), Load16(cue + kCueInDelayField));
  const u16 jump = Load16(cue + kCueJumpField);
  if (jump != 0) {
    out += " LINK ";
    AppendTenths(out, jump);
    out += '\n';
  }
  const LevelListRef parts = ListOfHandle(Load32(cue + kCuePartTableField));
  if ((Load8(cue + kCueTimingField) & kCueHasParts) == 0 || parts.bytes == 0) {
    WriteUsittLevels(out, ListOfHandle(Load32(cue + kCueChannelListField)), false);
    return;
  }
  for (u32 at = 0; at + kCuePartSize <= parts.bytes; at += kCuePartSize) {
    const u32 part = parts.offset + at;
    const u16 partNumber = Load16(part);
    if (partNumber == kCuePartEnd) break;
    const LevelListRef levels = ListOfHandle(Load32(part + kCuePartChannelListField));
    if (levels.bytes == 0) continue;
    if (partNumber != 0) {
      AppendFormat(out, " PART %u\n", partNumber);
      AppendUp(out, "  ", Load16(part + kCuePartTimeField), Load16(part + kCuePartDelayField));
    }
    WriteUsittLevels(out, levels, partNumber != 0);
  }
}

// Every record of an object table in ascending order.
template <typename Visit>
void ForEachRecord(u32 table, Visit visit) {
  if (TableHandle(table) == 0) return;
  const u32 count = TableCount(table);
  for (u32 i = 0; i < count; ++i) visit(RecordAt(table, i));
}

}  // namespace

void WriteUsittLevels(std::string& out, LevelListRef list, bool inPart) {
  ItemLines lines(out, inPart ? "  CHAN" : " CHAN");
  ForEachListCell(list, true, ChannelCount(), [&](u32 channel, u16 value, bool palette) {
    const u32 level = palette ? PaletteChannelLevel(value, channel) : value & 0xFFu;
    char item[24];
    std::snprintf(item, sizeof item, " %u@H%02X", channel + 1, level > 255 ? 255u : level);
    lines.Add(item);
  });
  lines.End();
}

std::string WriteUsittStream() {
  std::string out = "IDENT 3:0\nMANUFACTURER ZN\nCONSOLE ";
  out += kUsittConsoleModel;
  out += '\n';
  AppendFormat(out, "SET CHANNELS %u\nSET DIMMERS %u\n", ChannelCount(), kUsittDimmerCount);
  out += "CLEAR ALL\n";
  WritePatch(out);
  ForEachRecord(kCueTableOffset, [&](u32 cue) { WriteCue(out, cue); });
  ForEachRecord(kGroupTableOffset, [&](u32 group) {
    AppendFormat(out, "GROUP %u\n", Load16(group) / 10u);
    WriteUsittLevels(out, ListOfHandle(Load32(group + kGroupChannelListField)), false);
  });
  out += "ENDDATA\n\n";
  return out;
}

int ExportUsittFile(const std::string& dosName) {
  if (!DriveReadyForWriting(ShowBrowserSelection.drive)) return 2;
  std::string path;
  const std::size_t slash = dosName.find_last_of('\\');
  const bool folder = slash == std::string::npos || EnsureDosFolder(dosName.substr(0, slash));
  // The new text replaces an existing file only once it is whole on the disk.
  const std::string text = WriteUsittStream();
  if (!folder || !MapDosPath(dosName, path) ||
      !WriteFileAtomic(path, reinterpret_cast<const u8*>(text.data()), text.size())) {
    ShowMessage(kMsgCannotWrite);
    return 2;
  }
  return 1;
}

}  // namespace zn
