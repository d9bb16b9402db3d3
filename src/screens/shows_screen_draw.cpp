// The Shows screen's picture (shows_screen.h): the menu bar, the list of the folder, the
// Exam statistics of the selected show, the Load Selected table and whichever choice box,
// number entry or text entry is open.
#include <cstdio>
#include <cstring>

#include "core/arena.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "screens/shows_layout.h"
#include "screens/shows_screen.h"
#include "setup/main_menu.h"
#include "storage/show_file.h"
#include "storage/storage_services.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/popup_items.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

using namespace shows;

// Cuts a packed string into entries of width characters and hands them to DrawListBox with one id
// per row. A trailing piece shorter than width is dropped by the division, and rows beyond
// kPickListRows are left out because ids has no room for them.
void DrawChoices(const char* text, u8 width, u8 column, u8 row, const u8* attributes) {
  const std::size_t entries = std::strlen(text) / width;
  const u8 count = static_cast<u8>(entries < kPickListRows ? entries : kPickListRows);
  i16 ids[kPickListRows];
  for (u8 k = 0; k < count; ++k) {
    const char* entry = text + static_cast<std::size_t>(k) * width;
    // A row that starts with a space, a digit and a colon gets that digit in tenths as its id, the
    // unit ShowsMenuAction takes: " 3:" gives 30. Rows without such a number, such as a line of
    // dashes, get kPickNoItem.
    ids[k] = entry[0] == ' ' && entry[1] >= '0' && entry[1] <= '9' && entry[2] == ':'
                 ? static_cast<i16>((entry[1] - '0') * 10)
                 : kPickNoItem;
  }
  DrawListBox(text, column, row, width, count, 2, attributes, ids);
}

void DrawDriveChoices() {
  // Five rows: the line of dashes, then the four drive kinds, plus one byte for the terminator.
  char text[5 * kDriveChoiceWidth + 1];
  std::memset(text, '-', kDriveChoiceWidth);
  u8 attributes[9];
  u8 n = 0;
  for (u8 kind = 0; kind < 4; ++kind) {
    // The rows must be written in ascending order, because each snprintf ends with a terminator
    // that the next row's leading space overwrites; the last one ends the whole string. The name
    // is padded to 11 columns, making 15 characters with the number, and is cut at
    // kDriveChoiceWidth if longer.
    std::snprintf(text + (kind + 1) * kDriveChoiceWidth, kDriveChoiceWidth + 1, " %u: %-11s",
                  kind, GetDriveKindName(kind));
    if (!IsDriveOffered(kind)) {
      attributes[n++] = kind;
      attributes[n++] = kGreyedChoiceAttr;
    }
  }
  // The list holds pairs of choice number and attribute, closed by 0xFF. With all four kinds
  // greyed it takes 4 * 2 + 1 = 9 bytes, the size of the array.
  attributes[n] = 0xFF;
  DrawChoices(text, kDriveChoiceWidth, kMenuColumns[0], kMenuRow, attributes);
}

void DrawMenuBar() {
  PutText(kMainTextScreen, TextCell(kMenuRow, 0), GetDriveKindName(ShowBrowserSelection.drive));
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 12), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 13), AsciiKind() ? "ASCII Shows" : "ZN Shows");
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 25), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 26), "Update");
  SetTextChar(kMainTextScreen, TextCell(kMenuRow, 33), kGlyphFieldMark);
  PutText(kMainTextScreen, TextCell(kMenuRow, 34), "Format");
  const char* path = Drive().path;
  // Skips the drive letter and colon, so "C:SHOWS\" appears as "SHOWS\". The length test keeps an
  // empty path from being read beyond its terminator.
  PutText(kMainTextScreen, TextCell(kMenuRow, 42), std::strlen(path) > 2 ? path + 2 : "");
  if (ShowsScreen.menuOpen == 0) return;
  const u8 field = ShowsScreen.menuField;
  // The highlight widths match the space between the field marks in columns 12, 25 and 33: 12, 12
  // and 7 cells, then the six letters of "Format".
  const u8 width = field == 0 ? 12 : field == 1 ? 12 : field == 2 ? 7 : 6;
  FillRows(kMainTextScreen, kAttrPlane, TextCell(kMenuRow, kMenuColumns[field]), 1, kCursorAttr, width);
}

