// Loading a master by its assignment kind: contents, timeline, the assignment operations
// and the rebuild of every master after a restart.
#include "engine/masters_load.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/cues.h"
#include "core/effects.h"
#include "core/events.h"
#include "core/groups.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/look_layouts.h"
#include "core/object_table.h"
#include "core/record_numbers.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/editor_buffer.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kMasterNameSize = 6;
constexpr u32 kPlayerAreaField = 12;
// These bits of a cue part's word say whether the shape's level, its rate or both start from zero
// in that part.
constexpr u8 kPartWordLevelShape = 0x01;
constexpr u8 kPartWordRateShape = 0x02;

// T converts delays, waits and part starts, while T1 converts fade lengths and part ends; they
// differ in the flag given to TenthsToFadeCount.
u32 T(u16 tenths) { return TenthsToFadeCount(tenths, true); }
u32 T1(u16 tenths) { return TenthsToFadeCount(tenths, false); }
// A stored time of 0 means that the default applies, so 0 cannot be used to ask for a zero time
// here.
u16 OrDefault(u16 value, u32 defaultOffset) { return value != 0 ? value : Load16(defaultOffset); }

void ClearParts(u32 record) {
  Store8(record + kMasterPartsField, 0);
  for (u32 p = 1; p <= kPartSlotCount; ++p) {
    const u32 slot = PartSlot(MasterParts(record), p);
    std::memset(ArenaPtr(slot), 0, kPartSlotSize);
    // This has to follow the clear, which would overwrite the mark.
    Store8(slot + kSlotShapeRowField, kNoShapeRow);
  }
}

}  // namespace

// Decides where an object's shapes play. The profile may have rows for shape size, shape rate and
// the shape itself; the found values are part numbers, with 0 for no such row.
void PlaceTemplateShapes(const PartsArea& parts, u32 rowField, u8 row, u32 profile, ShapeLoad& shapes) {
  const u32 s = FindTemplateRow(profile, kRowSizeShape);
  const u32 r = FindTemplateRow(profile, kRowRateShape);
  const u32 h = FindTemplateRow(profile, kRowShape);
  if (s == 0 && r == 0 && h == 0) {
    // Without a row of its own the shape belongs to the base part, so its row goes into the
    // master's field.
    Store8(rowField, row);
    return;
  }
  // The highest numbered row carries the shapes: with size on 2, rate on 4 and no shape row, slot
  // 4 is used.
  const u32 slot = PartSlot(parts, std::max({s, r, h}));
  // A part that the split gave no cells has no lists of its own: it plays shapes only.
  if (Load8(slot + kSlotSourceField) == 0) {
    Store32(slot + kSlotIntensityField, 0);
    Store32(slot + kSlotAttributeField, 0);
  }
  // The slot is marked as coming from the profile even if the split left it empty, so that
  // TimePartSlots gives it a start and an end.
  Store8(slot + kSlotSourceField, kSlotFromProfile);
  Store8(slot + kSlotStartedField, 0);
  Store8(slot + kSlotShapeRowField, row);
  u8 flags = 0;
  // A profile with just a size row sets flag 1 and starts the level at 0; one with just the shape
  // row sets both flags and starts level and rate at 0.
  if (r == 0) {
    flags |= 1;
    shapes.level = 0;
  }
  if (s == 0) {
    flags |= 2;
    shapes.rate = 0;
  }
  Store8(slot + kSlotShapeFlagsField, flags);
  // Without this flag the slots are passed over, both when they are timed and when the counter
  // crosses them.
  Store8(parts.partsFlag, 1);
}

