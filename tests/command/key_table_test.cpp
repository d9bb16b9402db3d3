// The default key table against the keys as the panel prints them: every row's number,
// name and handler. A name or handler that drifted onto a neighbouring code, or onto the
// other code of a doubled text (SX, SM, R1 ...), shows here.
#include "command/key_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>

#include "command/key_handlers.h"
#include "core/keys.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

// One expected row per key code. The test looks up the console's name and handler by the row's
// code and compares them with the row, so a new or moved key needs its row here at the same
// position. Handlers are compared by address, which tells apart keys that show the same text, such
// as the two SX rows with SxKey and BankPageBackKey.
struct NamedKey {
  u8 code;
  const char* text;    // "" for a code without a name
  KeyHandler handler;  // the default slot; none for the arrows, INSERT, MOUSE and 104 up
};

// clang-format off
const NamedKey kNamedKeys[] = {
    {kKeyDigit0, "0", DigitKey0},
    {kKeyDigit1, "1", DigitKey1},
    {kKeyDigit2, "2", DigitKey2},
    {kKeyDigit3, "3", DigitKey3},
    {kKeyDigit4, "4", DigitKey4},
    {kKeyDigit5, "5", DigitKey5},
    {kKeyDigit6, "6", DigitKey6},
    {kKeyDigit7, "7", DigitKey7},
    {kKeyDigit8, "8", DigitKey8},
    {kKeyDigit9, "9", DigitKey9},
    {kKeyC, "C", CKey},
    {kKeyPoint, ".", PointKey},
    {kKeyBank1, "1B", BankKey1},
    {kKeyBank2, "2B", BankKey2},
    {kKeyBank3, "3B", BankKey3},
    {kKeyBank4, "4B", BankKey4},
    {kKeyBank5, "5B", BankKey5},
    {kKeyBank6, "6B", BankKey6},
    {kKeyBank7, "7B", BankKey7},
    {kKeyBank8, "8B", BankKey8},
    {kKeyBank9, "9B", BankKey9},
    {kKeyBank10, "0B", BankKey10},
    {kKeySm, "SM", SmKey},
    {kKeyFlashMode, "FLmT", FlashModeKey},
    {kKeyLoad, "LOAD", LoadKey},
    {kKeyPrio, "PRIO", PrioKey},
    {kKeyStep, "STEP", StepKey},
    {kKeyPauseBack, "PAUSE-B", PauseBackKey},
    {kKeyHelp, "HELP", HelpKey},
    {kKeyUserPage, "@USER", UserPageKey},
    {kKeyEditPlus, "EDIT+", EditPlusKey},
    {kKeyBlind, "BLIND", BlindKey},
    {kKeyModify, "MODIFY", ModifyKey},
    {kKeyExam, "EXAM", ExamKey},
    {kKeyMacro, "MACRO", MacroKey},
    {kKeyEffect, "EFFECT", EffectKey},
    {kKeyPage, "PAGE", PageKey},
    {kKeyLearnTime, "LNtM", LearnTimeKey},
    {kKeyPart, "PART", PartKey},
    {kKeyParam, "PARAM", ParamKey},
    {kKeyTest, "TEST", TestKey},
    {kKeyInvert, "INVERT", InvertKey},
    {kKeyCall, "CALL", CallKey},
    {kKeyNext, "NEXT", NextKey},
    {kKeyPrev, "PREV", PrevKey},
    {kKeyRelease, "RELEASE", ReleaseKey},
    {kKeyFixture, "FIXTURE", FixtureKey},
    {kKeyExcept, "EXCEPT", ExceptKey},
    {kKeyOptions, "OPTIONS", OptionsKey},
    {kKeyChannel, "CHANNEL", ChannelKey},
    {kKeyThru, "THRU", ThruKey},
    {kKeyAt, "@", AtKey},
    {kKeyRec, "REC", RecKey},
    {kKeyRst, "RST", RstKey},
    {kKeyCue, "CUE", CueKey},
    {kKeyGroup, "GROUP", GroupKey},
    {kKeyHome, "HOME", HomeKey},
    {kKeyMenu, "MENU", MenuKey},
    {kKeyCopy, "COPY", CopyKey},
    {kKeyInsert, "INSERT", nullptr},
    {kKeyExit, "EXIT", ExitKey},
    {kKeyRescue, "RESCUE", RescueKey},
    {kKeyDelete, "DELETE", DeleteKey},
    {kKeyUp, "\x02", nullptr},
    {kKeyLeft, "<-", nullptr},
    {kKeyEnter, "ENTER", EnterKey},
    {kKeyRight, "->", nullptr},
    {kKeyDown, "\x01", nullptr},
    {kKeyPos, "POS", PosKey},
    {kKeyCol, "COL", ColKey},
    {kKeyGob, "GOB", GobKey},
    {kKeyDim, "DIM", DimKey},
    {kKeyXtra, "XtRA", XtraKey},
    {kKeyBeam, "BEAM", BeamKey},
    {kKeyShape, "SHAPE", ShapeKey},
    {kKeyStepUp, "\x02\x02", StepUpKey},
    {kKeyStepDown, "\x01\x01", StepDownKey},
    {kKeyEndJump, "ENDjUMP", EndJumpKey},
    {kKeyRate, "RATE", RateKey},
    {kKeyAssign, "ASSIGN", AssignKey},
    {kKeyFine, "FINE", FineKey},
    {kKeyWheel, "WHEEL", WheelKey},
    {kKeyFanOut, "FANoUT", FanOutKey},
    {kKeyMouse, "MOUSE", nullptr},
    {kKeyTrackball, "TB", TrackballKey},
    {kKeyFlip, "FLIP", FlipKey},
    {kKeySx, "SX", SxKey},
    {kKeyBlackout, "BLKoUT", BlackoutKey},
    {kKeyGo, "GO", GoKey},
    {kKeyPsBack, "PSbACK", PlaybackKey},
    {kKeyWheelParam1, "R1", WheelParamKey1},
    {kKeyWheelParam2, "R2", WheelParamKey2},
    {kKeyWheelParam3, "R3", WheelParamKey3},
    {kKeyMonitor, "RmONITOR", MonitorKey},
    {kKeyBanks, "RbANKS", BanksKey},
    {kKeyExtInput1, "", ExtInputKey1},
    {kKeyExtInput2, "", ExtInputKey2},
    {kKeyExtInput3, "", ExtInputKey3},
    {kKeyPopupForward, "X1", PopupForwardKey},
    {kKeyPopupBack, "X2", PopupBackKey},
    {kKeyBankPageBack, "SX", BankPageBackKey},
    {kKeyBankPageForward, "SM", BankPageForwardKey},
    {kKeyPrevParam, "GM", PrevParamKey},
    {kKeyNextParam, "BASS", NextParamKey},
    {kKeyMedium, "MEDIU", nullptr},
    {kKeyTreble, "TREBL", nullptr},
    {kKeyRotary1, "R1", nullptr},
    {kKeyRotary2, "R2", nullptr},
    {kKeyRotary3, "R3", nullptr},
    {kKeyRotaryMonitor, "RmON", nullptr},
    {kKeyRotaryBanks, "RbAN", nullptr},
    {kKeyRotaryX, "Rx", nullptr},
    {kKeyRotaryY, "Ry", nullptr},
    {kKeyRotaryLevel, "RlEV", nullptr},
};
// clang-format on

