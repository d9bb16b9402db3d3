// Screen 42, "Time Code" (setup item 23): the time code source, on or off, the offset of an
// external source or the window and play state of the internal player, and the event list
// with its times, targets, items and weekdays. The list and the state are the engine's
// (engine/time_code.h); every confirmed value changes them at once.
//
// Cursor words: menuFlag 1 while the cursor is in the header, menuRow the header field;
// row the event (the end-mark line's index is the event count), firstShownRow the first
// event shown, column the event column (0 From/To, 1-4 hours to frames, 5 target, 6 item,
// 7-13 Monday to Sunday), subCursor the first entry of the macro or command pick list.
#include <cstdio>
#include <cstring>

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "core/cues.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "engine/engine_init.h"
#include "engine/time_code.h"
#include "library/library_services.h"
#include "setup/setup_services.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kHeaderRow = 1;
constexpr u8 kTitlesRow = 2;
constexpr u8 kFirstEventRow = 3;
// With 31 lines shown and paging by 30, the last line of one page is the first of the next.
constexpr i16 kShownEvents = 31;
constexpr i16 kPageStep = 30;
constexpr i16 kPickPage = 31;
constexpr i16 kLastColumn = 13;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kNextEventAttr = 0x4F;
constexpr u8 kDimmedChoiceAttr = 0x87;
constexpr u8 kNowColumn = 68;
constexpr u8 kTimeColumn = 10;
constexpr u8 kTargetColumn = 23;
constexpr u8 kItemColumn = 26;
constexpr u8 kTextColumn = 31;
constexpr u8 kFirstDayColumn = 52;