// Builds the contents from a cue's stored part table. Part 0 goes into the master's base lists,
// and the numbered parts get a slot each with lists of their own.
void AddCuePartTable(const PartsArea& parts, u32 rowField, u8 row, BlockHandle table, ShapeLoad& shapes) {
  const LevelListRef block = ListOfHandle(table);
  // The bound admits whole entries alone, so a block without an end mark or with a short tail is
  // not read past its end.
  for (u32 e = block.offset; e + kCuePartSize <= block.offset + block.bytes; e += kCuePartSize) {
    const u16 part = Load16(e);
    if (part == kCuePartEnd) break;
    const BlockHandle channels = Load32(e + kCuePartChannelListField);
    const BlockHandle attributes = Load32(e + kCuePartAttributeListField);
    const BlockHandle shapeList = Load32(e + kCuePartShapeListField);
    if (part == 0) {
      AddLevelListsToContents(channels, attributes, false);
      if (shapeList != 0) {
        Store8(rowField, row);
        shapes.list = shapeList;
      }
      continue;
    }
    // Part numbers beyond the slots have no place to go and are left out, lists and shapes alike.
    if (part > kPartSlotCount) continue;
    // The list in progress is closed first, so that the cursors taken below point at the beginning
    // of this part's own lists.
    CloseContentsPart();
    const u32 slot = PartSlot(parts, part);
    std::memset(ArenaPtr(slot), 0, kPartSlotSize);
    Store8(slot + kSlotSourceField, kSlotFromCuePart);
    Store8(slot + kSlotShapeRowField, kNoShapeRow);
    // The cursors must be noted before the levels are added, since adding moves them on.
    Store32(slot + kSlotIntensityField, ContentsIntensityCursor());
    Store32(slot + kSlotAttributeField, ContentsAttributeCursor());
    AddLevelListsToContents(channels, attributes, false);
    if (shapeList != 0) {
      const u16 word = Load16(e + kCuePartWordField);
      u8 flags = 0;
      if ((word & kPartWordLevelShape) != 0) {
        flags |= 1;
        // The flag stays with the slot, while the zero tells the shape row to load with no level,
        // so the shape does not stand at full before its part begins.
        shapes.level = 0;
      }
      if ((word & kPartWordRateShape) != 0) {
        flags |= 2;
        shapes.rate = 0;
      }
      Store8(slot + kSlotShapeRowField, row);
      Store8(slot + kSlotShapeFlagsField, flags);
      // One ShapeLoad serves the whole table, so a later entry's shape list replaces an earlier
      // one's.
      shapes.list = shapeList;
    }
    Store8(parts.partsFlag, 1);
  }
}

// Finds the table entry of one part by walking to its number. It returns the entry's arena offset,
// or 0 if the cue, its table or the part is absent.
u32 CuePartEntry(u16 cueNumber, u32 part) {
  const u32 cue = FindCue(cueNumber);
  if (cue == 0) return 0;
  const LevelListRef block = ListOfHandle(Load32(cue + kCuePartTableField));
  for (u32 e = block.offset; e + kCuePartSize <= block.offset + block.bytes; e += kCuePartSize) {
    const u16 number = Load16(e);
    if (number == kCuePartEnd) break;
    if (number == part) return e;
  }
  return 0;
}

namespace {

// Returns false just when building the contents failed. A group that no longer exists is not a
// failure: the master stays assigned with empty contents.
bool LoadGroupKind(u8 master, u8 kind, ShapeLoad& shapes) {
  const u32 record = MasterOffset(master);
  const u32 group = FindGroup(Load16(record + kMasterNumberField));
  if (group == 0) return true;
  if (kind == kAssignGroupInhibit) {
    AddLevelListsToContents(Load32(group + kGroupChannelListField),
                            Load32(group + kGroupAttributeListField), false);
    // An inhibit master works on intensities, so the attributes are dropped and shapes are not
    // loaded.
    DropContentsAttributes();
    return true;
  }
  const BlockHandle shapeList = Load32(group + kGroupShapeListField);
  const u32 profile = ProfileOfTiming(Load8(group + kGroupTimingField));
  if (!BuildGroupContents(group, MasterParts(record))) return false;
  if (shapeList != 0) {
    shapes.list = shapeList;
    // The shapes are placed after the build, because the placing looks at which slots the split
    // has filled.
    PlaceTemplateShapes(MasterParts(record), record + kMasterShapeRowField, MainShapeRow(master), profile, shapes);
  }
  return true;
}

// A cue reaches its contents in one of three ways, tried in this order: a stored part table, a
// parts mark without a table, or a split by its timing profile. As with groups, a missing cue
// gives empty contents and true.
bool LoadCueKind(u8 master, u8 kind, ShapeLoad& shapes) {
  const u32 record = MasterOffset(master);
  const u32 cue = FindCue(Load16(record + kMasterNumberField));
  if (cue == 0) return true;
  const BlockHandle channels = Load32(cue + kCueChannelListField);
  const BlockHandle attributes = Load32(cue + kCueAttributeListField);
  if (kind == kAssignCueInhibit) {
    AddLevelListsToContents(channels, attributes, false);
    DropContentsAttributes();
    return true;
  }
  const u8 timing = Load8(cue + kCueTimingField);
  const BlockHandle shapeList = Load32(cue + kCueShapeListField);
  const BlockHandle table = Load32(cue + kCuePartTableField);
  if (table != 0) {
    AddCuePartTable(MasterParts(record), record + kMasterShapeRowField, MainShapeRow(master), table, shapes);
  } else if ((timing & kCueHasParts) != 0) {
    // A cue marked as having parts but without a table is loaded whole into the base part, not
    // split by the profile.
    AddLevelListsToContents(channels, attributes, false);
    if (shapeList != 0) {
      Store8(record + kMasterShapeRowField, MainShapeRow(master));
      shapes.list = shapeList;
    }
  } else {
    if (!BuildCueContents(cue, MasterParts(record))) return false;
    if (shapeList != 0) {
      shapes.list = shapeList;
      PlaceTemplateShapes(MasterParts(record), record + kMasterShapeRowField, MainShapeRow(master),
                          ProfileOfTiming(timing), shapes);
    }
  }
  return true;
}

}  // namespace

