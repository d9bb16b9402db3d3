// The playback shapes (screen 29): which playbacks run shapes and in which state, the
// elements (shape layers) of one playback, and Stop, Play and Pause of a playback, of one
// element or of all playbacks; a playback's stored shapes called into the Editor.
#include <algorithm>

#include "core/arena.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "core/ui_calls.h"
#include "engine/crossfaders.h"
#include "engine/editor_buffer.h"
#include "engine/editor_shapes.h"
#include "engine/masters.h"
#include "engine/shapes_runtime.h"
#include "screens/screen_services.h"
#include "screens/shape_rows.h"
#include "ui/command_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Keeps the selection of the screen, which keys and mouse change and drawing reads. A playback is
// mapped by RowsOf to one or two runtime rows, and CombinedOf and ElementOf present these as one
// list with one state. Key moves and clicks first apply a typed action to the old selection
// through EditPlaybackShapes, then move, and Finish clamps the result and posts the redraw. With
// `all` set an action goes to every playback present, with elementMode set to one element,
// otherwise to the selected playback.
struct PlaybackShapesStateRecord {
  i16 playback = 0;  // 0-47 masters, 49 crossfader X, 50 the Editor
  u8 field = 0;      // 0 state, 1 elements
  u8 elementMode = 0;
  i16 element = 0;
  i16 firstElement = 0;
  u8 all = 0;
};
// Survives a reactivation of the screen; a fresh start and ResetPlaybackShapesScreen put it back
// to the first master.
PlaybackShapesStateRecord g_State;

constexpr u8 kScreen = kMainTextScreen;
constexpr i16 kLastMasterPlayback = 47;
// The gap between the last master and crossfader X. Clamp turns it into 47, and the loop over all
// playbacks skips it.
constexpr i16 kNeverSelected = 48;
constexpr i16 kCrossfaderPlayback = 49;
constexpr i16 kEditorPlayback = 50;
// Follows the master rows: 48 masters with two rows each take 0 to 95.
constexpr u8 kCrossfaderRow = 96;
constexpr u32 kFirstRow = 4;
constexpr u32 kElementRows = 30;
constexpr u32 kElementColumn = 33;
constexpr u8 kStateMixed = 4;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kCursorDimAttr = 0xE7;
constexpr u8 kDisabledAttr = 0xC7;
constexpr u8 kGlyphCellAttr = 0x7C;
constexpr u16 kLayerUpdateEvent = 0x0c01;

const char* StateName(u8 state) {
  static constexpr const char* kNames[5] = {"", "Play", "Pause", "Stop", "Mixed"};
  // Index 4 is kStateMixed, which CombinedOf sets when two rows disagree.
  return state < 5 ? kNames[state] : "???";
}

// Tests the number range only. Whether the console has that master is a separate comparison with
// MasterCount().
bool IsMaster(i16 p) { return p >= 0 && p <= kLastMasterPlayback; }

// The rows of a playback: two, or the Editor's one.
struct PlaybackRows {
  u8 count = 0;
  u8 rows[2] = {};
};
// Master 5 has rows 10 and 11, crossfader X rows 96 and 97. A number without a playback, such as
// 48, gives a count of 0, so loops over the rows do nothing.
PlaybackRows RowsOf(i16 p) {
  if (p == kEditorPlayback) return {1, {static_cast<u8>(kEditorShapeRow), 0}};
  if (p == kCrossfaderPlayback) return {2, {kCrossfaderRow, static_cast<u8>(kCrossfaderRow + 1)}};
  if (IsMaster(p)) return {2, {static_cast<u8>(2 * p), static_cast<u8>(2 * p + 1)}};
  return {};
}

u32 RowRecord(u8 row) { return ShapeRowStateOffset(row); }
u32 RowElements(u8 row) {
  // The stored count is limited to the room in the record, so an element index below it stays
  // inside the state array.
  const u32 room = row == kEditorShapeRow ? kShapeStateWorkStates : kPlaybackShapeStates;
  return std::min<u32>(Load16(RowRecord(row) + kShapeStateElementsField), room);
}
u8 RowStateOf(u8 row) { return Load8(RowRecord(row) + kShapeStateRowField); }