// Draws one list line. The index may equal count, which is the empty "new" line: it gets no text
// but can still carry the cursor.
void DrawEntryRow(u16 index, u8 row) {
  const ShowListEntry& e = ShowsScreen.entries[index];
  const u32 cell = TextCell(row, 0);
  if (index < ShowsScreen.count) {
    // Unpacks the DOS date and time words. For example, 0x586F is day 15, month 3, year 1980 + 44
    // = 2024, and 0x6BC0 is 13:30; the low five bits of the time, the seconds, are not shown.
    const unsigned day = e.dosDate & 0x1F;
    const unsigned month = (e.dosDate >> 5) & 0x0F;
    const unsigned year = 1980 + (e.dosDate >> 9);
    const unsigned hour = e.dosTime >> 11;
    const unsigned minute = (e.dosTime >> 5) & 0x3F;
    if (e.folder != 0) {
      PrintAt(kMainTextScreen, cell, "%-12s", e.name);
    } else if (AsciiKind()) {
      // The empty 43-column field stands in for title, model and version, so the size starts in
      // column 12 + 43 = 55, as it does for show files. Sizes are rounded down, so a file under
      // 1024 bytes shows 0.
      PrintAt(kMainTextScreen, cell, "%-12s%43s%4u  %02u-%02u-%04u %02u:%02u", e.name, "",
              e.size / 1024, day, month, year, hour, minute);
    } else {
      PrintAt(kMainTextScreen, cell, "%-12s %20s %11s %4s     %4u  %02u-%02u-%04u %02u:%02u",
              e.name, e.title, e.model, e.version, e.size / 1024, day, month, year, hour, minute);
    }
  }
  if (index == ShowsScreen.selected) FillRows(kMainTextScreen, kAttrPlane, cell, 1, kCursorAttr, kTextColumns);
}

// A triple is three little-endian words: count, first and last, the latter two in tenths. Bytes 0C
// 00 0A 00 7D 00 mean 12 items from 1 to 12.5. A count of zero leaves the cells untouched.
void PutStatsTriple(u8 row, u8 column, const u8* triple) {
  const u16 count = LoadLE16(triple);
  if (count == 0) return;
  char first[16];
  char last[16];
  FormatTenths(first, sizeof first, LoadLE16(triple + 2), true);
  FormatTenths(last, sizeof last, LoadLE16(triple + 4), false);
  PrintAt(kMainTextScreen, TextCell(row, column), "%4u  %s-%s", static_cast<unsigned>(count), first, last);
}

// Works from the statistics kept in the list entry, so the show itself stays unloaded. ASCII files
// are left out, as is any selection that OnFile rejects, and that test must come before Selected()
// is used.
void DrawExam() {
  if (!OnFile() || AsciiKind()) return;
  const ShowListEntry& e = Selected();
  for (u8 i = 0; i < kShowStatsListCount; ++i) {
    const u8 row = static_cast<u8>(kExamRow + i);
    PutText(kMainTextScreen, TextCell(row, 0), kExamLabels[i]);
    PutStatsTriple(row, 15, e.statistics + kShowStatsListsField + i * 6);
  }
  PrintAt(kMainTextScreen, TextCell(29, 0), "Channels %4u   Fixtures %4u", e.channels, e.fixtures);
  const struct {
    u8 row;
    const char* label;
    u32 field;
  } usage[2] = {{30, "Channels Used", kShowStatsChannelsField},
                {31, "Fixtures Used", kShowStatsFixturesField}};
  // These two triples hold whole numbers rather than tenths, so they are printed directly instead
  // of through PutStatsTriple.
  for (const auto& u : usage) {
    PutText(kMainTextScreen, TextCell(u.row, 0), u.label);
    const u8* triple = e.statistics + u.field;
    if (LoadLE16(triple) != 0) {
      PrintAt(kMainTextScreen, TextCell(u.row, 15), "%4u   %4u-%u", LoadLE16(triple),
              LoadLE16(triple + 2), LoadLE16(triple + 4));
    }
  }
  const u16 flags = LoadLE16(e.statistics);
  // The space after "EDITED" makes both words seven characters long, which keeps the text behind
  // them in place.
  const auto edited = [flags](u16 bit) { return (flags & bit) != 0 ? "EDITED " : "default"; };
  PrintAt(kMainTextScreen, TextCell(32, 0), "Channels Patch:%s  Curves:%s",
          edited(kShowStatsPatchEdited), edited(kShowStatsCurvesEdited));
  PrintAt(kMainTextScreen, TextCell(33, 0), "Midi Patch:%s       Time Code:%s",
          edited(kShowStatsMidiEdited), (flags & kShowStatsTimeCode) != 0 ? "YES" : "no ");
}