// Screen columns where the header fields start. A time part takes three columns, two digits and a
// separator, so the From time drawn at 37 has its parts at 37, 40, 43 and 46. These must agree
// with the columns in DrawHeader.
constexpr u8 kInternalFieldColumns[11] = {1, 9, 20, 37, 40, 43, 46, 54, 57, 60, 63};
constexpr u8 kExternalFieldColumns[6] = {1, 9, 26, 29, 32, 35};
constexpr u8 kPartColumns[4] = {10, 13, 16, 19};
constexpr u32 kPartMax[4] = {23, 59, 59, 29};
// Columns 7-13 are Monday to Sunday; the mask has Sunday in bit 0.
constexpr u8 DayBit(i16 column) { return static_cast<u8>(column == kLastColumn ? 1 : 1 << (column - 6)); }
constexpr const char* kDayTitles[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

constexpr const char* kOnOffChoices = "-------- 0: OFF  1: ON  ";
constexpr const char* kSourceChoices = "------------- 0: SMPTE     1: MTC       2: CLOCK     3: INTERNAL ";
constexpr const char* kPlayChoices =
    "-------------- 0: STOP       1: PLAY       2: AUTO-PLAY  3: PAUSE     ";
constexpr const char* kFromToChoices = "------------- 0: SET FROM  1: SET TO   ";
// Each entry is 17 characters wide. The blank one stands where 1 would be, so that the macro and
// A-232 entries keep places 2 and 3, the numbers shown in their text.
constexpr const char* kTargetChoices =
    "----------------- 0: CROSSFADER X                   2: MACRO         3: A-232        ";
constexpr const char* kDayChoices = "------------- 0: DISABLED  1: ENABLED  ";

bool Internal() { return GetTimeCodeSource() == kTimeCodeInternal; }
bool InHeader() { return SetupCursor.menuFlag != 0; }
// The internal player has on/off, source, play state, four From parts and four To parts (0 to 10);
// an external source has on/off, source and four offset parts (0 to 5).
i16 LastHeaderField() { return Internal() ? 10 : 5; }
u32 EventCount() { return CountTimeCodeEvents(); }
u32 CursorEvent() { return static_cast<u32>(SetupCursor.row); }
// A row equal to the event count is the end mark and not an event, so code that reads the cursor's
// event tests this first.
bool OnRealEvent() { return CursorEvent() < EventCount(); }
u32 EventTime(u32 index) { return Load32(TimeCodeEventAt(index)); }
u8 EventTarget(u32 index) { return Load8(TimeCodeEventAt(index) + kEventTargetField); }
u16 EventItem(u32 index) { return Load16(TimeCodeEventAt(index) + kEventItemField); }
bool IsCrossfaderEvent(u32 index) { return EventTarget(index) < kTimeCodeTargetMacro; }
bool OnPickList() {
  return !InHeader() && SetupCursor.column == 6 && OnRealEvent() && !IsCrossfaderEvent(CursorEvent());
}

// The time with part p (0 hours .. 3 frames) replaced.
u32 WithPart(u32 time, u32 part, u32 value) {
  // Hours are in the top byte, frames in the lowest. Minutes (part 1) shift by 16, so 0x01020304
  // with value 5 becomes 0x01050304. The value must fit in 8 bits or it would spill into the part
  // above; callers check it against kPartMax first.
  const u32 shift = 24 - 8 * part;
  return (time & ~(0xFFu << shift)) | value << shift;
}

u8 Refuse(u16 message) {
  ShowMessage(message);
  return kApplyRefused;
}

// Brings the cursor back into range after the source or the number of events has changed: going
// from internal to external cuts the header fields from 11 to 6 and takes column 0 away. The first
// shown row depends on the row, so the row is settled before it.
void ClampTimeCodeCursor() {
  if (SetupCursor.menuRow < 0 || SetupCursor.menuRow > LastHeaderField()) SetupCursor.menuRow = 0;
  const i16 count = static_cast<i16>(EventCount());
  if (SetupCursor.row < 0) SetupCursor.row = 0;
  if (SetupCursor.row > count) SetupCursor.row = count;
  if (SetupCursor.firstShownRow > SetupCursor.row) SetupCursor.firstShownRow = SetupCursor.row;
  if (SetupCursor.row > SetupCursor.firstShownRow + kShownEvents - 1)
    SetupCursor.firstShownRow = static_cast<i16>(SetupCursor.row - kShownEvents + 1);
  if (SetupCursor.firstShownRow < 0) SetupCursor.firstShownRow = 0;
  if (SetupCursor.column > kLastColumn) SetupCursor.column = kLastColumn;
  if (SetupCursor.column < (Internal() ? 0 : 1)) SetupCursor.column = Internal() ? 0 : 1;
}

void FinishTimeCodeValue() {
  FinishCommand();
  ClampTimeCodeCursor();
  // The pick list starts again at its first entry, since the confirmed value may have changed the
  // target and with it the list.
  SetupCursor.subCursor = 0;
}

void MoveTimeCodeCursor(i8 rowStep, i8 columnStep) {
  if (InHeader()) {
    // Down leaves the header for the event row the cursor had before; up does nothing here. The
    // event rows wrap among themselves, so no step leads back to the header; PickTimeCodeField
    // does.
    if (rowStep > 0) SetupCursor.menuFlag = 0;
    if (columnStep != 0) SetupCursor.menuRow = WrapSetupStep(SetupCursor.menuRow, columnStep, LastHeaderField() + 1);
    return;
  }
  if (rowStep != 0) SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, static_cast<i16>(EventCount() + 1));
  if (columnStep != 0) {
    SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, kLastColumn + 1);
    // Column 0 sets From and To, which only the internal player has. A second step the same way
    // passes over it: right from 13 goes to 1, left from 1 to 13.
    if (SetupCursor.column == 0 && !Internal())
      SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, kLastColumn + 1);
  }
}

// The event list paged by 30 lines: forward from the last page back to the first, back
// from the first page to the last.
void PageEvents(int step) {
  const i16 last = static_cast<i16>(EventCount());
  const i16 row = SetupCursor.row;
  i16 to;
  // With 75 events forward goes 0, 30, 60, 75 (the end mark) and back to 0.
  if (step > 0) {
    to = row >= last ? 0 : static_cast<i16>(row + kPageStep > last ? last : row + kPageStep);
  } else {
    // From row 0 back goes to the last multiple of 30: with 75 events, 75 / 30 * 30 = 60. A row of
    // 30 or less goes to 0.
    to = row <= 0 ? static_cast<i16>(last / kPageStep * kPageStep) : static_cast<i16>(row > kPageStep ? row - kPageStep : 0);
  }
  SetupCursor.row = to;
  SetupCursor.firstShownRow = to;
}