// The name field is fixed at six bytes, padded with blanks and without an end mark: CYC becomes
// three letters and three blanks. The copy stops at a zero byte or at the end of the source text.
void CopyMasterName(u32 record, u32 text, u32 textSize) {
  BlankMasterName(record);
  for (u32 i = 0; i < kMasterNameSize && i < textSize; ++i) {
    const u8 c = Load8(text + i);
    if (c == 0) break;
    Store8(record + kMasterNameField + i, c);
  }
}

namespace {

// The times of a master's object in tenths, before conversion to fade counts. All but the delays
// start from the console's defaults.
struct ObjectTimes {
  u16 out = 0, in = 0, hold = 0, outDelay = 0, inDelay = 0;
  u32 profile = 0;
  u8 free = 0;
};

// An option of 1 is free, 0 follows the general shape base setting, and other values are not free.
u8 FreeOption(u8 option) { return option == 1 || (option == 0 && ShapeBase() != 0) ? 1 : 0; }

// Gathers the times and, as a side effect, refreshes the master's name from the same object. If
// the object is gone, the defaults are returned and the name stays as it was.
ObjectTimes TimesOfMaster(u32 record, u8 kind) {
  ObjectTimes t;
  t.out = Load16(kDefaultOutTimeOffset);
  t.in = Load16(kDefaultInTimeOffset);
  t.hold = Load16(kDefaultWaitTimeOffset);
  t.profile = ProfileOfTiming(0);
  t.free = FreeOption(0);
  const u16 number = Load16(record + kMasterNumberField);
  if (IsGroupKind(kind)) {
    const u32 group = FindGroup(number);
    if (group == 0) return t;
    // Times go through OrDefault, but the cue delays further down do not: there 0 really means no
    // delay.
    t.out = OrDefault(Load16(group + kGroupOutTimeField), kDefaultOutTimeOffset);
    t.in = OrDefault(Load16(group + kGroupInTimeField), kDefaultInTimeOffset);
    t.hold = OrDefault(Load16(group + kGroupWaitField), kDefaultWaitTimeOffset);
    t.profile = ProfileOfTiming(Load8(group + kGroupTimingField));
    t.free = FreeOption(Load8(group + kGroupShapeBaseField));
    CopyMasterName(record, group + kGroupTextField, kGroupTextSize);
  } else if (IsCueKind(kind)) {
    const u32 cue = FindCue(number);
    if (cue == 0) return t;
    t.out = OrDefault(Load16(cue + kCueOutTimeField), kDefaultOutTimeOffset);
    t.in = OrDefault(Load16(cue + kCueInTimeField), kDefaultInTimeOffset);
    t.hold = OrDefault(Load16(cue + kCueWaitField), kDefaultWaitTimeOffset);
    t.outDelay = Load16(cue + kCueOutDelayField);
    t.inDelay = Load16(cue + kCueInDelayField);
    t.profile = ProfileOfTiming(Load8(cue + kCueTimingField));
    t.free = FreeOption(Load8(cue + kCueShapeBaseField));
    CopyMasterName(record, cue + kCueTextField, kCueTextSize);
  } else {
    // A channel has neither times nor a text of its own, so it runs on the defaults with a blank
    // name.
    BlankMasterName(record);
  }
  return t;
}

// The timeline's breakpoints that a kept counter is mapped through.
void TimelinePoints(u32 record, u32 (&points)[5]) {
  // LoadMasterTimes builds these by adding lengths one after another, so the five points are in
  // rising order.
  points[0] = Load32(record + kMasterDelayEndField);
  points[1] = Load32(record + kMasterBaseInEndField);
  points[2] = Load32(record + kMasterHoldEndField);
  points[3] = Load32(record + kMasterOutStartField);
  points[4] = Load32(record + kMasterOutEndField);
}


// Gives the filled slots their start and end, and widens fadeStart and inEnd so that the master's
// fade covers its earliest and latest part. It needs the slots that LoadMasterContents has filled.
void TimePartSlots(u32 record, const ObjectTimes& t, u32 delayEnd, u32& fadeStart, u32& inEnd) {
  if (Load8(record + kMasterPartsField) == 0) return;
  for (u32 p = 1; p <= kPartSlotCount; ++p) {
    const u32 slot = PartSlot(MasterParts(record), p);
    const u8 source = Load8(slot + kSlotSourceField);
    u32 start = 0;
    u32 end = 0;
    if (source == kSlotFromProfile) {
      const u32 b = TemplateRowBegin(t.profile, p - 1);
      const u32 e = TemplateRowEnd(t.profile, p - 1);
      // Profile rows are fractions of the in time on a 0..255 scale. With an in time of 50 tenths,
      // a row from 51 to 204 runs from 10 to 40 tenths after the delay end.
      start = delayEnd + T(static_cast<u16>(t.in * b / 255));
      end = delayEnd + T1(static_cast<u16>(t.in * e / 255));
    } else if (source == kSlotFromCuePart) {
      const u32 entry = CuePartEntry(Load16(record + kMasterNumberField), p);
      if (entry == 0) continue;
      // Parts from a cue's table carry their own delay, counted from the start of the timeline and
      // not from the cue's in delay.
      start = T(Load16(entry + kCuePartDelayField));
      end = start + T1(Load16(entry + kCuePartTimeField));
    } else {
      continue;
    }
    Store32(slot + kSlotStartField, start);
    Store32(slot + kSlotEndField, end);
    // A part may begin before the base part: with a delay end of 30 and a part starting at 10, the
    // fader's travel begins at 10.
    fadeStart = std::min(fadeStart, start);
    inEnd = std::max(inEnd, end);
  }
}

// Leaves the master in a consistent empty state after a failed load: its lists point at its own
// emptied areas, and neither slots nor a shape row refer to half-built data.
void RefuseContents(u8 master) {
  const u32 record = MasterOffset(master);
  EmptyContents(master, master);
  Store32(record + kMasterIntensityField, IntensityArea(master));
  Store32(record + kMasterAttributeField, AttributeArea(master));
  Store8(record + kMasterShapeRowField, kNoShapeRow);
  ClearParts(record);
  ClearShapeRow(MainShapeRow(master));
}

// The common steps of every assignment: the previous one released, the page marked.
void BeginAssignment(u8 master) {
  // This must come first, while the record still holds the old kind and range whose targets get
  // their rest values back.
  ReleaseMasterAssignment(master);
  Store8(kOptionPageModified, 1);
  // A direct assignment replaces an entry still waiting from a page, which would otherwise
  // overwrite it at the next fader move.
  Store8(MasterOffset(master) + kMasterPageLoadField, 0);
}

// Shared by the channel, group and cue assignments, whose callers have already checked the index
// and the number.
void AssignContentKind(u8 master, u8 kind, u16 number) {
  const u32 record = MasterOffset(master);
  BeginAssignment(master);
  Store8(record + kMasterKindField, kind);
  // The timeline starts at 0 below, so the take-over is armed for a master at zero, wherever the
  // fader stands.
  ArmTakeover(ArenaPtr(record + kMasterTakeoverField), 0);
  if (kind == kAssignChannel) BlankMasterName(record);
  Store8(record + kMasterGoField, 0);
  Store8(record + kMasterFlashField, 0);
  // Kind and number have to be in the record before loading, because the two load calls read them
  // from there.
  Store16(record + kMasterNumberField, number);
  LoadMasterContents(master);
  LoadMasterTimes(master, false);
  // An inhibit master is not reached by the two passes that follow, so its level is set on its
  // own.
  if (IsInhibitKind(kind)) UpdateMasterLevel(master);
  // The other masters are recomputed as well, because the old assignment may have been an absolute
  // one that held them down.
  UpdateAbsoluteMasterLevels();
  UpdateNormalMasterLevels();
  PostMastersChanged();
}

// A group or cue kind onto a master, when the kind fits and the object exists.
bool AssignLook(u8 master, u8 kind, u16 number, bool valid) {
  // A refusal comes before the first write, so the previous assignment stays complete.
  if (master >= MasterCount() || !valid) return false;
  AssignContentKind(master, kind, number);
  return true;
}

bool AnyMasterAssigned() {
  const u32 count = MasterCount();
  for (u32 m = 0; m < count; ++m) {
    if (Load8(MasterOffset(m) + kMasterKindField) != kAssignNone) return true;
  }
  return false;
}

// A restarted master's attribute fades start from the levels held before the restart.
void RestartPartsPassed(u32 record) {
  // Marks the parts that the kept counter has already passed as started. The comparison is strict,
  // as in the fader's crossing test, so a part standing exactly on its start still waits.
  const u32 counter = Load32(record + kMasterCounterField);
  if (counter > Load32(record + kMasterDelayEndField)) {
    SetFadeStartsFromValues(AttributeListIn(Load32(record + kMasterAttributeField)),
                            kFadeFromLevelsOffset);
    Store8(record + kMasterBaseStartedField, 1);
    const u8 row = Load8(record + kMasterShapeRowField);
    if (row != kNoShapeRow) PlayShapeRow(row);
  }
  for (u32 p = 1; p <= kPartSlotCount; ++p) {
    const u32 slot = PartSlot(MasterParts(record), p);
    // Empty slots and those the counter has not passed stay unstarted and will begin in the
    // ordinary way.
    if (Load8(slot + kSlotSourceField) == 0 || counter <= Load32(slot + kSlotStartField)) continue;
    SetFadeStartsFromValues(AttributeListIn(Load32(slot + kSlotAttributeField)),
                            kFadeFromLevelsOffset);
    Store8(slot + kSlotStartedField, 1);
    const u8 row = Load8(slot + kSlotShapeRowField);
    if (row != kNoShapeRow) PlayShapeRow(row);
  }
}

}  // namespace

