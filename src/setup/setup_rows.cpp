// Screen 43, "Setup" (setup items 30 to 36): the 44 setting rows of the console in seven
// sections on two columns. The item only chooses the row the cursor starts on. Every
// confirmed value is stored at once and the engine's refreshes follow.
//
// Cursor words: row the setting (0..43; 30, 36 and 37 do not exist), column the field of
// the date row (0 day, 1 month, 2 century, 3 year) and the time row (0 hours .. 2
// seconds). The security entry keeps its own accumulators here.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "ui/beeper.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "ui/input_fields.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "network/remote_control.h"
#include "platform/clock.h"
#include "setup/main_menu.h"
#include "setup/master_code.h"
#include "ui/setup_pattern.h"
#include "setup/setup_services.h"
#include "setup/setup_rows.h"

namespace zn {

namespace {


// The count covers the numbering with its three holes, so 41 rows are drawn and a loop up to it
// needs RowExists.
constexpr i16 kRowCount = 44;
constexpr i16 kDateRow = 31;
constexpr i16 kTimeRow = 32;
constexpr i16 kSecurityRow = 40;
constexpr i16 kMacroRow = 43;
constexpr u8 kLeftColumn = 1;
constexpr u8 kRightColumn = 41;
// Row labels are padded with dots to 13 characters plus a space, so the value starts 14 cells in.
// The cursor's field or list is drawn from the same cell, so a label of another length would
// misplace it.
constexpr u8 kValueOffset = 14;
constexpr u8 kBandAttr = 0x7F;
constexpr u8 kBandWidth = 30;
constexpr u8 kSecurityFieldAttr = 0xC0;
constexpr u8 kSecurityFieldOffset = 22;
constexpr u32 kCodeDigits = kMasterCodeDigits;
// 17 is 0x11: the high nibble marks the repeat phase and the low nibble is back at 1, so
// SecurityDigitsTyped starts again from 0 for the second code.
constexpr u8 kRepeatState = 17;
// Times are kept in tenths, so the longest is 65534 tenths; one below the 16-bit maximum keeps
// 0xFFFF free for kNoDelay.
constexpr u16 kMaxTime = 0xFFFE;
constexpr u16 kNoDelay = 0xFFFF;
// No 32-bit value is larger, so once this is stored the test SecurityCode() < kNoSecurityCode
// fails and the security reads as DISABLED.
constexpr u32 kUnsetSecurityCode = 0xFFFFFFFF;

constexpr u32 kNetworkRemoteFlagOffset = 0x5be;
constexpr u32 kReturnTrackOffset = kOptionFaderDownMode;
constexpr u32 kLoadGroupNumberOffset = kFirstMasterGroupOffset;
constexpr u32 kChannelTimeOffset = kGroupSettingOffset;
constexpr u32 kInitQlistMOffsetByte = kInitQlistMOffset;

// The monitor font's symbols.
#define ZN_DOWN "\x01"
// These are string literals so that they join with their neighbours at compile time. The separate
// quotes also end the hex escape, which would otherwise take in a following hex digit.
#define ZN_UP "\x02"
#define ZN_UPDOWN "\x03"
#define ZN_CLOCK "\x04"

// A list is one string of equal entries, the first a rule of dashes. Here 39 characters make three
// entries of 13; the width in ChoicesOf must change together with the text.
constexpr const char* kEnabledChoices = "------------- 0: ENABLED   1: DISABLED ";
constexpr const char* kLibRecChoices = "-------------------- 0: ALL PARAMS       1: SELECTED PARAMS ";
constexpr const char* kSmChoices = "------------- 0: MASTERS   1: DMX IN    2: DISABLED ";
constexpr const char* kGmChoices = "------------- 0: 100%      1: 200%      2: DISABLED ";
constexpr const char* kDiplessChoices = "-------- 0: T" ZN_UP "   1: T" ZN_DOWN ZN_UP " ";
constexpr const char* kShapeBaseChoices = "------------- 0: -(Fixed)  1: ~(Free)  ";
constexpr const char* kTimingChoices = "------- 1: T1  2: T2  3: T3  4: T4  5: T5  6: T6 ";
constexpr const char* kCuesChoice = "--------- 0: CUES ";
constexpr const char* kNoneChoice = "--------- 0: NONE ";
constexpr const char* kCountryChoices =
    "------------ 0: BELGIUM  1: FINLAND  2: FRANCE   3: GERMANY  4: HOLLAND  5: ITALY    "
    "6: SPAIN    7: SWEDEN   8: U.K.     9: U.S.A.  ";
constexpr const char* kKeyboardChoices = "-------- 0: INT  1: EXT ";
constexpr const char* kLedChoices = "-------- 0: MIN  1: 25%  2: 50%  3: 75%  4: MAX ";
constexpr const char* kMonitorChoices = "---------- 0: LIGHT  1: DARK   2: DARK+ ";
constexpr const char* kPadChoices = "-------- 0: 0C\xfa  1: C0\xfa ";
constexpr const char* kSpeedChoices = "----------- 0: FAST    1: MEDIUM  2: SLOW    3: CHANGE ";
constexpr const char* kBreakChoices = "----------- 0: FAST    1: MEDIUM  2: SLOW    ";
constexpr const char* kRemoteChoices = "------------- 0: NONE      1: REMOTE    2: POCKETpc ";

constexpr const char* kSpeedNames[4] = {"FAST", "MEDIUM", "SLOW", "CHANGE"};
// A choice number indexes these times and the names below, so the tables must keep the same order.
// RowText repeats the values as thresholds, which must follow any change here.
constexpr u8 kBreakTimes[3] = {95, 120, 145};
constexpr u8 kMabTimes[3] = {10, 25, 40};
constexpr const char* kBreakNames[3] = {"FAST (95 uSec)", "MEDIUM (120 uSec)", "SLOW (145 uSec)"};
constexpr const char* kMabNames[3] = {"FAST (10 uSec)", "MEDIUM (25 uSec)", "SLOW (40 uSec)"};
constexpr const char* kLedNames[5] = {"MIN", "25%", "50%", "75%", "MAX"};
constexpr const char* kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
// The clock registers of the date's and the time's fields.
constexpr u8 kDateRegisters[4] = {7, 8, 50, 9};
constexpr u8 kTimeRegisters[3] = {4, 2, 0};
// Offsets of the fields within "dd/mm/ccyy": century and year stand side by side at 6 and 8. The
// time row uses the first three, which fit "hh:mm:ss".
constexpr u8 kFieldOffsets[4] = {0, 3, 6, 8};

// The security entry: the first and the repeated code, and the state (low nibble the
// digits typed plus one; kRepeatState or more once the first code is taken).
struct SecurityEntryState {
  u32 first = 0;
  u32 repeat = 0;
  u8 state = 1;
};
SecurityEntryState g_SecurityEntry;

void ClearSecurityEntry() { g_SecurityEntry = SecurityEntryState{}; }
// State 4 means three digits typed, and so does state 20 in the repeat phase. The low nibble
// limits a code to 14 digits, since a fifteenth would carry into the phase mark.
u32 SecurityDigitsTyped() { return (g_SecurityEntry.state & 0x0F) - 1u; }

// ---- Layout --------------------------------------------------------------------------------

struct RowPlace {
  u8 column;
  u8 row;
};

// Where a setting row stands; row 30, 36 and 37 have no place (row 0).
RowPlace PlaceOf(i16 r) {
  if (r <= 10) return {kLeftColumn, static_cast<u8>(3 + r)};
  if (r <= 22) return {kLeftColumn, static_cast<u8>(r + 5)};
  if (r <= 29 || (r >= 31 && r <= 33)) return {kRightColumn, static_cast<u8>(r - 20)};
  if (r == 34 || r == 35 || r == 38 || r == 39) return {kRightColumn, static_cast<u8>(r - 18)};
  if (r == kSecurityRow) return {kRightColumn, 24};
  if (r == 41) return {kRightColumn, 27};
  if (r == 42) return {kRightColumn, 28};
  if (r == kMacroRow) return {kRightColumn, 31};
  return {0, 0};
}

bool RowExists(i16 r) { return r >= 0 && r < kRowCount && r != 30 && r != 36 && r != 37; }

void ClampSetupRows() {
  i16& row = SetupCursor.row;
  if (row < 0 || row >= kRowCount) row = 0;
  // A step back from 31 or 38 lands on a hole, and this moves it on to the existing row above: 30
  // becomes 29, and 37 becomes 35.
  if (row == 30) row = 29;
  if (row == 36 || row == 37) row = 35;
  // With 0 fields no column is in range, so a row without fields ends at column 0.
  const i16 fields = row == kDateRow ? 4 : row == kTimeRow ? 3 : 0;
  if (SetupCursor.column < 0 || SetupCursor.column >= fields) SetupCursor.column = 0;
  // A power-up macro that no longer exists is dropped, which makes its row show NONE. The first
  // test keeps 0, the mark for no macro, from being looked up.
  if (PowerUpMacro() != 0 && !MacroExists(PowerUpMacro())) Store16(kSettingPowerUpMacro, 0);
}

// Clearing the security entry here throws away a half-typed code, so its digits are not counted
// into the next attempt.
void FinishSetupRows() {
  FinishCommand();
  ClampSetupRows();
  ClearSecurityEntry();
}

void MoveSetupRows(i8 rowStep, i8 columnStep) {
  i16& row = SetupCursor.row;
  if (rowStep > 0) {
    // Forward steps must jump the holes themselves. A plain step from 29 would give 30, which
    // ClampSetupRows sends back to 29, and the cursor could not get past it.
    if (row == 29) row = 31;
    else if (row == 35 || row == 36) row = 38;
    else row = WrapSetupStep(row, 1, kRowCount);
  } else if (rowStep < 0) {
    // Steps back may stop on 30 or 37, because ClampSetupRows resolves those upwards, in the
    // direction of the move.
    row = WrapSetupStep(row, -1, kRowCount);
  }
  if (columnStep != 0) {
    // The other rows count as one field here, not 0 as in ClampSetupRows, so the wrap has a column
    // to land on.
    const i16 fields = row == kDateRow ? 4 : row == kTimeRow ? 3 : 1;
    SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, fields);
  }
}

// The row under a click, by the screen's row bands.
bool PickSetupRow(u8 column, u8 row) {
  i16 r;
  if (column < kRightColumn) {
    if (row <= 3) r = 0;
    else if (row <= 12) r = static_cast<i16>(row - 3);
    else if (row <= 14) r = 10;
    else if (row <= 16) r = 11;
    else if (row <= 26) r = static_cast<i16>(row - 5);
    else r = 22;
  } else {
    if (row <= 3) r = 23;
    else if (row <= 10) r = static_cast<i16>(row + 20);
    else if (row == 11) r = kDateRow;
    else if (row == 12) r = kTimeRow;
    else if (row <= 14) r = 33;
    else if (row <= 16) r = 34;
    else if (row <= 19) r = 35;
    else if (row == 20) r = 38;
    else if (row <= 22) r = 39;
    else if (row <= 25) r = kSecurityRow;
    else if (row <= 27) r = 41;
    else if (row <= 29) r = 42;
    else r = kMacroRow;
  }
  SetupCursor.row = r;
  SetupCursor.column = 0;
  // The value starts at column 41 + 14 = 55, so the day covers 55 and 56, the month 58 and 59, the
  // century 61 and 62, and the year what follows. A click on a slash counts for the field before
  // it.
  if (r == kDateRow) SetupCursor.column = column <= 57 ? 0 : column <= 60 ? 1 : column <= 62 ? 2 : 3;
  if (r == kTimeRow) SetupCursor.column = column <= 57 ? 0 : column <= 60 ? 1 : 2;
  return true;
}

// ---- Apply ---------------------------------------------------------------------------------

u8 Refuse(u16 message) {
  // Showing the message and returning the refused result in one call lets the apply functions
  // leave with a single return before anything is stored.
  ShowMessage(message);
  return kApplyRefused;
}

// The refresh goes through the input queue, so it is handled as an event of its own and not inside
// the apply function.
void PostOutput(u16 code) { PostEventOr(InputQueue, code, 0); }

// For the default in, out and wait times, which cues and groups share. The go-back time needs only
// the two cue refreshes, and the channel time only the group one.
void RefreshCueAndGroupTimes() {
  RefreshMasterCueTimes(0);
  RefreshCrossfaderCueTimes(0);
  RefreshMasterGroupTimes(0);
}

void RefreshTimingUsers() {
  RefreshMastersForCue(0, true);
  RefreshCrossfadersForCue(0, true);
  RefreshMastersForGroup(0, true);
}

// With the keys disabled, the BLKoUT, SM and SX that are latched are switched off by
// their own presses.
void SetBlkoutSmSxDisabled(u8 disabled) {
  Store8(kSettingBlackoutDisabled, disabled);
  // Enabling the keys again ends here: what was switched off stays off until its key is pressed.
  if (disabled == 0) return;
  if (BlackoutActive() != 0) PostEvent(InputQueue, kKeyEventBase + kKeyBlackout, 1);
  if (SmOut() != 0) PostEvent(InputQueue, kKeyEventBase + kKeySm, 1);
  if (Load8(kCrossfadersOffOffset) != 0) PostEvent(InputQueue, kKeyEventBase + kKeySx, 1);
  PostOutput(kApplyShapesEvent);
}

// A whole number within lo..hi, else the message.
bool InRange(u32 tenths, bool whole, u32 lo, u32 hi) {
  // Typed numbers arrive in tenths, so 100 comes as 1000 and is compared as 100. A number that is
  // not whole is refused, not rounded.
  return whole && tenths / 10 >= lo && tenths / 10 <= hi;
}

u8 ApplyTime(u32 offset, u32 tenths, u16 zeroAs) {
  if (tenths > kMaxTime) return Refuse(kMsgValueNotAllowed);
  // A typed 0 is replaced by the caller's value: 1, a tenth of a second, for the fade times, and
  // kNoDelay for the wait. A typed 2.5 is stored as 25. The limit is checked first, so the cast
  // cannot cut the number.
  Store16(offset, tenths == 0 ? zeroAs : static_cast<u16>(tenths));
  return kApplyHandled;
}

// A choice row: stores (or acts on) choice n when it is offered; others are ignored.
u8 ApplyChoice(i16 r, u32 n) {
  switch (r) {
    case 9:
      if (n > 1) return kApplyHandled;
      // The list offers 0 for ENABLED while the setting holds 1 for enabled, so the choice is
      // turned round. Rows 12, 18, 21 and 22 do the same.
      Store8(kSettingVirtualDimmer, n == 0 ? 1 : 0);
      PostOutput(kRebuildMixEvent);
      break;
    case 10:
      if (n <= 1) Store8(kSettingLibraryRecordMode, static_cast<u8>(n));
      break;
    case 12:
    case 18:
      if (n > 1) return kApplyHandled;
      Store8(r == 12 ? kOptionSoloOffX : kReturnTrackOffset, n == 0 ? 1 : 0);
      PostOutput(kRebuildMixEvent);
      break;
    case 13:
      if (n > 2) return kApplyHandled;
      Store8(kSmModeOffset, static_cast<u8>(n));
      Store8(kSmFadeActiveOffset, 1);
      break;
    case 14:
      if (n > 1) return kApplyHandled;
      // This byte and the one of row 16 hold "disabled", so the choice number is stored as it is,
      // without the inversion of row 9.
      Store8(kSxDisabledOffset, static_cast<u8>(n));
      ApplySxSetting();
      break;
    case 15:
      if (n > 2) return kApplyHandled;
      Store8(kSettingGmMode, static_cast<u8>(n));
      PostOutput(kApplyShapesEvent);
      break;
    case 16:
      if (n <= 1) SetBlkoutSmSxDisabled(static_cast<u8>(n));
      break;
    case 19:
      if (n > 1) return kApplyHandled;
      Store8(kSettingDiplessMode, static_cast<u8>(n));
      PostOutput(kRebuildMixEvent);
      break;
    case 20:
      if (n > 1) return kApplyHandled;
      Store8(kSettingShapeBase, static_cast<u8>(n));
      RefreshMasterCueTimes(0);
      RefreshMasterGroupTimes(0);
      PostOutput(kRebuildMixEvent);
      break;
    case 21:
    case 22:
      if (n <= 1) Store8(r == 21 ? kInitQlistXOffset : kInitQlistMOffsetByte, n == 0 ? 1 : 0);
      break;
    case 23:
      if (n < LanguageList.count) {
        // LoadMessageFile takes no argument, so the new number has to be stored before the call.
        // The bound keeps a number outside the loaded list from becoming the language.
        Store8(kSettingLanguage, static_cast<u8>(n));
        LoadMessageFile();
      }
      break;
    case 26:
      if (n <= 4) {
        // The byte holds a percentage: choice 3 stores 75, and RowText divides by 25 to find the
        // name again.
        Store8(kSettingKeyLedTable + kKeyLedBrightnessByte, static_cast<u8>(n * 25));
        LedFrameRequested = 1;
      }
      break;
    case 29:
      if (n <= 2) Store8(kSettingColourScheme, static_cast<u8>(n));
      break;
    case 33:
      if (n <= 1) Store8(kSettingNumericPadLayout, static_cast<u8>(n));
      break;
    case 34:
    case 35:
      if (n <= 3) {
        const u32 shift = r == 34 ? 0 : 2;
        const u16 modes = DmxUpdateModes();
        // Each output has two bits, DMX 1 the lowest pair and DMX 2 the next, and the other bits
        // are kept. With modes 6, choice 3 on row 35 clears 12, leaving 2, then adds 12 and stores
        // 14.
        Store16(kSettingDmxUpdateModes, static_cast<u16>((modes & ~(3u << shift)) | n << shift));
      }
      break;
    case 38:
      if (n <= 2) Store8(kSettingDmxBreak, kBreakTimes[n]);
      break;
    case 39:
      if (n <= 2) Store8(kSettingDmxMarkAfterBreak, kMabTimes[n]);
      break;
    case 41:
      // Confirming the kind already set changes nothing, so a remote that is in control is not cut
      // off by it.
      if (n <= 2 && n != RemoteKind()) {
        Store8(kSettingRemoteKind, static_cast<u8>(n));
        g_Remote.remoteActive = false;  // the remote's mirror stops until it takes control again
      }
      break;
    default:  // the keyboard rows show their lists and store nothing
      break;
  }
  // A number the list does not offer also counts as handled: nothing is stored and no message
  // appears.
  return kApplyHandled;
}

u8 ApplyClockField(u32 tenths, bool whole) {
  const i16 field = SetupCursor.column;
  const bool date = SetupCursor.row == kDateRow;
  const u32 n = tenths / 10;
  bool ok = whole && n <= 99;
  // Each test only narrows ok, so the basic rule of a whole number up to 99 holds for every field.
  // Century and year have no further limit: 2024 is entered as 20 in one field and 24 in the
  // other.
  if (date && field == 0) ok = ok && n >= 1 && n <= 31;
  if (date && field == 1) ok = ok && n >= 1 && n <= 12;
  if (!date) ok = ok && n <= (field == 0 ? 23u : 59u);
  if (!ok) return Refuse(kMsgValueNotAllowed);
  const u8 reg = date ? kDateRegisters[field] : kTimeRegisters[field];
  // A failed write to the clock is reported with the same message as a value out of range.
  if (!SetRtcRegister(static_cast<u8>(n), reg)) return Refuse(kMsgValueNotAllowed);
  return kApplyHandled;
}

u8 ApplyNumber(u32 tenths, bool whole) {
  const i16 r = SetupCursor.row;
  const u32 n = tenths / 10;
  // Rows that take a number are handled here; the rest fall through to ApplyChoice. A refresh
  // follows only after its value has been stored, so a refused number leaves the engine as it was.
  switch (r) {
    case 0:
      if (!InRange(tenths, whole, 1, 100)) return Refuse(kMsgPercentRange);
      Store16(kLevelStepOffset, static_cast<u16>(n));
      return kApplyHandled;
    case 1: {
      const u8 result = ApplyTime(kSettingEditorTime, tenths, 1);
      if (result == kApplyHandled) InitFadeRateStepper();
      return result;
    }
    case 2:
    case 3:
    case 4: {
      const u32 offset = r == 2 ? kDefaultInTimeOffset : r == 3 ? kDefaultOutTimeOffset : kDefaultWaitTimeOffset;
      // Only the wait turns a typed 0 into kNoDelay; the in and out times become 1.
      const u8 result = ApplyTime(offset, tenths, r == 4 ? kNoDelay : 1);
      if (result == kApplyHandled) RefreshCueAndGroupTimes();
      return result;
    }
    case 5:
      if (!InRange(tenths, whole, 1, kTimingProfileCount)) return Refuse(kMsgValueNotAllowed);
      Store16(kDefaultTimingOffset, static_cast<u16>(n));
      RefreshTimingUsers();
      return kApplyHandled;
    case 6:
      // ApplyTime is not used because 0 must be kept here: it stands for the cues' own times, and
      // RowText shows it as CUES.
      if (tenths > kMaxTime) return Refuse(kMsgValueNotAllowed);
      Store16(kGoBackTimeOffset, static_cast<u16>(tenths));
      RefreshMasterCueTimes(0);
      RefreshCrossfaderCueTimes(0);
      return kApplyHandled;
    case 7: {
      const u8 result = ApplyTime(kChannelTimeOffset, tenths, 1);
      if (result == kApplyHandled) RefreshMasterGroupTimes(0);
      return result;
    }
    case 8:
      if (tenths > 0xFFFF) return Refuse(kMsgValueNotAllowed);
      // The group number is stored in tenths with its fraction dropped: 12.5 arrives as 125, n is
      // 12 and 120 is stored.
      Store16(kLoadGroupNumberOffset, static_cast<u16>(n * 10));
      return kApplyHandled;
    case 11:
      if (!InRange(tenths, whole, 1, 100)) return Refuse(kMsgPercentRange);
      SetFlashLevel(PercentToLevel(n));
      return kApplyHandled;
    case 17:
      if (!InRange(tenths, whole, 0, ChannelCount())) return Refuse(kMsgInvalidChannel);
      // The operator types how many channels stay outside the GM, but the setting holds how many
      // are under it. With 512 channels, 12 stores 500, and RowText subtracts again to show 12.
      Store16(kSettingChannelsUnderGm, static_cast<u16>(ChannelCount() - n));
      PostOutput(kApplyShapesEvent);
      return kApplyHandled;
    case 27:
      if (!InRange(tenths, whole, 0, 100)) return Refuse(kMsgPercentRange);
      // The typed 0 to 100 becomes 0 to 2000, and RowText divides by 20 to show it. The beep comes
      // after the store so that the new value can be heard at once.
      Store16(kSettingBeepFrequency, static_cast<u16>(n * 20));
      StartBeeps(1);
      return kApplyHandled;
    case 28:
      if (!InRange(tenths, whole, 0, 100)) return Refuse(kMsgPercentRange);
      SetKeyLed(kLedFullByteLed35, static_cast<u8>(n));
      return kApplyHandled;
    case kDateRow:
    case kTimeRow:
      return ApplyClockField(tenths, whole);
    case kSecurityRow:
      // EnterSecurityCode stores the code when its last digit is typed, so a confirmed number has
      // nothing to do on this row.
      return kApplyHandled;
    case 42:
      if (!InRange(tenths, whole, 1, 12)) return Refuse(kMsgValueNotAllowed);
      Store8(kSettingRemoteId, static_cast<u8>(n));
      return kApplyHandled;
    case kMacroRow:
      // The upper bound comes before the cast, for 65546 would otherwise wrap to 10 and pass as
      // another macro. A typed 0 means no macro and skips the search.
      if (tenths == 0 || (tenths <= 0xFFFF && MacroExists(static_cast<u16>(tenths)))) {
        Store16(kSettingPowerUpMacro, static_cast<u16>(tenths));
      } else {
        ShowMessage(kMsgNoMacro);
      }
      return kApplyHandled;
    default:
      // A number with a fraction cannot name a choice and is ignored without a message.
      return whole ? ApplyChoice(r, n) : kApplyHandled;
  }
}

// ---- Draw ----------------------------------------------------------------------------------

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }

