#include "storage/show_loader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/messages.h"
#include "core/modal.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/stores.h"
#include "core/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "library/library_services.h"
#include "network/console_net.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "screens/used_channels.h"
#include "setup/setup_services.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/show_sections.h"
#include "storage/storage_services.h"

namespace zn {

LoadSelectedItem LoadSelectedTable[kLoadSelectedRows];

namespace {

constexpr u32 kHeap = kHeapControlOffset;
constexpr u16 kMaxPageEntryKind = 12;
constexpr u16 kMaxCuePart = 9;
constexpr u8 kNoFixtureSlot = 255;
constexpr u32 kMaxSessionMembers = 10;
constexpr u32 kNetworkSettingOffset = 0x7a2;
constexpr u32 kDeviceOptionsWords = kDeviceOptionsSize / 2;
constexpr u16 kMasterKeyCode = 3;
constexpr u8 kTimeCodeInternal = 3;
constexpr u32 kSmSourceChangedOffset = kSmFadeActiveOffset;

// A span of the image.
struct Span {
  u32 at = 0;
  u32 size = 0;
};

// Palette families: the section tag, its table and the family bits of its PaletteId.
struct PaletteSection {
  u16 tag;
  u32 table;
  const char* name;
};
constexpr PaletteSection kPaletteSections[6] = {
    {kSectionPos, kPosPaletteTableOffset, "POS"},   {kSectionDim, kDimPaletteTableOffset, "DIM"},
    {kSectionCol, kColPaletteTableOffset, "COL"},   {kSectionGob, kGobPaletteTableOffset, "GOB"},
    {kSectionBeam, kBeamPaletteTableOffset, "BEAM"}, {kSectionXtra, kXtraPaletteTableOffset, "XTRA"}};

// The walk over one image. With `apply` false it only checks the structure; a walk that
// applies runs only over an image that checked clean, so its reads cannot fail.
class ShowWalk {
 public:
  ShowWalk(const u8* image, u32 size, int mode, bool apply)
      : img_(image), r_(image, size), mode_(mode), apply_(apply) {}

  int Run();

 private:
  // ---- reading ----
  bool Fail() {
    damaged_ = true;
    return false;
  }
  bool Tag(u16 tag) {
    const u16 t = r_.Read16();
    const u16 reserved = r_.Read16();
    if (!r_.Ok() || t != tag || reserved != 0) return Fail();
    return true;
  }
  // A text field: empty (u16 0) or n bytes and u16 0.
  Span Text(u32 n) {
    const u32 at = static_cast<u32>(r_.Position());
    if (r_.Read16() == 0) return {at, 0};
    r_.Seek(at);
    r_.Skip(n + 2);
    return {at, n};
  }
  Span LevelList(bool ranged) {
    const u32 at = static_cast<u32>(r_.Position());
    while (r_.Ok()) {
      const u16 index = r_.Read16();
      if (index == kListEnd) break;
      r_.Skip(ranged && (index & kListRunBit) != 0 ? 4 : 2);
    }
    return {at, static_cast<u32>(r_.Position()) - at};
  }
  // A ShapeList: u16 shapes, per shape u16 n targets, u16 layers and the layers.
  Span ShapeList() {
    const u32 at = static_cast<u32>(r_.Position());
    const u32 shapes = r_.Read16();
    for (u32 s = 0; s < shapes && r_.Ok(); ++s) {
      r_.Skip(2u * r_.Read16());
      r_.Skip(kShapeLayerSize * r_.Read16());
    }
    return {at, static_cast<u32>(r_.Position()) - at};
  }
  // Fixed-size steps through the one whose leading word is `end` (only the word itself).
  Span StepList(u32 stepSize, u16 end) {
    const u32 at = static_cast<u32>(r_.Position());
    while (r_.Ok() && r_.Read16() != end) r_.Skip(stepSize - 2);
    return {at, static_cast<u32>(r_.Position()) - at};
  }
  bool Ascending(u16 number, u16& last) {
    if (number == 0 || number == kEndMarkKey || number <= last) return Fail();
    last = number;
    return true;
  }

  // ---- storing ----
  // A new block holding the span's bytes; 0 when memory ran out (failed_ is set).
  BlockHandle Copy(Span s, u32 skip = 0) {
    const u32 n = s.size - skip;
    const BlockHandle h = HeapAlloc(kHeap, n);
    if (h == 0) {
      failed_ = true;
      return 0;
    }
    std::memcpy(g_Arena + BlockAddress(h), img_ + s.at + skip, n);
    return h;
  }
  void CopyText(u32 field, Span text, u32 n) {
    std::memset(g_Arena + field, 0, n);
    if (text.size != 0) std::memcpy(g_Arena + field, img_ + text.at, n);
  }
  static void FreeField(u32 field) {
    const BlockHandle h = Load32(field);
    if (h != 0) HeapFree(kHeap, h);
    Store32(field, 0);
  }
  // The record to fill: new in Load All; in Load Selected a taken record, new or (with
  // overwrite) an existing one whose lists are let go first. 0: skip it.
  u32 Target(u32 table, u16 number, int row, const u32* listFields, u32 listCount) {
    if (!apply_) return 0;
    if (mode_ == kLoadSelected) {
      const LoadSelectedItem& item = LoadSelectedTable[row];
      if (item.load == 0) return 0;
      if (row != kLoadFixtures && row != kLoadShapes && (number < item.from || number > item.to)) {
        return 0;
      }
      if (row == kLoadShapes && (number < item.from || number > item.to)) return 0;
      const u32 existing = FindRecord(table, kFindExact, number);
      if (existing != 0) {
        if (item.overwrite == 0) return 0;
        for (u32 i = 0; i < listCount; ++i) FreeField(existing + listFields[i]);
        return FindRecord(table, kFindExact, number);
      }
    } else if (mode_ != kLoadAll) {
      return 0;
    }
    const u32 record = InsertRecord(table, number);
    if (record == 0) failed_ = true;
    return record;
  }
  // Stores a handle into a field of a record looked up again (the heap moved).
  void SetList(u32 table, u16 number, u32 field, BlockHandle h) {
    const u32 record = FindRecord(table, kFindExact, number);
    if (record != 0) Store32(record + field, h);
  }
  bool Reserve(u32 table, u32 count) {
    if (!apply_ || mode_ != kLoadAll) return true;
    if (count > 0xFFFE || !ReserveTableRecords(table, static_cast<u16>(count))) {
      failed_ = true;
      return false;
    }
    while (CompactHeapOnce(kHeap)) {
    }
    return true;
  }