// For changes that leave the mixed levels alone; PostMastersChanged also asks for a new mix.
void PostMastersUpdate() { PostEventSet(UpdateQueue, kMastersChangedEvent, 0); }

void PostMastersChanged() {
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
  PostMastersUpdate();
}

void EmptyStepCrossfade(u8 master) {
  // Two end marks in a row make two empty lists, so the step crossfade has nothing to fade from.
  Store16(StepCrossfadeBuffer(master), kListEnd);
  Store16(StepCrossfadeBuffer(master) + 2, kListEnd);
}

void BlankMasterName(u32 record) {
  std::memset(ArenaPtr(record + kMasterNameField), ' ', kMasterNameSize);
}

// Rebuilds the master's lists, part slots and shape rows from the object its record names. Call
// LoadMasterTimes afterwards, as the slots have been cleared and have no times yet. On failure the
// master is left empty and false is returned.
bool LoadMasterContents(u8 master) {
  if (master >= MasterCount()) return false;
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  if (!IsContentKind(kind)) return false;
  Store8(record + kMasterBaseStartedField, 0);
  BeginContents(master, master);
  // Taken straight after opening the contents, these cursors are the beginnings of the base part's
  // lists.
  Store32(record + kMasterIntensityField, ContentsIntensityCursor());
  Store32(record + kMasterAttributeField, ContentsAttributeCursor());
  Store8(record + kMasterShapeRowField, kNoShapeRow);
  // The slots are cleared before the build, which fills just those that the object uses.
  ClearParts(record);
  ShapeLoad shapes;
  bool built = true;
  if (kind == kAssignChannel) {
    // Channel numbers are stored times ten, and cells count from zero: 120 is channel 12 and goes
    // into cell 11.
    const u16 channel = Load16(record + kMasterNumberField) / 10;
    if (channel >= 1 && channel <= ChannelCount())
      AddIntensityCell(static_cast<u16>(channel - 1), kFullPlaybackLevel);
  } else if (IsGroupKind(kind)) {
    built = LoadGroupKind(master, kind, shapes);
  } else {
    built = LoadCueKind(master, kind, shapes);
  }
  CloseContentsPart();
  // The waiting reload counts as done even if the build fails, so it is not tried again at each
  // return to zero.
  Store8(record + kMasterReloadField, 0);
  // EndContents stands first in the test so that it runs after a failed build too and the opened
  // contents are closed.
  if (!EndContents() || !built) {
    RefuseContents(master);
    return false;
  }
  // The master keeps the row number while the shape data sits in the row itself, so the row is
  // loaded if either side names a shape.
  if (Load8(record + kMasterShapeRowField) != kNoShapeRow || shapes.list != 0) {
    LoadShapeRow(MainShapeRow(master), shapes.list, shapes.level, shapes.rate);
  } else {
    ClearShapeRow(MainShapeRow(master));
  }
  ClearShapeRow(SecondShapeRow(master));
  return true;
}

