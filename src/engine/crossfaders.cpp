/*
 * Runs the crossfaders, each a player record in the show memory with its own level, rate and
 * take-over bytes, driven by the shared cue player functions. Keys, faders, page loads and ticks
 * change a record and then post a mix rebuild, a crossfader update or both. A load stores the
 * state and cue numbers, fills the sides and ends in a common tail that renews the timeline.
 * Functions that load, step or move faders check the crossfader index; the plain getters and
 * setters do not, so their callers must pass one below kCrossfaderCount.
 */
#include "engine/crossfaders.h"

#include <cstring>
#include <initializer_list>

#include "core/cues.h"
#include "core/key_leds.h"
#include "core/level_math.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/settings.h"
#include "engine/contents_purge.h"
#include "engine/cue_player.h"
#include "engine/masters.h"
#include "engine/masters_contents.h"
#include "engine/shapes_runtime.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "ui/text_screen.h"

namespace zn {

// Number of crossfaders in use. Ticks, refreshes and page loads stop at this count and also at
// kCrossfaderCount, so too large a value cannot run past the records; InitCrossfaders and
// ZeroAllCrossfaders cover all the records whatever it says.
u8 g_CrossfaderCount = 1;
u8 CrossfaderWheelMode = 0;
u8 CrossfaderWheelTarget = 0;
u8 SxLevel = 0;
// Take-over state and last fader position of the SX fader, held outside the show memory, unlike
// the take-over bytes of the crossfaders.
u8 SxTakeover[2] = {};

namespace {

// The references are offsets into the show memory, and each one points at a field of the same
// record.
void SetCrossfaderPointers(u32 record) {
  Store32(record + kPlayerLevelPointerField, record + kCrossfaderLevelField);
  Store32(record + kPlayerRatePointerField, record + kCrossfaderRateField);
  Store32(record + kPlayerOutTakeoverPointerField, record + kCrossfaderOutTakeoverField);
  Store32(record + kPlayerInTakeoverPointerField, record + kCrossfaderInTakeoverField);
}

// The memset also wipes the references, so they are set again before the record is handed to the
// player functions. First cue 0 with last cue 0xFFFF is the same pair that LoadCrossfaderCue
// stores when it is given no range.
void ClearCrossfaderRecord(u32 x) {
  const u32 record = CrossfaderOffset(x);
  std::memset(ArenaPtr(record), 0, kCrossfaderRecordSize);
  Store8(record + kCrossfaderLevelField, kFullPlaybackLevel);
  Store8(record + kCrossfaderRateField, kNormalPlaybackRate);
  Store8(record + kPlayerNumberField, static_cast<u8>(x));
  SetCrossfaderPointers(record);
  SyncPlayerFaderEnd(record);
  Store16(record + kPlayerLastCueField, 0xFFFF);
  LoadPlayerTimes(record, false);
  ArmPlayerTakeover(record);
  UpdatePlayerKeyLeds(record);
}

// The attributes of a side that was already fading when the show was left carry on from
// the levels they had reached.
void ResumeAttributeFade(u32 list, u8 row, u32 startedField) {
  SetFadeStartsFromValues(AttributeListIn(list), kFadeFromLevelsOffset);
  Store8(startedField, 1);
  // A row number of kNoShapeRow or above means that the side has no shapes to play.
  if (row < kNoShapeRow) PlayShapeRow(row);
}

void ResumeCrossfaderFades(u32 record) {
  LoadPlayerTimes(record, true);
  SetFadeStartsFromValues(AttributeListIn(Load32(record + kPlayerOutAttributeField)), kFadeFromLevelsOffset);
  // The in counter decides what resumes: the in side once the counter is past its delay end, a
  // part once it is past the part's start. With a counter of 200, a part starting at 199 resumes
  // and one starting at 200 is still to come.
  const u32 n = Load32(record + kPlayerInCounterField);
  if (n > Load32(record + kPlayerInDelayEndField))
    ResumeAttributeFade(Load32(record + kPlayerInAttributeField), Load8(record + kPlayerInShapeRowField),
                        record + kPlayerInStartedField);
  if (Load8(record + kPlayerPartsFlagField) == 0) return;
  for (u32 k = 0; k < kPartSlotCount; ++k) {
    const u32 slot = record + kPlayerPartSlotsField + k * kPartSlotSize;
    if (Load8(slot + kSlotSourceField) == 0 || Load32(slot + kSlotStartField) >= n) continue;
    ResumeAttributeFade(Load32(slot + kSlotAttributeField), Load8(slot + kSlotShapeRowField),
                        slot + kSlotStartedField);
  }
}

// Shapes are started again by their playbacks, and no cue is a capture any more.
void ReloadCrossfaderSides(u32 x, int mode) {
  const u32 record = CrossfaderOffset(x);
  // The references are offsets into this record; set again on every start so that a
  // snapshot can never point them elsewhere.
  SetCrossfaderPointers(record);
  AssignPlayerAreas(record);
  // Row numbers from a snapshot no longer stand for running shapes, so both are dropped before the
  // sides are loaded.
  Store8(record + kPlayerOutShapeRowField, kNoShapeRow);
  Store8(record + kPlayerInShapeRowField, kNoShapeRow);
  for (const u32 field : {kPlayerOutCueField, kPlayerInCueField}) {
    Store16(record + field, static_cast<u16>(Load16(record + field) & ~kPlayerCueMark));
  }
  CueListPlayerToRow(record, 0);
  LoadPlayerInSide(record, 0);
  // Resuming comes last because it works on the attribute lists and shape rows of the sides loaded
  // above.
  if (mode == 2) ResumeCrossfaderFades(record);
}

// Turns the change bits returned by the player functions into events: changed output asks for a
// new mix, a changed player for an update of the crossfader display. A result of 0 posts nothing.
void PostCrossfader(u8 result) {
  if ((result & kPlayerOutputChanged) != 0) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  if ((result & kPlayerChanged) != 0) PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}

void PostRateChanged() {
  PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

// The bound is the number of records, not g_CrossfaderCount, so a crossfader that is not in use
// can still be loaded.
bool ValidCrossfader(u8 x) { return x < kCrossfaderCount; }

// The common tail of every load: the timeline, the take-overs and the loop counters new.
void FinishCrossfaderLoad(u32 record) {
  LoadPlayerTimes(record, false);
  ArmPlayerTakeover(record);
  ClearLoopCounters(record);
  UpdatePlayerKeyLeds(record);
  PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
}

}  // namespace

// Mode 0 writes the default settings and clears the records, mode 1 only clears the records, and
// other modes keep them. The sides are reloaded in every mode, and mode 2 also resumes fades that
// were under way.
void InitCrossfaders(int mode) {
  if (mode == 0) {
    Store16(kGoBackTimeOffset, 0);
    Store8(kInitQlistXOffset, 0);
    Store8(kInitQlistMOffset, 1);
  }
  if (mode == 0 || mode == 1) {
    for (u32 x = 0; x < kCrossfaderCount; ++x) ClearCrossfaderRecord(x);
    Store8(kSxDisabledOffset, 0);
    Store8(kCrossfadersOffOffset, 0);
  }
  for (u32 x = 0; x < kCrossfaderCount; ++x) ReloadCrossfaderSides(x, mode);
  SetKeyLed(kCrossfadersOffLed, Load8(kCrossfadersOffOffset) != 0 ? kLedOn : kLedOff);
  // Comes after the disabled flag has its final value, since that flag decides the resulting
  // SxLevel.
  ApplySxSetting();
}

// Covers only the variables outside the show memory; the crossfader records are left to
// InitCrossfaders.
void ResetCrossfaderState() {
  g_CrossfaderCount = 1;
  CrossfaderWheelMode = 0;
  CrossfaderWheelTarget = 0;
  SxLevel = 0;
  SxTakeover[0] = SxTakeover[1] = 0;
}

// While the fader is disabled its position is still noted and the level is held at full, so that
// ApplySxSetting has a current position to work from once it is enabled again. Otherwise the level
// follows through the take-over, and one beep tells that the fader has picked it up.
void MoveSxFader(u8 value) {
  if (Load8(kSxDisabledOffset) != 0) {
    SxTakeover[kTakeoverPositionOffset] = value;
    SxLevel = kFullPlaybackLevel;
  } else if (TakeoverPickedUp(TrackTakeover(SxTakeover, value, &SxLevel))) {
    StartBeeps(1);
  }
  PostEvent(InputQueue, kRebuildMixEvent, 0);
  PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}

// Replays the last known position, so a changed disabled flag takes effect without the fader being
// touched.
void ApplySxSetting() { MoveSxFader(SxTakeover[kTakeoverPositionOffset]); }

// Returns 0 for an index out of range, so callers must test the result before using it as an
// offset.
u32 GetCrossfader(u8 x) { return ValidCrossfader(x) ? CrossfaderOffset(x) : 0; }

// Any side other than kOutSide reads the in cue. The number is returned as stored and may still
// carry kPlayerCueMark.
u16 GetCrossfaderCue(u8 x, u8 side) {
  return Load16(CrossfaderOffset(x) + (side == kOutSide ? kPlayerOutCueField : kPlayerInCueField));
}
u16 GetCrossfaderFirstCue(u8 x) { return Load16(CrossfaderOffset(x) + kPlayerFirstCueField); }
u16 GetCrossfaderLastCue(u8 x) { return Load16(CrossfaderOffset(x) + kPlayerLastCueField); }
u8 GetCrossfaderRateClass(u8 x) { return ClassifyRate(Load8(CrossfaderOffset(x) + kCrossfaderRateField)); }

void GoCrossfader(u8 x) {
  if (ValidCrossfader(x)) PostCrossfader(GoPlayer(CrossfaderOffset(x)));
}
void BackCrossfader(u8 x) {
  if (ValidCrossfader(x)) PostCrossfader(BackPlayer(CrossfaderOffset(x)));
}
void PauseCrossfader(u8 x) {
  if (ValidCrossfader(x)) PostCrossfader(PausePlayer(CrossfaderOffset(x)));
}

// Empty players are passed over, and the events are posted once after the loop instead of once for
// each crossfader.
void ZeroAllCrossfaders() {
  for (u8 x = 0; x < kCrossfaderCount; ++x) {
    const u32 record = CrossfaderOffset(x);
    if (Load8(record + kPlayerStateField) != kPlayerEmpty) ZeroPlayer(record);
  }
  PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
}

void LoadCrossfaderCue(u8 x, u16 cue, u16 last) {
  if (!ValidCrossfader(x)) return;
  const u32 r = CrossfaderOffset(x);
  // If either side has moved past its start, the present state is captured as the out side. This
  // must happen before the in cue and the timeline are overwritten below.
  if (Load32(r + kPlayerOutCounterField) > Load32(r + kPlayerOutStartField) ||
      Load32(r + kPlayerInCounterField) > Load32(r + kPlayerInStartField))
    CaptureOutSide(r);
  Store8(r + kPlayerStateField, kPlayerLoaded);
  Store8(r + kPlayerBackField, 0);
  SyncPlayerFaderEnd(r);
  Store16(r + kPlayerInCueField, cue);
  // A last cue of 0xFFFF means no range and is stored as first 0, last 0xFFFF. Loading cue 5 with
  // last cue 9 stores first 5, last 9.
  Store16(r + kPlayerFirstCueField, last == 0xFFFF ? 0 : cue);
  Store16(r + kPlayerLastCueField, last == 0xFFFF ? 0xFFFF : last);
  LoadPlayerInSide(r, 0);
  FinishCrossfaderLoad(r);
}

void SetCrossfaderContents(u8 x, u16 out, u16 next, u16 first, u16 last) {
  if (!ValidCrossfader(x)) return;
  const u32 r = CrossfaderOffset(x);
  Store8(r + kPlayerStateField, kPlayerLoaded);
  Store8(r + kPlayerBackField, 0);
  SyncPlayerFaderEnd(r);
  // An out value of 0xFFFF keeps the present out cue number and adds kPlayerCueMark to it; any
  // other value, 0 included, replaces the number.
  Store16(r + kPlayerOutCueField, out == 0xFFFF ? static_cast<u16>(Load16(r + kPlayerOutCueField) | kPlayerCueMark)
                                                : out);
  CueListPlayerToRow(r, 0);
  Store16(r + kPlayerInCueField, next);
  LoadPlayerInSide(r, 0);
  Store16(r + kPlayerFirstCueField, first);
  Store16(r + kPlayerLastCueField, last);
  FinishCrossfaderLoad(r);
}

// Runs the same side loads as a normal load, with both cue numbers at 0, so the contents are
// renewed along with the state.
void ClearCrossfader(u8 x) {
  if (!ValidCrossfader(x)) return;
  const u32 r = CrossfaderOffset(x);
  Store8(r + kPlayerStateField, kPlayerEmpty);
  Store8(r + kPlayerBackField, 0);
  Store16(r + kPlayerFirstCueField, 0);
  Store16(r + kPlayerOutCueField, 0);
  Store16(r + kPlayerInCueField, 0);
  Store16(r + kPlayerLastCueField, 0xFFFF);
  CueListPlayerToRow(r, 0);
  LoadPlayerInSide(r, 0);
  FinishCrossfaderLoad(r);
}

void SetCrossfaderSplit(u8 x, u8 split) {
  Store8(CrossfaderOffset(x) + kPlayerSplitField, split);
  PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
}

void SetCrossfaderHold(u8 x, u8 hold) {
  const u32 r = CrossfaderOffset(x);
  Store8(r + kPlayerHoldField, hold);
  // Setting the hold during a wait ends that wait: the player goes back to loaded with a new
  // timeline. Releasing the hold does not start the wait again.
  if (hold != 0 && Load8(r + kPlayerStateField) == kPlayerWaiting) {
    Store8(r + kPlayerStateField, kPlayerLoaded);
    Store8(r + kPlayerBackField, 0);
    LoadPlayerTimes(r, false);
  }
  PostCrossfader(kPlayerChanged);
}

void SetCrossfaderLevel(u8 x, u8 level) {
  const u32 field = CrossfaderOffset(x) + kCrossfaderLevelField;
  // An unchanged level returns early and so costs no rebuild of the mix.
  if (Load8(field) == level) return;
  Store8(field, level);
  PostCrossfader(kPlayerOutputChanged);
}

void SetCrossfaderRate(u8 x, u8 rate) {
  const u32 field = CrossfaderOffset(x) + kCrossfaderRateField;
  if (Load8(field) == rate) return;
  Store8(field, rate);
  // A new rate changes no level by itself, so the display events are posted but no mix rebuild.
  PostRateChanged();
}

void ResetCrossfaderRate(u8 x) { SetCrossfaderRate(x, kNormalPlaybackRate); }

void AdjustCrossfaderRate(u8 x, int delta) {
  // Worked out as an int so that the sum cannot wrap: 250 plus 10 gives 255 and 3 minus 10 gives
  // 0.
  const int rate = Load8(CrossfaderOffset(x) + kCrossfaderRateField) + delta;
  SetCrossfaderRate(x, static_cast<u8>(rate < 0 ? 0 : rate > 255 ? 255 : rate));
}

// Preset 0 is the highest rate and preset 4 the lowest; larger numbers are ignored.
void SetCrossfaderRatePreset(u8 x, u8 preset) {
  static constexpr u8 kPresetRates[5] = {255, 198, 127, 57, 0};
  if (preset < 5) SetCrossfaderRate(x, kPresetRates[preset]);
}

void RestoreCrossfaderRates() {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) SetCrossfaderRatePreset(x, 2);
}

void ToggleCrossfadersOff() {
  // With kSettingBlackoutDisabled set this can only switch the crossfaders back on, never off.
  if (Load8(kSettingBlackoutDisabled) != 0 || Load8(kCrossfadersOffOffset) != 0) {
    Store8(kCrossfadersOffOffset, 0);
    SetKeyLed(kCrossfadersOffLed, kLedOff);
  } else {
    Store8(kCrossfadersOffOffset, 1);
    SetKeyLed(kCrossfadersOffLed, kLedOn);
  }
  PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
}

void SwitchCrossfadersOn() {
  // Crossfaders that are already on post no events.
  if (Load8(kCrossfadersOffOffset) == 0) return;
  Store8(kCrossfadersOffOffset, 0);
  SetKeyLed(kCrossfadersOffLed, kLedOff);
  PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
}

// The change bits of all crossfaders are merged first, so several changes in one tick share one
// set of events. The merged bits also go back to the caller.
u8 CrossfadersTick(u8 ticks) {
  u8 result = 0;
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x)
    result |= CueListPlayerTick(CrossfaderOffset(x), ticks);
  PostCrossfader(result);
  return result;
}

