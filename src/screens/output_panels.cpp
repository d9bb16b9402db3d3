/*
 * Draws the live state of the show on a text screen: blocks of masters, playback panels for the
 * crossfaders, fade parts and time code. DrawMastersPanel and DrawPartsPanel take a screen number
 * from 1 and a set of redraw bits, and a bit redraws its own area, so moving values can be
 * refreshed without the rest. Values are loaded from the master, player and cue records on each
 * call, and nothing is kept here between draws. Areas are blanked before they are filled, because
 * later steps skip empty fields.
 */
#include "screens/output_panels.h"

#include <algorithm>
#include <cstring>

#include "core/cues.h"
#include "core/effects.h"
#include "core/heap.h"
#include "core/level_math.h"
#include "core/look_layouts.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/masters_contents.h"
#include "engine/masters.h"
#include "engine/playback_progress.h"
#include "engine/time_code.h"
#include "engine/time_learn.h"
#include "library/device_library.h"
#include "screens/level_colours.h"
#include "ui/input_fields.h"
#include "ui/redraw.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kPanelFirstRow = 3;
constexpr u32 kPanelEndRow = 34;  // one past the last row
// Twelve masters of six columns, from column 4 on, take columns 4 to 75.
constexpr u32 kMastersPerBlock = 12;
constexpr u32 kMasterColumns = 6;
constexpr u32 kFirstMasterColumn = 4;
constexpr u32 kCueLineColumn = 5;
constexpr u32 kCueLineWidth = 75;
constexpr u8 kAttrMasterCell = 0x70;
constexpr u8 kAttrMasterRate = 0x78;
constexpr u8 kAttrMasterMark = 0x7C;
constexpr u8 kAttrMasterActive = 0x7E;
constexpr u8 kGlyphLoop = 0xE7;
constexpr u8 kGlyphTimeCode = 0x0E;
constexpr u32 kLoopCounters = 10;

u32 Cell(u32 row, u32 column) { return TextCell(row, column); }

// An in side or a part still waiting out its delay.
u8 InDelayAttr() { return ColourScheme() == 0 ? 0xF8 : (ColourScheme() == 1 ? 0x80 : 0x08); }

// endRow is one past the last row. The check comes first because endRow - firstRow is unsigned and
// would wrap to a huge row count.
void Blank(u8 s, u32 firstRow, u32 endRow, u8 attr) {
  if (endRow <= firstRow) return;
  FillRows(s, kCharPlane, Cell(firstRow, 0), endRow - firstRow, ' ', kTextColumns);
  FillRows(s, kAttrPlane, Cell(firstRow, 0), endRow - firstRow, attr, kTextColumns);
}

void PutAttr(u8 s, u32 cell, const char* text, u8 attr) { PutTextAttr(s, cell, text, attr); }

void PutTenths(u8 s, u32 cell, u32 tenths) {
  char text[kFieldTextSize];
  FormatTenths(text, sizeof text, tenths, false);
  PutText(s, cell, text);
}

void PutLevelAt(u8 s, u32 cell, u8 level) {
  char text[kFieldTextSize];
  FormatLevel(text, sizeof text, level);
  PutText(s, cell, text);
}

void PutRateAt(u8 s, u32 cell, u8 rate) {
  char text[kFieldTextSize];
  FormatRate(text, sizeof text, rate);
  PutTextField(s, cell, text, 4);
}

void PutTimeAt(u8 s, u32 cell, u16 tenths) {
  char text[kFieldTextSize] = "";
  FormatTime(text, sizeof text, tenths, false);
  PutText(s, cell, text);
}

// ---- Masters ---------------------------------------------------------------------------

u8 SmLevelShown() { return SmMode() == 1 ? DmxInSmLevel() : MastersSmLevel(); }

// Writes the whole line from a template, then places level, page and key mode over its blanks. The
// three SM mode names are padded to 8 characters, so Page stays at column 20 and its number at 25.
void DrawMastersTitle(u8 s) {
  const u32 row = Cell(kPanelFirstRow, 0);
  FillRows(s, kAttrPlane, row, 1, BandAttr(), kTextColumns);
  FillRows(s, kCharPlane, row, 1, ' ', kTextColumns);
  static constexpr const char* kSmModes[3] = {"Masters ", "Dmx In  ", "Disabled"};
  char text[64];
  FormatConsole(text, sizeof text, "SM    %s      Page                                   ",
                kSmModes[SmMode()]);
  PutText(s, row, text);
  PutLevelAt(s, row + 3, SmLevelShown());
  if (SmFadeActive() != 0) FillRows(s, kAttrPlane, row, 1, kAttrHighlight, 2);
  const u16 page = Load16(kOptionCurrentPage);
  PutTenths(s, row + 25, page);
  // A modified page shows MODIFIED in place of its text; an unmodified page without a record shows
  // only its number.
  if (Load8(kOptionPageModified) != 0) {
    PutText(s, row + 29, "MODIFIED");
  } else if (const u32 record = FindRecord(kPageTableOffset, kFindExact, page); record != 0) {
    char name[kPageTextSize];
    for (u32 i = 0; i < kPageTextSize; ++i)
      name[i] = static_cast<char>(Load8(record + kPageTextField + i));
    PutTextFieldN(s, row + 29, name, kPageTextSize, kPageTextSize);
  }
  // Key mode 0 is GO whatever the solo option says; solo is looked at only for the other modes.
  if (Load8(kOptionSmKeyMode) == 0) {
    PutAttr(s, row + 44, "GO", kAttrHighlight);
  } else if (Load8(kOptionSoloMode) != 0) {
    PutAttr(s, row + 44, "SOLO", kAttrHighlight);
    if (Load8(kOptionSoloOffX) != 0) PutText(s, row + 48, "->Off.Xfs");
  } else {
    PutAttr(s, row + 44, "FLASH", kAttrHighlight);
  }
  if (Load8(kInitQlistMOffset) != 0) SetTextChar(s, row + 58, kGlyphLoop);
}

// The mark stays until the take-over field reads kTakeoverInControl. In control nothing is
// written, and the blanks that came with the master's number remain.
void PutCatchMark(u8 s, u32 cell, u32 master) {
  if (Load8(MasterOffset(master) + kMasterTakeoverField) == kTakeoverInControl) return;
  SetTextChar(s, cell, '<');
  SetTextAttr(s, cell, kAttrMasterMark);
}