// Rebuilds the timeline from the object's times. With keep false the counter returns to 0; with
// keep true it is carried over to the matching place on the new timeline.
void LoadMasterTimes(u8 master, bool keep) {
  if (master >= MasterCount()) return;
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  if (!IsContentKind(kind)) return;
  u32 oldPoints[5];
  // The old points and counter must be read before the new ones are stored in the same fields.
  TimelinePoints(record, oldPoints);
  const u32 oldCounter = Load32(record + kMasterCounterField);
  const ObjectTimes t = TimesOfMaster(record, kind);
  Store8(record + kMasterShapesFreeField, t.free);
  const u32 delayEnd = T(t.inDelay);
  u32 fadeStart = delayEnd;
  const u32 baseInEnd = delayEnd + T1(t.in);
  u32 inEnd = baseInEnd;
  TimePartSlots(record, t, delayEnd, fadeStart, inEnd);
  // A hold of 0xFFFF adds no length to the timeline; it is not converted as a time.
  const u32 holdEnd = inEnd + T(t.hold == 0xFFFF ? 0 : t.hold);
  // The out delay comes after the hold, and the master stays at full until it has passed.
  const u32 outStart = holdEnd + T(t.outDelay);
  const u32 outEnd = outStart + T1(t.out);
  Store32(record + kMasterFadeStartField, fadeStart);
  Store32(record + kMasterDelayEndField, delayEnd);
  Store32(record + kMasterBaseInEndField, baseInEnd);
  Store32(record + kMasterInEndField, inEnd);
  Store32(record + kMasterHoldEndField, holdEnd);
  Store32(record + kMasterOutStartField, outStart);
  Store32(record + kMasterOutEndField, outEnd);
  u32 counter = 0;
  if (keep) {
    u32 newPoints[5];
    TimelinePoints(record, newPoints);
    // The mapping goes through a 0..255 fraction: an unchanged timeline (a continued show,
    // a reload of the same times) keeps its counter exactly instead.
    counter = std::equal(std::begin(oldPoints), std::end(oldPoints), std::begin(newPoints))
                  ? oldCounter
                  : MapPiecewise(oldCounter, oldPoints, newPoints);
  }
  Store32(record + kMasterCounterField, counter);
}

