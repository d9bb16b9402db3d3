/*
 * Loads fixture type records into the 24 slots of FixtureTypeCache from built-in data, library
 * files, slot files, the cache file and show sections, and checks the pool bytes and the files in
 * TEMP that result. InitFixtureTypeCache takes the source as its first argument: 0 for the
 * built-in types, 2 for the cache file and 3 for a show section passed in memory. Records come
 * from the builder, are mostly damaged in one place at a time, and a refused one must leave the
 * pool as it was. Tests that need the whole start and exit go through StartWithMessages and
 * ExitConsole instead of calling the cache directly.
 */
#include "core/fixture_types.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/fixture_accessors.h"
#include "core/fixture_library.h"
#include "core/fixture_patch.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "fixture_record_builder.h"
#include "platform/files.h"
#include "support/console_fixture.h"
#include "ui/messages.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;
using test::SlotBytes;
using test::TypeSpec;

// A file that cannot be opened gives an empty vector, so the size checks of the callers also catch
// a missing file.
std::vector<u8> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
  // The parent folders are made first, because an output stream creates the file but not its
  // folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class FixtureTypesTest : public ConsoleFixture {
 protected:
  // The start-up needs a message file in the working folder.
  void StartWithMessages(bool continueShow) {
    const char* folder = std::getenv("ZN_TEST_DATA");
    // The ASSERT macros leave a function with a plain return, so this helper has to stay void, and
    // a failure here ends the helper but not the test that called it.
    ASSERT_NE(folder, nullptr) << "ZN_TEST_DATA is not set";
    ASSERT_TRUE(InstallMessageFiles(folder));
    StartConsole(continueShow);
  }
  std::string Temp(const std::string& name) const { return DataPath("TEMP/" + name); }
  static u8 TypeField(u32 slot, u32 field) { return TypeByte(FixtureSlotOffset(slot) + field); }
};

// Controls, parameters and steps of each built-in type, as its header promises.
struct BuiltinCounts {
  const char* fileName;
  u32 controls, parameters, steps, footprint;
};
// The row index is the slot number: tests look up slot s in row s, and slot 5, for instance, is
// STAGEZOO. Reordering the rows breaks them.
constexpr BuiltinCounts kBuiltins[24] = {
    {"MAC500M4.---", 3, 14, 95, 16},  {"MAC600M4.---", 4, 12, 42, 14},
    {"GOLDSCAN.HPE", 0, 12, 60, 12},  {"STAGESCA.---", 2, 16, 65, 17},
    {"SUPRSCNZ.ME-", 0, 16, 18, 16},  {"STAGEZOO.---", 2, 16, 56, 19},
    {"PROFILE-.PLS", 3, 28, 60, 33},  {"COLORPRO.HX-", 7, 8, 34, 9},
    {"STUDIOBE.AM-", 7, 13, 53, 16},  {"STUDCOL-.575", 2, 13, 39, 16},
    {"STUDSPT-.575", 8, 19, 129, 24}, {"X-SPOT--.---", 15, 32, 164, 38},
    {"PROSPOTL.LX-", 5, 13, 65, 16},  {"PROWASHL.LX-", 5, 11, 36, 14},
    {"MAC2000-.16B", 3, 20, 129, 24}, {"MAC300M4.---", 3, 11, 50, 13},
    {"PAL1200-.FX4", 3, 18, 56, 20},  {"V2000WSH.E16", 4, 12, 31, 15},
    {"V2416WSH.E16", 4, 12, 15, 15},  {"VL5M2---.---", 1, 10, 10, 11},
    {"VL6M2---.---", 1, 10, 34, 11},  {"SPOT575-.XT1", 2, 14, 95, 16},
    {"WASH575-.XT1", 2, 14, 63, 16},  {"SCROLLER.11-", 0, 2, 12, 2},
};

