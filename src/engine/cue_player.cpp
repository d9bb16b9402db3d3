/*
 * Runs one cue-list player, the 330-byte record inside each crossfader and cue-list master, from
 * one cue to the next. The out side holds what is on stage and the in side what comes next.
 * Loading builds each side's contents from its cue word, and LoadPlayerTimes then lays waits,
 * delays and fades on one count line, which the tick or the faders move the two counters along. At
 * the end the in cue becomes the out cue and the next one is chosen and loaded. The order is state
 * first, then contents, times and take-over, since each stage reads what the one before it wrote.
 */
#include "engine/cue_player.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/level_math.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/palettes.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/library_calls.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/masters_load.h"
#include "engine/output.h"
#include "engine/shapes_runtime.h"
#include "ui/beeper.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Waits, delays and start points are converted with T, fade lengths and part ends with T1. Keep
// that split when adding a time, so that borders compared with each other are converted alike.
u32 T(u16 tenths) { return TenthsToFadeCount(tenths, true); }
u32 T1(u16 tenths) { return TenthsToFadeCount(tenths, false); }
// A stored 0 means that the cue has no time of its own, so the show's default at that offset is
// read each time the times are loaded.
u16 OrDefault(u16 value, u32 defaultOffset) { return value != 0 ? value : Load16(defaultOffset); }

u8 State(u32 p) { return Load8(p + kPlayerStateField); }
void SetState(u32 p, u8 s) { Store8(p + kPlayerStateField, s); }
u32 Get(u32 p, u32 field) { return Load32(p + field); }
void Set(u32 p, u32 field, u32 v) { Store32(p + field, v); }
u8 Progress(u32 n, u32 low, u32 high) { return static_cast<u8>(RangeProgress(n, low, high)); }

u8 PlaybackNumber(u32 p) { return Load8(p + kPlayerNumberField); }
// p of the shape rows 2p and 2p + 1: the master index, 48 + x for crossfader x.
u8 RowBase(u32 p) {
  // Numbers 0 and 1 are the crossfaders, and master m has number m + 2. Master 5 has number 7 and
  // base 5, so its out shapes use row 10 and its in shapes row 11; crossfader 1 has base 49 and
  // rows 98 and 99.
  const u8 n = PlaybackNumber(p);
  return static_cast<u8>(n < 2 ? 48 + n : n - 2);
}
// A master's out area is its index and its in area the index plus 48, so master 5 uses areas 5 and
// 53. An index of 48 or more would run into the in areas. A crossfader has its two areas side by
// side from kCrossfaderAreaBase.
u32 OutIntensityArea(u32 p) {
  const u8 n = PlaybackNumber(p);
  return n < 2 ? kCrossfaderAreaBase + 2u * n : n - 2u;
}
u32 InIntensityArea(u32 p) {
  const u8 n = PlaybackNumber(p);
  return n < 2 ? kCrossfaderAreaBase + 2u * n + 1 : n - 2u + 48;
}

PartsArea PlayerParts(u32 p) { return {p + kPlayerPartsFlagField, p + kPlayerPartSlotsField}; }

u16 CueWord(u32 p, u32 field) { return Load16(p + field); }
// Strips the mark, so a capture still tells which cue it stands for. Code that must tell a capture
// from a cue has to use CueWord instead.
u16 CueNumber(u32 p, u32 field) { return static_cast<u16>(CueWord(p, field) & ~kPlayerCueMark); }

// A pointer field of 0 means that the side has no fader, as for the out side of a master. ArmSide
// then does nothing.
u8* TakeoverAt(u32 p, u32 field) {
  const u32 record = Get(p, field);
  return record == 0 ? nullptr : ArenaPtr(record);
}

void ArmSide(u32 p, u32 field, u8 level, bool inverted) {
  if (u8* record = TakeoverAt(p, field)) ArmTakeoverInv(record, level, inverted);
}

// Falls from 255 to 0 while the out counter runs from out start to out end: a progress of 60 gives
// a level of 195.
u8 OutLevel(u32 p) {
  return static_cast<u8>(255 - Progress(Get(p, kPlayerOutCounterField), Get(p, kPlayerOutStartField),
                                        Get(p, kPlayerOutEndField)));
}
// Measured over the whole in window, which parts and, on masters, the out fade may widen.
// PlayerInBaseProgress gives the progress of the cue's base alone.
u8 InLevel(u32 p) {
  return Progress(Get(p, kPlayerInCounterField), Get(p, kPlayerInStartField), Get(p, kPlayerInEndField));
}

// A build that did not fit leaves the side empty (the builder showed its message).
void FinishSide(u32 intensityArea, u32 attributeArea, u32 p, u32 intensityField, u32 attributeField) {
  CloseContentsPart();
  if (!EndContents()) {
    // The side's pointers were set to the builder's cursors, so they have to be put back to the
    // start of the area together with emptying it.
    EmptyContents(intensityArea, attributeArea);
    Set(p, intensityField, IntensityArea(intensityArea));
    Set(p, attributeField, AttributeArea(attributeArea));
  }
}

// Profile parts run inside the in fade; a cue's own parts keep their own delay and time
// from the end of the wait.
void TimePlayerParts(u32 p, u32 cue, u32 wait, u32 delayEnd, u16 inTime, u32& start, u32& end) {
  if (Load8(p + kPlayerPartsFlagField) == 0 || cue == 0) return;
  const u32 profile = ProfileOfTiming(Load8(cue + kCueTimingField));
  for (u32 k = 1; k <= kPartSlotCount; ++k) {
    const u32 slot = PartSlot(PlayerParts(p), k);
    const u8 source = Load8(slot + kSlotSourceField);
    u32 s;
    u32 f;
    if (source == kSlotFromCuePart) {
      const u32 entry = CuePartEntry(Load16(cue), k);
      // A slot without a matching entry in the cue keeps the times it has and does not widen the
      // window.
      if (entry == 0) continue;
      s = wait + T(Load16(entry + kCuePartDelayField));
      f = s + T1(Load16(entry + kCuePartTimeField));
    } else if (source != 0) {
      // The profile row gives begin and end as shares of 255 of the in time, both counted from the
      // end of the in delay. With an in time of 50 tenths, a begin of 51 and an end of 204 run the
      // part from 10 to 40 tenths.
      s = delayEnd + T(static_cast<u16>(inTime * TemplateRowBegin(profile, k - 1) / 255));
      f = delayEnd + T1(static_cast<u16>(inTime * TemplateRowEnd(profile, k - 1) / 255));
    } else {
      continue;
    }
    Store32(slot + kSlotStartField, s);
    Store32(slot + kSlotEndField, f);
    // Widens the caller's in window, so that the step is not complete before its last part is. The
    // end of the in delay and the end of the base stay as they are.
    start = std::min(start, s);
    end = std::max(end, f);
  }
}