bool AssignMasterChannel(u8 master, u16 channel) {
  if (master >= MasterCount()) return false;
  // Channel 0 and channels beyond the console's are no assignment.
  if (channel / 10 == 0 || channel / 10 > ChannelCount()) return false;
  // The last digit is cut off, since channels have whole numbers: 123 is stored as 120.
  AssignContentKind(master, kAssignChannel, static_cast<u16>(channel - channel % 10));
  return true;
}

bool AssignMasterGroup(u8 master, u8 kind, u16 group) {
  // The kind and the existence of the group are checked before the old assignment is given up.
  return AssignLook(master, kind, group, IsGroupKind(kind) && GroupExists(group));
}

bool AssignMasterCue(u8 master, u8 kind, u16 cue) {
  return AssignLook(master, kind, cue, IsCueKind(kind) && CueExists(cue));
}

// Copies the effect's settings into the master's record, then loads its background cue and first
// step. The checks come before BeginAssignment, so a refused call changes nothing.
bool AssignMasterEffect(u8 master, u8 kind, u16 number) {
  if (master >= MasterCount()) return false;
  if (kind != kAssignEffectLevel && kind != kAssignEffectRate) return false;
  if (FindEffectRecord(number) == 0) return false;
  const u32 record = MasterOffset(master);
  BeginAssignment(master);
  const u32 effect = FindEffectRecord(number);
  Store8(record + kMasterKindField, kind);
  // The take-over is armed at the same rest values that the level and rate fields receive below,
  // so the two agree.
  ArmTakeover(ArenaPtr(record + kMasterTakeoverField),
              kind == kAssignEffectLevel ? kFullPlaybackLevel : kNormalPlaybackRate);
  CopyMasterName(record, effect + kEffectTextField, kEffectTextSize);
  Store8(record + kEffectLevelField, kFullPlaybackLevel);
  Store8(record + kEffectRateField, kNormalPlaybackRate);
  Store16(record + kMasterEffectNumberField, number);
  Store16(record + kEffectModeWordField, Load16(effect + kEffectModeField));
  Store16(record + kEffectBackgroundCueField, Load16(effect + kEffectCueField));
  Store16(record + kEffectStepCountWordField, Load16(effect + kEffectStepCountField));
  const u16 inOut = Load16(effect + kEffectInOutTimeField);
  const u16 step = Load16(effect + kEffectStepTimeField);
  Store16(record + kEffectInOutTimeWordField, inOut);
  // The time is kept both as the entered word and as a converted length.
  Store32(record + kEffectInOutLengthField, T1(inOut));
  Store16(record + kEffectStepTimeWordField, step);
  Store32(record + kEffectStepLengthField, T1(step));
  Store32(record + kEffectStepListField, Load32(effect + kEffectStepsField));
  // Loading the cue sets up the background attribute list, which the next call reads for its fade
  // starts.
  LoadEffectCue(master);
  SetFadeStartsFromCells(AttributeListIn(Load32(record + kEffectBackgroundAttributeField)),
                         kMixBufferOffset);
  BuildEffectTouchMaps(master);
  ResetEffectMaster(master);
  LoadEffectStep(master);
  EmptyStepCrossfade(master);
  UpdateMasterKeyLed(master);
  // The master may have carried the last held flash; solo must then end, or the remaining masters
  // would stay dark.
  if (!AnyMasterFlashing()) Store8(kOptionSoloActive, 0);
  UpdateAbsoluteMasterLevels();
  UpdateNormalMasterLevels();
  PostMastersChanged();
  return true;
}

