// The Editor operations the command line calls that the Editor does not offer yet: the
// selection, values, homes, releases, parts, copies and the queries the parser asks before
// it acts. Until the Editor builds them each body records its call in EditorCallLog, so
// the command line's tests can see which operation a command reached and with what, and
// the queries give the answers in EditorAnswers ("nothing selected" unless a test says
// otherwise).
//
// Numbers: channels and fixtures 1-based, ranges inclusive; attribute codes and order
// positions u8; levels u16; "level x 256" values and wheel deltas i32; times i16 in tenths
// (-1 none); type slots u8 (0xFF none); fixture indexes u16 (0xFFFF none).
#pragma once

#include "platform/bytes.h"

namespace zn {

// One line per call, "Name(a,b)", oldest first; calls beyond the room are counted only.
inline constexpr u32 kEditorCallLogRoom = 64;
inline constexpr u32 kEditorCallTextSize = 48;
struct EditorCallLogRecord {
  char calls[kEditorCallLogRoom][kEditorCallTextSize] = {};
  u32 count = 0;
};
extern EditorCallLogRecord EditorCallLog;
void ClearEditorCallLog();

// What the Editor's queries answer until the Editor keeps a selection.
struct EditorAnswersRecord {
  bool anyChannelSelected = false;
  bool anyFixtureSelected = false;
  bool selectionHasDimmer = false;
  bool selectionHasPosition = false;
  u8 focusType = 0xFF;
  u16 firstSelectedFixture = 0xFFFF;
  bool callSelectionFullChanged = false;
  u8 partMode = 0;
};
extern EditorAnswersRecord EditorAnswers;
void ResetEditorCalls();

// Selection.
void SelectChannels(u16 first, u16 last);
void DeselectChannels(u16 first, u16 last);
void SelectAllChannels();
void SelectActiveChannels(u16 first, u16 last);
void DeselectActiveChannels(u16 first, u16 last);
void ReselectLastChannels();
void SelectFixtures(u16 first, u16 last);
void DeselectFixtures(u16 first, u16 last);
void SelectAllFixtures();
void SelectActiveFixtures(u16 first, u16 last);
void DeselectActiveFixtures(u16 first, u16 last);
void ReselectLastFixtures();
void SelectFixtureAttribute(u8 attribute);
void KeepFocusTypeSelected();
void SelectFamily(u8 kind);
void InvertSelection();
void DropEmptySelection();
void FocusFixture(u16 fixture);
void FocusSelectedFixtureType();

// Values.
void SetSelectionLevel(i32 levelTimes256);
void MoveLevelWheel(i32 delta, u8 percent);
void SetFixtureDimmers(u16 value);
void SetSelectedAttribute(u8 attribute, u16 value);
void SetTypeParameter(u8 position, u16 value);
void MoveAttributeWheel(u8 attribute, i32 delta);
void StepAttribute(u8 forward);
void HomeFamily(u8 kind, i16 time);
void HomeChannels(i16 time);
void HomeSelectedAttributes();
void SendFixtureControl(u8 control);
void CopyChannel(u16 from, u16 to);
void ExchangeChannels(u16 first, u16 second);
void CopyFixtureValues(u16 from, u16 to, u8 what);
void ExchangeFixtureValues(u16 first, u16 second, u8 what);
void FlipFixtures(u8 mode);
void SetSelectionPart(u8 part);
void SetEditorParts(u8 templateNumber);
bool CallSelectionFull(i16 time);
void CompleteLastFades();
void RecallPalette(u16 number, u8 family, i16 time);
void MoveDimmerWheel(i32 delta, u8 feedback);
void MoveParameterWheel(u8 position, i32 delta, u8 feedback);
// A stored object's lists (BlockHandles, 0 none) into the Editor: selected, or called with
// a fade.
void SelectObjectContents(u32 channels, u32 attributes, u32 shapes, u8 groupFlag);
void CallObjectContents(u32 channels, u32 attributes, u32 shapes, u32 parts, i16 time);
// A range of a stored cue's or group's channel levels, or of its fixture values (what: 100
// every attribute, 1..67 one parameter, 81..86 one family), into the Editor.
void CallChannelLevels(u32 channels, u16 first, u16 last, i16 time);
void CallFixtureLevels(u8 what, u16 first, u16 last, u32 attributes, i16 time);

// A page into every master, and into the crossfaders.
void LoadPageAll(u16 page);
void AssignPageCrossfaders(u16 page);

// The crossfaders' hold and split options.
void SetCrossfaderHold(u8 crossfader, u8 on);
void SetCrossfaderSplit(u8 crossfader, u8 on);

// Clear and release.
void ReleaseSelection(u8 mode);
void ClearEditor(u8 atOnce);
void SetBlind(u8 on);

// The Editor built into a level image (mode 6 cue, 7 group, 9 the selection); result the
// image's arena offset.
u32 BuildEditorLevelImage(u8 mode, u8 flags);

// Queries.
bool AnyChannelSelected(u8 emptyOnly);
bool AnyFixtureSelected();
bool SelectionHasDimmer(u8 colourMix);
bool SelectionHasPosition();
u8 GetFocusFixtureType();
u8 UpdateFocusFixtureType();
u16 FirstSelectedFixture();
u8 GetPartMode();
// The intensity wheel's position in percent, and that of wheel record 0..66.
i32 GetLevelWheelPercent();
i32 GetWheelPercent(u8 record);

}  // namespace zn