// The step an effect master stands on: the laps still to run (a small digit for 1 to 9,
// '+' from 10, nothing while it runs without end), then by the effect's items a channel
// ('c'), a group ('G') or a cue.
void DrawEffectStep(u8 s, u32 cell, u32 record) {
  const u8 laps = Load8(record + kEffectLapsField);
  if (laps >= 10) {
    SetTextChar(s, cell, '+');
  } else if (laps != 0) {
    SetTextChar(s, cell, static_cast<u8>(kGlyphPartBase + laps));
  }
  const u16 mode = Load16(record + kEffectModeWordField);
  const u16 item = Load16(record + kEffectStepItemField);
  const u16 items = mode & kEffectItemKindMask;
  if (items == kEffectOnChannels) {
    SetTextChar(s, cell + 1, 'c');
    SetTextAttr(s, cell + 1, SchemeFg(0xC));
    char text[kFieldTextSize];
    FormatCompactNumber(text, sizeof text, item, false);
    PutText(s, cell + 2, text);
  } else if (items == kEffectOnGroups) {
    SetTextChar(s, cell + 1, 'G');
    SetTextAttr(s, cell + 1, SchemeFg(0xC));
    PutTenths(s, cell + 2, item);
  } else if (item != 0) {
    // A cue has no letter before it, so its number starts one cell earlier than a channel's or
    // group's; item 0 writes nothing.
    PutTenths(s, cell + 1, item);
  }
}

// A master's value beside its number: a level in two cells, or a rate in four, with the
// take-over mark after it.
void PutMasterValue(u8 s, u32 r, u32 k, u32 m, bool rate, u8 value) {
  // A master owns columns k to k + 5. The mark of a rate goes into k + 5, the last of the four
  // rate cells, since the next column belongs to the next master.
  if (rate) {
    FillRows(s, kAttrPlane, Cell(r, k + 2), 1, kAttrMasterRate, 4);
    PutRateAt(s, Cell(r, k + 2), value);
    PutCatchMark(s, Cell(r, k + 5), m);
  } else {
    FillRows(s, kAttrPlane, Cell(r, k + 2), 1, kAttrMasterCell, 2);
    PutLevelAt(s, Cell(r, k + 2), value);
    PutCatchMark(s, Cell(r, k + 4), m);
  }
}

// The player sits inside the master's record. Its state is compared by order as well as by value:
// above kPlayerLoaded counts as active, and kPlayerBackwards and higher share one mark.
void DrawCueListMaster(u8 s, u32 r, u32 k, u32 m, bool waiting) {
  const u32 player = MasterOffset(m) + kMasterPlayerField;
  const u8 state = Load8(player + kPlayerStateField);
  const u16 out = Load16(player + kPlayerOutCueField);
  if (!waiting && (state > kPlayerLoaded || out != 0))
    FillRows(s, kAttrPlane, Cell(r, k), 1, kAttrMasterActive, 2);
  FillRows(s, kAttrPlane, Cell(r, k + 2), 1, kAttrMasterCell, 3);
  PutLevelAt(s, Cell(r, k + 2), GetCrossfadeProgress(player, kCrossfadeIn));
  SetTextChar(s, Cell(r, k + 4), Load8(player + kPlayerBackFlagField) == 0 ? 0x1E : 0x1F);
  DrawCueListLabel(s, Cell(r + 2, k), out, Load16(player + kPlayerInCueField));
  // Comes after DrawCueListLabel and takes the same cell as its '*', so a waiting player hides
  // that mark.
  if (state == kPlayerWaiting) SetTextChar(s, Cell(r + 2, k), 0x04);
  if (state == kPlayerFading) SetTextChar(s, Cell(r + 3, k), 0x02);
  if (state == kPlayerState5) SetTextChar(s, Cell(r + 3, k), 0x03);
  if (state >= kPlayerBackwards) SetTextChar(s, Cell(r + 3, k), 0x01);
}

// With m = 14 the column is 4 + (14 % 12) * 6 = 16. The first row holds the number and value, the
// second the name, and the last two the assignment and its progress.
void DrawMaster(u8 s, u32 r, u32 m) {
  const u32 k = kFirstMasterColumn + (m % kMastersPerBlock) * kMasterColumns;
  const u32 record = MasterOffset(m);
  const u8 kind = Load8(record + kMasterKindField);
  const bool waiting = Load8(record + kMasterPageLoadField) != 0;
  const u8 level = Load8(record + kMasterLevelField);
  char text[16];
  // Two digits and four blanks clear the full six columns; index 99 shows as 00.
  FormatConsole(text, sizeof text, "%02u    ", (m + 1) % 100u);
  PutText(s, Cell(r, k), text);
  // While the page load field is set the number keeps this colour, because the active colour below
  // is given only when it is clear.
  if (waiting) FillRows(s, kAttrPlane, Cell(r, k), 1, kAttrMasterMark, 2);
  char name[6];
  for (u32 i = 0; i < 5; ++i) name[i] = static_cast<char>(Load8(record + kMasterNameField + i));
  PutTextFieldN(s, Cell(r + 1, k), name, 5, 5);

  if (kind >= 1 && kind <= kAssignLastContentKind) {
    // Contents show the effective level; effects show the master's own level or rate.
    const u8 effective = Load8(record + kMasterEffectiveField);
    if (!waiting && effective > 0) FillRows(s, kAttrPlane, Cell(r, k), 1, kAttrMasterActive, 2);
    PutMasterValue(s, r, k, m, false, effective);
    DrawAssignLabel(s, Cell(r + 2, k), kind, Load16(record + kMasterNumberField));
    DrawFadePhase(s, Cell(r + 3, k), static_cast<u8>(m));
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    const bool running = Load8(record + kEffectRunStateField) != 0;
    if (!waiting && running && level > 0)
      FillRows(s, kAttrPlane, Cell(r, k), 1, kAttrMasterActive, 2);
    PutMasterValue(s, r, k, m, kind == kAssignEffectRate,
                   kind == kAssignEffectRate ? Load8(record + kMasterRateField) : level);
    DrawEffectLabel(s, Cell(r + 2, k), kind, Load16(record + kMasterEffectNumberField));
    DrawEffectStep(s, Cell(r + 3, k), record);
  } else if (kind == kAssignCueListKind) {
    DrawCueListMaster(s, r, k, m, waiting);
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    // Four bytes describe the assignment: crossfader bits, range start, range end and the current
    // value.
    const u32 bytes = record + kMasterAssignBytesField;
    const u8 value = Load8(bytes + 3);
    PutMasterValue(s, r, k, m, kind == kAssignRateMaster, value);
    DrawLevelRateLabel(s, Cell(r + 2, k), Load8(bytes + 1), kind, Load8(bytes), Load8(bytes + 2));
  }
}

