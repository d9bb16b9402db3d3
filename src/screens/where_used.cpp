// Screen 26: every stored object that uses one channel. The lists are gathered again at
// every draw, so the view always shows the current show.
#include <array>

#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "ui/messages.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/masters.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "screens/show_info.h"
#include "engine/used_channels.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr i32 kPage = 32;

// One list of object numbers with its capacity: entries past it are never written.
template <u32 N>
struct UseList {
  u16 count = 0;
  std::array<u16, N> numbers{};
  void Add(u16 number) {
    if (count < N) numbers[count++] = number;
  }
};

struct ChannelUsesRecord {
  UseList<99> dims;
  UseList<20000> cues;
  UseList<2000> groups;
  UseList<2000> effects;
  u16 masters = 0;
  UseList<2000> pages;
  u32 Total() const { return dims.count + cues.count + groups.count + effects.count + masters + pages.count; }
};
ChannelUsesRecord ChannelUses;

struct UsesView {
  u32 index = 0;
  i32 top = 0;
};
UsesView g_Channel;

template <u32 N, typename Uses>
void GatherTable(UseList<N>& list, u32 table, Uses uses) {
  if (table == 0 || TableHandle(table) == 0) return;
  for (u32 i = 0; i < TableCount(table); ++i) {
    const u32 record = RecordAt(table, i);
    if (uses(record)) list.Add(RecordKey(record));
  }
}

bool ListHasChannel(BlockHandle list, u32 c) { return FindLevelInList(ListOfHandle(list), c).flags != 0; }

}  // namespace

void GatherChannelUses(u32 c) {
  ChannelUsesRecord& u = ChannelUses;
  u = ChannelUsesRecord{};
  const u16 channelNumber = static_cast<u16>(c + 1);
  GatherTable(u.dims, kDimPaletteTableOffset,
              [c](u32 p) { return ListHasChannel(Load32(p + kPaletteChannelListField), c); });
  GatherTable(u.cues, kCueTableOffset, [c](u32 q) {
    return ListHasChannel(Load32(q + kCueChannelListField), c) ||
           ShapeListUsesChannel(Load32(q + kCueShapeListField), c);
  });
  GatherTable(u.groups, kGroupTableOffset, [c](u32 g) {
    return ListHasChannel(Load32(g + kGroupChannelListField), c) ||
           ShapeListUsesChannel(Load32(g + kGroupShapeListField), c);
  });
  GatherTable(u.effects, kEffectTableOffset, [channelNumber](u32 e) {
    if ((Load16(e + kEffectModeField) & kEffectItemKindMask) != kEffectOnChannels) return false;
    const LevelListRef steps = ListOfHandle(Load32(e + kEffectStepsField));
    for (u32 at = 0; at + 2 <= steps.bytes; at += 2) {
      const u16 item = Load16(steps.offset + at);
      if (item == kEffectStepsEnd) break;
      if (item == channelNumber) return true;
    }
    return false;
  });
  for (u32 m = 0; m < 48; ++m) {
    const u32 master = MasterOffset(m);
    if (Load8(master + kMasterKindField) == kAssignChannel &&
        Load16(master + kMasterNumberField) / 10 == channelNumber) {
      u.masters = 1;
    }
  }
  GatherTable(u.pages, kPageTableOffset, [channelNumber](u32 p) {
    for (u32 m = 0; m < kPageMasterEntries; ++m) {
      const u32 entry = p + kPageMastersField + m * kPageEntrySize;
      if (Load16(entry + kPageEntryKindField) == kAssignChannel &&
          Load16(entry + kPageEntryNumberField) / 10 == channelNumber) {
        return true;
      }
    }
    return false;
  });
}

u16 ChannelUseCount(u8 list) {
  const ChannelUsesRecord& u = ChannelUses;
  const u16 counts[6] = {u.dims.count, u.cues.count, u.groups.count, u.effects.count, u.masters,
                         u.pages.count};
  return list < 6 ? counts[list] : 0;
}

namespace {

void PutNumberAt(u32 row, u32 column, u16 tenths) {
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, false);
  PutTextField(kScreen, TextCell(row, column), text, 6);
}

// The object's level of the channel at column 10: a palette's number, or the level.
void PutChannelValue(u32 row, BlockHandle list, u32 c) {
  const LevelPair pair = FindLevelInList(ListOfHandle(list), c);
  if (pair.flags == 0) return;
  char text[kFieldTextSize];
  u8 attr = 0x4F;
  if ((pair.flags & 0xC000) != 0) {
    FormatConsole(text, sizeof text, "%2u", static_cast<u32>((pair.value & kPaletteNumberMask) / 10));
    attr = 0xDF;
  } else {
    FormatLevel(text, sizeof text, static_cast<u8>(pair.value >> 8));
  }
  PutTextField(kScreen, TextCell(row, 10), text, 2);
  FillRows(kScreen, kAttrPlane, TextCell(row, 10), 1, attr, 2);
}

