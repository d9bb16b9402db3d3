// Screen 3: what one master plays, its assignment and level in the title rows and below
// the contents of its object (the levels of a channel, group or cue through the contents
// view, the steps of an effect, or the playback panel of a cue list). The arrows step
// through the contents and on from master to master.
#include "core/cues.h"
#include "core/effects.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "engine/playback_progress.h"
#include "screens/contents_screens.h"
#include "screens/contents_view.h"
#include "screens/list_frame.h"
#include "screens/object_rows.h"
#include "screens/output_panels.h"
#include "screens/screen_services.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Shows one master record without changing it. ListCursor.top holds the index of the master, which
// ShownMaster brings into range before use. DrawMasterContentsScreen branches on the kind byte of
// the record: channels, groups and cues are expanded into a scratch image for the contents view,
// while effects, cue lists and LEVEL/RATE masters have their own layouts. The arrow handlers
// scroll the contents first and change the master when there is nothing more to scroll.
constexpr u8 kScreen = kMainTextScreen;
constexpr u8 kAttrWaiting = 0x2C;
constexpr u8 kAttrActive = 0x2E;
constexpr u8 kAttrIdle = 0x2F;
constexpr u8 kCatchForeground = 0x0C;

u32 ShownMaster() {
  const u32 count = MasterCount();
  // The corrected index is written back, so StepMaster starts from the master actually shown. The
  // sign is tested before the cast, which would make a negative index huge.
  if (ListCursor.top < 0 || static_cast<u32>(ListCursor.top) >= count) ListCursor.top = 0;
  return static_cast<u32>(ListCursor.top);
}

// Wraps at both ends: with 24 masters, a step down from index 23 gives 0 and a step up from 0
// gives 23. One comparison per end is enough because the callers move by one.
void StepMaster(i32 step) {
  const i32 count = MasterCount();
  i32 m = ListCursor.top + step;
  if (m < 0) m = count - 1;
  if (m >= count) m = 0;
  ListCursor.top = static_cast<i16>(m);
  ListCursor.cursor = 1;
}

bool Unassigned() { return Load8(MasterOffset(ShownMaster()) + kMasterKindField) == kAssignNone; }

void MasterUpKey(u8 value) {
  if (!Pressed(value)) return;
  // An unassigned master has no contents, so the test comes first and the scroll call is skipped.
  // Otherwise a nonzero result from the scroll moves on to the next master in that direction.
  if (Unassigned() || ScrollContentsUp() != 0) StepMaster(-1);
  PostListRedraw();
}

void MasterDownKey(u8 value) {
  if (!Pressed(value)) return;
  if (Unassigned() || ScrollContentsDown() != 0) StepMaster(1);
  PostListRedraw();
}

void PutAt(u32 row, u32 column, const char* text, u32 width) {
  PutTextField(kScreen, TextCell(row, column), text, width);
}
void PutTenthsAt(u32 row, u32 column, u16 tenths, u32 width, bool pad = false) {
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, pad);
  PutAt(row, column, text, width);
}
void PutTimeAt(u32 row, u32 column, u16 tenths, u32 width) {
  char text[kFieldTextSize] = {};
  FormatTime(text, sizeof text, tenths, false);
  PutAt(row, column, text, width);
}

// The value at row 1 column 0 (a level in two cells or a rate in four) and the take-over
// mark behind it while the fader must be caught.
void PutValue(u32 record, bool rate, u8 value) {
  char text[kFieldTextSize];
  if (rate) {
    FormatRate(text, sizeof text, value);
  } else {
    FormatLevel(text, sizeof text, value);
  }
  // A level takes columns 0 and 1 and a rate 0 to 2, so the take-over mark follows directly at
  // column 2 or 3.
  PutAt(1, 0, text, rate ? 3 : 2);
  if (Load8(record + kMasterTakeoverField) == kTakeoverInControl) return;
  const u32 cell = TextCell(1, rate ? 3 : 2);
  SetTextChar(kScreen, cell, '<');
  // The background half of the body attribute is kept and only the foreground replaced: 0x2F would
  // become 0x2C.
  SetTextAttr(kScreen, cell, static_cast<u8>((BodyAttr() & 0xF0) | kCatchForeground));
}

bool IsActive(u32 m, u8 kind) {
  const u32 record = MasterOffset(m);
  if (IsContentKind(kind)) return Load8(record + kMasterEffectiveField) > 0;
  if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    // Level and run state must both say so: a running effect at level 0 counts as idle, for the
    // rate kind too.
    return Load8(record + kMasterLevelField) > 0 && Load8(record + kEffectRunStateField) != kEffectStopped;
  }
  if (kind == kAssignCueListKind) {
    const u32 player = record + kMasterPlayerField;
    // A cue list is active beyond the loaded state, and also while an outgoing cue is still set.
    return Load8(player + kPlayerStateField) > kPlayerLoaded || Load16(player + kPlayerOutCueField) != 0;
  }
  return false;
}

