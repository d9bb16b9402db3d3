// A console with fixture types patched, and the Editor read through its own accessors.
#pragma once

#include <string>
#include <vector>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/output.h"
#include "engine/used_channels.h"
#include "support/console_fixture.h"

namespace zn::test {

// Slot 0 "Head": a dimmer whose intensity step ends below its strobe range, pan and tilt
// with fine bytes, a colour wheel, a gobo wheel of four slots and a continuous zoom.
// Slot 1 "Scan": pan and tilt only. Fixtures 1-10 are heads, 11-12 scans.
class EditorFixture : public ConsoleFixture {
 protected:
  static constexpr u16 kIntensityTop = 0xEFFF;
  static constexpr u16 kPanHome = 0x8000;

  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    ClearFixturePatch();
    Load(0, Head());
    Load(1, Scan());
    for (u32 f = 0; f < 10; ++f) SetFixtureType(f, 0);
    SetFixtureType(10, 1);
    SetFixtureType(11, 1);
    ClearMix();
    RunUntilIdle();
  }

  static void Load(u8 slot, TypeSpec t) {
    t.fileName = "EDTYPE0" + std::to_string(slot) + ".---";
    const std::vector<u8> r = BuildRecord(t);
    ASSERT_EQ(LoadFixtureTypeRecord(slot, r.data(), r.size()), kFixtureLoadDone);
  }

  static TypeSpec Head() {
    TypeSpec t;
    t.footprint = 10;
    t.params = {
        {"Dimmer", 20, 0, kOffsetNone, {{"Int", 0, kIntensityTop, 1, 7}, {"Strobe", 0xF000, 0xFFFF, 1}}},
        {"Pan", 0, 1, 2, {{"Full", 0, 0xFFFF}}, kPanHome},
        {"Tilt", 1, 3, 4, {{"Full", 0, 0xFFFF}}, kPanHome},
        {"Color", 47, 5, kOffsetNone, {{"White", 0, 999, 1}, {"Red", 1000, 1999, 1}, {"Blue", 2000, 2999, 1}}},
        {"Gobo", 60, 6, kOffsetNone,
         {{"Open", 0, 99}, {"G1", 100, 199}, {"G2", 200, 299}, {"G3", 300, 399, 1}}},
        {"Zoom", 83, 7, kOffsetNone, {{"Full", 0, 0xFFFF}}, 0x1000},
    };
    return t;
  }
  static TypeSpec Scan() {
    TypeSpec t;
    t.footprint = 2;
    t.params = {{"Pan", 0, 0}, {"Tilt", 1, 1}};
    return t;
  }

  // Entries: channel n (1-based), attribute a of fixture n (1-based).
  static u32 Ch(u32 n) { return n - 1; }
  static u32 Fx(u32 n, u32 a) { return ChannelCount() + (n - 1) * 64 + a; }
  // The attribute number and order position of a head's parameter by function code.
  static u8 AttributeOf(u8 function) { return FindParameterByCode(0, function).attribute; }
  static u8 PositionOf(u8 function) {
    return ChannelOrderPosition(FixtureAttributeIndex(0, AttributeOf(function)));
  }

  static EditorValue At(u32 entry) { return GetEditorEntry(entry); }
  static u16 State(u32 entry) { return At(entry).state; }
  static u16 Value(u32 entry) { return At(entry).value; }
  static u8 FixtureSelection(u32 n) { return Load8(GetFixtureSelection() + n - 1); }

  // The playbacks' part of a rebuild: every cell at `level`, owned by `owner`.
  static void ClearMix(u16 level = 0, u16 owner = 0) {
    for (u32 c = 0; c < kLevelImageCells; ++c) {
      Store16(MixCellOffset(c), level);
      Store16(MixCellOffset(c) + 2, owner);
    }
  }
  // The rebuild as the output pipeline runs it: the playbacks, then the Editor over them.
  static void Rebuild(u16 level = 0, u16 owner = 0) {
    ClearMix(level, owner);
    MixEditor(kMixBufferOffset);
  }
  static u16 MixLevel(u32 entry) { return Load16(MixCellOffset(entry)); }
  static u16 MixOwner(u32 entry) { return Load16(MixCellOffset(entry) + 2); }

  // One tick of the console followed by the rebuild the tick asks for.
  void Tick(u16 playback = 0) {
    AdvanceTicks(1);
    Rebuild(playback);
  }
};

}  // namespace zn::test