struct Combined {
  u8 state = 0;
  bool mixed = false;
  u32 count = 0;
};
Combined CombinedOf(i16 p) {
  const PlaybackRows r = RowsOf(p);
  Combined c;
  if (r.count == 0) return c;
  c.state = RowStateOf(r.rows[0]);
  c.count = RowElements(r.rows[0]);
  c.mixed = Load8(RowRecord(r.rows[0]) + kShapeStateMixedField) != 0;
  if (r.count == 2) {
    const u8 second = r.rows[1];
    const u32 n = RowElements(second);
    c.mixed = c.mixed || Load8(RowRecord(second) + kShapeStateMixedField) != 0;
    // An empty row has no say in the state. Two playing elements in the first row and three paused
    // in the second give Mixed with a count of 5; if the first row is empty, the second decides
    // alone.
    if (c.count == 0) {
      c.state = RowStateOf(second);
    } else if (n != 0 && RowStateOf(second) != c.state) {
      c.state = kStateMixed;
    }
    c.count += n;
  }
  return c;
}

// Element e of a playback counted over both rows: its row and its index there.
struct ElementAt {
  bool found = false;
  u8 row = 0;
  u16 index = 0;
};
ElementAt ElementOf(i16 p, u32 e) {
  const PlaybackRows r = RowsOf(p);
  for (u32 i = 0; i < r.count; ++i) {
    // With 3 and 2 elements in the two rows, element 4 skips the first row and becomes index 1 of
    // the second. A number past the end is returned as not found.
    const u32 n = RowElements(r.rows[i]);
    if (e < n) return {true, r.rows[i], static_cast<u16>(e)};
    e -= n;
  }
  return {};
}

// The shape list a row plays: the Editor's table, a player's out or in cue, a group or
// cue master's object, an effect master's background cue or current step.
LevelListRef RowList(u8 row) {
  // Handled before the arithmetic below, which holds for the rows of masters and crossfaders.
  if (row == kEditorShapeRow) return {kLiveEditorOffset + kBufShapeTable, kEditorShapeTableSize};
  auto cueList = [](u16 word) -> LevelListRef {
    // A word of 0 or one with the mark bit is not used as a cue number and gives an empty list.
    if (word == 0 || (word & kPlayerCueMark) != 0) return {};
    const u32 cue = FindCue(word);
    return cue == 0 ? LevelListRef{} : ListOfHandle(Load32(cue + kCueShapeListField));
  };
  // Even rows are the first of a pair and carry the outgoing cue of a player, odd rows the
  // incoming one.
  const bool second = (row & 1) != 0;
  if (row >= kCrossfaderRow) {
    const u32 player = CrossfaderOffset((row - kCrossfaderRow) / 2);
    return cueList(Load16(player + (second ? kPlayerInCueField : kPlayerOutCueField)));
  }
  const u8 master = static_cast<u8>(row / 2);
  if (master >= MasterCount()) return {};
  const u32 at = MasterOffset(master);
  const u16 number = Load16(at + kMasterNumberField);
  switch (Load8(at + kMasterKindField)) {
    case 2:
    case 4: {
      // A group or a single cue plays in the first row of its master; the second row has no list.
      const u32 group = second ? 0 : FindGroup(number);
      return group == 0 ? LevelListRef{} : ListOfHandle(Load32(group + kGroupShapeListField));
    }
    case 3:
    case 5:
      return second ? LevelListRef{} : cueList(number);
    case kAssignCueListKind: {
      const u32 player = at + kMasterPlayerField;
      return cueList(Load16(player + (second ? kPlayerInCueField : kPlayerOutCueField)));
    }
    case kAssignEffectLevel:
    case kAssignEffectRate:
      return ListOfHandle(EffectRowShapes(master, row));
    default:
      return {};
  }
}

