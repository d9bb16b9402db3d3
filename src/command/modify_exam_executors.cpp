// MODIFY: a group or cue master's object into the Editor and back (what is seen at the
// master's level stored at full, the palettes it refers to kept or updated), the MODIFY
// screens, the palettes of a family and the cue on a crossfader. EXAM: the contents of a
// master, and EXAM MODIFY, which turns what a view shows into its MODIFY command.
#include <cstdio>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executor_helpers.h"
#include "command/executors.h"
#include "command/parser.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/playback_progress.h"
#include "screens/cue_list_screen.h"
#include "screens/list_frame.h"
#include "screens/screen_services.h"
#include "ui/beeper.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

constexpr u8 kObjectKindCueCall = 3;
constexpr u8 kObjectKindGroupCall = 4;
constexpr u8 kPartTemplateMask = 0x7F;
// Compared with <=, so MODIFY on a master swaps this screen and those numbered below it for the
// object's list window; higher screens stay open.
constexpr u8 kOutputScreenLast = kPartsBaseScreen;
constexpr u32 kChangedPaletteRoom = 100;
// The flag word of a cell whose value field holds a palette id in place of a level.
constexpr u16 kPaletteRefFlags = 0x8001;
// Added to a palette id it gives a flag word that names the palette a changed cell came from,
// while the value field stays free for the new level. These marks live only between
// ResolveModifiedPaletteRefs and the two functions that clear them.
constexpr u16 kChangedMarkBase = 0x8800;
constexpr u16 kPlainFlags = 1;
constexpr u8 kFirstCrossfaderRow = 96;

// The mark of a cell changed away from the palette's level.
u16 ChangedMark(u16 palette) { return static_cast<u16>(palette + kChangedMarkBase); }

u32 Cell(u32 image, u32 index) { return CellAt(image + kImageCellsField, index); }
u16 CellFlags(u32 image, u32 index) { return Load16(Cell(image, index) + kCellFlagsField); }
void SetCell(u32 image, u32 index, u16 value, u16 flags) {
  Store16(Cell(image, index) + kCellValueField, value);
  Store16(Cell(image, index) + kCellFlagsField, flags);
}
// Set and holding a level of its own. Cells that refer to a palette are excluded, so comparing and
// scaling levels never touches a palette id by mistake.
bool PlainSetCell(u16 flags) { return (flags & kCellSetMask) != 0 && (flags & kCellPaletteRef) == 0; }

// Attribute cells follow the channel cells in the image, so this is how many of them still fit
// behind the channels.
u32 AttributeCellLimit() { return kLevelImageCells - ChannelCount(); }

// Visits the lists of every part of a cue part table: fn(channels, attributes).
template <class Visit>
void ForEachPartLists(BlockHandle parts, Visit visit) {
  if (parts == 0) return;
  const LevelListRef table = ListOfHandle(parts);
  // The walk ends at the end mark or at the last whole entry, so a table without a mark is not
  // read past its size.
  for (u32 at = 0; at + kCuePartSize <= table.bytes; at += kCuePartSize) {
    const u32 entry = table.offset + at;
    if (Load16(entry) == kCuePartEnd) return;
    visit(Load32(entry + kCuePartChannelListField), Load32(entry + kCuePartAttributeListField));
  }
}

// Every palette reference of an object's lists: fn(cell, palette, attribute index or -1).
template <class Visit>
void ForEachPaletteRef(BlockHandle channels, BlockHandle attributes, BlockHandle parts,
                       Visit visit) {
  // Channel cells count from 0 and attribute cells from base, so attribute 5 behind 100 channels
  // is reported as cell 105 with index 5.
  const u32 base = ChannelCount();
  auto walk = [&](BlockHandle ch, BlockHandle attr) {
    if (ch != 0) {
      ForEachListCell(ListOfHandle(ch), true, base, [&](u32 cell, u16 value, bool palette) {
        if (palette) visit(cell, value, -1);
      });
    }
    if (attr != 0) {
      ForEachListCell(ListOfHandle(attr), false, AttributeCellLimit(),
                      [&](u32 index, u16 value, bool palette) {
                        if (palette) visit(base + index, value, static_cast<i32>(index));
                      });
    }
  };
  walk(channels, attributes);
  ForEachPartLists(parts, walk);
}