void PutBand(u8 row, u8 column, const char* title) {
  const u32 cell = TextCell(row, column);
  // Only the attributes are filled, which colours the whole band; the title then starts one cell
  // in, leaving a margin.
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kBandAttr, kBandWidth);
  PutText(kMainTextScreen, cell + 1, title);
}

// Returning a string by value keeps the text alive until the snprintf call that uses its c_str()
// has ended.
std::string TimeText(u16 tenths) {
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, tenths, false);
  return text;
}

const char* EnabledText(bool enabled) { return enabled ? "ENABLED" : "DISABLED"; }

std::string LanguageTitle(u8 n) {
  if (n >= LanguageList.count) return "";
  // strnlen stops at the field's size, so a title that fills its field without a closing zero is
  // still read correctly.
  return std::string(LanguageList.titles[n], strnlen(LanguageList.titles[n], kLanguageTitleSize));
}

// The text of row r as it is drawn from the row's place.
std::string RowText(i16 r) {
  char v[64] = {};
  switch (r) {
    case 0: std::snprintf(v, sizeof v, "-%% +%% Level.. %u", LevelStep()); break;
    case 1: std::snprintf(v, sizeof v, "Editor Time.. %s", TimeText(EditorTime()).c_str()); break;
    case 2: std::snprintf(v, sizeof v, "Cue/Group T" ZN_UP ". %s", TimeText(Load16(kDefaultInTimeOffset)).c_str()); break;
    case 3: std::snprintf(v, sizeof v, "Cue/Group T" ZN_DOWN ". %s", TimeText(Load16(kDefaultOutTimeOffset)).c_str()); break;
    case 4: std::snprintf(v, sizeof v, "Cue/Group T" ZN_CLOCK ". %s", TimeText(Load16(kDefaultWaitTimeOffset)).c_str()); break;
    case 5: std::snprintf(v, sizeof v, "Timing....... T%u", Load16(kDefaultTimingOffset)); break;
    case 6: {
      const u16 t = Load16(kGoBackTimeOffset);
      std::snprintf(v, sizeof v, "GObACK Time.. %s", t == 0 ? "CUES" : TimeText(t).c_str());
      break;
    }
    case 7: std::snprintf(v, sizeof v, "Channel T" ZN_UPDOWN "... %s", TimeText(Load16(kChannelTimeOffset)).c_str()); break;
    case 8: {
      char n[kFieldTextSize] = {};
      FormatTenths(n, sizeof n, Load16(kLoadGroupNumberOffset), false);
      std::snprintf(v, sizeof v, "Load Grp Num. %s", n);
      break;
    }
    case 9: std::snprintf(v, sizeof v, "Virtual dm... %s", EnabledText(VirtualDimmer() != 0)); break;
    case 10: std::snprintf(v, sizeof v, "Lib Rec Mode. %s", LibraryRecordMode() != 0 ? "SELECTED PARAMS" : "ALL PARAMS"); break;
    case 11: {
      char n[kFieldTextSize] = {};
      FormatLevel(n, sizeof n, Load8(kOptionFlashLevel));
      std::snprintf(v, sizeof v, "Flash Level.. %s", n);
      break;
    }
    case 12: std::snprintf(v, sizeof v, "Solo Off X... %s", EnabledText(Load8(kOptionSoloOffX) != 0)); break;
    case 13: {
      static constexpr const char* kNames[3] = {"Masters", "Dmx In", "Disabled"};
      std::snprintf(v, sizeof v, "SM........... %s", kNames[SmMode()]);
      break;
    }
    case 14: std::snprintf(v, sizeof v, "SX........... %s", EnabledText(Load8(kSxDisabledOffset) == 0)); break;
    case 15: {
      static constexpr const char* kNames[3] = {"100%", "200%", "DISABLED"};
      std::snprintf(v, sizeof v, "GM........... %s", kNames[GmMode()]);
      break;
    }
    case 16: std::snprintf(v, sizeof v, "BLKoUT-SM-SX. %s", EnabledText(BlackoutDisabled() == 0)); break;
    case 17: std::snprintf(v, sizeof v, "CHS OUT GM... %u", ChannelCount() - ChannelsUnderGm()); break;
    case 18: std::snprintf(v, sizeof v, "Return Track. %s", EnabledText(Load8(kReturnTrackOffset) != 0)); break;
    case 19: std::snprintf(v, sizeof v, "Dipless Mode. %s", DiplessMode() != 0 ? "T" ZN_DOWN ZN_UP : "T" ZN_UP); break;
    case 20: std::snprintf(v, sizeof v, "Shape Base... %s", ShapeBase() != 0 ? "~(Free)" : "-(Fixed)"); break;
    case 21: std::snprintf(v, sizeof v, "Init Qlst X.. %s", EnabledText(Load8(kInitQlistXOffset) != 0)); break;
    case 22: std::snprintf(v, sizeof v, "Init Qlst M.. %s", EnabledText(Load8(kInitQlistMOffsetByte) != 0)); break;
    case 23: std::snprintf(v, sizeof v, "LANGUAGE..... %s", LanguageTitle(Language()).c_str()); break;
    case 24: std::snprintf(v, sizeof v, "KEYBOARD..... XXXXXXX"); break;
    case 25: std::snprintf(v, sizeof v, "KEYBOARD..... XXX"); break;
    case 26: {
      const u8 b = Load8(kSettingKeyLedTable + kKeyLedBrightnessByte);
      // Division finds the step at or below the stored percentage, and anything over 100 is shown
      // as MAX.
      std::snprintf(v, sizeof v, "LEDS BRIGHT.. %s", kLedNames[b / 25 <= 4 ? b / 25 : 4]);
      break;
    }
    case 27: std::snprintf(v, sizeof v, "BEEP......... %u", BeepFrequency() / 20u); break;
    case 28: std::snprintf(v, sizeof v, "LIGHT........ %u", GetKeyLed(kLedFullByteLed35)); break;
    case 29: {
      static constexpr const char* kNames[3] = {"LIGHT", "DARK", "DARK+"};
      std::snprintf(v, sizeof v, "MONITOR...... %s", kNames[ColourScheme()]);
      break;
    }
    case kDateRow: {
      const LocalTime t = GetLocalTime();
      // The year is split as it is edited: 2024 prints as 20 and 24, in the cells of the century
      // and year fields.
      std::snprintf(v, sizeof v, "DATE......... %02u/%02u/%02u%02u (%s)", t.day, t.month, t.year / 100u % 100u,
                    t.year % 100u, kWeekdays[t.weekday % 7]);
      break;
    }
    case kTimeRow: {
      const LocalTime t = GetLocalTime();
      std::snprintf(v, sizeof v, "TIME......... %02u:%02u:%02u", t.hour, t.minute, t.second);
      break;
    }
    case 33: std::snprintf(v, sizeof v, "Numeric Pad.. %s", NumericPadLayout() != 0 ? "C0\xfa" : "0C\xfa"); break;
    case 34:
    case 35:
      // Subtracting 33 numbers the outputs 1 and 2. The mask with 3 leaves just this output's pair
      // of bits, which cannot exceed the four names.
      std::snprintf(v, sizeof v, "DMX %d........ %s", r - 33, kSpeedNames[(DmxUpdateModes() >> (r == 34 ? 0 : 2)) & 3]);
      break;
    case 38: {
      const u8 b = DmxBreak();
      // A stored time that matches none of the choices takes the name of the nearest lower one:
      // 130 shows as MEDIUM. Anything under 120 shows as FAST.
      std::snprintf(v, sizeof v, "BREAK time... %s", kBreakNames[b >= 145 ? 2 : b >= 120 ? 1 : 0]);
      break;
    }
    case 39: {
      const u8 b = DmxMarkAfterBreak();
      std::snprintf(v, sizeof v, "MAB time..... %s", kMabNames[b >= 40 ? 2 : b >= 25 ? 1 : 0]);
      break;
    }
    case kSecurityRow:
      // "ENABLED " has a trailing space to match the eight letters of "DISABLED", so the prompt
      // starts at 14 + 8 = 22, where DrawSecurityField lays its field.
      std::snprintf(v, sizeof v, "Security..... %s%s", SecurityCode() < kNoSecurityCode ? "ENABLED " : "DISABLED",
                    g_SecurityEntry.state >= kRepeatState ? "Repeat!!" : "Password");
      break;
    case 41: {
      static constexpr const char* kNames[3] = {"NONE", "REMOTE", "POCKETpc"};
      const u8 k = RemoteKind();
      std::snprintf(v, sizeof v, "Enabled...... %s%s", kNames[k],
                    k == 2 ? (Load8(kNetworkRemoteFlagOffset) != 0 ? " Net On" : " Net Off") : "");
      break;
    }
    case 42: std::snprintf(v, sizeof v, "Remote ID.... %u", RemoteId()); break;
    case kMacroRow: {
      char n[kFieldTextSize] = "NONE";
      if (PowerUpMacro() != 0) FormatTenths(n, sizeof n, PowerUpMacro(), false);
      std::snprintf(v, sizeof v, "Macro........ %s", n);
      break;
    }
    default: break;
  }
  return v;
}