bool PickTimeCodeField(u8 column, u8 row) {
  if (row == 0) {
    PageEvents(column <= 74 ? -1 : 1);
    return true;
  }
  if (row == kHeaderRow) {
    const u8* columns = Internal() ? kInternalFieldColumns : kExternalFieldColumns;
    const i16 last = LastHeaderField();
    i16 field = 0;
    for (i16 f = 0; f <= last; ++f) {
      if (column >= columns[f]) field = f;
    }
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = field;
    return true;
  }
  if (row < kFirstEventRow || row >= kFirstEventRow + kShownEvents) return false;
  const i16 index = static_cast<i16>(SetupCursor.firstShownRow + row - kFirstEventRow);
  if (index > static_cast<i16>(EventCount())) return false;
  SetupCursor.menuFlag = 0;
  SetupCursor.row = index;
  i16 c;
  // Hours to frames are three columns each from column 10: column 14 gives 1 + 4 / 3 = 2, the
  // minutes. The days do the same from 52, and from 70 on the pick is Sunday.
  if (column <= 9) c = 0;
  else if (column <= 21) c = static_cast<i16>(1 + (column - 10) / 3);
  else if (column <= 25) c = 5;
  else if (column <= 51) c = 6;
  else c = static_cast<i16>(column >= 70 ? kLastColumn : 7 + (column - 52) / 3);
  SetupCursor.column = c;
  return true;
}

// ---- Apply ---------------------------------------------------------------------------------

u8 ApplyHeader(u32 tenths) {
  const bool whole = tenths % 10 == 0;
  const u32 n = tenths / 10;
  const i16 field = SetupCursor.menuRow;
  if (field <= 2) {
    if (!whole) return kApplyHandled;
    if (field == 0 && n <= 1) SetTimeCodeEnabled(n == 1);
    if (field == 1 && n <= kTimeCodeInternal) SetTimeCodeSource(static_cast<u8>(n));
    if (field == 2 && Internal() && n <= kTimeCodePause) SetPlayerState(static_cast<u8>(n));
    return kApplyHandled;
  }
  const bool from = Internal() && field <= 6;
  // Internal fields 3 to 6 are the From parts and 7 to 10 the To parts: field 8 gives (8 - 3) % 4
  // = 1, the minutes.
  const u32 part = Internal() ? static_cast<u32>(field - 3) % 4 : static_cast<u32>(field - 2);
  if (!whole || n > kPartMax[part]) return Refuse(kMsgValueNotAllowed);
  if (!Internal()) {
    SetTimeCodeOffset(WithPart(GetTimeCodeOffset(), part, n));
  } else if (from) {
    SetTimeCodeStart(WithPart(GetTimeCodeStart(), part, n));
  } else {
    SetTimeCodeEnd(WithPart(GetTimeCodeEnd(), part, n));
  }
  return kApplyHandled;
}

// On an event the typed part moves the event to the new time; on the end mark it adds an event
// with the other parts 0, so 5 in the minutes column makes 00:05:00:00. A time that another event
// holds is refused.
u8 ApplyRetime(u32 part, u32 tenths) {
  if (tenths % 10 != 0 || tenths / 10 > kPartMax[part]) return Refuse(kMsgValueNotAllowed);
  const u32 n = tenths / 10;
  const u32 index = CursorEvent();
  const u32 time = WithPart(OnRealEvent() ? EventTime(index) : 0, part, n);
  const u32 at = FindTimeCodeEvent(time);
  // The event found need not have this very time, so the two are compared. Finding the cursor's
  // own event means that the part already had this value, which is no error.
  if (at < EventCount() && EventTime(at) == time) {
    if (OnRealEvent() && at == index) return kApplyHandled;
    return Refuse(kMsgTimeTaken);
  }
  const i32 moved = OnRealEvent() ? MoveTimeCodeEvent(index, time) : InsertTimeCodeEvent(time);
  // The event may land at another index, so the cursor follows it and the next part can be typed
  // on the same event.
  if (moved >= 0) SetupCursor.row = static_cast<i16>(moved);
  return kApplyHandled;
}