void Clamp() {
  PlaybackShapesStateRecord& s = g_State;
  // The gap is closed first, so that 47 then passes through the master check: with 24 masters it
  // ends at 23.
  if (s.playback == kNeverSelected) s.playback = kLastMasterPlayback;
  if (s.playback > kEditorPlayback) s.playback = kEditorPlayback;
  if (s.playback < 0) s.playback = 0;
  if (IsMaster(s.playback) && s.playback >= MasterCount()) s.playback = static_cast<i16>(MasterCount() - 1);
  s.field = std::min<u8>(s.field, 1);
  // Counted only now, since the number of elements depends on the corrected playback.
  const u32 count = CombinedOf(s.playback).count;
  if (count == 0) {
    s.element = 0;
    // Without elements there is nothing to select, so the cursor returns to the list of playbacks.
    s.elementMode = 0;
  } else {
    s.element = static_cast<i16>(std::clamp<i32>(s.element, 0, static_cast<i32>(count) - 1));
  }
  if (s.firstElement > s.element) s.firstElement = s.element;
  if (s.element >= s.firstElement + static_cast<i16>(kElementRows)) {
    // Scrolls just far enough: element 35 with 30 visible rows makes 6 the first one shown.
    s.firstElement = static_cast<i16>(s.element - kElementRows + 1);
  }
  if (s.firstElement < 0) s.firstElement = 0;
}

void ApplyToRows(i16 p, u32 action) {
  const PlaybackRows r = RowsOf(p);
  for (u32 i = 0; i < r.count; ++i) {
    const u8 row = r.rows[i];
    // Empty rows are passed over, so an action for a playback reaches just the rows that have
    // elements.
    if (RowElements(row) == 0) continue;
    if (action == 0) StopShapeRow(row);
    if (action == 1) PlayShapeRow(row);
    if (action == 2) PauseShapeRow(row);
  }
}

// A player's out and in cues (rows `row` and row + 1) that their rows play.
void CallPlayerCues(u32 player, u8 row) {
  for (const u32 side : {kPlayerOutCueField, kPlayerInCueField}) {
    const u8 r = static_cast<u8>(row + (side == kPlayerInCueField ? 1 : 0));
    const u16 word = Load16(player + side);
    // Skips a side whose row plays nothing, even if a cue is set there, and words that are no cue
    // number.
    if (RowElements(r) == 0 || word == 0 || (word & kPlayerCueMark) != 0) continue;
    if (const u32 cue = FindCue(word)) AddShapeListToEditor(Load32(cue + kCueShapeListField), r, 0);
  }
}

// Call to Editor: the stored shapes the playback plays join the Editor's shapes.
void CallToEditor(i16 p) {
  if (p == kCrossfaderPlayback) return CallPlayerCues(CrossfaderOffset(0), kCrossfaderRow);
  // The Editor does not get here, because EditPlaybackShapes refuses action 3 for it, so p is a
  // master.
  const u8 master = static_cast<u8>(p);
  if (Load8(MasterOffset(master) + kMasterKindField) == kAssignCueListKind) {
    return CallPlayerCues(MasterOffset(master) + kMasterPlayerField, static_cast<u8>(2 * master));
  }
  AddMasterObjectShapes(master);
}

u8 Refuse() {
  ShowMessage(kMsgValueNotAllowed);
  return 2;
}