// The language list: a rule of 20 dashes, then "%u: %s" of each title, 20 characters each.
std::string LanguageChoices() {
  std::string text(20, '-');
  for (u8 n = 0; n < LanguageList.count; ++n) {
    char entry[24];
    // A space, one digit, a colon, a space and 16 title characters make exactly 20. The title is
    // padded or cut to fit, since one entry of another length would shift those after it.
    std::snprintf(entry, sizeof entry, " %u: %-16.16s", n, LanguageTitle(n).c_str());
    text.append(entry, 20);
  }
  return text;
}

// The choice list of a row, its entry width, and its field width; null for number rows.
struct ChoiceList {
  const char* text;
  u8 width;
};
// Rows 5 and 23 are missing because DrawCursorRow builds their lists itself. Rows 6 and 43 take a
// number but still have a list, whose single entry explains what 0 means.
ChoiceList ChoicesOf(i16 r) {
  switch (r) {
    case 9: case 12: case 14: case 16: case 18: case 21: case 22: return {kEnabledChoices, 13};
    case 10: return {kLibRecChoices, 20};
    case 13: return {kSmChoices, 13};
    case 15: return {kGmChoices, 13};
    case 19: return {kDiplessChoices, 8};
    case 20: return {kShapeBaseChoices, 13};
    case 6: return {kCuesChoice, 9};
    case 24: return {kCountryChoices, 12};
    case 25: return {kKeyboardChoices, 8};
    case 26: return {kLedChoices, 8};
    case 29: return {kMonitorChoices, 10};
    case 33: return {kPadChoices, 8};
    case 34: case 35: return {kSpeedChoices, 11};
    case 38: case 39: return {kBreakChoices, 11};
    case 41: return {kRemoteChoices, 13};
    case kMacroRow: return {kNoneChoice, 9};
    default: return {nullptr, 0};
  }
}

