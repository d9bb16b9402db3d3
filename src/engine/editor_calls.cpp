#include "engine/editor_calls.h"

#include <cstdarg>
#include <cstdio>

namespace zn {

EditorCallLogRecord EditorCallLog;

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

// SEAM: least body until the Editor's selection is built.
void KeepFocusTypeSelected() { Log("KeepFocusTypeSelected()"); }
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
// SEAM: least body until palette recall is built.
void RecallPalette(u16 number, u8 family, i16 time) {
  Log("RecallPalette(%u,%u,%d)", number, family, time);
}

}  // namespace zn