TEST_F(FixtureTypesTest, EveryBuiltinTypeLoadsWithItsCountsAndAUsableLayout) {
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  for (u32 s = 0; s < 24; ++s) {
    SCOPED_TRACE(kBuiltins[s].fileName);
    const BuiltinCounts& b = kBuiltins[s];
    // The step count of the table is checked through this size, since a slot is exactly as long as
    // its controls, parameters and steps need.
    EXPECT_EQ(FixtureSlotLength(s), FixtureTypeMemorySize(b.controls, b.parameters, b.steps));
    // A names entry is 13 bytes, 12 characters and a closing zero, and 24 of them make the 312
    // bytes expected of the names file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FixtureTypeCache.names + s * 13)),
              b.fileName);
    EXPECT_EQ(FixtureTypeFootprint(static_cast<u8>(s)), b.footprint);
    // Every DMX channel of the footprint feeds exactly one byte of the fixture.
    const u32 t = FixtureSlotOffset(s);
    const u8 footprint = TypeField(s, kTypeFootprint);
    std::vector<int> uses(footprint, 0);
    // The control channel is counted once here. A parameter whose coarse offset is the same
    // channel is passed over below, so a shared channel still counts as one use.
    if (TypeField(s, kTypeControlOffset) < footprint) ++uses[TypeField(s, kTypeControlOffset)];
    for (u32 k = 0; k < b.parameters; ++k) {
      const u32 p = FixtureParameterAt(s, k);
      const u8 coarse = TypeByte(p + kParamCoarseOffset);
      const u8 fine = TypeByte(p + kParamFineOffset);
      // Offsets outside the footprint feed no channel of the fixture. Skipping them also keeps the
      // index inside the uses vector.
      if (coarse < footprint && coarse != TypeField(s, kTypeControlOffset)) ++uses[coarse];
      if (fine < footprint) ++uses[fine];
    }
    for (u8 c = 0; c < footprint; ++c) EXPECT_EQ(uses[c], 1) << "channel " << int(c);
    EXPECT_EQ(TypeByte(t + kTypeWheelMode), 3);
  }
}

TEST_F(FixtureTypesTest, TheScrollerDerivesItsFramesAndExternalDimmer) {
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  const u32 slot = 23;
  // In memory the header takes 280 bytes, a parameter 26 and a step 14, more than the 56, 20 and
  // 12 bytes of the file form. Here that is 280 + 52 + 168 = 500.
  EXPECT_EQ(FixtureSlotLength(slot), 280u + 2 * 26 + 12 * 14);
  EXPECT_EQ(TypeField(slot, kTypeFlags) & kTypeFlagScroller, kTypeFlagScroller);
  const u32 scroll = FindScrollParameter(slot);
  ASSERT_NE(scroll, kDummyParameter);
  EXPECT_EQ(TypeByte(scroll + kParamAttribute), 3);
  EXPECT_EQ(FindParameterByCode(slot, kFunctionDimmer).attribute, 0);
  ASSERT_EQ(TypeWord(scroll + kParamStepCount), 11);
  for (u32 i = 0; i < 11; ++i) {
    const u32 step = FixtureStepAt(scroll, i);
    // A frame's position is the middle of its step's range, so the table can be worked out again
    // from the steps alone.
    const u32 centre = (TypeWord(step + kStepMinimum) + TypeWord(step + kStepMaximum)) / 2;
    EXPECT_EQ(TypeWord(FixtureSlotOffset(slot) + kTypeFrameTable + i * 2), centre) << i;
  }
  // Eleven frames fill entries 0 to 10, and the entry after the last one stays zero.
  EXPECT_EQ(TypeWord(FixtureSlotOffset(slot) + kTypeFrameTable + 11 * 2), 0);
  EXPECT_EQ(FixtureTypeFootprint(slot), 2u);
  EXPECT_EQ(TypeField(slot, kTypeColourCaps) & 0x08, 0x08);
}

