// Screen 44, the hardware test screen: the panel's inputs live (test 0), its outputs one
// at a time (1), the monitors' colours and character set (2), the show memory (5), the
// loopback ports (6 MIDI, 7 RS-232, 8 Zn-Link) and the floppy drive (10). The screen's
// draw routine runs the test and does not return before it is over; every test then goes
// back to the last output screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/key_handlers.h"
#include "core/arena.h"
#include "ui/beeper.h"
#include "ui/console_calls.h"
#include "core/events.h"
#include "core/heap.h"
#include "ui/input_fields.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "ui/text_screen.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "setup/hardware_screens.h"
#include "setup/setup_services.h"
#include "setup/storage_calls.h"

namespace zn {

namespace {

// Runs one console test chosen by number, from its title to the change of screen, inside a single
// draw call. InitTestScreen sets the number and RunTestScreens branches on it. The input, output
// and colour tests share one modal loop that takes a handler for events and one for drawing; the
// others show messages and wait for keys between their steps. Because the normal screen cycle is
// held up meanwhile, a test repaints the monitor itself whenever its text must be seen. What the
// output test borrows from the console, such as the display text and beep frequency, it copies
// first and puts back at the end.
i16 g_TestNumber = 0;

constexpr u8 kActiveAttr = 0xC0;
constexpr u16 kExitCode = kKeyEventBase + kKeyExit;
// Codes are compared with these four top bits cleared, so a marked key event is recognised like a
// plain one.
constexpr u16 kMarkBits = 0xf000;
constexpr u8 kRemoteClass = 0x08;
constexpr u8 kRedrawClass = 0x0f;

u8 Body() { return BodyAttr(); }

void Title(const char* title) { DrawScreenTitle(title, MessageText(kMsgTestBottom), BandAttr()); }

void BackToOutput() { SetScreen(kBackScreen, 0); }

// The release of EXIT carries value 0 and does not end a test.
bool IsExitPress(const Event& e) { return (e.code & ~kMarkBits) == kExitCode && e.value != 0; }
bool IsConsoleKey(const Event& e) { return EventClass(e.code) == kKeyClass; }

// Which events a test keeps from the console: its keys always, and the redraws that would
// paint over its picture.
enum class Drops : u8 { kRedrawAndBanks, kRedrawAndClassF };

bool Dropped(const Event& e, Drops drops) {
  if (IsConsoleKey(e) || e.code == kRedrawEvent) return true;
  // Only events that are neither console keys nor the full redraw get this far; this mode holds
  // back one more code, the other one a whole class.
  if (drops == Drops::kRedrawAndBanks) return e.code == kBankRedrawEvent;
  return EventClass(e.code) == kRedrawClass;
}

// The own loop of tests 0, 1 and 2: until EXIT is pressed, take an event, let the test act
// on it, pass on what the test does not keep, and let the test draw after each pass.
template <typename OnEvent, typename AfterPass>
void RunTestLoop(Drops drops, OnEvent onEvent, AfterPass afterPass) {
  // The depth goes up once and down once, since breaking out on EXIT is the only way to leave the
  // loop. That break also skips the last drawing pass.
  ++ModalDepth;
  for (;;) {
    Event e;
    if (TakeModalEvent(e)) {
      if (IsExitPress(e)) break;
      // The test sees the event before the filter does, so it also gets the keys that are kept
      // from the console; the output test depends on this for LEFT and RIGHT.
      onEvent(e);
      if (!Dropped(e, drops)) DispatchEvent(e);
    }
    // Runs even when no event was waiting, which keeps polled values live on the picture.
    afterPass();
  }
  --ModalDepth;
}

void PutRow(u32 row, const char* text) { PutText(kMainTextScreen, TextCell(row, 0), text); }

void Highlight(u32 row, u32 column, u32 width, bool on) {
  // Touches only the attribute plane, so the label under the highlight stays as written.
  FillRows(kMainTextScreen, kAttrPlane, TextCell(row, column), 1, on ? kActiveAttr : Body(),
           width);
}

void DrawMasterLabels() {
  for (u32 i = 0; i < kMaxMasterCount; ++i) {
    // Twelve labels to a row, 7 columns apart: i = 13 puts M14 at row 9, column 7.
    PrintAt(kMainTextScreen, TextCell(MasterLabelRow(i), (i % 12) * 7), "M%02u",
            static_cast<unsigned>(i + 1));
  }
}

// ---- Test 0: the inputs -------------------------------------------------------------

struct KeyCell {
  // Screen position of a key's label and the panel key number polled for it. The positions must
  // agree with the text in kInputRows; moving a label there means moving its cell here.
  u8 row;
  u8 column;
  u8 key;
};

// clang-format off
constexpr KeyCell kKeyCells[] = {
    {18, 0, 22}, {18, 25, 12}, {18, 31, 14}, {18, 37, 16}, {18, 43, 18}, {18, 49, 20},
    {18, 73, 86}, {18, 77, 87},
    {19, 11, 93}, {19, 25, 13}, {19, 31, 15}, {19, 37, 17}, {19, 43, 19}, {19, 49, 21},
    {19, 63, 94},
    {21, 7, 28}, {21, 11, 29}, {21, 15, 30}, {21, 59, 68}, {21, 63, 69}, {21, 67, 70},
    {22, 7, 31}, {22, 11, 32}, {22, 15, 33}, {22, 59, 71}, {22, 63, 72}, {22, 67, 73},
    {23, 59, 74}, {23, 63, 75}, {23, 67, 76},
    {24, 7, 34}, {24, 11, 35}, {24, 15, 36},
    {25, 7, 37}, {25, 11, 38}, {25, 15, 39}, {25, 25, 90}, {25, 37, 91}, {25, 49, 92},
    {25, 59, 77}, {25, 63, 78}, {25, 67, 79},
    {27, 0, 23}, {27, 7, 40}, {27, 11, 41}, {27, 15, 42}, {27, 22, 46}, {27, 26, 47},
    {27, 30, 48}, {27, 37, 52}, {27, 44, 57}, {27, 48, 58}, {27, 52, 59}, {27, 59, 80},
    {27, 63, 81}, {27, 67, 82}, {27, 73, 88}, {27, 77, 89},
    {28, 7, 43}, {28, 11, 44}, {28, 15, 45}, {28, 22, 49}, {28, 26, 50}, {28, 30, 51},
    {28, 44, 60}, {28, 48, 61}, {28, 52, 62}, {28, 59, 83}, {28, 63, 84}, {28, 67, 85},
    {30, 0, 24}, {30, 22, 7}, {30, 26, 8}, {30, 30, 9}, {30, 37, 53},
    {31, 0, 25}, {31, 22, 4}, {31, 26, 5}, {31, 30, 6}, {31, 37, 54}, {31, 48, 63},
    {32, 0, 26}, {32, 22, 1}, {32, 26, 2}, {32, 30, 3}, {32, 37, 55}, {32, 44, 64},
    {32, 48, 65}, {32, 52, 66},
    {33, 0, 27}, {33, 22, 0}, {33, 26, 10}, {33, 30, 11}, {33, 37, 56}, {33, 48, 67},
};
// The contact inputs are polled like panel keys, as numbers 95 to 97, with labels four cells wide
// instead of three.
constexpr KeyCell kExtCells[] = {{1, 35, 95}, {1, 40, 96}, {1, 45, 97}};

// Analog inputs 0-7: X1, X2, SX, SM, GM, bass, medium, treble.
constexpr u8 kAnalogCells[8][2] = {{29, 73}, {29, 77}, {20, 73}, {20, 0},
                                   {20, 77}, {3, 51},  {3, 56},  {3, 62}};
// Wheels 0-7: R1, R2, R3, MON, BAN, trackball x and y, the level wheel.
constexpr u8 kWheelCells[8][2] = {{26, 24}, {26, 36}, {26, 48}, {20, 10},
                                  {20, 62}, {31, 63}, {33, 63}, {32, 10}};

// The first string of a pair is one character whose code is the screen row ("\x12" is row 18), the
// second is the text from column 0.
constexpr const char* kInputRows[][2] = {
    {"\x01", "  KBD      MOUSE        SMPTE      EXT1 EXT2 EXT3       SOUND           REMOTE  "},
    {"\x02", "         L X    R                                  BASS MEDIM TREBLE  ID FUNC ST"},
    {"\x03", "           Y"},
    {"\x12", "SM                       1B    3B    5B    7B    9B                      SX  BLK"},
    {"\x13", "sm         MON           2B    4B    6B    8B    0B            BAN       sx  gm"},
    {"\x15", "       HEL @US ED+                                         POS COL GOB"},
    {"\x16", "       BLN MDF EXA                                         DIM XTR BEA"},
    {"\x17", "                                                           SHP \x02\x02  \x01\x01"},
    {"\x18", "       MAC EFF PAG"},
    {"\x19", "       LNT PRT PRM       R1          R2          R3        END RAT ASS"},
    {"\x1b", "FLM    TES INV CAL    FIX EXC OPT    REC    MEN COP INS    FIN WHE FAN   GO  PSB"},
    {"\x1c", "       NEX PRE REL    CHA THR  @            EXI RES DEL    MOU TB  FLI   x1  x2"},
    {"\x1e", "LOA                    7   8   9     RST"},
    {"\x1f", "PRI        lev         4   5   6     CUE         \x02           x"},
    {"\x20", "STE                    1   2   3     GRP    <-  ENT  ->"},
    {"\x21", "PAU                    0   C   .     HOM         \x01           y"},
};
// clang-format on

void DrawRows(const char* const (*rows)[2], u32 count) {
  for (u32 i = 0; i < count; ++i) PutRow(static_cast<u8>(rows[i][0][0]), rows[i][1]);
}

// A number field of `width` cells: the value highlighted when it is not 0, blanks else.
void ValueField(u32 row, u32 column, u32 width, const char* text, bool on) {
  const u32 cell = TextCell(row, column);
  if (on) {
    PutTextField(kMainTextScreen, cell, text, width);
  } else {
    // The old digits are blanked as well as dimmed, otherwise a value that falls to 0 would leave
    // its last number standing.
    FillRows(kMainTextScreen, kCharPlane, cell, 1, ' ', width);
  }
  Highlight(row, column, width, on);
}

// The function names of the remote controllers' hot spots.
void RemoteFunctionName(u32 function, char* out, std::size_t size) {
  static constexpr const char* kNamed[] = {
      "CHANNEL", "FIXTURE", "POS",     "DIM",     "COL",   "GOB",    "SHAPE",  "BEAM",
      "XTRA",    "CUE",     "PART",    "GROUP",   "EFFECT", "PAGE",  "MACRO",  "RELEASE",
      "RST",     "THRU",    "EXCEPT",  "@",       "PARAM", "REC",    "MODIFY", "CALL",
      "TEST",    "COPY",    "NEXT",    "INVERT",  "FLIP",  "ASSIGNx", "ASSIGNy", "GOx",
      "GOy",     "PAUSEx",  "PAUSEy",  "BACKx",   "BACKy", "PSbACKx", "LOAD",  "PRIO",
      "STEP",    "PAUSE-B", "FLmT",    "FINE",    "FANoUT", "INSERT", "DELETE", "WHEEL",
      "EDT+"};
  static constexpr const char* kFixed[] = {
      "WH\x02", "WH\x01", "LV\x02", "LV\x01", "+%",     "-%",     "TB\x02", "TB\x01",
      "<-TB",   "TB->",   "\x02\x02", "\x01\x01", "<-<-", "->->", "SM\x02", "SM\x01",
      "GM\x02", "GM\x01"};
  static constexpr const char* kLater[] = {
      "ST\x01\x01", "M#\x01\x01", "XY\x01\x01", "X\x02", "X\x01", "Y\x02", "Y\x01"};
  static constexpr const char* kTail[] = {
      "BANK+", "BANK-", "BANKS", "ENDjUMP", "LNtM", "OPTIONS", "EXAM", "HOME", "PREV",
      "\x01",  "\x02",  "<-",    "->",      "MENU", "ENTER",   "EXIT", "MONITOR", "MON-",
      "MON+",  "WINDOW\x02", "WINDOW\x01", "WINDOWok", "PALs", "LIBs"};
  // Emptied first, so a function number above 264 yields an empty name. The ranges below follow
  // each other without gaps, and each table must keep exactly as many entries as its range has
  // numbers, for instance 18 in kFixed for 145 to 162.
  out[0] = 0;
  if (function == 0) {
    std::snprintf(out, size, "ON");
  } else if (function <= 144) {
    static constexpr const char* kSuffix[3] = {"", "\x02", "\x01"};
    // Three runs of 48 masters that differ in the suffix: function 50 gives 49 % 48 + 1 = 2 and
    // suffix 49 / 48 = 1, so M2 followed by character 2.
    std::snprintf(out, size, "M%u%s", (function - 1) % 48 + 1, kSuffix[(function - 1) / 48]);
  } else if (function <= 162) {
    std::snprintf(out, size, "%s", kFixed[function - 145]);
  } else if (function <= 172) {
    // Functions 163 to 172 are the digits 0 to 9.
    std::snprintf(out, size, "%u", function - 163);
  } else if (function == 173) {
    std::snprintf(out, size, "C");
  } else if (function == 174) {
    std::snprintf(out, size, ".");
  } else if (function <= 223) {
    std::snprintf(out, size, "%s", kNamed[function - 175]);
  } else if (function <= 230) {
    std::snprintf(out, size, "%s", kLater[function - 224]);
  } else if (function <= 240) {
    // Counts 1B to 9B and ends with 0B: 231 gives 1, and 240 gives 10 % 10 = 0.
    std::snprintf(out, size, "%uB", (function - 231 + 1) % 10);
  } else if (function <= 264) {
    std::snprintf(out, size, "%s", kTail[function - 241]);
  }
}

struct InputsState {
  // Running sums of the wheel steps since the test began; they are kept here because wheels arrive
  // only as events, whereas keys and faders can be polled.
  i16 wheels[8] = {};
  // Ticks left before the PC keyboard field is blanked; 0 when nothing is shown.
  u8 pcCountdown = 0;
};

void DrawRemoteEvent(const Event& e) {
  // The function number is split over both words. A low code byte of 0x13 with value 0x1A gives 6
  // * 8 + 3 = function 51, id 2 and state 1.
  const u32 function = (e.value >> 2) * 8u + (e.code & 7u);
  const u32 id = (e.code >> 3) & 7u;
  const u32 state = (e.value >> 1) & 1u;
  char name[16];
  RemoteFunctionName(function, name, sizeof name);
  PrintAt(kMainTextScreen, TextCell(3, 70), "%u       ", id);
  const u32 length = static_cast<u32>(std::strlen(name));
  // Centres a short name in its six cells: three letters give a shift of 1. A name of six letters
  // or more starts at the left edge.
  const u32 shift = length < 6 ? (6 - length) / 2 : 0;
  FillRows(kMainTextScreen, kCharPlane, TextCell(3, 72), 1, ' ', 6);
  PutTextField(kMainTextScreen, TextCell(3, 72 + shift), name, 6 - shift);
  PrintAt(kMainTextScreen, TextCell(3, 79), "%u", state);
}

void InputsEvent(InputsState& s, const Event& e) {
  const u8 cls = EventClass(e.code);
  if (e.code == kTickEvent) {
    // The first test keeps the counter at 0 once it has run out; without it the decrement would
    // wrap to 255 and blank the field again later.
    if (s.pcCountdown != 0 && --s.pcCountdown == 0) ValueField(2, 0, 7, "", false);
  } else if (cls == kWheelClass) {
    const u8 wheel = EventIndex(e.code);
    // The step is a signed byte, so a value of 0xFF turns the sum back by 1. The range check
    // protects the eight-entry array.
    if (wheel < 8) s.wheels[wheel] = static_cast<i16>(s.wheels[wheel] + static_cast<i8>(e.value));
  } else if (cls == kPcKeyboardClass) {
    char text[12];
    const u16 code = e.code & ~kMarkBits;
    if (code == kPcCharEvent) {
      std::snprintf(text, sizeof text, "  '%c'  ", static_cast<char>(e.value));
    } else if (code == kPcControlEvent) {
      std::snprintf(text, sizeof text, " %3u   ", e.value);
    } else {
      // All three formats fill the seven cells of the field, so a shorter entry covers a longer
      // one before it.
      std::snprintf(text, sizeof text, "EXT %-3u", e.value);
    }
    ValueField(2, 0, 7, text, true);
    // Each new key restarts the countdown, so the last one stays for twelve ticks.
    s.pcCountdown = 12;
  } else if (cls == kRemoteClass) {
    DrawRemoteEvent(e);
  }
}

void DrawInputs(const InputsState& s) {
  for (const KeyCell& k : kKeyCells) Highlight(k.row, k.column, 3, IsPanelKeyDown(k.key));
  for (const KeyCell& k : kExtCells) Highlight(k.row, k.column, 4, IsPanelKeyDown(k.key));
  char text[12];
  for (u32 i = 0; i < kMaxMasterCount; ++i) {
    const u32 row = MasterLabelRow(i);
    // Flash keys are numbered from 98 on and their faders are analog inputs from 8 on, both in
    // master order. The fader's value stands one row below its label.
    Highlight(row, (i % 12) * 7, 3, IsPanelKeyDown(static_cast<u8>(98 + i)));
    const u8* v = GetAnalogValuePtr(static_cast<u8>(8 + i));
    // An input without a value pointer is shown like one at 0.
    const u8 level = v != nullptr ? *v : 0;
    std::snprintf(text, sizeof text, "%3u", level);
    ValueField(row + 1, (i % 12) * 7, 3, text, level != 0);
  }
  for (u32 i = 0; i < 8; ++i) {
    const u8* v = GetAnalogValuePtr(static_cast<u8>(i));
    const u8 level = v != nullptr ? *v : 0;
    std::snprintf(text, sizeof text, "%3u", level);
    ValueField(kAnalogCells[i][0], kAnalogCells[i][1], 3, text, level != 0);
    // The sign is printed for both directions; a sum that returns to 0 blanks the field.
    std::snprintf(text, sizeof text, "%+d", s.wheels[i]);
    ValueField(kWheelCells[i][0], kWheelCells[i][1], 6, text, s.wheels[i] != 0);
  }
  PrintAt(kMainTextScreen, TextCell(2, 13), "%-2u", static_cast<unsigned>(g_Mouse.column));
  PrintAt(kMainTextScreen, TextCell(3, 13), "%-2u", static_cast<unsigned>(g_Mouse.row));
  Highlight(2, 9, 1, (g_Mouse.buttons & 1) != 0);
  Highlight(2, 16, 1, (g_Mouse.buttons & 2) != 0);
  const u8 type = GetPanelTimeCodeType();
  PutText(kMainTextScreen, TextCell(2, 19), type == 0 ? "NO" : type == 1 ? "<<" : ">>");
  char tc[12];
  FormatTimeCode(tc, GetPanelTimeCode());
  PutText(kMainTextScreen, TextCell(2, 22), tc);
}

void RunInputsTest() {
  Title("Test Inputs");
  // The fixed text is drawn once. The loop then repaints only the live fields, which is why redraw
  // events must not reach the console during the test.
  DrawRows(kInputRows, sizeof kInputRows / sizeof kInputRows[0]);
  DrawMasterLabels();
  InputsState s;
  RunTestLoop(
      Drops::kRedrawAndClassF, [&](const Event& e) { InputsEvent(s, e); },
      [&] {
        DrawInputs(s);
        RepaintMonitor();
      });
}

// ---- Test 1: the outputs ------------------------------------------------------------

constexpr u8 kLastOutputStep = 85;
// Step 0 is the lamp, 1 the sound, 2 to 49 the masters, 50 a single LED, 51 to 60 the ten digit
// keys and 61 to 85 the named steps, among them the display at 65.
constexpr u8 kSoundStep = 1;
constexpr u8 kDisplayStep = 65;
constexpr u8 kLampLed = 35;
constexpr u8 kMasterLedBase = 36;
constexpr u8 kLastLed = 83;
constexpr u8 kBlinking = 3;
// Less 64 per tick, a byte returns to its start after four ticks (254, 190, 126, 62, 254), so a
// new tone starts on every fourth tick.
constexpr u8 kPacingStart = 254;
constexpr u16 kBeepStep = 20;
constexpr u16 kBeepTop = 2000;

// clang-format off
constexpr const char* kOutputRows[][2] = {
    {"\x01", "   LIGHT                            SOUND                               LIGHT"},
    {"\x12", "SM                        1     3     5     7     9                      SX  BLK"},
    {"\x13", "                          2     4     6     8     0"},
    {"\x14", "                       *******************************"},
    {"\x15", "                       *                             *"},
    {"\x16", "       BLN MDF         *                             *"},
    {"\x17", "                       *                             *     SHP"},
    {"\x18", "       MAC             *******************************"},
    {"\x19", "       LNT                                                 END RAT"},
    {"\x1b", "FLM    TES INV                                             FIN     FAN"},
    {"\x1c", "       NEX                                                 MOU TB  FLI   x1  x2"},
    {"\x1e", "                                                               RED"},
    {"\x1f", "                                                              GREEN"},
    {"\x20", "                                                               BLUE"},
    {"\x21", "                                                              WHITE"},
};
// The steps from 61 on: the LED and the label on the picture.
struct OutputStep {
  // Step 65, the display, has a placeholder entry with LED 0 and a null label. It keeps the index
  // equal to step - 61, and both users must branch off before reading it.
  u8 led;
  const char* label;
};
constexpr OutputStep kNamedSteps[] = {
    {26, "SX"},  {27, "BLK"}, {21, "BLN"}, {22, "MDF"}, {0, nullptr}, {15, "SHP"},
    {23, "MAC"}, {24, "LNT"}, {28, "END"}, {29, "RAT"}, {25, "FLM"},  {12, "TES"},
    {13, "INV"}, {19, "FIN"}, {16, "FAN"}, {14, "NEX"}, {30, "MOU"},  {17, "TB"},
    {18, "FLI"}, {10, "x1"},  {11, "x2"},  {31, "RED"}, {32, "GREEN"}, {33, "BLUE"},
    {34, "WHITE"}};
// clang-format on
static_assert(61 + sizeof kNamedSteps / sizeof kNamedSteps[0] == kLastOutputStep + 1);

// Where a label stands on the picture: its first place in the rows from 18 down.
bool FindLabel(const char* label, u32& row, u32& column) {
  // Only whole words count, bounded by spaces or the ends of the row, so a label is not found
  // inside a longer one. Row and column are written only on success.
  const std::string word(label);
  for (const auto& r : kOutputRows) {
    const std::string text(r[1]);
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const bool startsWord = at == 0 || text[at - 1] == ' ';
      const bool endsWord = at + word.size() >= text.size() || text[at + word.size()] == ' ';
      // Leaves out the heading in row 1, whose LIGHT and SOUND labels are highlighted by fixed
      // positions.
      if (startsWord && endsWord && static_cast<u8>(r[0][0]) >= 18) {
        row = static_cast<u8>(r[0][0]);
        column = static_cast<u32>(at);
        return true;
      }
    }
  }
  return false;
}

void HighlightOutputLabel(u8 step) {
  if (step == 0) {
    Highlight(1, 3, 5, true);
    Highlight(1, 72, 5, true);
  } else if (step == kSoundStep) {
    Highlight(1, 36, 5, true);
  } else if (step <= 49) {
    // Step 2 is the first master, so step 15 is i = 13, at row 9 and column 7.
    const u32 i = step - 2u;
    Highlight(MasterLabelRow(i), (i % 12) * 7, 3, true);
  } else if (step == 50) {
    Highlight(18, 0, 3, true);
  } else if (step <= 60) {
    const u32 k = step - 51u;
    // The digits stand in two rows, odd ones above even ones: step 54 gives k = 3, so row 19 and
    // column 25 + 6 = 31.
    Highlight(k % 2 == 0 ? 18 : 19, 25 + 6 * (k / 2), 3, true);
  } else if (step == kDisplayStep) {
    // The inside of the frame of asterisks, which itself takes columns 23 and 53.
    for (u32 row = 21; row <= 23; ++row) Highlight(row, 24, 29, true);
  } else {
    const char* label = kNamedSteps[step - 61].label;
    // Two-letter labels such as x1 still get three cells; longer ones such as GREEN get their full
    // length.
    const u32 width = std::strlen(label) >= 4 ? static_cast<u32>(std::strlen(label)) : 3;
    u32 row = 0;
    u32 column = 0;
    if (FindLabel(label, row, column)) Highlight(row, column, width, true);
  }
}

void SetOutputStepLed(u8 step) {
  if (step == 0) {
    SetPanelLed(kLampLed, 255);
  } else if (step >= 2 && step <= 49) {
    // Step 2 drives LED 36 and step 49 LED 83, the last one.
    SetPanelLed(static_cast<u8>(kMasterLedBase - 2 + step), kBlinking);
  } else if (step == 50) {
    SetPanelLed(20, kBlinking);
  } else if (step >= 51 && step <= 60) {
    SetPanelLed(static_cast<u8>(step - 51), kBlinking);
  } else if (step > 60 && step != kDisplayStep) {
    SetPanelLed(kNamedSteps[step - 61].led, kBlinking);
  }
}

struct OutputsState {
  u8 step = 0;
  u8 pacing = kPacingStart;
  // Copies of the setting and of the display contents that the steps overwrite; they must be
  // filled before the loop starts.
  u16 beepCopy = 0;
  u8 lcdCopy[320] = {};
  u8 inverseCopy[40] = {};
};

void AllLedsOff() {
  for (u8 led = 0; led <= kLastLed; ++led) SetPanelLed(led, 0);
}

void RestoreDisplay(const OutputsState& s) {
  std::memcpy(GetLcdText(), s.lcdCopy, sizeof s.lcdCopy);
  std::memcpy(GetLcdInverse(), s.inverseCopy, sizeof s.inverseCopy);
}

void OutputsEvent(OutputsState& s, const Event& e) {
  const u16 code = e.code & ~kMarkBits;
  if (e.value != 0 && (code == kKeyEventBase + kKeyLeft || code == kKeyEventBase + kKeyRight)) {
    // The step being left is cleaned up before the number changes: its LED goes dark and, after
    // the display step, the saved text returns.
    AllLedsOff();
    RestoreDisplay(s);
    if (code == kKeyEventBase + kKeyLeft) {
      // The steps form a ring: LEFT from 0 goes to 85, RIGHT from 85 to 0.
      s.step = s.step == 0 ? kLastOutputStep : static_cast<u8>(s.step - 1);
    } else {
      s.step = s.step == kLastOutputStep ? 0 : static_cast<u8>(s.step + 1);
    }
    s.pacing = kPacingStart;
    // With the frequency at 0 and the pacing at its start, the sound step begins on its first
    // tick, at 20.
    Store16(kSettingBeepFrequency, 0);
    if (s.step == kDisplayStep) {
      // Blanks with the inverse flags set replace the text while this step is selected.
      std::memset(GetLcdText(), ' ', sizeof s.lcdCopy);
      std::memset(GetLcdInverse(), 0xFF, sizeof s.inverseCopy);
    }
    MarkLcdChanged();
    return;
  }
  if (e.code != kTickEvent) return;
  if (s.step == kSoundStep) {
    if (s.pacing == kPacingStart) {
      u16 f = static_cast<u16>(BeepFrequency() + kBeepStep);
      // The sweep climbs by 20 up to 2000; the next sum, 2020, falls back to 0 and the climb
      // starts again.
      if (f > kBeepTop) f = 0;
      Store16(kSettingBeepFrequency, f);
      StartBeeps(1);
    }
    s.pacing = static_cast<u8>(s.pacing - 64);
  } else {
    // The LED is set on ticks and not on the key press, so a newly chosen step lights up with the
    // next tick.
    SetOutputStepLed(s.step);
  }
}

void RunOutputsTest() {
  Title("Test Outputs");
  DrawRows(kOutputRows, sizeof kOutputRows / sizeof kOutputRows[0]);
  DrawMasterLabels();
  // The mirror stays off for as long as the test sets the LEDs itself, and comes back on after the
  // loop.
  SetLedMirror(false);
  AllLedsOff();
  OutputsState s;
  s.beepCopy = BeepFrequency();
  std::memcpy(s.lcdCopy, GetLcdText(), sizeof s.lcdCopy);
  std::memcpy(s.inverseCopy, GetLcdInverse(), sizeof s.inverseCopy);
  RunTestLoop(
      Drops::kRedrawAndBanks, [&](const Event& e) { OutputsEvent(s, e); },
      [&] {
        // Resets the attributes of the whole picture on each pass, so the highlight of the step
        // before disappears without being tracked.
        FillRows(kMainTextScreen, kAttrPlane, TextCell(1, 0), 33, Body(), kTextColumns);
        HighlightOutputLabel(s.step);
        RepaintMonitor();
      });
  SetLedMirror(true);
  // Needed whichever step EXIT was pressed in, because each step change sets the frequency to 0.
  Store16(kSettingBeepFrequency, s.beepCopy);
  RestoreDisplay(s);
  MarkLcdChanged();
}

// ---- Test 2: colours and character set ----------------------------------------------

void RunVgaTest() {
  Title("Test Vga & Display");
  static constexpr const char* kNames[4] = {
      "        Black               Blue                Green               Cyan        ",
      "         Red              Magenta               Brown            Light Gray     ",
      "      Dark Gray          Light Blue          Light Green         Light Cyan     ",
      "      Light Red         Light Magenta           Yellow              White       "};
  for (u32 c = 0; c < 16; ++c) {
    // A grid of four by four blocks with the colour in the attribute's high half: c = 5 gives row
    // 8, column 21 and attribute 0x50. Each block is five rows high, which leaves the sixth for
    // its name.
    FillRows(kMainTextScreen, kAttrPlane, TextCell((c / 4) * 6 + 2, (c % 4) * 20 + 1), 5,
             static_cast<u8>(c * 16), 18);
  }
  for (u32 i = 0; i < 4; ++i) PutRow(7 + 6 * i, kNames[i]);
  const u8 frame = ColourScheme() == 2 ? 0x8F : 0x0F;
  // One cell wider on each side than the 4 rows of 64 characters written into it.
  FillRows(kMainTextScreen, kAttrPlane, TextCell(27, 7), 6, frame, 66);
  FillRows(kMainTextScreen, kCharPlane, TextCell(27, 7), 6, ' ', 66);
  u8* lcd = GetLcdText();
  std::memset(lcd, ' ', 320);
  std::memset(GetLcdInverse(), 0, 40);
  for (u32 code = 0; code < 256; ++code) {
    SetTextChar(kMainTextScreen, TextCell(28 + code / 64, 8 + code % 64), static_cast<u8>(code));
    // The display takes 32 codes in each of its 8 lines of 40, after a margin of 4: code 65 goes
    // to 2 * 40 + 4 + 1 = 85. The highest index is 315, inside the 320 bytes.
    lcd[(code / 32) * 40 + 4 + code % 32] = static_cast<u8>(code);
  }
  // The finished picture is copied to the three other text screens, so it must be complete before
  // this point.
  for (u8 screen = kTextScreen2; screen <= kTextScreen4; ++screen) {
    CopyScreenRows(kMainTextScreen, screen, 0, kTextShownRows);
  }
  RepaintMonitor();
  RepaintMonitor2();
  RepaintMonitor3();
  RepaintMonitor4();
  MarkLcdChanged();
  // Nothing moves in this picture, so the loop only waits for EXIT and passes other events on.
  RunTestLoop(Drops::kRedrawAndBanks, [](const Event&) {}, [] {});
  // The loop kept bank redraws back and the display text was overwritten without a copy, so one
  // redraw is queued for afterwards.
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

// ---- Test 5: the show memory --------------------------------------------------------

constexpr u32 kPatternA = 0x55AA55AA;
// The complement of the first pattern: between them, every bit of the word is written and read
// back both as 0 and as 1.
constexpr u32 kPatternB = 0xAA55AA55;

// Through a volatile word, so that no write or read-back is left out by the compiler.
bool TestWord(volatile u32* word) {
  // The word belongs to the live show, so its content is put back whether or not the patterns were
  // read correctly.
  const u32 kept = *word;
  *word = kPatternA;
  const bool a = *word == kPatternA;
  *word = kPatternB;
  const bool b = *word == kPatternB;
  *word = kept;
  return a && b;
}

void RunMemoryTest() {
  Title("Test Memory");
  RepaintMonitor();
  // The arena is defined on a 64-byte boundary, so every word below is aligned.
  bool ok = true;
  u32 reported = 0;
  // The bound is checked for the whole word, so a tail shorter than 4 bytes would be left out and
  // nothing past the end is touched.
  for (u32 offset = 0; offset + 4 <= kShowMemorySize; offset += 4) {
    // Repaints about once per kilobyte instead of once per word. After the first report at offset
    // 0 the next comes at 1028, which shows 1028 / 1024 + 1 = 2.
    if (offset == 0 || offset - reported > 1024) {
      PrintAt(kMainTextScreen, TextCell(2, 0), "%u Kbytes", offset / 1024 + 1);
      RepaintMonitor();
      reported = offset;
    }
    if (!TestWord(reinterpret_cast<volatile u32*>(g_Arena + offset))) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    PutText(kMainTextScreen, TextCell(4, 0), "MEM ERROR");
  } else {
    PutText(kMainTextScreen, TextCell(4, 0), "MEM OK");
    // The free share of the heap is worked out only after all words have passed.
    const std::string percent = std::to_string(HeapFreePercent(kHeapControlOffset));
    const char* values[1] = {percent.c_str()};
    char text[kTextColumns + 1];
    FillMessageText(text, sizeof text, kMsgMemoryFree, values, 1);
    PutText(kMainTextScreen, TextCell(6, 0), text);
  }
  RepaintMonitor();
  WaitExitKey();
}

// ---- Tests 6, 7 and 8: the loopback ports -------------------------------------------

struct PortTest {
  // What differs between the ports: title, number of the instruction message, bytes to send with
  // their length, the two port hooks and the name put into the success message.
  const char* title;
  u16 instruction;
  const char* sent;
  u32 length;
  void (*send)(const u8*, u32);
  int (*read)();
  const char* name;
};
const PortTest kPortTests[3] = {
    {"Test Midi", 730, "A8 ", 3, SendMidiHw, ReadMidiHw, "Midi"},
    {"Test Rs232", 728, "A2", 2, SendSerialHw, ReadSerialHw, "Rs232"},
    {"Test Zn-Link", 729, "A3", 2, SendLinkHw, ReadLinkHw, "Zn-Link"},
};
constexpr u32 kLoopbackTicks = 20;

void RunPortTest(i16 number) {
  // The table starts at test 6, so only 6, 7 and 8 are valid here; the caller's switch lets no
  // other number through.
  const PortTest& t = kPortTests[number - 6];
  Title(t.title);
  PutText(kMainTextScreen, TextCell(2, 0), MessageText(t.instruction));
  RepaintMonitor();
  if (number == 7) g_PortTestFlag = 1;
  WaitEnter();
  // Bytes left over from before are thrown away first, otherwise they would be compared in place
  // of the echo.
  while (t.read() != kNoPortByte) {
  }
  t.send(reinterpret_cast<const u8*>(t.sent), t.length);
  ++ModalDepth;
  // Gives the echo twenty ticks to arrive. Other events go on to the console meanwhile, but
  // console keys and the full redraw are swallowed.
  for (u32 ticks = 0; ticks < kLoopbackTicks;) {
    Event e;
    if (!TakeModalEvent(e)) continue;
    if (e.code == kTickEvent) ++ticks;
    if (!IsConsoleKey(e) && e.code != kRedrawEvent) DispatchEvent(e);
  }
  --ModalDepth;
  const int first = t.read();
  const int second = t.read();
  char text[kTextColumns + 1];
  // Only two bytes are compared, an A and then the second byte sent: 8 for Midi, 2 for Rs232. A
  // read that finds nothing gives kNoPortByte and so ends in the failure message.
  if (first == 'A' && second == t.sent[1]) {
    const char* values[1] = {t.name};
    FillMessageText(text, sizeof text, kMsgPortPassed, values, 1);
  } else {
    std::snprintf(text, sizeof text, "%s", MessageText(kMsgPortFailed));
  }
  PutText(kMainTextScreen, TextCell(4, 0), text);
  RepaintMonitor();
  WaitExitKey();
  if (number == 7) g_PortTestFlag = 0;
  if (number == 8) EndLinkTestHw();
}

// ---- Test 10: the floppy drive ------------------------------------------------------

constexpr const char* kFloppyTestFile = "A:XXXXXXXX.XXX";
constexpr char kFloppyTestBytes[] = "abcdefghijklmnopqrstuvwxyz";
// Without the closing zero: 26 bytes.
constexpr u32 kFloppyTestSize = sizeof kFloppyTestBytes - 1;

void Say(u32 row, u16 message) {
  PutText(kMainTextScreen, TextCell(row, 0), MessageText(message));
  // Repainted at once, because the stages wait for ENTER right after a message and the user has to
  // see it first.
  RepaintMonitor();
}

// The disk's files are the drive's folder here: a freshly formatted disk has its (empty)
// root folder, so the folder is made when it is missing.
bool FloppyFileCheck() {
  std::string path;
  if (!EnsureDosFolder("A:") || !MapDosPath(kFloppyTestFile, path)) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const std::size_t written = std::fwrite(kFloppyTestBytes, 1, kFloppyTestSize, out);
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(out) == 0;
  if (written != kFloppyTestSize || !closed) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  char back[kFloppyTestSize] = {};
  const std::size_t read = std::fread(back, 1, kFloppyTestSize, in);
  std::fclose(in);
  // The file is removed before the bytes are compared, so it does not stay behind when they
  // differ. A failed removal fails the check too.
  const bool removed = std::remove(path.c_str()) == 0;
  return removed && read == kFloppyTestSize &&
         std::memcmp(back, kFloppyTestBytes, kFloppyTestSize) == 0;
}

void RunFloppyTestStages() {
  // Each stage needs the drive in a new state and stops with a message if it is not: first no
  // disk, then a write-protected one, then one that can be written. Only then is it formatted and
  // tried with a file, as formatting wipes the disk.
  Say(2, 716);
  WaitEnter();
  if (IsFloppyPresent()) return Say(4, 717);
  Say(4, 718);
  WaitEnter();
  if (!IsFloppyPresent()) return Say(6, kMsgNoFloppyDisk);
  if (!IsFloppyWriteProtected()) return Say(6, 719);
  Say(6, 720);
  WaitEnter();
  if (!IsFloppyPresent()) return Say(8, kMsgNoFloppyDisk);
  if (IsFloppyWriteProtected()) return Say(8, 711);
  // Any result other than 0 is a failure and skips the file check.
  if (FormatFloppy() != 0) {
    Say(10, 721);
    WaitEnter();
    return;
  }
  Say(10, 723);
  Say(12, FloppyFileCheck() ? 713 : kMsgDiskWriteFailed);
}

void RunFloppyTest() {
  Title("Test Disk");
  RunFloppyTestStages();
  RepaintMonitor();
  WaitExitKey();
}

}  // namespace

// Four rows of twelve, three screen rows apart: master 47 gives 3 * 3 + 6 = 15.
u32 MasterLabelRow(u32 master) { return (master / 12) * 3 + 6; }

void InitTestScreen(i16 parameter) {
  // Coming back to the screen keeps the test chosen before.
  if (parameter == kReactivateScreen) return;
  // Parameter 80 selects test 0 and 90 the floppy test.
  g_TestNumber = static_cast<i16>(parameter - 80);
}

void RunTestScreens() {
  switch (g_TestNumber) {
    case 0:
      RunInputsTest();
      break;
    case 1:
      RunOutputsTest();
      break;
    case 2:
      RunVgaTest();
      break;
    case 5:
      RunMemoryTest();
      break;
    case 6:
    case 7:
    case 8:
      RunPortTest(g_TestNumber);
      break;
    case 10:
      // Without a floppy drive on offer the routine returns here and the screen is not changed, as
      // with a number that has no test.
      if (!IsDriveOffered(kDriveFloppy)) return;
      RunFloppyTest();
      break;
    default:
      return;
  }
  // Reached only when a test has run to its end.
  BackToOutput();
}

void ResetHardwareTest() { g_TestNumber = 0; }

}  // namespace zn