void FormatPaletteNumber(char (&out)[16], u16 palette) {
  // The number part of the id counts in tenths: 25 is shown as 2.5 and 30 as 3.0.
  const u16 tenths = palette & kPaletteNumberMask;
  std::snprintf(out, sizeof out, "%u.%u", tenths / 10u, tenths % 10u);
}

// The question of one changed palette; whether REC answered it.
bool AskKeepPalette(u16 palette) {
  char number[16];
  FormatPaletteNumber(number, palette);
  const char* values[2] = {PaletteFamilyWord(palette), number};
  char line[kMessageLineSize + 1];
  FillMessageText(line, sizeof line, kMsgPaletteChanged, values, 2);
  // Any key but REC counts as a no, and the caller then turns the references into levels.
  return AskPaletteQuestion(line) == kKeyRec;
}

i16 CallTime() { return CommandTimeOr(static_cast<i16>(EditorTime())); }

void RedrawEverything() { PostEventOr(RedrawQueue, kRedrawEvent, kRedrawAll); }

// MODIFY M n on a group or cue master.
void ModifyLookMaster(u8 master, i16 next) {
  const u32 record = MasterOffset(master);
  const bool group = IsGroupKind(Load8(record + kMasterKindField));
  const u16 number = Load16(record + kMasterNumberField);
  const i16 token = group ? kTokenGroup : kTokenCue;
  if (IsEditorEmpty()) {
    // Start and end hold the same number, which is how ExamModify recognises that a viewed object
    // is already the one being edited.
    UpdateTarget = {static_cast<u16>(token), number, number};
    SetKeyLed(kUpdateTargetLed, kLedOn);
    SetCommandObjectKind(group ? kObjectKindGroupCall : kObjectKindCueCall);
    const ObjectLists lists = ListsOfObject(group, number);
    CallObjectContents(lists.channels, lists.attributes, group ? 0 : lists.shapes, lists.parts,
                       CallTime());
    if (!group) SetPartMode(Load8(FindCue(number) + kCueTimingField) & kPartTemplateMask);
    if (Load8(record + kMasterEffectiveField) == kFullPlaybackLevel) CompleteLastFades();
    CompleteCommand(next, kDonePlus);
    if (CurrentScreen() <= kOutputScreenLast) {
      OpenObjectListWindow(token, number, false);
      RedrawEverything();
    }
    return;
  }
  const u32 image = BuildEditorLevelImage(group ? kRecordGroup : kRecordModify, 0);
  const ObjectLists lists = ListsOfObject(group, number);
  // Palettes come before scaling. The image still holds levels as the operator sees them, and
  // those must be compared with the palette. With the master at 128, an untouched 200 equals the
  // palette's 200 and stays a reference; scaled first it would be 255 and count as a change. An
  // updated palette also receives the unscaled level.
  ResolveModifiedPaletteRefs(image, lists.channels, lists.attributes, lists.parts);
  // The questions let other events run: the master is read again behind them.
  const u8 level = Load8(MasterOffset(master) + kMasterLevelField);
  // At 0 there is no factor to undo, at 1 any level above 0 would jump to 255, and at 254 or 255
  // the correction is next to nothing, so those four leave the image as it is.
  if (level >= 2 && level <= 253) ScaleImageLevels(image, level);
  // Each master takes two rows, so index 5 is row 10. ModifyCrossfaderCue counts its rows from
  // kFirstCrossfaderRow in the same way.
  const u32 row = 2u * master;
  const bool ok = group ? ModifyGroup(number, row, image) : ModifyCue(number, row, image);
  if (!ok) StartBeeps(1);
  ClearEditor(0);
  CompleteCommand(next, kCommandDone);
}

