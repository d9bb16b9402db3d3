// The keys that open screens and pop-ups: HELP, @USER, MENU, EXIT, OPTIONS, RmONITOR, the
// pop-up pages and the external inputs; and the ListWindow's mouse hook.
#include "command/key_handlers.h"
#include "command/option_popups.h"
#include "command/key_helpers.h"
#include "core/events.h"
#include "core/settings.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "screens/list_window_strip.h"
#include "ui/redraw.h"

namespace zn {

namespace {

constexpr u16 kShapeListUpdate = 0x0c01;

// The external inputs pass their bindings on as external-input events, press and release.
void ExtInput(u32 binding, u32 second, u8 value) {
  if (ExtInputsEnabled() == 0) return;
  const u16 first = Load16(binding);
  if (first == 0) return;
  PostEvent(InputQueue, static_cast<u16>(first + kExternalInputMark), value);
  const u16 also = Load16(second);
  if (also != 0) PostEvent(InputQueue, static_cast<u16>(also + kExternalInputMark), value);
}

}  // namespace

void HelpKey(u8 value) {
  if (!Pressed(value)) return;
  SetScreen(kHelpScreen, 0);
  SelectPopupFromCommandLine();
}

void UserPageKey(u8 value) {
  if (Pressed(value)) SetScreen(kUserPageScreen, 0);
}

// Every press opens the menu: pressed again at once on the menu itself, the key first
// leaves the menu (as every command key there does) and must come back to it. Pressed
// twice while a remote controller holds control, it gives control back to the panel.
void MenuKey(u8 value) {
  if (!Pressed(value)) return;
  if (SecondPress(value) && ReturnControlToPanel()) return;
  SetScreen(kMainMenuScreen, 0);
}

void ExitKey(u8 value) {
  if (Pressed(value) && ListWindow.state != kListWindowClosed) CloseListWindow();
}

void OptionsKey(u8 value) {
  if (!Pressed(value)) return;
  if (CurrentScreen() > kPartsBaseScreen) return;
  if (CommandTyped() != 0 || ListWindow.state == kListWindowClosed) {
    AppendToken(kTokenOptions);
  } else if (ListWindow.state == kListWindowActive) {
    CloseListWindow();
  } else {
    ListWindow.state = kListWindowActive;
    RefreshListWindow();
    g_ScreenHooks.MouseHook = OnMouseClick;
    if (ListWindow.kind == kTokenShape) PostEventSet(UpdateQueue, kShapeListUpdate, 0);
  }
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

void OnMouseClick() {
  if ((g_Mouse.buttons & 1) == 0) return;
  if (ClickPickList() != 0 || ListWindow.state == kListWindowClosed) return;
  if (g_Mouse.row == 1 || g_Mouse.row == 2) ListWindowClick();
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

// The console screen moves on to the next monitor, round the configured monitors.
void MonitorKey(u8 value) {
  if (!Pressed(value)) return;
  const u8 count = MonitorCount();
  u8 next = static_cast<u8>(MonitorAssignment() + 1);
  if (next >= count) next = 0;
  Store8(kSettingMonitorAssignment, next);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

void PopupForwardKey(u8 value) { PagePopupForward(value); }
void PopupBackKey(u8 value) { PagePopupBack(value); }

void ExtInputKey1(u8 value) { ExtInput(kSettingExt1Binding, kSettingExt1SecondBinding, value); }
void ExtInputKey2(u8 value) { ExtInput(kSettingExt2Binding, kSettingExt2SecondBinding, value); }
void ExtInputKey3(u8 value) { ExtInput(kSettingExt3Binding, kSettingExt3SecondBinding, value); }

}  // namespace zn