// kViewRows gives the layout and LoadSelectedTable the values for the same row index, so both must
// keep the same order. The open choice box or number entry is drawn last, over the finished table.
void DrawView() {
  static constexpr u8 kNoOverwriteAttr[3] = {0xF7, 0x87, 0x07};
  for (u8 r = 0; r < kLoadSelectedRows; ++r) {
    const ViewRow& v = kViewRows[r];
    const LoadSelectedItem& item = LoadSelectedTable[r];
    PutText(kMainTextScreen, TextCell(v.screenRow, kViewColumn), v.label);
    // A row with four columns has a From-To range as well as Load and Overwrite; one with fewer
    // than two has no Overwrite, and its cells there are coloured instead. Schemes above 2 use the
    // first colour.
    if (v.columns == 4) {
      char from[16];
      char to[16];
      FormatTenths(from, sizeof from, item.from, true);
      FormatTenths(to, sizeof to, item.to, false);
      PrintAt(kMainTextScreen, TextCell(v.screenRow, kViewFromColumn), "%s-%s", from, to);
    }
    PutText(kMainTextScreen, TextCell(v.screenRow, kViewLoadColumn), item.load != 0 ? "YES" : "NO ");
    if (v.columns >= 2) {
      PutText(kMainTextScreen, TextCell(v.screenRow, kViewOverwriteColumn),
              item.overwrite != 0 ? "YES" : "NO ");
    } else {
      FillRows(kMainTextScreen, kAttrPlane, TextCell(v.screenRow, kViewOverwriteColumn), 1,
               kNoOverwriteAttr[ColourScheme() <= 2 ? ColourScheme() : 0], 9);
    }
  }
  const ViewRow& v = kViewRows[ShowsScreen.viewRow];
  switch (ShowsScreen.viewColumn) {
    case 0:
    case 1: {
      const u8 column = ShowsScreen.viewColumn == 0 ? kViewLoadColumn : kViewOverwriteColumn;
      FillRows(kMainTextScreen, kAttrPlane, TextCell(v.screenRow, column), 1, kCursorAttr, 3);
      DrawChoices(kYesNoChoices, 8, column, v.screenRow, nullptr);
      break;
    }
    default:
      DrawNumberEntry(ShowsScreen.viewColumn == 2 ? kViewFromColumn : kViewToColumn, v.screenRow, 4);
      break;
  }
}

