// The walk over a show image that the show loader runs (show_loader.h): once to check the
// image's structure and, when it checked clean, once more to apply it. The objects'
// sections are read in show_loader.cpp, the patch, library and settings sections in
// show_walk_settings.cpp.
#pragma once

#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/heap.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "storage/show_loader.h"
#include "storage/show_sections.h"
#include "storage/show_versions.h"
#include "ui/text_screen.h"

namespace zn::show_walk {


inline constexpr u32 kHeap = kHeapControlOffset;
inline constexpr u16 kMaxPageEntryKind = 12;
inline constexpr u16 kMaxCuePart = 9;
inline constexpr u8 kNoFixtureSlot = 255;
inline constexpr u32 kMaxSessionMembers = 10;
inline constexpr u32 kNetworkSettingOffset = 0x7a2;
// The port bytes and the device modified flags; the playback options behind them in the
// same row are the masters' own.
inline constexpr u32 kDeviceOptionsWords = 4;
inline constexpr u16 kMasterKeyCode = 3;
inline constexpr u32 kSmSourceChangedOffset = kSmFadeActiveOffset;
inline constexpr u32 kOldShapeRecordSize = 14;
inline constexpr u16 kOldRunBit = 0x8000;
inline constexpr u16 kSectionOldTimeCode = 0xC10;
inline constexpr u32 kEventWeekdaysByte = 4;
inline constexpr u32 kEventTargetByte = 5;
inline constexpr u8 kEveryWeekday = 0x7F;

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
inline constexpr PaletteSection kPaletteSections[6] = {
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
  // A level list; ranged lists of files before 3.03 mark their runs with bit 15.
  Span LevelList(bool ranged) {
    const u32 at = static_cast<u32>(r_.Position());
    const u16 runBit = ranged ? runBit_ : 0;
    while (r_.Ok()) {
      const u16 index = r_.Read16();
      if (index == kListEnd) break;
      r_.Skip((index & runBit) != 0 ? 4 : 2);
    }
    return {at, static_cast<u32>(r_.Position()) - at};
  }
  // A channel list of a cue, a part or a group; files before 2.00 follow it with a second
  // ranged list that nothing takes.
  Span ChannelList() {
    const Span list = LevelList(true);
    if (version_.Before("2.00")) LevelList(true);
    return list;
  }
  // The shape data of a cue, a part or a group: a ShapeList, u16 shapes, per shape u16 n
  // targets, the targets, u16 layers and the layers. Files before 2.40 hold an older block
  // of 14-byte records ended by the word 0xFFFF instead, which is stepped over (the span
  // is then empty).
  Span ShapeList() {
    const u32 at = static_cast<u32>(r_.Position());
    if (version_.Before("2.40")) {
      StepList(kOldShapeRecordSize, kListEnd);
      return {at, 0};
    }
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
  // A new block holding the bytes; 0 when memory ran out (failed_ is set).
  BlockHandle Store(const u8* data, u32 n) {
    const BlockHandle h = HeapAlloc(kHeap, n);
    if (h == 0) {
      failed_ = true;
      return 0;
    }
    std::memcpy(g_Arena + BlockAddress(h), data, n);
    return h;
  }
  BlockHandle Copy(Span s) { return Store(img_ + s.at, s.size); }
  // A channel list as the console keeps it: the run marks of older files rewritten.
  BlockHandle CopyChannels(Span s);
  // An attribute list as the console keeps it: intensity values of files before 2.80 moved
  // to the 16-bit scale; with `paletteRefs` the references to palettes the show lacks
  // dropped (their cells cleared).
  BlockHandle CopyAttributes(Span s, bool paletteRefs);
  // The ShapeList of the file filtered to the channels and fixtures of this console, its
  // layers converted for older files; 0 (and no failure) when no shape is left.
  BlockHandle CopyShapeList(Span s);
  BlockHandle CopyTypeAttributesPerFixture(Span s);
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

  // The live master assignment of the file, applied once the whole show is in.
  void AssignLiveMasters();

  const u8* img_;
  ByteReader r_;
  int mode_;
  bool apply_;
  bool damaged_ = false;
  bool failed_ = false;
  bool modelMatch_ = false;
  ShowVersion version_;
  u16 runBit_ = kListRunBit;
  u32 fileChannels_ = 0;
  u32 fixtureBase_ = 0;
  u32 fileFixtures_ = 0;
  u32 fileCrossfaders_ = 1;
  bool haveLive_ = false;
  u8 live_[kPageSize] = {};
  std::vector<u8> work_;
};

}  // namespace zn::show_walk
