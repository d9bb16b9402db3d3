/*
 * Gives setup screens a shared cursor and common handling of keys and mouse, driven by a table of
 * optional routines that each screen installs. Arrows, ENTER, the menu key and clicks follow one
 * path: apply the typed value, and unless it is refused, act and then finish the value. A full
 * redraw is posted after that, refused or not. The installed table and the cursor are shared
 * state, so a screen must install its routines before its keys are used.
 */
#include "ui/setup_pattern.h"

#include <cstring>

#include "core/events.h"
#include "core/keys.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

SetupCursorRecord SetupCursor;

namespace {

const SetupScreenRoutines* g_SetupScreen = nullptr;

void MoveCursor(i8 rowStep, i8 columnStep) {
  const SetupScreenRoutines* s = g_SetupScreen;
  if (s == nullptr) return;
  // A screen's own move routine replaces the wrapping below entirely, so it must keep the cursor
  // in range itself.
  if (s->move != nullptr) {
    s->move(rowStep, columnStep);
    return;
  }
  if (rowStep != 0) SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, s->rows);
  if (columnStep != 0) {
    SetupCursor.column = WrapSetupStep(SetupCursor.column, columnStep, s->columns);
  }
}

// Arrow keys act on press only; a refused value keeps the cursor with its message shown.
void ArrowKey(u8 value, i8 rowStep, i8 columnStep) {
  if (!Pressed(value)) return;
  // The value is applied while the cursor still stands on its field; moving first would make the
  // apply routine see the new position.
  if (ApplySetupValue() < kApplyRefused) {
    MoveCursor(rowStep, columnStep);
    FinishSetupValue();
  }
  PostSetupRedraw();
}

}  // namespace

void InstallSetupScreen(const SetupScreenRoutines* routines, i16 parameter) {
  // Only the pointer is kept, so the routines must stay alive for as long as the screen can be
  // used.
  g_SetupScreen = routines;
  KeyHandlerTable[kKeyUp] = SetupUpKey;
  KeyHandlerTable[kKeyDown] = SetupDownKey;
  if (routines != nullptr && routines->columns > 0) {
    KeyHandlerTable[kKeyLeft] = SetupLeftKey;
    KeyHandlerTable[kKeyRight] = SetupRightKey;
  }
  KeyHandlerTable[kKeyEnter] = SetupEnterKey;
  KeyHandlerTable[kKeyExit] = BackKey;
  if (routines != nullptr && routines->commandMenu) KeyHandlerTable[kKeyMenu] = SetupMenuKey;
  g_ScreenHooks.MouseHook = SetupMouseHook;
  // Re-activating a screen leaves the cursor where it was; a normal opening puts it back to its
  // defaults.
  if (parameter != kReactivateScreen) SetupCursor = SetupCursorRecord{};
}

const SetupScreenRoutines* CurrentSetupScreen() { return g_SetupScreen; }

void SetupUpKey(u8 value) { ArrowKey(value, -1, 0); }
void SetupDownKey(u8 value) { ArrowKey(value, 1, 0); }
void SetupLeftKey(u8 value) { ArrowKey(value, 0, -1); }
void SetupRightKey(u8 value) { ArrowKey(value, 0, 1); }

// ScreenEnterKey runs the ordinary ENTER itself when more than a number is pending.
void SetupEnterKey(u8 value) {
  // Zero means the key needs no more work here, so neither the value nor the redraw is touched.
  if (ScreenEnterKey(value) == 0) return;
  if (ApplySetupValue() < kApplyRefused) FinishSetupValue();
  PostSetupRedraw();
}

void SetupMenuKey(u8 value) {
  // Tested before the plain press, so the second press opens the main menu instead of toggling the
  // flag again.
  if (SecondPress(value)) {
    SetScreen(kMainMenuScreen, 0);
    return;
  }
  if (!Pressed(value)) return;
  if (ApplySetupValue() < kApplyRefused) {
    SetupCursor.menuFlag = SetupCursor.menuFlag != 0 ? 0 : 1;
    FinishSetupValue();
  }
  PostSetupRedraw();
}

// A click into the open choice list types the choice and presses the live ENTER, which
// applies it; any other click moves the cursor. A refused value keeps the cursor, as the
// arrows do.
void SetupMouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  // When the click hits the choice list, the ENTER it presses does the finishing, so that step is
  // skipped here.
  if (ApplySetupValue() < kApplyRefused && ClickPickList() == 0) {
    const SetupScreenRoutines* s = g_SetupScreen;
    if (s != nullptr && s->pickAt != nullptr) s->pickAt(g_Mouse.column, g_Mouse.row);
    FinishSetupValue();
  }
  PostSetupRedraw();
}

u8 ApplySetupValue() {
  if (g_SetupScreen == nullptr || g_SetupScreen->apply == nullptr) return kApplyNothingTyped;
  return g_SetupScreen->apply();
}

void FinishSetupValue() {
  const SetupScreenRoutines* s = g_SetupScreen;
  // A screen's own finish routine replaces both FinishCommand and the clamp, so it has to cover
  // whatever it needs of them.
  if (s != nullptr && s->finish != nullptr) {
    s->finish();
    return;
  }
  FinishCommand();
  if (s != nullptr && s->clamp != nullptr) s->clamp();
}

void BeginSetupDraw(const char* title, u16 bottomMessage) {
  ClearPickList();
  // Brings the cursor back into range before the screen draws from it, since the data may have
  // shrunk since the last draw.
  if (g_SetupScreen != nullptr && g_SetupScreen->clamp != nullptr) g_SetupScreen->clamp();
  DrawScreenTitle(title, MessageText(bottomMessage), BandAttr());
}

void DrawSetupChoiceList(const char* text, u8 entryWidth, u8 column, u8 row, u8 fieldWidth,
                         const u8* itemAttributes) {
  if (text == nullptr || entryWidth == 0) return;
  // Entries are packed at a fixed width and an incomplete last one is dropped: 25 characters at
  // width 10 give 2 entries. The count is also capped to fit `ids`.
  const std::size_t entries = std::strlen(text) / entryWidth;
  const u8 count = static_cast<u8>(entries < kPickListRows ? entries : kPickListRows);
  i16 ids[kPickListRows];
  ids[0] = kPickNoItem;
  // Entry 0 has no item; the ids after it rise in tens, so entry 1 gets 0 and entry 4 gets 30.
  for (u8 k = 1; k < count; ++k) ids[k] = static_cast<i16>((k - 1) * 10);
  DrawListBox(text, column, row, entryWidth, count, static_cast<i8>(fieldWidth), itemAttributes,
              ids);
}

void PostSetupRedraw() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

u8 TakeSetupNumber(u32* whole) {
  // Starting at -1 makes `whole` 0 when no number is stored. Otherwise the tenths are cut off, not
  // rounded: 25 gives 2.
  i32 tenths = -1;
  const u8 kind = ReadNumberToken(nullptr, &tenths);
  *whole = tenths < 0 ? 0 : static_cast<u32>(tenths) / 10;
  if (kind != 0) FinishCommand();
  return kind;
}

i16 WrapSetupStep(i16 value, int step, i16 count) {
  // An empty list yields 0 and also keeps the remainder below from dividing by zero.
  if (count < 1) return 0;
  int v = (value + step) % count;
  // The remainder keeps the sign of the dividend: from 0 with step -1 and count 5 it is -1, which
  // becomes 4, the last position.
  if (v < 0) v += count;
  return static_cast<i16>(v);
}

void ResetSetupPattern() {
  SetupCursor = SetupCursorRecord{};
  g_SetupScreen = nullptr;
}

}  // namespace zn
