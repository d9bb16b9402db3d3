/*
 * Reads an unpacked show image and puts its contents into the console's tables, for a full load, a
 * selected load or the fixtures alone. A ShowWalk goes through the image once from front to back;
 * the same code serves as a dry check or as the real load, depending on its apply flag, so each
 * section method has to consume its bytes exactly even when it stores nothing. LoadShowFile
 * unpacks the file, runs the check, then a pass for the fixtures, then the pass for the requested
 * mode. Lists are translated from older formats on the way, according to the version in the
 * header. Damage in the data and a failed store are tracked apart, because the first should be
 * found before the show is touched.
 */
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
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/stores.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "engine/used_channels.h"
#include "library/library_services.h"
#include "network/console_net.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "setup/midi_patch.h"
#include "setup/setup_services.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/show_sections.h"
#include "storage/show_versions.h"
#include "storage/show_walk.h"
#include "storage/storage_services.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

// Indexed by the load kinds such as kLoadCues and kLoadShapes. A row says whether its kind is
// taken in a selected load, for which number range, both ends included, and whether existing
// objects are overwritten.
LoadSelectedItem LoadSelectedTable[kLoadSelectedRows];

void ResetLoadSelectedTable() {
  for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
}

namespace show_walk {

// Low byte first, the order in which LoadLE16 reads the image, so converted lists have the same
// byte layout as copied ones.
void AppendWord(std::vector<u8>& out, u16 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

// A file whose run bit is already the current one is copied unchanged. For an older file the list
// is rebuilt in work_, leaving the image as it was for the passes that follow.
BlockHandle ShowWalk::CopyChannels(Span s) {
  if (runBit_ == kListRunBit) return Copy(s);
  work_.assign(img_ + s.at, img_ + s.at + s.size);
  for (u32 at = 0; at + 2 <= s.size;) {
    const u16 index = LoadLE16(&work_[at]);
    if (index == kListEnd) break;
    if ((index & kOldRunBit) != 0) {
      // Keeps only the index bits and sets the current run bit in place of the old one. The entry
      // keeps its length, so the list is stored at its original size.
      StoreLE16(&work_[at], static_cast<u16>((index & kRangedIndexMask) | kListRunBit));
      // A run is three words; stepping by four here would take its last word for the next index.
      at += 6;
    } else {
      at += 4;
    }
  }
  return Store(work_.data(), s.size);
}

// Files before 2.80 kept intensity (attribute 0) on an 8-bit scale.
u16 IntensityOfOldFile(u16 value) { return static_cast<u16>(value << 8); }

// Copies an attribute list, rebuilding it only when something may change. Intensity from files
// before 2.80 moves from 8 to 16 bits (0x80 becomes 0x8000), and with `paletteRefs` set,
// references to palettes the console does not hold are left out.
BlockHandle ShowWalk::CopyAttributes(Span s, bool paletteRefs) {
  const bool intensity = version_.Before("2.80");
  if (!intensity && !paletteRefs) return Copy(s);
  work_.clear();
  for (u32 at = s.at; at + 4 <= s.at + s.size; at += 4) {
    const u16 index = LoadLE16(img_ + at);
    if (index == kListEnd) break;
    u16 value = LoadLE16(img_ + at + 2);
    const bool palette = (index & kListPaletteBit) != 0;
    // In a selected load the palettes of the file may not have come along, so a reference is kept
    // only if its palette exists here.
    if (palette && paletteRefs && !PaletteExists(value)) continue;
    // A palette reference's value is a PaletteId, never a level.
    if (!palette && intensity && (index & 0x3F) == 0) value = IntensityOfOldFile(value);
    AppendWord(work_, index);
    AppendWord(work_, value);
  }
  // The loop stops before the mark and dropped entries change the length, so the list is closed
  // anew.
  AppendWord(work_, kListEnd);
  return Store(work_.data(), static_cast<u32>(work_.size()));
}

// A DIM palette of a file before 3.03 holds its attribute values per fixture type (type
// slot x 64 + attribute): each goes to every patched fixture of that type.
BlockHandle ShowWalk::CopyTypeAttributesPerFixture(Span s) {
  const u8* list = img_ + s.at;
  const u32 size = s.size;
  const bool intensity = version_.Before("2.80");
  std::vector<std::pair<u16, u16>> entries;
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 at = 0; at + 4 <= size; at += 4) {
    const u16 index = LoadLE16(list + at);
    if (index == kListEnd) break;
    const u32 cell = index & kPlainIndexMask;
    // Cells beyond the last type slot belong to no fixture type and are dropped.
    if (cell >= kFixtureTypeSlots * 64u) continue;
    u16 value = LoadLE16(list + at + 2);
    if (intensity && cell % 64 == 0) value = IntensityOfOldFile(value);
    for (u32 f = 0; f < fixtures; ++f) {
      // Type slot 3 and attribute 5 come as cell 3 x 64 + 5 = 197; fixture 10, if it uses slot 3,
      // gets index 10 x 64 + 5 = 645. This relies on the fixture patch being loaded already.
      if (FixtureSlotOf(f) == cell / 64) entries.emplace_back(static_cast<u16>(f * 64 + cell % 64), value);
    }
  }
  // The entries were made type by type, so the fixtures come out mixed; sorting puts the list back
  // in ascending index order.
  std::sort(entries.begin(), entries.end());
  work_.clear();
  for (const auto& [index, value] : entries) {
    AppendWord(work_, index);
    AppendWord(work_, value);
  }
  AppendWord(work_, kListEnd);
  return Store(work_.data(), static_cast<u32>(work_.size()));
}

// Rebuilds a shape list with only the targets this console has. A shape left without a plain
// target is dropped with its layers, and a list left without shapes becomes handle 0.
BlockHandle ShowWalk::CopyShapeList(Span s) {
  if (s.size <= 2) return 0;
  const bool curve = version_.Before("2.70");
  const u32 channels = ChannelCount();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  // Leaves room for the shape count, which is known only after the loop and is filled in at the
  // end.
  work_.assign(2, 0);
  u32 kept = 0;
  ByteReader in(img_ + s.at, s.size);
  const u32 shapes = in.Read16();
  std::vector<u16> targets;
  for (u32 k = 0; k < shapes && in.Ok(); ++k) {
    const u32 n = in.Read16();
    targets.clear();
    bool plain = false;
    for (u32 t = 0; t < n && in.Ok(); ++t) {
      const u16 target = in.Read16();
      const u32 number = target & 0x3FFF;
      // Bit 0x8000 selects which limit applies: 0x8005 is number 5 among the channels, 0x0005
      // number 5 among the fixtures. Numbers start at 0, so a number equal to the count is already
      // out.
      if (number >= ((target & 0x8000) != 0 ? channels : fixtures)) continue;
      targets.push_back(target);
      // Targets with bit 0x4000 do not keep a shape alive by themselves; at least one without it
      // has to remain.
      if ((target & 0x4000) == 0) plain = true;
    }
    const u32 layers = in.Read16();
    const u8* layerBytes = in.Cursor();
    // The skip comes first in the test so that the layers of a dropped shape are stepped over too
    // and the next shape is read from its proper start.
    if (!in.Skip(layers * kShapeLayerSize) || !plain) continue;
    AppendWord(work_, static_cast<u16>(targets.size()));
    for (u16 t : targets) AppendWord(work_, t);
    AppendWord(work_, static_cast<u16>(layers));
    const std::size_t first = work_.size();
    work_.insert(work_.end(), layerBytes, layerBytes + layers * kShapeLayerSize);
    if (curve) {
      // The conversion works on the copy in work_, since the image is read again by later passes
      // and would otherwise be converted twice.
      for (u32 l = 0; l < layers; ++l) ConvertShapeLayerMagnitude(&work_[first + l * kShapeLayerSize]);
    }
    ++kept;
  }
  if (kept == 0) return 0;
  StoreLE16(work_.data(), static_cast<u16>(kept));
  return Store(work_.data(), static_cast<u32>(work_.size()));
}

// Reads one palette section. Each palette's text and lists are first located as spans in the image
// and checked, and only then is a record asked for, so a palette that is not taken has still been
// read past.
bool ShowWalk::Palettes(const PaletteSection& p) {
  const bool dim = p.tag == kSectionDim;
  if (dim && version_.Before("2.00")) return true;  // no DIM palettes yet
  if (!Tag(p.tag)) return false;
  // DIM palettes of files before 3.03 have no channel list and a list per fixture type.
  const bool dimByType = dim && version_.Before("3.03");
  const u32 count = r_.Read16();
  if (!Reserve(p.table, count)) return false;
  Progress(kLoadFixtures, p.name);
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kPaletteTextSize);
    const Span channels = dim && !dimByType ? LevelList(true) : Span{};
    const Span attributes = LevelList(false);
    // Numbers must rise through the section; a repeated or smaller one is treated as damage.
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 fields[2] = {kPaletteChannelListField, kPaletteAttributeListField};
    const u32 record = Target(p.table, number, kLoadFixtures, fields, 2);
    if (failed_) return false;
    // Zero without a failure means that this palette is not taken.
    if (record == 0) continue;
    // The text is written before the lists are stored, because `record` is an arena offset from
    // before those allocations. The lists are then attached by table and number.
    CopyText(record + kPaletteTextField, text, kPaletteTextSize);
    if (dimByType) {
      const u8 empty[2] = {0xFF, 0xFF};
      // These old palettes had no channel list, so they get one that consists of the end mark
      // alone.
      SetList(p.table, number, kPaletteChannelListField, Store(empty, 2));
      if (!failed_) SetList(p.table, number, kPaletteAttributeListField, CopyTypeAttributesPerFixture(attributes));
    } else {
      if (dim) SetList(p.table, number, kPaletteChannelListField, CopyChannels(channels));
      if (!failed_) SetList(p.table, number, kPaletteAttributeListField, CopyAttributes(attributes, false));
    }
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
    // The start of the layer count. The block made below begins here because a stored layer block
    // carries its count in front.
    const u32 at = static_cast<u32>(r_.Position());
    if (version_.Before("2.40")) {
      // Shapes of the older form: none of them is taken.
      StepList(kOldShapeRecordSize, kListEnd);
      if (!r_.Ok() || !Ascending(number, last)) return Fail();
      continue;
    }
    const u32 layers = r_.Read16();
    r_.Skip(layers * kShapeLayerSize);
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    // Numbers below 1000 are not taken from a file. In the checking run the shape is also left
    // here, after its bytes have been validated.
    if (!apply_ || number < 1000) continue;
    if (mode_ == kLoadSelected) {
      // The row is consulted here directly, as shapes are stored through AddShape and
      // ReplaceShapeLayers and not through Target.
      const LoadSelectedItem& item = LoadSelectedTable[kLoadShapes];
      if (item.load == 0 || number < item.from || number > item.to) continue;
    } else if (mode_ != kLoadAll) {
      // Any other mode, the fixtures pass among them, only reads past the shapes.
      continue;
    }
    // The layer block must not lie in the heap: the image never does.
    std::vector<u8> block(img_ + at, img_ + at + 2 + layers * kShapeLayerSize);
    if (version_.Before("2.70")) {
      // The layers start behind the 2-byte count, so layer 0 is at offset 2 of the block.
      for (u32 l = 0; l < layers; ++l) ConvertShapeLayerMagnitude(&block[2 + l * kShapeLayerSize]);
    }
    bool stored = false;
    if (FindRecord(kShapeTableOffset, kFindExact, number) == 0) {
      stored = AddShape(number, block.data());
    } else if (mode_ == kLoadSelected && LoadSelectedTable[kLoadShapes].overwrite != 0) {
      // An existing shape is replaced only in a selected load with overwrite set; otherwise the
      // one in the console stays.
      stored = ReplaceShapeLayers(number, block.data());
    } else {
      continue;
    }
    if (!stored) {
      failed_ = true;
      return false;
    }
    // Looked up after the store, since the record may have been created only by it.
    const u32 record = FindRecord(kShapeTableOffset, kFindExact, number);
    if (record != 0) CopyText(record + kShapeTextField, text, kShapeTextSize);
  }
  return true;
}

