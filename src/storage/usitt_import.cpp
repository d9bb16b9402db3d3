// The USITT ASCII import (usitt.h): one record at a time from the file into the pending
// cue or group, which is stored when the next object begins or the stream ends.
#include <cstring>
#include <initializer_list>

#include "core/cues.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/screens_calls.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"
#include "engine/patch.h"
#include "engine/used_channels.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "setup/main_menu.h"
#include "storage/drives.h"
#include "storage/storage_services.h"
#include "storage/usitt.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kIntegerLimit = 65535;
constexpr u32 kPartLimit = 9;
constexpr u32 kLevelPercentLimit = 100;
constexpr u32 kHexDigitLimit = 4;
constexpr u32 kKeywordLimit = 10;
// Large enough for any value the parsers compare against, small enough that a step of
// x 60 or x 10 + 9 never overflows.
constexpr u32 kSaturated = 0x00FF'FFFF;
// The operator's ENTER is looked for, and the console's ticks run, once a tick period.
constexpr u64 kPumpPeriodUs = 50'000;

enum class ReaderState : u8 { kIdle, kInCue, kInCuePart, kInGroup, kSkipping };

struct PartTime {
  u16 fade = 0;
  u16 delay = 0;
};

// The open cue or group, the reader's own working storage for the import.
struct PendingObject {
  u32 image = 0;  // the pending LevelImage
  u16 number = 0;
  char text[kCueTextSize] = {};
  u16 upTime = 0;
  u16 upDelay = 0;
  u16 jump = 0;
  PartTime parts[10] = {};
};

