// The RS-232 device slots: their records, the show data and the working files as outside
// input, the names that become file names, and the device commands that reach the serial
// hook.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cues.h"
#include "core/file_names.h"
#include "core/level_lists.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "library/device_library.h"
#include "platform/port_hooks.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

// A record of `count` commands named "C<n>" with data "D<n>*0D", checksum right.
std::vector<u8> Record(const char* name, u32 count) {
  // The size is 22 + 52 * count bytes: 20 of header, 52 for each command and a closing u16. Zero
  // filling pads the short names and data.
  std::vector<u8> r(DeviceDefinitionSize(count), 0);
  // The name field is 12 bytes without room for a terminator, since byte 12 already holds the baud
  // setting. A longer name is cut and a shorter one leaves zeros.
  std::memcpy(r.data(), name, std::min<std::size_t>(12, std::strlen(name)));
  r[12] = 1;  // 19200 baud
  r[13] = 1;
  u16 sum = 0;
  // The checksum covers the first 16 bytes only, the name and the settings, so it must be summed
  // after they are filled in. The count and the commands lie outside it.
  for (u32 i = 0; i < 16; ++i) sum = static_cast<u16>(sum + r[i]);
  StoreLE16(r.data() + 16, sum);
  StoreLE16(r.data() + 18, static_cast<u16>(count));
  for (u32 c = 0; c < count; ++c) {
    const std::string n = "C" + std::to_string(c);
    const std::string d = "D" + std::to_string(c) + "*0D";
    // Each command is a 12-byte name followed by 40 bytes of data, so command 2 starts at 20 + 104
    // = 124 and its data at 136.
    std::memcpy(r.data() + 20 + c * 52, n.data(), n.size());
    std::memcpy(r.data() + 20 + c * 52 + 12, d.data(), d.size());
  }
  StoreLE16(r.data() + r.size() - 2, 0x1234);
  return r;
}

// Show device data of the records, each {u32 length, record}, then the u32 0.
std::vector<u8> ShowData(const std::vector<std::vector<u8>>& records) {
  std::vector<u8> out;
  for (const auto& r : records) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    // The pointer is taken again after the resize, because growing the vector may move its
    // storage.
    StoreLE32(out.data() + at, static_cast<u32>(r.size()));
    out.insert(out.end(), r.begin(), r.end());
  }
  out.resize(out.size() + 4, 0);
  return out;
}

std::string SlotName(u32 slot) {
  // Exactly 12 bytes are taken, so stray zeros inside a name stay in the string and make a
  // comparison fail.
  return std::string(reinterpret_cast<const char*>(DeviceSlotBytes(slot)), 12);
}

class DeviceLibraryTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // A fatal failure here keeps the test body from running, so the tests can rely on filled slots
    // and their working files.
    ASSERT_TRUE(InitDeviceSlots(0, nullptr));
  }
  // Every slot's name padded, the six distinct, DeviceSlotNames the same, and each working
  // file "TEMP\%s" in place.
  void ExpectSoundNames() const {
    for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
      const std::string name = SlotName(slot);
      EXPECT_TRUE(IsPaddedFileName83(name.c_str())) << slot << " " << name;
      // The name table entry is read as a C string, which also proves that its 13th byte ends it.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_DeviceCache.bytes + slot * 13)), name);
      EXPECT_TRUE(std::filesystem::exists(DataPath("TEMP/" + name))) << name;
      // Comparing each slot with the lower ones covers each pair once. Equal names would make two
      // slots share one working file.
      for (u32 other = 0; other < slot; ++other) EXPECT_NE(SlotName(other), name);
    }
  }
  // Nothing was written in the data root but into TEMP, and nothing beside the data root.
  void ExpectOnlyWorkingFiles() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath(""))) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().string();
      EXPECT_NE(path.find("/TEMP/"), std::string::npos) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DataPath("")).parent_path() / "x"));
  }
};