// The master's kind decides what MODIFY means: groups and cues go through the Editor, effect
// masters open the steps of their effect, cue list masters open their list, and other kinds are
// refused. The MASTER word and its number fill two tokens, hence at + 2.
void ModifyMaster(i16 at) {
  const MasterWord w = ReadMasterWord(at);
  if (w.state == MasterWord::kTyping) return WaitForMoreTokens();
  if (w.state == MasterWord::kRefused) return;
  const u32 record = MasterOffset(w.master);
  const u8 kind = Load8(record + kMasterKindField);
  const i16 next = static_cast<i16>(at + 2);
  if (IsGroupKind(kind) || IsCueKind(kind)) {
    // A master can outlive its object only in a damaged show: there is nothing to edit.
    const u16 number = Load16(record + kMasterNumberField);
    if ((IsGroupKind(kind) ? FindGroup(number) : FindCue(number)) == 0) {
      return ReportCommandError(at, kMsgMasterContents);
    }
    return ModifyLookMaster(w.master, next);
  }
  if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    SetScreen(kEffectStepsScreen, static_cast<i16>(Load16(record + kMasterEffectNumberField)));
    return CompleteCommand(next, kCommandDone);
  }
  if (kind == kAssignCueListKind) {
    // The cue list screen opens on the master's own list (its player's range).
    OpenCueListOfMaster(static_cast<u8>(w.master));
    return CompleteCommand(next, kCommandDone);
  }
  ReportCommandError(at, kMsgMasterContents);
}

// The token must lie between kTokenPosPalette and kTokenXtraPalette, which ExecModifyCommand
// checks first. The table is indexed by the distance from the first token, so it has to keep the
// order of the tokens. Number 0 in the id leaves only the family.
u16 FamilyOfPaletteToken(i16 token) {
  static constexpr u16 kFamilies[6] = {kPaletteFamilyPos, kPaletteFamilyDim, kPaletteFamilyCol,
                                       kPaletteFamilyGob, kPaletteFamilyBeam, kPaletteFamilyXtra};
  return MakePaletteId(kFamilies[token - kTokenPosPalette], 0);
}

void ModifyPaletteFamily(i16 at) {
  const u16 family = FamilyOfPaletteToken(CommandWordAt(at));
  if (AskUpdatePalettes(family) == 0) {
    const char* values[1] = {PaletteFamilyWord(family)};
    char line[kMessageLineSize + 1];
    FillMessageText(line, sizeof line, kMsgNoPaletteToUpdate, values, 1);
    ShowErrorLine(line);
    StartBeeps(3);
  }
  CompleteCommand(static_cast<i16>(at + 1), kCommandDone);
}

// MODIFY MODIFY: the Editor into the cue a crossfader shows (live: its current cue while
// nothing has faded it out; Blind: its next cue while its crossfade has not started).
void ModifyCrossfaderCue(i16 at) {
  const bool blind = IsBlind();
  // The first crossfader that qualifies takes the Editor's contents and ends the command; later
  // ones are not looked at. One without a cue, with a marked cue number, with a cue that does not
  // exist or with a fade under way is passed over.
  for (u8 x = 0; x < kCrossfaderCount; ++x) {
    const u32 player = CrossfaderOffset(x);
    const u16 cue = GetCrossfaderCue(x, blind ? kCrossfadeIn : kCrossfadeOut);
    if (cue == 0 || (cue & kPlayerCueMark) != 0 || !CueExists(cue)) continue;
    const u8 progress = GetCrossfadeProgress(player, blind ? kCrossfadeIn : kCrossfadeOut);
    if (progress != 0) continue;
    const u32 image = BuildEditorLevelImage(kRecordModify, 0);
    const ObjectLists lists = ListsOfObject(false, cue);
    ResolveModifiedPaletteRefs(image, lists.channels, lists.attributes, lists.parts);
    // The pair of rows holds the live cue first and the Blind one second: crossfader index 2 in
    // Blind gives 96 + 4 + 1 = 101.
    const u32 row = kFirstCrossfaderRow + 2u * x + (blind ? 1u : 0u);
    if (!ModifyCue(cue, row, image)) StartBeeps(1);
    ClearEditor(1);
    return CompleteCommand(static_cast<i16>(at + 1), kCommandDone);
  }
  // No crossfader qualified: the Editor keeps its contents and the word is handled like any other
  // trailing one.
  ExecTrailingMacro(at);
}