// Kinds 1 to 7: the object's levels through the contents view.
void DrawLevels(u32 record, u8 kind) {
  ScratchLevelImage image;
  // Without a scratch image the levels are left out and the title rows remain.
  if (!image) return;
  const u16 number = Load16(record + kMasterNumberField);
  if (kind == kAssignChannel) {
    const u32 channel = number / 10u;
    // The number is in tenths, so 120 is channel 12 at cell 11. The test also keeps channel 0 out,
    // whose cell index would wrap below zero.
    if (channel >= 1 && channel <= ChannelCount()) {
      Store16(CellAt(image.offset(), channel - 1) + kCellValueField, 255);
      Store16(CellAt(image.offset(), channel - 1) + kCellFlagsField, 1);
    }
  } else if (IsGroupKind(kind)) {
    const u32 group = FindGroup(number);
    // A master can still name an object that is no longer stored. The early return leaves the area
    // below empty, here and for cues.
    if (group == 0) return;
    ExpandGroup(group, image.offset());
  } else {
    const u32 cue = FindCue(number);
    if (cue == 0) return;
    ExpandCue(cue, image.offset());
  }
  DrawContentsView(image.offset());
}

// Returns a blank for the other kinds, so the heading keeps its width and the columns behind it
// stay in line.
char KindMark(u8 kind) {
  if (IsAbsoluteKind(kind)) return '\x06';
  if (IsInhibitKind(kind)) return '\x07';
  return ' ';
}

void DrawGroupMaster(u32 record, u8 kind) {
  // The heading starts at column 5 and its gaps match the fixed columns used below: "Text" is at
  // offset 7, which is column 12, where the text is drawn. Moving one means moving the other.
  char head[96];
  FormatConsole(head, sizeof head,
                "Group%c Text                       T\x02   T\x04        T\x01                  cf\x1D",
                KindMark(kind));
  PutText(kScreen, TextCell(0, 5), head);
  const u16 number = Load16(record + kMasterNumberField);
  // The number is drawn before the lookup, so it stays visible when the group does not exist.
  PutTenthsAt(1, 5, number, 6);
  const u32 group = FindGroup(number);
  if (group == 0) return;
  DrawObjectText(1, 12, group + kGroupTextField, kGroupTextSize);
  DrawTimeOrDefault(1, 39, Load16(group + kGroupInTimeField), kDefaultInTimeOffset);
  DrawTimeOrDefault(1, 44, Load16(group + kGroupWaitField), kDefaultWaitTimeOffset);
  DrawTimeOrDefault(1, 54, Load16(group + kGroupOutTimeField), kDefaultOutTimeOffset);
  DrawGroupMarks(1, 74, group);
}

void DrawCueMaster(u32 record, u8 kind) {
  char head[96];
  FormatConsole(head, sizeof head,
                "Cue%c   Text                  T\x09   T\x02   T\x04   T\x08   T\x01                  cf\x1D",
                KindMark(kind));
  PutText(kScreen, TextCell(0, 5), head);
  const u16 number = Load16(record + kMasterNumberField);
  PutTenthsAt(1, 5, number, 6);
  const u32 cue = FindCue(number);
  if (cue == 0) return;
  DrawObjectText(1, 12, cue + kCueTextField, kCueTextSize);
  // Delays have no default to fall back on, so 0 leaves the column blank, unlike the in, wait and
  // out times.
  if (const u16 d = Load16(cue + kCueInDelayField); d != 0) PutTimeAt(1, 34, d, 4);
  DrawTimeOrDefault(1, 39, Load16(cue + kCueInTimeField), kDefaultInTimeOffset);
  DrawTimeOrDefault(1, 44, Load16(cue + kCueWaitField), kDefaultWaitTimeOffset);
  if (const u16 d = Load16(cue + kCueOutDelayField); d != 0) PutTimeAt(1, 49, d, 4);
  DrawTimeOrDefault(1, 54, Load16(cue + kCueOutTimeField), kDefaultOutTimeOffset);
  DrawCueMarks(1, 74, cue);
}

void DrawEffectMaster(u32 record, u8 kind) {
  PutText(kScreen, TextCell(0, 5),
          kind == kAssignEffectRate
              ? "     Effect\x0B of       Text         T\x03  StepT Dir Attributes Cue  EffecT Laps"
              : "     Effect\x0A of       Text         T\x03  StepT Dir Attributes Cue  EffecT Laps");
  // Effect masters keep their number in a field of their own, apart from the one read for groups
  // and cues.
  const u16 number = Load16(record + kMasterEffectNumberField);
  PutTenthsAt(1, 8, number, 6);
  const u32 effect = FindEffectRecord(number);
  if (effect == 0) return;
  static constexpr EffectRowColumns kColumns = {16, 25, 38, 42, 48, 52, 55, 63, 68};
  DrawEffectFields(1, effect, kColumns);
  const u8 laps = Load8(record + kEffectLapsField);
  if (laps != 0) PrintAt(kScreen, TextCell(1, 75), "%u", static_cast<u32>(laps));
  const bool running = Load8(record + kEffectRunStateField) != kEffectStopped;
  // A stopped effect passes -1, which matches no step index, whatever the record still holds.
  DrawEffectSteps(number, running ? Load16(record + kEffectStepIndexField) : -1);
}