// Marks the parts whose start lies in from..to, with `to` itself left out. Successive ticks
// therefore meet each start once: a move from 10 to 20 takes starts 10 to 19, and the next move
// takes 20. With `ending` the parts are just unmarked, without new fade starts or shapes.
void SetParts(u32 p, bool started, u32 from, u32 to, bool ending) {
  if (Load8(p + kPlayerPartsFlagField) == 0) return;
  for (u32 k = 1; k <= kPartSlotCount; ++k) {
    const u32 slot = PartSlot(PlayerParts(p), k);
    if (Load8(slot + kSlotSourceField) == 0) continue;
    const u32 s = Load32(slot + kSlotStartField);
    if (s < from || s >= to) continue;
    Store8(slot + kSlotStartedField, started ? 1 : 0);
    // Attributes fade from the value in the mix at the moment the part starts, so they leave from
    // where the output stands and do not jump.
    if (!ending) SetFadeStartsFromCells(AttributeListIn(Load32(slot + kSlotAttributeField)), kMixBufferOffset);
    const u8 row = Load8(slot + kSlotShapeRowField);
    if (row < kNoShapeRow && !ending) PlayShapeRow(row);
  }
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------------

void AssignPlayerAreas(u32 p) {
  Set(p, kPlayerOutIntensityField, IntensityArea(OutIntensityArea(p)));
  Set(p, kPlayerOutAttributeField, AttributeArea(OutIntensityArea(p)));
  Set(p, kPlayerInIntensityField, IntensityArea(InIntensityArea(p)));
  Set(p, kPlayerInAttributeField, AttributeArea(InIntensityArea(p)));
}

// A master has a single fader, so its record supplies the in take-over and the out pointer stays
// 0. The number has to be stored before AssignPlayerAreas, which derives the areas from it.
void InitMasterPlayer(u8 master, u32 p) {
  const u32 record = MasterOffset(master);
  Set(p, kPlayerLevelPointerField, record + kMasterLevelField);
  Set(p, kPlayerRatePointerField, record + kMasterRateField);
  Set(p, kPlayerInTakeoverPointerField, record + kMasterTakeoverField);
  Set(p, kPlayerOutTakeoverPointerField, 0);
  Store8(p + kPlayerNumberField, static_cast<u8>(master + 2));
  AssignPlayerAreas(p);
  Store8(p + kPlayerOutShapeRowField, kNoShapeRow);
  Store8(p + kPlayerInShapeRowField, kNoShapeRow);
}

// Mixes this player alone into a scratch image and adds the image to the contents being built. It
// has to run between BeginContents and FinishSide. Without scratch memory nothing is added and the
// side ends up empty.
void CapturePlayerOutput(u32 p, u32 intensityArea, u32 attributeArea) {
  ScratchLevelImage scratch;
  if (!scratch) return;
  const u8 n = PlaybackNumber(p);
  if (n < 2) {
    // MixCrossfader takes the level from the record, so the level byte is set to full for the
    // capture and put back afterwards. Otherwise a playback at half level would be captured at
    // half and then halved again when the capture is mixed. Masters pass the full level as an
    // argument.
    const u32 levelByte = CrossfaderOffset(n) + kCrossfaderLevelField;
    const u8 saved = Load8(levelByte);
    Store8(levelByte, kFullPlaybackLevel);
    MixCrossfader(scratch.cells(), n, 1);
    Store8(levelByte, saved);
  } else {
    MixCueListPlayer(scratch.cells(), p, static_cast<u16>(kMixOwnerMasterBase + n - 2), kFullPlaybackLevel);
  }
  (void)intensityArea;
  (void)attributeArea;
  AddImagePartToContents(scratch.offset(), kAllParts);
}

// Builds the out side from its cue word: a marked word captures the player's output, a plain one
// takes the cue's base lists, and 0 or a cue that is gone leaves it empty. Mode 0 loads and plays
// the cue's own shapes, mode 1 takes over the running shapes of the in side, and any other mode
// clears the row.
void CueListPlayerToRow(u32 p, u8 mode) {
  const u32 area = OutIntensityArea(p);
  const u8 row = static_cast<u8>(2 * RowBase(p));
  Store8(p + kPlayerOutShapeRowField, kNoShapeRow);
  BeginContents(area, area);
  Set(p, kPlayerOutIntensityField, ContentsIntensityCursor());
  Set(p, kPlayerOutAttributeField, ContentsAttributeCursor());
  const u16 word = CueWord(p, kPlayerOutCueField);
  BlockHandle shapes = 0;
  if ((word & kPlayerCueMark) != 0) {
    CapturePlayerOutput(p, area, area);
  } else if (word != 0) {
    if (const u32 cue = FindCue(word)) {
      AddLevelListsToContents(Load32(cue + kCueChannelListField), Load32(cue + kCueAttributeListField), false);
      if (mode == 0) shapes = Load32(cue + kCueShapeListField);
    }
  }
  FinishSide(area, area, p, kPlayerOutIntensityField, kPlayerOutAttributeField);
  // This build used the current cue data, so a reload that was put off is no longer due.
  Store8(p + kPlayerOutReloadField, 0);
  if (mode == 0) {
    LoadShapeRow(row, shapes, 255, 255);
    if (shapes != 0) {
      Store8(p + kPlayerOutShapeRowField, row);
      PlayShapeRow(row);
    }
  } else if (mode == 1) {
    const u8 inRow = Load8(p + kPlayerInShapeRowField);
    // The out row is even and the in row is the next one, so for master 5 the instances move from
    // row 11 to row 10. Moving them, rather than loading the list again, keeps the shapes that are
    // already running.
    MoveShapeRowInstances(static_cast<u8>(row + 1), row);
    if (inRow < kNoShapeRow) {
      Store8(p + kPlayerOutShapeRowField, row);
      SetShapeRowLevel(row, 3, 255);
    }
  } else {
    ClearShapeRow(row);
  }
}

// Freezes a step under way as the new out side. The word keeps the number of the cue that was
// coming in, so in cue 12 gives 0x800C: the mark makes the build a capture, while the wait time
// and BACK still find cue 12. Call it before the in side is replaced, because the capture needs
// both sides as they are.
void CaptureOutSide(u32 p) {
  Store16(p + kPlayerOutCueField, static_cast<u16>(CueWord(p, kPlayerInCueField) | kPlayerCueMark));
  CueListPlayerToRow(p, 0);
}

// Builds the in side from its cue word, with parts and shapes. Mode 0 is the plain load, mode 2
// takes over the running shapes of the out row for a BACK step, and any other mode clears the row.
// It resets the slot times to 0, so LoadPlayerTimes has to follow before the parts can run.
void LoadPlayerInSide(u32 p, u8 mode) {
  const u32 area = InIntensityArea(p);
  const u8 row = static_cast<u8>(2 * RowBase(p) + 1);
  Store8(p + kPlayerInShapeRowField, kNoShapeRow);
  Store8(p + kPlayerPartsFlagField, 0);
  // Slots left from the previous cue would otherwise be timed and started along with the new one.
  std::memset(ArenaPtr(p + kPlayerPartSlotsField), 0, kPartSlotCount * kPartSlotSize);
  BeginContents(area, area);
  Set(p, kPlayerInIntensityField, ContentsIntensityCursor());
  Set(p, kPlayerInAttributeField, ContentsAttributeCursor());
  const u16 word = CueWord(p, kPlayerInCueField);
  ShapeLoad shapes;
  // The mark has two meanings here: without the back flag the word asks for a capture, and with it
  // the cue was loaded by BACK and the mark is just stripped.
  if ((word & kPlayerCueMark) != 0 && Load8(p + kPlayerBackField) == 0) {
    CapturePlayerOutput(p, area, area);
  } else if (word != 0) {
    if (const u32 cue = FindCue(static_cast<u16>(word & ~kPlayerCueMark))) {
      const u8 timing = Load8(cue + kCueTimingField);
      const bool parts = (timing & kCueHasParts) != 0;
      const BlockHandle table = Load32(cue + kCuePartTableField);
      const BlockHandle list = Load32(cue + kCueShapeListField);
      const u32 rowField = p + kPlayerInShapeRowField;
      if (Load8(p + kPlayerBackField) == 0 && parts && table != 0) {
        AddCuePartTable(PlayerParts(p), rowField, row, table, shapes);
      } else if (Load8(p + kPlayerBackField) == 0 && !parts) {
        // A cue without parts of its own can still be spread over the slots by its profile, which
        // is why the slots are passed on here as well.
        if (!BuildCueContents(cue, PlayerParts(p))) EmptyContents(area, area);
        if (list != 0) {
          shapes.list = list;
          PlaceTemplateShapes(PlayerParts(p), rowField, row, ProfileOfTiming(timing), shapes);
        }
      } else {
        // The back step, and a cue marked for parts that has no part table, play the
        // cue's base lists.
        AddLevelListsToContents(Load32(cue + kCueChannelListField), Load32(cue + kCueAttributeListField),
                                false);
        if (list != 0) {
          shapes.list = list;
          Store8(rowField, row);
        }
      }
    }
  }
  if (mode != 0) {
    // Shapes are taken only by a plain load; the other modes hand rows over.
    Store8(p + kPlayerInShapeRowField, kNoShapeRow);
    for (u32 k = 1; k <= kPartSlotCount; ++k) Store8(PartSlot(PlayerParts(p), k) + kSlotShapeRowField, kNoShapeRow);
  }
  FinishSide(area, area, p, kPlayerInIntensityField, kPlayerInAttributeField);
  Store8(p + kPlayerInReloadField, 0);
  if (mode == 0) {
    LoadShapeRow(row, shapes.list, shapes.level, shapes.rate);
  } else if (mode == 2) {
    const u8 outRow = Load8(p + kPlayerOutShapeRowField);
    // The mirror of the move at the end of a step: in a BACK step the cue on stage becomes the in
    // side, and its running shapes go along from the even row to the odd one.
    MoveShapeRowInstances(static_cast<u8>(row - 1), row);
    if (outRow < kNoShapeRow) Store8(p + kPlayerInShapeRowField, row);
  } else {
    ClearShapeRow(row);
  }
}

// Works out the borders of the wait, the delays and the fades from the out cue's wait and the in
// cue's times. With `keep` the counters are carried over to the matching place between the new
// borders, so a fade under way goes on. Without it they are set to the starting point that the run
// state asks for, so the state has to be set before the call.
void LoadPlayerTimes(u32 p, bool keep) {
  // The old borders have to be read before the new ones are stored, since the mapping needs both.
  // The out side has three real borders and repeats its end to fill the five that MapPiecewise
  // takes.
  const u32 oldOut[5] = {Get(p, kPlayerWaitEndField), Get(p, kPlayerOutStartField), Get(p, kPlayerOutEndField),
                         Get(p, kPlayerOutEndField), Get(p, kPlayerOutEndField)};
  const u32 oldIn[5] = {Get(p, kPlayerWaitEndField), Get(p, kPlayerInStartField), Get(p, kPlayerInDelayEndField),
                        Get(p, kPlayerInBaseEndField), Get(p, kPlayerInEndField)};
  const bool back = Load8(p + kPlayerBackField) != 0;
  const u16 backTime = back ? Load16(kGoBackTimeOffset) : 0;

  u32 wait = 0;
  const u16 outCue = CueNumber(p, kPlayerOutCueField);
  if (!back && outCue != 0) {
    if (const u32 cue = FindCue(outCue)) {
      const u16 hold = OrDefault(Load16(cue + kCueWaitField), kDefaultWaitTimeOffset);
      // 0xFFFF stands for no automatic follow-on. It adds no wait here, and CompleteStep reads the
      // same value as a stop.
      wait = hold == 0xFFFF ? 0 : T(hold);
    }
  }
  u32 outStart = wait, outEnd, inStart = wait, inDelayEnd = wait, inBaseEnd, inEnd;
  const u32 in = FindCue(CueNumber(p, kPlayerInCueField));
  if (CueNumber(p, kPlayerInCueField) != 0 && in != 0) {
    const u16 inTime = backTime != 0 ? backTime : OrDefault(Load16(in + kCueInTimeField), kDefaultInTimeOffset);
    const u16 outTime = backTime != 0 ? backTime : OrDefault(Load16(in + kCueOutTimeField), kDefaultOutTimeOffset);
    if (!back) {
      // An example in seconds: a wait of 2, out delay 1, in delay 3, out time 4 and in time 5 give
      // an out fade from 3 to 7 and an in fade from 5 to 10. A BACK step skips this and has
      // neither wait nor delays.
      outStart = wait + T(Load16(in + kCueOutDelayField));
      inStart = inDelayEnd = wait + T(Load16(in + kCueInDelayField));
    }
    outEnd = outStart + T1(outTime);
    inBaseEnd = inEnd = inDelayEnd + T1(inTime);
    TimePlayerParts(p, in, wait, inDelayEnd, inTime, inStart, inEnd);
  } else {
    // With no in cue, or one that is gone, the default times are used, so the out side still
    // fades.
    outEnd = outStart + T1(backTime != 0 ? backTime : Load16(kDefaultOutTimeOffset));
    inBaseEnd = inEnd = inDelayEnd + T1(backTime != 0 ? backTime : Load16(kDefaultInTimeOffset));
  }
  // A master runs on one counter, so its in window has to cover the out fade too. With an out fade
  // from 3 to 7 and an in fade from 5 to 10 the window becomes 3 to 10.
  if (!IsCrossfaderPlayer(p)) {
    inStart = std::min(inStart, outStart);
    inEnd = std::max(inEnd, outEnd);
  }
  Set(p, kPlayerWaitEndField, wait);
  Set(p, kPlayerOutStartField, outStart);
  Set(p, kPlayerOutEndField, outEnd);
  Set(p, kPlayerInStartField, inStart);
  Set(p, kPlayerInDelayEndField, inDelayEnd);
  Set(p, kPlayerInBaseEndField, inBaseEnd);
  Set(p, kPlayerInEndField, inEnd);

  if (keep) {
    const u32 newOut[5] = {wait, outStart, outEnd, outEnd, outEnd};
    const u32 newIn[5] = {wait, inStart, inDelayEnd, inBaseEnd, inEnd};
    const u32 n = MapPiecewise(Get(p, kPlayerInCounterField), oldIn, newIn);
    Set(p, kPlayerInCounterField, n);
    Set(p, kPlayerOutCounterField,
        IsCrossfaderPlayer(p) ? MapPiecewise(Get(p, kPlayerOutCounterField), oldOut, newOut) : n);
    return;
  }
  // The counters start behind the wait, so GO begins at once; an automatic follow-on starts at 0
  // and runs through the wait. A BACK step starts at the end and runs down. With out end 700 and
  // in end 1000, both crossfader counters start at 1000, and the out counter has 300 counts to go
  // before it reaches its fade.
  u32 n = wait;
  if (State(p) == kPlayerWaiting) n = 0;
  if (State(p) == kPlayerFadingBack) n = IsCrossfaderPlayer(p) ? std::max(outEnd, inEnd) : inEnd;
  Set(p, kPlayerOutCounterField, n);
  Set(p, kPlayerInCounterField, n);
}

void SyncPlayerFaderEnd(u32 p) {
  // The faders stand where the last manual crossfade left them: a fader that is up when its
  // take-over record says so runs the next crossfade down.
  const u8* in = TakeoverAt(p, kPlayerInTakeoverPointerField);
  // Without an in fader the flag keeps its value.
  if (in == nullptr) return;
  Store8(p + kPlayerFaderEndField, in[kTakeoverPositionOffset] >= 128 ? 1 : 0);
}

// Arms both take-over records with the levels the fade has now, so call it after the times and
// counters are set. The two sides get opposite directions, and the fader-end flag swaps them,
// because the faders stand at the other end after each manual crossfade.
void ArmPlayerTakeover(u32 p) {
  const bool end = Load8(p + kPlayerFaderEndField) != 0;
  ArmSide(p, kPlayerOutTakeoverPointerField, OutLevel(p), !end);
  ArmSide(p, kPlayerInTakeoverPointerField, InLevel(p), end);
}

void ZeroPlayer(u32 p) {
  SetState(p, kPlayerLoaded);
  Store8(p + kPlayerBackField, 0);
  SyncPlayerFaderEnd(p);
  // The cue on stage becomes the next cue again. The in side has to take over the number before
  // the out word is cleared. Once the out word is 0, LoadPlayerTimes finds no wait and the
  // counters start at 0.
  if (CueWord(p, kPlayerOutCueField) != 0) {
    Store16(p + kPlayerInCueField, CueNumber(p, kPlayerOutCueField));
    LoadPlayerInSide(p, 0);
    Store16(p + kPlayerOutCueField, 0);
    CueListPlayerToRow(p, 0);
  }
  LoadPlayerTimes(p, false);
  ArmPlayerTakeover(p);
  UpdatePlayerKeyLeds(p);
}

void UpdatePlayerKeyLeds(u32 p) {
  const u8 n = PlaybackNumber(p);
  if (n >= 2) return UpdateMasterKeyLed(static_cast<u8>(n - 2));
  // A crossfader beyond the configured count has no LEDs to set.
  if (n >= g_CrossfaderCount) return;
  // The two LEDs of the crossfader's faders show which way the next crossfade runs.
  u8 low = kLedOff;
  u8 high = kLedOff;
  if (State(p) != kPlayerEmpty) {
    const bool end = Load8(p + kPlayerFaderEndField) != 0;
    low = end ? kLedOn : kLedOff;
    high = end ? kLedOff : kLedOn;
  }
  SetKeyLed(static_cast<u8>(kCrossfaderFaderLedBase + 2 * n), low);
  SetKeyLed(static_cast<u8>(kCrossfaderFaderLedBase + 2 * n + 1), high);
}

void ClearLoopCounters(u32 p) { std::memset(ArenaPtr(p + kPlayerLoopCountersField), 0, kPlayerLoopCounters * 4); }

// Runs the command of the cue that is coming in. A word marked as a capture or by BACK runs none.
// The top bit of the command byte is ignored: 0x83 gives kind 3, which is sent as device command
// 1, while kind 1 starts a macro and kind 0 does nothing.
void RunCueCommand(u32 p) {
  const u16 word = CueWord(p, kPlayerInCueField);
  if (word == 0 || (word & kPlayerCueMark) != 0) return;
  const u32 cue = FindCue(word);
  if (cue == 0) return;
  const u8 kind = Load8(cue + kCueCommandField) & 0x7F;
  const u16 number = Load16(cue + kCueCommandNumberField);
  if (kind == 1) {
    if (MacroExists(number)) RunMacro(number);
  } else if (kind >= 2) {
    SendDeviceCommand(static_cast<u8>(kind - 2), number);
  }
}

// ---- Edits of what the player holds ---------------------------------------------------------

namespace {

// The attributes a side had reached, written into a copy of the mix, so that a rebuilt side
// fades on from where the output has them.
void StorePlayerPartTags(u32 p, u32 cells) {
  if (Load8(p + kPlayerInStartedField) != 0)
    StoreFadeListTags(AttributeListIn(Get(p, kPlayerInAttributeField)), cells);
  if (Load8(p + kPlayerPartsFlagField) == 0) return;
  for (u32 k = 1; k <= kPartSlotCount; ++k) {
    const u32 slot = PartSlot(PlayerParts(p), k);
    if (Load8(slot + kSlotSourceField) != 0 && Load8(slot + kSlotStartedField) != 0)
      StoreFadeListTags(AttributeListIn(Load32(slot + kSlotAttributeField)), cells);
  }
}

// The base and every part that the in counter has passed start again from `cells`.
void StartLivePlayerParts(u32 p, u32 cells) {
  // The borders are as strict as in the tick: a start that equals the counter is not passed yet.
  // The tick's next move includes that start, so nothing is started twice or left out.
  const u32 n = Get(p, kPlayerInCounterField);
  if (n > Get(p, kPlayerInDelayEndField)) {
    Store8(p + kPlayerInStartedField, 1);
    SetFadeStartsFromCells(AttributeListIn(Get(p, kPlayerInAttributeField)), cells);
    const u8 row = Load8(p + kPlayerInShapeRowField);
    if (row < kNoShapeRow) PlayShapeRow(row);
  }
  if (Load8(p + kPlayerPartsFlagField) == 0) return;
  for (u32 k = 1; k <= kPartSlotCount; ++k) {
    const u32 slot = PartSlot(PlayerParts(p), k);
    if (Load8(slot + kSlotSourceField) == 0 || Load32(slot + kSlotStartField) >= n) continue;
    Store8(slot + kSlotStartedField, 1);
    SetFadeStartsFromCells(AttributeListIn(Load32(slot + kSlotAttributeField)), cells);
    const u8 row = Load8(slot + kSlotShapeRowField);
    if (row < kNoShapeRow) PlayShapeRow(row);
  }
}

bool UsesPalette(BlockHandle channels, BlockHandle attributes, u16 id) {
  // DIM palettes can be referred to from the channel list as well, so both lists are searched for
  // them; for other palettes the attribute list is enough.
  if (IsDimPalette(id) && ListRefersToPalette(channels, id)) return true;
  return PlainListRefersToPalette(attributes, id);
}

bool SideUsesPalette(u32 p, u32 field, u16 id) {
  const u16 word = CueWord(p, field);
  // A capture holds plain levels with no link to the cue, so a palette edit does not concern it.
  if (word == 0 || (word & kPlayerCueMark) != 0) return false;
  return id == 0 || CueUsesPalette(word, id);
}

}  // namespace

// Rebuilds the out side without a jump on stage. The reached attributes are stored from the old
// list first, as the rebuild replaces it, and the new list then takes its fade starts from them.
// They go into a copy, which leaves the live mix untouched. Without scratch memory the old
// contents stay.
void ReloadPlayerOutSide(u32 p) {
  ScratchLevelImage scratch;
  if (!scratch) return;
  std::memcpy(ArenaPtr(scratch.cells()), ArenaPtr(kMixBufferOffset), kMixBufferSize);
  StoreFadeListTags(AttributeListIn(Get(p, kPlayerOutAttributeField)), scratch.cells());
  CueListPlayerToRow(p, 0);
  SetFadeStartsFromCells(AttributeListIn(Get(p, kPlayerOutAttributeField)), scratch.cells());
}

// Like the out side, but parts need more: the load clears the slots with their times and started
// flags. The times therefore have to be loaded again, with the counters kept, before
// StartLivePlayerParts can tell which parts are already running.
void ReloadPlayerInSide(u32 p) {
  ScratchLevelImage scratch;
  if (!scratch) return;
  std::memcpy(ArenaPtr(scratch.cells()), ArenaPtr(kMixBufferOffset), kMixBufferSize);
  StorePlayerPartTags(p, scratch.cells());
  LoadPlayerInSide(p, 0);
  LoadPlayerTimes(p, true);
  StartLivePlayerParts(p, scratch.cells());
}

bool CueUsesPalette(u16 number, u16 id) {
  const u32 cue = FindCue(number);
  if (cue == 0) return false;
  if (UsesPalette(Load32(cue + kCueChannelListField), Load32(cue + kCueAttributeListField), id)) return true;
  const LevelListRef table = ListOfHandle(Load32(cue + kCuePartTableField));
  // The walk ends at the end key or at the last whole entry that fits in the block, whichever
  // comes first.
  for (u32 e = table.offset; e + kCuePartSize <= table.offset + table.bytes; e += kCuePartSize) {
    if (Load16(e) == kCuePartEnd) break;
    // A part's DIM references sit in its channel list, as in the cue's own.
    if (UsesPalette(Load32(e + kCuePartChannelListField), Load32(e + kCuePartAttributeListField), id)) return true;
  }
  return false;
}

namespace {

// A side that is on stage while a blind edit keeps the playback running reloads when its
// fader next brings it to rest; true when it was rebuilt now.
bool RefreshSide(u32 p, bool hit, bool keepRunning, bool live, u32 reloadField, void (*reload)(u32)) {
  if (!hit) return false;
  // A side at level 0 is not seen, so it is rebuilt at once even while the playback is to be left
  // running.
  if (keepRunning && live) {
    Store8(p + reloadField, 1);
    return false;
  }
  reload(p);
  return true;
}

}  // namespace

// Both sides are refreshed before the results are joined; putting the calls straight into the `||`
// would skip the in side whenever the out side was rebuilt. Palette 0 matches any cue.
bool RefreshPlayerForPalette(u32 p, u16 id, bool keepRunning) {
  const bool out = RefreshSide(p, SideUsesPalette(p, kPlayerOutCueField, id), keepRunning, OutLevel(p) != 0,
                               kPlayerOutReloadField, ReloadPlayerOutSide);
  const bool in = RefreshSide(p, SideUsesPalette(p, kPlayerInCueField, id), keepRunning, InLevel(p) != 0,
                              kPlayerInReloadField, ReloadPlayerInSide);
  return out || in;
}

// Lowers the passes that are left but does not raise them: with 5 left and a new loop count of 3
// the counter becomes 3, while 2 left stay 2.
void LowerPlayerLoopCounters(u32 p, u16 cue) {
  const u32 rec = FindCue(cue);
  const u16 loops = rec != 0 ? Load16(rec + kCueLoopField) : 0;
  for (u32 i = 0; i < kPlayerLoopCounters; ++i) {
    const u32 e = p + kPlayerLoopCountersField + 4 * i;
    if (Load16(e) == cue && Load16(e + 2) > loops) Store16(e + 2, loops);
  }
}

// Cue 0 stands for every cue. Captures are not rebuilt, because they no longer depend on the cue.
bool RefreshPlayerForCue(u32 p, u16 cue, bool keepRunning) {
  if (State(p) == kPlayerEmpty) return false;
  const auto holds = [&](u32 field) {
    const u16 word = CueWord(p, field);
    return word != 0 && (word & kPlayerCueMark) == 0 && (cue == 0 || word == cue);
  };
  bool changed = RefreshSide(p, holds(kPlayerOutCueField), keepRunning, OutLevel(p) != 0, kPlayerOutReloadField,
                             ReloadPlayerOutSide);
  changed |= RefreshSide(p, holds(kPlayerInCueField), keepRunning, InLevel(p) != 0, kPlayerInReloadField,
                         ReloadPlayerInSide);
  // This compares the numbers without the mark: a capture of the cue keeps its contents but still
  // takes the wait time from it, so the times are loaded even where no side was rebuilt.
  if (cue == 0 || cue == CueNumber(p, kPlayerOutCueField) || cue == CueNumber(p, kPlayerInCueField)) {
    LoadPlayerTimes(p, true);
    changed = true;
  }
  if (cue != 0) LowerPlayerLoopCounters(p, cue);
  return changed;
}

// With `first` 0 every cue counts as deleted. The number goes but the mark stays, so 0x800C
// becomes 0x8000 and the out side is still a capture, now without a cue behind it.
bool ClearPlayerDeletedCues(u32 p, u16 first, u16 last) {
  const auto inRange = [&](u16 n) { return n != 0 && (first == 0 || (n >= first && n <= last)); };
  bool changed = false;
  if (inRange(CueNumber(p, kPlayerOutCueField))) {
    Store16(p + kPlayerOutCueField, static_cast<u16>(CueWord(p, kPlayerOutCueField) & kPlayerCueMark));
    CueListPlayerToRow(p, 0);
    changed = true;
  }
  if (inRange(CueNumber(p, kPlayerInCueField))) {
    Store16(p + kPlayerInCueField, static_cast<u16>(CueWord(p, kPlayerInCueField) & kPlayerCueMark));
    LoadPlayerInSide(p, 0);
    LoadPlayerTimes(p, true);
    changed = true;
  }
  for (u32 i = 0; i < kPlayerLoopCounters; ++i) {
    const u32 e = p + kPlayerLoopCountersField + 4 * i;
    // Frees the counter, so that a later cue with the same number starts with its full loop count.
    if (inRange(Load16(e))) Store32(e, 0);
  }
  return changed;
}

bool PlayerHoldsNoCue(u32 p) {
  return CueNumber(p, kPlayerOutCueField) == 0 && CueNumber(p, kPlayerInCueField) == 0;
}

// For edits that change times and not levels: the contents stay and the fade goes on from its
// place between the new borders.
bool RefreshPlayerCueTimes(u32 p, u16 cue) {
  const bool held = cue == 0 || cue == CueNumber(p, kPlayerOutCueField) || cue == CueNumber(p, kPlayerInCueField);
  if (!held || State(p) == kPlayerEmpty) return false;
  LoadPlayerTimes(p, true);
  if (cue != 0) LowerPlayerLoopCounters(p, cue);
  return true;
}

bool EmptyPlayerForPage(u32 p) {
  // While a step is under way both sides are on stage, so the picture is frozen into the out side
  // first. A loaded player shows its out side alone and can drop the in cue directly.
  if (CueWord(p, kPlayerInCueField) != 0 && State(p) != kPlayerLoaded) CaptureOutSide(p);
  Store16(p + kPlayerInCueField, 0);
  LoadPlayerInSide(p, 0);
  LoadPlayerTimes(p, false);
  ArmPlayerTakeover(p);
  // True when nothing is left on the out side. A capture does not count as empty, since its word
  // carries the mark even without a cue number.
  return Load8(p + kPlayerBackField) == 0 && CueWord(p, kPlayerOutCueField) == 0;
}

// ---- The steps --------------------------------------------------------------------------

void StartCrossedPlayerParts(u32 p, u32 oldIn) {
  const u32 n = Get(p, kPlayerInCounterField);
  const u32 delayEnd = Get(p, kPlayerInDelayEndField);
  if (oldIn <= delayEnd && delayEnd < n) {
    Store8(p + kPlayerInStartedField, 1);
    SetFadeStartsFromCells(AttributeListIn(Get(p, kPlayerInAttributeField)), kMixBufferOffset);
    const u8 row = Load8(p + kPlayerInShapeRowField);
    if (row < kNoShapeRow) PlayShapeRow(row);
  }
  SetParts(p, true, oldIn, n, false);
}

// The same borders in the other direction: parts the counter has run back over lose their started
// flag, so going forwards again takes new fade starts from the mix.
void EndCrossedPlayerParts(u32 p, u32 oldIn) {
  const u32 n = Get(p, kPlayerInCounterField);
  const u32 delayEnd = Get(p, kPlayerInDelayEndField);
  if (n <= delayEnd && delayEnd < oldIn) Store8(p + kPlayerInStartedField, 0);
  SetParts(p, false, n, oldIn, true);
}

// Picks the next in cue in a fixed order: a page waiting for the master, then a requested restart
// at the first cue, then the link or the following cue, and last the rule for the end of the list.
// It counts loop passes on the way, so call it once per step. A result other than 0 means that the
// page load has taken over.
u8 ChooseNextPlayerCue(u32 p, u16 previousOut) {
  const u8 n = PlaybackNumber(p);
  if (n >= 2 && Load8(MasterOffset(n - 2) + kMasterPageLoadField) != 0) return LoadMasterFromPage(n - 2);
  if (Load8(p + kPlayerRestartField) != 0) {
    Store16(p + kPlayerInCueField, Load16(p + kPlayerFirstCueField));
    Store8(p + kPlayerRestartField, 0);
    return 0;
  }
  const u16 in = CueNumber(p, kPlayerInCueField);
  Store16(p + kPlayerInCueField, in);
  if (in != 0) {
    const u32 next = ResolveCueLink(p, in);
    Store16(p + kPlayerInCueField, next != 0 ? Load16(next) : 0);
  }
  if (Load16(p + kPlayerInCueField) != 0) return 0;
  const u8 rule = Load8(n < 2 ? kInitQlistXOffset : kInitQlistMOffset);
  if (rule == 0) {
    // With rule 0 the end of the list leads back to the cue that was on stage before this step:
    // after cue 8 has crossed to the last cue, 9, cue 8 is next again. Any other rule starts over
    // at the first cue of the range, or of the whole table where the range has none.
    Store16(p + kPlayerInCueField, previousOut);
  } else {
    u16 first = Load16(p + kPlayerFirstCueField);
    if (first == 0) {
      const u32 rec = FindRecord(kCueTableOffset, kFindFirst, 0);
      first = rec != 0 && Load16(rec) != kEndMarkKey ? Load16(rec) : 0;
    }
    Store16(p + kPlayerInCueField, first);
  }
  return 0;
}

// Ends a fade that has run back to its start and does nothing anywhere else. A crossfader has to
// have both sides back, a master just its single counter.
void FinishPlayerFade(u32 p) {
  const bool atStart = IsCrossfaderPlayer(p)
                           ? Get(p, kPlayerOutCounterField) <= Get(p, kPlayerOutStartField) &&
                                 Get(p, kPlayerInCounterField) <= Get(p, kPlayerInStartField)
                           : Get(p, kPlayerInCounterField) <= Get(p, kPlayerInStartField);
  if (!atStart) return;
  SetState(p, kPlayerLoaded);
  const bool back = Load8(p + kPlayerBackField) != 0;
  // The flag has to be cleared before the load below, or the in side would be built again from the
  // base lists, without parts and delays. After BACK from cue 5 to cue 4, the word 0x8005 becomes
  // plain 5 here and is loaded as the next cue.
  Store8(p + kPlayerBackField, 0);
  if ((CueWord(p, kPlayerInCueField) & kPlayerCueMark) != 0 || back) {
    Store16(p + kPlayerInCueField, CueNumber(p, kPlayerInCueField));
    LoadPlayerInSide(p, 0);
    LoadPlayerTimes(p, false);
  }
  UpdatePlayerKeyLeds(p);
}

namespace {

// The cue after the one now on stage becomes the in side, unless a pending page has
// reloaded the master instead (one beep); true when the in side was loaded.
bool LoadNextCue(u32 p, u16 previousOut) {
  if (ChooseNextPlayerCue(p, previousOut) != 0) {
    StartBeeps(1);
    return false;
  }
  LoadPlayerInSide(p, 0);
  LoadPlayerTimes(p, false);
  ArmPlayerTakeover(p);
  return true;
}

// The step has reached its end: the in cue goes on stage and the next one is loaded.
u8 CompleteStep(u32 p, bool manual) {
  const u16 previousOut = CueNumber(p, kPlayerOutCueField);
  u8 next = kPlayerLoaded;
  // A manual crossfade or the hold setting stops the list here. Otherwise the wait of the cue that
  // has just arrived decides, and 0xFFFF or a cue that is gone stops as well.
  if (!manual && Load8(p + kPlayerHoldField) == 0) {
    const u16 in = CueNumber(p, kPlayerInCueField);
    Store16(p + kPlayerInCueField, in);
    if (in != 0) {
      const u32 cue = FindCue(in);
      const u16 wait = cue != 0 ? OrDefault(Load16(cue + kCueWaitField), kDefaultWaitTimeOffset) : 0xFFFF;
      next = wait == 0xFFFF ? kPlayerLoaded : kPlayerWaiting;
    }
  }
  // The state has to be stored before the next cue is loaded, because LoadPlayerTimes starts the
  // counters at 0 for a waiting player and behind the wait for a loaded one.
  SetState(p, next);
  // The faders now stand at the other end, so the next manual crossfade runs the opposite way.
  if (manual) Store8(p + kPlayerFaderEndField, Load8(p + kPlayerFaderEndField) ^ 1);
  Store16(p + kPlayerOutCueField, CueNumber(p, kPlayerInCueField));
  Store8(p + kPlayerBackField, 0);
  CueListPlayerToRow(p, 1);
  if (!LoadNextCue(p, previousOut)) return kPlayerChanged;
  UpdatePlayerKeyLeds(p);
  return kPlayerOutputChanged | kPlayerChanged;
}

}  // namespace

// Called once a fader has moved the counters: at the end it completes the step, at the start it
// drops back to loaded, and in between it leaves the fade as it is. The mix is rebuilt in each
// case.
void CompletePlayerManualFade(u32 p) {
  const bool complete = Get(p, kPlayerInCounterField) >= Get(p, kPlayerInEndField) &&
                        (!IsCrossfaderPlayer(p) || Get(p, kPlayerOutCounterField) >= Get(p, kPlayerOutEndField));
  if (complete) {
    CompleteStep(p, true);
  } else {
    FinishPlayerFade(p);
  }
  PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

// ---- GO, pause, BACK ------------------------------------------------------------------------

u8 GoPlayer(u32 p) {
  const u8 s = State(p);
  if (s == kPlayerEmpty) return 0;
  if (s == kPlayerLoaded || s == kPlayerManual || s == kPlayerWaiting) {
    SetState(p, kPlayerFading);
    Store8(p + kPlayerManualField, 0);
    // After a manual part the counters stay, so GO runs on from where the faders left the
    // crossfade; the cue's command is not run in that case. From loaded or waiting the state is
    // already fading, so the counters start behind the wait.
    if (s != kPlayerManual) LoadPlayerTimes(p, false);
    ArmPlayerTakeover(p);
    if (s != kPlayerManual) RunCueCommand(p);
    UpdatePlayerKeyLeds(p);
    return kPlayerChanged;
  }
  // GO during a fade freezes the stage as the out side and crosses to the cue after the one coming
  // in. The old out number has to be read first, since the capture overwrites it and the
  // end-of-list rule may need it.
  if (s == kPlayerFading) {
    const u16 previousOut = CueNumber(p, kPlayerOutCueField);
    CaptureOutSide(p);
    if (LoadNextCue(p, previousOut)) RunCueCommand(p);
    SetState(p, kPlayerFading);
    Store8(p + kPlayerManualField, 0);
    return kPlayerOutputChanged | kPlayerChanged;
  }
  // What remains, such as a paused or backward fade, runs forwards from where its counters stand,
  // with contents and times unchanged.
  SetState(p, kPlayerFading);
  Store8(p + kPlayerManualField, 0);
  ArmPlayerTakeover(p);
  UpdatePlayerKeyLeds(p);
  return kPlayerChanged;
}

// Pausing a wait cancels the automatic follow-on and leaves the cue loaded for GO. A fade stops
// with its counters untouched, so GO or BACK can go on from there. The test counts on
// kPlayerFading coming before the other running states in their order.
u8 PausePlayer(u32 p) {
  const u8 s = State(p);
  if (s == kPlayerWaiting) {
    SetState(p, kPlayerLoaded);
    Store8(p + kPlayerBackField, 0);
  } else if (s >= kPlayerFading) {
    SetState(p, kPlayerPaused);
  } else {
    return 0;
  }
  UpdatePlayerKeyLeds(p);
  return kPlayerChanged;
}

u8 BackPlayer(u32 p) {
  const u8 s = State(p);
  if (s == kPlayerEmpty) return 0;
  u8 result = 0;
  // At rest the cue on stage becomes the in side and the one before it the out side, and the
  // counters run down from the end. A player already fading back takes this path too, so each
  // further BACK goes one more cue back.
  if (s == kPlayerLoaded || s == kPlayerWaiting || s == kPlayerFadingBack) {
    if (CueNumber(p, kPlayerOutCueField) == 0) return 0;
    Store8(p + kPlayerManualField, 0);
    SetState(p, kPlayerFadingBack);
    Store16(p + kPlayerInCueField, static_cast<u16>(CueWord(p, kPlayerOutCueField) | kPlayerCueMark));
    Store8(p + kPlayerBackField, 1);
    // The in side has to take the shapes of the out row before the out side is rebuilt for the
    // previous cue. With out cue 5, the in word becomes 0x8005 and PreviousPlayerCue then moves
    // the out side to cue 4.
    LoadPlayerInSide(p, 2);
    PreviousPlayerCue(p);
    CueListPlayerToRow(p, 0);
    SetFadeStartsFromCells(AttributeListIn(Get(p, kPlayerOutAttributeField)), kMixBufferOffset);
    LoadPlayerTimes(p, false);
    result = kPlayerOutputChanged;
  } else {
    Store8(p + kPlayerManualField, 0);
    // A forward, manual or paused step just turns round: the contents stay and the counters run
    // down from where they are.
    SetState(p, kPlayerFadingBack);
  }
  ArmPlayerTakeover(p);
  UpdatePlayerKeyLeds(p);
  return result | kPlayerChanged;
}

// Steps to the record before the out cue in the cue table, without following links backwards. At
// the first record, or below the first cue of the range, the result is 0 and BACK fades to an
// empty out side: in a range from 3, cue 3 has none before it.
void PreviousPlayerCue(u32 p) {
  const u16 out = CueNumber(p, kPlayerOutCueField);
  Store16(p + kPlayerOutCueField, out);
  if (out == 0) return;
  const u32 rec = FindRecord(kCueTableOffset, kFindExact, out);
  const u32 first = FindRecord(kCueTableOffset, kFindFirst, 0);
  u16 previous = 0;
  if (rec != 0 && rec != first) {
    const u16 number = Load16(rec - TableRecordSize(kCueTableOffset));
    if (number >= Load16(p + kPlayerFirstCueField)) previous = number;
  }
  Store16(p + kPlayerOutCueField, previous);
}

// Returns the record of the cue that follows, or 0 at the end of the list. It counts a loop pass
// each time, so calling it twice for one step would use up two passes.
u32 ResolveCueLink(u32 p, u16 cueNumber) {
  const u32 rec = FindRecord(kCueTableOffset, kFindExact, cueNumber);
  if (rec == 0) return 0;
  auto next = [&]() -> u32 {
    const u32 n = rec + TableRecordSize(kCueTableOffset);
    const u16 number = Load16(n);
    if (number == kEndMarkKey || number > Load16(p + kPlayerLastCueField)) return 0;
    return n;
  };
  auto jump = [&]() -> u32 {
    // A jump to a number that is not in the table lands on the next higher cue. The last cue of
    // the range limits plain steps and not jumps.
    const u32 r = FindRecord(kCueTableOffset, kFindAtOrAbove, Load16(rec + kCueJumpField));
    return r != 0 && Load16(r) != kEndMarkKey ? r : 0;
  };
  const u16 link = Load16(rec + kCueJumpField);
  if (link == 0) return next();
  const u16 loops = Load16(rec + kCueLoopField);
  if (loops == 0) return jump();
  const u32 counters = p + kPlayerLoopCountersField;
  for (u32 i = 0; i < kPlayerLoopCounters; ++i) {
    const u32 e = counters + 4 * i;
    if (Load16(e) != cueNumber) continue;
    // With a loop count of 2, the first visit claims a counter at 2 and jumps, the second lowers
    // it to 1 and jumps, and the third reaches 0, frees the counter and goes on. The cues in the
    // loop are thus played three times.
    const u16 left = static_cast<u16>(Load16(e + 2) - 1);
    Store16(e + 2, left);
    if (left != 0) return jump();
    Store16(e, 0);
    return next();
  }
  for (u32 i = 0; i < kPlayerLoopCounters; ++i) {
    const u32 e = counters + 4 * i;
    if (Load16(e) != 0) continue;
    Store16(e, cueNumber);
    Store16(e + 2, loops);
    return jump();
  }
  // With all counters taken by other loops the link is ignored, because a jump that is not counted
  // would repeat without end.
  return next();
}

// Leaves the present step for the cue that the looping cue links to, crossing from a capture of
// the stage. The capture comes first, since the in side is replaced after it. The run state is
// left to the caller.
void EndJumpPlayer(u32 p, u16 loopingCue) {
  CaptureOutSide(p);
  const u32 next = ResolveCueLink(p, loopingCue);
  Store16(p + kPlayerInCueField, next != 0 ? Load16(next) : 0);
  Store8(p + kPlayerRestartField, 0);
  LoadPlayerInSide(p, 0);
  LoadPlayerTimes(p, false);
  ArmPlayerTakeover(p);
  RunCueCommand(p);
}

// ---- The tick -------------------------------------------------------------------------------

namespace {

// One side of a crossfader running forwards; true when it moved.
bool AdvanceSide(u32 p, u32 counterField, u32 endField, u32 increment) {
  const u32 old = Get(p, counterField);
  const u32 end = Get(p, endField);
  if (old >= end) return false;
  // The counter may pass the end; the tick hands the surplus on to the next step.
  Set(p, counterField, old + increment);
  return true;
}

}  // namespace

// Moves the player by the ticks scaled with its rate; a rate of 0 holds it. The loop lets one call
// cross several stages, each passing on the counts it did not need, so an automatic follow-on
// loses no time at the borders. The result bits tell whether the output or just the player has
// changed.
u8 CueListPlayerTick(u32 p, u8 ticks) {
  u32 increment = static_cast<u32>(ticks) * RateTable[Load8(Get(p, kPlayerRatePointerField))];
  if (increment == 0) return 0;
  u8 result = 0;
  const bool crossfader = IsCrossfaderPlayer(p);
  while (increment != 0) {
    const u8 s = State(p);
    if (s == kPlayerWaiting) {
      const u32 wait = Get(p, kPlayerWaitEndField);
      u32 n = Get(p, kPlayerInCounterField) + increment;
      increment = 0;
      if (n >= wait) {
        SetState(p, kPlayerFading);
        Store8(p + kPlayerManualField, 0);
        // With the wait ending at 1000, a counter at 990 and an increment of 30, the counter stops
        // at 1000 and the other 20 counts go into the fade on the next pass of the loop.
        increment = n - wait;
        n = wait;
        RunCueCommand(p);
      }
      Set(p, kPlayerInCounterField, n);
      Set(p, kPlayerOutCounterField, n);
      result |= kPlayerChanged;
      continue;
    }
    if (s == kPlayerFading) {
      const bool end = Load8(p + kPlayerFaderEndField) != 0;
      const u32 oldIn = Get(p, kPlayerInCounterField);
      bool done;
      if (!crossfader) {
        Set(p, kPlayerInCounterField, oldIn + increment);
        StartCrossedPlayerParts(p, oldIn);
        // During the delay, and once the end has been reached, the levels do not move, so no
        // output change is reported.
        if (oldIn < Get(p, kPlayerInEndField) && Get(p, kPlayerInCounterField) > Get(p, kPlayerInStartField)) {
          ArmSide(p, kPlayerInTakeoverPointerField, InLevel(p), end);
          result |= kPlayerOutputChanged;
        }
        Set(p, kPlayerOutCounterField, Get(p, kPlayerInCounterField));
        done = Get(p, kPlayerInCounterField) >= Get(p, kPlayerInEndField);
      } else {
        const u8 manual = Load8(p + kPlayerManualField);
        // A side held by its fader is left out, and the other one runs on by itself.
        if ((manual & kManualOut) == 0 &&
            AdvanceSide(p, kPlayerOutCounterField, kPlayerOutEndField, increment)) {
          if (Get(p, kPlayerOutCounterField) > Get(p, kPlayerOutStartField))
            ArmSide(p, kPlayerOutTakeoverPointerField, OutLevel(p), true);
          // This side has arrived while the other is in the hands of its fader and not finished.
          // The tick has nothing left to move, so the player changes to manual and the fader
          // completes the step.
          if (Get(p, kPlayerOutCounterField) >= Get(p, kPlayerOutEndField) && (manual & kManualIn) != 0 &&
              Get(p, kPlayerInCounterField) < Get(p, kPlayerInEndField))
            SetState(p, kPlayerManual);
          result |= kPlayerOutputChanged;
        }
        if ((manual & kManualIn) == 0 &&
            AdvanceSide(p, kPlayerInCounterField, kPlayerInEndField, increment)) {
          StartCrossedPlayerParts(p, oldIn);
          if (Get(p, kPlayerInCounterField) > Get(p, kPlayerInStartField))
            ArmSide(p, kPlayerInTakeoverPointerField, InLevel(p), end);
          if (Get(p, kPlayerInCounterField) >= Get(p, kPlayerInEndField) && (manual & kManualOut) != 0 &&
              Get(p, kPlayerOutCounterField) < Get(p, kPlayerOutEndField))
            SetState(p, kPlayerManual);
          result |= kPlayerOutputChanged;
        }
        done = Get(p, kPlayerOutCounterField) >= Get(p, kPlayerOutEndField) &&
               Get(p, kPlayerInCounterField) >= Get(p, kPlayerInEndField);
      }
      result |= kPlayerChanged;
      if (!done || State(p) != kPlayerFading) break;
      // The step passes on the smaller overshoot, so the next one does not gain more than either
      // side ran over: 5 and 30 pass on 5. On a master this is the overshoot of the in counter, as
      // its in end is not before its out end.
      increment = std::min(Get(p, kPlayerOutCounterField) - Get(p, kPlayerOutEndField),
                           Get(p, kPlayerInCounterField) - Get(p, kPlayerInEndField));
      result |= CompleteStep(p, false);
      continue;
    }
    if (s == kPlayerFadingBack) {
      const bool end = Load8(p + kPlayerFaderEndField) != 0;
      const u32 oldIn = Get(p, kPlayerInCounterField);
      auto down = [&](u32 field) {
        const u32 n = Get(p, field);
        // Stops at 0 rather than wrapping round. The counter may fall below the start, which
        // FinishPlayerFade accepts as arrived.
        Set(p, field, n > increment ? n - increment : 0);
      };
      if (!crossfader) {
        down(kPlayerInCounterField);
        Set(p, kPlayerOutCounterField, Get(p, kPlayerInCounterField));
      } else {
        const u8 manual = Load8(p + kPlayerManualField);
        if ((manual & kManualOut) == 0) {
          down(kPlayerOutCounterField);
          // The same hand-over to manual as in the forward direction, with the start as the
          // border.
          if (Get(p, kPlayerOutCounterField) <= Get(p, kPlayerOutStartField) && (manual & kManualIn) != 0 &&
              Get(p, kPlayerInCounterField) > Get(p, kPlayerInStartField))
            SetState(p, kPlayerManual);
        }
        if ((manual & kManualIn) == 0) {
          down(kPlayerInCounterField);
          if (Get(p, kPlayerInCounterField) <= Get(p, kPlayerInStartField) && (manual & kManualOut) != 0 &&
              Get(p, kPlayerOutCounterField) > Get(p, kPlayerOutStartField))
            SetState(p, kPlayerManual);
        }
        ArmSide(p, kPlayerOutTakeoverPointerField, OutLevel(p), true);
      }
      ArmSide(p, kPlayerInTakeoverPointerField, InLevel(p), end);
      // A BACK step plays the in cue from its base lists without parts, so started flags are
      // withdrawn just for a forward step that was turned round.
      if (Load8(p + kPlayerBackField) == 0) EndCrossedPlayerParts(p, oldIn);
      FinishPlayerFade(p);
      result |= kPlayerOutputChanged | kPlayerChanged;
      break;
    }
    break;
  }
  return result;
}

// ---- Accessors ------------------------------------------------------------------------------

bool IsCrossfadeDelaying(u32 p, u8 side) {
  // The in side is compared with the end of its delay and not with the start of its window, which
  // a part or the out fade may have put earlier.
  return side == kOutSide ? Get(p, kPlayerOutStartField) > Get(p, kPlayerOutCounterField)
                          : Get(p, kPlayerInDelayEndField) > Get(p, kPlayerInCounterField);
}

bool TestCrossfaderFlag(u32 p, u8 bits) { return (Load8(p + kPlayerManualField) & bits) != 0; }

u8 PlayerOutLevel(u32 p) { return OutLevel(p); }

u8 PlayerInBaseProgress(u32 p) {
  return Progress(Get(p, kPlayerInCounterField), Get(p, kPlayerInDelayEndField), Get(p, kPlayerInBaseEndField));
}

u8 GetPartProgress(u32 p, u32 part, u8* inDelay) {
  *inDelay = 0;
  const u8 s = State(p);
  if (s == kPlayerEmpty || s == kPlayerLoaded || s == kPlayerWaiting || part < 1 || part > kPartSlotCount) return 0;
  const u32 slot = PartSlot(PlayerParts(p), part);
  const u32 n = Get(p, kPlayerInCounterField);
  const u32 start = Load32(slot + kSlotStartField);
  if (n < start) {
    *inDelay = 1;
    // Before its start the part reports how much of the delay is left, falling from 255 to 0. It
    // is counted from counter 0, so the cue's wait is included.
    return static_cast<u8>(255 - Progress(n, 0, start));
  }
  return Progress(n, start, Load32(slot + kSlotEndField));
}

}  // namespace zn
