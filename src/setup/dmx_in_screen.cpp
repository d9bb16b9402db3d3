// Screen 34, "Dmx In" (setup item 03): whether the DMX input is used, how many of its
// channels count, where it goes (the stage's channels or fixtures, a DMX output line, or
// macros), what drives the SM fader and whether input level 1 reads as 0.
//
// Cursor word: row 0..4 (status, permitted inputs, mode, SM, convert).
#include <cstdio>

#include "core/events.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "setup/setup_services.h"
#include "ui/input_fields.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Shows five stored settings of the DMX input and edits the one under the cursor. The cursor row
// selects the setting in both EditDmxInSettingValue and the drawing, and kScreenRows gives its
// place on the screen. An edit writes straight to the setting's store; those that affect the mix
// then post a rebuild through PostMix. Mode and permitted inputs depend on each other:
// PermittedLimit bounds the count when either of them is changed.
constexpr i16 kRows = 5;
constexpr u8 kLabelColumn = 1;
constexpr u8 kValueColumn = 20;
// Uneven spacing: the rows below each value leave room for its choice list. PickDmxIn repeats
// these rows as fixed limits, so both must change together.
constexpr u8 kScreenRows[kRows] = {2, 6, 8, 17, 21};
constexpr u16 kMaxInputs = 512;
constexpr u8 kModes = 7;

void PostMix() { PostEvent(InputQueue, kRebuildMixEvent, 0); }

// In mode 0 the input adds to the stage's channels: never more inputs than channels.
u16 PermittedLimit(u8 mode) {
  // With 100 channels, mode 0 permits 100 inputs and the other modes 512; a show of 600 channels
  // still permits only 512.
  const u32 channels = ChannelCount();
  return mode == 0 && channels < kMaxInputs ? static_cast<u16>(channels) : kMaxInputs;
}

// Stores the typed number in the setting of the cursor row. A number outside a list's range is
// consumed without a message and changes nothing, while too large an input count is cut to the
// limit.
u8 EditDmxInSettingValue() {
  u32 n = 0;
  const u8 kind = TakeSetupNumber(&n);
  if (kind == 0) return kApplyNothingTyped;
  switch (SetupCursor.row) {
    case 0:
      if (n > 1) return kApplyHandled;
      // The stored value is inverted against its name: 0 means enabled and 1 disabled, as in the
      // choice list and the drawing.
      Store8(kSettingDmxInStatus, static_cast<u8>(n));
      PostMix();
      break;
    case 1: {
      const u16 limit = PermittedLimit(Load8(kSettingDmxInMode));
      Store16(kSettingDmxInPermitted, static_cast<u16>(n < limit ? n : limit));
      PostMix();
      break;
    }
    case 2: {
      if (n >= kModes) return kApplyHandled;
      Store8(kSettingDmxInMode, static_cast<u8>(n));
      const u16 limit = PermittedLimit(static_cast<u8>(n));
      // Going to mode 0 may lower the limit, so the stored count is cut at once: 512 inputs become
      // 100 in a show of 100 channels. Going back to another mode does not restore the old count.
      if (Load16(kSettingDmxInPermitted) > limit) Store16(kSettingDmxInPermitted, limit);
      PostMix();
      break;
    }
    case 3:
      if (n > 2) return kApplyHandled;
      Store8(kSmModeOffset, static_cast<u8>(n));
      // The SM choice sets this flag instead of posting a mix rebuild as the other rows do.
      Store8(kSmFadeActiveOffset, 1);
      break;
    default:
      if (n > 1) return kApplyHandled;
      Store8(kSettingDmxInConvert, static_cast<u8>(n));
      PostMix();
      break;
  }
  return kApplyHandled;
}

// The drawing indexes kScreenRows with this row, so a value out of range must not remain.
void ClampDmxIn() {
  if (SetupCursor.row < 0 || SetupCursor.row >= kRows) SetupCursor.row = 0;
}

// A pick anywhere from one setting's row down to just above the next selects that setting; rows 8
// to 16, for example, all give the mode.
bool PickDmxIn(u8, u8 row) {
  SetupCursor.row = row <= 5 ? 0 : row <= 7 ? 1 : row <= 16 ? 2 : row <= 20 ? 3 : 4;
  return true;
}

constexpr SetupScreenRoutines kDmxInRoutines =
    SetupRoutines(EditDmxInSettingValue, ClampDmxIn, nullptr, PickDmxIn, kRows, 0);

// The labels are 18 characters long, so from column 1 and with one space the value begins at
// column 20, kValueColumn, where the lists and the number field open. A label of another length
// would break that.
void Line(i16 row, const char* label, const char* value) {
  char text[80];
  std::snprintf(text, sizeof text, "%s %s", label, value);
  PutText(kMainTextScreen, TextCell(kScreenRows[row], kLabelColumn), text);
}

}  // namespace

void InitDmxInScreen(i16 parameter) { InstallSetupScreen(&kDmxInRoutines, parameter); }

void DrawDmxInScreen() {
  static constexpr const char* kSm[] = {"Masters", "Dmx In", "Disabled"};
  BeginSetupDraw("Dmx In", kMsgValueHint);
  char value[40];
  Line(0, "Status............", Load8(kSettingDmxInStatus) == 0 ? "ENABLED" : "DISABLED");
  std::snprintf(value, sizeof value, "%u", Load16(kSettingDmxInPermitted));
  Line(1, "Permitted Inputs..", value);
  const u8 mode = Load8(kSettingDmxInMode);
  if (mode == 0) std::snprintf(value, sizeof value, "Add to Stage (Channels)");
  else if (mode <= 4) std::snprintf(value, sizeof value, "Add to Dmx Out %u", mode);
  else if (mode == 5) std::snprintf(value, sizeof value, "Run Macros");
  else std::snprintf(value, sizeof value, "Add to Stage (Fixtures)");
  Line(2, "Mode..............", value);
  // A stored byte above 2 is shown as Masters, which keeps the index inside the three names.
  Line(3, "SM................", kSm[Load8(kSmModeOffset) <= 2 ? Load8(kSmModeOffset) : 0]);
  Line(4, "Convert...........", Load8(kSettingDmxInConvert) != 0 ? "(0-1,2-255)->(0,2-255)" : "(0-255)->(0-255)");

  // Drawn after the five lines, because the open list covers the rows below its setting. Permitted
  // inputs is the one row with a number field instead of a list.
  const u8 row = kScreenRows[SetupCursor.row];
  switch (SetupCursor.row) {
    case 0:
      DrawSetupChoiceList("------------- 0: ENABLED   1: DISABLED ", 13, kValueColumn, row, 8);
      break;
    case 1:
      DrawNumberEntry(kValueColumn, row, 4);
      break;
    case 2:
      DrawSetupChoiceList("---------------------------- 0: ADD TO STAGE (Channels)  1: ADD TO DMX OUT 1         "
                          "2: ADD TO DMX OUT 2         3: ADD TO DMX OUT 3         4: ADD TO DMX OUT 4         "
                          "5: RUN MACROS               6: ADD TO STAGE (Fixtures) ",
                          28, kValueColumn, row, 23);
      break;
    case 3:
      DrawSetupChoiceList("------------- 0: MASTERS   1: DMX IN    2: DISABLED ", 13, kValueColumn, row, 8);
      break;
    default:
      DrawSetupChoiceList("--------------------------- 0: (0-255)->(0-255)        1: (0-1,2-255)->(0,2-255) ", 27,
                          kValueColumn, row, 22);
      break;
  }
}

}  // namespace zn