  // ---- sections ----
  bool Palettes(const PaletteSection& p);
  bool Shapes();
  bool Cues();
  bool Groups();
  bool Effects();
  bool Pages();
  bool PageEntries(u8* page);
  bool Macros();
  bool Patch();
  bool TimeCode();
  bool Fixtures();
  bool Devices();
  bool Midi();
  bool Curves();
  bool Session();
  bool Setup();
  bool UserPage();
  // A length-prefixed section's data span (after its u32).
  bool LengthSection(u16 tag, Span& data) {
    if (!Tag(tag)) return false;
    const u32 words = r_.Read32();
    data.at = static_cast<u32>(r_.Position());
    data.size = words * 2;
    if (!r_.Ok() || words > r_.Remaining() / 2) return Fail();
    r_.Skip(data.size);
    return true;
  }
  bool Takes(int row) const {
    return apply_ && (mode_ == kLoadAll || (mode_ == kLoadSelected && LoadSelectedTable[row].load != 0));
  }
  void Progress(int row, const char* what) {
    if (!apply_ || mode_ != kLoadSelected || LoadSelectedTable[row].load == 0) return;
    ScreenPrintf("Loading %s (overwrite:%s)...\n", what,
                 LoadSelectedTable[row].overwrite != 0 ? "YES" : "no");
  }
  void RangeProgress(int row, const char* what) {
    if (!apply_ || mode_ != kLoadSelected || LoadSelectedTable[row].load == 0) return;
    const LoadSelectedItem& item = LoadSelectedTable[row];
    ScreenPrintf("Loading %s %u-%u (overwrite:%s)...\n", what, item.from / 10u, item.to / 10u,
                 item.overwrite != 0 ? "YES" : "no");
  }

  const u8* img_;
  ByteReader r_;
  int mode_;
  bool apply_;
  bool damaged_ = false;
  bool failed_ = false;
  bool modelMatch_ = false;
  u32 fileChannels_ = 0;
  u32 fileFixtures_ = 0;
  u32 fileCrossfaders_ = 1;
};

bool ShowWalk::Palettes(const PaletteSection& p) {
  if (!Tag(p.tag)) return false;
  const bool dim = p.tag == kSectionDim;
  const u32 count = r_.Read16();
  if (!Reserve(p.table, count)) return false;
  Progress(kLoadFixtures, p.name);
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kPaletteTextSize);
    const Span channels = dim ? LevelList(true) : Span{};
    const Span attributes = LevelList(false);
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 fields[2] = {kPaletteChannelListField, kPaletteAttributeListField};
    const u32 record = Target(p.table, number, kLoadFixtures, fields, 2);
    if (failed_) return false;
    if (record == 0) continue;
    CopyText(record + kPaletteTextField, text, kPaletteTextSize);
    if (dim) SetList(p.table, number, kPaletteChannelListField, Copy(channels));
    if (!failed_) SetList(p.table, number, kPaletteAttributeListField, Copy(attributes));
    if (failed_) return false;
  }
  return true;
}

bool ShowWalk::Shapes() {
  if (!Tag(kSectionShapes)) return false;
  const u32 count = r_.Read16();
  Progress(kLoadShapes, "Shape");
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kPaletteTextSize);
    const u32 at = static_cast<u32>(r_.Position());
    const u32 layers = r_.Read16();
    r_.Skip(layers * kShapeLayerSize);
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    if (!apply_ || number < 1000) continue;
    if (mode_ == kLoadSelected) {
      const LoadSelectedItem& item = LoadSelectedTable[kLoadShapes];
      if (item.load == 0 || number < item.from || number > item.to) continue;
    } else if (mode_ != kLoadAll) {
      continue;
    }
    // The layer block must not lie in the heap: the image never does.
    std::vector<u8> block(img_ + at, img_ + at + 2 + layers * kShapeLayerSize);
    bool stored = false;
    if (FindRecord(kShapeTableOffset, kFindExact, number) == 0) {
      stored = AddShape(number, block.data());
    } else if (mode_ == kLoadSelected && LoadSelectedTable[kLoadShapes].overwrite != 0) {
      stored = ReplaceShapeLayers(number, block.data());
    } else {
      continue;
    }
    if (!stored) {
      failed_ = true;
      return false;
    }
    const u32 record = FindRecord(kShapeTableOffset, kFindExact, number);
    if (record != 0) CopyText(record + kShapeTextField, text, kShapeTextSize);
  }
  return true;
}

