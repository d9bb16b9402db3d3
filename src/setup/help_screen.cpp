// Screen 47, the help screen: the general pages turned with the arrows or chosen by topic
// number, a page per console key and the masters' page, shown over the calling screen,
// which comes back with its command line when help is left. The text is message 999 of
// the language's message file: 34 lines a page, TAB to the next multiple of 8 columns,
// the byte 0xC0 switching the highlight.
#include <cstring>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/keys.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "ui/text_screen.h"
#include "setup/help_screen.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

HelpStateRecord HelpState;

namespace {

constexpr u16 kHelpMessage = 999;
constexpr u32 kPageLines = 34;
constexpr i16 kGeneralPages = 20;
constexpr i16 kKeyPagesBase = 20;
constexpr i16 kMastersPage = 60;
constexpr i16 kNoPage = 42;
constexpr i16 kTopicCount = 13;
constexpr i16 kKeyCount = 95;
constexpr u8 kHighlightToggle = 0xC0;
constexpr u8 kTab = 9;
constexpr u8 kLineFeed = 10;
constexpr u32 kHelpColumns = 79;  // a line is cut at column 79
constexpr u8 kContactColumn = 64;
constexpr const char* kContactText = "ZN Linux console";
static_assert(sizeof("ZN Linux console") - 1 == 16);

constexpr i16 kTopicPages[kTopicCount] = {0, 1, 2, 5, 8, 10, 11, 12, 14, 15, 17, 18, 19};

// Page offset of each console key (page 20 + offset); kNoPage: the key has none.
constexpr u8 kKeyPages[kKeyCount] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,                          // 0-11
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,                                  // 12-21
    7,  21, 27, 36, 36, 36, kNoPage, 5, 12, 6, 29, 14, 28, 13, 34, 26,      // 22-37
    35, 23, 32, 15, 8,  32, 32, 9,  10, 15, 33, 10, 10, 4,  11, 9,  22,      // 38-54
    22, 23, 16, 2,  24, 16, 38, 11, 19, 19, 8,  19, 19, 3,  3,  3,  3,       // 55-71
    3,  3,  18, 20, 20, 25, 37, 39, 17, 20, 17, 31, 17, 17, 7,  7,  41,      // 72-88
    41, 20, 20, 20, 30, 0,                                                  // 89-94
};

u8 HighlightAttr() {
  static constexpr u8 kAttrs[3] = {0x03, 0x83, 0xF3};
  return kAttrs[ColourScheme()];
}

// One help line into a screen row: TABs expanded, 0xC0 toggling the highlight, nothing
// past the row's last column. Returns the byte after the line.
const char* DrawHelpLine(const char* p, u32 row) {
  bool highlight = false;
  u32 column = 0;
  for (; *p != 0 && static_cast<u8>(*p) != kLineFeed; ++p) {
    const u8 c = static_cast<u8>(*p);
    if (c == kHighlightToggle) {
      highlight = !highlight;
      continue;
    }
    const u32 end = c == kTab ? (column / 8 + 1) * 8 : column + 1;
    for (; column < end && column < kHelpColumns; ++column) {
      const u32 cell = TextCell(row, column);
      SetTextChar(kMainTextScreen, cell, c == kTab ? ' ' : c);
      if (highlight) FillRows(kMainTextScreen, kAttrPlane, cell, 1, HighlightAttr(), 1);
    }
  }
  return *p == 0 ? p : p + 1;
}

void ShowPage(i16 page, i16 context) {
  HelpState.page = page;
  HelpState.context = context;
}

void StepPage(u8 value, int step) {
  if (value == 0 || HelpState.context >= 0) return;
  HelpState.page = WrapSetupStep(HelpState.page, step, kGeneralPages);
  PostSetupRedraw();
}

}  // namespace

void PreviousHelpPage(u8 value) { StepPage(value, -1); }
void NextHelpPage(u8 value) { StepPage(value, 1); }

void JumpHelpPage(u8 digit) {
  if (digit > 9) return;
  if (HelpState.typedTopic < 0) {
    HelpState.typedTopic = digit;
    AppendToken(digit);
    return;
  }
  const i16 topic = static_cast<i16>(HelpState.typedTopic * 10 + digit);
  HelpState.typedTopic = -1;
  FinishCommand();
  if (topic >= kTopicCount) {
    SetScreen(kBackScreen, 0);
    return;
  }
  ShowPage(kTopicPages[topic], -1);
  PostSetupRedraw();
}

void InitHelpScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = PreviousHelpPage;
  KeyHandlerTable[kKeyLeft] = PreviousHelpPage;
  KeyHandlerTable[kKeyDown] = NextHelpPage;
  KeyHandlerTable[kKeyRight] = NextHelpPage;
  KeyHandlerTable[kKeyHelp] = BackKey;
  KeyHandlerTable[kKeyExit] = BackKey;
  g_ScreenHooks.DigitHook = JumpHelpPage;
  HelpState.typedTopic = -1;
  if (parameter >= 0 && parameter < kTopicCount) {
    ShowPage(kTopicPages[parameter], -1);
  } else if (parameter >= kHelpMasterParameter && parameter < kHelpKeyParameter) {
    ShowPage(kMastersPage, static_cast<i16>(parameter - kHelpMasterParameter));
  } else if (parameter >= kHelpKeyParameter && parameter < kHelpKeyParameter + kKeyCount &&
             kKeyPages[parameter - kHelpKeyParameter] < kNoPage) {
    const i16 key = static_cast<i16>(parameter - kHelpKeyParameter);
    ShowPage(static_cast<i16>(kKeyPagesBase + kKeyPages[key]), key);
  } else if (parameter != kReactivateScreen) {
    HelpState.context = -1;
  }
}

void DrawHelpScreen() {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), BandAttr());
  const char* p = MessageText(kHelpMessage);
  const u32 skip = static_cast<u32>(HelpState.page < 0 ? 0 : HelpState.page) * kPageLines;
  for (u32 line = 0; line < skip && *p != 0; ++line) {
    const char* end = std::strchr(p, kLineFeed);
    p = end == nullptr ? p + std::strlen(p) : end + 1;
  }
  for (u32 row = 0; row < kPageLines; ++row) {
    FillRows(kMainTextScreen, kCharPlane, TextCell(row, 0), 1, ' ', kTextColumns);
    if (*p != 0) p = DrawHelpLine(p, row);
  }
  if (HelpState.context < 0) {
    PutText(kMainTextScreen, TextCell(0, kContactColumn), kContactText);
    FillRows(kMainTextScreen, kAttrPlane, TextCell(0, kContactColumn), 1, HighlightAttr(), 16);
  }
}

void ResetHelpState() { HelpState = HelpStateRecord{}; }

}  // namespace zn