// Reads each cue completely, parts included, before it touches the table. The parts are kept as
// spans into the image meanwhile, so a cue that is not taken or proves damaged costs no heap.
bool ShowWalk::Cues() {
  if (!Tag(kSectionCues)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kCueTableOffset, count)) return false;
  if (apply_ && mode_ == kLoadSelected && LoadSelectedTable[kLoadCues].load != 0) {
    const LoadSelectedItem& item = LoadSelectedTable[kLoadCues];
    // Cue numbers are held in tenths: 125 prints as 12.5.
    ScreenPrintf("Loading Cue %u.%u-%u.%u (overwrite:%s)...\n", item.from / 10u, item.from % 10u,
                 item.to / 10u, item.to % 10u, item.overwrite != 0 ? "YES" : "no");
  }
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kCueTextSize);
    // Files before 2.60 lack the free/fixed byte (the seventh field).
    u16 fields[11] = {};
    for (u32 f = 0; f < 11; ++f) {
      // For older files the seventh field stays 0 without a read. Reading it anyway would shift
      // the fields and lists behind it by a word.
      if (f != 6 || !version_.Before("2.60")) fields[f] = r_.Read16();
    }
    const Span channels = ChannelList();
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
      // Part numbers must rise, but the first is not compared with lastPart, so a cue may start
      // with part 0.
      if (part > kMaxCuePart || (!parts.empty() && part <= lastPart)) return Fail();
      lastPart = part;
      // Parts of files before 2.40 have no part word.
      Part p{part, 0, 0, 0, {}, {}, {}};
      if (!version_.Before("2.40")) p.word = r_.Read16();
      p.time = r_.Read16();
      p.delay = r_.Read16();
      p.channels = ChannelList();
      p.attributes = LevelList(false);
      p.shapes = ShapeList();
      parts.push_back(p);
    }
    if (!r_.Ok() || !Ascending(number, last)) return Fail();
    const u32 lists[4] = {kCueChannelListField, kCueAttributeListField, kCueShapeListField,
                          kCuePartTableField};
    // Only the first three lists are passed. The part table is held back because its parts own
    // lists of their own, which have to be freed while the table can still be read.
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
      // The record is looked up again by number and not reached through the offset taken before
      // the frees.
      record = FindRecord(kCueTableOffset, kFindExact, number);
      FreeField(record + kCuePartTableField);
    }
    CopyText(record + kCueTextField, text, kCueTextSize);
    const u32 wordFields[5] = {kCueOutTimeField, kCueInTimeField, kCueWaitField, kCueOutDelayField,
                               kCueInDelayField};
    for (u32 f = 0; f < 5; ++f) Store16(record + wordFields[f], fields[f]);
    // The has-parts bit follows the parts actually read; the bit in the file is masked out first.
    Store8(record + kCueTimingField,
           static_cast<u8>((fields[5] & ~kCueHasParts) | (parts.empty() ? 0 : kCueHasParts)));
    Store8(record + kCueShapeBaseField, static_cast<u8>(fields[6]));
    Store16(record + kCueJumpField, fields[7]);
    Store16(record + kCueLoopField, fields[8]);
    Store16(record + kCueCommandField, fields[9]);
    Store16(record + kCueCommandNumberField, fields[10]);
    // A full load brings the palettes of the same file, so its references are kept untested; in a
    // selected load they are checked.
    const bool paletteRefs = mode_ == kLoadSelected;
    SetList(kCueTableOffset, number, kCueChannelListField, CopyChannels(channels));
    if (!failed_) SetList(kCueTableOffset, number, kCueAttributeListField, CopyAttributes(attributes, paletteRefs));
    if (!failed_) SetList(kCueTableOffset, number, kCueShapeListField, CopyShapeList(shapes));
    if (failed_) return false;
    if (parts.empty()) continue;
    // The extra 2 bytes hold the end word: three parts take 3 x kCuePartSize + 2.
    const BlockHandle table = HeapAlloc(kHeap, static_cast<u32>(parts.size()) * kCuePartSize + 2);
    if (table == 0) {
      failed_ = true;
      return false;
    }
    SetList(kCueTableOffset, number, kCuePartTableField, table);
    for (u32 k = 0; k < parts.size(); ++k) {
      const Part& p = parts[k];
      // The address is worked out from the handle at each use, because copying a part's lists
      // allocates from the same heap and an address kept across that could be stale.
      const auto partAt = [&] { return BlockAddress(table) + k * kCuePartSize; };
      Store16(partAt(), p.number);
      Store16(partAt() + kCuePartWordField, p.word);
      Store16(partAt() + kCuePartTimeField, p.time);
      Store16(partAt() + kCuePartDelayField, p.delay);
      // A part keeps only the lists it has.
      BlockHandle h = p.channels.size > 2 ? CopyChannels(p.channels) : 0;
      // Written only while nothing has failed. The next copies are skipped after a failure too, so
      // one test before the last store is enough to leave.
      if (!failed_) Store32(partAt() + kCuePartChannelListField, h);
      h = !failed_ && p.attributes.size > 2 ? CopyAttributes(p.attributes, paletteRefs) : 0;
      if (!failed_) Store32(partAt() + kCuePartAttributeListField, h);
      h = !failed_ ? CopyShapeList(p.shapes) : 0;
      if (failed_) return false;
      Store32(partAt() + kCuePartShapeListField, h);
    }
    // Closes the table right behind the last part; the readers of the part table look for this
    // word.
    Store16(BlockAddress(table) + static_cast<u32>(parts.size()) * kCuePartSize, kCuePartEnd);
  }
  return true;
}