// What the number means depends on the target: cues and macros are stored in tenths (cue 12.5 as
// 125), a device command as its plain index. An unknown cue is refused with a message; an unknown
// macro or command is dropped quietly.
u8 ApplyItem(u32 tenths) {
  const u32 index = CursorEvent();
  const u8 target = OnRealEvent() ? EventTarget(index) : 0;
  if (target < kTimeCodeTargetMacro) {
    // 0 takes the cue away. The range is tested before the cast, as 65546 would otherwise be cut
    // down to 10 and could match cue 1.
    if (tenths != 0 && (tenths > 0xFFFF || !CueExists(static_cast<u16>(tenths)))) return Refuse(kMsgNotStored);
    SetTimeCodeEventItem(index, static_cast<u16>(tenths));
  } else if (target == kTimeCodeTargetMacro) {
    if (tenths <= 0xFFFF && MacroExists(static_cast<u16>(tenths))) SetTimeCodeEventItem(index, static_cast<u16>(tenths));
  } else {
    const u32 command = tenths / 10;
    const u8 port = static_cast<u8>(target - kTimeCodeTargetDevice);
    if (tenths % 10 == 0 && command < GetDeviceCommandCount(port))
      SetTimeCodeEventItem(index, static_cast<u16>(command));
  }
  return kApplyHandled;
}

u8 ApplyEvent(u32 tenths) {
  const bool whole = tenths % 10 == 0;
  const u32 n = tenths / 10;
  const i16 column = SetupCursor.column;
  const u32 index = CursorEvent();
  if (column == 0) {
    if (!whole || !OnRealEvent() || !IsTimedEvent(EventTime(index))) return kApplyHandled;
    if (n == 0) SetTimeCodeStart(EventTime(index));
    if (n == 1) SetTimeCodeEnd(EventTime(index));
    return kApplyHandled;
  }
  if (column <= 4) return ApplyRetime(static_cast<u32>(column - 1), tenths);
  if (column == 5) {
    if (whole && (n == 0 || n == kTimeCodeTargetMacro || n == kTimeCodeTargetDevice))
      SetTimeCodeEventTarget(index, static_cast<u8>(n));
    return kApplyHandled;
  }
  if (column == 6) return ApplyItem(tenths);
  if (whole && n <= 1 && OnRealEvent()) {
    // Only the bit of the cursor's day changes: Wednesday is column 9, bit 0x08, so 0 typed on
    // mask 0x7F leaves 0x77.
    const u8 mask = Load8(TimeCodeEventAt(index) + kEventWeekdaysField);
    SetTimeCodeEventWeekdays(index, static_cast<u8>(n == 1 ? mask | DayBit(column) : mask & ~DayBit(column)));
  }
  return kApplyHandled;
}

// ---- Keys ----------------------------------------------------------------------------------

void TimeCodeDeleteKey(u8 value) {
  if (ScreenDeleteKey(value) == 0) return;
  if (!InHeader() && OnRealEvent()) {
    const u32 index = CursorEvent();
    // On the item of a crossfader event only the cue is cleared and the event stays; on a time
    // column the whole event goes. In the other columns no event changes.
    if (SetupCursor.column == 6 && IsCrossfaderEvent(index)) {
      SetTimeCodeEventItem(index, 0);
    } else if (SetupCursor.column >= 1 && SetupCursor.column <= 4) {
      DeleteTimeCodeEvent(EventTime(index));
    }
  }
  ClampTimeCodeCursor();
  PostSetupRedraw();
}

// The cue after the previous event's cue (the first stored cue for the first event).
u16 NextCueForEvent(u32 index) {
  // A result of 0 tells the caller to leave the event alone: no cue was found, the search stopped
  // at the table's end mark, or the previous event is not a crossfader event.
  if (index == 0) {
    const u32 first = FindRecord(kCueTableOffset, kFindFirst, 0);
    return first != 0 && Load16(first) != kEndMarkKey ? Load16(first) : 0;
  }
  if (!IsCrossfaderEvent(index - 1)) return 0;
  const u32 next = FindRecord(kCueTableOffset, kFindAboveWrap, EventItem(index - 1));
  return next != 0 && Load16(next) != kEndMarkKey ? Load16(next) : 0;
}

