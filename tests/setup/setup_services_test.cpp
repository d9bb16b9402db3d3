/*
 * Exercises the setup services on show memory directly: the tests store bytes, call one service
 * and read the bytes back, without opening a screen or pressing a key. The monitor configuration
 * is corrected in place, and the timing profiles and the MIDI patch are rebuilt from defaults. The
 * patch is kept in two directions, from console element to MIDI code and from MIDI number back to
 * element, and the tests check that both agree. A count or byte that a service depends on must be
 * stored before the call.
 */
#include "setup/setup_services.h"

#include <cstring>
#include <vector>

#include "core/show_memory.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

class SetupServicesTest : public test::ConsoleFixture {};

TEST_F(SetupServicesTest, MonitorConfigurationIsBroughtIntoRange) {
  // Every field is a u8, so the struct has no padding and can be compared with memcmp below; a
  // wider field could bring in padding bytes and make that comparison unreliable.
  struct Config {
    u8 monitors, assignment, base1, base2, base3, baseScreens, auxFix, pagesPerStep;
  };
  struct Case {
    u8 available;
    Config in, out;
  };
  // With more than one monitor, a pagesPerStep of 0 comes out as the monitors left over after the
  // base screens and the fixed pages: 4 - 1 - 0 = 3, or 4 - 2 - 1 = 1. In the sixth case auxFix is
  // cut from 3 to 1, which leaves one monitor to page.
  const Case cases[] = {
      // No monitor, or more than there are: one monitor, which pages by itself.
      {2, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 1}},
      {2, {3, 2, 0, 0, 0, 2, 1, 9}, {1, 0, 0, 0, 0, 1, 0, 1}},
      // Two monitors: one base screen, no fixed pages, the second monitor pages.
      {2, {2, 1, 1, 1, 0, 2, 3, 0}, {2, 1, 1, 1, 0, 1, 0, 1}},
      // Panels out of range: base screen 1 falls back to masters, 2 and 3 to parts.
      {2, {1, 0, 7, 2, 200, 1, 0, 0}, {1, 0, 0, 1, 1, 1, 0, 1}},
      // Four monitors (the configuration is written for up to four).
      {4, {4, 3, 0, 1, 0, 3, 0, 0}, {4, 3, 0, 1, 0, 3, 0, 1}},
      {4, {4, 4, 0, 0, 0, 2, 3, 0}, {4, 0, 0, 0, 0, 2, 1, 1}},
      {4, {4, 0, 0, 0, 0, 1, 0, 0}, {4, 0, 0, 0, 0, 1, 0, 3}},
      {4, {3, 0, 0, 0, 0, 0, 1, 0}, {3, 0, 0, 0, 0, 1, 1, 1}},
      {4, {3, 0, 0, 0, 0, 3, 1, 0}, {3, 0, 0, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    g_AvailableMonitors = c.available;
    // All eight bytes are written for each case because the previous one left its corrected values
    // in place.
    Store8(kMonitorConfigCount, c.in.monitors);
    Store8(kMonitorConfigAssignment, c.in.assignment);
    Store8(kMonitorConfigBase, c.in.base1);
    Store8(kMonitorConfigBase + 1, c.in.base2);
    Store8(kMonitorConfigBase + 2, c.in.base3);
    Store8(kMonitorConfigBaseScreens, c.in.baseScreens);
    Store8(kMonitorConfigAuxFix, c.in.auxFix);
    Store8(kMonitorConfigPagesPerStep, c.in.pagesPerStep);

    NormaliseMonitorConfig();

    const Config got{Mem8(kMonitorConfigCount),    Mem8(kMonitorConfigAssignment),
                     Mem8(kMonitorConfigBase),     Mem8(kMonitorConfigBase + 1),
                     Mem8(kMonitorConfigBase + 2), Mem8(kMonitorConfigBaseScreens),
                     Mem8(kMonitorConfigAuxFix),   Mem8(kMonitorConfigPagesPerStep)};
    EXPECT_EQ(std::memcmp(&got, &c.out, sizeof got), 0)
        << "case " << (&c - cases) << ": monitors " << int{got.monitors} << " assignment "
        << int{got.assignment} << " panels " << int{got.base1} << int{got.base2} << int{got.base3}
        << " base " << int{got.baseScreens} << " aux " << int{got.auxFix} << " pages "
        << int{got.pagesPerStep};
  }
}

TEST_F(SetupServicesTest, TimingProfilesAreResetToTheSixBuiltInProfiles) {
  // Filled with a value that no expected row holds, so a byte the reset fails to write shows up,
  // including those of the unused rows.
  std::memset(ArenaPtr(kTimingProfilesOffset), 0xaa, kTimingProfileCount * kTimingProfileSize);
  Store16(kDefaultTimingOffset, 5);
  ResetTimingProfiles();

  // Each profile: its rows {type, begin, end}, the rest of the 9 rows zero.
  struct Row {
    u8 type, begin, end;
  };
  const std::vector<Row> expected[kTimingProfileCount] = {
      {},
      {{kTimingLtp, 0, 0}},
      {{kTimingLtp, 254, 255}},
      {{kTimingLtp, 0, 0}, {kTimingXy, 0, 255}},
      {{kTimingLtp, 254, 255}, {kTimingXy, 0, 255}},
      {{kTimingLtp, 0, 0},
       {kTimingXy, 0, 255},
       {kTimingCol, 0, 255},
       {kTimingGob, 0, 0},
       {kTimingBeam, 0, 255},
       {kTimingXtra, 0, 0},
       {kTimingShape, 0, 255}},
  };
  for (u32 p = 0; p < kTimingProfileCount; ++p) {
    for (u32 r = 0; r < 9; ++r) {
      // A row takes four bytes: type, begin, end and a zero. The second row of T4, for example,
      // starts at 3 * kTimingProfileSize + 4 from the first profile.
      const u32 at = kTimingProfilesOffset + p * kTimingProfileSize + r * 4;
      const Row want = r < expected[p].size() ? expected[p][r] : Row{0, 0, 0};
      EXPECT_EQ(Mem8(at), want.type) << "T" << p + 1 << " row " << r;
      EXPECT_EQ(Mem8(at + 1), want.begin) << "T" << p + 1 << " row " << r;
      EXPECT_EQ(Mem8(at + 2), want.end) << "T" << p + 1 << " row " << r;
      EXPECT_EQ(Mem8(at + 3), 0) << "T" << p + 1 << " row " << r;
    }
  }
  EXPECT_EQ(Mem16(kDefaultTimingOffset), 1);
}

// Reads the patch as consecutive tables of 16-bit words. The sizes have to add up: 98 console keys
// from 224 end at 420, 97 controllers from there end at 614, and 128 notes end at 870, where the
// single words begin.
class MidiPatchTest : public SetupServicesTest {
 protected:
  static constexpr u16 kNone = 0xffff;
  static u16 Word(u32 byteOffset) { return Mem16(kMidiPatchOffset + byteOffset); }
  static u16 Fader(u32 n) { return Word(0 + 2 * n); }
  static u16 Analog(u32 j) { return Word(96 + 2 * j); }
  static u16 Wheel(u32 j) { return Word(112 + 2 * j); }
  static u16 MasterKey(u32 n) { return Word(128 + 2 * n); }
  static u16 ConsoleKey(u32 k) { return Word(224 + 2 * k); }
  static u16 ControllerElement(u32 c) { return Word(420 + 2 * c); }
  static u16 NoteElement(u32 n) { return Word(614 + 2 * n); }

  // Every forward binding must be named back by its controller or note, and nothing else
  // may be named: one MIDI number, one element.
  static void ExpectConsistent() {
    int reverseNamed = 0;
    // Bit 0x4000 of a code selects a controller, otherwise it is a note, and the low byte is the
    // number: 0x4000 | 48 is controller 48. kNone must be sorted out first, because 0xffff has
    // that bit set too.
    auto check = [&](u16 code, u16 element) {
      if (code == kNone) return;
      const u16 n = code & 0x00ff;
      if (code & 0x4000) {
        EXPECT_EQ(ControllerElement(n), element) << "controller " << n;
      } else {
        EXPECT_EQ(NoteElement(n), element) << "note " << n;
      }
      ++reverseNamed;
    };
    // In the reverse tables the high bits name the kind of element, so 0x4000 means a fader there
    // but a controller in a forward code.
    for (u32 n = 0; n < 48; ++n) check(Fader(n), static_cast<u16>(0x4000 | n));
    for (u32 j = 0; j < 8; ++j) check(Analog(j), static_cast<u16>(0x2000 | j));
    for (u32 j = 0; j < 8; ++j) check(Wheel(j), static_cast<u16>(0x1000 | j));
    for (u32 n = 0; n < 48; ++n) check(MasterKey(n), static_cast<u16>(0x0800 | n));
    for (u32 k = 0; k < 98; ++k) check(ConsoleKey(k), static_cast<u16>(0x0400 | k));
    // Counting the named entries catches reverse bindings that no element points to, which the
    // check above cannot see.
    int named = 0;
    for (u32 c = 0; c < 97; ++c) named += ControllerElement(c) != kNone;
    for (u32 n = 0; n < 128; ++n) named += NoteElement(n) != kNone;
    EXPECT_EQ(named, reverseNamed + 5);  // + the five mouse and keyboard controllers
  }
};

TEST_F(MidiPatchTest, TheDefaultPatchBindsEveryElementOnce) {
  // Byte 0x04 holds the number of masters and must be set before the reset, which binds faders and
  // master keys by it.
  Store8(0x04, 48);
  ResetMidiPatch(1);
  ExpectConsistent();
  EXPECT_EQ(Fader(0), 0x4000);
  EXPECT_EQ(Fader(47), 0x4000 | 47);
  // The controllers run on without a gap: 0 to 47 for the faders, 48 to 55 for the analogs, 56 to
  // 63 for the wheels, 64 to 78 for console keys 80 to 94. Console keys 0 to 79 take the notes 48
  // to 127.
  EXPECT_EQ(Analog(0), 0x4000 | 48);
  EXPECT_EQ(Wheel(7), 0x4000 | 63);
  EXPECT_EQ(MasterKey(3), 0x2000 | 3);
  EXPECT_EQ(ConsoleKey(0), 0x2000 | 48);
  EXPECT_EQ(ConsoleKey(79), 0x2000 | 127);
  EXPECT_EQ(ConsoleKey(80), 0x4000 | 64);
  EXPECT_EQ(ConsoleKey(94), 0x4000 | 78);
  for (u32 k = 95; k < 98; ++k) EXPECT_EQ(ConsoleKey(k), kNone) << k;
  EXPECT_EQ(Word(872), 0x4000 | 79);  // mouse and keyboard from controller 79
  for (u32 f = 0; f < 5; ++f) EXPECT_EQ(ControllerElement(79 + f), 512 + f);
  for (u32 c = 84; c < 97; ++c) EXPECT_EQ(ControllerElement(c), kNone) << c;
  EXPECT_EQ(Word(870), 0);  // program changes from page 1, active
  EXPECT_TRUE(IsMidiPatchDefault());
}

TEST_F(MidiPatchTest, MastersBeyondTheMasterCountAreUnbound) {
  Store8(0x04, 24);
  ResetMidiPatch(1);
  ExpectConsistent();
  for (u32 n = 24; n < 48; ++n) {
    EXPECT_EQ(Fader(n), kNone) << n;
    EXPECT_EQ(MasterKey(n), kNone) << n;
    EXPECT_EQ(ControllerElement(n), kNone) << n;
    EXPECT_EQ(NoteElement(n), kNone) << n;
  }
  EXPECT_EQ(Fader(23), 0x4000 | 23);

  // Going from 48 to 24 masters drops only the bindings of masters 25 to 48.
  u8 expected[kMidiPatchSize];
  // Keeps the full reset for 24 masters as the pattern that the partial reset from 48 must
  // reproduce byte for byte.
  std::memcpy(expected, ArenaPtr(kMidiPatchOffset), kMidiPatchSize);
  Store8(0x04, 48);
  ResetMidiPatch(1);
  // Key 5 sits on note 48 + 5 = 53. The inactive bit 0x8000 is set in both directions, and a full
  // reset would wipe it out, so its survival shows that ResetMidiPatch(0) leaves console keys
  // alone.
  Store16(kMidiPatchOffset + 224 + 2 * 5, 0x8000 | 0x2000 | 53);  // key 5 made inactive
  Store16(kMidiPatchOffset + 614 + 2 * 53, 0x8000 | 0x0400 | 5);
  Store8(0x04, 24);
  ResetMidiPatch(0);
  EXPECT_EQ(ConsoleKey(5), 0x8000 | 0x2000 | 53) << "a partial reset touched a console key";
  // Made active again, since the saved pattern holds key 5 without the inactive bit.
  Store16(kMidiPatchOffset + 224 + 2 * 5, 0x2000 | 53);
  Store16(kMidiPatchOffset + 614 + 2 * 53, 0x0400 | 5);
  EXPECT_EQ(std::memcmp(expected, ArenaPtr(kMidiPatchOffset), kMidiPatchSize), 0);
}

TEST_F(MidiPatchTest, TheDefaultTestLeavesAChangedPatchAsItWas) {
  Store8(0x04, 48);
  ResetMidiPatch(1);
  Store16(kMidiPatchOffset + 870, 9);  // program changes from page 10
  EXPECT_FALSE(IsMidiPatchDefault());
  // Read after the call, because the test for defaults must not leave the default patch behind in
  // show memory.
  EXPECT_EQ(Word(870), 9);
}

}  // namespace
}  // namespace zn