void DrawSecurityField(RowPlace at) {
  const u32 cell = TextCell(at.row, at.column + kSecurityFieldOffset);
  FillRows(kMainTextScreen, kAttrPlane, cell, 1, kSecurityFieldAttr, kCodeDigits);
  const u32 typed = SecurityDigitsTyped();
  // Asterisks stand for the digits, so the code is never drawn. When the repeat phase starts the
  // count is 0 again, and the field appears empty for the second code.
  if (typed > 0) FillRows(kMainTextScreen, kCharPlane, cell, 1, '*', typed < kCodeDigits ? typed : kCodeDigits);
}

void DrawCursorRow() {
  const i16 r = SetupCursor.row;
  const RowPlace at = PlaceOf(r);
  const u8 column = static_cast<u8>(at.column + kValueOffset);
  if (r == kSecurityRow) return DrawSecurityField(at);
  if (r == kDateRow || r == kTimeRow) {
    // The entry is two digits wide and starts at the selected field: for the year, 8 cells into
    // the value.
    return DrawNumberEntry(static_cast<u8>(column + kFieldOffsets[SetupCursor.column]), at.row, 2);
  }
  if (r == 5) {
    // The profiles are numbered from 1: entry k is choice k.
    static constexpr i16 kIds[7] = {kPickNoItem, 10, 20, 30, 40, 50, 60};
    // The ids are in tenths like typed numbers, so T3 carries 30, which ApplyNumber reads as
    // profile 3. The first id belongs to the rule of dashes, which is no choice.
    return DrawListBox(kTimingChoices, column, at.row, 7, 7, 2, nullptr, kIds);
  }
  if (r == 23) {
    // The list is built at run time, so the local string must live until the draw call returns.
    const std::string text = LanguageChoices();
    return DrawSetupChoiceList(text.c_str(), 20, column, at.row, 2);
  }
  const ChoiceList list = ChoicesOf(r);
  if (list.text != nullptr) return DrawSetupChoiceList(list.text, list.width, column, at.row, 2);
  // Rows without a list get a plain entry field of four places.
  DrawNumberEntry(column, at.row, 4);
}