bool ShowWalk::Cues() {
  if (!Tag(kSectionCues)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kCueTableOffset, count)) return false;
  if (apply_ && mode_ == kLoadSelected && LoadSelectedTable[kLoadCues].load != 0) {
    const LoadSelectedItem& item = LoadSelectedTable[kLoadCues];
    ScreenPrintf("Loading Cue %u.%u-%u.%u (overwrite:%s)...\n", item.from / 10u, item.from % 10u,
                 item.to / 10u, item.to % 10u, item.overwrite != 0 ? "YES" : "no");
  }
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kCueTextSize);
    u16 fields[11];
    for (u16& f : fields) f = r_.Read16();
    const Span channels = LevelList(true);
    const Span attributes = LevelList(false);
    const Span shapes = ShapeList();
    struct Part {
      u16 number, word, time, delay;
      Span channels, attributes, shapes;
    };
    std::vector<Part> parts;
    u16 lastPart = 0;
    for (;;) {
      const u16 part = r_.Read16();
      if (!r_.Ok()) return Fail();
      if (part == kCuePartEnd) break;
      if (part > kMaxCuePart || (!parts.empty() && part <= lastPart)) return Fail();
      lastPart = part;
      Part p{part, r_.Read16(), r_.Read16(), r_.Read16(), {}, {}, {}};
      p.channels = LevelList(true);
      p.attributes = LevelList(false);
      p.shapes = ShapeList();
      parts.push_back(p);
    }
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 lists[4] = {kCueChannelListField, kCueAttributeListField, kCueShapeListField,
                          kCuePartTableField};
    u32 record = Target(kCueTableOffset, number, kLoadCues, lists, 3);
    if (failed_) return false;
    if (record == 0) continue;
    // An overwritten cue's part table and its lists go too.
    if (const BlockHandle table = Load32(record + kCuePartTableField); table != 0) {
      const LevelListRef ref = ListOfHandle(table);
      for (u32 at = 0; at + kCuePartSize <= ref.bytes; at += kCuePartSize) {
        const u32 part = ref.offset + at;
        if (Load16(part) == kCuePartEnd) break;
        for (u32 f : {kCuePartChannelListField, kCuePartAttributeListField, kCuePartShapeListField}) {
          FreeField(part + f);
        }
      }
      record = FindRecord(kCueTableOffset, kFindExact, number);
      FreeField(record + kCuePartTableField);
    }
    CopyText(record + kCueTextField, text, kCueTextSize);
    const u32 wordFields[5] = {kCueOutTimeField, kCueInTimeField, kCueWaitField, kCueOutDelayField,
                               kCueInDelayField};
    for (u32 f = 0; f < 5; ++f) Store16(record + wordFields[f], fields[f]);
    Store8(record + kCueTimingField,
           static_cast<u8>((fields[5] & ~kCueHasParts) | (parts.empty() ? 0 : kCueHasParts)));
    Store8(record + kCueShapeBaseField, static_cast<u8>(fields[6]));
    Store16(record + kCueJumpField, fields[7]);
    Store16(record + kCueLoopField, fields[8]);
    Store16(record + kCueCommandField, fields[9]);
    Store16(record + kCueCommandNumberField, fields[10]);
    SetList(kCueTableOffset, number, kCueChannelListField, Copy(channels));
    if (!failed_) SetList(kCueTableOffset, number, kCueAttributeListField, Copy(attributes));
    if (!failed_ && shapes.size > 2) SetList(kCueTableOffset, number, kCueShapeListField, Copy(shapes));
    if (failed_) return false;
    if (parts.empty()) continue;
    const BlockHandle table = HeapAlloc(kHeap, static_cast<u32>(parts.size()) * kCuePartSize + 2);
    if (table == 0) {
      failed_ = true;
      return false;
    }
    SetList(kCueTableOffset, number, kCuePartTableField, table);
    for (u32 k = 0; k < parts.size(); ++k) {
      const Part& p = parts[k];
      const auto partAt = [&] { return BlockAddress(table) + k * kCuePartSize; };
      Store16(partAt(), p.number);
      Store16(partAt() + kCuePartWordField, p.word);
      Store16(partAt() + kCuePartTimeField, p.time);
      Store16(partAt() + kCuePartDelayField, p.delay);
      const struct {
        Span span;
        u32 field;
        u32 empty;
      } lists2[3] = {{p.channels, kCuePartChannelListField, 2},
                     {p.attributes, kCuePartAttributeListField, 2},
                     {p.shapes, kCuePartShapeListField, 2}};
      for (const auto& l : lists2) {
        if (l.span.size <= l.empty) continue;
        const BlockHandle h = Copy(l.span);
        if (failed_) return false;
        Store32(partAt() + l.field, h);
      }
    }
    Store16(BlockAddress(table) + static_cast<u32>(parts.size()) * kCuePartSize, kCuePartEnd);
  }
  return true;
}

bool ShowWalk::Groups() {
  if (!Tag(kSectionGroups)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kGroupTableOffset, count)) return false;
  RangeProgress(kLoadGroups, "Group");
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kGroupTextSize);
    u16 fields[5];
    for (u16& f : fields) f = r_.Read16();
    const Span channels = LevelList(true);
    const Span attributes = LevelList(false);
    const Span shapes = ShapeList();
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 lists[3] = {kGroupChannelListField, kGroupAttributeListField, kGroupShapeListField};
    const u32 record = Target(kGroupTableOffset, number, kLoadGroups, lists, 3);
    if (failed_) return false;
    if (record == 0) continue;
    CopyText(record + kGroupTextField, text, kGroupTextSize);
    Store16(record + kGroupOutTimeField, fields[0]);
    Store16(record + kGroupInTimeField, fields[1]);
    Store16(record + kGroupWaitField, fields[2]);
    Store8(record + kGroupTimingField, static_cast<u8>(fields[3]));
    Store8(record + kGroupShapeBaseField, static_cast<u8>(fields[4]));
    SetList(kGroupTableOffset, number, kGroupChannelListField, Copy(channels));
    if (!failed_) SetList(kGroupTableOffset, number, kGroupAttributeListField, Copy(attributes));
    if (!failed_ && shapes.size > 2) SetList(kGroupTableOffset, number, kGroupShapeListField, Copy(shapes));
    if (failed_) return false;
  }
  return true;
}

