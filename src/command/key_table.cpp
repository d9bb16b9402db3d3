/*
 * Ties key codes to a name, a handler and flag bits in one constant table, and answers lookups by
 * code or by name from it. The row index is the key code, so inserting, dropping or moving a row
 * shifts the meaning of the rows around it. Handlers are copied out into an array the caller owns,
 * which can then change without touching the table, while names and flags are read from the table
 * on each call. A row without a name needs "" rather than null, because the name search hands the
 * names to strcmp.
 */
#include "command/key_table.h"

#include <cstring>

#include "command/key_handlers.h"

namespace zn {

namespace {

constexpr u16 kListItem = kKeyKeepsListItem;
constexpr u16 kHelp = kKeyServedOnHelp;
constexpr u16 kMenus = kKeyStaysOnMenus;
// The digits carry all three bits. The arrows and EXIT go without kMenus, and the point key has
// kListItem alone.
constexpr u16 kNumber = kListItem | kHelp | kMenus;
constexpr u16 kArrow = kListItem | kHelp;
constexpr u16 kOwn = kKeyDispatcherOwn;
constexpr u16 kGate = kKeyPassesRemoteGate;
constexpr u16 kKeep = kKeyKeepsQuestionToken;
constexpr u16 kNoRec = kKeyNotRecorded;
constexpr u16 kLone = kKeyLoneReleaseNotRecorded;

}  // namespace

// clang-format off
const KeyRow DefaultKeyTable[kKeyCodeCount] = {
    {"0", DigitKey0, kNumber},                       // 0
    {"1", DigitKey1, kNumber},
    {"2", DigitKey2, kNumber},
    {"3", DigitKey3, kNumber},
    {"4", DigitKey4, kNumber},
    {"5", DigitKey5, kNumber},
    {"6", DigitKey6, kNumber},
    {"7", DigitKey7, kNumber},
    {"8", DigitKey8, kNumber},
    {"9", DigitKey9, kNumber},
    {"C", CKey, kListItem | kKeep},                  // 10
    {".", PointKey, kListItem},
    {"1B", BankKey1, 0},
    {"2B", BankKey2, 0},
    {"3B", BankKey3, 0},
    {"4B", BankKey4, 0},
    {"5B", BankKey5, 0},
    {"6B", BankKey6, 0},
    {"7B", BankKey7, 0},
    {"8B", BankKey8, 0},
    {"9B", BankKey9, 0},                             // 20
    {"0B", BankKey10, 0},
    {"SM", SmKey, 0},
    {"FLmT", FlashModeKey, 0},
    {"LOAD", LoadKey, 0},
    {"PRIO", PrioKey, 0},
    {"STEP", StepKey, 0},
    {"PAUSE-B", PauseBackKey, 0},
    {"HELP", HelpKey, kHelp},
    {"@USER", UserPageKey, 0},
    {"EDIT+", EditPlusKey, 0},                       // 30
    {"BLIND", BlindKey, 0},
    {"MODIFY", ModifyKey, 0},
    {"EXAM", ExamKey, 0},
    {"MACRO", MacroKey, kNoRec},                    // it starts and ends a recording
    {"EFFECT", EffectKey, 0},
    {"PAGE", PageKey, 0},
    {"LNtM", LearnTimeKey, 0},
    {"PART", PartKey, 0},
    {"PARAM", ParamKey, 0},
    {"TEST", TestKey, 0},                            // 40
    {"INVERT", InvertKey, 0},
    {"CALL", CallKey, 0},
    {"NEXT", NextKey, 0},
    {"PREV", PrevKey, 0},
    {"RELEASE", ReleaseKey, 0},
    {"FIXTURE", FixtureKey, 0},
    {"EXCEPT", ExceptKey, 0},
    {"OPTIONS", OptionsKey, 0},
    {"CHANNEL", ChannelKey, 0},
    {"THRU", ThruKey, 0},                            // 50
    {"@", AtKey, 0},
    {"REC", RecKey, kLone},
    {"RST", RstKey, 0},
    {"CUE", CueKey, 0},
    {"GROUP", GroupKey, 0},
    {"HOME", HomeKey, 0},
    {"MENU", MenuKey, kGate},
    {"COPY", CopyKey, 0},
    {"INSERT", nullptr, 0},
    {"EXIT", ExitKey, kArrow},                       // 60
    {"RESCUE", RescueKey, 0},
    {"DELETE", DeleteKey, 0},
    {"\x02", nullptr, kArrow},
    {"<-", nullptr, kArrow},
    {"ENTER", EnterKey, kListItem},
    {"->", nullptr, kArrow},
    {"\x01", nullptr, kArrow},
    {"POS", PosKey, 0},
    {"COL", ColKey, 0},
    {"GOB", GobKey, 0},                              // 70
    {"DIM", DimKey, 0},
    {"XtRA", XtraKey, 0},
    {"BEAM", BeamKey, 0},
    {"SHAPE", ShapeKey, 0},
    {"\x02\x02", StepUpKey, 0},
    {"\x01\x01", StepDownKey, 0},
    {"ENDjUMP", EndJumpKey, 0},
    {"RATE", RateKey, 0},
    {"ASSIGN", AssignKey, 0},
    {"FINE", FineKey, 0},                            // 80
    {"WHEEL", WheelKey, 0},
    {"FANoUT", FanOutKey, 0},
    {"MOUSE", nullptr, kOwn},
    {"TB", TrackballKey, 0},
    {"FLIP", FlipKey, 0},
    {"SX", SxKey, 0},
    {"BLKoUT", BlackoutKey, 0},
    {"GO", GoKey, 0},
    {"PSbACK", PlaybackKey, 0},
    {"R1", WheelParamKey1, 0},                       // 90
    {"R2", WheelParamKey2, 0},
    {"R3", WheelParamKey3, 0},
    {"RmONITOR", MonitorKey, 0},
    {"RbANKS", BanksKey, 0},
    {"", ExtInputKey1, 0},                           // the external inputs have no names
    {"", ExtInputKey2, 0},
    {"", ExtInputKey3, 0},
    {"X1", PopupForwardKey, kNoRec},
    {"X2", PopupBackKey, kNoRec},
    {"SX", BankPageBackKey, kNoRec},                 // 100
    {"SM", BankPageForwardKey, kNoRec},
    {"GM", PrevParamKey, kNoRec},
    {"BASS", NextParamKey, kNoRec},
    {"MEDIU", nullptr, kNoRec},                      // 104..113: names only
    {"TREBL", nullptr, kNoRec},
    {"R1", nullptr, kNoRec},
    {"R2", nullptr, kNoRec},
    {"R3", nullptr, kNoRec},
    {"RmON", nullptr, kNoRec},
    {"RbAN", nullptr, kNoRec},                       // 110
    {"Rx", nullptr, kNoRec},
    {"Ry", nullptr, kNoRec},
    {"RlEV", nullptr, kNoRec},
};
// clang-format on

void CopyDefaultKeyHandlers(KeyHandler* into) {
  // `into` must have room for kKeySlotCount entries. Null handlers, such as those of INSERT, the
  // arrows and MOUSE, are copied as they are, so a slot can be null afterwards.
  for (u32 k = 0; k < kKeySlotCount; ++k) into[k] = DefaultKeyTable[k].handler;
}

// A code past the table gives 0, the same answer as a key that has no flags.
u16 KeyFlags(u8 code) { return code < kKeyCodeCount ? DefaultKeyTable[code].flags : 0; }

const char* GetKeyName(u8 code) { return code < kKeyCodeCount ? DefaultKeyTable[code].name : ""; }
// Analog inputs borrow the names from code 98 on, so input 3 is code 101, "SM". The limit of 8
// matters because input 8 would land on code 106 and return the name of the first wheel.
const char* GetAnalogName(u8 input) { return input < 8 ? GetKeyName(kAnalogNameBase + input) : ""; }
// Wheel names start at code 106: wheel 1 is code 107, "R2", and wheel 7 is the last row, 113.
const char* GetWheelName(u8 wheel) { return wheel < 8 ? GetKeyName(kWheelNameBase + wheel) : ""; }

int FindKeyByName(const char* name) {
  // An empty name is turned away here because it would otherwise match code 95, the first external
  // input, whose name is "".
  if (name == nullptr || *name == 0) return -1;
  for (int code = 0; code < kKeyCodeCount; ++code) {
    // The match is exact, including case, and the lowest code wins. Some names occur twice: "SX"
    // gives 86 and not 100, "SM" gives 22 and not 101, and "R1" to "R3" give 90 to 92 and not 106
    // to 108. Reordering rows could therefore change which key a name finds.
    if (std::strcmp(DefaultKeyTable[code].name, name) == 0) return code;
  }
  return -1;
}

}  // namespace zn