namespace {

u8 SideLevel(u32 r, u8 side) {
  if (side == kOutSide) return PlayerOutLevel(r);
  return static_cast<u8>(RangeProgress(Load32(r + kPlayerInCounterField), Load32(r + kPlayerInStartField),
                                       Load32(r + kPlayerInEndField)));
}

// Exactly one side is inverted at any time: the out side while the fader end field is 0, the in
// side otherwise.
bool SideInverted(u32 r, u8 side) {
  const bool end = Load8(r + kPlayerFaderEndField) != 0;
  return side == kOutSide ? !end : end;
}

u8* SideTakeover(u32 r, u8 side) {
  return ArenaPtr(r + (side == kOutSide ? kCrossfaderOutTakeoverField : kCrossfaderInTakeoverField));
}

bool SideFinished(u32 r, u8 side) {
  return side == kOutSide ? Load32(r + kPlayerOutCounterField) >= Load32(r + kPlayerOutEndField)
                          : Load32(r + kPlayerInCounterField) >= Load32(r + kPlayerInEndField);
}

}  // namespace

// Moves one side by hand; side must be 1 or 2. The take-over is tracked before the player's state
// is looked at, so the fader position stays known even for an empty player. A fader that has an
// effect may then change the state, and only a side under manual control moves its counter.
void MoveCrossfaderFader(u8 x, u8 side, u8 value) {
  if (!ValidCrossfader(x) || (side != 1 && side != 2)) return;
  const u32 r = CrossfaderOffset(x);
  u8 level = SideLevel(r, side);
  const TakeoverResult t = TrackTakeoverInv(SideTakeover(r, side), value, SideInverted(r, side), &level);
  u8 state = Load8(r + kPlayerStateField);
  if (t == kTakeoverNoEffect || state == kPlayerEmpty) return;
  const u8 own = side == kOutSide ? kManualOut : kManualIn;
  const u8 other = side == kOutSide ? kManualIn : kManualOut;
  if (TakeoverPickedUp(t)) {
    if (state == kPlayerWaiting) {
      StartBeeps(1);
      state = kPlayerManual;
    } else if (state >= kPlayerFading) {
      StartBeeps(1);
      const u8 otherSide = side == kOutSide ? 2 : kOutSide;
      // Picking up one fader during a timed fade takes only its own side from the timer. The
      // player as a whole becomes manual once the other side is under manual control too or has
      // finished.
      if ((Load8(r + kPlayerManualField) & other) != 0 || SideFinished(r, otherSide)) {
        state = kPlayerManual;
      } else {
        Store8(r + kPlayerManualField, static_cast<u8>(Load8(r + kPlayerManualField) | own));
      }
    }
    Store8(r + kPlayerStateField, state);
  }
  // A loaded player has no running fade to interrupt, so the first move that has an effect makes
  // it manual.
  if (state == kPlayerLoaded) {
    state = kPlayerManual;
    Store8(r + kPlayerStateField, state);
  }
  const bool moves = state == kPlayerManual || (state >= kPlayerFading && (Load8(r + kPlayerManualField) & own) != 0);
  if (!moves) return;
  if (side == kOutSide) {
    // The out level falls while its counter rises, hence 255 - level: level 255 puts the counter
    // at its start, level 0 at its end.
    Store32(r + kPlayerOutCounterField,
            InterpolateLevel(static_cast<u8>(255 - level), Load32(r + kPlayerOutStartField),
                             Load32(r + kPlayerOutEndField)));
    if (Load32(r + kPlayerOutCounterField) >= Load32(r + kPlayerOutEndField) && Load8(r + kPlayerOutReloadField) != 0)
      CueListPlayerToRow(r, 0);
    CompletePlayerManualFade(r);
  } else {
    // The old counter is kept because part starts, part ends and the cue command all depend on
    // what this one move has crossed.
    const u32 old = Load32(r + kPlayerInCounterField);
    const u32 inStart = Load32(r + kPlayerInStartField);
    Store32(r + kPlayerInCounterField, InterpolateLevel(level, inStart, Load32(r + kPlayerInEndField)));
    const u32 n = Load32(r + kPlayerInCounterField);
    // With the fader back at the start, an in side marked for reload can be loaded again without a
    // jump in the middle of a fade.
    if (n <= inStart && Load8(r + kPlayerInReloadField) != 0) {
      LoadPlayerInSide(r, 0);
      LoadPlayerTimes(r, true);
    }
    StartCrossedPlayerParts(r, old);
    if (Load8(r + kPlayerBackField) == 0) EndCrossedPlayerParts(r, old);
    CompletePlayerManualFade(r);
    // Runs only on the move that leaves the start. With a start of 0, going from 0 to 5 runs the
    // command and going on from 5 to 9 does not; after a return to 0, the next move up runs it
    // again.
    if (old <= inStart && n > inStart) RunCueCommand(r);
  }
  PostEventSet(UpdateQueue, kCrossfaderUpdateEvent, 0);
}