bool ShowWalk::Effects() {
  if (!Tag(kSectionEffects)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kEffectTableOffset, count)) return false;
  RangeProgress(kLoadEffects, "Effect");
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kEffectTextSize);
    u16 fields[6];
    for (u16& f : fields) f = r_.Read16();
    const Span steps = StepList(2, kEffectStepsEnd);
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 lists[1] = {kEffectStepsField};
    const u32 record = Target(kEffectTableOffset, number, kLoadEffects, lists, 1);
    if (failed_) return false;
    if (record == 0) continue;
    // The steps that name what this console holds.
    const u16 kind = fields[0] & kEffectItemKindMask;
    const bool dropChannels = mode_ == kLoadSelected || fileChannels_ > ChannelCount();
    std::vector<u16> kept;
    for (u32 at = steps.at; at + 2 < steps.at + steps.size; at += 2) {
      const u16 item = LoadLE16(img_ + at);
      if (kind == kEffectOnChannels && dropChannels && item > ChannelCount()) continue;
      if (mode_ == kLoadSelected && kind == kEffectOnCues && !CueExists(item)) continue;
      if (mode_ == kLoadSelected && kind == kEffectOnGroups && !GroupExists(item)) continue;
      kept.push_back(item);
    }
    if (kept.empty() && mode_ == kLoadSelected) {
      DeleteEffects(number, number);
      continue;
    }
    const BlockHandle h = HeapAlloc(kHeap, static_cast<u32>(kept.size()) * 2 + 2);
    if (h == 0) {
      failed_ = true;
      return false;
    }
    for (u32 k = 0; k < kept.size(); ++k) Store16(BlockAddress(h) + 2 * k, kept[k]);
    Store16(BlockAddress(h) + 2 * static_cast<u32>(kept.size()), kEffectStepsEnd);
    const u32 rec = FindRecord(kEffectTableOffset, kFindExact, number);
    CopyText(rec + kEffectTextField, text, kEffectTextSize);
    const u32 wordFields[5] = {kEffectModeField, kEffectStepTimeField, kEffectTimeField,
                               kEffectInOutTimeField, kEffectCueField};
    for (u32 f = 0; f < 5; ++f) Store16(rec + wordFields[f], fields[f]);
    Store16(rec + kEffectStepCountField, static_cast<u16>(kept.size()));
    Store32(rec + kEffectStepsField, h);
    if (kept.size() != fields[5]) UpdateEffectTime(rec);
  }
  return true;
}

// Reads the masks, the present entries and the crossfader entries into a page image
// (kPageSize bytes, cleared by the caller): entries of masters this console lacks and of
// crossfaders beyond its own and the file's count are read and dropped.
bool ShowWalk::PageEntries(u8* page) {
  u16 masks[3];
  for (u16& m : masks) m = r_.Read16();
  for (u32 m = 0; m < kPageMasterEntries; ++m) {
    if ((masks[m / 16] & (1u << (15 - m % 16))) == 0) continue;
    u8 entry[kPageEntrySize];
    if (!r_.ReadBytes(entry, kPageEntrySize)) return Fail();
    if (LoadLE16(entry) > kMaxPageEntryKind) return Fail();
    if (m < MasterCount()) std::memcpy(page + PageMasterEntry(m), entry, kPageEntrySize);
  }
  for (u32 x = 0; x < kPageCrossfaderEntries; ++x) {
    u8 entry[kPageEntrySize];
    if (!r_.ReadBytes(entry, kPageEntrySize)) return Fail();
    if (x < g_CrossfaderCount && x < fileCrossfaders_) {
      std::memcpy(page + PageCrossfaderEntry(x), entry, kPageEntrySize);
    }
  }
  return r_.Ok();
}

// Clears the entries that name what this console does not hold (kind set to 0).
void ClearMissingPageEntries(u8* page, bool selected) {
  for (u32 m = 0; m < kPageMasterEntries; ++m) {
    u8* e = page + PageMasterEntry(m);
    const u16 kind = LoadLE16(e + kPageEntryKindField);
    const u16 number = LoadLE16(e + kPageEntryNumberField);
    bool missing = false;
    if (kind == 1) {
      missing = number / 10u > ChannelCount();
    } else if (selected) {
      if (kind == 2 || kind == 4 || kind == 6) missing = !GroupExists(number);
      if (kind == 3 || kind == 5 || kind == 7) missing = !CueExists(number);
      if (kind == 8 || kind == 9) missing = !EffectExists(number);
      if (kind == 10) missing = !CueExists(number) || !CueExists(LoadLE16(e + kPageEntryLastField));
    }
    if (missing) StoreLE16(e + kPageEntryKindField, 0);
  }
  if (!selected) return;
  for (u32 x = 0; x < kPageCrossfaderEntries; ++x) {
    u8* e = page + PageCrossfaderEntry(x);
    for (u32 f : {kPageEntryOutCueField, kPageEntryInCueField}) {
      if (LoadLE16(e + f) != 0 && !CueExists(LoadLE16(e + f))) StoreLE16(e + f, 0);
    }
  }
}