constexpr SetupScreenRoutines kSetupRowsRoutines =
    SetupRoutines(EditSetupItem, ClampSetupRows, MoveSetupRows, PickSetupRow, kRowCount, 4)
        .WithFinish(FinishSetupRows);

}  // namespace

u8 EditSetupItem() {
  i32 tenths = 0;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  // With nothing typed the command line is left alone. Otherwise it is finished before the value
  // is checked, so a refused number does not stay on the line.
  if (kind == 0) return kApplyNothingTyped;
  FinishCommand();
  // Negative numbers are dropped before the cast, which would turn them into huge unsigned values.
  if (tenths < 0) return kApplyHandled;
  return ApplyNumber(static_cast<u32>(tenths), kind != 1);
}

void EnterSecurityCode(u8 digit) {
  i32 pending = 0;
  // This hook receives the digits of all the rows. Away from the security row, or when a number is
  // already being typed, the digit goes on to the command line as usual.
  if (SetupCursor.row != kSecurityRow || ReadNumberToken(nullptr, &pending) != 0) {
    AppendToken(digit);
    return;
  }
  if (digit > 9) return;
  SecurityEntryState& e = g_SecurityEntry;
  // Digits build up in decimal: 4 then 7 gives 47. The phase in state decides which of the two
  // codes grows.
  if (e.state < kRepeatState) e.first = e.first * 10 + digit;
  else e.repeat = e.repeat * 10 + digit;
  ++e.state;
  if (SecurityDigitsTyped() >= kCodeDigits) {
    const bool set = SecurityCode() < kNoSecurityCode;
    // With a code in force, one entry is enough: a match with it or with the master code switches
    // the security off, and any other entry is just cleared.
    if (set) {
      if (e.first == SecurityCode() || MasterCodeMatches(e.first)) {
        Store32(kSettingSecurityCode, kUnsetSecurityCode);
      }
      ClearSecurityEntry();
    } else if (e.state < kRepeatState) {
      // The first code is kept and the state jumps to the repeat phase, which also changes the
      // prompt to "Repeat!!".
      e.state = kRepeatState;
    } else {
      // The code takes effect only when both entries agree. After a mismatch both are discarded
      // and the security stays off.
      if (e.first == e.repeat) Store32(kSettingSecurityCode, e.first);
      ClearSecurityEntry();
    }
  }
  PostSetupRedraw();
}