void TakeUpCrossfaderFaders(u8 x, u8 a, u8 b) {
  if (!ValidCrossfader(x)) return;
  const u32 r = CrossfaderOffset(x);
  // A manual player follows the two positions as if the faders had been moved. In any other state
  // only the take-overs learn them: the level is a local copy that is thrown away, so no counter
  // changes.
  if (Load8(r + kPlayerStateField) == kPlayerManual) {
    MoveCrossfaderFader(x, 1, a);
    MoveCrossfaderFader(x, 2, b);
    return;
  }
  for (const u8 side : {u8{1}, u8{2}}) {
    u8 level = SideLevel(r, side);
    TrackTakeoverInv(SideTakeover(r, side), side == 1 ? a : b, SideInverted(r, side), &level);
  }
  ArmPlayerTakeover(r);
}

// A positive step lowers the out level and raises the in level, both limited to 0..255, and the
// side that is inverted is then flipped. With out 200, in 55, step 10 and fader end 0, the levels
// become 190 and 65 and the out position 65, so both faders stand at 65.
void ResetCrossfaderFaders(u8 x, i16 step) {
  if (!ValidCrossfader(x)) return;
  const u32 r = CrossfaderOffset(x);
  auto limit = [](int v) { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); };
  u8 a = limit(PlayerOutLevel(r) - step);
  u8 b = limit(PlayerInBaseProgress(r) + step);
  const bool end = Load8(r + kPlayerFaderEndField) != 0;
  if (!end) a = static_cast<u8>(255 - a);
  if (end) b = static_cast<u8>(255 - b);
  // Both take-overs are put in control first, so the positions posted below need no pick-up.
  SideTakeover(r, 1)[kTakeoverStateOffset] = kTakeoverInControl;
  SideTakeover(r, 2)[kTakeoverStateOffset] = kTakeoverInControl;
  if (Load8(r + kPlayerStateField) != kPlayerEmpty) Store8(r + kPlayerStateField, kPlayerManual);
  // The new positions go through the input queue like analog moves: crossfader x owns analog
  // inputs 2 * x for out and 2 * x + 1 for in, so crossfader 1 has 2 and 3.
  PostEvent(InputQueue, static_cast<u16>(kAnalogEventBase + 2 * x), a);
  PostEvent(InputQueue, static_cast<u16>(kAnalogEventBase + 2 * x + 1), b);
}