bool ShowWalk::Pages() {
  if (!Tag(kSectionPages)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kPageTableOffset, count)) return false;
  RangeProgress(kLoadPages, "Page");
  u16 last = 0;
  u8 page[kPageSize];
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kPageTextSize);
    std::memset(page, 0, kPageSize);
    if (!PageEntries(page) || !Ascending(number, last)) return Fail();
    const u32 record = Target(kPageTableOffset, number, kLoadPages, nullptr, 0);
    if (failed_) return false;
    if (record == 0) continue;
    ClearMissingPageEntries(page, mode_ == kLoadSelected);
    std::memcpy(g_Arena + record + kPageMastersField, page + kPageMastersField,
                kPageSize - kPageMastersField);
    CopyText(record + kPageTextField, text, kPageTextSize);
  }
  // The live master assignment.
  std::memset(page, 0, kPageSize);
  if (!PageEntries(page)) return false;
  // SEAM: least body until the master assignment operations are built: the masters keep
  // the assignment the load's reset gave them.
  return true;
}

bool ShowWalk::Macros() {
  if (!Tag(kSectionMacros)) return false;
  const u32 count = r_.Read16();
  const bool take = modelMatch_;
  if (take && !Reserve(kMacroTableOffset, count)) return false;
  if (take) RangeProgress(kLoadMacros, "Macro");
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kMacroTextSize);
    const u16 flags = r_.Read16();
    const Span steps = StepList(kMacroStepSize, kMacroStepsEnd);
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    if (!take) continue;
    const u32 lists[1] = {kMacroStepsField};
    const u32 record = Target(kMacroTableOffset, number, kLoadMacros, lists, 1);
    if (failed_) return false;
    if (record == 0) continue;
    std::vector<u8> kept;
    for (u32 at = steps.at; at + kMacroStepSize <= steps.at + steps.size; at += kMacroStepSize) {
      const u16 code = LoadLE16(img_ + at);
      if (((code >> 8) & 0x0F) == kMasterKeyCode && (code & 0xFF) >= MasterCount()) continue;
      kept.insert(kept.end(), img_ + at, img_ + at + kMacroStepSize);
    }
    kept.push_back(0xFF);
    kept.push_back(0xFF);
    const BlockHandle list = HeapAlloc(kHeap, static_cast<u32>(kept.size()));
    if (list == 0) {
      failed_ = true;
      return false;
    }
    std::memcpy(g_Arena + BlockAddress(list), kept.data(), kept.size());
    const u32 rec = FindRecord(kMacroTableOffset, kFindExact, number);
    CopyText(rec + kMacroTextField, text, kMacroTextSize);
    Store16(rec + kMacroFlagsField, static_cast<u16>(flags & ~kMacroRunningFlag));
    Store32(rec + kMacroStepsField, list);
  }
  return true;
}

bool ShowWalk::Patch() {
  if (!Tag(kSectionPatch)) return false;
  const bool channels = Takes(kLoadChannelsPatch);
  const bool fixtures = Takes(kLoadFixtures);
  if (apply_ && mode_ == kLoadAll) UnpatchRange(-1);
  if (mode_ == kLoadSelected) Progress(kLoadChannelsPatch, "Channels Patch");
  const u32 consoleChannels = ChannelCount();
  for (;;) {
    const u16 output = r_.Read16();
    if (!r_.Ok()) return Fail();
    if (output == kPatchEnd) break;
    const u16 target = r_.Read16();
    const u16 bytes = r_.Read16();
    if (!r_.Ok()) return Fail();
    if ((bytes >> 8) > 7) return Fail();  // a curve the console does not have
    if (!apply_ || output >= kPatchEntryCount) continue;
    u16 mapped = kPatchUnpatched;
    bool isChannel = false;
    if (target < fileChannels_) {
      if (!channels || target >= consoleChannels) continue;
      mapped = target;
      isChannel = true;
    } else if (target < kPatchUnpatched) {
      const u32 offset = target - fileChannels_;
      if (!fixtures || offset >= fileFixtures_ * kFixtureRowSize) continue;
      if (consoleChannels + offset >= kPatchUnpatched) continue;
      mapped = static_cast<u16>(consoleChannels + offset);
    } else {
      continue;
    }
    const u32 entry = PatchEntryOffset(output);
    if (mode_ == kLoadSelected) {
      const int row = isChannel ? kLoadChannelsPatch : kLoadFixtures;
      if (LoadSelectedTable[row].overwrite == 0 && Load16(entry + kPatchTargetField) != kPatchUnpatched) {
        continue;
      }
      const u16 old = Load16(entry + kPatchTargetField);
      if (old >= consoleChannels && old < kPatchUnpatched) UnpatchFixtureAt(old);
    }
    Store16(entry + kPatchTargetField, mapped);
    Store8(entry + kPatchProportionField, static_cast<u8>(bytes & 0xFF));
    Store8(entry + kPatchCurveField, static_cast<u8>(bytes >> 8));
  }
  if (apply_) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  return true;
}