u8 EditPlaybackShapes() {
  // Returns 0 when nothing was typed, 1 when the input was handled and 2 when it was refused.
  // Callers move the selection only below 2.
  i32 value = -1;
  const u8 code = ReadNumberToken(nullptr, &value);
  // Comes before the checks, so the command is finished for a refused input too.
  FinishCommand();
  if (code == 0) return 0;
  PlaybackShapesStateRecord& s = g_State;
  if (code == 1) return Refuse();
  // Values are in tenths, like the ids of the pop-up items: Pause is 2 on screen and arrives as
  // 20.
  const u32 n = value < 0 ? 0 : static_cast<u32>(value / 10);
  if (s.all != 0) {
    if (n > 2) return Refuse();
    for (i16 p = 0; p <= kEditorPlayback; ++p) {
      // Masters the console does not have are left out; crossfader X and the Editor are included.
      if (p == kNeverSelected || (IsMaster(p) && p >= MasterCount())) continue;
      ApplyToRows(p, n);
    }
    return 1;
  }
  if (s.elementMode != 0) {
    if (n > 2) return Refuse();
    const ElementAt e = ElementOf(s.playback, static_cast<u32>(s.element));
    // An element without a state of its own accepts the action quietly: no message and no change.
    if (!e.found || !HasShapeElementState(e.row, e.index)) return 1;
    if (n == 0) StopShapeRow(e.row, e.index);
    if (n == 1) PlayShapeRow(e.row, e.index);
    if (n == 2) PauseShapeRow(e.row, e.index);
    return 1;
  }
  if (s.field != 0) return Refuse();
  // The Editor has no action 3, as its shapes cannot be called into itself.
  if (n > (s.playback == kEditorPlayback ? 2u : 3u)) return Refuse();
  if (n == 3) {
    CallToEditor(s.playback);
  } else {
    ApplyToRows(s.playback, n);
  }
  return 1;
}

void Finish(u8) {
  FinishCommand();
  Clamp();
  PostEventSet(UpdateQueue, kLayerUpdateEvent, 0);
  PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll);
}

template <typename Move>
void MoveKey(u8 value, Move move) {
  if (!Pressed(value)) return;
  // The typed action belongs to the playback or element under the cursor, so it must run before
  // the move. After a refusal the cursor stays.
  if (EditPlaybackShapes() < 2) move();
  Finish(0);
}

i16 WrapElement(i32 e) {
  // With 5 elements, -1 becomes 4 and 5 becomes 0.
  const i32 count = static_cast<i32>(CombinedOf(g_State.playback).count);
  if (count <= 0) return 0;
  if (e < 0) return static_cast<i16>(count - 1);
  return static_cast<i16>(e >= count ? 0 : e);
}

void UpKey(u8 value) {
  MoveKey(value, [] {
    PlaybackShapesStateRecord& s = g_State;
    if (s.elementMode != 0) {
      s.element = WrapElement(s.element - 1);
      return;
    }
    const i16 p = s.playback;
    // The tops of both blocks lead to the Editor. From there Up goes to crossfader X and then to
    // the bottom of the left block, so the right block is not entered this way.
    if (p == 0 || p == 24) {
      s.playback = kEditorPlayback;
    } else if (p == kEditorPlayback) {
      s.playback = kCrossfaderPlayback;
    } else if (p == kCrossfaderPlayback) {
      s.playback = static_cast<i16>(std::min<i32>(23, MasterCount() - 1));
    } else {
      s.playback = static_cast<i16>(p - 1);
    }
  });
}

void DownKey(u8 value) {
  MoveKey(value, [] {
    PlaybackShapesStateRecord& s = g_State;
    if (s.all != 0) {
      // The command line lies above the list, so the first Down only leaves it and keeps the old
      // selection.
      s.all = 0;
      return;
    }
    if (s.elementMode != 0) {
      s.element = WrapElement(s.element + 1);
      return;
    }
    const i16 p = s.playback;
    const i16 lastLeft = static_cast<i16>(std::min<i32>(23, MasterCount() - 1));
    // The bottom of either block leads to crossfader X. With 30 masters these are 23 and 29, with
    // 10 masters it is 9.
    if (p == lastLeft || p == kLastMasterPlayback || (p >= 24 && p == MasterCount() - 1)) {
      s.playback = kCrossfaderPlayback;
    } else if (p == kCrossfaderPlayback) {
      s.playback = kEditorPlayback;
    } else if (p == kEditorPlayback) {
      s.playback = 0;
    } else {
      s.playback = static_cast<i16>(p + 1);
    }
  });
}