void DrawChannelEntry(u32 row, u32 entry, u32 c) {
  const ChannelUsesRecord& u = ChannelUses;
  if (entry < u.dims.count) {
    const u16 id = u.dims.numbers[entry];
    PutText(kScreen, TextCell(row, 0), "DIM ");
    PutNumberAt(row, 4, PaletteNumber(id));
    const u32 palette = FindPalette(kFindExact, MakePaletteId(kPaletteFamilyDim, id));
    if (palette != 0) PutChannelValue(row, Load32(palette + kPaletteChannelListField), c);
    return;
  }
  entry -= u.dims.count;
  if (entry < u.cues.count + u.groups.count) {
    const bool cue = entry < u.cues.count;
    const u16 number = cue ? u.cues.numbers[entry] : u.groups.numbers[entry - u.cues.count];
    PutText(kScreen, TextCell(row, 0), cue ? "Cue " : "Group ");
    PutNumberAt(row, cue ? 4 : 6, number);
    const u32 record = cue ? FindCue(number) : FindGroup(number);
    if (record == 0) return;
    PutChannelValue(row, Load32(record + (cue ? kCueChannelListField : kGroupChannelListField)), c);
    if (ShapeListUsesChannel(Load32(record + (cue ? kCueShapeListField : kGroupShapeListField)), c)) {
      SetTextChar(kScreen, TextCell(row, 12), 0x1D);
    }
    return;
  }
  entry -= u.cues.count + u.groups.count;
  if (entry < u.effects.count) {
    PutText(kScreen, TextCell(row, 0), "Effect ");
    PutNumberAt(row, 7, u.effects.numbers[entry]);
    return;
  }
  entry -= u.effects.count;
  if (entry < u.masters) {
    PutText(kScreen, TextCell(row, 0), "Page 0");
    return;
  }
  entry -= u.masters;
  if (entry < u.pages.count) {
    PutText(kScreen, TextCell(row, 0), "Page ");
    PutNumberAt(row, 5, u.pages.numbers[entry]);
  }
}

u32 ChannelAfter(u32 index) {
  const u32 next = NextUsedChannel(index + 1);
  return next == 0 ? 0 : next - 1;
}
u32 ChannelBefore(u32 index) {
  const u32 previous = PrevUsedChannel(index + 1);
  return previous == 0 ? 0 : previous - 1;
}

void ChannelUsesDown(u8 value) {
  if (value == 0) return;
  GatherChannelUses(g_Channel.index);
  g_Channel.top += kPage;
  if (g_Channel.top >= static_cast<i32>(ChannelUses.Total())) {
    g_Channel.index = ChannelAfter(g_Channel.index);
    g_Channel.top = 0;
  }
  PostListRedraw();
}

void ChannelUsesUp(u8 value) {
  if (value == 0) return;
  if (g_Channel.top == 0) {
    g_Channel.index = ChannelBefore(g_Channel.index);
    GatherChannelUses(g_Channel.index);
    g_Channel.top = static_cast<i32>(ChannelUses.Total());
  }
  g_Channel.top = g_Channel.top <= kPage ? 0 : g_Channel.top - kPage;
  PostListRedraw();
}

}  // namespace

void InitChannelUsesScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = ChannelUsesUp;
  KeyHandlerTable[kKeyDown] = ChannelUsesDown;
  KeyHandlerTable[kKeyExit] = BackKey;
  KeyHandlerTable[kKeyLeft] = nullptr;
  KeyHandlerTable[kKeyRight] = nullptr;
  if (parameter == kReactivateScreen) return;
  g_Channel.index = parameter > 0 ? static_cast<u32>(parameter - 1) : 0;
  g_Channel.top = 0;
}

void DrawChannelUsesScreen() {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), 0x2F);
  PrintAt(kScreen, TextCell(0, 0), "Channel %u", g_Channel.index + 1);
  GatherChannelUses(g_Channel.index);
  const ChannelUsesRecord& u = ChannelUses;
  const i32 total = static_cast<i32>(u.Total());
  if (g_Channel.top >= total && g_Channel.top > 0) g_Channel.top = total - 1;
  if (total == 0) {
    PutText(kScreen, TextCell(0, 20), MessageText(kMsgChannelUnused));
    return;
  }
  PrintAt(kScreen, TextCell(0, 15), "DIMs:%u", static_cast<u32>(u.dims.count));
  PrintAt(kScreen, TextCell(0, 28), "Cues:%u", static_cast<u32>(u.cues.count));
  PrintAt(kScreen, TextCell(0, 41), "Groups:%u", static_cast<u32>(u.groups.count));
  PrintAt(kScreen, TextCell(0, 54), "Effects:%u", static_cast<u32>(u.effects.count));
  PrintAt(kScreen, TextCell(0, 67), "Pages:%u", static_cast<u32>(u.pages.count + u.masters));
  FillRows(kScreen, kAttrPlane, TextCell(1, 0), 1, 0x7F, kTextColumns);
  PutText(kScreen, TextCell(1, 0), "Item      Value");
  for (u32 row = 2; row <= 33 && g_Channel.top + static_cast<i32>(row) - 2 < total; ++row) {
    DrawChannelEntry(row, static_cast<u32>(g_Channel.top) + row - 2, g_Channel.index);
  }
  DrawRowGuides(kScreen, TextCell(4, 0), 10, 10);
}

void ResetWhereUsed() {
  ChannelUses = ChannelUsesRecord{};
  g_Channel = UsesView{};
}

}  // namespace zn