// On a time column the key stamps the current time code: an event is moved to it, and on the end
// mark a new one is added. On a crossfader event's item it fills in the next cue. After a success
// the cursor goes one line on, so repeated presses work down the list.
void TimeCodeInsertKey(u8 value) {
  if (value == 0 || InHeader()) return;
  const i16 column = SetupCursor.column;
  const u32 index = CursorEvent();
  if (column >= 1 && column <= 4) {
    const u32 now = GetCurrentTimeCode();
    const u32 at = FindTimeCodeEvent(now);
    if (at < EventCount() && EventTime(at) == now) {
      ShowMessage(kMsgTimeTaken);
    } else if (OnRealEvent()) {
      const i32 moved = MoveTimeCodeEvent(index, now);
      if (moved >= 0) SetupCursor.row = static_cast<i16>(moved + 1);
    } else if (InsertTimeCodeEvent(now) >= 0) {
      // The insertion has moved the end mark down by one: with 4 events the row goes from 4 to 5
      // and is on the end mark again, ready for the next press.
      SetupCursor.row = static_cast<i16>(SetupCursor.row + 1);
    }
  } else if (column == 6 && OnRealEvent() && IsCrossfaderEvent(index) && TableCount(kCueTableOffset) != 0) {
    const u16 cue = NextCueForEvent(index);
    if (cue != 0) {
      SetTimeCodeEventItem(index, cue);
      SetupCursor.row = static_cast<i16>(SetupCursor.row + 1);
    }
  }
  ClampTimeCodeCursor();
  PostSetupRedraw();
}

// Call only when OnPickList holds: the target is read without a test, and for a crossfader target
// the subtraction would go below 0.
u16 PickListEntries() {
  const u8 target = EventTarget(CursorEvent());
  if (target == kTimeCodeTargetMacro) return TableCount(kMacroTableOffset);
  return GetDeviceCommandCount(static_cast<u8>(target - kTimeCodeTargetDevice));
}

void PageTimeCodeScreen(u8 value, int step) {
  // An open popup takes the key first, with a value of 0 passed on too; without a popup a value of
  // 0 does nothing.
  if (OptionPopupOpen() != 0) return step > 0 ? PopupForwardKey(value) : PopupBackKey(value);
  if (value == 0) return;
  if (OnPickList()) {
    const i16 entries = static_cast<i16>(PickListEntries());
    i16 first = static_cast<i16>(SetupCursor.subCursor + step * kPickPage);
    // 70 entries page as 0, 31, 62 and back to 0; back from 0 goes to 69 / 31 * 31 = 62. An empty
    // list stays at 0.
    if (first >= entries) first = 0;
    if (first < 0) first = entries > 0 ? static_cast<i16>((entries - 1) / kPickPage * kPickPage) : 0;
    SetupCursor.subCursor = first;
  } else if (ApplySetupValue() < kApplyRefused) {
    // Reached when nothing was typed or the value was applied; a refused value leaves the page as
    // it was.
    PageEvents(step);
    FinishCommand();
    ClampTimeCodeCursor();
  }
  PostSetupRedraw();
}
void TimeCodeX1Key(u8 value) { PageTimeCodeScreen(value, 1); }
void TimeCodeX2Key(u8 value) { PageTimeCodeScreen(value, -1); }

constexpr SetupScreenRoutines kTimeCodeRoutines =
    SetupRoutines(EditTimeCodeSetting, ClampTimeCodeCursor, MoveTimeCodeCursor, PickTimeCodeField,
                  1, kLastColumn + 1)
        .WithFinish(FinishTimeCodeValue)
        .WithCommandMenu();

// ---- Draw ----------------------------------------------------------------------------------

void Put(u32 row, u32 column, const char* text) { PutText(kMainTextScreen, TextCell(row, column), text); }

void PutTime(u32 row, u32 column, u32 time) {
  char text[12];
  FormatTimeCode(text, time);
  Put(row, column, text);
}