// Left and right wrap between the two fields; a wrap crosses to the other block of masters.
void SideKey(u8 value, bool right) {
  MoveKey(value, [right] {
    PlaybackShapesStateRecord& s = g_State;
    if (s.elementMode != 0) return;
    // With two fields both keys simply swap them; the direction matters for the wrap, which is
    // Right on the elements field or Left on the state field.
    const bool wraps = s.field == (right ? 1 : 0);
    s.field = s.field == 0 ? 1 : 0;
    if (wraps && MasterCount() > 24 && IsMaster(s.playback)) {
      // Keeps the line on screen: 5 becomes 29 and 29 becomes 5. With 30 masters, 10 gives 34,
      // which Clamp reduces to 29.
      s.playback = static_cast<i16>(s.playback >= 24 ? s.playback - 24 : s.playback + 24);
    }
  });
}
void LeftKey(u8 value) { SideKey(value, false); }
void RightKey(u8 value) { SideKey(value, true); }

void EnterKeyOfScreen(u8 value) {
  PlaybackShapesStateRecord& s = g_State;
  // ENTER alone on the elements field goes to the elements.
  if (Pressed(value) && CommandTyped() == 0 && s.all == 0 && s.elementMode == 0 && s.field == 1 &&
      CombinedOf(s.playback).count != 0) {
    s.elementMode = 1;
    return Finish(0);
  }
  if (ScreenEnterKey(value) == 0) return;
  // Finish ignores its argument, so accepted and refused input end with the same clamp and redraw.
  Finish(EditPlaybackShapes());
}

void ExitKey(u8 value) {
  if (!Pressed(value)) return;
  // EXIT goes back one level at a time: from the elements to the playbacks first, and from there
  // off the screen.
  if (g_State.elementMode != 0) {
    g_State.elementMode = 0;
    return Finish(0);
  }
  BackKey(value);
}

void MenuKey(u8 value) {
  // The first press switches the command for all playbacks on or off, a second press opens the
  // main menu.
  if (SecondPress(value)) return SetScreen(kMainMenuScreen, 0);
  MoveKey(value, [] { g_State.all = g_State.all != 0 ? 0 : 1; });
}

void MouseHook() {
  if ((g_Mouse.buttons & 1) == 0) return;
  const u8 applied = EditPlaybackShapes();
  // A refused input or a click on a pop-up item ends here, so the selection under the pop-up does
  // not move.
  if (applied >= 2 || ClickPickList() != 0) return;
  PlaybackShapesStateRecord& s = g_State;
  const u8 row = g_Mouse.row;
  const u8 column = g_Mouse.column;
  if (row == 1) {
    s.all = 1;
  } else if (row >= kFirstRow && row <= 33) {
    s.all = 0;
    if (column > 31) {
      s.elementMode = 1;
      // The clicked line counts from the first visible element: with 6 at the top, row 10 is
      // element 12. A click below the last one is corrected by Clamp in Finish.
      s.element = static_cast<i16>(s.firstElement + row - kFirstRow);
    } else {
      s.elementMode = 0;
      if (row >= 28) {
        s.playback = row <= 29 ? kNeverSelected : row <= 31 ? kCrossfaderPlayback : kEditorPlayback;
        s.field = column > 12 ? 1 : 0;
      } else if (MasterCount() > 24 && column >= 16) {
        // The right block starts with master 24 on row 4, hence the 20.
        s.playback = static_cast<i16>(row + 20);
        s.field = column > 28 ? 1 : 0;
      } else {
        s.playback = static_cast<i16>(row - kFirstRow);
        s.field = column >= 13 ? 1 : 0;
      }
    }
  }
  Finish(applied);
}

// ---- drawing ----

// Where a playback's block starts and its row.
struct Place {
  u32 row;
  u32 column;
};
Place PlaceOf(i16 p) {
  if (p == kCrossfaderPlayback) return {31, 0};
  if (p == kEditorPlayback) return {33, 0};
  // Playback 30 is the seventh line of the right block: row 10, column 16.
  return {kFirstRow + static_cast<u32>(p % 24), p >= 24 ? 16u : 0u};
}