void ClearCrossfadersOfCues(u16 first, u16 last) {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) {
    const u32 r = CrossfaderOffset(x);
    const bool changed = ClearPlayerDeletedCues(r, first, last);
    // Tested after the deleted cues are taken out. A player left with no cue is cleared
    // completely, and ClearCrossfader posts the events itself.
    if (PlayerHoldsNoCue(r) && Load8(r + kPlayerStateField) != kPlayerEmpty) {
      ClearCrossfader(x);
    } else if (changed) {
      PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
    }
  }
}

void RefreshCrossfadersForCue(u16 cue, bool keepRunning) {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) {
    if (RefreshPlayerForCue(CrossfaderOffset(x), cue, keepRunning))
      PostCrossfader(kPlayerOutputChanged | kPlayerChanged);
  }
}

// Entry point that palette changes call (core/palettes.h).
void RefreshCrossfadersForPalette(u16 id, bool keepRunning) {
  bool changed = false;
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x)
    changed |= RefreshPlayerForPalette(CrossfaderOffset(x), id, keepRunning);
  // One mix rebuild serves all crossfaders that use the palette. Cue numbers and times are
  // untouched, so no crossfader update is posted.
  if (changed) PostEventSet(InputQueue, kRebuildMixEvent, 0);
}

void RefreshCrossfaderCueTimes(u16 cue) {
  bool changed = false;
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x)
    changed |= RefreshPlayerCueTimes(CrossfaderOffset(x), cue);
  // New times alone leave the present output as it is, so only the display is updated.
  if (changed) PostCrossfader(kPlayerChanged);
}