TEST_F(DeviceLibraryTest, AFreshStartHoldsTheBuiltInDevicesUnderSixDistinctNames) {
  struct Builtin {
    const char* name;
    u16 count;
    u32 length;
  };
  // The lengths follow from the counts: 15 commands make 22 + 15 * 52 = 802 bytes, and a device
  // without commands is 22 bytes.
  const Builtin kBuiltins[] = {{"MDS-----.SNY", 15, 802},   {"EKT-20--.KDK", 44, 2310},
                               {"DVM-----.AMB", 30, 1582},  {"DVD7300-.PNR", 9, 490},
                               {"DEVICE05.---", 0, 22},     {"DEVICE06.---", 0, 22}};
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    EXPECT_EQ(SlotName(slot), kBuiltins[slot].name);
    EXPECT_EQ(DeviceSlotCommandCount(slot), kBuiltins[slot].count);
    std::vector<u8> record;
    SerialiseDeviceDefinition(slot, record);
    EXPECT_EQ(record.size(), kBuiltins[slot].length);
    EXPECT_TRUE(DeviceDefinitionValid(record.data(), record.size()));
    for (u32 c = 0; c < kBuiltins[slot].count; ++c) {
      EXPECT_TRUE(DeviceDataValid(DeviceSlotBytes(slot) + kDeviceSlotCommands + c * kDeviceCommandSize +
                                  kDeviceCommandData));
    }
  }
  EXPECT_EQ(Mem8(kDevicePortSlot), 0);
  EXPECT_EQ(Mem8(kDevicePortOn), 0);
  ExpectSoundNames();
}

TEST_F(DeviceLibraryTest, RecordsAreCheckedExactly) {
  struct Case {
    const char* what;
    u32 count;
    int extraBytes;
    int checksumDelta;
    bool valid;
  };
  // The size must match the count exactly: three commands need 178 bytes, so 179 and 177 are both
  // refused. The 1000-command record is consistent in itself and fails on its count alone.
  for (const Case c : {Case{"no commands, 22 bytes", 0, 0, 0, true},
                       Case{"999 commands", 999, 0, 0, true},
                       Case{"one byte too long", 3, 1, 0, false},
                       Case{"one byte short", 3, -1, 0, false},
                       Case{"checksum the sum + 1", 3, 0, 1, false},
                       Case{"1000 commands", 1000, 0, 0, false}}) {
    std::vector<u8> r = Record("TEST----.---", c.count);
    StoreLE16(r.data() + 16, static_cast<u16>(LoadLE16(r.data() + 16) + c.checksumDelta));
    r.resize(static_cast<std::size_t>(static_cast<int>(r.size()) + c.extraBytes), 0);
    // The snapshot is taken anew for each case, because the accepted records before it have
    // already changed slot 4.
    const std::vector<u8> before(DeviceSlotBytes(4), DeviceSlotBytes(4) + kDeviceSlotSize);
    EXPECT_EQ(LoadDeviceDefinition(4, r.data(), r.size()), c.valid) << c.what;
    if (c.valid) {
      EXPECT_EQ(DeviceSlotCommandCount(4), c.count) << c.what;
      std::vector<u8> back;
      SerialiseDeviceDefinition(4, back);
      EXPECT_EQ(back, r) << c.what << ": a loaded record writes back the same";
    } else {
      EXPECT_EQ(std::memcmp(before.data(), DeviceSlotBytes(4), kDeviceSlotSize), 0) << c.what;
    }
  }
}

TEST_F(DeviceLibraryTest, ShowDataEntriesAreBoundedByTheBytesLeft) {
  const std::vector<u8> good = ShowData({Record("ONE-----.---", 2), Record("TWO-----.---", 1)});
  EXPECT_TRUE(DeviceSlotsValid(good.data(), good.size()));
  struct Case {
    const char* what;
    std::vector<u8> data;
  };
  std::vector<u8> longLength = good;
  // A bounds check that added this length to an offset in 32 bits could wrap round to a small
  // number; comparing it with the bytes left cannot.
  StoreLE32(longLength.data(), 0xFFFFFFF0u);  // far beyond the data
  // The length field still promises the 126 bytes of a two-command record, while only 50 follow
  // it.
  std::vector<u8> cut(good.begin(), good.begin() + 4 + 50);  // the record runs past the end
  std::vector<u8> noEnd(good.begin(), good.end() - 4);       // no u32 0
  std::vector<u8> badRecord = good;
  // The record starts after its 4-byte length and has its checksum at byte 16. Flipping one bit
  // leaves all the lengths right, so only the record check can refuse it.
  badRecord[4 + 16] ^= 1;  // checksum
  for (const Case& c : {Case{"length beyond the section", longLength}, Case{"cut record", cut},
                        Case{"missing end", noEnd}, Case{"refused record", badRecord}}) {
    const std::vector<u8> before(g_DeviceCache.bytes, g_DeviceCache.bytes + kDeviceCacheSize);
    EXPECT_FALSE(DeviceSlotsValid(c.data.data(), c.data.size())) << c.what;
    // In these two cases the first entry already overruns the data. Loading must then fail before
    // it touches any slot, so the whole cache is compared and not just slot 0.
    if (c.what == std::string("length beyond the section") || c.what == std::string("cut record")) {
      EXPECT_FALSE(InitDeviceSlots(3, c.data.data(), c.data.size())) << c.what;
      EXPECT_EQ(std::memcmp(before.data(), g_DeviceCache.bytes, kDeviceCacheSize), 0) << c.what;
    }
  }
  // A first length of 0 leaves all six slots as they were.
  const std::vector<u8> before(g_DeviceCache.bytes, g_DeviceCache.bytes + kDeviceCacheSize);
  const std::vector<u8> empty(4, 0);
  EXPECT_TRUE(InitDeviceSlots(3, empty.data(), empty.size()));
  EXPECT_EQ(std::memcmp(before.data(), g_DeviceCache.bytes, kDeviceCacheSize), 0);
}

