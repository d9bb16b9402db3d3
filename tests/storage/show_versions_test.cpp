// Show files of the older format versions, built by hand, as the loader converts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/time_code.h"
#include "platform/paths.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/show_sections.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/messages.h"

namespace zn {
namespace {

using Bytes = std::vector<u8>;

// Fixture targets in the image's patch count from this number, while the loaded patch counts from
// the console's own ChannelCount(), so the loader has to rebase them.
constexpr u16 kFileChannels = 48;
constexpr u16 kFileFixtures = 2;
constexpr u8 kFixtureSlot = 1;
// Written at setup place 64 in place of the console's live period, so a test can tell a value read
// from the file from one the load left alone.
constexpr u16 kAutosaveMark = 7;

// Text comparison gives version order only because each version has the same four-character form,
// a digit, a point and two digits: "2.80" sorts before "3.01".
bool Before(const std::string& version, const char* other) { return version < other; }

// The setup places an older file lacks, by the version that added them.
bool SetupPlaceIn(const std::string& v, u32 place) {
  // Places count from 1 and both ends of a range belong to it. Place 19 is missing from a "3.29"
  // file and present in a "3.30" one; a place in no range is present in every version.
  const struct {
    u32 first, last;
    const char* since;
  } added[] = {{18, 19, "3.30"}, {27, 31, "1.21"}, {32, 33, "1.40"}, {40, 40, "1.29"},
               {44, 45, "3.02"}, {48, 49, "2.11"}, {57, 57, "1.44"}, {58, 58, "2.20"},
               {59, 59, "2.50"}, {60, 61, "2.60"}, {62, 62, "3.03"}, {63, 64, "2.72"}};
  for (const auto& a : added) {
    if (place >= a.first && place <= a.last) return !Before(v, a.since);
  }
  return true;
}

// An image of a small show in the form of version `v`: one DIM palette, one user shape,
// one cue with one part, one group, a patch of a channel and two fixture bytes, one time
// code event, two fixtures of the console's type slot 1, and the console's own setup but
// for the autosave period and the first timing row.
class OldShow {
 public:
  // The version must have at least four characters, since Image() copies exactly four from it into
  // the header.
  explicit OldShow(std::string v) : v_(std::move(v)) {}

  // Starts from a fresh zeroed header on each call, then appends the sections in file order. The
  // fixture types and setup values come from live console memory, so the console must be started
  // first, and two calls can differ if its settings changed in between.
  Bytes Image() {
    b_.assign(kShowHeaderSize, 0);
    std::memcpy(b_.data(), kShowSignature, std::strlen(kShowSignature));
    std::memcpy(b_.data() + kShowModelField, kShowModel, std::strlen(kShowModel));
    b_[kShowVersionField] = 'V';
    std::memcpy(b_.data() + kShowVersionTextField, v_.data(), 4);
    std::memcpy(b_.data() + kShowTitleField, "OLD SHOW            ", 20);
    StoreLE16(b_.data() + kShowChannelCountField, kFileChannels);
    StoreLE16(b_.data() + kShowOutputCountField, 1024);
    StoreLE16(b_.data() + kShowFixtureCountField, kFileFixtures);
    StoreLE16(b_.data() + kShowMasterCountField, 24);
    Palettes();
    Shapes();
    Cues();
    Groups();
    Tag(kSectionEffects), W(0);
    Tag(kSectionPages), W(0);
    // Belongs to the pages section above and has no tag or length of its own, so its size must
    // match what the loader reads for 2.50 and later.
    if (!Before(v_, "2.50")) W(0), W(0), W(0), Zeros(16);  // the live assignment
    Tag(kSectionMacros), W(0);
    Patch();
    TimeCode();
    Fixtures();
    Devices();
    Length(kSectionMidi, [&] { W(0), W(0), W(0), Zeros(kMidiPatchSize); });
    Length(kSectionCurves, [&] { Zeros(kUserCurvesSize + 2); });
    Length(kSectionSession, [] {});
    Setup();
    if (!Before(v_, "1.40")) Tag(kSectionUserPage), Zeros(kUserPageSize);
    W(kSectionBodyEnd);
    return b_;
  }