void DrawPlayback(i16 p) {
  const Place at = PlaceOf(p);
  if (p == kCrossfaderPlayback) {
    PutText(kScreen, TextCell(at.row, at.column), "X ");
  } else if (p == kEditorPlayback) {
    PutText(kScreen, TextCell(at.row, at.column), "Ed");
  } else {
    PrintAt(kScreen, TextCell(at.row, at.column), "%02u", static_cast<u32>(p + 1));
  }
  const Combined c = CombinedOf(p);
  if (c.state == 0) FillRows(kScreen, kAttrPlane, TextCell(at.row, at.column + 2), 1, ShapeDimAttr(), 14);
  if (c.count == 0) return;
  PrintAt(kScreen, TextCell(at.row, at.column + 3), "%2u", c.count);
  PutText(kScreen, TextCell(at.row, at.column + 6), StateName(c.state));
  // The marks come from the rows themselves and are separate from the word Mixed, which tells that
  // the two rows differ.
  if (c.mixed) PutText(kScreen, TextCell(at.row, at.column + 11), "??");
  if (c.count > 1) PutText(kScreen, TextCell(at.row, at.column + 14), "+");
}

void DrawElements() {
  const PlaybackShapesStateRecord& s = g_State;
  const u32 count = CombinedOf(s.playback).count;
  if (count == 0) {
    PutText(kScreen, TextCell(5, 35), "No Shapes");
    return;
  }
  for (u32 r = 0; r < kElementRows; ++r) {
    const u32 e = static_cast<u32>(s.firstElement) + r;
    if (e >= count) break;
    const u32 row = kFirstRow + r;
    const ElementAt at = ElementOf(s.playback, e);
    if (s.elementMode != 0 && static_cast<i32>(e) == s.element) {
      FillRows(kScreen, kAttrPlane, TextCell(row, kElementColumn), 1, kCursorAttr, 47);
    }
    u8 first = 0;
    const u32 layer = GetShapeLayer(RowList(at.row), static_cast<i16>(at.index), &first);
    DrawShapeLayerRow(row, kElementColumn, layer, first != 0, e, 0, kLayerRowType);
    // The state byte is read only for an element that has one; otherwise 0 gives an empty name.
    const u8 state = HasShapeElementState(at.row, at.index)
                         ? Load8(RowRecord(at.row) + kShapeStateElementField + at.index)
                         : 0;
    PutText(kScreen, TextCell(row, 66), StateName(state));
  }
}

void DrawPopups() {
  const PlaybackShapesStateRecord& s = g_State;
  // One id per line of the box, in tenths as EditPlaybackShapes expects them; -1 marks the line of
  // dashes.
  static constexpr i16 kIds[5] = {-1, 0, 10, 20, 30};
  const Place at = PlaceOf(s.playback);
  if (s.all != 0) {
    DrawListBox("-------------- 0: Stop ALL   1: Play ALL   2: Pause ALL ", 0, 1, 14, 4, 8, nullptr, kIds);
    return;
  }
  if (s.elementMode != 0) {
    const ElementAt e = ElementOf(s.playback, static_cast<u32>(s.element));
    const bool none = !e.found || !HasShapeElementState(e.row, e.index);
    // Pairs of item and attribute, ended by 0xFF.
    static constexpr u8 kGrey[7] = {1, kDisabledAttr, 2, kDisabledAttr, 3, kDisabledAttr, 0xFF};
    DrawListBox("---------- 0: Stop   1: Play   2: Pause ", 66,
                static_cast<u8>(kFirstRow + s.element - s.firstElement), 10, 4, 5, none ? kGrey : nullptr, kIds);
    return;
  }
  if (s.field == 1) {
    // The elements field has no actions, so its "+" cell is highlighted and no box opens.
    SetTextAttr(kScreen, TextCell(at.row, at.column + 14), 0x60);
    return;
  }
  // Nine bytes are exactly enough: three pairs for an empty playback, one for the Editor and the
  // end mark.
  u8 grey[9] = {};
  u32 n = 0;
  if (CombinedOf(s.playback).count == 0) {
    for (u8 item = 1; item <= 3; ++item) {
      grey[n++] = item;
      grey[n++] = kDisabledAttr;
    }
  }
  if (s.playback == kEditorPlayback) {
    // Item 5 is Call to Editor, because the second line of dashes takes place 4.
    grey[n++] = 5;
    grey[n++] = kDisabledAttr;
  }
  grey[n] = 0xFF;
  static constexpr i16 kFieldIds[6] = {-1, 0, 10, 20, -1, 30};
  DrawListBox("------------------- 0: Stop            1: Play            2: Pause          "
              "------------------- 3: Call to Editor ",
              static_cast<u8>(at.column + 6), static_cast<u8>(at.row), 19, 6, 5, grey, kFieldIds);
}

}  // namespace