// ---- EXAM ----

// The contents view that EXAM MODIFY left, for ExamReset.
struct ExamViewRecord {
  u8 screen = 0;
  i16 cursor = 0;
};
ExamViewRecord ExamView;

// The object a contents view shows: its token and number (0 none).
struct ViewObject {
  i16 token = 0;
  u16 number = 0;
};

// Turns a row of the table into the object's number. A negative index, the end mark or an index
// past the count gives 0, which ExamModify refuses.
u16 NumberAtIndex(u32 table, i16 index) {
  const u16 size = TableRecordSize(table);
  if (index < 0 || size == 0) return 0;
  const u32 record = TableBlock(table) + static_cast<u32>(index) * size;
  if (IsEndMark(record) || static_cast<u32>(index) >= TableCount(table)) return 0;
  return RecordKey(record);
}

// What the screen parameter means depends on the view: a master index, a palette id, or an index
// into the cue or group table. A token or number of 0 in the result tells ExamModify that there is
// nothing to modify.
ViewObject ObjectOfView(u8 screen, i16 parameter) {
  ViewObject v;
  switch (screen) {
    case kMasterContentsScreen: {
      if (parameter < 0 || parameter >= MasterCount()) return v;
      const u32 record = MasterOffset(static_cast<u32>(parameter));
      const u8 kind = Load8(record + kMasterKindField);
      if (!IsGroupKind(kind) && !IsCueKind(kind)) return v;
      v.token = IsGroupKind(kind) ? kTokenGroup : kTokenCue;
      v.number = Load16(record + kMasterNumberField);
      return v;
    }
    case kPaletteContentsViewScreen: {
      // The palette view is opened on its PaletteId.
      const u16 id = static_cast<u16>(parameter);
      // Indexed by the family bits of the id. The two zero entries belong to no palette word and
      // make ExamModify refuse the view.
      static constexpr i16 kTokens[8] = {0, kTokenGobPalette, kTokenColPalette, 0,
                                         kTokenPosPalette, kTokenXtraPalette, kTokenBeamPalette,
                                         kTokenDimPalette};
      v.token = kTokens[(id & kPaletteFamilyMask) >> kPaletteFamilyShift];
      v.number = id & kPaletteNumberMask;
      return v;
    }
    case kCueContentsViewScreen:
      v.token = kTokenCue;
      v.number = NumberAtIndex(kCueTableOffset, parameter);
      return v;
    case kGroupContentsViewScreen:
      v.token = kTokenGroup;
      v.number = NumberAtIndex(kGroupTableOffset, parameter);
      return v;
    default:
      return v;
  }
}

// Leaves the view for the one EXAM came from; the fixture types' wheel modes come back
// from their screen bytes.
void LeaveExamView() {
  // A shape examination goes back to the shape editor instead, with parameter 1 for mode 2 and 0
  // for the other modes, and leaves the wheel modes alone.
  if (ShapeExamMode != 0) {
    SetScreen(kShapeEditorScreen, static_cast<i16>(ShapeExamMode == 2 ? 1 : 0));
    return;
  }
  const ExamViewRecord view = ExamView;
  SetScreen(ExamFlag != 0 ? view.screen : CurrentScreen(),
            ExamFlag != 0 ? view.cursor : g_Screens.CurrentParameter);
  for (u8 slot = 0; slot < kFixtureTypeSlots; ++slot) {
    if (!FixtureSlotUsed(slot)) continue;
    const u32 type = FixtureSlotOffset(slot);
    // The opposite direction of ExamReset, which copies the wheel mode into the screen byte.
    // Swapping either one would overwrite the value that is meant to be restored.
    Store8(type + kTypeWheelMode, Load8(type + kTypeScreenByte));
  }
  RedrawEverything();
}