  // Zero-based patch target of fixture 1's first byte. With 48 channels it is 48 from 2.00 on, and
  // 48 + 1024 = 1072 in earlier files.
  u16 FixtureBase() const { return kFileChannels + (Before(v_, "2.00") ? 1024 : 0); }

 private:
  // Low byte first; W32 likewise puts the low word first, so 0x01020304 is stored as 04 03 02 01.
  void W(u16 v) { b_.push_back(static_cast<u8>(v)), b_.push_back(static_cast<u8>(v >> 8)); }
  void W32(u32 v) { W(static_cast<u16>(v)), W(static_cast<u16>(v >> 16)); }
  void Zeros(u32 n) { b_.insert(b_.end(), n, 0); }
  void Tag(u16 tag) { W(tag), W(0); }
  // Writes the tag, a 32-bit length and the body, then goes back to fill in the length. It counts
  // 16-bit words and leaves itself out: a body of W(1), W(2) gives (8 - 4) / 2 = 2. An odd body
  // gets one zero byte, as half a word can't be counted.
  template <typename Body>
  void Length(u16 tag, Body body) {
    Tag(tag);
    // Kept as an offset, not a pointer, because the body appends to b_ and may move its storage.
    const std::size_t at = b_.size();
    W32(0);
    body();
    if ((b_.size() - at) % 2 != 0) b_.push_back(0);
    StoreLE32(b_.data() + at, static_cast<u32>((b_.size() - at - 4) / 2));
  }
  // The flag that marks a channel word as the start of a run. Whichever one the file uses, the
  // tests expect 0x4000 in memory.
  u16 RunMark() const { return Before(v_, "3.03") ? 0x8000 : 0x4000; }
  // Channels 1-4 at 200 and channel 6 at 100; files before 2.00 add their second list.
  void ChannelList(u16 single, u16 level) {
    // Channels are zero-based: the run goes from 0 to 3 at 200, and single 5 means channel 6. The
    // cue, its part and the group pass different pairs, so a list stored with the wrong owner
    // shows up.
    W(0 | RunMark()), W(3), W(200), W(single), W(level), W(kListEnd);
    // Has its own end word. A loader that failed to consume it would read the attribute list from
    // the wrong position.
    if (Before(v_, "2.00")) W(1 | 0x8000), W(2), W(9), W(kListEnd);
  }
  // Fixture 1's intensity at 128 and its attribute 1 at 500.
  void AttributeList() { W(0), W(128), W(1), W(500), W(kListEnd); }
  // One shape on fixture 1 with layers whose magnitudes are -50 and 100.
  void Layers() {
    // The layer count comes first. Each layer is zero except for byte 18, the signed magnitude,
    // where -50 is stored as 206.
    W(2);
    for (u8 magnitude : {static_cast<u8>(-50), u8{100}}) {
      u8 layer[kShapeLayerSize] = {};
      layer[18] = magnitude;
      b_.insert(b_.end(), layer, layer + kShapeLayerSize);
    }
  }
  void ShapeData(bool withShape) {
    // Before 2.40 a shape is a 14-byte entry and the list closes with an end word. Later files
    // begin with a count instead, so an empty list is a single zero word.
    if (Before(v_, "2.40")) {
      if (withShape) Zeros(14);
      W(kListEnd);
      return;
    }
    if (!withShape) return W(0);
    W(1), W(1), W(0x0000);
    Layers();
  }
  void Palettes() {
    for (u16 tag : {kSectionPos, kSectionDim, kSectionCol, kSectionGob, kSectionBeam, kSectionXtra}) {
      // Leaves out the tag as well as the contents, whereas the other families still write a tag
      // and a zero count.
      if (tag == kSectionDim && Before(v_, "2.00")) continue;
      Tag(tag);
      if (tag != kSectionDim) {
        W(0);
        continue;
      }
      // The key word is 64 in both forms but means different things: type slot 1 * 64 before 3.03,
      // fixture index 1 * 64 from then on. Only the version tells them apart, so a loader that
      // ignored it would give the level to fixture 2 alone. The older form also has no channel
      // list.
      W(1), W(10), W(0);
      if (Before(v_, "3.03")) {
        W(kFixtureSlot * 64), W(200), W(kListEnd);  // by type: every fixture of slot 1
      } else {
        W(kListEnd), W(64), W(200), W(kListEnd);  // fixture 2 only
      }
    }
  }
  void Shapes() {
    Tag(kSectionShapes), W(1), W(1000), W(0);
    if (Before(v_, "2.40")) {
      Zeros(14), W(kListEnd);
    } else {
      Layers();
    }
  }
  void Cues() {
    Tag(kSectionCues), W(1), W(10), W(0);
    // Field f holds f * 10, so a field read one place off gives a visibly wrong number. Field 7 is
    // absent before 2.60, yet field 11 must still arrive as 110. Fields 6 and 7 hold 0 and 1
    // instead.
    for (u16 f = 1; f <= 11; ++f) {
      if (f == 7 && Before(v_, "2.60")) continue;
      W(f == 7 ? 1 : f == 6 ? 0 : static_cast<u16>(f * 10));
    }
    ChannelList(5, 100);
    AttributeList();
    ShapeData(true);
    // The part's number, then the word 7 that exists from 2.40, then 5 and the delay 6. The lone
    // end word after the channel list is an empty attribute list.
    W(1);
    if (!Before(v_, "2.40")) W(7);
    W(5), W(6);
    ChannelList(6, 50);
    W(kListEnd);
    ShapeData(false);
    W(kCuePartEnd);
  }
  void Groups() {
    Tag(kSectionGroups), W(1), W(10), W(0);
    // Distinct values again: the test looks for 13 in the wait field and 2 in the shape base byte,
    // so swapped fields would fail.
    if (!Before(v_, "2.50")) W(11), W(12), W(13);
    if (!Before(v_, "2.60")) W(1), W(2);
    ChannelList(7, 77);
    AttributeList();
    ShapeData(true);
  }
  void Patch() {
    Tag(kSectionPatch);
    // Each record is output, target, 0xFF, with outputs and targets zero-based. Fixtures lie 128
    // targets apart, so fixture 2's byte 5 is 48 + 128 + 5 = 181, or 1205 before 2.00.
    W(0), W(0), W(0xFF);
    W(10), W(FixtureBase()), W(0xFF);            // fixture 1, its first byte
    W(11), W(FixtureBase() + 128 + 5), W(0xFF);  // fixture 2, byte 5
    W(kPatchEnd);
  }
  void TimeCode() {
    Tag(kSectionTimeCode), W(0), W(0), W32(0), W32(0), W32(0);
    W32(0x01020304);
    if (Before(v_, "3.30")) {
      b_.push_back(2), b_.push_back(0);  // the target where the weekdays are now
    } else {
      b_.push_back(0x05), b_.push_back(2);
    }
    W(10);
    W32(kTimeCodeEventsEnd);
    // Comes between the time code and fixture sections only in files before 2.00; the loader must
    // get past it to find the fixtures.
    if (Before(v_, "2.00")) Length(0xC10, [&] { W(1), W(2); });
  }
  void Fixtures() {
    Length(kSectionFixtures, [&] {
      for (u32 f = 0; f < kFileFixtures; ++f) b_.push_back(kFixtureSlot), b_.push_back(0);
      if (!Before(v_, "2.50")) {
        // The row width in words, followed by one row per fixture. Value f * 100 + a names its own
        // place: 101 is fixture 2, attribute 1.
        W(64);
        for (u32 f = 0; f < kFileFixtures; ++f) {
          for (u16 a = 0; a < 64; ++a) W(static_cast<u16>(f * 100 + a));
        }
      }
      Bytes types;
      SerialiseFixtureTypeCache(types);
      b_.insert(b_.end(), types.begin(), types.end());
    });
  }
  void Devices() {
    Length(kSectionDevices, [&] {
      if (Before(v_, "2.00")) {
        // The 0x0100 is the first word here and the second in later files. Its high byte is stored
        // second, which is why the test finds port A's 1 at offset 1 of the device options.
        W(0x0100), W(0), W(0);
      } else {
        W(1), W(0x0100);
      }
      W32(0);
    });
  }
  // Walks the console's own field table, so the places follow its order. The version check comes
  // before the special cases; otherwise the autosave mark would also land in files older than
  // 2.72.
  void Setup() {
    Tag(kSectionSetup);
    for (u32 i = 0; i < kSetupFieldCount; ++i) {
      const SetupField& f = kSetupFields[i];
      const u32 place = i + 1;
      if (!SetupPlaceIn(v_, place)) continue;
      if (place == 47 && Before(v_, "2.00")) {
        // In files before 2.00 place 47 takes six bytes, whatever size the field table gives it.
        Zeros(6);
        continue;
      }
      if (place == 4) {
        const std::size_t at = b_.size();
        b_.insert(b_.end(), g_Arena + f.offset, g_Arena + f.offset + f.size);
        // The rest of the row keeps the console's values. Files before 2.00 must load this 7 as 8,
        // since the types after POS move up by one.
        b_[at] = 7;  // the first row of T1: DIM now, the type after POS
        continue;
      }
      if (place == 64) {
        W(kAutosaveMark);
        continue;
      }
      switch (f.kind) {
        case kSetupWord: W(Load16(f.offset)); break;
        // A byte setting still takes a whole word in the file.
        case kSetupByte: W(Load8(f.offset)); break;
        case kSetupLong: W32(Load32(f.offset)); break;
        case kSetupRaw: b_.insert(b_.end(), g_Arena + f.offset, g_Arena + f.offset + f.size); break;
        // For this kind the offset member is the value itself, not a place in the arena.
        case kSetupConstant: W(static_cast<u16>(f.offset)); break;
      }
    }
  }