// The list's bounds may come in either order. The player in the record starts afresh on the first
// cue, with nothing on its out side.
bool AssignMasterCueList(u8 master, u16 first, u16 last) {
  if (master >= MasterCount()) return false;
  if (first > last) std::swap(first, last);
  const u32 record = MasterOffset(master);
  BeginAssignment(master);
  Store8(record + kMasterKindField, kAssignCueListKind);
  const u32 player = record + kPlayerAreaField;
  // The clear has to come before the player is set up, since the area still holds data of the
  // previous assignment.
  std::memset(ArenaPtr(player), 0, kCueListPlayerSize);
  InitMasterPlayer(master, player);
  Store8(player + kPlayerStateField, 1);
  SyncPlayerFaderEnd(player);
  Store16(player + kPlayerFirstCueField, first);
  Store16(player + kPlayerLastCueField, last);
  // The first cue is placed on the in side before the row and times are loaded, as the loading
  // starts from the cue in the player.
  Store16(player + kPlayerInCueField, first);
  CueListPlayerToRow(player, 0);
  LoadPlayerInSide(player, 0);
  LoadPlayerTimes(player, false);
  // Armed after the times are loaded, when the player's counters have their starting values.
  ArmPlayerTakeover(player);
  UpdatePlayerKeyLeds(player);
  PostMastersChanged();
  return true;
}

bool AssignMasterRateLevel(u8 master, u8 kind, u8 bits, u8 first, u8 last) {
  const u8 count = MasterCount();
  if (master >= count) return false;
  if (kind != kAssignLevelMaster && kind != kAssignRateMaster) return false;
  if (first > last) std::swap(first, last);
  // The range is put in order and then capped: with 20 masters, 25 to 3 becomes 3 to 20.
  first = std::min(first, count);
  last = std::min(last, count);
  const u32 record = MasterOffset(master);
  BeginAssignment(master);
  const u8 value = kind == kAssignLevelMaster ? kFullPlaybackLevel : kNormalPlaybackRate;
  Store8(record + kMasterKindField, kind);
  // The scaler starts at its rest value and writes nothing to its targets, so they change with the
  // first effective fader move.
  ArmTakeover(ArenaPtr(record + kMasterTakeoverField), value);
  BlankMasterName(record);
  Store8(record + kScalerBitsField, bits & 3);
  Store8(record + kScalerFirstField, first);
  Store8(record + kScalerLastField, last);
  Store8(record + kScalerValueField, value);
  UpdateMasterKeyLed(master);
  // A scaler plays no shapes, so what the former assignment left in the two rows is cleared.
  ClearShapeRow(MainShapeRow(master));
  ClearShapeRow(SecondShapeRow(master));
  PostMastersChanged();
  return true;
}