bool ShowWalk::TimeCode() {
  if (!Tag(kSectionTimeCode)) return false;
  const u16 enabled = r_.Read16();
  const u16 source = r_.Read16();
  const u32 offset = r_.Read32();
  const u32 start = r_.Read32();
  const u32 end = r_.Read32();
  const u32 at = static_cast<u32>(r_.Position());
  while (r_.Ok() && r_.Read32() != kTimeCodeEventsEnd) r_.Skip(4);
  if (!r_.Ok() || source > kTimeCodeInternal) return Fail();
  if (!Takes(kLoadTimeCode)) return true;
  Progress(kLoadTimeCode, "Time Code");
  const u32 size = static_cast<u32>(r_.Position()) - at;
  std::vector<u8> events;
  for (u32 e = at; e + 8 <= at + size; e += 8) {
    const u8 target = img_[e + 4];
    bool keep = true;
    if (mode_ == kLoadSelected) {
      if (target <= 1) keep = CueExists(LoadLE16(img_ + e + 6));
      if (target == 2) keep = MacroExists(LoadLE16(img_ + e + 6));
    }
    if (keep) events.insert(events.end(), img_ + e, img_ + e + 8);
  }
  for (int k = 0; k < 4; ++k) events.push_back(0xFF);
  const BlockHandle list = HeapAlloc(kHeap, static_cast<u32>(events.size()));
  if (list == 0) {
    failed_ = true;
    return false;
  }
  std::memcpy(g_Arena + BlockAddress(list), events.data(), events.size());
  const u32 state = kTimeCodeStateOffset;
  FreeField(state + kTimeCodeEventListField);
  Store32(state + kTimeCodeEventListField, list);
  // The source follows the enabled flag, and the internal player switches time code off.
  Store8(state + kTimeCodeEnabledField, static_cast<u8>(enabled != 0 ? 1 : 0));
  Store8(state + kTimeCodeSourceField, static_cast<u8>(source));
  if (source == kTimeCodeInternal) Store8(state + kTimeCodeEnabledField, 0);
  Store32(state + kTimeCodeOffsetField, offset);
  Store32(state + kTimeCodeStartField, start);
  Store32(state + kTimeCodeEndField, end);
  return true;
}

bool ShowWalk::Fixtures() {
  Span data;
  if (!LengthSection(kSectionFixtures, data)) return false;
  if (fileFixtures_ > kFixtureCount) return Fail();
  ByteReader f(img_ + data.at, data.size);
  const u32 patchAt = data.at;
  f.Skip(fileFixtures_ * kFixturePatchEntrySize);
  const u32 words = f.Read16();
  const u32 rowsAt = data.at + static_cast<u32>(f.Position());
  f.Skip(static_cast<std::size_t>(fileFixtures_) * words * 2);
  if (!f.Ok()) return Fail();
  for (u32 i = 0; i < fileFixtures_; ++i) {
    const u8 slot = img_[patchAt + i * kFixturePatchEntrySize];
    if (slot >= kFixtureTypeSlots && slot != kNoFixtureSlot) return Fail();
  }
  const u32 typesAt = data.at + static_cast<u32>(f.Position());
  const u32 typesSize = data.size - static_cast<u32>(f.Position());
  if (!apply_ || mode_ != kLoadFixturesPass) return true;
  // A type section the cache refuses leaves the fixtures as they were.
  std::vector<u8> saved(g_Arena + kFixturePatchOffset, g_Arena + kFixtureRowsOffset + kFixtureCount * kFixtureRowSize);
  ClearFixturePatch();
  std::memcpy(g_Arena + kFixturePatchOffset, img_ + patchAt, fileFixtures_ * kFixturePatchEntrySize);
  const u32 copied = words < 64 ? words : 64;
  for (u32 i = 0; i < fileFixtures_; ++i) {
    const u32 row = kFixtureRowsOffset + i * kFixtureRowSize;
    std::memset(g_Arena + row, 0, kFixtureRowSize);
    std::memcpy(g_Arena + row, img_ + rowsAt + i * words * 2, copied * 2);
  }
  if (InitFixtureTypeCache(3, img_ + typesAt, typesSize) != kFixtureCacheOk) {
    std::memcpy(g_Arena + kFixturePatchOffset, saved.data(), saved.size());
    CountPatchedFixtures(false);
    return Fail();
  }
  return true;
}

bool ShowWalk::Devices() {
  Span data;
  if (!LengthSection(kSectionDevices, data)) return false;
  ByteReader d(img_ + data.at, data.size);
  const u32 words = d.Read16();
  const u32 wordsAt = data.at + 2;
  d.Skip(words * 2u);
  if (!d.Ok()) return Fail();
  if (!Takes(kLoadSetup)) return true;
  // Only the words the file holds, and never beyond the device options.
  const u32 copied = words < kDeviceOptionsWords ? words : kDeviceOptionsWords;
  std::memcpy(g_Arena + kDeviceOptionsOffset, img_ + wordsAt, copied * 2);
  const u32 slotsAt = data.at + static_cast<u32>(d.Position());
  if (!InitDeviceSlots(3, img_ + slotsAt, data.size - (slotsAt - data.at))) return Fail();
  return true;
}

bool ShowWalk::Midi() {
  Span data;
  if (!LengthSection(kSectionMidi, data)) return false;
  if (data.size < 6) return Fail();
  if (!Takes(kLoadMidi)) return true;
  if (mode_ == kLoadSelected) ScreenPrintf("Loading Midi...\n");
  Store8(kSettingMidiOn, img_[data.at]);
  Store8(kSettingMidiDirection, img_[data.at + 2]);
  Store8(kSettingMidiChannel, img_[data.at + 4]);
  if (modelMatch_ && data.size >= 6 + kMidiPatchSize) {
    std::memcpy(g_Arena + kMidiPatchOffset, img_ + data.at + 6, kMidiPatchSize);
  }
  ResetMidiPatch(0);
  return true;
}