void DrawHeader() {
  Put(kHeaderRow, 1, IsTimeCodeEnabled() ? "On " : "Off");
  Put(kHeaderRow, 9, GetTimeCodeSourceName());
  if (Internal()) {
    Put(kHeaderRow, 20, GetPlayerStateName());
    Put(kHeaderRow, 32, "From");
    PutTime(kHeaderRow, 37, GetTimeCodeStart());
    Put(kHeaderRow, 51, "To");
    PutTime(kHeaderRow, 54, GetTimeCodeEnd());
  } else {
    Put(kHeaderRow, 19, "Offset");
    PutTime(kHeaderRow, 26, GetTimeCodeOffset());
  }
  PutTime(kHeaderRow, kNowColumn, GetCurrentTimeCode());
  Put(kTitlesRow, 0, Internal() ? "      Internal TC     " : "          TC          ");
  Put(kTitlesRow, 22, "Pl Item Text");
  for (u32 d = 0; d < 7; ++d) Put(kTitlesRow, kFirstDayColumn + 3 * d, kDayTitles[d]);
}

void DrawEventTarget(u32 row, u32 index) {
  const u8 target = EventTarget(index);
  const u16 item = EventItem(index);
  char text[24];
  if (target < kTimeCodeTargetMacro) {
    SetTextChar(kMainTextScreen, TextCell(row, kTargetColumn), static_cast<u8>('X' + target));
    if (item == 0) return;
    FormatTenths(text, sizeof text, item, false);
    Put(row, kItemColumn, text);
    if (const u32 cue = FindCue(item)) {
      // One byte more than is copied, and zeroed, so the name ends even when the stored text fills
      // its field.
      char name[kCueTextSize + 1] = {};
      std::memcpy(name, ArenaPtr(cue + kCueTextField), kCueTextSize);
      if (name[0] != 0) Put(row, kTextColumn, name);
    }
  } else if (target == kTimeCodeTargetMacro) {
    Put(row, kTargetColumn, "Ma:");
    if (item == 0) return;
    FormatTenths(text, sizeof text, item, false);
    Put(row, kItemColumn, text);
    if (const u32 macro = FindMacroRecord(item)) {
      char name[13] = {};
      std::memcpy(name, ArenaPtr(macro + kMacroTextField), 12);
      if (name[0] != 0) Put(row, kTextColumn, name);
    }
  } else {
    // No test for item 0 here: ApplyItem takes 0 as a command index, so it does not mean an empty
    // item.
    text[0] = 0;
    FormatDeviceCommandLabel(text, static_cast<u8>(target - kTimeCodeTargetDevice), item);
    Put(row, kTargetColumn, text);
  }
}

// The first timed event at or after the time code now, else the list's first event.
u32 NextDueEvent() {
  const u32 at = FindTimeCodeEvent(GetCurrentTimeCode());
  return at < EventCount() && IsTimedEvent(EventTime(at)) ? at : 0;
}

void DrawEvents() {
  const u32 count = EventCount();
  const u32 due = NextDueEvent();
  for (i16 line = 0; line < kShownEvents; ++line) {
    const u32 index = static_cast<u32>(SetupCursor.firstShownRow + line);
    if (index > count) break;
    const u32 row = kFirstEventRow + static_cast<u32>(line);
    if (index == count) {
      Put(row, kTimeColumn, "XX:XX:XX:XX");
    } else {
      const u32 time = EventTime(index);
      if (Internal() && time == GetTimeCodeStart()) Put(row, 1, "From");
      if (Internal() && time == GetTimeCodeEnd()) Put(row, 1, "To");
      PutTime(row, kTimeColumn, time);
      DrawEventTarget(row, index);
      const u8 mask = Load8(TimeCodeEventAt(index) + kEventWeekdaysField);
      for (i16 c = 7; c <= kLastColumn; ++c) {
        if ((mask & DayBit(c)) != 0) Put(row, kFirstDayColumn + 3u * static_cast<u32>(c - 7), kDayTitles[c - 7]);
      }
    }
    // The cursor's colour goes before that of the next due event. An empty list also gives 0 as
    // the due event, hence the test against the count.
    u8 attr = 0;
    if (!InHeader() && index == CursorEvent()) attr = kCursorAttr;
    else if (IsTimeCodeEnabled() && index == due && index < count) attr = kNextEventAttr;
    if (attr != 0) FillRows(kMainTextScreen, kAttrPlane, TextCell(row, 0), 1, attr, kTextColumns);
  }
}