// A block takes four rows from row 4 on and is drawn only if all four fit above endRow. With 24
// masters endRow is 24 / 3 + 4 = 12, so blocks start at rows 4 and 8.
void DrawMasterRows(u8 s, u32 endRow) {
  const u32 masters = MasterCount();
  for (u32 block = 0; block * kMastersPerBlock < masters; ++block) {
    const u32 r = 4 + block * 4;
    if (r + 4 > endRow) break;
    Blank(s, r, r + 2, 0x7F);
    Blank(s, r + 2, r + 4, BodyAttr());
    for (u32 i = 0; i < kMastersPerBlock && block * kMastersPerBlock + i < masters; ++i)
      DrawMaster(s, r, block * kMastersPerBlock + i);
  }
}

// ---- Playback panel --------------------------------------------------------------------

struct PlayerColours {
  // The line colours are whole attribute bytes; the bar colours are foreground values that go
  // through SchemeFg.
  u8 outLine, inLine, outBar, inBar;
};

// Index 0 is crossfader X, 1 is Y, and higher indexes share one set in which out and in look
// alike.
PlayerColours ColoursOf(u32 index) {
  if (index == 0) return {0x3F, 0xB0, 3, 0xB};
  if (index == 1) return {0x2F, 0xA0, 2, 0xA};
  return {0xE0, 0xE0, 0xE, 0xE};
}

bool ContinuesFromStart(u32 index) {
  return Load8(index < 2 ? kInitQlistXOffset : kInitQlistMOffset) != 0;
}

// A default offset of 0 means the field has no default, and its 0 is returned as it is.
u16 CueTime(u32 cue, u32 field, u32 defaultOffset, bool& isDefault) {
  const u16 own = Load16(cue + field);
  isDefault = own == 0 && defaultOffset != 0;
  return isDefault ? Load16(defaultOffset) : own;
}

// A default is dimmed on the line's own background: 0x3F becomes 0x37.
void PutCueTime(u8 s, u32 cell, u32 cue, u32 field, u32 defaultOffset, u8 background) {
  bool isDefault = false;
  const u16 t = CueTime(cue, field, defaultOffset, isDefault);
  PutTimeAt(s, cell, t);
  if (isDefault) FillRows(s, kAttrPlane, cell, 1, static_cast<u8>((background & 0xF0) | 7), 3);
}

// Loop counters copied from the player, so that following the jumps of the list never
// changes the running show.
struct LoopScratch {
  u16 cue[kLoopCounters] = {};
  u16 count[kLoopCounters] = {};
};

// Each counter is a pair of 16-bit words, the cue and its count, so pair 2 starts at byte 8 of the
// field.
LoopScratch CopyLoops(u32 player) {
  LoopScratch l;
  for (u32 i = 0; i < kLoopCounters; ++i) {
    l.cue[i] = Load16(player + kPlayerLoopCountersField + 4 * i);
    l.count[i] = Load16(player + kPlayerLoopCountersField + 4 * i + 2);
  }
  return l;
}

// The pointer goes into the caller's scratch copy, so a count raised through it is seen by later
// lookups. Searching for cue 0 would find a free pair.
u16* LoopEntry(LoopScratch& l, u16 cue) {
  for (u32 i = 0; i < kLoopCounters; ++i) {
    if (l.cue[i] == cue) return &l.count[i];
  }
  return nullptr;
}

// The cue after `cue` in the listing: its jump while its loops last (counted in the
// scratch counters), else the next cue of the table; 0 at the end.
u16 NextListedCue(u16 cue, LoopScratch& loops) {
  // With a loop count of 3 and a counter at 1, the jump is returned twice, raising the counter to
  // 3; the third visit goes on to the next cue of the table.
  const u32 record = FindCue(cue);
  if (record == 0) return 0;
  const u16 jump = Load16(record + kCueJumpField);
  const u16 loopCount = Load16(record + kCueLoopField);
  if (jump != 0 && loopCount == 0) return jump;
  if (jump != 0) {
    u16* entry = LoopEntry(loops, cue);
    if (entry == nullptr) {
      // The cue takes the first free pair. When all ten are taken, entry stays null and the
      // listing goes on as if the loops were done.
      for (u32 i = 0; i < kLoopCounters && entry == nullptr; ++i) {
        if (loops.cue[i] == 0) {
          loops.cue[i] = cue;
          loops.count[i] = 0;
          entry = &loops.count[i];
        }
      }
    }
    if (entry != nullptr && *entry < loopCount) {
      ++*entry;
      return jump;
    }
  }
  // Searching from cue + 1 skips the current cue and also works when the numbers have gaps. The
  // end entry, 0xFFFF, is turned into 0 below.
  const u32 next = FindRecord(kCueTableOffset, kFindAtOrAbove, static_cast<u16>(cue + 1));
  if (next == 0) return 0;
  const u16 number = Load16(next);
  return number == 0xFFFF ? 0 : number;
}

void PutCueCommand(u8 s, u32 row, u32 cue, u8 background) {
  const u16 word = Load16(cue + kCueCommandField);
  const u16 number = Load16(cue + kCueCommandNumberField);
  if ((word & 0x7F) == 0) return;
  FillRows(s, kAttrPlane, Cell(row, 63), 1, static_cast<u8>((background & 0xF0) | 0xC), 15);
  if ((word & 0x7F) == 1) {
    PutText(s, Cell(row, 63), "Ma:");
    const u32 macro = FindMacroRecord(number);
    // Zero-filled, so a macro that was not found and one without text both end up showing the
    // number.
    char text[kMacroTextSize + 1] = {};
    if (macro != 0) {
      for (u32 i = 0; i < kMacroTextSize; ++i)
        text[i] = static_cast<char>(Load8(macro + kMacroTextField + i));
    }
    if (text[0] != 0) {
      PutTextFieldN(s, Cell(row, 66), text, kMacroTextSize, 12);
    } else {
      PutTenths(s, Cell(row, 66), number);
    }
  } else if ((word & 0x7F) == 2) {
    char text[16];
    FormatConsole(text, sizeof text, "Dv:%u", number);
    PutText(s, Cell(row, 63), text);
  }
}