bool ShowWalk::Curves() {
  Span data;
  if (!LengthSection(kSectionCurves, data)) return false;
  if (data.size < kUserCurvesSize + 2) return Fail();
  if (!Takes(kLoadCurves)) return true;
  if (mode_ == kLoadSelected) ScreenPrintf("Loading Curves...\n");
  for (int curve = 6; curve <= 8; ++curve) {
    u8* table = GetCurveTable(curve);
    if (table != nullptr) std::memcpy(table, img_ + data.at + (curve - 6) * 256, 256);
  }
  std::memcpy(g_Arena + kUserCurvesOffset, img_ + data.at, kUserCurvesSize);
  Store16(kPatchModeOffset, LoadLE16(img_ + data.at + kUserCurvesSize));
  return true;
}

bool ShowWalk::Session() {
  Span data;
  if (!LengthSection(kSectionSession, data)) return false;
  if (data.size == 0) return true;
  ByteReader s(img_ + data.at, data.size);
  const u8 netMode = static_cast<u8>(s.Read16());
  const u8 netNumber = static_cast<u8>(s.Read16());
  const u32 members = s.Read16();
  const u32 membersAt = data.at + 6;
  s.Skip(members * kNetworkConsoleSize);
  const u32 setting = s.Read32();
  if (!s.Ok() || members > kMaxSessionMembers) return Fail();
  if (!Takes(kLoadSetup) || members == 0) return true;
  // Taken only when this console is one of the session's members.
  u8 saved[kNetworkConsoleSlots * kNetworkConsoleSize + 2];
  std::memcpy(saved, g_Arena + kNetworkConsoleCountOffset, sizeof saved);
  const auto put = [&] {
    Store8(kNetworkConsoleCountOffset, static_cast<u8>(members));
    std::memcpy(g_Arena + kNetworkConsolesOffset, img_ + membersAt, members * kNetworkConsoleSize);
  };
  put();
  const bool member = OwnMember() != kNoIndex;
  std::memcpy(g_Arena + kNetworkConsoleCountOffset, saved, sizeof saved);
  if (!member) return true;
  ReopenNetwork(0);
  Store8(kNetModeOffset, netMode);
  Store8(kNetModeOffset + 1, netNumber);
  put();
  Store32(kNetworkSettingOffset, setting);
  ReopenNetwork(1);
  return true;
}

bool ShowWalk::Setup() {
  if (!Tag(kSectionSetup)) return false;
  const u32 at = static_cast<u32>(r_.Position());
  u32 size = 0;
  for (const SetupField& f : kSetupFields) size += SetupFieldBytes(f);
  if (!r_.Skip(size)) return Fail();
  if (!Takes(kLoadSetup)) return true;
  if (mode_ == kLoadSelected) ScreenPrintf("Loading Setup...\n");
  const u8 language = Language();
  u32 pos = at;
  for (const SetupField& f : kSetupFields) {
    const u8* v = img_ + pos;
    pos += SetupFieldBytes(f);
    switch (f.kind) {
      case kSetupWord: {
        u16 w = LoadLE16(v);
        if (f.offset == kSettingChannelsUnderGm && (w == fileChannels_ || w > ChannelCount())) {
          w = static_cast<u16>(ChannelCount());
        }
        const bool binding = f.offset >= kSettingExt1Binding && f.offset <= kSettingExt3SecondBinding;
        const u8 high = static_cast<u8>(w >> 8);
        if (binding && (high == 3 || high == 4) && (w & 0xFF) >= MasterCount()) w = 0;
        Store16(f.offset, w);
        break;
      }
      case kSetupByte:
        Store8(f.offset, v[0]);
        break;
      case kSetupLong:
        Store32(f.offset, LoadLE32(v));
        break;
      case kSetupRaw:
        std::memcpy(g_Arena + f.offset, v, f.size);
        break;
      case kSetupConstant:
        break;
    }
  }
  if (Load8(kSettingDmxInMode) == 0 && Load16(kSettingDmxInPermitted) > ChannelCount()) {
    Store16(kSettingDmxInPermitted, static_cast<u16>(ChannelCount()));
  }
  Store8(kSmSourceChangedOffset, 1);
  // A language whose message file cannot be read keeps the console's own: a show file
  // must never end the program.
  if (TryLoadMessageFile() != MessageLoadResult::kLoaded) {
    Store8(kSettingLanguage, language);
    TryLoadMessageFile();
  }
  return true;
}

bool ShowWalk::UserPage() {
  if (!Tag(kSectionUserPage)) return false;
  const u32 at = static_cast<u32>(r_.Position());
  if (!r_.Skip(kUserPageSize)) return Fail();
  if (Takes(kLoadSetup)) std::memcpy(g_Arena + kUserPageOffset, img_ + at, kUserPageSize);
  return true;
}

int ShowWalk::Run() {
  if (!r_.Seek(kShowHeaderSize)) return kParseDamaged;
  fileChannels_ = LoadLE16(img_ + kShowChannelCountField);
  fileFixtures_ = LoadLE16(img_ + kShowFixtureCountField);
  if (fileFixtures_ > kFixtureCount) return kParseDamaged;
  fileCrossfaders_ = std::memcmp(img_ + kShowModelField, "KORVO_VELA", 10) == 0 ? 2 : 1;
  modelMatch_ = std::memcmp(img_ + kShowModelField, kShowModel, kShowModelSize) == 0;
  u8 title[kShowTitleSize];
  std::memcpy(title, g_Arena + kShowTitleOffset, kShowTitleSize);
  if (apply_) {
    if (mode_ == kLoadAll) ClearShow(0);
    if (mode_ == kLoadSelected) ClearScreenPrintf("Load Selected\n\n");
    std::memcpy(g_Arena + kShowTitleOffset, img_ + kShowTitleField, kShowTitleSize);
  }
  bool ok = true;
  for (const PaletteSection& p : kPaletteSections) ok = ok && Palettes(p);
  ok = ok && Shapes() && Cues() && Groups() && Effects() && Pages() && Macros() && Patch() &&
       TimeCode() && Fixtures() && Devices() && Midi() && Curves() && Session() && Setup() &&
       UserPage();
  if (ok && r_.Read16() != kSectionBodyEnd) ok = Fail();
  if (damaged_ || (!ok && !failed_)) {
    // Only the fixtures pass can find damage the check did not (a type record the cache
    // refuses); it leaves the show as it was, its title too.
    std::memcpy(g_Arena + kShowTitleOffset, title, kShowTitleSize);
    return kParseDamaged;
  }
  if (failed_) return kParseStoreFailed;
  if (!apply_) return kParseLoaded;
  if (mode_ == kLoadAll) {
    ResetMasters(0);
    InitCrossfaders(0);
    Store8(kShowModifiedOffset, 0);
  }
  if (mode_ == kLoadSelected) {
    ScreenPrintf("\n%s", MessageText(kMsgLoadSelectedEnd) != nullptr
                             ? MessageText(kMsgLoadSelectedEnd)
                             : "");
    WaitEnter();
  }
  return kParseLoaded;
}