// Works like Cues without the parts: locate and check the whole group, ask Target for a record,
// fill in the plain fields, then attach the three lists by number.
bool ShowWalk::Groups() {
  if (!Tag(kSectionGroups)) return false;
  const u32 count = r_.Read16();
  if (!Reserve(kGroupTableOffset, count)) return false;
  RangeProgress(kLoadGroups, "Group");
  u16 last = 0;
  for (u32 i = 0; i < count; ++i) {
    const u16 number = r_.Read16();
    const Span text = Text(kGroupTextSize);
    // Files before 2.50 lack the three times, files before 2.60 the two bytes.
    u16 fields[5] = {};
    for (u32 f = 0; f < 5; ++f) {
      // A file from 2.50 up to but not including 2.60 supplies the three times and leaves the last
      // two fields at 0; an older one supplies none of the five.
      if (!version_.Before(f < 3 ? "2.50" : "2.60")) fields[f] = r_.Read16();
    }
    const Span channels = ChannelList();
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
    SetList(kGroupTableOffset, number, kGroupChannelListField, CopyChannels(channels));
    if (!failed_) {
      SetList(kGroupTableOffset, number, kGroupAttributeListField,
              CopyAttributes(attributes, mode_ == kLoadSelected));
    }
    if (!failed_) SetList(kGroupTableOffset, number, kGroupShapeListField, CopyShapeList(shapes));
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
    // Channel steps need testing only when they can exceed this console: in a selected load, or
    // when the file was written with more channels.
    const bool dropChannels = mode_ == kLoadSelected || fileChannels_ > ChannelCount();
    std::vector<u16> kept;
    // The strict comparison leaves out the end mark. Three steps and the mark make 8 bytes, so the
    // loop visits 0, 2 and 4 and stops at 6.
    for (u32 at = steps.at; at + 2 < steps.at + steps.size; at += 2) {
      const u16 item = LoadLE16(img_ + at);
      // Channel steps count from 1, so a step equal to ChannelCount() is the last valid one.
      if (kind == kEffectOnChannels && dropChannels && item > ChannelCount()) continue;
      if (mode_ == kLoadSelected && kind == kEffectOnCues && !CueExists(item)) continue;
      if (mode_ == kLoadSelected && kind == kEffectOnGroups && !GroupExists(item)) continue;
      kept.push_back(item);
    }
    if (kept.empty() && mode_ == kLoadSelected) {
      // Target has already made the record at this point, so an effect with no step left has to be
      // deleted again. A full load keeps it, with an empty list.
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
    // Found again after HeapAlloc; the earlier offset served only to learn that the effect is
    // taken.
    const u32 rec = FindRecord(kEffectTableOffset, kFindExact, number);
    CopyText(rec + kEffectTextField, text, kEffectTextSize);
    const u32 wordFields[5] = {kEffectModeField, kEffectStepTimeField, kEffectTimeField,
                               kEffectInOutTimeField, kEffectCueField};
    for (u32 f = 0; f < 5; ++f) Store16(rec + wordFields[f], fields[f]);
    Store16(rec + kEffectStepCountField, static_cast<u16>(kept.size()));
    Store32(rec + kEffectStepsField, h);
    // The stored time belongs to the step count in the file, so it is worked out again when steps
    // were dropped.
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
    // Same bit order as in WritePageEntries, top bit first. A clear bit means the file has no
    // bytes for that master.
    if ((masks[m / 16] & (1u << (15 - m % 16))) == 0) continue;
    u8 entry[kPageEntrySize];
    if (!r_.ReadBytes(entry, kPageEntrySize)) return Fail();
    // An unknown kind is taken as damage, which lets the check refuse the file before the show
    // changes.
    if (LoadLE16(entry) > kMaxPageEntryKind) return Fail();
    // The entry has been read by now, so a master this console lacks loses its assignment without
    // upsetting the position of the next entry.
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
      // The channel number is in tenths: 1205 divides to channel 120, which is missing on a
      // console of 96 channels.
      missing = number / 10u > ChannelCount();
    } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
      // The words after the bits hold the first and the last master (from 1).
      missing = LoadLE16(e + 4) > MasterCount() || LoadLE16(e + 6) > MasterCount();
    } else if (selected) {
      if (kind == 2 || kind == 4 || kind == 6) missing = !GroupExists(number);
      if (kind == 3 || kind == 5 || kind == 7) missing = !CueExists(number);
      if (kind == 8 || kind == 9) missing = !EffectExists(number);
      // A cue list needs both its first and its last cue; cues missing in between do not matter
      // here.
      if (kind == 10) missing = !CueExists(number) || !CueExists(LoadLE16(e + kPageEntryLastField));
    }
    // Clearing the kind is enough, because a kind of 0 is what marks an entry as absent when pages
    // are written.
    if (missing) StoreLE16(e + kPageEntryKindField, 0);
  }
  if (!selected) return;
  for (u32 x = 0; x < kPageCrossfaderEntries; ++x) {
    u8* e = page + PageCrossfaderEntry(x);
    for (u32 f : {kPageEntryOutCueField, kPageEntryInCueField}) {
      // A cue number of 0 already means none, and outgoing and incoming cue are cleared
      // independently.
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
    // Masters without a mask bit are not written by PageEntries, so without this fill they would
    // keep the entries of the page before.
    std::memset(page, 0, kPageSize);
    if (!PageEntries(page) || !Ascending(number, last)) return Fail();
    // Page records hold their entries directly and own no lists, hence no list fields to free.
    const u32 record = Target(kPageTableOffset, number, kLoadPages, nullptr, 0);
    if (failed_) return false;
    if (record == 0) continue;
    ClearMissingPageEntries(page, mode_ == kLoadSelected);
    // Starts at the masters so that the bytes of the record before them are kept; the page image
    // has only zeros there.
    std::memcpy(g_Arena + record + kPageMastersField, page + kPageMastersField,
                kPageSize - kPageMastersField);
    CopyText(record + kPageTextField, text, kPageTextSize);
  }
  // The live master assignment (files 2.50 and later), applied once the show is in.
  if (version_.Before("2.50")) return true;
  std::memset(live_, 0, kPageSize);
  if (!PageEntries(live_)) return false;
  // The entries are read in any case to keep the position, but they are used only if this mode
  // takes pages.
  haveLive_ = Takes(kLoadPages);
  return true;
}