// Writes OBJECT n MODIFY behind the EXAM MODIFY at `at` and reads it.
void RunAsModify(const ViewObject& v, i16 at) {
  CommandLineRecord& l = CommandLine;
  l.count = at;
  if (!MakeRoomOnLine(8)) return;
  l.tokens[l.count++] = v.token;
  AppendNumberTokens(v.number, 0);
  l.tokens[l.count++] = kTokenModify;
  l.position = at;
  l.start = at;
  if (v.token == kTokenCue) return ExecCueCommand();
  if (v.token == kTokenGroup) return ExecGroupCommand();
  ExecPaletteCommand();
}

// List views open the matching list and contents views of effects, pages and macros open their
// editor. Views of a master, palette, cue or group leave the switch and are rewritten as a typed
// MODIFY command.
void ExamModify(i16 at) {
  const u8 screen = CurrentScreen();
  const i16 parameter = g_Screens.CurrentParameter;
  const i16 next = static_cast<i16>(at + 1);
  auto open = [&](u8 target, i16 p) {
    SetScreen(target, p);
    CompleteCommand(next, kCommandDone);
  };
  switch (screen) {
    case kMastersViewScreen:
      return open(kMastersScreen, 0);
    case kPaletteListViewScreen:
    case kCueListViewScreen:
    case kGroupListViewScreen:
    case kEffectListViewScreen:
    case kPageListViewScreen:
    case kMacroListViewScreen: {
      // The list with a cursor of the same kind, on the view's first shown row; EXIT goes
      // back to the view.
      const i16 top = ListCursor.top;
      // The cursor record is shared with lists opened on a master's own range, so the range is
      // widened to all cues before the list opens.
      if (screen == kCueListViewScreen) {
        ListCursor.rangeFirst = 0;
        ListCursor.rangeLast = kAllCueRows;
        ListCursor.rangeMaster = 0;
      }
      // The list screens must be numbered in the same order as their views: the third view after
      // kPaletteListViewScreen opens the third screen after kPaletteListScreen.
      open(static_cast<u8>(screen - kPaletteListViewScreen + kPaletteListScreen), parameter);
      // Written after the screen is open, so these values stand whatever opening it did to the
      // cursor.
      ListCursor.top = top;
      ListCursor.cursor = top;
      ListCursor.returnToView = 1;
      return;
    }
    case kEffectContentsViewScreen:
    case kPageContentsViewScreen:
    case kMacroContentsViewScreen: {
      // The editor of the object the view shows (its index in the table), back to the view
      // with EXIT.
      static constexpr u8 kEditors[3] = {kEffectStepsScreen, kPageEditScreen, kMacroKeysScreen};
      static constexpr u32 kTables[3] = {kEffectTableOffset, kPageTableOffset, kMacroTableOffset};
      // One offset picks both the editor and the table, so the three view screens must be
      // consecutive and both arrays in their order.
      const u32 kind = screen - kEffectContentsViewScreen;
      const u32 table = kTables[kind];
      const bool shown = TableHandle(table) != 0 && parameter >= 0 && parameter < TableCount(table);
      if (!shown) return ReportCommandError(at, kMsgNotAllowedHere);
      // The view counts rows while the editor wants the object's number: on row 0 of a table that
      // starts with object 5, the editor opens on 5.
      open(kEditors[kind], static_cast<i16>(RecordKey(RecordAt(table, static_cast<u32>(parameter)))));
      ListCursor.returnToView = 1;
      return;
    }
    case kMasterContentsScreen:
    case kPaletteContentsViewScreen:
    case kCueContentsViewScreen:
    case kGroupContentsViewScreen:
      break;
    default:
      return ExecTrailingMacro(next);
  }
  const ViewObject v = ObjectOfView(screen, parameter);
  if (v.token == 0 || v.number == 0) return ReportCommandError(at, kMsgNotAllowedHere);
  // The viewed object is already the update target. Calling it again is not needed, so MODIFY just
  // goes back from the view.
  if (UpdateTarget.token == static_cast<u16>(v.token) && UpdateTarget.startNumber == v.number &&
      UpdateTarget.endNumber == v.number) {
    LeaveExamView();
    return CompleteCommand(next, kCommandDone);
  }
  // Stored before the command runs, because that command can change the screen. The flag tells
  // ExamReset and LeaveExamView that the record is valid.
  ExamView = {screen, parameter};
  ExamFlag = 1;
  RunAsModify(v, at);
}

}  // namespace

