// Screen 25, the macro keys editor: the steps of one macro, 8 to a row, and its text in the
// header line. On a step the operator deletes it or inserts before it the next console or
// flash key pressed (a full press, its release only or its press only); the screen waits for
// that key in a loop of its own, in which the console keeps running.
#include "core/arena.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "platform/window_link.h"
#include "screens/list_frame.h"
#include "screens/object_editors.h"
#include "screens/object_rows.h"
#include "screens/screen_services.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kPerRow = 8;
constexpr u8 kCellWidth = 10;
constexpr u8 kTextColumn = 6;
constexpr i16 kActionIds[5] = {-1, 0, 10, 20, 30};
// The choices' InsertMacroKey modes: 1 a full press; 2 the key going down only (bit 15,
// marked \x1F); 3 its coming up only (bit 14, marked \x1E).
constexpr u8 kInsertModes[4] = {0, kInsertPressAndRelease, kInsertPressOnly, kInsertReleaseOnly};
constexpr u16 kReplayedClassBits = 0xB0;  // replayed, remote and take-over classes
constexpr u16 kRemoteClassBit = 0x40;

u16 Macro() { return ListCursor.parameter; }
u32 Record() { return FindMacroRecord(Macro()); }
StepGrid Grid() { return {MacroKeyCount(Macro()), kPerRow}; }
u32 Rows() { return StepGridRows(Grid()); }

void Clamp() {
  ListCursor.headerField = 0;
  ClampStepGrid(Grid());
}

void Refresh(u8 mode) {
  RefreshListCursor(mode, Rows());
  Clamp();
  const u32 record = Record();
  if (ListCursor.headerMode != 0 && record != 0) {
    char text[kMacroTextSize + 1] = {};
    for (u32 i = 0; i < kMacroTextSize; ++i) text[i] = static_cast<char>(Load8(record + kMacroTextField + i));
    OpenTextEntry(text, kTextColumn, 1, kMacroTextSize);
  }
}

void DrawWaitingBox() {
  DrawListBox("-------------              Waiting key                           ",
              static_cast<u8>(ListCursor.column * kCellWidth), StepGridScreenRow(), 13, 5, 9, nullptr,
              nullptr);
}

// The console runs on while the screen waits: every event but the redraw is handled, except
// the replayed, remote and take-over ones, until a console or flash key is pressed.
Event WaitKey() {
  for (;;) {
    Event e;
    if (!GetEvent(e)) continue;
    const u16 eventClass = (e.code >> 8) & ~kRemoteClassBit;
    if ((eventClass == (kKeyEventBase >> 8) || eventClass == (kFlashEventBase >> 8)) && e.value != 0) {
      return e;
    }
    if ((eventClass & kReplayedClassBits) == 0 && e.code != kRedrawEvent) DispatchEvent(e);
  }
}

// Inserts the next key pressed before step `index` in the choice's mode. The wait runs
// the dispatcher, which may change the screen or delete the macro: the key goes into the
// macro only when both are as they were, and the mouse comes back only to this screen.
u8 CaptureKey(u32 index, u8 choice) {
  const u16 macro = Macro();
  DrawMacroKeysScreen();
  DrawWaitingBox();
  RepaintMonitor();
  const HookRoutine mouse = g_ScreenHooks.MouseHook;
  g_ScreenHooks.MouseHook = nullptr;
  ++ModalDepth;
  const Event key = WaitKey();
  --ModalDepth;
  PostListRedraw();
  if (CurrentScreen() != kMacroKeysScreen) return 2;
  g_ScreenHooks.MouseHook = mouse;
  if (Macro() != macro || !MacroExists(macro)) return 2;
  InsertMacroKey(macro, index, static_cast<u16>(key.code & ~0x4000), kInsertModes[choice]);
  return 1;
}

u8 Commit() {
  const ListEntry e = ReadListEntry();
  const u32 record = Record();
  if (record == 0) return 0;
  if (ListCursor.headerMode != 0) return CommitListText(record + kMacroTextField, kMacroTextSize, kMacroUpdateEvent);
  if (e.code == 0) return 0;
  const u32 index = StepGridIndex(kPerRow);
  if (e.value == 0) {
    DeleteMacroKey(Macro(), index);
    return 2;  // the cursor stays on the index, now the next step
  }
  if (e.value % 10 != 0 || e.value < 10 || e.value > 30) return 1;
  return CaptureKey(index, static_cast<u8>(e.value / 10));
}

void Move(u8 key, i32) {
  if (ListCursor.headerMode == 0) return MoveStepGrid(key, Grid(), false);
  if (key == kKeyDown) ListCursor.headerMode = 0;
}

void Click(u8 column, u8 row) {
  if (row == 1) {
    ListCursor.headerMode = 1;
    return;
  }
  ClickStepGrid(column, row, kCellWidth, kPerRow);
}

const CursorListRoutines kRoutines = {kObjectMacros, Commit,  Refresh, kPerRow, nullptr, Move,
                                      nullptr,       1,       nullptr, nullptr, Rows,    Click};

void ExitKeysKey(u8 value) {
  if (!Pressed(value)) return;
  if (!ExitToContentsView(kMacroContentsViewScreen, kMacroTableOffset, Macro())) BackKey(value);
  PostListRedraw();
}

void DrawSteps() {
  const BlockHandle list = MacroStepList(Macro());
  const u32 count = list == 0 ? 0 : MacroListSteps(list);
  const u32 first = static_cast<u32>(ListCursor.top) * kPerRow;
  for (u32 i = first; i < count && i < first + 31u * kPerRow; ++i) {
    char word[kMacroStepWordSize] = {};
    FormatMacroStep(BlockAddress(list) + i * kMacroStepSize, word);
    PutTextField(kScreen, TextCell(3 + (i - first) / kPerRow, (i % kPerRow) * kCellWidth), word, kCellWidth);
  }
}

}  // namespace

void InitMacroKeysScreen(i16 parameter) {
  InstallObjectEditor(&kRoutines, parameter);
  KeyHandlerTable[kKeyExit] = ExitKeysKey;
  Refresh(0);
}

void DrawMacroKeysScreen() {
  const u32 record = Record();
  if (!BeginObjectEditorDraw(record != 0, Clamp)) return;
  DrawMacroHeader(0, false);
  DrawMacroRow(1, record, false);
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, 0x7F, kTextColumns);
  PutText(kScreen, TextCell(2, 0), "Keys");
  DrawSteps();
  if (ListCursor.headerMode != 0) {
    if (TextEntryLine.active != 0) DrawTextEntryLine();
    return;
  }
  DrawListBox("----------- 0: DELETE  1: INSERT  2: ONLY \x1F  3: ONLY \x1E ",
              static_cast<u8>(ListCursor.column * kCellWidth), StepGridScreenRow(), 11, 5, 9, nullptr,
              kActionIds);
}

}  // namespace zn