// Replays the live page entries through the ordinary assignment calls. Run does this last, because
// the groups, cues and effects they name must be in their tables first and a full load resets the
// masters before it.
void ShowWalk::AssignLiveMasters() {
  const u32 masters = MasterCount();
  for (u32 m = 0; m < masters; ++m) {
    const u8* e = live_ + PageMasterEntry(m);
    const u8 master = static_cast<u8>(m);
    const u8 kind = static_cast<u8>(LoadLE16(e + kPageEntryKindField));
    const u16 words[3] = {LoadLE16(e + 2), LoadLE16(e + 4), LoadLE16(e + 6)};
    if (kind == kAssignChannel) {
      AssignMasterChannel(master, words[0]);
    } else if (IsGroupKind(kind)) {
      AssignMasterGroup(master, kind, words[0]);
    } else if (IsCueKind(kind)) {
      AssignMasterCue(master, kind, words[0]);
    } else if (kind == kAssignCueListKind) {
      AssignMasterCueList(master, words[0], words[1]);
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      const u32 effect = FindEffectRecord(words[0]);
      // An effect that is missing or has no steps is not put on a master.
      if (effect != 0 && Load16(effect + kEffectStepCountField) != 0) {
        AssignMasterEffect(master, kind, words[0]);
      }
    } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
      // The first and last master are numbered from 1, so a value equal to the number of masters
      // is still in range.
      if (words[1] <= masters && words[2] <= masters) {
        AssignMasterRateLevel(master, kind, static_cast<u8>(words[0]), static_cast<u8>(words[1]),
                              static_cast<u8>(words[2]));
      }
    }
  }
  const u32 crossfaders = g_CrossfaderCount < kPageCrossfaderEntries ? g_CrossfaderCount
                                                                      : kPageCrossfaderEntries;
  for (u32 x = 0; x < crossfaders; ++x) {
    const u8* e = live_ + PageCrossfaderEntry(x);
    const u16 out = LoadLE16(e + kPageEntryOutCueField);
    const u16 next = LoadLE16(e + kPageEntryInCueField);
    // With neither cue set the crossfader is left as it is.
    if (out == 0 && next == 0) continue;
    SetCrossfaderContents(static_cast<u8>(x), out, next, LoadLE16(e + 4), LoadLE16(e + 6));
  }
}