// Parts win over the timing profile, but only with the flag set and a count above 0. The numbers
// are reduced modulo 10 to keep the text to two cells.
void PutTmCell(u8 s, u32 row, u32 cue, u8 background) {
  char text[8];
  const u32 parts = (Load8(cue + kCueTimingField) & kCueHasParts) != 0
                        ? CountCueParts(Load32(cue + kCuePartTableField))
                        : 0;
  if (parts != 0) {
    FormatConsole(text, sizeof text, "P%u", parts % 10u);
    PutText(s, Cell(row, 31), text);
    return;
  }
  const u8 profile = Load8(cue + kCueTimingField) & 0x7F;
  FormatConsole(text, sizeof text, "T%u",
                (profile != 0 ? profile : Load16(kDefaultTimingOffset)) % 10u);
  PutText(s, Cell(row, 31), text);
  if (profile == 0)
    FillRows(s, kAttrPlane, Cell(row, 31), 1, static_cast<u8>((background & 0xF0) | 7), 2);
}

// What a cue line is: the out cue, the in cue or a cue that follows.
enum CueLineKind : u8 {
  kCueLineOut = 1,
  kCueLineIn = 2,
  kCueLineFollowing = 3,
};

constexpr u8 kLearnGoBase = 48;     // + crossfader: learning through GO
constexpr u8 kLearnFaderBase = 50;  // + crossfader: learning through the faders

// The time being learnt on the crossfader's line, in place of the stored one: the ticks
// counted so far, in tenths, less what the cue's own delays and times already account for.
void DrawLearntTimes(u8 s, u32 row, u32 player, u32 index, u32 cue, u8 kind) {
  if (index > 1 || TimeLearnActive == 0) return;
  // Two ticks make a tenth: a counter of 50 stands for 25 tenths.
  const i32 measured = TimeLearnCounter / 2;
  // Blanks three cells first, since a shorter time could leave digits of the stored one. A
  // negative result, before the delay is used up, is shown as 0.
  auto show = [&](u32 column, i32 tenths) {
    FillRows(s, kCharPlane, Cell(row, column), 1, ' ', 3);
    FillRows(s, kAttrPlane, Cell(row, column), 1, kAttrHighlight, 3);
    PutTimeAt(s, Cell(row, column), static_cast<u16>(std::max<i32>(tenths, 0)));
  };
  const u8 state = Load8(player + kPlayerStateField);
  bool isDefault = false;
  const i32 up = CueTime(cue, kCueInTimeField, kDefaultInTimeOffset, isDefault);
  const i32 down = CueTime(cue, kCueOutTimeField, kDefaultOutTimeOffset, isDefault);
  const i32 upDelay = Load16(cue + kCueInDelayField);
  const i32 downDelay = Load16(cue + kCueOutDelayField);
  // While a side has not moved, its delay cell shows the measured time. Its time cell shows that
  // less the stored delay, until the side reaches its end.
  if (kind == kCueLineIn && TimeLearnState == kLearnFaderBase + index && state == kPlayerManual) {
    const u8 in = GetCrossfadeProgress(player, kCrossfadeIn);
    // The out side counts down, so 255 is its start and 0 its end, the reverse of the in side.
    const u8 out = static_cast<u8>(255 - GetCrossfadeProgress(player, kCrossfadeOut));
    if (in == 0) show(23, measured);
    if (in != 255) show(11, measured - upDelay);
    if (out == 255) show(27, measured);
    if (out != 0) show(15, measured - downDelay);
  } else if (kind == kCueLineOut && state == kPlayerLoaded &&
             (TimeLearnState == kLearnGoBase + index ||
              TimeLearnState == kLearnFaderBase + index)) {
    // The wait cell gets what remains after the longer side. With 100 measured, an out side of 20
    // + 0 and an in side of 30 + 10, that is 100 - 40 = 60.
    show(19, measured - std::max(down + downDelay, up + upDelay));
  }
}

// Stops early when there is less to show: a plain 0 when there is no cue, and only the number when
// the cue has no record.
void DrawCueLine(u8 s, u32 row, u32 player, u32 index, u16 number, u8 attr, u8 kind,
                 LoopScratch& loops) {
  const u8 background = attr;
  if (attr != BodyAttr())
    FillRows(s, kAttrPlane, Cell(row, kCueLineColumn), 1, attr, kCueLineWidth);
  // The mark is a bit inside the number, so it is cut off before the number is compared, shown or
  // looked up.
  if ((number & kPlayerCueMark) != 0) {
    SetTextChar(s, Cell(row, 5), '*');
    number &= static_cast<u16>(~kPlayerCueMark);
  }
  if (number == 0) {
    PutText(s, Cell(row, 6), "0");
    return;
  }
  PutTenths(s, Cell(row, 6), number);
  const u32 cue = FindCue(number);
  if (cue == 0) return;
  PutCueTime(s, Cell(row, 11), cue, kCueInTimeField, kDefaultInTimeOffset, background);
  PutCueTime(s, Cell(row, 15), cue, kCueOutTimeField, kDefaultOutTimeOffset, background);
  PutCueTime(s, Cell(row, 19), cue, kCueWaitField, kDefaultWaitTimeOffset, background);
  PutTimeAt(s, Cell(row, 23), Load16(cue + kCueInDelayField));
  PutTimeAt(s, Cell(row, 27), Load16(cue + kCueOutDelayField));
  PutTmCell(s, row, cue, background);
  if (const u16 jump = Load16(cue + kCueJumpField); jump != 0) PutTenths(s, Cell(row, 34), jump);
  if (const u16 loopCount = Load16(cue + kCueLoopField); loopCount != 0) {
    // The scratch counters move on as NextListedCue follows the jumps, so a cue listed twice can
    // show a higher count the second time.
    const u16* entry = LoopEntry(loops, number);
    const u16 count = entry != nullptr ? *entry : 0;
    char text[8];
    FormatConsole(text, sizeof text, "%u", count % 1000u);
    PutText(s, Cell(row, 39), text);
    if (count != loopCount)
      FillRows(s, kAttrPlane, Cell(row, 39), 1, static_cast<u8>((background & 0xF0) | 0xD), 3);
  }
  char text[kCueTextSize];
  for (u32 i = 0; i < kCueTextSize; ++i)
    text[i] = static_cast<char>(Load8(cue + kCueTextField + i));
  PutTextFieldN(s, Cell(row, 42), text, kCueTextSize, kCueTextSize);
  PutCueCommand(s, row, cue, background);
  if ((Load16(cue + kCueCommandField) & kCueTimeCodeMark) != 0)
    SetTextChar(s, Cell(row, 79), kGlyphTimeCode);
  // Last, because it writes over the time cells filled above.
  DrawLearntTimes(s, row, player, index, cue, kind);
}