TEST_F(DeviceLibraryTest, TheSixSlotsComeBackByteIdenticalFromAShow) {
  Store8(kDevicePortSlot, 2);
  std::vector<u8> show;
  WriteDeviceSlotsToShow(show);
  const std::vector<u8> before(g_DeviceCache.bytes, g_DeviceCache.bytes + kDeviceCacheSize);
  const std::vector<u8> other = ShowData({Record("X", 1), Record("Y", 2), Record("Z", 3),
                                          Record("U", 4), Record("V", 5), Record("W", 6)});
  // Different devices are loaded in between. Without them the last comparison would also pass if
  // loading the show did nothing at all.
  ASSERT_TRUE(InitDeviceSlots(3, other.data(), other.size()));
  ASSERT_NE(std::memcmp(before.data(), g_DeviceCache.bytes, kDeviceCacheSize), 0);
  ASSERT_TRUE(InitDeviceSlots(3, show.data(), show.size()));
  EXPECT_EQ(std::memcmp(before.data(), g_DeviceCache.bytes, kDeviceCacheSize), 0);
}

TEST_F(DeviceLibraryTest, NamesFromAShowBecomeFileNamesOnlyPaddedAndDistinct) {
  const std::vector<u8> data = ShowData({Record("../../etc/pw", 1), Record("mds.sny", 1),
                                         Record("../../etc/pw", 1), Record("", 1),
                                         Record("DEVICE01.---", 1), Record("TEMP\\A.B", 1)});
  ASSERT_TRUE(InitDeviceSlots(3, data.data(), data.size()));
  // The first eight characters become the name and the next three the extension, in capitals and
  // with a dash for each dot or slash: "../../et" gives "------ET", "c/p" gives "C-P", and the w
  // is dropped.
  EXPECT_EQ(SlotName(0), "------ET.C-P");
  // This dot is not at the ninth position, so it becomes a dash like other unfit characters. Only
  // a name that already has the padded form, like slot 4's, keeps its own dot.
  EXPECT_EQ(SlotName(1), "MDS-SNY-.---");
  // DEVICE01 is passed over although it belongs to slot 4, which comes later in the data: the
  // search for a free name counts the names of later slots too.
  EXPECT_EQ(SlotName(2), "DEVICE02.---") << "a repeated name takes the first free DEVICEnn";
  EXPECT_EQ(SlotName(3), "--------.---");
  EXPECT_EQ(SlotName(4), "DEVICE01.---");
  EXPECT_EQ(SlotName(5), "TEMP-A-B.---");
  ExpectSoundNames();
  ExpectOnlyWorkingFiles();
}

