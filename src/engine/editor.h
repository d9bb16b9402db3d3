// The Editor: the operator's live and Blind buffers of selected and held values. Neither
// buffer is saved; every start begins with empty buffers.
//
// Entries share the cell numbering: entry i below the channel count is channel i + 1, then
// channel count + 64 x fixture + attribute. Channel and fixture numbers in the arguments
// are 1-based and ranges inclusive (typed in either order); entry indexes are 0-based.
// Times are tenths of a second; a negative time (none given) fades as a time of 0 does,
// over one tenth.
#pragma once

#include "core/engine_calls.h"
#include "core/events.h"
#include "core/level_lists.h"
#include "engine/engine_init.h"
#include "ui/engine_calls.h"

namespace zn {

// One Editor entry as the operations see it (the buffers keep it packed).
struct EditorValue {
  u16 state = 0;
  u16 part = 0;
  u16 palette = 0;
  u16 value = 0;
  u16 target = 0;
  u16 start = 0;
  u16 fadeSlot = 500;
};

inline constexpr u16 kNoFadeSlot = 500;
inline constexpr u16 kNoBatchSlot = 0xFFFF;
inline constexpr u8 kIntensityWheel = 67;
inline constexpr u16 kNoSelectedFixture = 0xFFFF;

// ---- Buffers ----

// Blind on (1) or off (0): only which buffer the operations work on changes.
void SetBlind(u8 on);
// Back from the Blind buffer to the live one (LED 21 off); nothing while Blind is off.
void LeaveBlind();
void UnpackEditorLists();
void PackEditorLists();
void ClearEditorChanges();
// A free fade slot; when all 500 run, the oldest batch is finished at once and its slot
// handed on. Take it before unpacking: finishing a batch changes the live lists.
u16 TakeEditorFadeSlot();
void StartEditorFadeIn(u16 slot, i16 delay, i16 time);
void StartEditorFadeOut(u16 slot, i16 time);
void SelectEntry(u32 entry, u8 addEmpty);
void DeselectEntry(u32 entry);
void SetEditorValue(u32 entry, u16 value, u8 keepPalette);
void InvalidateWheels();
void FocusSelectedFixtureType();
void FocusFixture(u16 fixture);
// The family (0 POS .. 5 XTRA) of a channel order position of a type slot.
u8 FamilyOfAttribute(u8 slot, u8 position);
void MarkFamilyChanged(u32 attributeIndex);
void SetFamilyPaletteShown(u16 fixture, u8 family, u16 paletteIndex);
// The current buffer's entry (the lists unpacked first).
EditorValue GetEditorEntry(u32 entry);

// ---- Selection ----

void SelectChannels(u16 first, u16 last);
void SelectAllChannels();
void DeselectChannels(u16 first, u16 last);
void SelectActiveChannels(u16 first, u16 last);
void DeselectActiveChannels(u16 first, u16 last);
void ReselectLastChannels();
void SelectFixtures(u16 first, u16 last);
void SelectAllFixtures();
void DeselectFixtures(u16 first, u16 last);
void SelectActiveFixtures(u16 first, u16 last);
void DeselectActiveFixtures(u16 first, u16 last);
void ReselectLastFixtures();
void DeselectAllFixtureAttributes();
void SelectFixtureAttribute(u8 code);
// Entry ranges, end exclusive; each unpacks, packs and posts.
void DeselectRange(u32 first, u32 end);
void SelectRange(u32 first, u32 end, u8 addEmpty);
void SelectDrivenEntries(u32 first, u32 end, u32 cells);

// ---- Wheel and value edits ----

void MoveLevelWheel(i32 delta, u8 percent);
void MoveDimmerWheel(i32 delta, u8 feedback);
void MoveAttributeWheel(u8 attribute, i32 delta);
void MoveParameterWheel(u8 position, i32 delta, u8 feedback);
void RestartPanTiltWheels();
// Level x 256; negative repeats the last level.
void SetSelectionLevel(i32 level);
void SetFixtureDimmers(u16 value);
void SetSelectedAttribute(u8 attribute, u16 value);
void SetTypeParameter(u8 position, u16 value);
// Kind 0 all, 1 POS, 2 COL, 3 GOB, 4 BEAM, 5 XTRA, 6 DIM.
void HomeFamily(u8 kind, i16 time);
void HomeChannels(i16 time);
void HomeSelectedAttributes();
void SelectFamily(u8 kind);
void SendFixtureControl(u8 code);
// Direction 1 forward, 0 back.
void StepAttribute(u8 direction);
// FULL: full level for the selected items without a value; whether anything changed.
bool CallSelectionFull(i16 time);
// Finishes at once the latest batch of fade-ins (live only).
void CompleteLastFades();

// ---- Clear and release ----

// Mode 0 fade, 1 at once, 2 at once after a store.
void ReleaseSelection(u8 mode);
void ClearEditor(u8 atOnce);
void InvertSelection();
void DropEmptyChannelSelection();
void DropEmptySelection();

// ---- Timed fades and the mix ----

// The Editor's timed fades, advanced by the tick; 1 while a fade ran.
u8 EditorFadesTick(u8 ticks);
// One packed list of the live buffer into image cells (arena offset of cell 0 of the list).
void MixEditorList(u32 cells, u32 list, u8 channelFlag);
// Writes the live Editor into the level image at arena offset `image` ({u16 level, u16
// owner} cells in the shared numbering): the channel list into the channel cells, the
// fixture list into the fixture cells, then the Editor's shapes, which only the MixBuffer
// itself carries. The output rebuild calls it for the MixBuffer.
void MixEditor(u32 image);

// ---- Queries ----

bool IsEditorEmpty();
bool EditorHasChannels();
bool EditorHasFixtureValues();
bool SelectionHasDimmer(u8 withColourMix);
bool SelectionHasPosition();
bool AnyChannelSelected(u8 emptyOnly);
bool AnyFixtureSelected();
i32 GetLevelWheelPercent();
bool IsWheelValid(u8 record);
i32 GetWheelPercent(u8 record);
// Arena offsets of the current buffer's Values (unpacked first) and FixtureSelection.
u32 GetEditorValues();
u32 GetFixtureSelection();
// Whether a shape of the Blind buffer drives the cell (its BlindShapeMap byte).
bool BlindShapeTouches(u32 cell);
u8 GetFocusFixtureType();
u16 FirstSelectedFixture();
u8 UpdateFocusFixtureType();
// The part template for new values (low 7 bits, 0 the show default; bit 7 parts by hand).
u8 GetPartMode();
void SetPartMode(u8 mode);

// ---- Record content ----

// Record modes of BuildEditorLevelImage: the six palette families, then the looks.
enum RecordMode : u8 {
  kRecordPos = 0,
  kRecordDim = 1,
  kRecordCol = 2,
  kRecordGob = 3,
  kRecordBeam = 4,
  kRecordXtra = 5,
  kRecordCue = 6,
  kRecordGroup = 7,
  kRecordModify = 8,
  kRecordSelected = 9,
};
// Fills the Editor's record work image from the current buffer; its arena offset.
u32 BuildEditorLevelImage(u8 mode, u8 selectedOnly);
// One packed list (arena offset) into image cells, its indexes shifted by `offset`.
// state1Mode: 0 leaves entries selected without value out, 1 gives them full, 2 their
// output level.
void ListToImage(u32 list, u32 cells, u32 offset, u8 state1Mode, u8 fixtureList, u8 keepNoPart,
                 u8 selectedOnly, u8 paletteRefs);
// The palettes whose values in the Editor were changed by hand, each once (channel list
// first), at most `room`; their number.
u32 CollectChangedPalettes(u16* list, u32 room);
// Appends `value` to the first `count` entries of `list` unless it is there; the new count.
u32 AddDistinct(u16* list, u16 value, u32 count);
// Whether a fixture (0-based) holds a hand-changed value of the palette in a packed
// fixture list.
bool FixtureHasChangedPalette(u32 fixtureList, u16 palette, u32 fixture);
// Writes the hand-changed values of a palette back into it; false (the Editor untouched)
// when the palette is not stored or could not be stored.
bool UpdatePaletteFromEditor(u16 palette);

// ---- Loading object contents ----

// Stored lists are passed by their BlockHandles (0 none); a CuePart table likewise.
void SelectObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes,
                          u8 groupFlag);
void CallObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes,
                        BlockHandle parts, i16 time);
// One list (offset 0 a channel list, the channel count an attribute list).
void CallLevelList(BlockHandle list, u32 offset, u16 partCode, i16 time);
// One CuePart of a part table (its number) as CallObjectContents calls each part.
void CallCuePartContents(BlockHandle parts, u16 part, i16 time);
void CallChannelLevels(BlockHandle channels, u16 first, u16 last, i16 time);
// Key 1..80 the attribute at order position key - 1, 81..86 a family (POS, DIM, COL, GOB,
// BEAM, XTRA), 87 and above every attribute.
void CallFixtureLevels(u8 key, u16 first, u16 last, BlockHandle attributes, i16 time);
void LoadObjectContents(BlockHandle channels, BlockHandle attributes, BlockHandle shapes);
void SelectLevelListEntries(LevelListRef list, u32 offset);
void SelectLevelListFixtures(LevelListRef list);
void LoadLevelList(LevelListRef list, u32 offset);
void MarkLoadedFixtures(LevelListRef list);
// What a master or a crossfader puts out, and the whole output (CALL CALL).
void CallMasterContents(u8 master);
void CallCrossfaderContents(u8 crossfader);
void SelectCrossfaderContents(u8 crossfader);
void SelectActiveOutput();
void CaptureOutput();
void CaptureOutputKeepEditor(u32 saveArea);
void RestoreEditorShapes(u32 saveArea);
// Adds a stored ShapeList to the Editor's shapes from a source row (100 a stored object,
// a playback's shape row whose phase the shapes take over with `takeOver`); whether
// anything was added.
bool AddShapeListToEditor(BlockHandle list, u8 row, u8 takeOver);
// Palettes in the Editor.
void SetPaletteValue(u32 entry, u16 palette, u16 value, u16 slot);
void ApplyStoredPalette(u16 palette, i16 time);
void LoadPalette(u16 palette);

// Program-start state of the Editor's globals outside the arena.
void ResetEditorState();

}  // namespace zn
