// Screen 41, "Ext & Sound" (setup item 22): the three contact inputs and the three sound
// bands, each bound to a console key (or two pressed together) and the sound bands also to
// a fader, learned by pressing the key or moving the fader; the sound bands' sensibility
// and a live Test column; the two switches in the header.
//
// Cursor words: row 0..5 (Ext1, Ext2, Ext3, Bass, Medium, Treble), column 0 binding or
// 1 sensibility; menuFlag the header, menuRow its field (0 external, 1 sound).
#include <cstdio>
#include <cstring>

#include "core/command_calls.h"
#include "core/events.h"
#include "core/keys.h"
#include "core/level_math.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "platform/window_link.h"
#include "setup/ext_sound_screen.h"
#include "setup/setup_services.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Binds six inputs to console controls, sets how sensitive the three sound ones are and shows them
// react. Picking, moving and clamping keep the shared SetupCursor on a field that exists; the
// apply routine turns the typed number into a switch, a threshold, a cleared binding or a learning
// run; drawing reads the same settings back. Bindings are 16-bit event codes and thresholds single
// bytes, both addressed by row. Learning runs its own event loop and stores its result only after
// that loop has ended.
constexpr u8 kS = kMainTextScreen;
constexpr i16 kRows = 6;
constexpr i16 kFirstSoundRow = 3;
constexpr u8 kBandAttr = 0x7F;
constexpr u8 kTestAttr = 0xCF;
constexpr u8 kBindingColumn = 15;
constexpr u8 kSensibilityColumn = 39;
constexpr u8 kTestColumn = 55;
constexpr u8 kFirstSoundInput = 5;  // the panel's analog inputs: the sound bands after GM

// The sound bands' words lie 2 bytes apart because a binding is read and written as 16 bits.
constexpr u32 kBindingOf[kRows] = {kSettingExt1Binding, kSettingExt2Binding, kSettingExt3Binding,
                                   kSettingBassBinding, kSettingBassBinding + 2, kSettingBassBinding + 4};
constexpr u32 kSecondOf[kRows] = {kSettingExt1SecondBinding, kSettingExt2SecondBinding,
                                  kSettingExt3SecondBinding, kSettingBassSecondBinding,
                                  kSettingBassSecondBinding + 2, kSettingBassSecondBinding + 4};
constexpr const char* kLabels[kRows] = {"Ext1.........", "Ext2.........", "Ext3.........",
                                        "Sound Bass...", "Sound Medium.", "Sound Treble."};

constexpr u8 kMasterFaderClass = kFaderClass;
static_assert(kKeyClass == 1 && kAnalogClass == 2 && kFlashClass == 3 && kFaderClass == 4);

i16& Row() { return SetupCursor.row; }
i16& Column() { return SetupCursor.column; }
bool InHeader() { return SetupCursor.menuFlag != 0; }
bool SoundRow(i16 row) { return row >= kFirstSoundRow; }
u8 ScreenRowOf(i16 row) { return static_cast<u8>(4 + 4 * row); }
// For rows 3 to 5 only, one byte per band: Treble is Bass + 2. A contact row would give an address
// before the first threshold.
u32 ThresholdOf(i16 row) { return kSettingBassSensibility + static_cast<u32>(row - kFirstSoundRow); }

void ClampExtSound() {
  if (Row() < 0 || Row() >= kRows) {
    Row() = 0;
    Column() = 0;
  }
  // Column 1 must not survive on a contact row: the apply routine would take it for a sensibility
  // and write through ThresholdOf.
  if (!SoundRow(Row()) || Column() < 0 || Column() > 1) Column() = 0;
  if (SetupCursor.menuRow < 0 || SetupCursor.menuRow > 1) SetupCursor.menuRow = 0;
}

void MoveExtSound(i8 rowStep, i8 columnStep) {
  if (InHeader()) {
    if (rowStep > 0) SetupCursor.menuFlag = 0;
    if (columnStep != 0) SetupCursor.menuRow = WrapSetupStep(SetupCursor.menuRow, columnStep, 2);
    return;
  }
  // The row goes first, since the new row decides how many columns there are to wrap over. Going
  // up from Bass in column 1 lands on Ext3, where the clamp puts the column back to 0.
  if (rowStep != 0) Row() = WrapSetupStep(Row(), rowStep, kRows);
  if (columnStep != 0) Column() = WrapSetupStep(Column(), columnStep, SoundRow(Row()) ? 2 : 1);
  ClampExtSound();
}

bool PickExtSound(u8 column, u8 row) {
  if (row == 1) {
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = column <= 10 ? 0 : 1;
    return true;
  }
  if (row < 3 || row > 33) return false;
  SetupCursor.menuFlag = 0;
  // Four screen rows belong to an item, and the last one takes the rest: row 18 gives (18 - 4) / 4
  // = 3, Bass; rows 24 to 33 give Treble.
  Row() = row <= 7 ? 0 : static_cast<i16>(row <= 23 ? (row - 4) / 4 : 5);
  Column() = column > 38 ? 1 : 0;
  ClampExtSound();
  return true;
}

