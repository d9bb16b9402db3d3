// The playback masters: 48 Master records of 342 bytes in the show memory (the master count
// says how many are in use), the PlaybackOptions and the TouchOrder.
//
// Master record head (every kind):
//   +0 u8 kind (AssignKind)          +1 u8 page-load pending
//   +2 u8 level, 255 by default      +3 u8 rate, 127 = 100 %
//   +4 TakeoverRecord (2 bytes)      +6 char[6] name
// The kinds' own fields follow from +12.
//
// Content masters (kinds 1-7), from +12:
//   +12 u8 go                 +13 u8 flash              +14 u8 effective level
//   +15 u8 base started       +16 u8 reload pending     +17 u8 shapes free
//   +18 u16 number (a channel master's channel in tenths)
//   +20 u32 intensity list    +24 u32 attribute list    (arena offsets, the base part)
//   +28 u8 shape row (103 none)   +29 spare   +30 u8 parts in use   +31 19 spare
//   +50 nine PartSlots of 20 bytes (parts 1..9)
//   +230 u32 fade start  +234 delay end  +238 base in end  +242 in end  +246 hold end
//   +250 out start  +254 out end  +258 FadeCounter
// PartSlot: +0 u8 source (0 empty, 1 a cue part, 3 a timing-profile row)  +1 u8 started
//   +2 u32 intensity list  +6 u32 attribute list  +10 u8 shape row  +11 u8 shape flags
//   +12 u32 part start  +16 u32 part end
//
// Effect masters (kinds 8, 9), from +12: +12 u8 effect level, +13 effect rate, +14 run
// state, +15 step phase, +16 laps left, +18 u32 touch map A, +22 touch map B, +26 u16
// effect number, +28 mode, +30 background cue, +32 step count, +34 in/out time, +36 step
// time, +38 pending step, +40 step index, +42 step item, +44 u32 background intensity
// list, +48 step crossfade buffer, +52 step intensity list, +56 step list, +60 background
// attribute list, +64 step attribute list, +68 u8 background row, +69 step row, +70 u32
// in/out length, +74 in/out counter, +78 step length, +82 step counter.
// Cue-list masters (kind 10): a CueListPlayer from +12. LEVEL and RATE masters (11, 12):
// +12 crossfader bits, +13 first master (1-based), +14 last master, +15 value.
//
// PlaybackOptions, 12 bytes in the show memory:
//   +0 u8 flash level (255)          +1 u8 SM key mode (0 GO)
//   +2 u8 solo mode                  +3 u8 solo switches the crossfaders off
//   +4 u8 page modified              +5 u8 fader-down mode
//   +6 u8 solo active                +7 u8 absolute scale (255)
//   +8 u16 current page              +10 u16 pending page
//
// TouchOrder: 49 u16 master indexes, oldest touched first, ended by 0xFFFF; the mix walks
// it front to back, so the last touched master wins its LTP values.
//
// Contents areas (memory only, behind the Editor's area; rebuilt after a restart): 96
// intensity areas and 96 attribute areas, area m for master m's main side and m + 48 for
// its second side, then per master two effect touch maps and a step crossfade buffer.
// An area holds every intensity or attribute cell of a full show once, with the end marks
// of ten parts; a load that needs more (a cue whose parts repeat cells) is refused whole
// with message 166 and leaves the playback empty.
#pragma once

#include "core/heap.h"
#include "core/show_memory.h"
#include "engine/engine_init.h"