u32 VersionValue(const u8* image) {
  const u8* v = image + kShowVersionTextField;
  if (v[1] != '.') return 0;
  for (int i : {0, 2, 3}) {
    if (v[i] < '0' || v[i] > '9') return 0;
  }
  return (v[0] - '0') * 100u + (v[2] - '0') * 10u + (v[3] - '0');
}

}  // namespace

void ClearShow(int mode) {
  AttachHeap(kHeapControlOffset, mode == 1 ? nullptr : OnHeapFull, true, kHeapAreaOffset,
             kHeapAreaEnd);
  InitPalettes();
  InitShapes();
  InitCues(0);
  InitGroups(0);
  InitEffects();
  InitPages();
  InitMacros(0);
  InitConsoleState(0);
  if (mode == 1) {
    UnpatchRange(-1);
  } else {
    InitPatch(-1, -1, 0);
  }
  if (mode == 2) {
    InitFixtureTypeCache(0);
    InitDeviceSlots(0, nullptr);
  }
  ResetShapeRows();
  ResetMasters(0);
  InitCrossfaders(0);
  InitTimeCode();
  ClearScratchMemories();
  InitEditor();
  Store8(kShowModifiedOffset, 0);
}

int ParseShowImage(const u8* image, u32 size, int mode) {
  if (image == nullptr || size < kShowHeaderSize) return kParseDamaged;
  // The whole image is checked before anything of the show changes.
  const int checked = ShowWalk(image, size, mode, false).Run();
  if (checked != kParseLoaded) return checked;
  return ShowWalk(image, size, mode, true).Run();
}

int LoadShowFile(const std::string& dosName, int mode) {
  std::string path;
  if (!MapDosPath(dosName, path)) {
    ShowMessage(kMsgCannotOpen);
    return 2;
  }
  std::vector<u8> file;
  if (!FileExists(path)) {
    ShowMessage(kMsgCannotOpen);
    return 2;
  }
  if (!ReadWholeFile(path, file, kMaxShowFileSize) || file.size() < kShowHeaderSize + 12) {
    ShowMessage(kMsgDamagedFile);
    return 2;
  }
  const u32 version = VersionValue(file.data());
  if (version > 334) {
    ShowMessage(kMsgNewerVersion);
    return 2;
  }
  // SEAM: least body until the older show versions are converted: they are refused as
  // damaged.
  if (version < 330) {
    ShowMessage(kMsgDamagedFile);
    return 2;
  }
  // The file at the buffer's start, its header copied behind it and the body unpacked
  // right behind the copy.
  const u32 fileSize = static_cast<u32>(file.size());
  std::memcpy(ShowFileBuffer, file.data(), fileSize);
  const u32 imageAt = (fileSize + 1) & ~1u;
  std::memcpy(ShowFileBuffer + imageAt, ShowFileBuffer, kShowHeaderSize);
  const u32 bodyAt = imageAt + kShowHeaderSize;
  if (!UnpackBlock(ShowFileBuffer + kShowHeaderSize, fileSize - kShowHeaderSize,
                   ShowFileBuffer + bodyAt, kShowFileBufferSize - bodyAt)) {
    ShowMessage(kMsgDamagedFile);
    return 2;
  }
  const u8* image = ShowFileBuffer + imageAt;
  const u32 imageSize = kShowHeaderSize + BlockCodecHeader.unpackedSize;
  if (ShowWalk(image, imageSize, mode, false).Run() != kParseLoaded) {
    ShowMessage(kMsgDamagedFile);
    return 2;
  }
  int result = kParseLoaded;
  const bool fixtures = mode == kLoadAll || LoadSelectedTable[kLoadFixtures].load != 0;
  if (fixtures) {
    LoadSelectedItem saved[kLoadSelectedRows];
    std::copy(std::begin(LoadSelectedTable), std::end(LoadSelectedTable), saved);
    if (mode == kLoadAll) {
      for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
    }
    result = ShowWalk(image, imageSize, kLoadFixturesPass, true).Run();
    std::copy(std::begin(saved), std::end(saved), LoadSelectedTable);
  }
  if (result == kParseLoaded) result = ShowWalk(image, imageSize, mode, true).Run();
  if (fixtures && result == kParseLoaded) InitFixtureTypeCache(4);
  BuildUsedChannelList();
  LayoutChannelRows();
  if (result == kParseDamaged) {
    ShowMessage(kMsgDamagedFile);
    return 2;
  }
  return result == kParseLoaded ? 1 : 2;
}

}  // namespace zn