// Returns the new count. An unchanged count can mean a duplicate or a full list, so a caller that
// must tell them apart has to search the list itself.
u32 AddDistinctKey(u16* list, u16 key, u32 count, u32 room) {
  for (u32 i = 0; i < count; ++i) {
    if (list[i] == key) return count;
  }
  if (count >= room) return count;
  list[count] = key;
  return count + 1;
}

// Compares each palette reference of the stored object with the Editor's image. Cells back at the
// palette's level become references again and changed ones are marked. After the walk each changed
// palette is asked about once, however many cells it has, and its marks end as references or as
// levels.
void ResolveModifiedPaletteRefs(u32 image, BlockHandle channels, BlockHandle attributes,
                                BlockHandle parts) {
  u16 changed[kChangedPaletteRoom];
  u32 count = 0;
  ForEachPaletteRef(channels, attributes, parts, [&](u32 cell, u16 palette, i32 index) {
    // Only a cell with a level of its own can differ from the palette. Cells the Editor did not
    // set, or that still refer to a palette, are left alone.
    if (cell >= kLevelImageCells || !PlainSetCell(CellFlags(image, cell))) return;
    const u16 level = index < 0 ? PaletteChannelLevel(palette, cell)
                                : PaletteAttributeLevel(palette, static_cast<u32>(index));
    const u16 value = Load16(Cell(image, cell) + kCellValueField);
    const u32 before = count;
    if (value != level) count = AddDistinctKey(changed, palette, count, kChangedPaletteRoom);
    // Tells the two meanings of an unchanged count apart. A second changed cell of a listed
    // palette is found here and marked; with 100 palettes listed, the 101st is not found and its
    // cells get their reference back.
    bool listed = false;
    for (u32 i = 0; i < count && !listed; ++i) listed = changed[i] == palette;
    if (value == level || (count == before && !listed)) {
      // Back at the palette's level, or past the palettes one MODIFY asks about: the
      // object keeps its reference.
      SetCell(image, cell, palette, kPaletteRefFlags);
      return;
    }
    // Only the flags change. The operator's level stays in the value field, where the palette
    // update or the plain level takes it from.
    Store16(Cell(image, cell) + kCellFlagsField, ChangedMark(palette));
  });
  for (u32 i = 0; i < count; ++i) {
    const u16 palette = changed[i];
    // The update fails before it touches any mark, so DropPaletteRefs still finds all of them and
    // no mark is left in the image that gets stored.
    if (!AskKeepPalette(palette) || !UpdatePaletteFromImage(image, palette)) {
      DropPaletteRefs(image, parts, palette, attributes);
    }
  }
}