namespace zn {

inline constexpr u32 kMasterKindField = 0;
inline constexpr u32 kMasterPageLoadField = 1;
inline constexpr u32 kMasterLevelField = 2;
inline constexpr u32 kMasterRateField = 3;
inline constexpr u32 kMasterTakeoverField = 4;
inline constexpr u32 kMasterNameField = 6;

// The kinds' fields that a page records: the object of a content master (kinds 1-7), the
// effect of an effect master (8, 9), the CueListPlayer of a cue-list master (10) and the
// three assignment bytes of a LEVEL or RATE master (11, 12).
inline constexpr u32 kMasterNumberField = 18;
inline constexpr u32 kMasterEffectNumberField = 26;
inline constexpr u32 kMasterPlayerField = 12;
inline constexpr u32 kMasterAssignBytesField = 12;

inline constexpr u8 kFullPlaybackLevel = 255;
inline constexpr u8 kNormalPlaybackRate = 127;

inline constexpr u32 MasterOffset(u32 master) {
  return kMastersOffset + master * kMasterRecordSize;
}

// The AssignKinds.
inline constexpr u8 kAssignLastContentKind = 7;
inline constexpr u8 kAssignEffectLevel = 8;
inline constexpr u8 kAssignEffectRate = 9;
inline constexpr u8 kAssignCueListKind = 10;
inline constexpr u8 kAssignLevelMaster = 11;
inline constexpr u8 kAssignRateMaster = 12;

// The options share the device option bytes' 20-byte row; they take its last 12.
inline constexpr u32 kPlaybackOptionsOffset = 0x47174;
inline constexpr u32 kPlaybackOptionsSize = 12;
static_assert(kPlaybackOptionsOffset + kPlaybackOptionsSize ==
              kDeviceOptionsOffset + kDeviceOptionsSize);
inline constexpr u32 kOptionFlashLevel = kPlaybackOptionsOffset + 0;
inline constexpr u32 kOptionSmKeyMode = kPlaybackOptionsOffset + 1;
inline constexpr u32 kOptionSoloMode = kPlaybackOptionsOffset + 2;
inline constexpr u32 kOptionSoloOffX = kPlaybackOptionsOffset + 3;
inline constexpr u32 kOptionPageModified = kPlaybackOptionsOffset + 4;
inline constexpr u32 kOptionFaderDownMode = kPlaybackOptionsOffset + 5;
inline constexpr u32 kOptionSoloActive = kPlaybackOptionsOffset + 6;
inline constexpr u32 kOptionAbsoluteScale = kPlaybackOptionsOffset + 7;
inline constexpr u32 kOptionCurrentPage = kPlaybackOptionsOffset + 8;   // u16
inline constexpr u32 kOptionPendingPage = kPlaybackOptionsOffset + 10;  // u16

inline constexpr u16 kTouchOrderEnd = 0xFFFF;

// Content master fields (kinds 1-7).
inline constexpr u32 kMasterGoField = 12;
inline constexpr u32 kMasterFlashField = 13;
inline constexpr u32 kMasterEffectiveField = 14;
inline constexpr u32 kMasterBaseStartedField = 15;
inline constexpr u32 kMasterReloadField = 16;
inline constexpr u32 kMasterShapesFreeField = 17;
inline constexpr u32 kMasterIntensityField = 20;
inline constexpr u32 kMasterAttributeField = 24;
inline constexpr u32 kMasterShapeRowField = 28;
inline constexpr u32 kMasterPartsField = 30;
inline constexpr u32 kMasterSlotsField = 50;
inline constexpr u32 kMasterFadeStartField = 230;
inline constexpr u32 kMasterDelayEndField = 234;
inline constexpr u32 kMasterBaseInEndField = 238;
inline constexpr u32 kMasterInEndField = 242;
inline constexpr u32 kMasterHoldEndField = 246;
inline constexpr u32 kMasterOutStartField = 250;
inline constexpr u32 kMasterOutEndField = 254;
inline constexpr u32 kMasterCounterField = 258;
static_assert(kMasterSlotsField + 9 * 20 == kMasterFadeStartField);

// Effect master fields (kinds 8, 9).
inline constexpr u32 kEffectLevelField = 12;
inline constexpr u32 kEffectRateField = 13;
inline constexpr u32 kEffectRunStateField = 14;
inline constexpr u32 kEffectStepPhaseField = 15;
inline constexpr u32 kEffectLapsField = 16;
inline constexpr u32 kEffectTouchMapAField = 18;
inline constexpr u32 kEffectTouchMapBField = 22;
inline constexpr u32 kEffectModeWordField = 28;
inline constexpr u32 kEffectBackgroundCueField = 30;
inline constexpr u32 kEffectStepCountWordField = 32;
inline constexpr u32 kEffectInOutTimeWordField = 34;
inline constexpr u32 kEffectStepTimeWordField = 36;
inline constexpr u32 kEffectPendingStepField = 38;
inline constexpr u32 kEffectStepIndexField = 40;
inline constexpr u32 kEffectStepItemField = 42;
inline constexpr u32 kEffectBackgroundIntensityField = 44;
inline constexpr u32 kEffectStepCrossfadeField = 48;
inline constexpr u32 kEffectStepIntensityField = 52;
inline constexpr u32 kEffectStepListField = 56;
inline constexpr u32 kEffectBackgroundAttributeField = 60;
inline constexpr u32 kEffectStepAttributeField = 64;
inline constexpr u32 kEffectBackgroundRowField = 68;
inline constexpr u32 kEffectStepRowField = 69;
inline constexpr u32 kEffectInOutCounterField = 74;
inline constexpr u32 kEffectInOutLengthField = 70;
inline constexpr u32 kEffectStepLengthField = 78;
inline constexpr u32 kEffectStepCounterField = 82;

// EffectRunState.
inline constexpr u8 kEffectStopped = 0;
inline constexpr u8 kEffectHeld = 1;
inline constexpr u8 kEffectRunning = 2;
inline constexpr u8 kEffectFadingIn = 3;
inline constexpr u8 kEffectFadingOut = 4;
// Step phases: no step timing, the out half, the in half.
inline constexpr u8 kStepHeld = 0;
inline constexpr u8 kStepOutHalf = 1;
inline constexpr u8 kStepInHalf = 2;
// The mode word's direction and bounce bits, its form and its fade kinds.
inline constexpr u16 kEffectBackward = 0x0001;
inline constexpr u16 kEffectBounce = 0x0002;
inline constexpr u16 kEffectFormMask = 0x1E00;
inline constexpr u16 kEffectFormBuildUp = 0x0400;
inline constexpr u16 kEffectFormBuildDown = 0x0600;
inline constexpr u16 kEffectFormShadow = 0x0800;
inline constexpr u16 kEffectFormShadowBack = 0x0A00;
inline constexpr u16 kEffectFadeKindMask = 0x007C;
inline constexpr u16 kEffectFadeCross = 0x0004;     // "XF"
inline constexpr u16 kEffectFadeIn = 0x0008;        // "/|"
inline constexpr u16 kEffectFadeOut = 0x0010;       // "|\"
inline constexpr u16 kEffectFadeInOut = 0x0020;     // "/\"
inline constexpr u16 kEffectFadeOverlap = 0x0040;   // "XX"

// LEVEL and RATE master fields (kinds 11, 12).
inline constexpr u32 kScalerBitsField = 12;
inline constexpr u32 kScalerFirstField = 13;
inline constexpr u32 kScalerLastField = 14;
inline constexpr u32 kScalerValueField = 15;

inline constexpr u8 kAssignNone = 0;
inline constexpr u8 kAssignChannel = 1;
inline constexpr u8 kAssignGroup = 2;
inline constexpr u8 kAssignCue = 3;
inline constexpr u8 kAssignGroupAbsolute = 4;
inline constexpr u8 kAssignCueAbsolute = 5;
inline constexpr u8 kAssignGroupInhibit = 6;
inline constexpr u8 kAssignCueInhibit = 7;
inline constexpr bool IsContentKind(u8 kind) { return kind >= 1 && kind <= kAssignLastContentKind; }
inline constexpr bool IsNormalKind(u8 kind) { return kind >= 1 && kind <= 3; }
inline constexpr bool IsAbsoluteKind(u8 kind) { return kind == 4 || kind == 5; }
inline constexpr bool IsInhibitKind(u8 kind) { return kind == 6 || kind == 7; }
inline constexpr bool IsGroupKind(u8 kind) { return kind == 2 || kind == 4 || kind == 6; }
inline constexpr bool IsCueKind(u8 kind) { return kind == 3 || kind == 5 || kind == 7; }

// The events an assignment or a level change posts.
inline constexpr u16 kMastersChangedEvent = 0x0c07;

// The record of master `index` while it is one of the console's count; 0 for any other
// index (the crossfader records are never reached through a master index).
u32 GetMaster(u32 index);
u8 GetFlashLevel();
u8 GetSmKeyMode();
u8 GetSoloMode();
bool IsSoloActive();
bool IsPageModified();
// The pending page while masters still have to take its entries, else the current page;
// a pending page that no master waits for any more becomes the current one.
u16 GetCurrentPage();
// Moves the master to the end of the TouchOrder (mixed last).
void MoveMasterToTouchEnd(u8 master);

// ---- Loading (contents and timeline of a content master) ---------------------------------

// Builds a kind 1-7 master's contents in its areas; false when the load was refused (no
// scratch image, or contents too large): the master then holds empty lists.
bool LoadMasterContents(u8 master);
// The master's timeline from its object's times; with `keep` the counter keeps its place
// relative to the fade.
void LoadMasterTimes(u8 master, bool keep);

// The contents of an effect master: its background cue on the main areas, the touch map
// of every intensity its steps use, and its current step on the second areas.
void LoadEffectCue(u8 master);
void BuildEffectTouchMaps(u8 master);
void LoadEffectStep(u8 master);
// The ShapeList an effect master plays on one of its rows: row 2m its background cue's,
// row 2m + 1 its current step's (a cue's or a group's); 0 when that row plays none.
BlockHandle EffectRowShapes(u8 master, u8 row);
// Stopped on its first step, touch map B cleared; takes a waiting page entry (1 when it
// did).
u8 ResetEffectMaster(u8 master);

// ---- Assignments -------------------------------------------------------------------------

// channel in tenths (10 = channel 1); false when the channel is not one of the console's.
bool AssignMasterChannel(u8 master, u16 channel);
// kind 2, 4 or 6; false when there is no such group.
bool AssignMasterGroup(u8 master, u8 kind, u16 group);
// kind 3, 5 or 7; false when there is no such cue.
bool AssignMasterCue(u8 master, u8 kind, u16 cue);
// kind 8 or 9; false when there is no such effect.
bool AssignMasterEffect(u8 master, u8 kind, u16 effect);
bool AssignMasterCueList(u8 master, u16 first, u16 last);
// kind 11 or 12; first and last 1-based masters, clamped to the master count.
bool AssignMasterRateLevel(u8 master, u8 kind, u8 bits, u8 first, u8 last);
void UnassignMaster(u8 master);
// For channels 1.. in order, each channel selected in the Editor without a value (state bit
// 0) goes to the next master from `first` while masters are left.
void AssignChannelsToMasters(u8 first, u32 editorValues);
// Stores the image as a new group from the group default start and assigns it to the
// master (kind 2, 4 or 6): 0 done, 1 the group could not be stored, 2 no free group number.
u8 RecordGroupToMaster(u8 master, u8 kind, u32 image);

// ---- Options and effective levels --------------------------------------------------------

// The level 0..255 of the master's timeline at its counter.
u8 MasterFadePosition(u8 master);
void UpdateMasterLevel(u8 master);
void UpdateNormalMasterLevels();
void UpdateAbsoluteMasterLevels();
bool UpdateAbsoluteScale();
bool AnyMasterFlashing();
void UpdateMasterKeyLed(u8 master);
// Master m's key LED is key LED 36 + m.
inline constexpr u8 kMasterKeyLedBase = 36;
// The value master m's fader sets, of its kind (a playback's level, an effect's level or
// rate, a cue list's crossfade position, a level or rate master's value); 0 for none.
u8 MasterFaderValue(u8 master);
void SetFlashLevel(u8 level);
void SetSmKeyMode(u8 mode);
void SetSoloMode(u8 mode);
void ReleaseMasterAssignment(u8 master);
void ClearPageLoadPending();

// ---- Pages -------------------------------------------------------------------------------

// Calls page p: every master whose entry is not 0 (LoadPageAll: every master) waits to take
// its entry, and takes it at once when idle.
void LoadPage(u16 page);
void LoadPageAll(u16 page);
// 1 when the master took its entry of the pending page.
u8 LoadMasterFromPage(u8 master);
// Whether the master may take the entry now (it clears the wait when it already holds it).
bool CheckPageEntry(u8 master, u32 entry);

// ---- The mix -----------------------------------------------------------------------------

// One group or cue master alone into the image at `mix` (the Editor takes a master's
// output this way); other kinds add nothing.
void MixOneMaster(u32 mix, u8 master);
void MixMasterContent(u32 mix, u8 master, u16 owner, u8 level, bool absolute);
u8 FadeWindowLevel(u8 master, u32 start, u32 end);
u8 OutFadeLevel(u32 counter, u32 outStart, u32 outEnd);

// ---- Faders, keys and the tick -------------------------------------------------------------
// Every entry point that takes a master index refuses one at or beyond the master count:
// the index comes from panel, remote and session events.

// The masters' timed things advanced by `ticks` 50 ms periods: GO fades, effect steps and
// their in/out fades, cue lists. Returns what changed (kPlayerOutputChanged, kPlayerChanged
// of engine/cue_player.h), which it has posted.
u8 MastersTick(u8 ticks);
// The fader of master m at `position`, through its take-over, by the master's kind.
void MoveMasterFader(u8 master, u8 position);
void TouchMaster(u8 master);
// The master key in GO mode: a content master's timed GO started or stopped.
void ToggleMasterGo(u8 master);
// The master key in flash mode (pressed 1, released 0), with the solo rule.
void SetMasterFlash(u8 master, u8 pressed);
// The effect keys: STEP, STEP with a step index (typed number - 1), GO with a lap count
// (1..99, 255 none) and the rate back to 100 %.
void StepEffectMaster(u8 master);
void GotoEffectStep(u8 master, u16 step);
void GoEffectMaster(u8 master, u8 laps);
void ResetMasterRate(u8 master);
// The effect a master of an effect kind plays, 0 none.
u16 MasterEffectNumber(u8 master);
// STEP on a cue-list master: the cue (tenths) becomes its next cue; 0xFFFF makes the next
// GO start its range again. False when the cue is not one of the master's range or not
// stored, or the master is no cue-list master.
bool GotoCueListMasterCue(u8 master, u16 cue);
void BackCueListMaster(u8 master);
void GoCueListMaster(u8 master);

// Every master's share of the output into the mix image at arena offset `mix`, in
// TouchOrder, so that the last touched master wins its LTP values.
void MixMasters(u32 mix);

// A relative move of a master (a remote controller's nudge, the panel picture): the step
// added to its current value, clamped to 0..255, with the take-over in control; the fader
// event 0x1400 + m that it sets moves the master there.
void NudgeMaster(u8 master, i16 step);
// Every master back to level 255 and rate 127 with its take-over reset, flash and go
// cleared and its contents reloaded.
void ZeroAllMasters();
// The SM key mode and the solo mode back to their rest: GO and no solo (LED 25 off).
void ResetSoloModes();
// A status answer of the panel: the master's key event and its fader event; a cue-list
// master that no fader drives only learns where its fader stands.
void PanelMasterFader(u8 master, u8 pressed, u8 level);
// The take-over of every assigned master re-armed against the physical faders (`faders`
// holds one position per master of the count).
void SyncMasterFaders(const u8* faders);

// ---- Edits of the objects the masters play (the stores call the rest through
// core/cues.h, core/groups.h, core/effects.h and core/palettes.h) -------------------------

// The masters holding the cue or group (0: every one) take its new times, keeping their
// place in the fade; with group 0 the channel masters too.
void RefreshMasterCueTimes(u16 cue);
void RefreshMasterGroupTimes(u16 group);

// Part fades of a content master against a cell array read or written by cell index:
// `which` 0 the base, 1-9 one part, 10 the base and every part (ending), 11 the parts that
// are live now (starting).
inline constexpr u8 kMasterBasePart = 0;
inline constexpr u8 kMasterEveryPart = 10;
inline constexpr u8 kMasterLiveParts = 11;
void StartMasterParts(u8 master, u32 cells, u8 which);
void EndMasterParts(u8 master, u32 cells, u8 which);

}  // namespace zn
