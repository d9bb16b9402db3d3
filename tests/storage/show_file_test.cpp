/*
 * Saves shows to files on the console's C drive, loads them back and compares, and checks that
 * refused files leave the show in memory unchanged. A typical test starts the console, fills the
 * show, saves it, alters memory so that a later match means something, then loads the file.
 * SerializedImage yields the current show unpacked, and FileOf packs an edited image into a file
 * again. Show memory, the selection tables and the current message are globals, so tests set them
 * before the call they examine. Two more tests write fuzz seeds when an environment variable names
 * a folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/dispatcher.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "library/library_services.h"
#include "platform/paths.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/show_loader.h"
#include "storage/show_statistics.h"
#include "storage/storage_services.h"
#include "support/console_fixture.h"
#include "support/show_images.h"
#include "ui/messages.h"

namespace zn {
namespace {

using Bytes = std::vector<u8>;

// The show's image as the writer makes it, without touching the buffer of the files.
Bytes SerializedImage() {
  // The static buffer is allocated on the first call and reused later. The result is a copy cut to
  // the length SerializeShow returns, so an earlier image keeps its bytes when the show is
  // serialised again.
  static Bytes scratch(kShowFileBufferSize);
  const u32 size = SerializeShow(scratch.data(), kShowFileBufferSize);
  return Bytes(scratch.begin(), scratch.begin() + size);
}

Bytes Body(const Bytes& image) { return Bytes(image.begin() + kShowHeaderSize, image.end()); }

class ShowFileTest : public test::ConsoleFixture {
 protected:
  // Maps the DOS name by cutting its first two characters and turning the backslashes:
  // C:SHOWS\NEW_000.ZN becomes C/SHOWS/NEW_000.ZN below the data folder. The drive letter is not
  // looked at, so the name must be one on C. A file that cannot be opened gives an empty vector.
  Bytes ReadFile(const std::string& dosName) {
    std::string path = DataPath("C/" + dosName.substr(2));
    for (char& c : path) c = c == '\\' ? '/' : c;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Takes a path relative to the data folder, not a DOS name as ReadFile does. An existing file is
  // replaced, and the temporary stream closes at the end of the statement, before a load can open
  // the file.
  void WriteFile(const std::string& relative, const Bytes& bytes) {
    std::ofstream(DataPath(relative), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file of a header and the packed body of an image.
  static Bytes FileOf(const Bytes& image) {
    // The packed length is not known in advance, so the buffer gets room for both headers, the
    // whole image, an eighth of it again and 1024 bytes. The resize below trims it.
    Bytes file(kShowHeaderSize + kPackedBlockHeaderSize + image.size() + image.size() / 8 + 1024);
    std::memcpy(file.data(), image.data(), kShowHeaderSize);
    const u32 packed = PackBlock(image.data() + kShowHeaderSize, static_cast<u32>(image.size()) - kShowHeaderSize,
                                 file.data() + kShowHeaderSize,
                                 static_cast<u32>(file.size()) - kShowHeaderSize);
    file.resize(kShowHeaderSize + packed);
    return file;
  }
  // The regions of the show memory that hold no heap addresses.
  static Bytes FixedRegions() {
    const Bytes all = test::ShowMemoryImage();
    Bytes out;
    const struct {
      u32 from, to;
    } regions[] = {{kSettingsOffset, kNetworkConsoleCountOffset},
                   {kShowTitleOffset, kShowTitleOffset + kShowTitleSize},
                   {kUserPageOffset, kUserPageOffset + kUserPageSize},
                   {kPatchOffset, kFixtureTypeModifiedOffset},
                   // The page called last is the console's, not the show's: a file does not
                   // carry it.
                   {kFixtureRowsOffset, kOptionCurrentPage}};
    for (const auto& r : regions) out.insert(out.end(), all.begin() + r.from, all.begin() + r.to);
    return out;
  }
};

TEST_F(ShowFileTest, AFreshShowSavedAsTheNewEntryHasTheHeaderOfTheFormat) {
  StartConsole();
  const std::string name = NewShowFileName("C:SHOWS\\");
  ASSERT_EQ(name, "C:SHOWS\\NEW_000.ZN");
  // Set by hand so that the 0 read after the save can only come from the save.
  Store8(kShowModifiedOffset, 1);
  ASSERT_EQ(SaveShowFile(name), 1);
  EXPECT_EQ(ShowModified(), 0);
  const Bytes file = ReadFile(name);
  ASSERT_GE(file.size(), kShowHeaderSize + kPackedBlockHeaderSize);
  // The texts are compared with their closing NUL: 17 characters and a NUL fill bytes 0 to 17, the
  // next text starts at 18 and the version at 30. The title takes the 20 bytes from 36 to 55.
  EXPECT_EQ(std::memcmp(file.data(), "GLEAM  INDUSTRIES\0", 18), 0);
  EXPECT_EQ(std::memcmp(file.data() + 18, "KORVO_ZEL  \0", 12), 0);
  EXPECT_EQ(std::memcmp(file.data() + 30, "V3.30\0", 6), 0);
  EXPECT_EQ(std::memcmp(file.data() + 36, g_Arena + kShowTitleOffset, 20), 0);
  EXPECT_EQ(file[57], 0x34);
  EXPECT_EQ(LoadLE16(file.data() + 58), ChannelCount());
  EXPECT_EQ(LoadLE16(file.data() + 60), 1024);
  EXPECT_EQ(LoadLE16(file.data() + 64), 24);
  EXPECT_EQ(file[66], 0x01);  // statistics flags: filled, nothing edited
  EXPECT_EQ(file[67], 0x00);
  // Read low byte first, the last two bytes are 0x0168, which is 360 and means shape 36.0, as
  // numbers are kept in tenths.
  const u8 shapes[6] = {0x00, 0x00, 0xFF, 0xFF, 0x68, 0x01};  // no user shape; last 36.0
  EXPECT_EQ(std::memcmp(file.data() + 66 + 38, shapes, 6), 0);
  // The next new entry takes the next number.
  EXPECT_EQ(NewShowFileName("C:SHOWS\\"), "C:SHOWS\\NEW_001.ZN");
}

TEST_F(ShowFileTest, AFullShowSavedAndLoadedBackIsTheSameShow) {
  StartConsole();
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  const Bytes before = SerializedImage();
  const Bytes regions = FixedRegions();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\FULL.ZN"), 1);
  // Another show in memory, then the file loaded over it.
  ClearShow(0);
  // Without this check a ClearShow that did nothing would let the comparison after the load pass
  // for free.
  ASSERT_NE(Body(SerializedImage()), Body(before));
  ASSERT_EQ(LoadShowFile("C:SHOWS\\FULL.ZN", kLoadAll), 1);
  EXPECT_EQ(ShowModified(), 0);
  const Bytes after = SerializedImage();
  EXPECT_EQ(after.size(), before.size());
  EXPECT_TRUE(Body(after) == Body(before));
  EXPECT_TRUE(std::memcmp(after.data(), before.data(), kShowHeaderSize) == 0);
  EXPECT_TRUE(FixedRegions() == regions);
}

TEST_F(ShowFileTest, AnEmptyFixtureTypeSlotDoesNotEndTheFixturesSection) {
  StartConsole();
  ASSERT_TRUE(FixtureSlotUsed(1) && FixtureSlotUsed(2));
  ASSERT_TRUE(ResizeFixtureTypeSlot(1, 0));
  std::vector<u8> third;
  SerialiseFixtureType(2, third);
  ASSERT_EQ(SaveShowFile("C:SHOWS\\SLOTS.ZN"), 1);
  // Refills slot 1, as the next line asserts, so the load has to empty it again. Otherwise the
  // later check on slot 1 would pass without the file being read.
  InitFixtureTypeCache(0);
  ASSERT_TRUE(FixtureSlotUsed(1));
  ASSERT_EQ(LoadShowFile("C:SHOWS\\SLOTS.ZN", kLoadAll), 1);
  EXPECT_FALSE(FixtureSlotUsed(1));
  std::vector<u8> back;
  // Slots count from 0, so slot 2 is the third one. It lies behind the emptied slot and must still
  // match its bytes from before the save.
  SerialiseFixtureType(2, back);
  EXPECT_EQ(back, third);
}

TEST_F(ShowFileTest, AShowWhoseMessageFileIsMissingKeepsTheConsolesLanguage) {
  StartConsole();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\LANG.ZN"), 1);
  // The message file of the show's language is gone by the time it loads: the load must
  // not end the console.
  std::string path;
  ASSERT_TRUE(MapDosPath(MessageFileName(Language()), path));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(LoadShowFile("C:SHOWS\\LANG.ZN", kLoadAll), 1);
  EXPECT_EQ(Language(), 0);
}

TEST_F(ShowFileTest, APageWithoutMastersTakesItsMasksAndCrossfadersOnly) {
  StartConsole();
  // Page numbers are in tenths: 10 is page 1.0, the same 10 that stands in the pattern below.
  ASSERT_TRUE(RecordPage(10));  // a fresh console assigns nothing
  const Bytes image = SerializedImage();
  // Tag, reserved word, one page, number 1.0, empty text; the 22 bytes of masks and
  // crossfaders; the live assignment the same; then the macros' tag.
  const u8 head[] = {0x00, 0x07, 0, 0, 1, 0, 10, 0, 0, 0};
  const auto at = std::search(image.begin(), image.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, image.end());
  const std::size_t page = static_cast<std::size_t>(at - image.begin()) + sizeof head;
  // The checks reach 48 bytes on: 22 for the page, 22 for the live assignment, then a tag and a
  // word of two bytes each.
  ASSERT_LE(page + 48, image.size());
  const auto zeros = [&](std::size_t from) {
    return std::all_of(image.begin() + from, image.begin() + from + 6, [](u8 b) { return b == 0; });
  };
  EXPECT_TRUE(zeros(page));       // the page's three masks
  EXPECT_TRUE(zeros(page + 22));  // the live assignment's
  EXPECT_EQ(LoadLE16(image.data() + page + 44), kSectionMacros);
  EXPECT_EQ(LoadLE16(image.data() + page + 46), 0);
}

TEST_F(ShowFileTest, RefusedFilesChangeNothing) {
  StartConsole();
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  ASSERT_EQ(SaveShowFile("C:SHOWS\\GOOD.ZN"), 1);
  const Bytes good = ReadFile("C:SHOWS\\GOOD.ZN");
  const Bytes memory = test::ShowMemoryImage();

  Bytes tooLong = good;
  tooLong.resize(kMaxShowFileSize + 1, 0);
  Bytes newer = good;
  std::memcpy(newer.data() + kShowVersionTextField, "3.35", 4);
  // A tag out of place inside an intact packed body.
  Bytes image(kShowFileBufferSize);
  std::memcpy(image.data(), good.data(), kShowHeaderSize);
  ASSERT_TRUE(UnpackBlock(good.data() + kShowHeaderSize, static_cast<u32>(good.size()) - kShowHeaderSize,
                          image.data() + kShowHeaderSize, kShowFileBufferSize - kShowHeaderSize));
  // UnpackBlock leaves the unpacked length in the shared BlockCodecHeader. The image is cut to it
  // straight after the call, so that FileOf does not pack unused buffer bytes as part of the body.
  image.resize(kShowHeaderSize + BlockCodecHeader.unpackedSize);
  Bytes badTag = image;
  // The body opens with the tag of its first section, and this alters the tag's first byte. FileOf
  // packs the result anew, so the unpacking succeeds and the parser has to notice.
  badTag[kShowHeaderSize] = 0x41;
  Bytes cut = image;  // the body ends inside the setup section
  cut.resize(cut.size() - kUserPageSize - 40);
  Bytes manyFixtures = image;
  StoreLE16(manyFixtures.data() + kShowFixtureCountField, 513);
  Bytes badPacked = good;
  // XOR with a value other than 0 changes the byte whatever it held, which storing a constant
  // would not ensure.
  badPacked[good.size() / 2] ^= 0x5A;

  const struct {
    const char* name;
    Bytes file;
    u16 message;
  } cases[] = {{"1,747,626 bytes", tooLong, kMsgFileOperationFailed},
               {"version 3.35", newer, kMsgNewerVersion},
               {"tag out of place", FileOf(badTag), kMsgFileOperationFailed},
               {"body cut short", FileOf(cut), kMsgFileOperationFailed},
               {"513 fixtures", FileOf(manyFixtures), kMsgFileOperationFailed},
               {"damaged packing", badPacked, kMsgFileOperationFailed}};
  for (const auto& c : cases) {
    WriteFile("C/SHOWS/BAD.ZN", c.file);
    // Reset in each round, since a message left by the case before could satisfy the check below.
    g_Messages.current = 0;
    EXPECT_EQ(LoadShowFile("C:SHOWS\\BAD.ZN", kLoadAll), 2) << c.name;
    EXPECT_EQ(g_Messages.current, c.message) << c.name;
    EXPECT_TRUE(test::ShowMemoryImage() == memory) << c.name;
  }
  // The largest file the loader takes is read (and refused here only for its bytes).
  EXPECT_EQ(ParseShowImage(image.data(), static_cast<u32>(image.size()), kLoadAll), kParseLoaded);
}

TEST_F(ShowFileTest, AShowTooLargeForAFileIsNotWrittenAndStaysModified) {
  StartConsole();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\KEEP.ZN"), 1);
  const Bytes old = ReadFile("C:SHOWS\\KEEP.ZN");
  ASSERT_TRUE(test::FillShowWithNoise());
  const Bytes image = SerializedImage();
  Store8(kShowModifiedOffset, 1);
  const int result = SaveShowFile("C:SHOWS\\KEEP.ZN");
  Bytes packed(image.size() * 2);
  // Packs the same image once more to learn how long the file would have been, header included. If
  // it fits under the limit after all, the refusal cannot be expected and the test is skipped.
  const u32 size = kShowHeaderSize + PackBlock(image.data() + kShowHeaderSize, static_cast<u32>(image.size()) - kShowHeaderSize,
                                               packed.data(), static_cast<u32>(packed.size()));
  if (size <= kMaxShowFileSize) GTEST_SKIP() << "the noise show packed to " << size << " bytes";
  EXPECT_EQ(result, 2);
  EXPECT_EQ(g_Messages.current, kMsgCannotWrite);
  EXPECT_EQ(ShowModified(), 1);
  EXPECT_TRUE(ReadFile("C:SHOWS\\KEEP.ZN") == old);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// Writes the show loader's fuzz seeds (fuzz/show_loader.cpp gives their form) into the
// folder named by ZN_WRITE_SHOW_SEEDS: images of a fresh and of a small show, as the
// writer makes them. Skipped without the variable.
TEST_F(ShowFileTest, WritesTheShowLoaderFuzzSeeds) {
  const char* folder = std::getenv("ZN_WRITE_SHOW_SEEDS");
  if (folder == nullptr) GTEST_SKIP() << "ZN_WRITE_SHOW_SEEDS names no seed folder";
  StartConsole();
  const auto write = [folder](const char* name, std::initializer_list<u8> head, const Bytes& image) {
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    const Bytes prefix(head);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  };
  write("fresh-load-all", {0, 0, 0}, SerializedImage());
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  const Bytes image = SerializedImage();
  write("small-load-all", {0, 0, 0}, image);
  write("small-load-selected", {1, 0xFF, 0xFF}, image);
  write("small-fixtures", {2, 0, 0}, image);
}

// Writes the seeds of the fuzz targets of whole show files into the corpus folder named by
// ZN_WRITE_FUZZ_SEEDS: show_file/ (fuzz/show_file.cpp gives the form) and shows_screen/
// (fuzz/shows_screen.cpp): files of a fresh and of a small show as the writer saves them.
// Skipped without the variable.
TEST_F(ShowFileTest, WritesTheShowFileFuzzSeeds) {
  const char* corpus = std::getenv("ZN_WRITE_FUZZ_SEEDS");
  if (corpus == nullptr) GTEST_SKIP() << "ZN_WRITE_FUZZ_SEEDS names no corpus folder";
  StartConsole();
  // The stream does not create folders, so show_file and shows_screen must exist below the corpus
  // folder. A failed assertion leaves only the lambda: the test is marked as failed but goes on to
  // the next seed.
  const auto write = [corpus](const std::string& name, const Bytes& seed) {
    std::ofstream out(std::string(corpus) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    ASSERT_TRUE(out.good()) << name;
  };
  const auto prefixed = [](std::initializer_list<u8> head, const Bytes& file) {
    Bytes seed(head.size() + file.size());
    std::copy(head.begin(), head.end(), seed.begin());
    std::copy(file.begin(), file.end(), seed.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return seed;
  };
  // A folder entry of shows_screen: name, size, bytes.
  const auto entry = [](const std::string& name, const Bytes& file) {
    // One byte of name length, the name, four bytes of size with the low byte first, then the
    // contents. For GALA.ZN the name takes bytes 1 to 7, the size 8 to 11, and the contents start
    // at 12.
    Bytes e(1 + name.size() + 4 + file.size());
    e[0] = static_cast<u8>(name.size());
    std::copy(name.begin(), name.end(), e.begin() + 1);
    StoreLE32(e.data() + 1 + name.size(), static_cast<u32>(file.size()));
    std::copy(file.begin(), file.end(), e.begin() + 5 + static_cast<std::ptrdiff_t>(name.size()));
    return e;
  };
  ASSERT_EQ(SaveShowFile("C:SHOWS\\FRESH.ZN"), 1);
  const Bytes fresh = ReadFile("C:SHOWS\\FRESH.ZN");
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  ASSERT_EQ(SaveShowFile("C:SHOWS\\SMALL.ZN"), 1);
  const Bytes small = ReadFile("C:SHOWS\\SMALL.ZN");
  write("show_file/fresh-load-all", prefixed({0, 0, 0}, fresh));
  write("show_file/small-load-all", prefixed({0, 0, 0}, small));
  write("show_file/small-load-selected", prefixed({1, 0xFF, 0xFF}, small));
  write("show_file/small-fixtures", prefixed({2, 0, 0}, small));

  const std::string text = "A show described in text\r\nsecond line\r\n";
  const Bytes notes(text.begin(), text.end());
  const std::string title = "Retitled";
  // The third byte is the length of the title that follows, 8 for Retitled. Seeds without a new
  // title have 0 there and go straight on to the entries.
  Bytes shows = prefixed({0, 1, static_cast<u8>(title.size())}, Bytes(title.begin(), title.end()));
  for (const Bytes& e : {entry("GALA.ZN", small), entry("NOTES.TXT", notes), entry("aria.zn", fresh),
                         entry("long name.zn", fresh)}) {
    shows.insert(shows.end(), e.begin(), e.end());
  }
  write("shows_screen/shows-and-text", shows);
  Bytes ascii = prefixed({1, 0, 0}, Bytes());
  for (const Bytes& e : {entry("NOTES.TXT", notes), entry("GALA.ZN", small)}) {
    ascii.insert(ascii.end(), e.begin(), e.end());
  }
  write("shows_screen/text-list", ascii);
  write("shows_screen/fresh-untitled", prefixed({0, 0, 0}, entry("FRESH.ZN", fresh)));
  // Found by fuzzing: two names of one console name, the second one retitled.
  Bytes twins = prefixed({0, 1, static_cast<u8>(title.size())}, Bytes(title.begin(), title.end()));
  for (const Bytes& e : {entry("ARIA.ZN", small), entry("aria.zn", fresh)}) {
    twins.insert(twins.end(), e.begin(), e.end());
  }
  write("shows_screen/case-twins", twins);
}

}  // namespace
}  // namespace zn

namespace zn {
namespace {

// The masters and crossfaders as a page would record them now.
Bytes LiveAssignment() {
  // The buffer starts as zeros, so bytes that the capture does not write compare equal between two
  // calls.
  Bytes page(kPageSize);
  CapturePageEntries(page.data());
  return page;
}

TEST_F(ShowFileTest, TheLiveAssignmentOfMastersAndCrossfadersComesBackWithTheShow) {
  StartConsole();
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  // Six masters get six different kinds of assignment, so the file has to bring back the kind as
  // well as the numbers.
  ASSERT_TRUE(AssignMasterChannel(0, 30));
  ASSERT_TRUE(AssignMasterGroup(1, kAssignGroup, 20));
  ASSERT_TRUE(AssignMasterCue(2, kAssignCueAbsolute, 40));
  ASSERT_TRUE(AssignMasterCueList(3, 10, 50));
  ASSERT_TRUE(AssignMasterEffect(4, kAssignEffectRate, 10));
  ASSERT_TRUE(AssignMasterRateLevel(5, kAssignLevelMaster, 1, 1, 4));
  SetCrossfaderContents(0, 20, 30, 10, 90);
  const Bytes live = LiveAssignment();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\LIVE.ZN"), 1);

  ClearShow(0);
  ASSERT_NE(LiveAssignment(), live);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\LIVE.ZN", kLoadAll), 1);
  EXPECT_EQ(LiveAssignment(), live);
  EXPECT_EQ(Load8(MasterOffset(4) + kMasterKindField), kAssignEffectRate);

  // Load Selected assigns the masters only with the pages row.
  ClearShow(0);
  // The table is global and keeps its rows between loads, so it is emptied before the wanted rows
  // are set. The cue row's bounds below are in tenths: 1.0 to 999.0.
  for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
  LoadSelectedTable[kLoadCues] = LoadSelectedItem{10, 9990, 1, 0};
  // ENTER is queued before the call, because the test gets no turn to press a key while
  // LoadShowFile runs. The full loads here are made without one.
  PostInput(kKeyEventBase + kKeyEnter, 1);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\LIVE.ZN", kLoadSelected), 1);
  EXPECT_EQ(Load8(MasterOffset(2) + kMasterKindField), kAssignNone);
  // The cue row set above still stands, so this load takes both cues and pages.
  LoadSelectedTable[kLoadPages] = LoadSelectedItem{0, 0, 1, 0};
  PostInput(kKeyEventBase + kKeyEnter, 1);
  ASSERT_EQ(LoadShowFile("C:SHOWS\\LIVE.ZN", kLoadSelected), 1);
  // No group or effect came with the cues: those masters stay unassigned.
  const Bytes merged = LiveAssignment();
  for (u32 m : {0u, 2u, 3u, 5u}) {
    EXPECT_EQ(std::memcmp(merged.data() + PageMasterEntry(m), live.data() + PageMasterEntry(m), kPageEntrySize), 0) << m;
  }
  // Masters 1 and 4 were given a group and an effect; a first word of 0 means that nothing is
  // assigned.
  for (u32 m : {1u, 4u}) EXPECT_EQ(LoadLE16(merged.data() + PageMasterEntry(m)), 0) << m;
}

TEST_F(ShowFileTest, TheDeviceSlotsComeBackWithTheShowAndADamagedOneIsRefused) {
  StartConsole();
  u8* slot = g_DeviceCache.bytes + DeviceSlotOffset(1);
  std::memset(slot, 0, kDeviceSlotSize);
  std::memcpy(slot + kDeviceSlotFileName, "CDP-----.SNY", 12);  // a name no other slot has
  // The file name is held twice: in the slot itself and again at byte 13 of the cache.
  std::memcpy(g_DeviceCache.bytes + 13, "CDP-----.SNY", 12);
  slot[kDeviceSlotBaud] = 1;
  slot[kDeviceSlotParity] = 2;
  StoreLE16(slot + kDeviceSlotCommandCount, 2);
  std::memcpy(slot + kDeviceSlotCommands, "PLAY", 4);
  // A command record has its name at the start and its data text 14 bytes in. The second command
  // lies kDeviceCommandSize further on.
  std::memcpy(slot + kDeviceSlotCommands + 14, "PL*0D", 5);
  std::memcpy(slot + kDeviceSlotCommands + kDeviceCommandSize, "STOP", 4);
  std::memcpy(slot + kDeviceSlotCommands + kDeviceCommandSize + 14, "*7E*07", 6);
  const Bytes slots(g_DeviceCache.bytes + DeviceSlotOffset(0), g_DeviceCache.bytes + kDeviceCacheSize);
  Store8(kDeviceOptionsOffset + 3, 1);  // slot 1 modified
  ASSERT_EQ(SaveShowFile("C:SHOWS\\DEV.ZN"), 1);
  EXPECT_EQ(Load8(kDeviceOptionsOffset + 3), 0);  // saved with the show

  std::memset(g_DeviceCache.bytes + DeviceSlotOffset(0), 0, kDeviceCacheSize - DeviceSlotOffset(0));
  ASSERT_EQ(LoadShowFile("C:SHOWS\\DEV.ZN", kLoadAll), 1);
  EXPECT_TRUE(Bytes(g_DeviceCache.bytes + DeviceSlotOffset(0), g_DeviceCache.bytes + kDeviceCacheSize) == slots);

  // The record's checksum one off: the file is damaged and nothing changes.
  Bytes image = SerializedImage();
  const char name[] = "CDP-----.SNY";
  // The search stops at the first match, which is the wanted record because no other slot has this
  // name. Ending at name + 12 leaves out the literal's NUL.
  const auto at = std::search(image.begin(), image.end(), name, name + 12);
  ASSERT_NE(at, image.end());
  at[16] = static_cast<u8>(at[16] + 1);
  // FileOf packs the edited image anew, so the file unpacks and the changed checksum alone has to
  // cause the refusal.
  WriteFile("C/SHOWS/BADDEV.ZN", FileOf(image));
  const Bytes memory = test::ShowMemoryImage();
  g_Messages.current = 0;
  EXPECT_EQ(LoadShowFile("C:SHOWS\\BADDEV.ZN", kLoadAll), 2);
  EXPECT_EQ(g_Messages.current, kMsgFileOperationFailed);
  EXPECT_TRUE(test::ShowMemoryImage() == memory);
}

TEST_F(ShowFileTest, ASetupWithBlackoutAndSxDisabledSwitchesThemOff) {
  StartConsole();
  for (LoadSelectedItem& item : LoadSelectedTable) item = LoadSelectedItem{};
  LoadSelectedTable[kLoadSetup] = LoadSelectedItem{0, 0, 1, 0};
  // The second pass saves the setting as 0 for contrast: the same load must then leave both states
  // at 1.
  for (const u8 disabled : {u8{1}, u8{0}}) {
    Store8(kSettingBlackoutDisabled, disabled);
    ASSERT_EQ(SaveShowFile("C:SHOWS\\KEYS.ZN"), 1);
    Store8(kSettingBlackoutActive, 1);
    Store8(kCrossfadersOffOffset, 1);
    PostInput(kKeyEventBase + kKeyEnter, 1);
    ASSERT_EQ(LoadShowFile("C:SHOWS\\KEYS.ZN", kLoadSelected), 1);
    RunUntilIdle();
    EXPECT_EQ(BlackoutActive(), disabled != 0 ? 0 : 1) << int{disabled};
    EXPECT_EQ(Load8(kCrossfadersOffOffset), disabled != 0 ? 0 : 1) << int{disabled};
  }
}

TEST_F(ShowFileTest, ASaveThatGrowsItsFileNeedsRoomForTheGrowth) {
  StartConsole();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\ROOM.ZN"), 1);
  const Bytes small = ReadFile("C:SHOWS\\ROOM.ZN");
  ASSERT_TRUE(test::FillShow(test::SmallShowContents()));
  Store8(kShowModifiedOffset, 1);
  // The drive as the Shows screen measured it: room for less than the file grows by.
  ShowBrowserSelection.freeSpace = 64;
  g_Messages.current = 0;
  EXPECT_EQ(SaveShowFile("C:SHOWS\\ROOM.ZN"), 2);
  EXPECT_EQ(g_Messages.current, kMsgNoRoomForShow);
  EXPECT_EQ(ShowModified(), 1);
  EXPECT_TRUE(ReadFile("C:SHOWS\\ROOM.ZN") == small);
  EXPECT_EQ(SaveShowFile("C:SHOWS\\NEWROOM.ZN"), 2);  // a new name grows from nothing
  // Room enough, or a file that does not grow, saves.
  ShowBrowserSelection.freeSpace = 1'000'000;
  ASSERT_EQ(SaveShowFile("C:SHOWS\\ROOM.ZN"), 1);
  // The file on disk already holds this very show, so saving it again adds 0 bytes and needs no
  // room.
  ShowBrowserSelection.freeSpace = 0;
  EXPECT_EQ(SaveShowFile("C:SHOWS\\ROOM.ZN"), 1);
  // The selection is global; the unscanned value is put back so that the figure does not reach
  // later saves.
  ShowBrowserSelection.freeSpace = kFreeSpaceNotScanned;
}

TEST_F(ShowFileTest, LoadingWhileAMacroIsRecordedIsRefused) {
  StartConsole();
  ASSERT_EQ(SaveShowFile("C:SHOWS\\REC.ZN"), 1);
  // Memory is filled after the save so that it differs from the file; a load that went through
  // would show in the comparison.
  ASSERT_TRUE(test::FillShow(test::ShowContents{}));
  const Bytes memory = test::ShowMemoryImage();
  // A value other than 0 marks a macro as being recorded. The variable is global, so the test sets
  // it back to 0 at the end.
  MacroRecording = 10;
  g_Messages.current = 0;
  EXPECT_EQ(LoadShowFile("C:SHOWS\\REC.ZN", kLoadAll), 2);
  EXPECT_EQ(g_Messages.current, kMsgRecordingCancelled);
  EXPECT_TRUE(test::ShowMemoryImage() == memory);
  MacroRecording = 0;
}

}  // namespace
}  // namespace zn
