/*
 * Paints the live masters straight from their records, keeping nothing between draws. The band
 * routine walks the masters in order, fills a band's first two rows when it meets that band's
 * first master, then writes number, name and label into the cell. The master's kind decides which
 * record fields the name and label are read from, and a kind matched by no branch gets no label.
 */
#include "screens/master_cells.h"

#include "core/cues.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "screens/output_panels.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u32 kNameLength = 5;

}  // namespace

void MasterCellName(u32 master, char (&out)[6]) {
  // Clearing all six bytes leaves a NUL behind the five characters copied below, and makes the
  // early return for a cue that is not found give an empty name.
  for (char& c : out) c = 0;
  const u32 record = MasterOffset(master);
  if (Load8(record + kMasterKindField) == kAssignCueListKind) {
    const u16 first = Load16(record + kMasterPlayerField + kPlayerFirstCueField);
    const u32 cue = FindCue(first);
    if (cue == 0) return;
    for (u32 i = 0; i < kNameLength; ++i) out[i] = static_cast<char>(Load8(cue + kCueTextField + i));
    return;
  }
  for (u32 i = 0; i < kNameLength; ++i) {
    out[i] = static_cast<char>(Load8(record + kMasterNameField + i));
  }
}

void DrawMasterLabel(u32 master) {
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  // For m = 13 the band starts at row 2 + 4 = 6 and the cell at column 4 + 6 = 10, so the label
  // goes to row 8, column 10.
  const u32 cell = TextCell(MasterBandRow(master) + 2, MasterCellColumn(master));
  if (IsContentKind(kind)) {
    DrawAssignLabel(kScreen, cell, kind, Load16(record + kMasterNumberField));
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    DrawEffectLabel(kScreen, cell, kind, Load16(record + kMasterEffectNumberField));
  } else if (kind == kAssignCueListKind) {
    const u32 player = record + kMasterPlayerField;
    DrawCueListLabel(kScreen, cell, Load16(player + kPlayerFirstCueField),
                     Load16(player + kPlayerLastCueField));
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    const u32 bytes = record + kMasterAssignBytesField;
    DrawLevelRateLabel(kScreen, cell, Load8(bytes + 1), kind, Load8(bytes), Load8(bytes + 2));
  }
}

void DrawMasterBands() {
  const u32 masters = MasterCount();
  for (u32 m = 0; m < masters; ++m) {
    const u32 row = MasterBandRow(m);
    if (m % kMastersPerBand == 0) {
      FillRows(kScreen, kAttrPlane, TextCell(row, 0), 2, 0x7F, kTextColumns);
    }
    const u32 column = MasterCellColumn(m);
    // Two digits only: m = 99, the hundredth master, prints as 00.
    PrintAt(kScreen, TextCell(row, column), "%02u", (m + 1) % 100u);
    char name[6];
    MasterCellName(m, name);
    PutTextFieldN(kScreen, TextCell(row + 1, column), name, kNameLength, kNameLength);
    DrawMasterLabel(m);
  }
}

}  // namespace zn