void InitSetupScreen(i16 parameter) {
  InstallSetupScreen(&kSetupRowsRoutines, parameter);
  g_ScreenHooks.DigitHook = EnterSecurityCode;
  // Coming back to the screen keeps the row the cursor was on; only a fresh opening picks one from
  // the item number.
  if (parameter != kReactivateScreen) {
    static constexpr i16 kSectionRows[6] = {0, 11, 23, 34, 40, 41};
    // Items 30 to 35 open at the first row of their section: item 33 gives row 34, the first DMX
    // output. Any other parameter opens at the macro row.
    SetupCursor.row = parameter >= 30 && parameter <= 35 ? kSectionRows[parameter - 30] : kMacroRow;
  }
  SetupCursor.column = 0;
  // Column and security entry are reset on a return as well, so a code begun before leaving the
  // screen has to be typed from the start.
  ClearSecurityEntry();
}

void DrawSetupScreen() {
  BeginSetupDraw("Setup", kMsgValueHint);
  PutBand(2, kLeftColumn, "EDITOR & TIMES");
  PutBand(15, kLeftColumn, "PLAYBACKS");
  PutBand(2, kRightColumn, "SYSTEM");
  PutBand(15, kRightColumn, "DMX OUTS UPDATES");
  PutBand(23, kRightColumn, "SECURITY");
  PutBand(26, kRightColumn, "REMOTE & POCKETpc");
  PutBand(30, kRightColumn, "POWER-UP MACRO");
  for (i16 r = 0; r < kRowCount; ++r) {
    if (!RowExists(r)) continue;
    const RowPlace at = PlaceOf(r);
    Put(at.row, at.column, RowText(r).c_str());
  }
  // The cursor row comes last because its field or list is laid over row texts already drawn.
  DrawCursorRow();
}

// The security entry is the only state this screen keeps for itself; the settings are in the show
// memory, and the cursor is shared with the other setup screens.
void ResetSetupRows() { ClearSecurityEntry(); }

}  // namespace zn