// Fills the columns left of the cue lines: the out side in row R, the in side in R + 1, and below
// them a bar for each, starting in columns 0 and 2.
void DrawPlayerSides(u8 s, u32 player, u32 index, u32 R, u32 barTop, u32 barHeight) {
  const PlayerColours c = ColoursOf(index);
  const char letter = static_cast<char>('X' + std::min<u32>(index, 2));
  const u8 state = Load8(player + kPlayerStateField);
  char text[16];
  auto sideLabel = [&](u32 row, u32 side) {
    FormatConsole(text, sizeof text, "%c%u ", letter, side);
    PutText(s, Cell(row, 0), text);
  };
  // An empty player is drawn like a fade not yet begun: out side full, in side at 0.
  if (state == kPlayerEmpty) {
    FormatConsole(text, sizeof text, "%c1 FF", letter);
    PutText(s, Cell(R, 0), text);
    FormatConsole(text, sizeof text, "%c2 00", letter);
    PutText(s, Cell(R + 1, 0), text);
    DrawLevelBar(s, Cell(barTop, 0), 255, SchemeFg(c.outBar), barHeight);
    DrawLevelBar(s, Cell(barTop, 2), 0, SchemeFg(c.inBar), barHeight);
    return;
  }
  // Progress runs from 0 to 255, and the outgoing side is shown as what is left of it.
  const u8 outPos = static_cast<u8>(255 - GetCrossfadeProgress(player, kCrossfadeOut));
  const u8 inPos = GetCrossfadeProgress(player, kCrossfadeIn);
  if (state == kPlayerLoaded || state == kPlayerManual) {
    sideLabel(R, 1);
    PutLevelAt(s, Cell(R, 3), outPos);
    sideLabel(R + 1, 2);
    PutLevelAt(s, Cell(R + 1, 3), inPos);
    DrawLevelBar(s, Cell(barTop, 0), outPos, SchemeFg(c.outBar), barHeight);
    DrawLevelBar(s, Cell(barTop, 2), inPos, SchemeFg(c.inBar), barHeight);
    return;
  }
  if (state == kPlayerWaiting) {
    sideLabel(R, 1);
    PutLevelAt(s, Cell(R, 3), outPos);
    PutText(s, Cell(R + 1, 0), "T\x04  ");
    PutTimeAt(s, Cell(R + 1, 2), GetCrossfadeWaitRemaining(player));
    // During the wait neither bar shows a side; both fill with the progress of the wait.
    const u8 wait = GetCrossfadeWaitProgress(player);
    DrawLevelBar(s, Cell(barTop, 0), wait, SchemeFg(9), barHeight);
    DrawLevelBar(s, Cell(barTop, 2), wait, SchemeFg(9), barHeight);
    return;
  }
  // The two glyphs change places between kPlayerFading and the remaining states; kPlayerState5
  // gives both sides the same one.
  const u8 outGlyph = state == kPlayerFading ? 0x01 : (state == kPlayerState5 ? 0x03 : 0x02);
  const u8 inGlyph = state == kPlayerFading ? 0x02 : (state == kPlayerState5 ? 0x03 : 0x01);
  const u8 inDelayAttr = InDelayAttr();
  struct Side {
    u8 side;
    u32 row, barColumn;
    const char* delayText;
    u8 glyph, position, barFg, delayAttr;
    u32 manualFlag;
  };
  // Both sides go through one loop. The side value goes to the crossfade calls and also into the
  // label as its digit.
  const Side sides[2] = {
      {kCrossfadeOut, R, 0, "T\x08  ", outGlyph, outPos, c.outBar, SchemeFg(7), 0x01},
      {kCrossfadeIn, R + 1, 2, "T\x09  ", inGlyph, inPos, c.inBar, inDelayAttr, 0x02},
  };
  for (const Side& side : sides) {
    // A side in its delay shows the time left and the delay's progress, and skips its level
    // entirely.
    if (IsCrossfadeDelayRunning(player, side.side)) {
      PutText(s, Cell(side.row, 0), side.delayText);
      PutTimeAt(s, Cell(side.row, 2), GetCrossfadeDelayRemaining(player, side.side));
      DrawLevelBar(s, Cell(barTop, side.barColumn), GetCrossfadeDelayProgress(player, side.side),
                   side.delayAttr, barHeight);
      continue;
    }
    sideLabel(side.row, side.side);
    // The player's manual flag of a side: the fader, not the fade, moves it.
    if ((Load8(player + 9) & side.manualFlag) == 0) SetTextChar(s, Cell(side.row, 2), side.glyph);
    PutLevelAt(s, Cell(side.row, 3), side.position);
    DrawLevelBar(s, Cell(barTop, side.barColumn), side.position, SchemeFg(side.barFg), barHeight);
  }
}

// Y goes above X. The split halves the rows from firstRow to 34: with 24 masters firstRow is 12
// and split is 24 / 6 + 19 = 23, so each panel gets 11 rows. With neither loaded, X gets them all.
void DrawCrossfaderPanels(u8 s, u32 firstRow) {
  const bool xLoaded = Load8(CrossfaderOffset(0) + kPlayerStateField) != kPlayerEmpty;
  const bool yLoaded = Load8(CrossfaderOffset(1) + kPlayerStateField) != kPlayerEmpty;
  const u32 split = MasterCount() / 6 + 19;
  if (yLoaded && xLoaded) {
    DrawPlaybackPanel(s, CrossfaderOffset(1), 1, firstRow, split);
    DrawPlaybackPanel(s, CrossfaderOffset(0), 0, split, kPanelEndRow);
  } else if (yLoaded) {
    DrawPlaybackPanel(s, CrossfaderOffset(1), 1, firstRow, kPanelEndRow);
  } else {
    DrawPlaybackPanel(s, CrossfaderOffset(0), 0, firstRow, kPanelEndRow);
  }
}