u32 SaturatingAdd(u32 a, u32 b) { return a + b >= kSaturated ? kSaturated : a + b; }
u32 SaturatingScale(u32 a, u32 factor) { return a >= kSaturated / factor ? kSaturated : a * factor; }
u32 Saturate(u32 value, u32 digit) { return SaturatingAdd(SaturatingScale(value, 10), digit); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool AtItemEnd(const char* p) { return *p == 0 || IsUsittSeparator(*p); }

void Warn(const char* format, const char* rest) { ScreenPrintf(format, rest); }

// Moves the cursor past the item that ended at `end` and the separators after it.
void Advance(UsittCursor& c, const char* end) {
  c.itemEnd = end;
  while (*end != 0 && IsUsittSeparator(*end)) ++end;
  c.at = end;
}

// Decimal digits and, with `tenths`, one optional "." and digit: the value in tenths when
// asked for. Returns the end of what was read; `digits` false when none came.
const char* ScanDecimal(const char* p, u32& value, bool tenths, bool& digits) {
  value = 0;
  digits = false;
  while (IsDigit(*p)) {
    value = Saturate(value, static_cast<u32>(*p - '0'));
    digits = true;
    ++p;
  }
  if (!tenths) return p;
  u32 tenth = 0;
  if (*p == '.' && IsDigit(p[1])) {
    tenth = static_cast<u32>(p[1] - '0');
    p += 2;
  }
  value = Saturate(value, tenth);
  return p;
}

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

bool IsUsittSeparator(char c) {
  switch (c) {
    case '\t':
    case ' ':
    case ',':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
      return true;
    default:
      return false;
  }
}

bool ParseUsittNumber(UsittCursor& c, u32& value, bool tenths) {
  bool digits = false;
  u32 v = 0;
  const char* end = ScanDecimal(c.at, v, tenths, digits);
  if (!digits || !AtItemEnd(end)) {
    Warn("0171-W Invalid integer /%s/\n", c.at);
    return false;
  }
  if (v > (tenths ? kIntegerLimit * 10 + 9 : kIntegerLimit)) {
    Warn("0173-W Integer value /%s/ out of range\n", c.at);
    return false;
  }
  value = v;
  Advance(c, end);
  return true;
}

bool ParseUsittCueNumber(UsittCursor& c, u16& value, bool wholeOnly) {
  bool digits = false;
  u32 v = 0;
  const char* end = ScanDecimal(c.at, v, true, digits);
  if (!digits || !AtItemEnd(end) || v == 0 || (wholeOnly && v % 10 != 0)) {
    Warn("0041-W Invalid cue or group number /%s/\n", c.at);
    return false;
  }
  // The stores keep numbers up to 2000.0.
  if (v > kRecordNumberTop) {
    Warn("0042-W Cue or group number /%s/ too large\n", c.at);
    return false;
  }
  value = static_cast<u16>(v);
  Advance(c, end);
  return true;
}

// An integer item in 0..limit (from `low`), else the range message.
bool ParseRangedInteger(UsittCursor& c, u32& value, u32 low, u32 limit, const char* message) {
  const char* start = c.at;
  UsittCursor probe = c;
  u32 v = 0;
  if (!ParseUsittNumber(probe, v, false)) return false;
  if (v < low || v > limit) {
    Warn(message, start);
    return false;
  }
  value = v;
  c = probe;
  return true;
}

bool ParseUsittPart(UsittCursor& c, u32& part) {
  return ParseRangedInteger(c, part, 1, kPartLimit, "0045-W Part number /%s/ out of range\n");
}

bool ParseUsittChannel(UsittCursor& c, u32& channel, bool admitZero) {
  return ParseRangedInteger(c, channel, admitZero ? 0 : 1, ChannelCount(),
                            "0201-W Channel /%s/ out of range\n");
}

bool ParseUsittDimmer(UsittCursor& c, u32& dimmer) {
  return ParseRangedInteger(c, dimmer, 1, kUsittDimmerCount, "0203-W Dimmer /%s/ out of range\n");
}

bool ParseUsittLevel(UsittCursor& c, u8& level) {
  const char* p = c.at;
  u32 v = 0;
  bool tooHigh = false;
  if (*p == 'H' || *p == 'h') {
    ++p;
    u32 n = 0;
    for (; n < kHexDigitLimit; ++n, ++p) {
      const char d = Upper(*p);
      if (IsDigit(d)) {
        v = v * 16 + static_cast<u32>(d - '0');
      } else if (d >= 'A' && d <= 'F') {
        v = v * 16 + static_cast<u32>(d - 'A' + 10);
      } else {
        break;
      }
    }
    if (n == 0 || !AtItemEnd(p)) {
      Warn("0172-W Invalid hexadecimal value /%s/\n", c.at);
      return false;
    }
    tooHigh = v > 255;
  } else {
    bool digits = false;
    p = ScanDecimal(p, v, false, digits);
    if (!digits || !AtItemEnd(p)) {
      Warn("0171-W Invalid integer /%s/\n", c.at);
      return false;
    }
    tooHigh = v > kLevelPercentLimit;
    if (!tooHigh) v = PercentToLevel(v);
  }
  if (tooHigh) {
    // Out of range still stores the item, at full.
    Warn("0221-W Invalid level /%s/\n", c.at);
    v = 255;
  }
  level = static_cast<u8>(v);
  Advance(c, p);
  return true;
}

bool ParseUsittTime(UsittCursor& c, u16& tenths) {
  // h:m:s, m:s or s; only the seconds take a tenth.
  const char* p = c.at;
  u32 total = 0;
  bool digits = true;
  for (u32 field = 0;; ++field) {
    bool fieldDigits = false;
    u32 v = 0;
    const char* end = ScanDecimal(p, v, false, fieldDigits);
    if (*end == ':' && field < 2) {
      digits = digits && fieldDigits;
      total = SaturatingScale(SaturatingAdd(total, v), 60);
      p = end + 1;
      continue;
    }
    p = ScanDecimal(p, v, true, fieldDigits);
    digits = digits && fieldDigits;
    total = SaturatingAdd(SaturatingScale(total, 10), v);
    break;
  }
  if (!digits || !AtItemEnd(p) || total > kUsittTimeLimit) {
    Warn("0241-W Invalid time /%s/\n", c.at);
    return false;
  }
  tenths = static_cast<u16>(total);
  Advance(c, p);
  return true;
}

bool ParseUsittChannelLevel(UsittCursor& c, u32 image, u16 flags) {
  u32 channel = 0;
  u8 level = 0;
  if (!ParseUsittChannel(c, channel, false) || !ParseUsittLevel(c, level)) return false;
  const u32 cell = CellAt(image + kImageCellsField, channel - 1);
  Store16(cell + kCellValueField, level);
  Store16(cell + kCellFlagsField, flags);
  return true;
}

namespace {

// The reader of one stream: its state, the pending object and the record at hand.
class UsittReader {
 public:
  UsittReader(std::FILE* file, u32 image) : file_(file) { pending_.image = image; }

  int Run() {
    ClearScreenPrintf("Load Ascii\n\n");
    lastPump_ = MicrosecondTimer();
    for (u32 counter = 1;; counter = counter < 0xFFFF'FFFF ? counter + 1 : counter) {
      u32 length = 0;
      if (!ReadRecord(length)) {
        StorePending();
        ScreenPrintf("0100-E Data stream terminated without ENDDATA\n");
        return 1;
      }
      ScreenPrintf("\r(%05u) ", counter);
      if (OperatorStopped()) {
        ScreenPrintf("0709-W Data stream processing interrupted\n");
        return 1;
      }
      if (length > kUsittRecordLimit) {
        ScreenPrintf("0091-E Encountered record longer than 80 characters\n");
        return 1;
      }
      CleanRecord(length);
      if (Act()) return 0;
    }
  }

 private:
  // One line, read whole: the characters before its first CR or LF are the record (the
  // first 81 of them kept, all of them counted), the rest of the line up to LF is dropped.
  // False at the end of the file.
  bool ReadRecord(u32& length) {
    int ch = std::fgetc(file_);
    if (ch == EOF) return false;
    bool inRecord = true;
    for (; ch != EOF && ch != '\n'; ch = std::fgetc(file_)) {
      if (ch == '\r') inRecord = false;
      if (!inRecord) continue;
      if (length <= kUsittRecordLimit) raw_[length] = static_cast<char>(ch);
      if (length <= kUsittRecordLimit) ++length;
    }
    return true;
  }

  void CleanRecord(u32 length) {
    u32 n = 0;
    for (u32 i = 0; i < length; ++i) {
      const u8 ch = static_cast<u8>(raw_[i]);
      if (ch & 0x80) {
        ScreenPrintf("0701-W Ignored character with high-bit set\n");
      } else if (ch < 32 && ch != '\t') {
        ScreenPrintf("0702-W Ignored non-printing character\n");
      } else {
        record_[n++] = static_cast<char>(ch);
      }
    }
    record_[n] = 0;
  }

  bool OperatorStopped() {
    const u64 now = MicrosecondTimer();
    if (now - lastPump_ < kPumpPeriodUs) return false;
    lastPump_ = now;
    return PumpEvents();
  }

  // Acts on the cleaned record; true after ENDDATA.
  bool Act() {
    UsittCursor c{record_};
    while (*c.at != 0 && IsUsittSeparator(*c.at)) ++c.at;
    if (*c.at == 0 || *c.at == '!') return false;
    char keyword[kKeywordLimit + 1];
    u32 n = 0;
    const char* p = c.at;
    for (; *p != 0 && !IsUsittSeparator(*p); ++p) {
      if (n < kKeywordLimit) keyword[n++] = Upper(*p);
    }
    keyword[n] = 0;
    Advance(c, p);
    return Keyword(keyword, c);
  }

  bool Keyword(const char* k, UsittCursor& c) {
    if (std::strcmp(k, "ENDDATA") == 0) {
      StorePending();
      ScreenPrintf("0000-I Data stream successfully processed\n");
      return true;
    }
    if (k[0] == '$') {
      ScreenPrintf("0153-W Improper manufacturer keyword /%s/\n", k);
      if (k[1] != '$') {
        StorePending();
        state_ = ReaderState::kSkipping;
      }
    } else if (std::strcmp(k, "CUE") == 0) {
      Begin(c, ReaderState::kInCue);
    } else if (std::strcmp(k, "GROUP") == 0) {
      Begin(c, ReaderState::kInGroup);
    } else if (std::strcmp(k, "CHAN") == 0) {
      if (Secondary("CHAN", state_ == ReaderState::kIdle)) Levels(c);
    } else if (std::strcmp(k, "UP") == 0) {
      if (Secondary("UP", !InCue())) Up(c);
    } else if (std::strcmp(k, "LINK") == 0) {
      if (Secondary("LINK", !InCue())) {
        u16 jump = 0;
        if (ParseUsittCueNumber(c, jump, false)) pending_.jump = jump;
        state_ = ReaderState::kInCue;
      }
    } else if (std::strcmp(k, "TEXT") == 0) {
      if (Secondary("TEXT", !InCue())) Text(c);
    } else if (std::strcmp(k, "PART") == 0) {
      u32 part = 0;
      if (Secondary("PART", !InCue()) && ParseUsittPart(c, part)) {
        part_ = part;
        state_ = ReaderState::kInCuePart;
      }
    } else if (std::strcmp(k, "FOLLOWON") == 0) {
      if (InCue()) state_ = ReaderState::kInCue;
    } else if (std::strcmp(k, "PATCH") == 0) {
      Patch(c);
    } else if (std::strcmp(k, "SET") == 0) {
      if (RestIs(c, "PATCH DEFAULT")) InitPatch(-1);
    } else if (std::strcmp(k, "CLEAR") == 0) {
      Clear(c);
    } else if (std::strcmp(k, "DOWN") != 0 && std::strcmp(k, "IDENT") != 0 &&
               std::strcmp(k, "MANUFACTUR") != 0 && std::strcmp(k, "CONSOLE") != 0) {
      ScreenPrintf("0151-W Undefined standard keyword /%s/\n", k);
    }
    return false;
  }

  bool InCue() const { return state_ == ReaderState::kInCue || state_ == ReaderState::kInCuePart; }

  // Whether a secondary keyword acts: not while skipping, and with a warning where it has
  // no object to act on.
  bool Secondary(const char* name, bool wrong) {
    if (state_ == ReaderState::kSkipping) return false;
    if (wrong) {
      if (state_ == ReaderState::kIdle || state_ == ReaderState::kInGroup) {
        ScreenPrintf("0152-W Wrong secondary keyword /%s/\n", name);
      }
      return false;
    }
    return true;
  }

  static bool RestIs(const UsittCursor& c, const char* text) {
    // Blanks after the words are no part of them.
    char rest[kUsittRecordLimit + 1];
    std::snprintf(rest, sizeof rest, "%s", c.at);
    for (std::size_t n = std::strlen(rest); n > 0 && (rest[n - 1] == ' ' || rest[n - 1] == '\t');) {
      rest[--n] = 0;
    }
    return EqualsNoCase(rest, text);
  }

  void ClearPending() {
    ClearLevelImage(pending_.image);
    const u32 image = pending_.image;
    pending_ = PendingObject{};
    pending_.image = image;
  }

  // CUE or GROUP: the pending object is stored and the new one opened, or skipped to the
  // next CUE or GROUP when its number is refused.
  void Begin(UsittCursor& c, ReaderState opened) {
    StorePending();
    u16 number = 0;
    if (!ParseUsittCueNumber(c, number, opened == ReaderState::kInGroup)) {
      state_ = ReaderState::kSkipping;
      return;
    }
    ClearPending();
    pending_.number = number;
    state_ = opened;
  }

  void Levels(UsittCursor& c) {
    const u16 flags = state_ == ReaderState::kInCuePart ? static_cast<u16>(1 | part_ << 8) : 1;
    while (*c.at != 0 && ParseUsittChannelLevel(c, pending_.image, flags)) {
    }
  }

  void Up(UsittCursor& c) {
    const bool inPart = state_ == ReaderState::kInCuePart;
    u16& fade = inPart ? pending_.parts[part_].fade : pending_.upTime;
    u16& delay = inPart ? pending_.parts[part_].delay : pending_.upDelay;
    if (!ParseUsittTime(c, fade)) return;
    if (*c.itemEnd == ',') ParseUsittTime(c, delay);
  }

  void Text(UsittCursor& c) {
    state_ = ReaderState::kInCue;
    if (*c.at == 0) return;
    std::memset(pending_.text, ' ', sizeof pending_.text);
    for (u32 i = 0; i < kCueTextSize && c.at[i] != 0; ++i) pending_.text[i] = c.at[i];
  }

  void Patch(UsittCursor& c) {
    const char* pageAt = c.at;
    u32 page = 0;
    if (!ParseUsittNumber(c, page, false)) return;
    if (page != 1) {
      ScreenPrintf("0043-W Page /%s/ out of range\n", pageAt);
      ScreenPrintf("0231-W Patch page /%s/ skipped\n", pageAt);
      return;
    }
    while (*c.at != 0) {
      u32 channel = 0;
      u32 dimmer = 0;
      u8 level = 0;
      if (!ParseUsittChannel(c, channel, true) || !ParseUsittDimmer(c, dimmer) ||
          !ParseUsittLevel(c, level)) {
        return;
      }
      const u32 output = dimmer - 1;
      if (channel == 0) {
        SetPatchField(output, kPatchUnpatched, kPatchFieldTarget);
        continue;
      }
      SetPatchField(output, static_cast<u16>(channel - 1), kPatchFieldTarget);
      SetPatchField(output, level, kPatchFieldProportion);
      SetPatchField(output, 1, kPatchFieldCurve);
    }
  }

  void Clear(const UsittCursor& c) {
    if (RestIs(c, "ALL")) {
      ClearShow(1);
    } else if (RestIs(c, "CUES")) {
      DeleteCues(0, 0);
    } else if (RestIs(c, "GROUPS")) {
      DeleteGroups(0, 0);
    } else if (RestIs(c, "PATCH")) {
      UnpatchRange(-1);
    }
  }

  void StorePending() {
    if (InCue()) StorePendingCue();
    if (state_ == ReaderState::kInGroup) StorePendingGroup();
  }

  void StorePendingCue() {
    const u16 number = pending_.number;
    if (CueExists(number)) DeleteCues(number, number);
    if (!zn::StoreCue(number, pending_.image, 0)) {
      ScreenPrintf("0021-W Cue memory exhausted\n");
      return;
    }
    const u32 cue = FindRecord(kCueTableOffset, kFindExact, number);
    if (cue == 0) return;
    if (pending_.text[0] != 0) {
      std::memcpy(g_Arena + cue + kCueTextField, pending_.text, kCueTextSize);
    }
    // Every time and option the stored cue keeps besides its timing byte: the reader
    // set the up time, the up delay and the jump; the rest are the show's defaults.
    for (u32 field : {kCueOutTimeField, kCueWaitField, kCueOutDelayField, kCueLoopField,
                      kCueCommandField, kCueCommandNumberField}) {
      Store16(cue + field, 0);
    }
    Store16(cue + kCueInTimeField, pending_.upTime);
    Store16(cue + kCueInDelayField, pending_.upDelay);
    Store16(cue + kCueJumpField, pending_.jump);
    const LevelListRef table = ListOfHandle(Load32(cue + kCuePartTableField));
    for (u32 at = 0; at + kCuePartSize <= table.bytes; at += kCuePartSize) {
      const u32 entry = table.offset + at;
      const u16 part = Load16(entry);
      if (part == kCuePartEnd) break;
      const PartTime t = part >= 1 && part <= kPartLimit ? pending_.parts[part] : PartTime{};
      Store16(entry + kCuePartTimeField, t.fade);
      Store16(entry + kCuePartDelayField, t.delay);
    }
  }

  void StorePendingGroup() {
    const u16 number = pending_.number;
    if (GroupExists(number)) DeleteGroups(number, number);
    if (!zn::StoreGroup(number, pending_.image, 0)) ScreenPrintf("0022-W Group memory exhausted\n");
  }

  std::FILE* file_;
  ReaderState state_ = ReaderState::kIdle;
  u32 part_ = 1;
  PendingObject pending_;
  u64 lastPump_ = 0;
  char raw_[kUsittRecordLimit + 1] = {};
  char record_[kUsittRecordLimit + 1] = {};
};

}  // namespace

int ParseUsittStream(std::FILE* file) {
  ScratchLevelImage image;
  if (!image) return 1;
  return UsittReader(file, image.offset()).Run();
}

int ImportUsittFile(const std::string& dosName) {
  if (RecordingMacro() != 0) {
    ShowMessage(kMsgRecordingCancelled);
    return 2;
  }
  if (!DriveReadyForReading(ShowBrowserSelection.drive)) return 2;
  std::string path;
  std::FILE* file = MapDosPath(dosName, path) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (file == nullptr) {
    ShowMessage(kMsgCannotOpen);
    return 2;
  }
  int result = 2;
  {
    // No click acts on the screen underneath while the show changes; a full show memory
    // is reported per object by the reader, not by the heap's own message.
    const MouseHooksAway hooks;
    AttachHeap(kHeapControlOffset, nullptr, false, kHeapAreaOffset, kHeapAreaEnd);
    result = ParseUsittStream(file) == 0 ? 1 : 2;
    AttachHeap(kHeapControlOffset, OnHeapFull, false, kHeapAreaOffset, kHeapAreaEnd);
    BuildUsedChannelList();
    LayoutChannelRows();
    const char* end = MessageText(kMsgDoneEnter);
    ScreenPrintf("\n%s", end != nullptr ? end : "");
    WaitEnter();
  }
  std::fclose(file);
  return result;
}

}  // namespace zn
