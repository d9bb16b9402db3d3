// Screen 35, "Autogrupos" (setup item 07): ready-made groups in one step. The fixture set
// is one group of every patched fixture and one per fixture type in use; the channel set
// is all channels, the odd and the even ones. Free group numbers are proposed for both
// sets; the operator may change the first number of each and creates a set with ENTER on
// its "Create" column.
//
// Cursor words: row the set (0 fixtures, 1 channels), column 0 From, 1 Create.
#include <cstdio>
#include <cstring>

#include "command/command_line.h"
#include "core/events.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/messages.h"
#include "core/object_table.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "setup/autogroups.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

constexpr u8 kCreateAttr = 0xC0;
constexpr u8 kDimmedAttr = 0x07;
constexpr u8 kFromColumn = 17;
constexpr u8 kCreateColumn = 31;
constexpr u16 kChannelGroups = 3;

struct AutogroupsState {
  u16 fixtureCount = 0;  // 0 without fixture types in use, else 1 + the types in use
  u16 fixtureFrom = 1;
  u16 channelFrom = 1;
};
AutogroupsState g_Autogroups;

u16 ChannelGroupCount() { return ChannelCount() != 0 ? kChannelGroups : 0; }

bool TypeInUse(u8 slot) { return CountFixturesOfType(slot) != 0; }

u16 CountFixtureGroups() {
  u16 types = 0;
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
    if (TypeInUse(slot)) ++types;
  }
  return types == 0 ? 0 : static_cast<u16>(types + 1);
}

void ProposeRanges() {
  AutogroupsState& a = g_Autogroups;
  a.fixtureCount = CountFixtureGroups();
  a.fixtureFrom = FindFreeGroupRange(1, a.fixtureCount);
  a.channelFrom = FindFreeGroupRange(static_cast<u16>(a.fixtureFrom + a.fixtureCount), ChannelGroupCount());
}

void SetGroupText(u16 number, const char* text) {
  const u32 group = FindGroup(number);
  if (group == 0) return;
  char field[kGroupTextSize] = {};
  const std::size_t length = strnlen(text, kGroupTextSize);
  std::memcpy(field, text, length);
  std::memcpy(ArenaPtr(group + kGroupTextField), field, kGroupTextSize);
}

// The image as group `whole` (a whole number), updated when it exists; false when the
// store failed.
bool StoreAsGroup(u16 whole, u32 image, const char* text) {
  const u16 number = static_cast<u16>(whole * 10);
  const bool ok = GroupExists(number) ? UpdateGroup(number, image, kKeepTiming) : StoreGroup(number, image, 0);
  if (!ok) return false;
  SetGroupText(number, text);
  PostEventSet(UpdateQueue, kGroupUpdateEvent, 0);
  return true;
}

void SetCell(u32 image, u32 index, u16 value) {
  const u32 cell = CellAt(image, index);
  Store16(cell, value);
  Store16(cell + 2, 1);
}

// Attribute 0 of every fixture of the slot (any slot in use with kAllTypes) at its open
// level: the level of the first DIMMER step of the parameter driving attribute 0 when the
// type's channel order begins with an attribute, else full.
constexpr int kAllTypes = -1;
void FillFixtures(u32 image, int slot) {
  const u32 channels = ChannelCount();
  for (u32 f = 0; f < kFixtureCount; ++f) {
    const u8 s = FixtureSlotOf(f);
    if (s >= kFixtureTypeSlotCount) continue;  // unpatched gaps
    if (slot != kAllTypes && s != slot) continue;
    u16 level = 0xFFFF;
    if (OrderEntry(s, 0) < kOrderEmpty) {
      const u32 parameter = FindFixtureParameter(FixtureAttributeIndex(f, 0));
      level = TypeWord(FindStepCode7(parameter) + kStepMinimum);
    }
    SetCell(image, channels + FixtureAttributeIndex(f, 0), level);
  }
}

u32 TakeImage() { return AcquireLevelImage(true); }

void CreateFixtureSet() {
  AutogroupsState& a = g_Autogroups;
  if (a.fixtureCount == 0) return;
  a.fixtureFrom = FindFreeGroupRange(a.fixtureFrom, a.fixtureCount);
  u16 number = a.fixtureFrom;
  const u32 image = TakeImage();
  if (image == 0) return;
  FillFixtures(image, kAllTypes);
  bool ok = StoreAsGroup(number++, image, "All-Fixt-G");
  for (u8 slot = 0; ok && slot < kFixtureTypeSlotCount; ++slot) {
    if (!TypeInUse(slot)) continue;
    std::memset(ArenaPtr(image), 0, kLevelImageCells * kLevelCellSize);
    FillFixtures(image, slot);
    char name[kTypeNameSize + 1] = {};
    for (u32 c = 0; c < kTypeNameSize - 1; ++c) name[c] = static_cast<char>(TypeByte(FixtureSlotOffset(slot) + kTypeName + c));
    char text[kGroupTextSize + 1];
    std::snprintf(text, sizeof text, "%s-Fix-G", name);
    ok = StoreAsGroup(number++, image, text);
  }
  ReleaseLevelImage(image);
  const u16 channels = ChannelGroupCount();
  a.fixtureFrom = FindFreeGroupRange(channels != 0 ? static_cast<u16>(a.channelFrom + channels) : a.channelFrom, a.fixtureCount);
}