TEST_F(DeviceLibraryTest, AContinueBoundsCountsAndNamesBeforeWritingFromThem) {
  // A damaged working file: a huge count and a name that climbs out of TEMP.
  u8* slot = g_DeviceCache.bytes + DeviceSlotOffset(3);
  StoreLE16(slot + kDeviceSlotCommandCount, 5000);
  // The 14 bytes clear the whole 12-byte name field, so nothing of the old name is left behind the
  // shorter one.
  std::memcpy(slot, "../../x\0\0\0\0\0\0\0", 14);
  std::memcpy(g_DeviceCache.bytes + 3 * 13, "../../x", 8);
  // This name is well formed and fails only by being slot 0's. Slot 0 keeps it and slot 5 gets the
  // first free DEVICEnn name.
  std::memcpy(g_DeviceCache.bytes + DeviceSlotOffset(5), "MDS-----.SNY", 12);  // slot 0's name
  std::filesystem::create_directories(DataPath("TEMP"));
  std::ofstream(DataPath("TEMP/wQteKorvoZel.dev"), std::ios::binary)
      .write(reinterpret_cast<const char*>(g_DeviceCache.bytes), kDeviceCacheSize);
  // The reset forgets the loaded state, so the next call acts as a new run that takes its slots
  // from the damaged file.
  ResetDeviceLibrary();
  ASSERT_TRUE(InitDeviceSlots(2, nullptr)) << DeviceCacheFailureMessage();
  EXPECT_EQ(DeviceSlotCommandCount(3), 999);
  EXPECT_EQ(SlotName(3), "------X-.---");
  EXPECT_EQ(SlotName(5), "DEVICE01.---");
  ExpectSoundNames();
  ExpectOnlyWorkingFiles();
}

TEST_F(DeviceLibraryTest, DataEscapesExpandWithinTheFortyCharacters) {
  struct Case {
    std::string text;
    std::vector<u8> bytes;
    bool valid;
  };
  // The 38 letters and the two escape characters fill the field to its last byte, which leaves no
  // terminator inside it.
  const std::string full40 = std::string(38, 'A') + "*0";  // a star and one digit at the end
  // A star takes two hex digits in either case, or a second star for a literal one. A bad escape
  // is copied as it stands, so expanding still gives bytes while DeviceDataValid reports false.
  for (const Case& c : {Case{"PL*0D", {'P', 'L', 0x0D}, true}, Case{"**", {'*'}, true},
                        Case{"*7E*07*ff", {0x7E, 0x07, 0xFF}, true},
                        Case{"*0G", {'*', '0', 'G'}, false}, Case{"A*", {'A', '*'}, false},
                        Case{"*1", {'*', '1'}, false}}) {
    u8 text[kDeviceCommandDataSize] = {};
    std::memcpy(text, c.text.data(), c.text.size());
    u8 out[kDeviceCommandDataSize];
    const u32 n = ExpandDeviceData(text, out);
    EXPECT_EQ(std::vector<u8>(out, out + n), c.bytes) << c.text;
    EXPECT_EQ(DeviceDataValid(text), c.valid) << c.text;
  }
  // A data field filled to its 40th character, with "D" just beyond it: the escape is
  // not completed from the byte after the field.
  u8 field[kDeviceCommandDataSize + 2] = {};
  // Reading on past the field would find "*0D" and turn it into one byte, giving 39 bytes in all.
  // The right result is 40, with the star and the 0 kept as text.
  std::memcpy(field, full40.data(), 40);
  field[40] = 'D';
  u8 out[kDeviceCommandDataSize];
  const u32 n = ExpandDeviceData(field, out);
  ASSERT_EQ(n, 40u);
  EXPECT_EQ(out[38], '*');
  EXPECT_EQ(out[39], '0');
  EXPECT_FALSE(DeviceDataValid(field));
}

TEST_F(DeviceLibraryTest, CommandsReachTheSerialHookOnlyFromPortAWhileItIsOn) {
  Store8(kDevicePortSlot, 3);  // DVD7300-.PNR: "PL*0D" is command 1
  const u32 configured = g_PortHooks.serialConfigures;
  ConfigureDevicePort(3);
  EXPECT_EQ(g_PortHooks.serialConfigures, configured + 1);
  EXPECT_EQ(g_PortHooks.serialAddress, 0x3F8);
  struct Case {
    const char* what;
    bool on;
    u8 testFlag;
    u8 port;
    u16 index;
    bool sent;
  };
  // A command goes out only when all the conditions hold, so each refused case breaks just one of
  // them. The device has 9 commands, indices 0 to 8, which makes 9 the first index out of range.
  for (const Case c : {Case{"port A on", true, 0, 0, 1, true}, Case{"port A off", false, 0, 0, 1, false},
                       Case{"port B", true, 0, 1, 1, false}, Case{"index = count", true, 0, 0, 9, false},
                       Case{"the port test holds the port", true, 1, 0, 1, false}}) {
    Store8(kDevicePortOn, c.on ? 1 : 0);
    g_PortTestFlag = c.testFlag;
    // The counter runs on through the cases, so each is measured against its own starting value.
    const u32 sends = g_PortHooks.serialSends;
    SendDeviceCommand(c.port, c.index);
    EXPECT_EQ(g_PortHooks.serialSends, sends + (c.sent ? 1 : 0)) << c.what;
    if (c.sent) {
      // The five characters "PL*0D" become three bytes, the escape being sent as a single carriage
      // return.
      EXPECT_EQ(g_PortHooks.serialLength, 3u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_PortHooks.serialBytes)), "PL\r");
    }
  }
  // The flag is a global that the last case leaves at 1, which would keep later commands from
  // being sent.
  g_PortTestFlag = 0;
}