void InitPlaybackShapesScreen(i16 parameter) {
  KeyHandlerTable[kKeyUp] = UpKey;
  KeyHandlerTable[kKeyDown] = DownKey;
  KeyHandlerTable[kKeyLeft] = LeftKey;
  KeyHandlerTable[kKeyRight] = RightKey;
  KeyHandlerTable[kKeyEnter] = EnterKeyOfScreen;
  KeyHandlerTable[kKeyExit] = ExitKey;
  KeyHandlerTable[kKeyMenu] = MenuKey;
  g_ScreenHooks.MouseHook = MouseHook;
  // Coming back to the screen keeps the selection; a new start begins at the first master.
  if (parameter != kReactivateScreen) g_State = PlaybackShapesStateRecord{};
}

void DrawPlaybackShapesScreen() {
  // Element counts can change between two key presses, so the selection is fitted again before
  // anything uses it.
  Clamp();
  ClearPickList();
  const u8 band = BandAttr();
  DrawScreenTitle("Playback Shapes", MessageText(kMsgChooseHint), band);
  static constexpr u8 kCommandAttr[3] = {0xFC, 0x8C, 0x0C};
  PutText(kScreen, TextCell(1, 0), "\x1f" "Command");
  SetTextAttr(kScreen, TextCell(1, 0), kCommandAttr[std::min<u8>(ColourScheme(), 2)]);
  FillRows(kScreen, kAttrPlane, TextCell(2, 0), 1, band, 31);
  PutText(kScreen, TextCell(2, 0), "Playbacks");
  PutText(kScreen, TextCell(2, 33), "Shapes");
  FillRows(kScreen, kAttrPlane, TextCell(3, 0), 1, 0x7F, kTextColumns);
  PutText(kScreen, TextCell(3, 0), "PB Nm \x1f" "Ctrl   + PB Nm \x1f" "Ctrl   +");
  PutText(kScreen, TextCell(3, 33), "SS Palette      Type   Effect Nm \x1f" "Ctrl");
  // These cells hold the arrow glyphs of the headings: the first string has them at offsets 6 and
  // 22, and the one at column 33 has its own at offset 33.
  for (const u32 cell : {6u, 22u, 66u}) SetTextAttr(kScreen, TextCell(3, cell), kGlyphCellAttr);
  const i16 masters = static_cast<i16>(std::min<u32>(MasterCount(), kLastMasterPlayback + 1));
  for (i16 p = 0; p < masters; ++p) DrawPlayback(p);
  DrawPlayback(kCrossfaderPlayback);
  DrawPlayback(kEditorPlayback);
  DrawElements();
  const PlaybackShapesStateRecord& s = g_State;
  if (s.all == 0) {
    const Place at = PlaceOf(s.playback);
    const bool dim = CombinedOf(s.playback).state == 0;
    // Comes after DrawPlayback, which colours the same 14 cells of an idle playback and would wipe
    // out the cursor bar.
    FillRows(kScreen, kAttrPlane, TextCell(at.row, at.column + 2), 1, dim ? kCursorDimAttr : kCursorAttr, 14);
  }
  DrawPopups();
}

void ResetPlaybackShapesScreen() { g_State = PlaybackShapesStateRecord{}; }

}  // namespace zn