void DrawCueListMaster(u32 m, u32 record) {
  // The player is a part of the master's record, so its fields are read relative to it.
  const u32 player = record + kMasterPlayerField;
  PutText(kScreen, TextCell(0, 5), "        Cues:");
  PutTenthsAt(0, 16, Load16(player + kPlayerFirstCueField), 4, true);
  PutText(kScreen, TextCell(0, 20), "-");
  PutTenthsAt(0, 21, Load16(player + kPlayerLastCueField), 6);
  char text[kFieldTextSize];
  // A cue list shows the progress of its incoming fade where the other kinds show a level or rate.
  FormatLevel(text, sizeof text, GetCrossfadeProgress(player, kCrossfadeIn));
  PutAt(1, 0, text, 2);
  SetTextChar(kScreen, TextCell(1, 2), Load8(player + kPlayerBackFlagField) == 0 ? 0x1E : 0x1F);
  DrawPlaybackPanel(kScreen, player, 2 + m, 2, 34);
}

void DrawScalerMaster(u32 record, u8 kind) {
  const bool rate = kind == kAssignRateMaster;
  PutText(kScreen, TextCell(0, 5), rate ? "Rate" : "Level");
  // Four bytes in a row: the crossfader bits, the first and last master of the range, and the
  // current value. Bits of 3 print both X and Y.
  const u32 bytes = record + kMasterAssignBytesField;
  PutValue(record, rate, Load8(bytes + 3));
  const u8 bits = Load8(bytes);
  if ((bits & 1) != 0) SetTextChar(kScreen, TextCell(1, 5), 'X');
  if ((bits & 2) != 0) SetTextChar(kScreen, TextCell(1, 6), 'Y');
  // A first master of 0 means there is no range to show. The remainder by 100 holds each number to
  // its two digits.
  if (Load8(bytes + 1) != 0) {
    PrintAt(kScreen, TextCell(1, 8), "%02u-%02u", Load8(bytes + 1) % 100u, Load8(bytes + 2) % 100u);
  }
}

}  // namespace

void InitMasterContentsScreen(i16 parameter) {
  InstallContentsKeys(MasterUpKey, MasterDownKey);
  // The keys must be installed on a return to the screen as well, but master and scroll position
  // are then kept.
  if (parameter == kReactivateScreen) return;
  // The index is taken unchecked here; ShownMaster corrects it at the first use.
  ListCursor.top = parameter;
  ListCursor.cursor = 1;
  Contents.mode = 0;
  ResetContentsWindows();
}

u8 ContentsMasterHoldsLook() {
  const u8 kind = Load8(MasterOffset(ShownMaster()) + kMasterKindField);
  // Channels do not count, although they share the contents view with groups and cues.
  return IsGroupKind(kind) || IsCueKind(kind) ? 1 : 0;
}

void DrawMasterContentsScreen() {
  DrawScreenTitle("", MessageText(kMsgPagesBottom), kAttrIdle);
  const u32 m = ShownMaster();
  const u32 record = MasterOffset(m);
  const u8 kind = Load8(record + kMasterKindField);
  PrintAt(kScreen, TextCell(0, 0), "M%02u", (m + 1) % 100u);
  // A waiting page load outranks activity, so a master that is playing still shows the waiting
  // colour.
  const u8 state = Load8(record + kMasterPageLoadField) != 0 ? kAttrWaiting
                   : IsActive(m, kind)                       ? kAttrActive
                                                             : kAttrIdle;
  FillRows(kScreen, kAttrPlane, TextCell(0, 0), 1, state, 3);
  if (kind == kAssignChannel) {
    PutText(kScreen, TextCell(0, 5), "Chan                              T\x03");
    PutValue(record, false, Load8(record + kMasterEffectiveField));
    // Dividing and multiplying again drops a fraction: 125 is shown as channel 12, the one
    // DrawLevels marks.
    PutTenthsAt(1, 5, static_cast<u16>(Load16(record + kMasterNumberField) / 10u * 10u), 6);
    PutTimeAt(1, 39, Load16(kGroupSettingOffset), 4);
    DrawLevels(record, kind);
  } else if (IsGroupKind(kind)) {
    PutValue(record, false, Load8(record + kMasterEffectiveField));
    DrawGroupMaster(record, kind);
    DrawLevels(record, kind);
  } else if (IsCueKind(kind)) {
    PutValue(record, false, Load8(record + kMasterEffectiveField));
    DrawCueMaster(record, kind);
    DrawLevels(record, kind);
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    const bool rate = kind == kAssignEffectRate;
    // The rate kind shows its rate in the wider field, the other effect kind its level.
    PutValue(record, rate, rate ? Load8(record + kMasterRateField) : Load8(record + kMasterLevelField));
    DrawEffectMaster(record, kind);
  } else if (kind == kAssignCueListKind) {
    DrawCueListMaster(m, record);
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    DrawScalerMaster(record, kind);
  }
}

}  // namespace zn