// ---- Parts and time code ---------------------------------------------------------------

void DrawTimeCodeArea(u8 s) {
  // Clears event rows 5 to 10 before the checks below, so old events vanish when time code is off
  // or the list is gone.
  FillRows(s, kCharPlane, Cell(5, 40), 6, ' ', 40);
  const u32 title = Cell(kPanelFirstRow, 0);
  const u32 state = kTimeCodeStateOffset;
  if (Load8(state + kTimeCodeEnabledField) == 0) {
    FillRows(s, kAttrPlane, title + 55, 1, BandAttr(), 11);
    FillRows(s, kCharPlane, title + 55, 1, ' ', 20);
    return;
  }
  const u32 now = GetCurrentTimeCode();
  FillRows(s, kAttrPlane, title + 55, 1, kAttrHighlight, 11);
  char text[24];
  FormatTimeCode(text, now);
  PutText(s, title + 55, text);
  PutText(s, title + 67, GetTimeCodeSourceName());

  const BlockHandle list = Load32(state + kTimeCodeEventListField);
  if (list == 0) return;
  const u32 block = BlockAddress(list);
  // An event is 8 bytes: the time in 4, then a byte of weekday bits, a byte for the target and a
  // 16-bit number. The cap keeps the count within the show memory's size.
  const u32 events = std::min<u32>(BlockSize(list), kShowMemorySize) / 8;
  if (block == 0 || block >= kShowMemorySize) return;
  const u8 today = GetTodayWeekdayBit();
  // Skips events already past; this needs the list in ascending order of time.
  u32 first = 0;
  while (first < events && Load32(block + 8 * first) < now) ++first;
  u32 row = 5;
  bool wrapped = false;
  // Each event is visited at most once: the walk goes from the current time to the end
  // of the list and, only when nothing was written, once more from the start.
  for (u32 i = first, visited = 0; row <= 10 && visited < events; ++i, ++visited) {
    if (i >= events || Load32(block + 8 * i) == kTimeCodeEventsEnd) {
      if (wrapped || row != 5) break;
      wrapped = true;
      // The loop's ++i turns this into 0, the first event.
      i = static_cast<u32>(-1);
      continue;
    }
    const u32 e = block + 8 * i;
    // An event not set for today is passed over without using up a row.
    if ((Load8(e + 4) & today) == 0) continue;
    FormatTimeCode(text, Load32(e));
    PutText(s, Cell(row, 40), text);
    const u8 target = Load8(e + 5);
    const u16 number = Load16(e + 6);
    if (target <= 1) {
      SetTextChar(s, Cell(row, 52), target == 0 ? 'X' : 'Y');
      if (number != 0) {
        PutTenths(s, Cell(row, 55), number);
        if (const u32 cue = FindCue(number); cue != 0 && Load8(cue + kCueTextField) != 0) {
          char name[kCueTextSize];
          for (u32 k = 0; k < kCueTextSize; ++k)
            name[k] = static_cast<char>(Load8(cue + kCueTextField + k));
          PutTextFieldN(s, Cell(row, 60), name, kCueTextSize, kCueTextSize);
        }
      }
    } else if (target == 2) {
      PutText(s, Cell(row, 52), "Ma:");
      if (number != 0) {
        PutTenths(s, Cell(row, 55), number);
        if (const u32 macro = FindMacroRecord(number);
            macro != 0 && Load8(macro + kMacroTextField) != 0) {
          char name[kMacroTextSize];
          for (u32 k = 0; k < kMacroTextSize; ++k)
            name[k] = static_cast<char>(Load8(macro + kMacroTextField + k));
          PutTextFieldN(s, Cell(row, 60), name, kMacroTextSize, kMacroTextSize);
        }
      }
    } else {
      char label[24] = {};
      FormatDeviceCommandLabel(label, static_cast<u8>(target - kTimeCodeTargetDevice), number);
      PutText(s, Cell(row, 52), label);
    }
    ++row;
  }
}

// The parts of the fade of one crossfader in its 19 columns from `column`: the digit of
// each active part in row 4 and, while the part has begun, its fade bar in rows 5 to 10.
void DrawCrossfaderParts(u8 s, u32 player, u32 column, u8 barFg) {
  constexpr u32 kDigitRow = 4;
  constexpr u32 kBarTop = 5;
  constexpr u32 kBarRows = 6;
  FillRows(s, kAttrPlane, Cell(kBarTop, column), kBarRows, BodyAttr(), 19);
  FillRows(s, kCharPlane, Cell(kDigitRow, column), kBarRows + 1, ' ', 19);
  // Tested after the clearing, so the parts of an earlier fade disappear.
  if (Load8(player + kPlayerPartsFlagField) == 0) return;
  for (u32 part = 1; part <= kPartSlotCount; ++part) {
    const u32 slot = player + kPlayerPartSlotsField + (part - 1) * kPartSlotSize;
    if (Load8(slot + kSlotSourceField) == 0) continue;
    // Parts take every second column: part 3 of the area at column 20 stands at 20 + 1 + 4 = 25.
    const u32 at = column + 1 + 2 * (part - 1);
    SetTextChar(s, Cell(kDigitRow, at), static_cast<u8>(kGlyphPartBase + part));
    u8 inDelay = 0;
    const u8 position = GetPartProgress(player, part, &inDelay);
    if (position == 0) continue;
    FillRows(s, kAttrPlane, Cell(kBarTop, at), kBarRows, inDelay != 0 ? InDelayAttr() : SchemeFg(barFg), 1);
    // Counts elevenths of a cell, 66 for the full bar. With v = 40 three cells are full and the
    // fourth gets the glyph for 7 elevenths.
    const u32 v = ScaleLevel(position, kBarRows * 11);
    const u32 full = v / 11;
    const u32 bottom = Cell(kBarTop + kBarRows - 1, at);
    for (u32 i = 0; i < full; ++i) SetTextChar(s, bottom - i * kTextColumns, kGlyphFullBlock);
    if (v % 11 != 0 && full < kBarRows)
      SetTextChar(s, bottom - full * kTextColumns, static_cast<u8>(kGlyphElevenths + v % 11));
  }
}

