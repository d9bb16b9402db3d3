/*
 * Shows the current show's title, the number and range of its stored items, its channel and
 * fixture use, and which of its settings were changed. Entering the screen gathers these figures
 * once into a shared buffer, and drawing reads that buffer, so a redraw does not count again. The
 * title is the exception: it is read straight from show memory at each draw.
 */
#include "core/message_numbers.h"
#include "screens/show_info.h"

#include <cstring>

#include "core/settings.h"
#include "core/show_memory.h"
#include "screens/screen_services.h"
#include "ui/messages.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

u8 ShowInfoStatistics[kShowStatisticsSize] = {};

void ResetShowInfo() { std::memset(ShowInfoStatistics, 0, sizeof ShowInfoStatistics); }

namespace {

// A triple is three little-endian 16-bit words: the count, the first number and the last number,
// with the two numbers in tenths. A count of 0 leaves the line with its label alone.
void PutStatsNumbers(u32 row, const u8* triple) {
  const u16 count = LoadLE16(triple);
  if (count == 0) return;
  char text[kFieldTextSize];
  PrintAt(kMainTextScreen, TextCell(row, 18), "%4u", static_cast<unsigned>(count));
  FormatTenths(text, sizeof text, LoadLE16(triple + 2), true);
  PutText(kMainTextScreen, TextCell(row, 24), text);
  PutText(kMainTextScreen, TextCell(row, 28), "-");
  FormatTenths(text, sizeof text, LoadLE16(triple + 4), false);
  PutText(kMainTextScreen, TextCell(row, 29), text);
}

}  // namespace

void InitShowInfoScreen(i16) {
  DrawScreenTitle("", "", 0xCF);
  ShowErrorLine("      WAIT...");
  // Must run before the first draw of this visit; otherwise the figures of an earlier one, or
  // zeros, would be shown.
  FillShowStatistics(ShowInfoStatistics);
}

void DrawShowInfoScreen() {
  const char* bottom = MessageText(kMsgShowInfoBottom);
  DrawScreenTitle("", bottom != nullptr ? bottom : "", 0x2F);
  PutTextFieldN(kMainTextScreen, TextCell(0, 0), reinterpret_cast<const char*>(g_Arena + kShowTitleOffset),
                kShowTitleLength, kShowTitleLength);
  PrintAt(kMainTextScreen, TextCell(0, 30), "%s Soft %s  Q.T.E.", "KORVO_ZEL  ", "3.34");
  FillRows(kMainTextScreen, kAttrPlane, TextCell(1, 0), 1, 0x7F, kTextColumns);
  PutText(kMainTextScreen, TextCell(1, 2), "Item          Number  From-To");
  // The order must match the lists in the statistics, because the loop index also picks the 6-byte
  // entry: "Shape List" is entry 6, at byte 36 of the lists. The screen rows are free to leave
  // gaps.
  static constexpr struct {
    u8 row;
    const char* label;
  } kRows[kShowStatsListCount] = {{3, "POS List"},    {4, "DIM List"},    {5, "COL List"},
                                  {6, "GOB List"},    {7, "BEAM List"},   {8, "XTRA List"},
                                  {9, "Shape List"},  {11, "Cue List"},   {13, "Group List"},
                                  {15, "Effect List"}, {17, "Page List"}, {19, "Macro List"}};
  for (u32 i = 0; i < kShowStatsListCount; ++i) {
    PutText(kMainTextScreen, TextCell(kRows[i].row, 2), kRows[i].label);
    PutStatsNumbers(kRows[i].row, ShowInfoStatistics + kShowStatsListsField + i * 6);
  }
  // These two use the same three-word layout, but their From and To are whole numbers, so they are
  // printed directly and not through FormatTenths.
  const struct {
    u8 row;
    const char* label;
    u32 field;
  } usage[2] = {{21, "Channels Used", kShowStatsChannelsField},
                {22, "Fixtures Used", kShowStatsFixturesField}};
  for (const auto& u : usage) {
    PutText(kMainTextScreen, TextCell(u.row, 2), u.label);
    const u8* triple = ShowInfoStatistics + u.field;
    if (LoadLE16(triple) != 0) {
      PrintAt(kMainTextScreen, TextCell(u.row, 18), "%4u  %4u-%u", static_cast<unsigned>(LoadLE16(triple)),
              static_cast<unsigned>(LoadLE16(triple + 2)),
              static_cast<unsigned>(LoadLE16(triple + 4)));
    }
  }
  // The first word of the statistics holds the flag bits tested below.
  const u16 flags = LoadLE16(ShowInfoStatistics);
  const auto edited = [flags](u16 bit) { return (flags & bit) != 0 ? "EDITED" : "default"; };
  PrintAt(kMainTextScreen, TextCell(24, 2), "Channels Patch   %s", edited(kShowStatsPatchEdited));
  PrintAt(kMainTextScreen, TextCell(25, 2), "Curves           %s", edited(kShowStatsCurvesEdited));
  PrintAt(kMainTextScreen, TextCell(27, 2), "Midi Patch       %s", edited(kShowStatsMidiEdited));
  PrintAt(kMainTextScreen, TextCell(28, 2), "Time Code        %s",
          (flags & kShowStatsTimeCode) != 0 ? "YES" : "no");
}

}  // namespace zn