bool ShowWalk::Macros() {
  if (!Tag(kSectionMacros)) return false;
  const u32 count = r_.Read16();
  // Macros hold key codes, so they are taken only from a file of the same console model. For other
  // files the section is still read, to reach the patch behind it.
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
      // The low nibble of the code's high byte tells a master key and the low byte its number from
      // 0, so with 24 masters the keys 0 to 23 are kept.
      if (((code >> 8) & 0x0F) == kMasterKeyCode && (code & 0xFF) >= MasterCount()) continue;
      kept.insert(kept.end(), img_ + at, img_ + at + kMacroStepSize);
    }
    // The two bytes form the 0xFFFF word that ends the list.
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
    // A macro cannot be running just after a load, so the running flag saved with it is removed.
    Store16(rec + kMacroFlagsField, static_cast<u16>(flags & ~kMacroRunningFlag));
    Store32(rec + kMacroStepsField, list);
  }
  return true;
}

// Makes one complete pass: header values first, then the sections in file order, then the steps
// that need the finished show. With apply_ clear it stops after the sections and reports whether
// the image is sound.
int ShowWalk::Run() {
  if (!r_.Seek(kShowHeaderSize)) return kParseDamaged;
  if (!ReadShowVersion(img_, version_) || version_.Before(kOldestShowVersion) ||
      version_.After(kNewestShowVersion)) {
    return kParseDamaged;
  }
  runBit_ = version_.Before("3.03") ? kOldRunBit : kListRunBit;
  fileChannels_ = LoadLE16(img_ + kShowChannelCountField);
  fixtureBase_ = fileChannels_ + (version_.Before("2.00") ? LoadLE16(img_ + kShowOutputCountField) : 0);
  fileFixtures_ = LoadLE16(img_ + kShowFixtureCountField);
  if (fileFixtures_ > kFixtureCount) return kParseDamaged;
  fileCrossfaders_ = std::memcmp(img_ + kShowModelField, "KORVO_VELA", 10) == 0 ? 2 : 1;
  modelMatch_ = std::memcmp(img_ + kShowModelField, kShowModel, kShowModelSize) == 0 &&
                !version_.Before("2.00");
  // Kept so that a pass which turns out damaged can put the old title back.
  u8 title[kShowTitleSize];
  std::memcpy(title, g_Arena + kShowTitleOffset, kShowTitleSize);
  if (apply_) {
    // The fixtures pass comes before this call, so mode 0 is used: it leaves the fixture type
    // cache and the device slots alone.
    if (mode_ == kLoadAll) ClearShow(0);
    if (mode_ == kLoadSelected) ClearScreenPrintf("Load Selected\n\n");
    std::memcpy(g_Arena + kShowTitleOffset, img_ + kShowTitleField, kShowTitleSize);
  }
  bool ok = true;
  for (const PaletteSection& p : kPaletteSections) ok = ok && Palettes(p);
  // The && chain stops at the first section that fails. Sections are found only by position, so
  // nothing behind a failed one could be read.
  ok = ok && Shapes() && Cues() && Groups() && Effects() && Pages() && Macros() && Patch() &&
       TimeCode() && Fixtures() && Devices() && Midi() && Curves() && Session() && Setup() &&
       UserPage();
  // The end word shows that the walk consumed exactly what the writer produced.
  if (ok && r_.Read16() != kSectionBodyEnd) ok = Fail();
  if (damaged_ || (!ok && !failed_)) {
    // Only the fixtures pass can find damage the check did not (a type record the cache
    // refuses); it leaves the show as it was, its title too.
    std::memcpy(g_Arena + kShowTitleOffset, title, kShowTitleSize);
    return kParseDamaged;
  }
  // Tested after damage, so this result means the data could be read but not stored.
  if (failed_) return kParseStoreFailed;
  if (!apply_) return kParseLoaded;
  if (mode_ == kLoadAll) {
    // The playbacks start empty; the SX setting the show brought stays with it.
    const u8 sxDisabled = Load8(kSxDisabledOffset);
    ResetMasters(0);
    InitCrossfaders(0);
    Store8(kSxDisabledOffset, sxDisabled);
  }
  ApplySxSetting();
  // Comes after ResetMasters and InitCrossfaders, which would otherwise wipe the assignments.
  if (haveLive_) AssignLiveMasters();
  // A show just loaded whole equals its file; a selected load mixes two shows and does not clear
  // the mark.
  if (mode_ == kLoadAll) Store8(kShowModifiedOffset, 0);
  if (mode_ == kLoadSelected) {
    ScreenPrintf("\n%s", MessageText(kMsgDoneEnter) != nullptr
                             ? MessageText(kMsgDoneEnter)
                             : "");
    WaitEnter();
  }
  return kParseLoaded;
}

}  // namespace show_walk

