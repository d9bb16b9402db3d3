#include "engine/editor_calls.h"

#include <cstdarg>
#include <cstdio>

namespace zn {

EditorCallLogRecord EditorCallLog;
EditorAnswersRecord EditorAnswers;

namespace {

void Log(const char* format, ...) {
  EditorCallLogRecord& log = EditorCallLog;
  if (log.count < kEditorCallLogRoom) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(log.calls[log.count], kEditorCallTextSize, format, args);
    va_end(args);
  }
  ++log.count;
}

}  // namespace

void ClearEditorCallLog() { EditorCallLog = EditorCallLogRecord{}; }
void ResetEditorCalls() {
  ClearEditorCallLog();
  EditorAnswers = EditorAnswersRecord{};
}

// SEAM: least body until the Editor's selection is built.
void SelectChannels(u16 first, u16 last) { Log("SelectChannels(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void DeselectChannels(u16 first, u16 last) { Log("DeselectChannels(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void SelectAllChannels() { Log("SelectAllChannels()"); }
// SEAM: least body until the Editor's selection is built.
void SelectActiveChannels(u16 first, u16 last) { Log("SelectActiveChannels(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void DeselectActiveChannels(u16 first, u16 last) {
  Log("DeselectActiveChannels(%u,%u)", first, last);
}
// SEAM: least body until the Editor's selection is built.
void ReselectLastChannels() { Log("ReselectLastChannels()"); }
// SEAM: least body until the Editor's selection is built.
void SelectFixtures(u16 first, u16 last) { Log("SelectFixtures(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void DeselectFixtures(u16 first, u16 last) { Log("DeselectFixtures(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void SelectAllFixtures() { Log("SelectAllFixtures()"); }
// SEAM: least body until the Editor's selection is built.
void SelectActiveFixtures(u16 first, u16 last) { Log("SelectActiveFixtures(%u,%u)", first, last); }
// SEAM: least body until the Editor's selection is built.
void DeselectActiveFixtures(u16 first, u16 last) {
  Log("DeselectActiveFixtures(%u,%u)", first, last);
}
// SEAM: least body until the Editor's selection is built.
void ReselectLastFixtures() { Log("ReselectLastFixtures()"); }
// SEAM: least body until the Editor's selection is built.
void SelectFixtureAttribute(u8 attribute) { Log("SelectFixtureAttribute(%u)", attribute); }
// SEAM: least body until the Editor's selection is built.
void KeepFocusTypeSelected() { Log("KeepFocusTypeSelected()"); }
// SEAM: least body until the Editor's selection is built.
void SelectFamily(u8 kind) { Log("SelectFamily(%u)", kind); }
// SEAM: least body until the Editor's selection is built.
void InvertSelection() { Log("InvertSelection()"); }
// SEAM: least body until the Editor's selection is built.
void DropEmptySelection() { Log("DropEmptySelection()"); }
// SEAM: least body until the Editor's selection is built.
void FocusFixture(u16 fixture) { Log("FocusFixture(%u)", fixture); }
// SEAM: least body until the Editor's selection is built.
void FocusSelectedFixtureType() { Log("FocusSelectedFixtureType()"); }

// SEAM: least body until the Editor's value edits are built.
void SetSelectionLevel(i32 levelTimes256) { Log("SetSelectionLevel(%d)", levelTimes256); }
// SEAM: least body until the Editor's value edits are built.
void MoveLevelWheel(i32 delta, u8 percent) { Log("MoveLevelWheel(%d,%u)", delta, percent); }
// SEAM: least body until the Editor's value edits are built.
void SetFixtureDimmers(u16 value) { Log("SetFixtureDimmers(%u)", value); }
// SEAM: least body until the Editor's value edits are built.
void SetSelectedAttribute(u8 attribute, u16 value) {
  Log("SetSelectedAttribute(%u,%u)", attribute, value);
}
// SEAM: least body until the Editor's value edits are built.
void SetTypeParameter(u8 position, u16 value) { Log("SetTypeParameter(%u,%u)", position, value); }
// SEAM: least body until the Editor's value edits are built.
void MoveAttributeWheel(u8 attribute, i32 delta) {
  Log("MoveAttributeWheel(%u,%d)", attribute, delta);
}
// SEAM: least body until the Editor's value edits are built.
void StepAttribute(u8 forward) { Log("StepAttribute(%u)", forward); }
// SEAM: least body until the Editor's value edits are built.
void HomeFamily(u8 kind, i16 time) { Log("HomeFamily(%u,%d)", kind, time); }
// SEAM: least body until the Editor's value edits are built.
void HomeChannels(i16 time) { Log("HomeChannels(%d)", time); }
// SEAM: least body until the Editor's value edits are built.
void HomeSelectedAttributes() { Log("HomeSelectedAttributes()"); }
// SEAM: least body until the Editor's value edits are built.
void SendFixtureControl(u8 control) { Log("SendFixtureControl(%u)", control); }
// SEAM: least body until the Editor's copy and exchange are built.
void CopyChannel(u16 from, u16 to) { Log("CopyChannel(%u,%u)", from, to); }
// SEAM: least body until the Editor's copy and exchange are built.
void ExchangeChannels(u16 first, u16 second) { Log("ExchangeChannels(%u,%u)", first, second); }
// SEAM: least body until the Editor's copy and exchange are built.
void CopyFixtureValues(u16 from, u16 to, u8 what) {
  Log("CopyFixtureValues(%u,%u,%u)", from, to, what);
}
// SEAM: least body until the Editor's copy and exchange are built.
void ExchangeFixtureValues(u16 first, u16 second, u8 what) {
  Log("ExchangeFixtureValues(%u,%u,%u)", first, second, what);
}
// SEAM: least body until the Editor's copy and exchange are built.
void FlipFixtures(u8 mode) { Log("FlipFixtures(%u)", mode); }
// SEAM: least body until the Editor's parts are built.
void SetSelectionPart(u8 part) { Log("SetSelectionPart(%u)", part); }
// SEAM: least body until the Editor's parts are built.
void SetEditorParts(u8 templateNumber) { Log("SetEditorParts(%u)", templateNumber); }
// SEAM: least body until loading object contents into the Editor is built.
bool CallSelectionFull(i16 time) {
  Log("CallSelectionFull(%d)", time);
  return EditorAnswers.callSelectionFullChanged;
}
// SEAM: least body until loading object contents into the Editor is built.
void CompleteLastFades() { Log("CompleteLastFades()"); }
// SEAM: least body until palette recall is built.
void RecallPalette(u16 number, u8 family, i16 time) {
  Log("RecallPalette(%u,%u,%d)", number, family, time);
}
// SEAM: least body until the Editor's value edits are built.
void MoveDimmerWheel(i32 delta, u8 feedback) { Log("MoveDimmerWheel(%d,%u)", delta, feedback); }
// SEAM: least body until the Editor's value edits are built.
void MoveParameterWheel(u8 position, i32 delta, u8 feedback) {
  Log("MoveParameterWheel(%u,%d,%u)", position, delta, feedback);
}
// SEAM: least body until loading object contents into the Editor is built.
void SelectObjectContents(u32 channels, u32 attributes, u32 shapes, u8 groupFlag) {
  Log("SelectObjectContents(%u,%u,%u,%u)", channels, attributes, shapes, groupFlag);
}
// SEAM: least body until loading object contents into the Editor is built.
void CallObjectContents(u32 channels, u32 attributes, u32 shapes, u32 parts, i16 time) {
  Log("CallObjectContents(%u,%u,%u,%u,%d)", channels, attributes, shapes, parts, time);
}
// SEAM: least body until loading object contents into the Editor is built.
void CallChannelLevels(u32 channels, u16 first, u16 last, i16 time) {
  Log("CallChannelLevels(%u,%u,%u,%d)", channels, first, last, time);
}
// SEAM: least body until loading object contents into the Editor is built.
void CallFixtureLevels(u8 what, u16 first, u16 last, u32 attributes, i16 time) {
  Log("CallFixtureLevels(%u,%u,%u,%u,%d)", what, first, last, attributes, time);
}
// SEAM: least body until the masters' pages are built.
void LoadPageAll(u16 page) { Log("LoadPageAll(%u)", page); }
// SEAM: least body until the crossfaders' pages are built.
void AssignPageCrossfaders(u16 page) { Log("AssignPageCrossfaders(%u)", page); }
// SEAM: least body until the crossfaders' options are built.
void SetCrossfaderHold(u8 crossfader, u8 on) { Log("SetCrossfaderHold(%u,%u)", crossfader, on); }
// SEAM: least body until the crossfaders' options are built.
void SetCrossfaderSplit(u8 crossfader, u8 on) { Log("SetCrossfaderSplit(%u,%u)", crossfader, on); }

// SEAM: least body until the Editor's clear and release are built.
void ReleaseSelection(u8 mode) { Log("ReleaseSelection(%u)", mode); }
// SEAM: least body until the Editor's clear and release are built.
void ClearEditor(u8 atOnce) { Log("ClearEditor(%u)", atOnce); }
// SEAM: least body until the Editor's Blind buffer is built.
void SetBlind(u8 on) { Log("SetBlind(%u)", on); }

// SEAM: least body until the Editor's record content is built.
u32 BuildEditorLevelImage(u8 mode, u8 flags) {
  Log("BuildEditorLevelImage(%u,%u)", mode, flags);
  return 0;
}

// SEAM: least body until the Editor's queries are built.
bool AnyChannelSelected(u8) { return EditorAnswers.anyChannelSelected; }
// SEAM: least body until the Editor's queries are built.
bool AnyFixtureSelected() { return EditorAnswers.anyFixtureSelected; }
// SEAM: least body until the Editor's queries are built.
bool SelectionHasDimmer(u8) { return EditorAnswers.selectionHasDimmer; }
// SEAM: least body until the Editor's queries are built.
bool SelectionHasPosition() { return EditorAnswers.selectionHasPosition; }
// SEAM: least body until the Editor's queries are built.
u8 GetFocusFixtureType() { return EditorAnswers.focusType; }
// SEAM: least body until the Editor's queries are built.
u8 UpdateFocusFixtureType() { return EditorAnswers.focusType; }
// SEAM: least body until the Editor's queries are built.
u16 FirstSelectedFixture() { return EditorAnswers.firstSelectedFixture; }
// SEAM: least body until the Editor's parts are built.
u8 GetPartMode() { return EditorAnswers.partMode; }
// SEAM: least body until the Editor's wheels are built.
i32 GetLevelWheelPercent() { return 0; }
// SEAM: least body until the Editor's wheels are built.
i32 GetWheelPercent(u8) { return 0; }

}  // namespace zn
