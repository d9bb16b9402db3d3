/*
 * Turns the numbered items of a remote controller into console events, command line tokens and
 * direct actions, and composes the text for the hand-held unit's display. DispatchHotSpotEvent
 * decodes an item, and ClickHotSpot checks who holds control and passes it to a helper chosen by
 * item range. Many helpers only post events with the remote mark, which the dispatcher handles
 * later. Item 0 has to take control before other items are heard. A held item is remembered in
 * HeldHotSpot with its counters, and the tick clicks it again through the same ClickHotSpot path.
 */
#include "console/hot_spots.h"

#include <cstring>
#include <string>

#include "command/key_handlers.h"
#include "console/console_modes.h"
#include "console/dispatcher.h"
#include "console/panel_link.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "network/network.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

u8 RemoteControlActive = 0;
u16 HeldHotSpot = kNoHeldHotSpot;
HotSpotCounters g_HotSpotCounters;
u8 RemotePopupCursor = 0;

namespace {

constexpr u16 kRemoteKeyEvent = kRemoteInputMark | kKeyEventBase;
constexpr u16 kRemoteFlashEvent = kRemoteInputMark | kFlashEventBase;
constexpr u16 kRemoteWheelEvent = kRemoteInputMark | kWheelEventBase;
constexpr u16 kRemoteAnalogEvent = kRemoteInputMark | kAnalogEventBase;
constexpr u8 kHoldLimit = 100;
// With one period per tick, 16 ticks bring the hold count past 15 and three more bring the repeat
// count past 2, so the first repeat comes at the 19th tick, about 0.95 s after the press.
constexpr u8 kHoldBeforeRepeat = 15;
constexpr u8 kRepeatEvery = 2;  // a repeat runs once the counter exceeds this
constexpr u8 kNoKey = 0xFF;

// Items 163..262: the console key each one stands for; kNoKey for the items that act
// directly or do nothing.
constexpr u16 kFirstKeyItem = 163;
// clang-format off
constexpr u8 kKeyItems[kLastHotSpotItem - kFirstKeyItem + 1] = {
    kKeyDigit0, kKeyDigit1, kKeyDigit2, kKeyDigit3, kKeyDigit4, kKeyDigit5,  // 163-168
    kKeyDigit6, kKeyDigit7, kKeyDigit8, kKeyDigit9, kKeyC, kKeyPoint,        // 169-174
    kKeyChannel, kKeyFixture, kKeyPos, kKeyDim, kKeyCol,                     // 175-179
    kKeyGob, kKeyShape, kKeyBeam, kKeyXtra,                                  // 180-183
    kKeyCue, kKeyPart, kKeyGroup, kKeyEffect, kKeyPage, kKeyMacro,           // 184-189
    kKeyRelease, kKeyRst, kKeyThru, kKeyExcept, kKeyAt,                      // 190-194
    kKeyParam, kKeyRec, kKeyModify, kKeyCall, kKeyTest,                      // 195-199
    kKeyCopy, kKeyNext, kKeyInvert, kKeyFlip, kKeyAssign, kNoKey, kKeyGo,    // 200-206
    kNoKey, kNoKey, kNoKey, kNoKey, kNoKey,                                  // 207-211
    kKeyPsBack, kKeyLoad, kKeyPrio, kKeyStep, kKeyPauseBack, kKeyFlashMode,  // 212-217
    kKeyFine, kKeyFanOut, kKeyInsert, kKeyDelete, kKeyWheel, kKeyEditPlus,   // 218-223
    kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey,  // 224-230 direct actions
    kKeyBank1, kKeyBank2, kKeyBank3, kKeyBank4, kKeyBank5,                   // 231-235
    kKeyBank6, kKeyBank7, kKeyBank8, kKeyBank9, kKeyBank10,                  // 236-240
    kKeyBankPageForward, kKeyBankPageBack, kKeyBanks, kKeyEndJump,           // 241-244
    kKeyLearnTime, kKeyOptions, kKeyExam, kKeyHome, kKeyPrev,                // 245-249
    kKeyDown, kKeyUp, kKeyLeft, kKeyRight,                                   // 250-253
    kKeyMenu, kKeyEnter, kKeyExit, kKeyMonitor, kKeyPopupBack, kKeyPopupForward,  // 254-259
    kNoKey, kNoKey, kNoKey,  // 260-262 pop-up cursor
};
// clang-format on
static_assert(sizeof kKeyItems == kLastHotSpotItem - kFirstKeyItem + 1);

// Items 155..158.
constexpr u8 kStepKeyItems[4] = {kKeyStepUp, kKeyStepDown, kKeyPrevParam, kKeyNextParam};

// Items 157 and 158 are left out, as are the flash keys 1..48, which need a true press and
// release.
bool RepeatsWhileHeld(u16 item) {
  return (item >= 49 && item <= 156) || (item >= 159 && item <= 162) ||
         (item >= 227 && item <= 230);
}

void SetHeldHotSpot(u16 item) {
  // A repeat comes back here with the same item. Without this return each repeat would clear the
  // counters, so the initial wait would start over and HeldStep would never grow.
  if (item == HeldHotSpot) return;
  HeldHotSpot = item;
  g_HotSpotCounters = HotSpotCounters{};
}

// The nudge grows while the item is held: 1, then 3 at the first repeat, up to 21.
i16 HeldStep() { return static_cast<i16>(1 + 2 * (g_HotSpotCounters.hold / 10)); }

u8 StepLevel(u8 level, int delta) {
  // The sum is made in int so that it can pass either end before it is clamped: 254 + 2 gives 255
  // instead of wrapping to 0.
  const int v = level + delta;
  return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void PostKey(u8 key, u8 pressed) {
  PostEvent(InputQueue, static_cast<u16>(kRemoteKeyEvent + key), pressed);
}

void PostFader(u8 input, u8 level) {
  PostEventSet(InputQueue, static_cast<u16>(kRemoteAnalogEvent + input), level);
}

void AppendValueAndPopup(u16 token, i16 value) {
  AppendTokenValue(token, value);
  SelectPopupFromCommandLine();
}

// Control is refused while a modal loop runs, or if the console does not get back to its saved
// screen. RemoteControlActive is set only after both checks, so a refused attempt leaves control
// where it was.
void TakeControl(u8 controller) {
  if (ModalDepth != 0) return;
  ResetCommandLine();
  ReturnToBaseScreen();
  if (CurrentScreen() != SavedScreen()) return;
  RemoteControlActive = controller;
  SetHeldHotSpot(kNoHeldHotSpot);
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus | kRedrawMessageLine);
  ResetConsoleModes(2);
  SelectPopupFromCommandLine();
}

bool PopupOpen() { return OptionPopupOpen() != 0; }

// The handler is run at once instead of being posted, so MovePopupCursor can look at the item
// count after the page has been turned. An empty slot in the table is skipped.
void CallKeySlot(u8 key) {
  if (KeyHandlerTable[key]) KeyHandlerTable[key](1);
}

// Items 260 and 261: the cursor walks the pop-up's items and pages at its ends.
void MovePopupCursor(bool up) {
  const u8 count = OptionPopupItemCount();
  if (up) {
    if (RemotePopupCursor > 0) {
      --RemotePopupCursor;
    } else {
      CallKeySlot(kKeyPopupBack);
    }
  } else if (count != 0 && RemotePopupCursor + 1 < count) {
    ++RemotePopupCursor;
  } else {
    CallKeySlot(kKeyPopupForward);
  }
  // The count is read again because paging may have changed it: a cursor at 7 on a page of five
  // items goes back to 0, as it does when there are no items.
  if (RemotePopupCursor >= OptionPopupItemCount()) RemotePopupCursor = 0;
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// Item 262: the item under the cursor is typed as if it were clicked.
void PickPopupItem() {
  // The cursor is kept between clicks while the pop-up may have changed, so it is checked again
  // before it is used as an index.
  if (RemotePopupCursor >= OptionPopupItemCount()) return;
  const OptionPopupItem item = OptionPopupItemAt(RemotePopupCursor);
  if (item.kind == 1) {
    // A negative value types no number, but the item's follow-up code is still typed below.
    if (item.value >= 0) TypeNumber(static_cast<u16>(item.value), 1);
  } else if (item.kind == 2) {
    TypeItemCode(item.value);
  } else {
    return;
  }
  TypeItemCode(item.followUp);
  SelectPopupFromCommandLine();
}

void ClickMasterItem(u16 item, u8 pressed) {
  const u8 masters = MasterCount();
  if (item <= 48) {
    const u8 master = static_cast<u8>(item - 1);
    if (master < masters)
      PostEvent(InputQueue, static_cast<u16>(kRemoteFlashEvent + master), pressed);
    return;
  }
  if (!pressed) return;
  const bool up = item <= 96;
  const u8 master = static_cast<u8>(up ? item - 49 : item - 97);
  if (master >= masters) return;
  // HeldStep reads the hold count, so the same item moves the master by 1 at first and by up to 21
  // when held long.
  NudgeMaster(master, static_cast<i16>(up ? HeldStep() : -HeldStep()));
}

void ClickValueItem(u16 item, u8 pressed) {
  if (!pressed) return;
  switch (item) {
    case 145:
      AppendValueAndPopup(kTokenPageWheelTurn, 2);
      break;
    case 146:
      AppendValueAndPopup(kTokenPageWheelTurn, -2);
      break;
    case 147:
      AppendValueAndPopup(kTokenPercentStep, 1);
      break;
    case 148:
      AppendValueAndPopup(kTokenPercentStep, -1);
      break;
    case 149:
      AppendValueAndPopup(kTokenPercentStep, 5);
      break;
    case 150:
      AppendValueAndPopup(kTokenPercentStep, -5);
      break;
    case 151:
      // The wheel value is a byte that the dispatcher reads as signed, so 1 and 0xFF are one step
      // in opposite directions.
      PostEvent(InputQueue, kRemoteWheelEvent + kWheelTrackballY, 1);
      break;
    case 152:
      PostEvent(InputQueue, kRemoteWheelEvent + kWheelTrackballY, 0xFF);
      break;
    case 153:
      PostEvent(InputQueue, kRemoteWheelEvent + kWheelTrackballX, 0xFF);
      break;
    case 154:
      PostEvent(InputQueue, kRemoteWheelEvent + kWheelTrackballX, 1);
      break;
    default:
      break;
  }
}

void ClickFaderItem(u16 item, u8 pressed) {
  if (!pressed) return;
  // Odd items raise and even ones lower: 159 and 160 work the SM level, 161 and 162 the GM level.
  // The step stays at 2 however long the item is held.
  const int delta = (item & 1) ? 2 : -2;
  if (item <= 160) {
    PostFader(kAnalogSm, StepLevel(SmFaderPosition, delta));
  } else {
    PostFader(kAnalogGm, StepLevel(GrandMasterLevel, delta));
  }
}

// Handles items 163..262. Those with an action of their own return from the switch; the rest are
// looked up in kKeyItems. The lookup relies on ClickHotSpot having refused items above 262, which
// keeps the index within 0..99.
void ClickConsoleItem(u16 item, u8 pressed) {
  switch (item) {
    case 224:
      if (pressed) ResetConsoleModes(3);
      return;
    case 225:
      if (pressed) ZeroAllMasters();
      return;
    case 226:
      if (pressed) ZeroAllCrossfaders();
      return;
    case 227:
    case 228:
      if (pressed) ResetCrossfaderFaders(0, item == 227 ? HeldStep() : -HeldStep());
      return;
    case 229:
    case 230:
      if (pressed) PostFader(kAnalogSx, StepLevel(SxLevel, item == 229 ? 2 : -2));
      return;
    case 260:
    case 261:
      if (pressed && PopupOpen()) MovePopupCursor(item == 260);
      return;
    case 262:
      if (pressed && PopupOpen()) PickPopupItem();
      return;
    default:
      break;
  }
  const u8 key = kKeyItems[item - kFirstKeyItem];
  // Both press and release are posted, so the key behaves as on the panel. Items without a key,
  // such as 205, end here with no effect.
  if (key != kNoKey) PostKey(key, pressed);
}

// Copies up to 21 characters into a display line, blank-filled.
void PutDisplayLine(char* line, const char* text, u32 length) {
  // Display lines have a fixed width and no terminating NUL, so blanks must cover whatever the
  // text does not reach.
  std::memset(line, ' ', 21);
  std::memcpy(line, text, length < 21 ? length : 21);
}

void BlankRemoteDisplay() { std::memset(&RemoteDisplay, ' ', sizeof RemoteDisplay); }

// Reads a row of text screen 1 from a column, without the trailing blanks.
std::string ScreenRowText(u32 row, u32 column) {
  std::string text = TextRowChars(kMainTextScreen, row);
  // The size is checked first because substr throws when the start lies beyond the end of the
  // string.
  text = column < text.size() ? text.substr(column) : std::string();
  // Empty cells may hold 0. Left as they are, they would end the text early once
  // UpdateRemoteDisplay passes it on as a C string.
  for (char& c : text) {
    if (c == 0) c = ' ';
  }
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

void DispatchHotSpotEvent(const Event& event) {
  // The replay mark is removed so that a replayed click counts like a live one. The remote and
  // external marks stay in the code, and an event carrying either matches neither class below.
  const u16 code = event.code & ~(kIgnoredMark | kMacroReplayMark);
  const u8 cls = static_cast<u8>(code >> 8);
  const u8 low = static_cast<u8>(code);
  if (cls == kHandheldHotSpotClass) {
    // Bits 3..6 of the low byte carry the unit's ID, so a unit with another ID is ignored.
    if (RemoteKind() != kRemoteHandheld || ((low >> 3) & 0x0F) != RemoteId()) return;
    // The low three bits of the item come from the code and the upper six from bits 2..7 of the
    // value, with bit 1 as the press. Item 262 pressed has 6 in the low code bits and the value
    // 0x82: 0x80 * 2 + 6 = 262.
    const u16 item = static_cast<u16>((low & 7) | ((event.value & 0xFC) * 2));
    ClickHotSpot(item, (event.value >> 1) & 1, kRemoteHandheld);
  } else if (cls == kPocketPcHotSpotClass) {
    if (RemoteKind() != kRemotePocketPc) return;
    // Here the code's low byte is the item and bit 7 of the value adds 256, with bit 0 as the
    // press: low byte 6 with value 0x81 is item 262 pressed.
    const u16 item = static_cast<u16>(low + ((event.value & 0x80) ? 0x100 : 0));
    ClickHotSpot(item, event.value & 1, kRemotePocketPc);
  }
}

void ClickHotSpot(u16 item, u8 pressed, u8 controller) {
  if (controller != kRemoteHandheld && controller != kRemotePocketPc) return;
  // Item 0 is handled before the control check, since nobody may hold control yet.
  if (item == 0) {
    TakeControl(controller);
    return;
  }
  // Only the controller that holds control is heard.
  if (RemoteControlActive == 0 || controller != RemoteControlActive) return;
  if (item > kLastHotSpotItem) return;
  pressed = pressed ? 1 : 0;
  if (pressed && controller == kRemoteHandheld) ReturnToBaseScreen();
  // This comes before the click so that a new press starts with a hold count of 0 and a step of 1.
  // A release, or a click on an item that does not repeat, ends the repeat of the item held
  // before.
  SetHeldHotSpot(pressed && RepeatsWhileHeld(item) ? item : kNoHeldHotSpot);

  if (item <= 144) {
    ClickMasterItem(item, pressed);
  } else if (item <= 154) {
    ClickValueItem(item, pressed);
  } else if (item <= 158) {
    PostKey(kStepKeyItems[item - 155], pressed);
  } else if (item <= 162) {
    ClickFaderItem(item, pressed);
  } else {
    ClickConsoleItem(item, pressed);
  }
}

void RepeatHeldHotSpot(u8 ticks) {
  // The value for no held item, 0x109 (265), lies above the last item, 262, so one comparison
  // covers it.
  if (HeldHotSpot >= kNoHeldHotSpot) return;
  HotSpotCounters& c = g_HotSpotCounters;
  if (c.hold <= kHoldBeforeRepeat) {
    c.hold = static_cast<u8>(c.hold + ticks < kHoldLimit ? c.hold + ticks : kHoldLimit);
    return;
  }
  // A tick may stand for up to 255 periods, so the sum is held at 255 to fit the byte.
  c.repeat = static_cast<u8>(c.repeat + ticks < 255 ? c.repeat + ticks : 255);
  if (c.repeat > kRepeatEvery) {
    // The controller in control is passed as the sender, so the repeat passes the same check as a
    // real click.
    ClickHotSpot(HeldHotSpot, 1, RemoteControlActive);
    // The count restarts at 0 and drops any surplus, so a long tick gives one repeat and not a
    // burst.
    c.repeat = 0;
  }
  if (c.hold < kHoldLimit)
    c.hold = static_cast<u8>(c.hold + ticks < kHoldLimit ? c.hold + ticks : kHoldLimit);
}

void SyncPanelFaders() {
  SyncMasterFaders(PanelState.faders);
  SyncCrossfaderFaders();
  SyncGlobalFaders();
}

u8 RemoteControlState() { return RemoteControlActive; }

// Dropping the held item together with control keeps the tick from repeating it afterwards. The
// faders are not synchronised here; ReturnControlToPanel adds that and the redraw.
void ReleaseRemoteControl() {
  RemoteControlActive = 0;
  SetHeldHotSpot(kNoHeldHotSpot);
}

// Returns false, changing nothing, when the panel already has control, so the caller can tell
// whether anything was given back.
bool ReturnControlToPanel() {
  if (RemoteControlActive == 0) return false;
  ReleaseRemoteControl();
  // The panel's faders may stand anywhere after the remote worked the playbacks: each one
  // must meet its level again before it takes control.
  SyncPanelFaders();
  PostEventOr(InputQueue, kBuildDmxEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  return true;
}

// The command is wrapped into a scratch area of 16 lines and its last three are copied to the
// display. A null command counts as empty, and a null focus or message leaves its line blank.
void FillRemoteDisplay(const char* commandText, const char* focusText, const char* messageText) {
  BlankRemoteDisplay();
  // Wrap at blanks; when the command runs past three lines its end stays in view.
  constexpr u32 kLineWidth = 21;
  constexpr u32 kMaxLines = 16;
  char lines[kMaxLines][kLineWidth];
  std::memset(lines, ' ', sizeof lines);
  u32 line = 0;
  u32 column = 0;
  const char* p = commandText ? commandText : "";
  while (*p != 0 && line < kMaxLines) {
    while (*p == ' ') ++p;
    if (*p == 0) break;
    u32 length = 0;
    while (p[length] != 0 && p[length] != ' ') ++length;
    // The word moves to a new line when it and the blank before it do not fit: at column 15 a word
    // of six needs 15 + 1 + 6 = 22 places, at column 14 exactly 21. A word longer than a line
    // gains nothing from moving, so it starts where it is.
    if (column != 0 && column + 1 + length > kLineWidth && length <= kLineWidth) {
      ++line;
      column = 0;
      if (line == kMaxLines) break;
    } else if (column != 0) {
      ++column;
    }
    // A word wider than a line is cut across lines.
    for (u32 i = 0; i < length; ++i) {
      if (column == kLineWidth) {
        if (++line == kMaxLines) break;
        column = 0;
      }
      lines[line][column++] = p[i];
    }
    p += length;
  }
  // Column 0 below the first line occurs only when wrapping ran past the last line, where line is
  // already the count. Otherwise the current line has to be added.
  const u32 used = (column == 0 && line > 0) ? line : line + 1;
  const u32 shown = used < kMaxLines ? used : kMaxLines;
  const u32 first = shown > 3 ? shown - 3 : 0;
  for (u32 i = 0; i < 3 && first + i < shown; ++i) {
    std::memcpy(RemoteDisplay.commandLines[i], lines[first + i], kLineWidth);
  }
  if (focusText) PutDisplayLine(RemoteDisplay.focus, focusText, strnlen(focusText, 21));
  if (messageText) PutDisplayLine(RemoteDisplay.message, messageText, strnlen(messageText, 21));
}

void UpdateRemoteDisplay() {
  if (RemoteKind() != kRemoteHandheld) {
    BlankRemoteDisplay();
    return;
  }
  if (RemoteControlActive != kRemoteHandheld) {
    static constexpr char kPrompt[] = "***** [ON] [ON] ******* to take control **";
    static_assert(sizeof kPrompt - 1 == 42);
    BlankRemoteDisplay();
    // The prompt is cut at 21 characters to fill two display lines exactly; no NUL is copied.
    std::memcpy(RemoteDisplay.commandLines[0], kPrompt, 21);
    std::memcpy(RemoteDisplay.commandLines[1], kPrompt + 21, 21);
    return;
  }
  // The band begins with the console's role letter and the session glyph.
  const std::string command = ScreenRowText(kCommandBandRow, 2);
  const std::string message = ScreenRowText(kMessageRow, 0);
  char focus[22] = {};
  RemoteFocusText(focus, RemotePopupCursor);
  // The buffer has room for 21 characters and a NUL; setting the last byte ends the string even if
  // the text fills the line.
  focus[21] = 0;
  FillRemoteDisplay(command.c_str(), focus, message.c_str());
}

void ResetRemotePopupCursor() { RemotePopupCursor = 0; }

void ResetHotSpots() {
  RemoteControlActive = 0;
  HeldHotSpot = kNoHeldHotSpot;
  g_HotSpotCounters = HotSpotCounters{};
  RemotePopupCursor = 0;
}

}  // namespace zn