void DrawPartsArea(u8 s) {
  // Y takes columns 0 to 18 and X 20 to 38, which leaves the separators in columns 19 and 39
  // untouched.
  DrawCrossfaderParts(s, CrossfaderOffset(1), 0, 0xA);
  DrawCrossfaderParts(s, CrossfaderOffset(0), 20, 0xB);
}

}  // namespace

// Writes characters only for the filled part, so the area must be blanked first. Level 128 over 9
// rows gives 128 * 9 * 11 / 255 = 49 elevenths: four full rows and a glyph for the remaining 5. A
// height of 0 is refused because height - 1 would wrap.
void DrawLevelBar(u8 s, u32 topCell, u8 level, u8 attr, u32 height) {
  if (height == 0 || height > kTextRows) return;
  FillRows(s, kAttrPlane, topCell, height, attr, 2);
  const u32 t = u32{level} * height * 11 / 255;
  const u32 full = t / 11;
  const u32 bottom = topCell + (height - 1) * kTextColumns;
  for (u32 i = 0; i < full; ++i)
    FillRows(s, kCharPlane, bottom - i * kTextColumns, 1, kGlyphFullBlock, 2);
  if (t % 11 != 0 && full < height)
    FillRows(s, kCharPlane, bottom - full * kTextColumns, 1,
             static_cast<u8>(kGlyphElevenths + t % 11), 2);
}

void DrawAssignLabel(u8 s, u32 cell, u8 kind, u16 number) {
  // Per content kind 1..7: the letter at column 0, the glyph at column 1 (0 none), and the
  // column the number starts at.
  struct Label {
    u8 letter, glyph, numberColumn;
  };
  static constexpr Label kLabels[7] = {
      {'c', 0, 2},  {'G', 0, 2},    {' ', 0, 1},  {'G', 0x06, 2},
      {0x06, 0, 1}, {'G', 0x07, 2}, {0x07, 0, 1},
  };
  if (kind < 1 || kind > 7) return;
  const Label& l = kLabels[kind - 1];
  SetTextChar(s, cell, l.letter);
  if (l.letter != ' ') SetTextAttr(s, cell, SchemeFg(0xC));
  if (l.glyph != 0) {
    SetTextChar(s, cell + 1, l.glyph);
    SetTextAttr(s, cell + 1, SchemeFg(0xC));
  }
  PutTenths(s, cell + l.numberColumn, number);
}

void DrawEffectLabel(u8 s, u32 cell, u8 kind, u16 number) {
  const u8 fg = SchemeFg(0xC);
  SetTextChar(s, cell, 'E');
  SetTextChar(s, cell + 1, kind == kAssignEffectLevel ? 0x0A : 0x0B);
  FillRows(s, kAttrPlane, cell, 1, fg, 2);
  PutTenths(s, cell + 2, number);
}

// The out cue stands above and the in cue in the row below. The mark bit is cut from both numbers,
// but only the out cue gets a '*'.
void DrawCueListLabel(u8 s, u32 cell, u16 outCue, u16 inCue) {
  FillRows(s, kAttrPlane, cell + 1, 2, 0xE0, 4);
  if ((outCue & kPlayerCueMark) != 0) SetTextChar(s, cell, '*');
  PutTenths(s, cell + 1, outCue & static_cast<u16>(~kPlayerCueMark));
  PutTenths(s, cell + kTextColumns + 1, inCue & static_cast<u16>(~kPlayerCueMark));
}

// Bits 0 and 1 stand for crossfaders X and Y. A range start of 0 means no range is shown;
// otherwise a text such as 01-12 goes in the next row, five cells wide.
void DrawLevelRateLabel(u8 s, u32 cell, u8 rangeStart, u8 kind, u8 crossfaderBits, u8 rangeEnd) {
  PutText(s, cell, kind == kAssignLevelMaster ? "Le " : "Ra ");
  FillRows(s, kAttrPlane, cell, 1, SchemeFg(0xC), 2);
  if ((crossfaderBits & 1) != 0) SetTextChar(s, cell + 3, 'X');
  if ((crossfaderBits & 2) != 0) SetTextChar(s, cell + 4, 'Y');
  if (rangeStart != 0) {
    char text[16];
    FormatConsole(text, sizeof text, "%02u-%02u", rangeStart % 100u, rangeEnd % 100u);
    PutText(s, cell + kTextColumns, text);
  }
}

// The counter is compared with the thresholds in turn, so they must rise in this order. A phase of
// no length has the same threshold as the one before it and is skipped.
void DrawFadePhase(u8 s, u32 cell, u8 master) {
  if (master >= kMaxMasterCount) return;
  const u32 record = MasterOffset(master);
  const u32 counter = Load32(record + kMasterCounterField);
  // The phases in the order the fade passes them: the in delay, the fade in, the wait, the
  // out delay and the fade out, each with the threshold that ends it.
  struct Phase {
    u32 field;
    u8 glyph;
  };
  static constexpr Phase kPhases[5] = {
      {kMasterDelayEndField, 0x09}, {kMasterInEndField, 0x02},  {kMasterHoldEndField, 0x04},
      {kMasterOutStartField, 0x08}, {kMasterOutEndField, 0x01},
  };
  // Stops at index 4, so a counter past the last threshold stays in the fade out with 0 left.
  u32 phase = 0;
  while (phase < 4 && counter >= Load32(record + kPhases[phase].field)) ++phase;
  SetTextChar(s, cell, kPhases[phase].glyph);
  SetTextAttr(s, cell, SchemeFg(7));
  const u32 threshold = Load32(record + kPhases[phase].field);
  // The counter runs at 200 to a tenth: a threshold of 5000 and a counter of 1000 leave 20 tenths.
  const u32 left = threshold > counter ? (threshold - counter) / 200 : 0;
  PutTimeAt(s, cell + 1, static_cast<u16>(std::min<u32>(left, 0xFFFE)));
}