// The tests set the precedence: an open menu hides the Load Selected view, which comes before text
// entry, and the choice box appears when none of these is open and the cursor is in column 2.
void DrawOpenElement() {
  if (ShowsScreen.menuOpen != 0) {
    switch (ShowsScreen.menuField) {
      case 0:
        DrawDriveChoices();
        break;
      case 1:
        DrawChoices(kKindChoices, 16, kMenuColumns[1], kMenuRow, nullptr);
        break;
      case 2:
        DrawChoices(kUpdateChoices, 11, kMenuColumns[2], kMenuRow, nullptr);
        break;
      default: {
        // Without a floppy disk present, choice 0 is greyed; otherwise nullptr means no row has a
        // special attribute.
        const u8 greyed[3] = {0, kGreyedChoiceAttr, 0xFF};
        DrawChoices(kFormatChoices, 23, kMenuColumns[3], kMenuRow,
                    DriveState.floppyPresent != 0 ? nullptr : greyed);
        break;
      }
    }
    return;
  }
  if (ShowsScreen.viewOpen != 0) {
    DrawView();
    return;
  }
  if (TextEntryLine.active != 0) {
    DrawTextEntryLine();
    return;
  }
  if (ShowsScreen.column != 2) return;
  u8 attributes[2 * 8 + 1];
  u8 n = 0;
  for (u8 choice = 0; choice < 8; ++choice) {
    if (!ChoiceGreyed(choice)) continue;
    attributes[n++] = choice;
    attributes[n++] = kGreyedChoiceAttr;
  }
  attributes[n] = 0xFF;
  // Places the box on the selected line: with first 10 and selected 15 it is five rows below
  // kFirstEntryRow. This relies on KeepSelectionShown having run first, since a selection above
  // first would give a wrong row.
  const u8 row = static_cast<u8>(kFirstEntryRow + ShowsScreen.selected - ShowsScreen.first);
  DrawChoices(kChoiceBox, kChoiceWidth, kChoiceColumn, row, attributes);
}

}  // namespace

void DrawShowsScreen() {
  // The free space doubles as the scan marker: setting it to kFreeSpaceNotScanned makes the next
  // draw read the folder again. The scan comes first because the steps below use the list.
  if (ShowBrowserSelection.freeSpace == kFreeSpaceNotScanned) ScanShowFolder();
  // Must precede DrawOpenElement, whose list boxes register their rows anew.
  ClearPickList();
  KeepSelectionShown();
  FollowEditor();
  const bool view = ShowsScreen.viewOpen != 0;
  DrawScreenTitle("Shows", nullptr, BandAttr());
  PutText(kMainTextScreen, TextCell(kTitleRow, 20), MessageText(view ? kMsgViewTitle : kMsgListTitle));
  // The two highest values stand for a size that 32 bits cannot express, so they get fixed text
  // instead of a Kbyte figure.
  if (ShowBrowserSelection.freeSpace >= 0xFFFFFFFEu) {
    PutText(kMainTextScreen, TextCell(kTitleRow, 48), "+4 Gbytes free");
  } else {
    PrintAt(kMainTextScreen, TextCell(kTitleRow, 48), "%u Kbytes free",
            ShowBrowserSelection.freeSpace / 1024);
  }
  if (g_Mouse.pointerShown != 0) PutText(kMainTextScreen, TextCell(kTitleRow, 70), "\x02\x02\x02\x02 \x01\x01\x01\x01");
  DrawMenuBar();
  PutText(kMainTextScreen, TextCell(kHeaderRow, 0),
          "Name         Title                Board       Ver  F Kbytes Date       Time");
  for (u8 r = 0; r < kShowsVisibleRows; ++r) {
    const u32 index = ShowsScreen.first + r;
    // Stops after count, not at it, so the empty line is drawn too: five entries from first 0 fill
    // six rows.
    if (index > ShowsScreen.count) break;
    DrawEntryRow(static_cast<u16>(index), static_cast<u8>(kFirstEntryRow + r));
  }
  PutText(kMainTextScreen, TextCell(15, 0), "Exam");
  PutText(kMainTextScreen, TextCell(15, kViewColumn), "Load Selected");
  PutText(kMainTextScreen, TextCell(16, 0),
          "Item           Number From-To    Config  Item       From-To       Load Overwrite");
  DrawExam();
  // Comes last so that an open box lies over the list and the statistics.
  DrawOpenElement();
}

}  // namespace zn
