// The Tools menu (screen 53) and the File Tools (screen 54): a two-pane file manager over
// the disks of this console and of the other consoles of the network, through the disk
// layer of storage/remote_disk.h. While the File Tools are open this console serves its
// own hard disk to the others.
//
// The panes walk folders; the commands create, rename, compare, copy and delete files
// and whole folders between them. Paths stay within 99 characters (a folder that deeper
// would be is not entered), a folder is never copied into itself (judged on the real
// paths, not the text), links are neither listed nor followed, and a rename never
// replaces an entry.
#pragma once

#include <string>

#include "platform/bytes.h"
#include "storage/folder_walks.h"

namespace zn {

inline constexpr u8 kShortNameSize = 13;

struct PaneEntry {
  char name[kShortNameSize] = {};
  u8 folder = 0;
  u32 size = 0;
  u16 date = 0;
  u16 time = 0;
};

inline constexpr u8 kInLeftPane = 1;
inline constexpr u8 kInRightPane = 2;
struct FileRow {
  char name[kShortNameSize] = {};
  u8 kind = 0;  // 1 folder, 0 file
  u8 presence = 0;
  char mark = ' ';
  u32 size[2] = {};
  u16 date[2] = {};
  u16 time[2] = {};
};

struct FilePane {
  u8 disk = 0;  // index into the disk list
  char folder[kPaneFolderSize] = ".";
};

struct FileToolsState {
  FilePane panes[2];
  u8 active = 0;
  u16 counts[2] = {};
  u16 rowCount = 0;
  i16 cursor = -1;  // -1: the path row
  i16 top = -1;
  FileRow rows[2 * kMaxPaneEntries];
};
extern FileToolsState g_FileTools;

// Rereads both panes and merges them into the rows.
void ReadDirectoryPane();


// Whether Copy may act on the cursor row now.
bool CopyAllowed();

// The Tools menu's digit hook: 0 opens the File Tools, 1 the node configuration.
void ChooseTool(u8 digit);

// Program-start state of the screen.
void ResetFileTools();

}  // namespace zn