// Unpacks the palette into a scratch image, lays the marked levels over the cells it already holds
// and stores it. Only after a successful store do the marks in the Editor's image turn into
// references, or into plain levels where the palette has no such cell.
bool UpdatePaletteFromImage(u32 image, u16 palette) {
  const u32 record = FindPalette(kFindExact, palette);
  if (record == 0 || !PaletteExists(palette)) return false;
  ScratchLevelImage work;
  if (!work) return false;
  const u32 attributes = PaletteAttributeCount(palette);
  ExpandPalette(record, work.offset(), attributes);
  const u16 mark = ChangedMark(palette);
  const u32 channels = ChannelCount();
  const bool byType = PaletteByType(palette);
  // Where each marked cell goes in the palette; kLevelImageCells where it holds none.
  auto target = [&](u32 cell) -> u32 {
    if (cell < channels) return IsDimPalette(palette) ? cell : kLevelImageCells;
    const u32 index = cell - channels;
    const u32 fixture = index / kFixtureAttributes;
    // A palette by type keeps one set of attributes for each fixture type: attribute 3 of a
    // fixture whose type is in slot 2 goes to 2 * kFixtureAttributes + 3. Fixtures of one type
    // share that cell, so the last one in the image decides its level.
    const u32 at = byType ? FixtureSlotOf(fixture) * kFixtureAttributes + index % kFixtureAttributes
                          : index;
    if (at >= attributes) return kLevelImageCells;
    return channels + at;
  };
  bool any = false;
  for (u32 cell = 0; cell < kLevelImageCells; ++cell) {
    if (CellFlags(image, cell) != mark) continue;
    const u32 to = target(cell);
    // A palette is not extended here: an attribute it does not hold is skipped and stays a level
    // of the object.
    if (to >= kLevelImageCells || (CellFlags(work.offset(), to) & kCellSetMask) == 0) continue;
    SetCell(work.offset(), to, Load16(Cell(image, cell) + kCellValueField), kPlainFlags);
    any = true;
  }
  // With nothing to write the palette is not stored, and the loop below still clears the marks.
  if (any && !UpdatePalette(palette, work.offset())) return false;
  // The written cells refer to the palette again; what it does not hold stays a level.
  for (u32 cell = 0; cell < kLevelImageCells; ++cell) {
    if (CellFlags(image, cell) != mark) continue;
    const u32 to = target(cell);
    if (to < kLevelImageCells && (CellFlags(work.offset(), to) & kCellSetMask) != 0) {
      SetCell(image, cell, palette, kPaletteRefFlags);
    } else {
      Store16(Cell(image, cell) + kCellFlagsField, kPlainFlags);
    }
  }
  return true;
}

// First turns the marked cells into plain levels and notes their fixtures, then replaces what is
// left of the same palette on those fixtures by the palette's levels. If only the pan of a fixture
// was changed, its tilt leaves the palette too and keeps the tilt level the palette gives.
void DropPaletteRefs(u32 image, BlockHandle parts, u16 palette, BlockHandle attributes) {
  const u16 mark = ChangedMark(palette);
  const u32 channels = ChannelCount();
  bool touched[kFixtureCount] = {};
  for (u32 cell = 0; cell < kLevelImageCells; ++cell) {
    if (CellFlags(image, cell) != mark) continue;
    Store16(Cell(image, cell) + kCellFlagsField, kPlainFlags);
    if (cell >= channels && (cell - channels) / kFixtureAttributes < kFixtureCount) {
      touched[(cell - channels) / kFixtureAttributes] = true;
    }
  }
  // A palette reference of a changed fixture that stays would bring the palette back on
  // the attributes the operator left: they keep the palette's level instead.
  auto plain = [&](u32 cell) {
    if (cell < channels || cell >= kLevelImageCells) return;
    const u32 index = cell - channels;
    if (index / kFixtureAttributes >= kFixtureCount || !touched[index / kFixtureAttributes]) return;
    const u16 flags = CellFlags(image, cell);
    // A level the operator set stays, and so does a reference to another palette. What gets the
    // level is a reference to this palette or a cell the Editor left unset.
    if (PlainSetCell(flags)) return;
    if ((flags & kCellPaletteRef) != 0 && Load16(Cell(image, cell) + kCellValueField) != palette) {
      return;
    }
    SetCell(image, cell, PaletteAttributeLevel(palette, index), kPlainFlags);
  };
  // Two passes are needed: this one finds references in the stored object whose cells may be unset
  // in the image, the next one references the image itself holds. The parts bring channels along
  // as well, so the index is tested.
  ForEachPaletteRef(0, attributes, parts, [&](u32 cell, u16 ref, i32 index) {
    if (index >= 0 && ref == palette) plain(cell);
  });
  for (u32 cell = channels; cell < kLevelImageCells; ++cell) {
    const u16 flags = CellFlags(image, cell);
    if ((flags & kCellPaletteRef) != 0 && (flags & kCellSetMask) != 0 &&
        Load16(Cell(image, cell) + kCellValueField) == palette) {
      plain(cell);
    }
  }
}