TEST(KeyNamesTest, EveryCodeHasOneNameThatShowsItsTextAndReachesItsHandler) {
  // ASSERT, since the loop depends on it: with more rows than codes it would index past the known
  // keys. The braces widen the count to size_t and refuse a narrowing conversion.
  ASSERT_EQ(std::size(kNamedKeys), std::size_t{kKeyCodeCount});
  for (u32 i = 0; i < std::size(kNamedKeys); ++i) {
    const NamedKey& key = kNamedKeys[i];
    // Adds the row number to each failure of this pass, as most checks below do not print it
    // themselves.
    SCOPED_TRACE(std::string("key ") + std::to_string(i));
    // Together with the row count this proves that each code has exactly one row: if row i holds
    // code i all the way, none is missing or doubled. A swapped pair fails on both rows.
    EXPECT_EQ(key.code, i) << "the names run in code order without a gap";
    // Compares the characters, as equal literals may have different addresses. Codes without a
    // name must give an empty string, not a null pointer: EXPECT_STREQ treats the two as
    // different.
    EXPECT_STREQ(GetKeyName(key.code), key.text);
    // Checked on the table itself, so that a null entry is caught whatever GetKeyName returns for
    // it.
    ASSERT_NE(DefaultKeyTable[key.code].name, nullptr);
    // The rows with nullptr check that the slot is empty: INSERT or an arrow that gained a default
    // handler fails here.
    EXPECT_EQ(DefaultKeyTable[key.code].handler, key.handler);
  }
}

TEST(KeyNamesTest, AnalogInputsAndWheelsAreNamedFromTheirBaseCodes) {
  // Index 0 is the row of X1 in the table above, and 7 is TREBL, the eighth from there. Index 8
  // must give an empty name rather than run on into R1, the row that comes next.
  EXPECT_STREQ(GetAnalogName(0), "X1");
  EXPECT_STREQ(GetAnalogName(7), "TREBL");
  EXPECT_STREQ(GetAnalogName(8), "");
  // R1 here is the rotary's row, not the WheelParamKey1 one with the same text. The eight wheels
  // end at RlEV, the last row, so index 8 would lie beyond the table.
  EXPECT_STREQ(GetWheelName(0), "R1");
  EXPECT_STREQ(GetWheelName(7), "RlEV");
  EXPECT_STREQ(GetWheelName(8), "");
}

}  // namespace
}  // namespace zn