// A learned candidate: the event's code without bit 14, or 0 for none.
u16 Candidate(const Event& e, bool sound) {
  const u16 code = e.code & static_cast<u16>(~0x4000);
  const u8 kind = static_cast<u8>(code >> 8);
  if (kind == kKeyClass || kind == kFlashClass) return code;
  // Analog inputs 5 to 7 are the sound bands themselves, so a band cannot be bound to a sound
  // input.
  if (sound && kind == kAnalogClass && (code & 0xff) <= 4) return code;
  if (sound && kind == kMasterFaderClass) return code;
  return 0;
}

bool IsKeyCandidate(u16 code) {
  const u8 kind = static_cast<u8>(code >> 8);
  return kind == kKeyClass || kind == kFlashClass;
}

// The learning loop: events pass on as usual (the key also does its own work) but for the
// marked ones and the full redraw; the first candidate with a value binds, a fader ends at
// once, after a key the next key event ends it (a press of another key is the second key).
void LearnBinding(u16& binding, u16& second) {
  // Both arguments must come in as 0: binding doubles as the loop's state, 0 while the first
  // control is awaited.
  const bool sound = SoundRow(Row());
  ModalDepth++;
  for (;;) {
    Event e;
    if (!GetEvent(e)) continue;
    const u8 kind = static_cast<u8>(e.code >> 8);
    // Bits 15, 13 and 12 count as marks here, bit 14 does not: 0x4105 is dispatched and becomes
    // 0x0105 in Candidate, while 0x8105 is neither dispatched nor learned.
    if ((kind & 0xB0) == 0 && e.code != kRedrawEvent) DispatchEvent(e);
    const u16 code = Candidate(e, sound);
    if (code == 0) continue;
    if (binding == 0) {
      if (e.value == 0) continue;
      binding = code;
      if (!IsKeyCandidate(code)) break;
      continue;
    }
    if (!IsKeyCandidate(code)) continue;
    // With 0x0105 bound, its release (value 0) ends the loop with no second key; a press of 0x0106
    // before that makes 0x0106 the second.
    if (e.value != 0 && code != binding) second = code;
    break;
  }
  ModalDepth--;
}

u8 Learn() {
  // Kept because dispatched events can move the cursor before the result is stored.
  const i16 row = Row();
  DrawExtSoundScreen();
  DrawListBox(SoundRow(row) ? "-----------------   Waiting key       or Fader     "
                            : "-----------------   Waiting key                    ",
              kBindingColumn, ScreenRowOf(row), 17, 2, 0, nullptr, nullptr);
  RepaintMonitor();
  const HookRoutine mouse = g_ScreenHooks.MouseHook;
  g_ScreenHooks.MouseHook = nullptr;
  u16 binding = 0;
  u16 second = 0;
  LearnBinding(binding, second);
  // What the loop dispatched may have left the screen: then nothing is applied and the
  // hook stays the new screen's.
  if (CurrentScreen() != kExtSoundScreen) return kApplyHandled;
  g_ScreenHooks.MouseHook = mouse;
  Store16(kBindingOf[row], binding);
  // Stored even when 0, so that an old second key does not stay with a new binding.
  Store16(kSecondOf[row], second);
  return kApplyHandled;
}

u8 LearnExtInputBindingRoutine() { return LearnExtInputBinding(); }

constexpr SetupScreenRoutines kExtSoundRoutines =
    SetupRoutines(LearnExtInputBindingRoutine, ClampExtSound, MoveExtSound, PickExtSound, kRows, 2)
        .WithCommandMenu();

void KeyOrMasterName(u16 code, char* out, std::size_t size) {
  if ((code >> 8) == kFlashClass) std::snprintf(out, size, "M%02u", (code & 0xffu) + 1);
  else std::snprintf(out, size, "%s", GetKeyName(static_cast<u8>(code & 0xff)));
}

void DrawTest(i16 row) {
  const u16 binding = Load16(kBindingOf[row]);
  const u32 cell = TextCell(ScreenRowOf(row), kTestColumn);
  FillRows(kS, kAttrPlane, cell, 1, kTestAttr, 2);
  if (binding == 0) return;
  const u8 a = PanelAnalogPosition(static_cast<u8>(kFirstSoundInput + row - kFirstSoundRow));
  const u8 t = Load8(ThresholdOf(row));
  if (IsKeyCandidate(binding)) {
    if (t < a) PutText(kS, cell, "ON");
    return;
  }
  // Above the threshold the input is squeezed into the range from t to 255: t = 51 and a = 128
  // give 51 + 128 * 204 / 255 = 153. A full input gives exactly 255, so the cast to a byte below
  // loses nothing.
  const u32 level = t < a ? t + u32{a} * (255u - t) / 255u : 0;
  char text[8];
  std::snprintf(text, sizeof text, "%u", LevelToPercent(static_cast<u8>(level)));
  if (level != 0) PutText(kS, cell, text);
}

}  // namespace