using show_walk::ShowWalk;

// Empties the show. Mode 0 keeps the fixture type cache and the device slots, mode 2 resets these
// as well, and mode 1 attaches the heap without OnHeapFull and unpatches instead of calling
// InitPatch.
void ClearShow(int mode) {
  // Goes first because the tables set up below take their blocks from this heap.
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
  // Comes last, so the mark ends up clear whatever the calls above did to it.
  Store8(kShowModifiedOffset, 0);
}

// Two walks over the same image: the first changes nothing and returns its verdict if the image is
// damaged, the second applies it. Unlike LoadShowFile it runs no separate fixtures pass.
int ParseShowImage(const u8* image, u32 size, int mode) {
  if (image == nullptr || size < kShowHeaderSize) return kParseDamaged;
  // The whole image is checked before anything of the show changes.
  const int checked = ShowWalk(image, size, mode, false).Run();
  if (checked != kParseLoaded) return checked;
  return ShowWalk(image, size, mode, true).Run();
}

int LoadShowFile(const std::string& dosName, int mode) {
  // A macro being recorded would take the load's own key presses.
  if (RecordingMacro() != 0) {
    ShowMessage(kMsgRecordingCancelled);
    return 2;
  }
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
  // Refuses files shorter than 152 + 12 = 164 bytes, so the header fields read next are certain to
  // be there.
  if (!ReadWholeFile(path, file, kMaxShowFileSize) || file.size() < kShowHeaderSize + 12) {
    ShowMessage(kMsgFileOperationFailed);
    return 2;
  }
  ShowVersion version;
  const bool known = ReadShowVersion(file.data(), version);
  // Tested before the general refusal, so a file from a newer version gets a message of its own.
  if (known && version.After(kNewestShowVersion)) {
    ShowMessage(kMsgNewerVersion);
    return 2;
  }
  if (!known || version.Before(kOldestShowVersion)) {
    ShowMessage(kMsgFileOperationFailed);
    return 2;
  }
  // The file at the buffer's start, its header copied behind it and the body unpacked
  // right behind the copy.
  // No mouse click reaches the current screen while the show beneath it changes.
  struct MouseHookAside {
    HookRoutine saved = g_ScreenHooks.MouseHook;
    MouseHookAside() { g_ScreenHooks.MouseHook = nullptr; }
    // Being a destructor, this restores the hook on each of the returns below.
    ~MouseHookAside() { g_ScreenHooks.MouseHook = saved; }
  } mouseHookAside;
  const u32 fileSize = static_cast<u32>(file.size());
  std::memcpy(ShowFileBuffer, file.data(), fileSize);
  // Same even rounding as in PackShowFile: a file of 1001 bytes puts the image at 1002 and its
  // body at 1002 + 152 = 1154.
  const u32 imageAt = (fileSize + 1) & ~1u;
  std::memcpy(ShowFileBuffer + imageAt, ShowFileBuffer, kShowHeaderSize);
  const u32 bodyAt = imageAt + kShowHeaderSize;
  if (!UnpackBlock(ShowFileBuffer + kShowHeaderSize, fileSize - kShowHeaderSize,
                   ShowFileBuffer + bodyAt, kShowFileBufferSize - bodyAt)) {
    ShowMessage(kMsgFileOperationFailed);
    return 2;
  }
  const u8* image = ShowFileBuffer + imageAt;
  // UnpackBlock leaves the body's size in BlockCodecHeader, so this has to be read before another
  // block is unpacked.
  const u32 imageSize = kShowHeaderSize + BlockCodecHeader.unpackedSize;
  if (ShowWalk(image, imageSize, mode, false).Run() != kParseLoaded) {
    ShowMessage(kMsgFileOperationFailed);
    return 2;
  }
  int result = kParseLoaded;
  const bool fixtures = mode == kLoadAll || LoadSelectedTable[kLoadFixtures].load != 0;
  if (fixtures) {
    LoadSelectedItem saved[kLoadSelectedRows];
    std::copy(std::begin(LoadSelectedTable), std::end(LoadSelectedTable), saved);
    if (mode == kLoadAll) {
      // For a full load the fixtures pass should not be steered by an earlier selection, so the
      // rows are set to their defaults for it and put back afterwards.
      for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
    }
    // The fixtures go in ahead of the other objects because the list copies depend on them:
    // CopyShapeList drops targets beyond the fixture count, and old DIM palettes are spread over
    // the patched fixtures of each type.
    result = ShowWalk(image, imageSize, kLoadFixturesPass, true).Run();
    std::copy(std::begin(saved), std::end(saved), LoadSelectedTable);
  }
  if (result == kParseLoaded) result = ShowWalk(image, imageSize, mode, true).Run();
  if (fixtures && result == kParseLoaded) InitFixtureTypeCache(4);
  // Done whatever the result, since a pass that ran out of room may have changed part of the show
  // already.
  BuildUsedChannelList();
  LayoutChannelRows();
  if (result == kParseDamaged) {
    ShowMessage(kMsgFileOperationFailed);
    return 2;
  }
  return result == kParseLoaded ? 1 : 2;
}

}  // namespace zn