// Undoes the master's level so the object gives the seen level again at that position: 100 seen at
// 128 is stored as 100 * 255 / 128 = 199, and 200 would be 398 and is held at 255. Palette
// references are skipped, their value being an id.
void ScaleImageLevels(u32 image, u8 level) {
  if (level == 0) return;
  const u32 channels = ChannelCount();
  auto scale = [&](u32 cell, u32 top) {
    if (cell >= kLevelImageCells || !PlainSetCell(CellFlags(image, cell))) return;
    const u32 value = Load16(Cell(image, cell) + kCellValueField) * 255u / level;
    Store16(Cell(image, cell) + kCellValueField, static_cast<u16>(value > top ? top : value));
  };
  for (u32 c = 0; c < channels; ++c) scale(c, 255);
  // Fixture intensities are 16-bit levels: full is 65535, not 255.
  for (u32 f = 0; f < FixturePatchInfo.fixtureCount && f < kFixtureCount; ++f) {
    // Only the first attribute of a fixture is scaled, the intensity. The product stays within 32
    // bits: 65535 * 255 is about 16.7 million.
    scale(channels + f * kFixtureAttributes, 0xFFFF);
  }
}

void ExecModifyCommand() {
  const i16 next = static_cast<i16>(CommandLine.position + 1);
  if (!CommandWordTyped(next)) return WaitForMoreTokens();
  const i16 word = CommandWordAt(next);
  // The six palette words must have consecutive token values for this range test and for the table
  // in FamilyOfPaletteToken.
  if (word >= kTokenPosPalette && word <= kTokenXtraPalette) return ModifyPaletteFamily(next);
  switch (word) {
    case kTokenMaster:
      return ModifyMaster(next);
    case kTokenFlashMode:
      SetScreen(kMastersScreen, 0);
      return CompleteCommand(static_cast<i16>(next + 1), kCommandDone);
    case kTokenModifyModify:
      // An empty Editor has nothing to put into a cue, so the second MODIFY is then handled like
      // any trailing word.
      if (!IsEditorEmpty()) return ModifyCrossfaderCue(next);
      return ExecTrailingMacro(next);
    default:
      return ExecTrailingMacro(next);
  }
}

void ExecExamCommand() {
  const i16 next = static_cast<i16>(CommandLine.position + 1);
  if (!CommandWordTyped(next)) return WaitForMoreTokens();
  switch (CommandWordAt(next)) {
    case kTokenMaster: {
      const MasterWord w = ReadMasterWord(next);
      if (w.state == MasterWord::kTyping) return WaitForMoreTokens();
      if (w.state == MasterWord::kRefused) return;
      // Any master can be examined; whether its contents can also be modified is decided later, in
      // ObjectOfView.
      SetScreen(kMasterContentsScreen, w.master);
      return CompleteCommand(static_cast<i16>(next + 2), kCommandDone);
    }
    case kTokenFlashMode:
      SetScreen(kMastersViewScreen, 0);
      return CompleteCommand(static_cast<i16>(next + 1), kCommandDone);
    case kTokenModify:
      // Passes the position of EXAM itself, since RunAsModify rewrites the line from that word on.
      return ExamModify(CommandLine.position);
    default:
      return ExecTrailingMacro(next);
  }
}

// Returns to the view EXAM MODIFY started from and forgets it. Without such a view it does
// nothing, so a second call is harmless.
void ExamReset() {
  if (ExamFlag == 0) return;
  const ExamViewRecord view = ExamView;
  const u8 shapeMode = ShapeExamMode;
  SetScreen(view.screen, view.cursor);
  // Put back after the screen change, so the shape mode survives whatever SetScreen does to it.
  ShapeExamMode = shapeMode;
  for (u8 slot = 0; slot < kFixtureTypeSlots; ++slot) {
    if (!FixtureSlotUsed(slot)) continue;
    const u32 type = FixtureSlotOffset(slot);
    Store8(type + kTypeScreenByte, Load8(type + kTypeWheelMode));
  }
  RedrawEverything();
  ExamFlag = 0;
  ExamView = ExamViewRecord{};
}

}  // namespace zn