// Row R is the status line, R + 1 the column heads, and rows R + 2 to E - 1 hold the out cue, the
// in cue and then the cues that follow, as far as they fit.
void DrawPlaybackPanel(u8 s, u32 player, u32 index, u32 R, u32 E) {
  if (R + 2 > E || E > kPanelEndRow) return;
  Blank(s, R, R + 2, BandAttr());
  FillRows(s, kAttrPlane, Cell(R + 1, kCueLineColumn), 1, kAttrHeaderRow, kCueLineWidth);
  PutText(
      s, Cell(R + 1, kCueLineColumn),
      " Cue  T\x02  T\x01  T\x04  T\x09  T\x08  Tm Jump Lp Text                 Command        TC");
  Blank(s, R + 2, E, BodyAttr());

  const u32 head = Cell(R, 0);
  if (Load8(player + kPlayerPartsFlagField) != 0) PutAttr(s, head + 7, "P", kAttrHighlight);
  PutText(s, head + 10, "LEVEL     RATE");
  const u8 level = GetPlayerLevel(player);
  PutLevelAt(s, head + 16, level);
  if (level != 255) FillRows(s, kAttrPlane, head + 16, 1, kAttrHighlight, 2);
  const u8 rate = GetPlayerRate(player);
  PutRateAt(s, head + 25, rate);
  if (RateTable[rate] != 100) FillRows(s, kAttrPlane, head + 25, 1, kAttrHighlight, 4);
  PutText(s, head + 31, Load8(player + kPlayerSplitField) != 0 ? "Split  " : "Dipless");
  PutText(s, head + 40, Load8(player + kPlayerHoldField) != 0 ? "T\x04Off" : "T\x04On ");
  if (ContinuesFromStart(index)) SetTextChar(s, head + 46, kGlyphLoop);

  const u32 barHeight = E - R - 2;
  DrawPlayerSides(s, player, index, R, R + 2, barHeight);

  // Copied afresh for each draw, so following the jumps starts from the player's present counts.
  LoopScratch loops = CopyLoops(player);
  const PlayerColours c = ColoursOf(index);
  const u8 state = Load8(player + kPlayerStateField);
  u32 row = R + 2;
  if (row < E)
    DrawCueLine(s, row++, player, index, Load16(player + kPlayerOutCueField), c.outLine,
                kCueLineOut, loops);
  u16 next = Load16(player + kPlayerInCueField);
  if (row < E) {
    u16 shown = next;
    // With no in cue, a player that restarts or continues from the start shows its first cue
    // instead, or the table's first when it names none. An empty player keeps the 0.
    if ((shown & ~kPlayerCueMark) == 0 && state != kPlayerEmpty &&
        (Load8(player + kPlayerRestartField) != 0 || ContinuesFromStart(index))) {
      shown = Load16(player + kPlayerFirstCueField);
      if (shown == 0) {
        const u32 first = FindRecord(kCueTableOffset, kFindFirst, 0);
        shown = first != 0 && Load16(first) != 0xFFFF ? Load16(first) : 0;
      }
    }
    DrawCueLine(s, row++, player, index, shown, c.inLine, kCueLineIn, loops);
    // The lines below go on from the cue shown, not from the player's own 0.
    next = shown;
  }
  next &= static_cast<u16>(~kPlayerCueMark);
  // Following the jumps is bounded by the rows: a loop of jumps ends with the panel.
  while (next != 0 && row < E) {
    next = NextListedCue(next, loops);
    // A jump may lead to a cue that is not stored; the listing ends there.
    if (next == 0 || FindCue(next) == 0) break;
    DrawCueLine(s, row++, player, index, next, BodyAttr(), kCueLineFollowing, loops);
  }
  if (E >= R + 5) DrawRowGuides(s, Cell(R + 6, 6), (E - R - 5) / 3, 74);
}

void DrawMastersPanel(u8 textScreen, u8 bits) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return;
  // Callers count text screens from 1, the drawing calls from 0.
  const u8 s = static_cast<u8>(textScreen - 1);
  // Only a full redraw blanks everything; a partial one leaves the other areas as they are.
  if (bits == kRedrawAll) Blank(s, 2, kPanelEndRow, BodyAttr());
  // The first row after the masters, with four rows for each 12: 24 masters give 12.
  const u32 end = MasterCount() / 3 + 4;
  if ((bits & kRedrawMasters) != 0) {
    DrawMastersTitle(s);
    DrawMasterRows(s, end);
  }
  if ((bits & kRedrawCrossfaders) != 0) DrawCrossfaderPanels(s, end);
}

// The frame, titles and separators are drawn on a full redraw only, so partial redraws must stay
// out of columns 19 and 39 and off the title words.
void DrawPartsPanel(u8 textScreen, u8 bits) {
  if (textScreen < 1 || textScreen > kTextScreenCount) return;
  const u8 s = static_cast<u8>(textScreen - 1);
  if (bits == kRedrawAll) {
    Blank(s, kPanelFirstRow, kPanelEndRow, BodyAttr());
    const u32 title = Cell(kPanelFirstRow, 0);
    FillRows(s, kAttrPlane, title, 1, BandAttr(), kTextColumns);
    PutText(s, title + 20, "Parts X");
    PutText(s, title + 40, "Time Code \x0E");
    FillRows(s, kAttrPlane, Cell(4, 20), 1, 0xB0, 19);
    FillRows(s, kAttrPlane, Cell(4, 40), 1, 0x7F, 40);
    PutText(s, Cell(4, 40), "TC          Pl Item Text");
    for (u32 r = 4; r <= 10; ++r) {
      SetTextAttr(s, Cell(r, 19), BandAttr());
      SetTextAttr(s, Cell(r, 39), BandAttr());
    }
  }
  if ((bits & kRedrawCrossfaders) != 0) {
    DrawPartsArea(s);
    const bool xLoaded = Load8(CrossfaderOffset(0) + kPlayerStateField) != kPlayerEmpty;
    const bool yLoaded = Load8(CrossfaderOffset(1) + kPlayerStateField) != kPlayerEmpty;
    if (xLoaded && yLoaded) {
      // The rows are fixed, as no masters are drawn above: Y has 11 to 21 and X 22 to 33.
      DrawPlaybackPanel(s, CrossfaderOffset(1), 1, 11, 22);
      DrawPlaybackPanel(s, CrossfaderOffset(0), 0, 22, kPanelEndRow);
    } else {
      DrawPlaybackPanel(s, CrossfaderOffset(yLoaded ? 1 : 0), yLoaded ? 1 : 0, 11, kPanelEndRow);
    }
  }
  if ((bits & kRedrawTimeCode) != 0) DrawTimeCodeArea(s);
}

}  // namespace zn