TEST_F(FixtureTypesTest, AFreshStartWritesTheWorkingFilesAndTheExitLeavesOnlyTheCache) {
  StartWithMessages(false);
  EXPECT_EQ(ReadAll(Temp("88888888.000")).size(), 312u);
  for (const BuiltinCounts& b : kBuiltins) {
    const std::vector<u8> file = ReadAll(Temp(b.fileName));
    ASSERT_FALSE(file.empty()) << b.fileName;
    // The loop variable is a reference into the table, so its address less the table's start is
    // the row index, which is also the slot number.
    EXPECT_EQ(file, std::vector<u8>(BuiltinFixtureRecord(&b - kBuiltins).data,
                                    BuiltinFixtureRecord(&b - kBuiltins).data +
                                        BuiltinFixtureRecord(&b - kBuiltins).size));
  }
  ExitConsole();
  EXPECT_EQ(ReadAll(Temp("wQteKorvoZel.fix")).size(), 300'412u);
  EXPECT_FALSE(FileExists(Temp("88888888.000")));
  for (const BuiltinCounts& b : kBuiltins) EXPECT_FALSE(FileExists(Temp(b.fileName)));
}

// One stray entry under a working file's name stops the start; the message must say which.
TEST_F(FixtureTypesTest, AStrayEntryUnderAWorkingFileNameIsNamed) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* name;
    bool link;
  };
  const Case cases[] = {
      {"a folder named like a slot file", "MAC500M4.---", false},
      {"a folder named like the names file", "88888888.000", false},
      {"a link out of the working folder named like a slot file", "MAC600M4.---", true},
  };
  for (const Case& c : cases) {
    ResetFixtureTypeCache();
    // Each case starts from an empty working folder, so the stray entry of the case before cannot
    // cause the failure. Removing the folder deletes a link itself and does not follow it to its
    // target.
    fs::remove_all(DataPath("TEMP"));
    fs::create_directories(DataPath("TEMP"));
    if (c.link) {
      fs::create_symlink("/tmp", Temp(c.name));
    } else {
      fs::create_directories(Temp(c.name));
    }
    EXPECT_NE(InitFixtureTypeCache(0), kFixtureCacheOk) << c.what;
    // A failing result alone is not enough: the problem text has to contain the entry's own name,
    // so the user can find what to remove.
    EXPECT_NE(FixtureCacheProblem().find(c.name), std::string::npos)
        << c.what << ": " << FixtureCacheProblem();
  }
  fs::remove_all(DataPath("TEMP"));
}

TEST_F(FixtureTypesTest, ContinuingReloadsEverySlotFromTheCacheFile) {
  StartWithMessages(false);
  TypeSpec custom = test::SmallHead();
  custom.fileName = "MYHEAD--.001";
  WriteAll(DataPath("C/FIXTURES/MYHEAD.FIX"), BuildRecord(custom));
  // Slot 5 held STAGEZOO.---, so the load has to write the new working file and remove the one
  // under the old name. The path in the show's form, with drive and backslash, reaches the file
  // written to C/FIXTURES above.
  ASSERT_EQ(LoadFixtureTypeFile(5, "C:FIXTURES\\MYHEAD.FIX"), kFixtureLoadDone);
  EXPECT_TRUE(FileExists(Temp("MYHEAD--.001")));
  EXPECT_FALSE(FileExists(Temp("STAGEZOO.---")));  // the slot's former working file
  // The pool is copied before the exit and compared after the second start, so all slots are
  // covered at once, the custom one and the built-in ones.
  const std::vector<u8> pool(FixtureTypeCache.store, FixtureTypeCache.store + kFixturePoolSize);
  ExitConsole();

  ResetProcessState();
  StartWithMessages(true);
  EXPECT_TRUE(FixtureCacheLoaded());
  EXPECT_EQ(std::vector<u8>(FixtureTypeCache.store, FixtureTypeCache.store + kFixturePoolSize),
            pool);
  EXPECT_TRUE(FileExists(Temp("MYHEAD--.001")));
  EXPECT_EQ(ReadAll(Temp("88888888.000")).size(), 312u);
}