void DrawPickList(u8 row) {
  char rows[kMacroListMaxRows * kMacroListWidth];
  i16 ids[kMacroListMaxRows];
  // One buffer serves both list builders, so their sizes must agree.
  static_assert(kMacroListWidth == kDeviceListWidth && kMacroListMaxRows == kDeviceListRows);
  const u8 target = EventTarget(CursorEvent());
  const u16 first = static_cast<u16>(SetupCursor.subCursor);
  const u8 count = target == kTimeCodeTargetMacro
                       ? BuildMacroListRows(rows, ids, first)
                       : BuildDeviceCommandList(rows, ids, static_cast<u8>(target - kTimeCodeTargetDevice), first);
  DrawListBox(rows, kItemColumn, row, kMacroListWidth, count, 4, nullptr, ids);
}

void DrawCursorField() {
  if (InHeader()) {
    const i16 field = SetupCursor.menuRow;
    const u8 column = (Internal() ? kInternalFieldColumns : kExternalFieldColumns)[field];
    if (field == 0) return DrawSetupChoiceList(kOnOffChoices, 8, column, kHeaderRow, 3);
    if (field == 1) return DrawSetupChoiceList(kSourceChoices, 13, column, kHeaderRow, 8);
    if (field == 2 && Internal()) return DrawSetupChoiceList(kPlayChoices, 14, column, kHeaderRow, 9);
    return DrawNumberEntry(column, kHeaderRow, 2);
  }
  const u8 row = static_cast<u8>(kFirstEventRow + SetupCursor.row - SetupCursor.firstShownRow);
  const i16 column = SetupCursor.column;
  if (column == 0) {
    // Both choices are dimmed when the cursor is not on a timed event, as ApplyEvent ignores them
    // there.
    static constexpr u8 kDimmed[5] = {0, kDimmedChoiceAttr, 1, kDimmedChoiceAttr, 0xFF};
    const bool timed = OnRealEvent() && IsTimedEvent(EventTime(CursorEvent()));
    return DrawSetupChoiceList(kFromToChoices, 13, 1, row, 4, timed ? nullptr : kDimmed);
  }
  if (column <= 4) return DrawNumberEntry(kPartColumns[column - 1], row, 2);
  if (column == 5) return DrawSetupChoiceList(kTargetChoices, 17, kTargetColumn, row, 2);
  if (column == 6) {
    if (OnPickList()) return DrawPickList(row);
    return DrawNumberEntry(kItemColumn, row, 4);
  }
  DrawSetupChoiceList(kDayChoices, 13, static_cast<u8>(kFirstDayColumn + 3 * (column - 7)), row, 2);
}

}  // namespace

// Takes the number off the command line, then sends it to the header or the event column. Negative
// numbers are sorted out before the casts to unsigned: refused with a message in the header and in
// columns 0 to 4, dropped quietly in the others.
u8 EditTimeCodeSetting() {
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothingTyped;
  FinishCommand();
  if (tenths < 0) return InHeader() || SetupCursor.column <= 4 ? Refuse(kMsgValueNotAllowed) : kApplyHandled;
  return InHeader() ? ApplyHeader(static_cast<u32>(tenths)) : ApplyEvent(static_cast<u32>(tenths));
}

void InitTimeCodeScreen(i16 parameter) {
  InstallSetupScreen(&kTimeCodeRoutines, parameter);
  // The screen's own keys are written after the shared installation, so they are the ones that
  // stay in the table.
  KeyHandlerTable[kKeyDelete] = TimeCodeDeleteKey;
  KeyHandlerTable[kKeyInsert] = TimeCodeInsertKey;
  KeyHandlerTable[kKeyPopupForward] = TimeCodeX1Key;
  KeyHandlerTable[kKeyPopupBack] = TimeCodeX2Key;
  // A reactivated screen keeps its place; otherwise the cursor starts on the first line, in the
  // first column the source has.
  if (parameter != kReactivateScreen) {
    SetupCursor.menuFlag = 0;
    SetupCursor.row = 0;
    SetupCursor.firstShownRow = 0;
    SetupCursor.column = Internal() ? 0 : 1;
  }
}

void DrawTimeCodeScreen() {
  BeginSetupDraw("Time Code", kMsgTimeCodeBottom);
  DrawHeader();
  DrawEvents();
  // Drawn last, because its choice list or pick list lies over the event lines.
  DrawCursorField();
}

}  // namespace zn