void CreateChannelSet() {
  AutogroupsState& a = g_Autogroups;
  const u32 channels = ChannelCount();
  if (channels == 0) return;
  a.channelFrom = FindFreeGroupRange(a.channelFrom, kChannelGroups);
  const u32 image = TakeImage();
  if (image == 0) return;
  static constexpr const char* kTexts[3] = {"All-Chan-G", "Odd-Chan-G", "Even-Cha-G"};
  bool ok = true;
  for (u16 g = 0; ok && g < kChannelGroups; ++g) {
    std::memset(ArenaPtr(image), 0, channels * kLevelCellSize);
    for (u32 c = 0; c < channels; ++c) {
      // Odd positions are channels 2, 4, ... as the operator counts them.
      if (g == 0 || (g == 1 && c % 2 == 1) || (g == 2 && c % 2 == 0)) SetCell(image, c, 255);
    }
    ok = StoreAsGroup(static_cast<u16>(a.channelFrom + g), image, kTexts[g]);
  }
  ReleaseLevelImage(image);
  a.channelFrom = FindFreeGroupRange(static_cast<u16>(a.fixtureFrom + a.fixtureCount), kChannelGroups);
}

u8 EditAutogroupsRange() {
  i32 tenths = 0;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  if (kind == 0) return kApplyNothingTyped;
  FinishCommand();
  if (SetupCursor.column != 0 || tenths < 0) return kApplyHandled;
  AutogroupsState& a = g_Autogroups;
  const u16 typed = static_cast<u16>(tenths / 10 > 6553 ? 6553 : tenths / 10);
  if (SetupCursor.row == 0) {
    a.fixtureFrom = FindFreeGroupRange(typed, a.fixtureCount);
    if (a.channelFrom < a.fixtureFrom + a.fixtureCount) {
      a.channelFrom = FindFreeGroupRange(static_cast<u16>(a.fixtureFrom + a.fixtureCount), ChannelGroupCount());
    }
  } else {
    a.channelFrom = FindFreeGroupRange(typed, ChannelGroupCount());
  }
  return kApplyHandled;
}

void ClampAutogroups() {
  if (SetupCursor.row < 0 || SetupCursor.row > 1) SetupCursor.row = 0;
  if (SetupCursor.column < 0 || SetupCursor.column > 1) SetupCursor.column = 0;
}

bool PickAutogroups(u8 column, u8 row) {
  SetupCursor.row = row > 4 ? 1 : 0;
  SetupCursor.column = column > 35 ? 1 : 0;
  return true;
}

// ENTER: on "Create" with nothing typed it creates the row's set; a typed number goes to
// From as on any setup screen.
void CreateAutogroups(u8 value) {
  if (value != 0 && SetupCursor.column == 1 && CommandTyped() == 0) {
    if (SetupCursor.row == 0) CreateFixtureSet();
    else CreateChannelSet();
    PostSetupRedraw();
    return;
  }
  SetupEnterKey(value);
}

constexpr SetupScreenRoutines kAutogroupsRoutines =
    SetupRoutines(EditAutogroupsRange, ClampAutogroups, nullptr, PickAutogroups, 2, 2);

void DrawSetLine(u8 row, const char* label, u16 from, u16 count) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %4u   %4u    ENTER", label, from, static_cast<u16>(from + count - 1));
  PutText(kMainTextScreen, TextCell(row, 0), text);
  if (count == 0) FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 0), 1, kDimmedAttr, 40);
}

}  // namespace

u16 FindFreeGroupRange(u16 first, u16 count) {
  u32 v = first * 10u;
  u32 record = FindRecord(kGroupTableOffset, kFindAtOrAbove, static_cast<u16>(v > 0xFFFF ? 0xFFFF : v));
  while (record != 0) {
    const u16 number = Load16(record);
    if (number == kEndMarkKey || number >= v + count * 10u) break;
    v = number + 10u;
    if (v > 0xFFFF) break;
    record = FindRecord(kGroupTableOffset, kFindAtOrAbove, static_cast<u16>(v));
  }
  return static_cast<u16>(v / 10);
}

void InitAutogroupsScreen(i16 parameter) {
  InstallSetupScreen(&kAutogroupsRoutines, parameter);
  KeyHandlerTable[kKeyEnter] = CreateAutogroups;
  if (parameter != kReactivateScreen) ProposeRanges();
}

void DrawAutogroupsScreen() {
  BeginSetupDraw("Autogrupos", kMsgValueHint);
  const AutogroupsState& a = g_Autogroups;
  PutText(kMainTextScreen, TextCell(3, 0), "                 From    To     Create");
  DrawSetLine(4, "with Fixtures...", a.fixtureFrom, a.fixtureCount);
  DrawSetLine(5, "with Channels...", a.channelFrom, ChannelGroupCount());
  const u8 row = static_cast<u8>(4 + SetupCursor.row);
  if (SetupCursor.column == 0) DrawNumberEntry(kFromColumn, row, 4);
  else FillRows(kMainTextScreen, kAttrPlane, TextCell(row, kCreateColumn), 1, kCreateAttr, 5);
}

void ResetAutogroups() { g_Autogroups = AutogroupsState{}; }

}  // namespace zn