TEST_F(FixtureTypesTest, ADamagedOrMissingCacheFileFailsTheContinue) {
  // No cache file has been written yet, which must give the open error. The cases below have a
  // file with wrong contents and must give the read error.
  EXPECT_EQ(InitFixtureTypeCache(2), kFixtureCacheOpenFailed);
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  ASSERT_TRUE(SaveFixtureTypeCacheFile());
  std::vector<u8> fix = ReadAll(Temp("wQteKorvoZel.fix"));
  ASSERT_EQ(fix.size(), 300'412u);

  ResetFixtureTypeCache();
  // One byte short is enough to refuse the file, as the reader must get its full length.
  WriteAll(Temp("wQteKorvoZel.fix"), std::vector<u8>(fix.begin(), fix.end() - 1));
  EXPECT_EQ(InitFixtureTypeCache(2), kFixtureCacheReadFailed);
  EXPECT_FALSE(FixtureCacheLoaded());

  // A slot offset beyond the pool.
  std::vector<u8> bad = fix;
  // The file holds 312 bytes of names, then the pool, then the slot offsets of four bytes each.
  // This overwrites the offset of slot 3.
  StoreLE32(bad.data() + 312 + kFixturePoolSize + 3 * 4, 400'000);
  WriteAll(Temp("wQteKorvoZel.fix"), bad);
  EXPECT_EQ(InitFixtureTypeCache(2), kFixtureCacheReadFailed);

  // A parameter whose steps would lie beyond its slot.
  bad = fix;
  // Slot 0 starts the pool and its first parameter follows the type header, so this hits that
  // parameter's steps offset. A value near the top of the signed range also catches a bounds check
  // that overflows when it adds a length.
  StoreLE32(bad.data() + 312 + kTypeHeaderSize + kParamStepsOffset, 0x7FFFFFF0);
  WriteAll(Temp("wQteKorvoZel.fix"), bad);
  EXPECT_EQ(InitFixtureTypeCache(2), kFixtureCacheReadFailed);

  // A file name that would leave TEMP.
  bad = fix;
  // The text fills the 12-byte name field exactly, and the copy leaves out the literal's closing
  // zero so that the next field is not touched.
  std::memcpy(bad.data() + 312 + kTypeFileName, "../../x.---.", 12);
  WriteAll(Temp("wQteKorvoZel.fix"), bad);
  EXPECT_EQ(InitFixtureTypeCache(2), kFixtureCacheReadFailed);
  EXPECT_FALSE(FixtureCacheLoaded());
}

TEST_F(FixtureTypesTest, ALibraryFileWithAWrongChecksumIsRefusedAndTheSlotKept) {
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  const std::vector<u8> before = SlotBytes(4);
  std::vector<u8> record = BuildRecord(test::SmallHead());
  // The built record holds the sum plus one. Two more makes it match neither the current form nor
  // the older one, which stores the plain sum.
  record[50] = static_cast<u8>(record[50] + 2);
  WriteAll(DataPath("C/FIXTURES/BAD.FIX"), record);
  EXPECT_EQ(LoadFixtureTypeFile(4, "C:FIXTURES\\BAD.FIX"), kFixtureLoadBad);
  EXPECT_EQ(g_Messages.current, kMsgFileOperationFailed);
  EXPECT_EQ(SlotBytes(4), before);

  // Another slot's file name: its own message.
  TypeSpec twin = test::SmallHead();
  // This name belongs to the built-in type in slot 0. The record itself is good, so the refusal
  // comes from the clash, and the message must differ from that of a damaged file.
  twin.fileName = "MAC500M4.---";
  WriteAll(DataPath("C/FIXTURES/TWIN.FIX"), BuildRecord(twin));
  EXPECT_EQ(LoadFixtureTypeFile(4, "C:FIXTURES\\TWIN.FIX"), kFixtureLoadBad);
  EXPECT_EQ(g_Messages.current, kMsgFixtureNameTaken);
  EXPECT_EQ(SlotBytes(4), before);
}

TEST_F(FixtureTypesTest, TheOlderFormIsConvertedAndWrittenBackInTheCurrentForm) {
  TypeSpec t;
  t.footprint = 2;
  // The older form holds dimmer values in 8 bits. A home of 255 becomes 255 * 256 = 65280, while a
  // step's maximum of 255 becomes 65535, so the step still reaches the top of the range. The
  // palette code 20 turns into 7.
  t.params = {{"Dimmer", 20, 0, kOffsetNone, {{"Dim", 0, 255, 0, 20}}, 255},
              {"Color", 47, 1, kOffsetNone, {{"Red", 0, 40000, 0, 4}, {"Blue", 40001, 65535}}}};
  // Both temporary records live until the end of the full expression, so the pointer from the
  // first stays valid during the call.
  ASSERT_EQ(LoadFixtureTypeRecord(0, BuildRecord(t, true).data(), BuildRecord(t, true).size()),
            kFixtureLoadDone);
  const u32 dimmer = FixtureParameterAt(0, 0);
  EXPECT_EQ(TypeWord(dimmer + kParamHome), 65280);
  const u32 step = FixtureStepAt(dimmer, 0);
  EXPECT_EQ(TypeWord(step + kStepMinimum), 0);
  EXPECT_EQ(TypeWord(step + kStepMaximum), 65535);
  EXPECT_EQ(TypeByte(step + kStepPaletteCode), kDimmerPaletteCode);
  // Only the dimmer's values are 8-bit in the older form.
  EXPECT_EQ(TypeWord(FixtureStepAt(FixtureParameterAt(0, 1), 0) + kStepMaximum), 40000);

  std::vector<u8> current;
  SerialiseFixtureType(0, current);
  // The expected record is the same type with the converted dimmer values, built in the current
  // form. Equality therefore also checks the longer parameter heads and the changed checksum.
  t.params[0].home = 65280;
  t.params[0].steps = {{"Dim", 0, 65535, 0, 7}};
  EXPECT_EQ(current, BuildRecord(t));
}

TEST_F(FixtureTypesTest, TheDimmerAlwaysEndsUpWithAStepOfPaletteCodeSeven) {
  struct Case {
    std::vector<u8> codes;
    std::vector<u8> expected;
  };
  const Case cases[] = {
      {{3, 9, 12}, {3, 7, 12}},  // the first code above 7
      {{1, 2}, {7, 2}},          // else the first step
      {{7, 9}, {7, 9}},          // one is there already
  };
  for (const Case& c : cases) {
    TypeSpec t;
    t.footprint = 1;
    // The empty braces replace the default step, so the parameter has just the steps pushed below.
    t.params = {{"Dimmer", 20, 0, kOffsetNone, {}}};
    for (u8 code : c.codes) t.params[0].steps.push_back({"S", 0, 0xFFFF, 0, code});
    const std::vector<u8> r = BuildRecord(t);
    ASSERT_EQ(LoadFixtureTypeRecord(0, r.data(), r.size()), kFixtureLoadDone);
    for (u32 i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(TypeByte(FixtureStepAt(FixtureParameterAt(0, 0), i) + kStepPaletteCode),
                c.expected[i]);
    }
  }
}

TEST_F(FixtureTypesTest, BadRecordsAreRefusedAndLeaveTheSlotUnchanged) {
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  const std::vector<u8> good = BuildRecord(test::SmallHead());
  struct Case {
    const char* what;
    std::vector<u8> record;
  };
  std::vector<Case> cases;
  // The change is made to the spec before the record is built, so checksum and length agree with
  // the changed fields and the refusal has to come from the rule named in the case.
  const auto with = [&](const char* what, auto change) {
    TypeSpec t = test::SmallHead();
    change(t);
    cases.push_back({what, BuildRecord(t)});
  };
  cases.push_back({"one byte more", good});
  cases.back().record.push_back(0);
  cases.push_back({"one byte less", std::vector<u8>(good.begin(), good.end() - 1)});
  cases.push_back({"checksum", good});
  cases.back().record[51] ^= 0x10;
  // The footprint is 8, so offsets 0 to 7 are valid and 8 is the first one outside.
  with("control offset", [](TypeSpec& t) { t.controlOffset = 8; });
  with("coarse offset", [](TypeSpec& t) { t.params[3].coarse = 8; });
  with("fine offset", [](TypeSpec& t) { t.params[1].fine = 200; });
  with("external dimmer on another parameter", [](TypeSpec& t) { t.params[3].coarse = 98; });
  with("dimmer without steps", [](TypeSpec& t) { t.params[0].steps.clear(); });
  // A parameter with 256 steps is accepted in the pool test below, so 257 is the first count too
  // many.
  with("257 steps", [](TypeSpec& t) { t.params[3].steps = test::EvenSteps(257); });
  // For a scroll parameter the limit is lower: 65 steps would pass for another function, so this
  // case depends on the function code set here.
  with("65 frames", [](TypeSpec& t) {
    t.params[3].function = kFunctionScroll;
    t.params[3].steps = test::EvenSteps(65);
  });
  with("27 controls", [](TypeSpec& t) { t.controls = 27; });
  // This name and the next have 12 characters with the dot in ninth place, like a good one. Only
  // the backslashes and the colon are wrong with them.
  with("a path as file name", [](TypeSpec& t) { t.fileName = "..\\..\\AB.CDE"; });
  with("a drive in the file name", [](TypeSpec& t) { t.fileName = "C:ABCDEF.GHI"; });
  with("a file name without its dot", [](TypeSpec& t) { t.fileName = "ABCDEFGHIJKL"; });
  // Slot 0 holds this name in capitals, so the clash is found only if names are compared without
  // regard to case.
  with("another slot's file name", [](TypeSpec& t) { t.fileName = "mac500m4.---"; });
  with("attributes beyond 63", [](TypeSpec& t) {
    t.footprint = 64;
    t.params.clear();
    // Attributes count from 3 on, so 62 parameters would take 3 to 64. The 61 of the last check
    // end at 63, the highest one allowed.
    for (u8 i = 0; i < 62; ++i) t.params.push_back({"P", 105, i});
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<u8> before = SlotBytes(4);
    EXPECT_EQ(LoadFixtureTypeRecord(4, c.record.data(), c.record.size()), kFixtureLoadBad);
    EXPECT_EQ(SlotBytes(4), before);
  }
  // The last case less its one excess parameter fits: 61 attributes from 3 on.
  TypeSpec t;
  t.footprint = 64;
  for (u8 i = 0; i < 61; ++i) t.params.push_back({"P", 105, i});
  t.controlOffset = 0;
  const std::vector<u8> fits = BuildRecord(t);
  EXPECT_EQ(LoadFixtureTypeRecord(4, fits.data(), fits.size()), kFixtureLoadDone);
}

TEST_F(FixtureTypesTest, EveryTruncationOfARecordIsRefused) {
  // The sample takes the first slot, the one with the most steps and the last one.
  for (u32 s : {0u, 11u, 23u}) {
    const BuiltinRecord r = BuiltinFixtureRecord(s);
    // The count starts at 0, so an empty record is refused too, and stops short of the full size,
    // which would load.
    for (std::size_t n = 0; n < r.size; ++n) {
      std::vector<u8> cut(r.data, r.data + n);  // its own buffer, so ASan sees overruns
      ASSERT_EQ(LoadFixtureTypeRecord(s, cut.data(), cut.size()), kFixtureLoadBad) << n;
    }
    // The cache was not initialised in this test, so a slot that counts as used could only have
    // been filled by one of the cut records.
    EXPECT_FALSE(FixtureSlotUsed(s));
  }
}

TEST_F(FixtureTypesTest, ARecordThatDoesNotFitThePoolGetsNoRoom) {
  // Fill the pool with large types, then one more does not fit.
  TypeSpec big;
  big.footprint = 64;
  // One such type needs 280 + 60 * 26 + 15360 * 14 = 216,880 bytes. Two need 433,760, more than
  // the whole cache file, which includes the pool.
  for (u8 i = 0; i < 60; ++i)
    big.params.push_back({"P", 105, i, kOffsetNone, test::EvenSteps(256)});
  big.controlOffset = 0;
  big.fileName = "BIGTYPE-.000";
  const std::vector<u8> first = BuildRecord(big);
  ASSERT_EQ(LoadFixtureTypeRecord(0, first.data(), first.size()), kFixtureLoadDone);
  big.fileName = "BIGTYPE-.001";
  const std::vector<u8> second = BuildRecord(big);
  EXPECT_EQ(LoadFixtureTypeRecord(1, second.data(), second.size()), kFixtureLoadNoRoom);
  EXPECT_FALSE(FixtureSlotUsed(1));
  EXPECT_EQ(FixtureSlotLength(0), FixtureTypeMemorySize(0, 60, 60 * 256));
}

TEST_F(FixtureTypesTest, ALargeSlotFileIsReadWhole) {
  TypeSpec big;
  big.footprint = 64;
  big.controlOffset = 0;
  // The record comes to 56 + 40 * (20 + 200 * 12) = 96,856 bytes, more than a 16-bit length can
  // express.
  for (u8 i = 0; i < 40; ++i)
    big.params.push_back({"P", 105, i, kOffsetNone, test::EvenSteps(200)});
  big.fileName = "BIGTYPE-.000";
  const std::vector<u8> record = BuildRecord(big);
  ASSERT_GT(record.size(), 64'000u);
  ASSERT_EQ(LoadFixtureTypeRecord(2, record.data(), record.size()), kFixtureLoadDone);
  ASSERT_EQ(SaveFixtureTypeSlotFile(2, true), kFixtureCacheOk);
  EXPECT_EQ(ReadAll(Temp("BIGTYPE-.000")), record);
  const std::vector<u8> before = SlotBytes(2);
  EXPECT_EQ(LoadFixtureTypeSlotFile(2), kFixtureCacheOk);
  EXPECT_EQ(SlotBytes(2), before);
}

TEST_F(FixtureTypesTest, AShowSectionLoadsAndARefusedRecordKeepsTheCache) {
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  std::vector<u8> section;
  TypeSpec a = test::SmallHead();
  const std::vector<u8> ra = BuildRecord(a);
  section.resize(4);
  StoreLE32(section.data(), static_cast<u32>(ra.size()));
  section.insert(section.end(), ra.begin(), ra.end());
  // A section is a row of records, each after its 32-bit length in little-endian order, and a
  // length of zero ends it. Growing the vector adds those four zero bytes.
  section.resize(section.size() + 4);
  ASSERT_EQ(InitFixtureTypeCache(3, section.data(), section.size()), kFixtureCacheOk);
  std::vector<u8> back;
  SerialiseFixtureType(0, back);
  EXPECT_EQ(back, ra);
  // The built-in types fill the rest of the slots.
  EXPECT_EQ(FixtureSlotLength(1), FixtureTypeMemorySize(4, 12, 42));
  EXPECT_TRUE(FileExists(Temp("TESTTYPE.---")));
  // The show's record took slot 0, so the built-in type of that slot must leave no working file.
  EXPECT_FALSE(FileExists(Temp("MAC500M4.---")));

  // The show form round trip gives the same cache.
  std::vector<u8> show;
  SerialiseFixtureTypeCache(show);
  EXPECT_EQ(show.size() % 2, 0u);
  const std::vector<u8> pool(FixtureTypeCache.store, FixtureTypeCache.store + kFixturePoolSize);
  ASSERT_EQ(InitFixtureTypeCache(3, show.data(), show.size()), kFixtureCacheOk);
  EXPECT_EQ(std::vector<u8>(FixtureTypeCache.store, FixtureTypeCache.store + kFixturePoolSize),
            pool);

  // A refused second record: result 1 and the cache as it was.
  std::vector<u8> refused = section;
  // The end mark is taken off so that a second record can follow the first, good one. Its refusal
  // must also undo what the first would have loaded.
  refused.resize(refused.size() - 4);
  std::vector<u8> bad = ra;
  bad[50] ^= 1;
  refused.resize(refused.size() + 4);
  StoreLE32(refused.data() + refused.size() - 4, static_cast<u32>(bad.size()));
  refused.insert(refused.end(), bad.begin(), bad.end());
  refused.resize(refused.size() + 4);
  EXPECT_EQ(InitFixtureTypeCache(3, refused.data(), refused.size()), kFixtureCacheRefused);
  EXPECT_EQ(std::vector<u8>(FixtureTypeCache.store, FixtureTypeCache.store + kFixturePoolSize),
            pool);
  // A length beyond the section's bytes.
  std::vector<u8> overrun(4);
  // The section ends right after this length, so the loader has to compare it with the bytes that
  // remain before it reads on.
  StoreLE32(overrun.data(), 1'000'000);
  EXPECT_EQ(InitFixtureTypeCache(3, overrun.data(), overrun.size()), kFixtureCacheRefused);
}

TEST_F(FixtureTypesTest, LoadingAShowUnpatchesTheFixturesThatNoLongerFit) {
  Store32(kChannelCountOffset, 1000);  // 24 outputs beyond the channels
  ASSERT_EQ(InitFixtureTypeCache(0), kFixtureCacheOk);
  SetFixtureType(0, 0);   // 16 outputs
  SetFixtureType(3, 23);  // 2 outputs: 18
  SetFixtureType(4, 0);   // 34: beyond
  SetFixtureType(9, 23);
  std::vector<u8> show;
  SerialiseFixtureTypeCache(show);
  ASSERT_EQ(InitFixtureTypeCache(3, show.data(), show.size()), kFixtureCacheOk);
  EXPECT_EQ(FixtureSlotOf(0), 0);
  EXPECT_EQ(FixtureSlotOf(3), 23);
  EXPECT_EQ(FixtureSlotOf(4), kNoFixtureType);
  // Fixture 9 needs two outputs and would fit after 18 if fixture 4 were merely skipped. It goes
  // as well, so everything from the first fixture that does not fit is unpatched, and the count
  // ends after fixture 3.
  EXPECT_EQ(FixtureSlotOf(9), kNoFixtureType);
  EXPECT_EQ(FixturePatchInfo.fixtureCount, 4u);
}

TEST_F(FixtureTypesTest, FunctionCodesSortByFamilyThenGroupingThenSubIndex) {
  // Ascending keys, in the order the channel order puts them.
  const u32 keys[] = {
      ClassifyFunctionCode(19, 0, 1),   // POS grouped into POS
      ClassifyFunctionCode(47, 0, 1),   // COL grouped into POS
      ClassifyFunctionCode(2, 0, 0),    // POS ungrouped
      ClassifyFunctionCode(21, 0, 0),   // DIM ungrouped
      ClassifyFunctionCode(47, 0, 2),   // COL grouped into COL
      ClassifyFunctionCode(21, 0, 2),   // DIM grouped into COL
      ClassifyFunctionCode(40, 0, 0),   // COL ungrouped
      ClassifyFunctionCode(40, 1, 0),   // sub-index 1
      ClassifyFunctionCode(60, 0, 9),   // a group above 5 counts as none... (GOB)
      ClassifyFunctionCode(100, 0, 5),  // XTRA grouped
  };
  // Comparing neighbours is enough, as a strictly rising row is in order as a whole.
  for (std::size_t i = 1; i < std::size(keys); ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
  // The code fills the low byte, the sub-index the next one and the rank of family and grouping
  // the bits above, which gives 0x310315 here. The sub-index therefore weighs more than the code
  // within one rank.
  EXPECT_EQ(ClassifyFunctionCode(21, 3, 2), 0x31u << 16 | 3u << 8 | 21u);
}

}  // namespace
}  // namespace zn
