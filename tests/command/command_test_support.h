// What the command line's tests share: a started console with 48 used channels and six
// patched fixtures of a real type, the Editor's state as text, and the line as the band
// prints it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_line.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_record_builder.h"
#include "core/settings.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "engine/used_channels.h"
#include "support/console_fixture.h"

namespace zn::test {

inline std::string LineText() {
  char text[4096];
  CommandLineText(text, sizeof text);
  return text;
}

// Numbers 1..n whose `in(n)` holds, as ranges: "1-2,4-5".
template <typename In>
std::string RangesText(u32 count, In in) {
  std::string text;
  for (u32 n = 1; n <= count; ++n) {
    if (!in(n)) continue;
    u32 last = n;
    while (last < count && in(last + 1)) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(n);
    if (last > n) text += "-" + std::to_string(last);
    n = last;
  }
  return text;
}

inline u32 PatchedFixtures() { return FixturePatchInfo.fixtureCount; }
inline EditorValue EntryOfChannel(u32 n) { return GetEditorEntry(n - 1); }
inline EditorValue EntryOfFixture(u32 n, u32 attribute) {
  return GetEditorEntry(ChannelCount() + (n - 1) * kFixtureAttributes + attribute);
}

inline std::string SelectedChannels() {
  return RangesText(ChannelCount(),
                    [](u32 n) { return (EntryOfChannel(n).state & kMaskSelected) != 0; });
}
inline std::string SelectedFixtures() {
  const u32 selection = GetFixtureSelection();
  return RangesText(PatchedFixtures(), [selection](u32 n) { return Load8(selection + n - 1) == 16; });
}

// The Editor as the operator sees it: "ch 1-5 @128 | fx 2-3 | 2.0=4096 3.0=4096": the
// selected channels, the valued channels with their levels, the selected fixtures and
// every valued fixture attribute (fixture.attribute=value). Empty for an empty Editor.
inline std::string EditorText() {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += " | ";
    text += part;
  };
  std::string channels = SelectedChannels();
  if (!channels.empty()) channels = "ch " + channels;
  std::string levels;
  for (u32 n = 1; n <= ChannelCount(); ++n) {
    const EditorValue v = EntryOfChannel(n);
    if ((v.state & kMaskValued) == 0) continue;
    u32 last = n;
    while (last < ChannelCount()) {
      const EditorValue w = EntryOfChannel(last + 1);
      if ((w.state & kMaskValued) == 0 || w.value != v.value) break;
      ++last;
    }
    if (!levels.empty()) levels += " ";
    levels += std::to_string(n) + (last > n ? "-" + std::to_string(last) : "") + "@" +
              std::to_string(v.value);
    n = last;
  }
  if (!levels.empty()) channels += (channels.empty() ? "" : " ") + levels;
  add(channels);
  std::string fixtures = SelectedFixtures();
  if (!fixtures.empty()) fixtures = "fx " + fixtures;
  for (u32 f = 1; f <= PatchedFixtures(); ++f) {
    for (u32 a = 0; a < kFixtureAttributes; ++a) {
      const EditorValue v = EntryOfFixture(f, a);
      if ((v.state & kMaskValued) == 0) continue;
      fixtures += (fixtures.empty() ? "" : " ") + std::to_string(f) + "." + std::to_string(a) +
                  "=" + std::to_string(v.value);
    }
  }
  add(fixtures);
  return text;
}

// Every entry and fixture selection byte of the current buffer, to see that nothing at all
// changed.
inline std::string EditorDump() {
  std::string dump;
  const u32 entries = ChannelCount() + PatchedFixtures() * kFixtureAttributes;
  const u32 values = GetEditorValues();
  for (u32 e = 0; e < entries; ++e) {
    for (u32 field = 0; field < kEditorValueSize; field += 2) {
      dump += std::to_string(Load16(values + e * kEditorValueSize + field)) + ",";
    }
  }
  const u32 selection = GetFixtureSelection();
  for (u32 f = 0; f < PatchedFixtures(); ++f) dump += std::to_string(Load8(selection + f)) + ",";
  return dump;
}

// Slot 0 the small moving head of the fixture tests with one lamp control (value 200),
// eight DMX channels, the control on the last; slot 1 "Dim": a dimmer alone.
inline TypeSpec HeadType() {
  TypeSpec t = SmallHead();
  t.controls = 1;
  return t;
}
inline TypeSpec DimType() {
  TypeSpec t;
  t.footprint = 1;
  t.params = {{"Dimmer", 20, 0}};
  return t;
}
inline void LoadType(u8 slot, TypeSpec t) {
  t.fileName = "CMTYPE0" + std::to_string(slot) + ".---";
  const std::vector<u8> r = BuildRecord(t);
  ASSERT_EQ(LoadFixtureTypeRecord(slot, r.data(), r.size()), kFixtureLoadDone);
}

class CommandFixture : public ConsoleFixture {
 protected:
  static constexpr u32 kUsedChannels = 48;
  static constexpr u32 kPatchedFixtures = 6;
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
    Store32(kSettingChannelCount, kUsedChannels);
    BuildUsedChannelList();
    ClearFixturePatch();
    LoadType(0, HeadType());
    LoadType(1, DimType());
    for (u32 f = 0; f < kPatchedFixtures; ++f) SetFixtureType(f, 0);
    RunUntilIdle();
  }
};

}  // namespace zn::test