void UnassignMaster(u8 master) {
  if (master >= MasterCount()) return;
  const u32 record = MasterOffset(master);
  // The release needs the old kind, so it has to come before kAssignNone is stored.
  ReleaseMasterAssignment(master);
  Store8(kOptionPageModified, 1);
  Store8(record + kMasterKindField, kAssignNone);
  Store8(record + kMasterPageLoadField, 0);
  BlankMasterName(record);
  if (!AnyMasterFlashing()) Store8(kOptionSoloActive, 0);
  // Taking away an absolute master may raise the scale, so the remaining masters are recomputed.
  UpdateAbsoluteMasterLevels();
  UpdateNormalMasterLevels();
  UpdateMasterKeyLed(master);
  ClearShapeRow(MainShapeRow(master));
  ClearShapeRow(SecondShapeRow(master));
  // With the last master gone there is no page left to call modified, which takes back the mark
  // set above and resets the page number to 0.
  if (!AnyMasterAssigned()) {
    Store8(kOptionPageModified, 0);
    Store16(kOptionCurrentPage, 0);
  }
  PostMastersChanged();
}

// Spreads the selected channels over consecutive masters beginning at first, and stops at
// whichever runs out sooner, channels or masters.
void AssignChannelsToMasters(u8 first, u32 editorValues) {
  const u32 count = MasterCount();
  const u32 channels = ChannelCount();
  u32 master = first;
  for (u32 c = 0; c < channels && master < count; ++c) {
    // Bit 0 of a channel's state selects it; unselected channels use up no master.
    if ((Load8(editorValues + c * kEditorValueSize + kValueState) & 1) == 0) continue;
    // The index is turned into a number times ten: index 11 is channel 12 and is passed as 120.
    AssignMasterChannel(static_cast<u8>(master++), static_cast<u16>((c + 1) * 10));
  }
}

// Stores the image as a new group and puts it on the master. The result is 0 when stored, 1 for a
// bad master or a failed store, and 2 when no group number is free.
u8 RecordGroupToMaster(u8 master, u8 kind, u32 image) {
  if (master >= MasterCount()) return 1;
  const u16 number = FindFreeRecordNumber(kGroupTableOffset, Load16(kFirstMasterGroupOffset));
  if (number == 0) return 2;
  const u16 current = TableCurrent(kGroupTableOffset);
  if (!StoreGroup(number, image, Load8(kLiveEditorOffset + kBufPartMode))) return 1;
  // The group table's current entry is put back, so recording to a master does not move the user's
  // place in the table.
  SetTableCurrent(kGroupTableOffset, current);
  AssignMasterGroup(master, kind, number);
  return 0;
}

void ReloadMastersAfterRestart() {
  const u32 count = MasterCount();
  for (u32 i = 0; i < count; ++i) {
    const u8 m = static_cast<u8>(i);
    const u32 record = MasterOffset(m);
    const u8 kind = Load8(record + kMasterKindField);
    if (IsContentKind(kind)) {
      LoadMasterContents(m);
      // The counter is kept, so a master comes back at the place on its timeline where it stood.
      // The parts it has passed are then marked from that counter, which is why that call comes
      // last.
      LoadMasterTimes(m, true);
      RestartPartsPassed(record);
    } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
      // An effect that was running has its shape rows played again after loading; a stopped one
      // just gets them loaded.
      const bool running = Load8(record + kEffectRunStateField) != 0;
      LoadEffectCue(m);
      SetFadeStartsFromValues(AttributeListIn(Load32(record + kEffectBackgroundAttributeField)),
                              kFadeFromLevelsOffset);
      if (running && Load8(record + kEffectBackgroundRowField) != kNoShapeRow)
        PlayShapeRow(Load8(record + kEffectBackgroundRowField));
      BuildEffectTouchMaps(m);
      std::memset(ArenaPtr(TouchMap(m, 1)), 0, kTouchMapSize);
      LoadEffectStep(m);
      SetFadeStartsFromValues(AttributeListIn(Load32(record + kEffectStepAttributeField)),
                              kFadeFromLevelsOffset);
      if (running && Load8(record + kEffectStepRowField) != kNoShapeRow)
        PlayShapeRow(Load8(record + kEffectStepRowField));
      EmptyStepCrossfade(m);
    } else if (kind == kAssignCueListKind) {
      const u32 player = record + kPlayerAreaField;
      InitMasterPlayer(m, player);
      // The mark bit is taken off both cue numbers before the player is loaded from them.
      for (u32 field : {kPlayerOutCueField, kPlayerInCueField})
        Store16(player + field, static_cast<u16>(Load16(player + field) & ~kPlayerCueMark));
      CueListPlayerToRow(player, 0);
      LoadPlayerInSide(player, 0);
      // The times are loaded with true here, where a new assignment passes false, as for the kept
      // counter of the content masters.
      LoadPlayerTimes(player, true);
    }
  }
  // One rebuild is posted after the loop, when the masters have been loaded again.
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

}  // namespace zn
