// Screens 45 "Test Dmx In" and 46 "Test Dmx Out": the levels of the DMX input, or of output
// lines 1 and 2, slot by slot, 320 slots a page. UP and DOWN toggle the page of the line;
// on screen 46 LEFT and RIGHT toggle the line.
#include <string>

#include "command/key_handlers.h"
#include "core/console_services.h"
#include "core/events.h"
#include "core/messages.h"
#include "core/redraw.h"
#include "core/screen_manager.h"
#include "core/text_screen.h"
#include "engine/output.h"
#include "setup/hardware_screens.h"
#include "setup/setup_services.h"

namespace zn {

namespace {

// The first slot shown, counted over two lines of 512: 0 or 320 on line 1, 512 or 832 on
// line 2 (screen 45 uses line 1 only).
i16 g_DmxTestTop = 0;

constexpr i16 kLineSlots = 512;
constexpr i16 kPageSlots = 320;
constexpr u32 kSlotsPerRow = 20;
constexpr u32 kRowPairs = 16;
constexpr u16 kMsgBottom = 506;
constexpr u16 kMsgNoInput = 705;
constexpr u16 kMsgInputSlots = 706;
constexpr u8 kWholeScreen = 0xff;

bool InputScreen() { return CurrentScreen() == kDmxInTestScreen; }

// Posts all redraw bits, since a page or line change alters the title and the slot numbers too,
// not just the levels.
void RedrawWhole() { PostEventOr(RedrawQueue, kRedrawEvent, kWholeScreen); }

// Division finds the start of the current line, so the page changes without leaving the line: 832
// gives line start 512 and goes there, and 512 goes to 832. A key value of 0 does nothing.
void PageToggle(u8 value) {
  if (value == 0) return;
  const i16 lineStart = static_cast<i16>(g_DmxTestTop / kLineSlots * kLineSlots);
  g_DmxTestTop = static_cast<i16>(g_DmxTestTop == lineStart ? lineStart + kPageSlots : lineStart);
  RedrawWhole();
}

void LineLeft(u8 value) {
  if (value == 0) return;
  g_DmxTestTop = static_cast<i16>(g_DmxTestTop < kLineSlots ? g_DmxTestTop + kLineSlots
                                                            : g_DmxTestTop - kLineSlots);
  RedrawWhole();
}

void LineRight(u8 value) {
  if (value == 0) return;
  const int next = g_DmxTestTop + kLineSlots;
  g_DmxTestTop = static_cast<i16>(next > 2 * kLineSlots - 1 ? g_DmxTestTop - kLineSlots : next);
  RedrawWhole();
}

void InstallDmxTestKeys(i16 parameter) {
  KeyHandlerTable[kKeyUp] = PageToggle;
  KeyHandlerTable[kKeyDown] = PageToggle;
  KeyHandlerTable[kKeyExit] = BackKey;
  if (parameter != kReactivateScreen) g_DmxTestTop = 0;
}

// Screen 45 counts within the 512 input slots.
i16 FirstSlot() { return static_cast<i16>(g_DmxTestTop % kLineSlots); }

// Numbers run from 1 on the odd rows. The second page stops at 512, after nine full rows and 12
// numbers in the tenth, but the colour is laid on all 16 rows.
void DrawSlotNumbers() {
  const u8 attr = SetupHintAttr();
  u32 slot = static_cast<u32>(FirstSlot()) + 1;
  for (u32 pair = 0; pair < kRowPairs; ++pair) {
    const u32 row = 1 + 2 * pair;
    FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 0), 1, attr, kTextColumns);
    for (u32 k = 0; k < kSlotsPerRow && slot <= static_cast<u32>(kLineSlots); ++k, ++slot) {
      PrintAt(kMainTextScreen, TextCell(row, 4 * k), "%3u", slot);
    }
  }
}

// Expects the start of a 512-slot line and adds the page offset itself. Each level stands below
// its number: i = 45 goes to row 6, column 21, under the number at row 5, column 20.
void DrawLevels(const u8* line) {
  const u32 first = static_cast<u32>(FirstSlot());
  const u32 count = static_cast<u32>(kLineSlots) - first;
  for (u32 i = 0; i < count && i < static_cast<u32>(kPageSlots); ++i) {
    char text[kFieldTextSize];
    FormatLevelOrBlank(text, sizeof text, line[first + i]);
    PutTextField(kMainTextScreen, TextCell(2 + 2 * (i / kSlotsPerRow), 1 + 4 * (i % kSlotsPerRow)),
                 text, 2);
  }
}

void DrawInputSlotCount() {
  const u16 slots = GetDmxInSlotCount();
  char text[kTextColumns + 1];
  if (slots == 0) {
    PutTextField(kMainTextScreen, TextCell(0, 40), MessageText(kMsgNoInput), 40);
    return;
  }
  // The string must stay alive until FillMessageText has run, because values holds only a pointer
  // into it.
  const std::string count = std::to_string(slots);
  const char* values[1] = {count.c_str()};
  FillMessageText(text, sizeof text, kMsgInputSlots, values, 1);
  PutTextField(kMainTextScreen, TextCell(0, 40), text, 40);
}

}  // namespace

void InitDmxInTestScreen(i16 parameter) { InstallDmxTestKeys(parameter); }

void InitDmxOutTestScreen(i16 parameter) {
  InstallDmxTestKeys(parameter);
  KeyHandlerTable[kKeyLeft] = LineLeft;
  KeyHandlerTable[kKeyRight] = LineRight;
}

// Title and slot numbers are drawn only when all redraw bits are set; the levels, and the input's
// slot count, are drawn on each call. The count comes after the title because it shares row 0 with
// it.
void DrawDmxTestScreen(u8 redrawBits) {
  const bool input = InputScreen();
  if (redrawBits == kWholeScreen) {
    DrawScreenTitle(input ? "Test Dmx In" : "Test Dmx Out", MessageText(kMsgBottom), BandAttr());
    if (!input) {
      PrintAt(kMainTextScreen, TextCell(0, 13), "%u", g_DmxTestTop / kLineSlots + 1u);
    }
    DrawSlotNumbers();
  }
  if (input) {
    DrawInputSlotCount();
    DrawLevels(GetDmxInput());
  } else {
    // Only the line's start is passed, as DrawLevels adds the page: 832 gives offset 512 here and
    // 320 there.
    DrawLevels(GetDmxOutputFrame() + g_DmxTestTop / kLineSlots * kLineSlots);
  }
}

}  // namespace zn