TEST_F(DeviceLibraryTest, CommandsAreNamedAndListedForTheScreens) {
  Store8(kDevicePortSlot, 3);
  // An empty name shows the index.
  std::memset(DeviceSlotBytes(3) + kDeviceSlotCommands + 3 * kDeviceCommandSize, 0, 14);
  struct Case {
    u16 index;
    const char* name;
    const char* label;
  };
  // The label pads the index to five columns before the name, and an empty name leaves just that
  // padding: "3" and four blanks. Index 9 is past the last command, so it is shown bare.
  for (const Case c : {Case{1, "A-:PLAY", "A-:1    PLAY"}, Case{3, "A-:3", "A-:3    "},
                       Case{9, "A-:9", "A-:9"}, Case{0, "A-:START", "A-:0    START"}}) {
    char name[24] = "untouched";
    char label[24] = "untouched";
    FormatDeviceCommandName(name, 0, c.index);
    FormatDeviceCommandLabel(label, 0, c.index);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(label, c.label);
  }
  // Only port 0 has a device here. For ports 1 and 2 the functions write nothing, so a caller must
  // fill the buffer beforehand.
  char other[24] = "untouched";
  FormatDeviceCommandName(other, 1, 0);
  FormatDeviceCommandLabel(other, 2, 0);
  EXPECT_STREQ(other, "untouched");
  EXPECT_EQ(GetDeviceCommandCount(0), 9);
  EXPECT_EQ(GetDeviceCommandCount(1), 0);

  char rows[kDeviceListRows * kDeviceListWidth];
  i16 ids[kDeviceListRows];
  // The list starts at command 7 of 9, so it has the title and commands 7 and 8: three rows.
  ASSERT_EQ(BuildDeviceCommandList(rows, ids, 0, 7), 3);
  // Rows have a fixed width and are taken by length, not up to a terminator.
  EXPECT_EQ(std::string(rows, kDeviceListWidth), "-------A-232-------");
  EXPECT_EQ(std::string(rows + kDeviceListWidth, kDeviceListWidth), "7  : Scan Stop     ");
  // The title cannot be chosen and has the id -1. Command 8, in the last row, has ten times its
  // index, 80.
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(ids[2], 80);
  Store8(kDevicePortSlot, 4);  // no commands: the title only
  EXPECT_EQ(BuildDeviceCommandList(rows, ids, 0, 0), 1);
}

TEST_F(DeviceLibraryTest, ACueOnCrossfaderXSendsItsDeviceCommandsBytes) {
  StartConsole();
  RunUntilIdle();
  Store8(kDevicePortSlot, 0);  // MDS-----.SNY
  Store8(kDevicePortOn, 1);
  ScratchLevelImage image;
  ASSERT_TRUE(image);
  ASSERT_TRUE(StoreCue(10, image.offset(), 0));
  // The cue must be stored first, since the command fields are written straight into the record
  // that FindCue returns.
  Store8(FindCue(10) + kCueCommandField, 2);  // port A
  Store16(FindCue(10) + kCueCommandNumberField, 2);
  LoadCrossfaderCue(0, 10, 0xFFFF);
  RunUntilIdle();
  // The count is taken after the cue is loaded and the console is idle, so the one extra send can
  // only come from GO and the ticks after it.
  const u32 sends = g_PortHooks.serialSends;
  TapKey(88);  // GO
  AdvanceTicks(5);
  ASSERT_EQ(g_PortHooks.serialSends, sends + 1);
  // Command 2, "Power OFF": its seven bytes with the escapes expanded.
  const std::vector<u8> expected = {0x7E, 0x07, 0x05, 0x47, 0x2E, 0x01, 0xFF};
  // Comparing with the hook's own length also catches extra bytes after the seven expected ones.
  EXPECT_EQ(std::vector<u8>(g_PortHooks.serialBytes, g_PortHooks.serialBytes + g_PortHooks.serialLength),
            expected);
}

}  // namespace
}  // namespace zn