namespace {

struct CrossfaderPageEntry {
  u16 out = 0, next = 0, first = 0, last = 0;
};

// The entry is copied out first: loading a crossfader moves heap blocks.
CrossfaderPageEntry ReadPageCrossfaderEntry(u16 page, u8 x) {
  CrossfaderPageEntry e;
  const u32 record = FindPageRecord(page);
  // A page that does not exist gives an entry of zeros, which both callers take as nothing to
  // load.
  if (record == 0) return e;
  const u32 at = record + PageCrossfaderEntry(x);
  e.out = Load16(at + kPageEntryOutCueField);
  e.next = Load16(at + kPageEntryInCueField);
  e.first = Load16(at + 4);
  e.last = Load16(at + 6);
  return e;
}

}  // namespace

void LoadPageCrossfaders(u16 page) {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) {
    const CrossfaderPageEntry e = ReadPageCrossfaderEntry(page, x);
    // Loading brings in only the next cue and its range; 0xFFFF keeps the present out cue. An
    // entry without a next cue leaves the crossfader alone.
    if (e.next != 0) SetCrossfaderContents(x, 0xFFFF, e.next, e.first, e.last);
  }
}

void AssignPageCrossfaders(u16 page) {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) {
    const CrossfaderPageEntry e = ReadPageCrossfaderEntry(page, x);
    // Assigning replaces both sides, so an entry with only an out cue counts as well; just a
    // wholly empty one is passed over.
    if (e.out != 0 || e.next != 0) SetCrossfaderContents(x, e.out, e.next, e.first, e.last);
  }
}

void SyncCrossfaderFaders() {
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) {
    const u32 r = CrossfaderOffset(x);
    // The panel positions are written straight into the take-over bytes, so no level moves and no
    // event is posted. The take-overs are armed afterwards, against the positions just stored.
    Store8(r + kCrossfaderOutTakeoverField + kTakeoverPositionOffset, PanelAnalogPosition(static_cast<u8>(2 * x)));
    Store8(r + kCrossfaderInTakeoverField + kTakeoverPositionOffset,
           PanelAnalogPosition(static_cast<u8>(2 * x + 1)));
    ArmPlayerTakeover(r);
  }
}

void PurgeCrossfaders() {
  // PurgePlayer skips empty players itself, so no state check is needed here.
  for (u8 x = 0; x < g_CrossfaderCount && x < kCrossfaderCount; ++x) PurgePlayer(CrossfaderOffset(x));
}

}  // namespace zn