void FormatExtInputBinding(char* out, std::size_t size, u16 binding, u16 second) {
  char name[24];
  char also[24];
  const u8 kind = static_cast<u8>(binding >> 8);
  if (kind == kKeyClass || kind == kFlashClass) {
    KeyOrMasterName(binding, name, sizeof name);
    // A fader's second code is ignored. 0x0305 with 0x0300 gives M06, the marker and M01.
    if (second != 0) {
      KeyOrMasterName(second, also, sizeof also);
      std::snprintf(out, size, "Key  %s%c%s", name, 31, also);
    } else {
      std::snprintf(out, size, "Key  %s", name);
    }
  } else if (kind == kAnalogClass) {
    std::snprintf(out, size, "Fader %s", GetAnalogName(static_cast<u8>(binding & 0xff)));
  } else if (kind == kMasterFaderClass) {
    std::snprintf(out, size, "Fader M%02u", (binding & 0xffu) + 1);
  } else {
    std::snprintf(out, size, "NONE");
  }
}

u8 LearnExtInputBinding() {
  u32 n = 0;
  const u8 kind = TakeSetupNumber(&n);
  if (kind == 0) return kApplyNothingTyped;
  // The header is tested first because the column keeps its value while the cursor is up there. A
  // number above 1 changes nothing but still counts as handled.
  if (InHeader()) {
    if (kind != 1 && n <= 1) {
      Store8(SetupCursor.menuRow == 0 ? kSettingExtInputsEnabled : kSettingSoundInputEnabled, static_cast<u8>(n));
    }
    return kApplyHandled;
  }
  if (Column() == 1) {
    if (kind == 1 || n > 100) {
      ShowMessage(kMsgPercentRange);
      return kApplyRefused;
    }
    // A high sensibility means a low threshold, so the percentage is turned round before it is
    // stored; the drawing turns it back.
    Store8(ThresholdOf(Row()), PercentToLevel(100 - n));
    return kApplyHandled;
  }
  if (kind == 1) return kApplyHandled;
  if (n == 0) {
    Store16(kBindingOf[Row()], 0);
    Store16(kSecondOf[Row()], 0);
    return kApplyHandled;
  }
  return n == 1 ? Learn() : kApplyHandled;
}

void InitExtSoundScreen(i16 parameter) { InstallSetupScreen(&kExtSoundRoutines, parameter); }

void DrawExtSoundScreen() {
  BeginSetupDraw("Ext & Sound", kMsgValueHint);
  char line[48];
  std::snprintf(line, sizeof line, "%cExt %s", 31, ExtInputsEnabled() != 0 ? "On " : "Off");
  PutText(kS, TextCell(1, 0), line);
  std::snprintf(line, sizeof line, "%cSound %s", 31, SoundInputEnabled() != 0 ? "On " : "Off");
  PutText(kS, TextCell(1, 11), line);
  FillRows(kS, kAttrPlane, TextCell(2, 0), 1, kBandAttr, kTextColumns);
  PutText(kS, TextCell(2, 1), "Item");
  PutText(kS, TextCell(2, kBindingColumn), "Key/Fader");
  PutText(kS, TextCell(2, kSensibilityColumn), "Sensibility");
  PutText(kS, TextCell(2, kTestColumn), "Test");
  for (i16 row = 0; row < kRows; ++row) {
    const u8 r = ScreenRowOf(row);
    PutText(kS, TextCell(r, 1), kLabels[row]);
    FormatExtInputBinding(line, sizeof line, Load16(kBindingOf[row]), Load16(kSecondOf[row]));
    PutText(kS, TextCell(r, kBindingColumn), line);
    if (!SoundRow(row)) continue;
    // Rounds down: a threshold of 51 shows (255 - 51) * 100 / 255 = 80.
    std::snprintf(line, sizeof line, "%u", (255u - Load8(ThresholdOf(row))) * 100u / 255u);
    PutText(kS, TextCell(r, kSensibilityColumn), line);
    DrawTest(row);
  }
  if (InHeader()) {
    DrawSetupChoiceList("-------- 0: OFF  1: ON  ", 8, SetupCursor.menuRow == 0 ? 5 : 18, 1, 3);
  } else if (Column() == 1) {
    DrawNumberEntry(kSensibilityColumn, ScreenRowOf(Row()), 3);
  } else {
    DrawNumberEntry(kBindingColumn, ScreenRowOf(Row()), 2);  // 0 none, 1 learn
  }
}

}  // namespace zn