  std::string v_;
  Bytes b_;
};

// Copies the list out of the arena. Handle 0 gives no bytes at all, which differs from a stored
// empty list holding just its end word.
Bytes ListBytes(BlockHandle h) {
  if (h == 0) return {};
  const LevelListRef list = ListOfHandle(h);
  return Bytes(g_Arena + list.offset, g_Arena + list.offset + list.bytes);
}
Bytes Words(std::initializer_list<u16> words) {
  Bytes out;
  for (u16 w : words) out.push_back(static_cast<u8>(w)), out.push_back(static_cast<u8>(w >> 8));
  return out;
}
// The magnitude bytes of the layers of a cue's or group's ShapeList with one shape on one
// target; empty when there is none.
Bytes ShapeListMagnitudes(BlockHandle h) {
  // Eight bytes come before the layers, the last two of them the layer count. The loop also stops
  // at the list's real size, so a wrong count can't make it read past the end.
  const Bytes list = ListBytes(h);
  Bytes out;
  if (list.size() < 8) return out;
  const u32 layers = LoadLE16(list.data() + 6);
  for (u32 l = 0; l < layers && 8 + (l + 1) * kShapeLayerSize <= list.size(); ++l) {
    out.push_back(list[8 + l * kShapeLayerSize + 18]);
  }
  return out;
}

class ShowVersionsTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    test::ConsoleFixture::SetUp();
    StartConsole();
  }
  // The header stays unpacked and the rest is packed as one block. The buffer is twice the image
  // plus 1024 bytes to leave room for data that grows when packed, then is cut to the real size.
  // Each call overwrites the same file, and C:SHOWS must already exist. The stream is a temporary,
  // so the file is closed before its DOS name is returned.
  std::string Write(const Bytes& image) {
    Bytes file(image.size() * 2 + 1024);
    std::memcpy(file.data(), image.data(), kShowHeaderSize);
    const u32 packed = PackBlock(image.data() + kShowHeaderSize, static_cast<u32>(image.size()) - kShowHeaderSize,
                                 file.data() + kShowHeaderSize, static_cast<u32>(file.size()) - kShowHeaderSize);
    file.resize(kShowHeaderSize + packed);
    std::ofstream(DataPath("C/SHOWS/OLD.ZN"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return "C:SHOWS\\OLD.ZN";
  }
};

TEST_F(ShowVersionsTest, FilesOfEveryVersionRangeConvertAsTheyLoad) {
  // The image gives both its fixtures this type slot and carries the console's types, so the slot
  // must be filled for the load to make sense.
  ASSERT_TRUE(FixtureSlotUsed(kFixtureSlot));
  EnsureDosFolder("C:SHOWS");
  const u16 consoleChannels = static_cast<u16>(ChannelCount());
  const u16 autosaveBefore = Load16(kSettingAutosavePeriod);
  // Every version at which the image or an expected value changes falls between two neighbours
  // here, as 2.40 does between 2.39 and 2.49. A new format change needs an entry on each side of
  // it.
  const char* versions[] = {"1.20", "1.39", "1.43", "1.99", "2.10", "2.39", "2.49", "2.59",
                            "2.69", "2.70", "2.71", "2.79", "2.80", "3.01", "3.02", "3.29",
                            "3.30", "3.34"};
  for (const std::string v : versions) {
    SCOPED_TRACE(v);
    ClearShow(0);
    // An earlier pass may have loaded the mark. Left in place, it would hide a load that failed to
    // set the period.
    Store16(kSettingAutosavePeriod, autosaveBefore);
    OldShow show(v);
    g_Messages.current = 0;
    ASSERT_EQ(LoadShowFile(Write(show.Image()), kLoadAll), 1) << g_Messages.current;

    // Run marks, the second channel list of files before 2.00 gone.
    const u32 cue = FindCue(10);
    ASSERT_NE(cue, 0u);
    EXPECT_EQ(ListBytes(Load32(cue + kCueChannelListField)), Words({0x4000, 3, 200, 5, 100, kListEnd}));
    // Intensity on the 16-bit scale from 2.80.
    const u16 intensity = Before(v, "2.80") ? 32768 : 128;
    // Before 2.80 the intensity 128 becomes 128 * 256 = 32768, while attribute 1 keeps its 500.
    EXPECT_EQ(ListBytes(Load32(cue + kCueAttributeListField)), Words({0, intensity, 1, 500, kListEnd}));
    // Cue fields: the free/fixed byte from 2.60.
    EXPECT_EQ(Load16(cue + kCueOutTimeField), 10);
    EXPECT_EQ(Load16(cue + kCueCommandNumberField), 110);
    EXPECT_EQ(Load8(cue + kCueShapeBaseField), Before(v, "2.60") ? 0 : 1);
    // Shapes from 2.40, their magnitudes on the curve from 2.70.
    const Bytes magnitudes = Before(v, "2.40")   ? Bytes{}
                             : Before(v, "2.70") ? Bytes{static_cast<u8>(-5), 100}
                                                 : Bytes{static_cast<u8>(-50), 100};
    // Before 2.70 the -50 becomes -5 with its sign kept, and 100 stays 100.
    EXPECT_EQ(ShapeListMagnitudes(Load32(cue + kCueShapeListField)), magnitudes);
    // Older images do hold a shape 1000 in their 14-byte form, but the load must drop it.
    EXPECT_EQ(ShapeExists(1000), !Before(v, "2.40"));
    // The part: its word from 2.40.
    const LevelListRef parts = ListOfHandle(Load32(cue + kCuePartTableField));
    // Stops here if the table is shorter than one part, because the reads below use fixed offsets
    // into it.
    ASSERT_GE(parts.bytes, kCuePartSize);
    EXPECT_EQ(Load16(parts.offset), 1);
    EXPECT_EQ(Load16(parts.offset + kCuePartWordField), Before(v, "2.40") ? 0 : 7);
    EXPECT_EQ(Load16(parts.offset + kCuePartDelayField), 6);
    EXPECT_EQ(ListBytes(Load32(parts.offset + kCuePartChannelListField)),
              Words({0x4000, 3, 200, 6, 50, kListEnd}));
    // Groups: times from 2.50, bytes from 2.60.
    const u32 group = FindGroup(10);
    ASSERT_NE(group, 0u);
    EXPECT_EQ(Load16(group + kGroupWaitField), Before(v, "2.50") ? 0 : 13);
    EXPECT_EQ(Load8(group + kGroupShapeBaseField), Before(v, "2.60") ? 0 : 2);
    EXPECT_EQ(ListBytes(Load32(group + kGroupChannelListField)), Words({0x4000, 3, 200, 7, 77, kListEnd}));
    // DIM palettes from 2.00; by type before 3.03, given to both fixtures of the type.
    const u32 dim = FindPalette(kFindExact, static_cast<u16>(kPaletteDimFamily | 10));
    if (Before(v, "2.00")) {
      EXPECT_EQ(dim, 0u);
    } else {
      ASSERT_NE(dim, 0u);
      // Just the end word, even for files before 3.03, which store no channel list for the
      // palette.
      EXPECT_EQ(ListBytes(Load32(dim + kPaletteChannelListField)), Words({kListEnd}));
      const u16 level = Before(v, "2.80") ? 200 << 8 : 200;
      EXPECT_EQ(ListBytes(Load32(dim + kPaletteAttributeListField)),
                Before(v, "3.03") ? Words({0, level, 64, level, kListEnd}) : Words({64, level, kListEnd}));
    }
    // The patch: fixture bytes from the fixture base, the first byte moved before 2.80.
    EXPECT_EQ(Load16(PatchEntryOffset(0) + kPatchTargetField), 0);
    // Only the fixture's first byte shifts; byte 5 of fixture 2 below keeps its place in every
    // version.
    EXPECT_EQ(Load16(PatchEntryOffset(10) + kPatchTargetField), consoleChannels + (Before(v, "2.80") ? 1 : 0));
    EXPECT_EQ(Load16(PatchEntryOffset(11) + kPatchTargetField), consoleChannels + 128 + 5);
    // Fixture rows from 2.50.
    EXPECT_EQ(FixtureSlotOf(1), kFixtureSlot);
    EXPECT_EQ(Load16(kFixtureRowsOffset + kFixtureRowSize + 2), Before(v, "2.50") ? 0 : 101);
    // The time code event's target at byte 5 from 3.30; every day before.
    const LevelListRef events = ListOfHandle(Load32(kTimeCodeStateOffset + kTimeCodeEventListField));
    ASSERT_GE(events.bytes, 12u);
    // 0x7F sets all seven weekday bits, the value given to events from files that store none.
    EXPECT_EQ(Load8(events.offset + 4), Before(v, "3.30") ? 0x7F : 0x05);
    EXPECT_EQ(Load8(events.offset + 5), 2);
    EXPECT_EQ(Load16(events.offset + 6), 10);
    // Setup: the autosave period from 2.72; the timing rows after POS moved up before 2.00.
    EXPECT_EQ(Load16(kSettingAutosavePeriod), Before(v, "2.72") ? autosaveBefore : kAutosaveMark);
    EXPECT_EQ(Load8(kTimingProfilesOffset), Before(v, "2.00") ? 8 : 7);
    EXPECT_EQ(Load8(kDeviceOptionsOffset + 1), 1);  // port A on
  }
}

// Uses the load of everything as the reference for the selective load, with one version on each
// side of the 2.70 magnitude change.
TEST_F(ShowVersionsTest, LoadSelectedConvertsShapeListsAsLoadAllDoes) {
  EnsureDosFolder("C:SHOWS");
  for (const std::string v : {"2.69", "2.70"}) {
    SCOPED_TRACE(v);
    const std::string name = Write(OldShow(v).Image());
    ClearShow(0);
    ASSERT_EQ(LoadShowFile(name, kLoadAll), 1);
    const Bytes all = ShapeListMagnitudes(Load32(FindCue(10) + kCueShapeListField));
    const Bytes allGroup = ShapeListMagnitudes(Load32(FindGroup(10) + kGroupShapeListField));
    ClearShow(0);
    // The table is global, so every entry is cleared before cue 10 and group 10 are chosen.
    for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
    LoadSelectedTable[kLoadCues] = LoadSelectedItem{10, 10, 1, 0};
    LoadSelectedTable[kLoadGroups] = LoadSelectedItem{10, 10, 1, 0};
    // Queued ahead of the call, since the test can't post a key while LoadShowFile is running.
    PostInput(kKeyEventBase + kKeyEnter, 1);
    ASSERT_EQ(LoadShowFile(name, kLoadSelected), 1);
    EXPECT_EQ(ShapeListMagnitudes(Load32(FindCue(10) + kCueShapeListField)), all);
    EXPECT_EQ(ShapeListMagnitudes(Load32(FindGroup(10) + kGroupShapeListField)), allGroup);
    // Makes sure the comparisons above didn't just match two empty lists.
    EXPECT_EQ(all.size(), 2u);
  }
}

TEST_F(ShowVersionsTest, VersionsOutsideTheReadRangeAreRefused) {
  EnsureDosFolder("C:SHOWS");
  // Taken before the first attempt and compared after each one: a refused file must leave show
  // memory exactly as it was.
  const Bytes memory = test::ShowMemoryImage();
  const struct {
    const char* version;
    u16 message;
  } cases[] = {{"1.19", kMsgFileOperationFailed}, {"3.35", kMsgNewerVersion}, {"3x30", kMsgFileOperationFailed}};
  for (const auto& c : cases) {
    // A complete 3.30 image in which only the version text is replaced, so nothing else can cause
    // the refusal. 1.19 and 3.35 lie just outside the range the first test loads; 3x30 has no
    // valid separator.
    Bytes image = OldShow("3.30").Image();
    std::memcpy(image.data() + kShowVersionTextField, c.version, 4);
    g_Messages.current = 0;
    EXPECT_EQ(LoadShowFile(Write(image), kLoadAll), 2) << c.version;
    EXPECT_EQ(g_Messages.current, c.message) << c.version;
    // Takes the unpacked image directly and reports the same result for all three cases, though
    // the message differs for the newer version.
    EXPECT_EQ(ParseShowImage(image.data(), static_cast<u32>(image.size()), kLoadAll), kParseDamaged);
    EXPECT_TRUE(test::ShowMemoryImage() == memory) << c.version;
  }
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// Writes show loader fuzz seeds of older versions (fuzz/show_loader.cpp gives their form)
// into the folder named by ZN_WRITE_SHOW_SEEDS. Skipped without the variable.
TEST_F(ShowVersionsTest, WritesOlderVersionFuzzSeeds) {
  // The folder must already exist, because opening an output stream doesn't create one.
  const char* folder = std::getenv("ZN_WRITE_SHOW_SEEDS");
  if (folder == nullptr) GTEST_SKIP() << "ZN_WRITE_SHOW_SEEDS names no seed folder";
  for (const char* v : {"1.39", "2.39", "2.69", "3.02"}) {
    const Bytes image = OldShow(v).Image();
    for (const u8 mode : {u8{0}, u8{1}}) {
      const std::string name = std::string(folder) + "/old-" + v + (mode == 0 ? "-load-all" : "-load-selected");
      std::ofstream out(name, std::ios::binary);
      // The mode byte and two more bytes come ahead of the image: all zero for a full load, 1,
      // 0xFF, 0xFF for a selective one.
      const u8 prefix[3] = {mode, static_cast<u8>(mode == 0 ? 0 : 0xFF), static_cast<u8>(mode == 0 ? 0 : 0xFF)};
      out.write(reinterpret_cast<const char*>(prefix), 3);
      // The image goes out unpacked, unlike the files made by Write().
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
  }
}

}  // namespace
}  // namespace zn
