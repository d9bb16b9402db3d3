// What the Shows screen's keys and its drawing share (shows_screen.cpp,
// shows_screen_draw.cpp): the layout of the screen, its choice boxes and the Load
// Selected table, and the selection they act on.
#pragma once

#include "core/message_numbers.h"
#include "screens/shows_screen.h"
#include "storage/drives.h"
#include "storage/show_loader.h"

namespace zn::shows {

inline constexpr u8 kApplyNothing = 0;
inline constexpr u8 kApplyDone = 1;
inline constexpr u8 kApplyFailed = 2;

inline constexpr u8 kMenuRow = 1;
inline constexpr u8 kHeaderRow = 2;
inline constexpr u8 kFirstEntryRow = 3;
inline constexpr u8 kExamRow = 17;
inline constexpr u8 kViewColumn = 41;
inline constexpr u8 kCursorAttr = 0xE0;
inline constexpr u8 kGreyedChoiceAttr = 0xC7;
inline constexpr u8 kConfigBoxAttr = 0x2F;
inline constexpr u8 kPageStep = 11;
inline constexpr u8 kNameWidth = 12;
inline constexpr u8 kTitleColumn = 13;
inline constexpr u8 kTitleWidth = 20;
inline constexpr u8 kChoiceColumn = 34;
inline constexpr u8 kMenuColumns[4] = {0, 13, 26, 34};
inline constexpr u8 kGlyphFieldMark = 0x1F;
inline constexpr u32 kAsciiLineLimit = 80;
inline constexpr u32 kNewNameLimit = 300;
inline constexpr u32 kFolderNameLimit = 100;  // FOLDER00-FOLDER99: the names that stay 8.3

inline constexpr const char* kShowsDir = "SHOWS\\";
inline constexpr const char* kChoiceBox =
    "-------------------- 0: Load All         1: Load Selected    2: Save            "
    "-------------------- 3: Delete Show     -------------------- 4: New Folder      "
    " 5: Select Folder    6: Previous Folder -------------------- 7: Delete Folder   ";
inline constexpr u8 kChoiceWidth = 20;
inline constexpr const char* kKindChoices = "---------------- 0: ZN Shows     1: ASCII Shows ";
inline constexpr const char* kUpdateChoices = "----------- 0: UPDATE ";
inline constexpr const char* kFormatChoices = "----------------------- 0: FORMAT FLOPPY DISK ";
inline constexpr const char* kYesNoChoices = "-------- 0: NO   1: YES ";
inline constexpr u8 kDriveChoiceWidth = 16;

enum Choice : u8 {
  kChoiceLoadAll = 0,
  kChoiceLoadSelected = 1,
  kChoiceSave = 2,
  kChoiceDeleteShow = 3,
  kChoiceNewFolder = 4,
  kChoiceSelectFolder = 5,
  kChoicePreviousFolder = 6,
  kChoiceDeleteFolder = 7,
};

// The rows of the Load Selected table: label, screen row, and how many of the columns
// Load, Overwrite, From, To it offers (in that order).
struct ViewRow {
  const char* label;
  u8 screenRow;
  u8 columns;
};
inline constexpr ViewRow kViewRows[kLoadSelectedRows] = {
    {"Cue", 17, 4},        {"Group", 18, 4},      {"Effect", 19, 4},
    {"Page", 20, 4},       {"Macro", 21, 4},      {"Shape", 23, 4},
    {"Channels Patch", 25, 2}, {"Fixtures Patch +Libraries", 26, 2}, {"Curves", 27, 1},
    {"Midi Patch", 29, 1}, {"Time Code", 30, 2},  {"Setup", 32, 1},
};
inline constexpr u8 kViewLoadColumn = 66;
inline constexpr u8 kViewOverwriteColumn = 71;
inline constexpr u8 kViewFromColumn = 52;
inline constexpr u8 kViewToColumn = 57;

inline constexpr const char* kExamLabels[kShowStatsListCount] = {
    "POS", "DIM", "COL", "GOB", "BEAM", "XTRA", "Shape", "Cue", "Group", "Effect", "Page", "Macro"};

inline ShowDriveRecord& Drive() { return ShowDrives[ShowBrowserSelection.drive & 3]; }
inline bool AsciiKind() { return ShowBrowserSelection.fileKind != 0; }
inline ShowListEntry& Selected() { return ShowsScreen.entries[ShowsScreen.selected]; }
inline bool OnNewLine() { return ShowsScreen.selected >= ShowsScreen.count; }
inline bool OnFolder() { return !OnNewLine() && Selected().folder != 0; }
inline bool OnFile() { return !OnNewLine() && Selected().folder == 0; }

// The selection brought into view, the one-line editor over the name or the title while
// the cursor is there, and the choices of the list's box that cannot be taken now.
void KeepSelectionShown();
void FollowEditor();
bool ChoiceGreyed(u8 choice);

}  // namespace zn::shows
