// The console keys as every folder knows them: their numbers, their names in the
// console's character set and the type of a key slot's handler. The handlers and the names
// are rows of the command folder's default key table (command/key_table.h).
//
// A key handler takes the key value: 0 released, 1 pressed, 2 pressed again within 10
// ticks of the previous press of the same key.
#pragma once

#include "core/command_calls.h"
#include "platform/bytes.h"

namespace zn {

// Key numbers 0..113; 0..103 have a handler slot.
inline constexpr u8 kKeyCodeCount = 114;
inline constexpr u8 kKeySlotCount = 104;

inline constexpr u8 kKeyDigit0 = 0;
inline constexpr u8 kKeyDigit1 = 1;
inline constexpr u8 kKeyDigit2 = 2;
inline constexpr u8 kKeyDigit3 = 3;
inline constexpr u8 kKeyDigit4 = 4;
inline constexpr u8 kKeyDigit5 = 5;
inline constexpr u8 kKeyDigit6 = 6;
inline constexpr u8 kKeyDigit7 = 7;
inline constexpr u8 kKeyDigit8 = 8;
inline constexpr u8 kKeyDigit9 = 9;
inline constexpr u8 kKeyC = 10;
inline constexpr u8 kKeyPoint = 11;
inline constexpr u8 kKeyBank1 = 12;  // 12..21: bank buttons 1B..0B
inline constexpr u8 kKeyBank2 = 13;
inline constexpr u8 kKeyBank3 = 14;
inline constexpr u8 kKeyBank4 = 15;
inline constexpr u8 kKeyBank5 = 16;
inline constexpr u8 kKeyBank6 = 17;
inline constexpr u8 kKeyBank7 = 18;
inline constexpr u8 kKeyBank8 = 19;
inline constexpr u8 kKeyBank9 = 20;
inline constexpr u8 kKeyBank10 = 21;
inline constexpr u8 kKeySm = 22;
inline constexpr u8 kKeyFlashMode = 23;
inline constexpr u8 kKeyLoad = 24;
inline constexpr u8 kKeyPrio = 25;
inline constexpr u8 kKeyStep = 26;
inline constexpr u8 kKeyPauseBack = 27;
inline constexpr u8 kKeyHelp = 28;
inline constexpr u8 kKeyUserPage = 29;
inline constexpr u8 kKeyEditPlus = 30;
inline constexpr u8 kKeyBlind = 31;
inline constexpr u8 kKeyModify = 32;
inline constexpr u8 kKeyExam = 33;
inline constexpr u8 kKeyMacro = 34;
inline constexpr u8 kKeyEffect = 35;
inline constexpr u8 kKeyPage = 36;
inline constexpr u8 kKeyLearnTime = 37;
inline constexpr u8 kKeyPart = 38;
inline constexpr u8 kKeyParam = 39;
inline constexpr u8 kKeyTest = 40;
inline constexpr u8 kKeyInvert = 41;
inline constexpr u8 kKeyCall = 42;
inline constexpr u8 kKeyNext = 43;
inline constexpr u8 kKeyPrev = 44;
inline constexpr u8 kKeyRelease = 45;
inline constexpr u8 kKeyFixture = 46;
inline constexpr u8 kKeyExcept = 47;
inline constexpr u8 kKeyOptions = 48;
inline constexpr u8 kKeyChannel = 49;
inline constexpr u8 kKeyThru = 50;
inline constexpr u8 kKeyAt = 51;
inline constexpr u8 kKeyRec = 52;
inline constexpr u8 kKeyRst = 53;
inline constexpr u8 kKeyCue = 54;
inline constexpr u8 kKeyGroup = 55;
inline constexpr u8 kKeyHome = 56;
inline constexpr u8 kKeyMenu = 57;
inline constexpr u8 kKeyCopy = 58;
inline constexpr u8 kKeyInsert = 59;
inline constexpr u8 kKeyExit = 60;
inline constexpr u8 kKeyRescue = 61;
inline constexpr u8 kKeyDelete = 62;
inline constexpr u8 kKeyUp = 63;
inline constexpr u8 kKeyLeft = 64;
inline constexpr u8 kKeyEnter = 65;
inline constexpr u8 kKeyRight = 66;
inline constexpr u8 kKeyDown = 67;
inline constexpr u8 kKeyPos = 68;
inline constexpr u8 kKeyCol = 69;
inline constexpr u8 kKeyGob = 70;
inline constexpr u8 kKeyDim = 71;
inline constexpr u8 kKeyXtra = 72;
inline constexpr u8 kKeyBeam = 73;
inline constexpr u8 kKeyShape = 74;
inline constexpr u8 kKeyStepUp = 75;    // the double up arrow
inline constexpr u8 kKeyStepDown = 76;  // the double down arrow
inline constexpr u8 kKeyEndJump = 77;
inline constexpr u8 kKeyRate = 78;
inline constexpr u8 kKeyAssign = 79;
inline constexpr u8 kKeyFine = 80;
inline constexpr u8 kKeyWheel = 81;
inline constexpr u8 kKeyFanOut = 82;
inline constexpr u8 kKeyMouse = 83;
inline constexpr u8 kKeyTrackball = 84;
inline constexpr u8 kKeyFlip = 85;
inline constexpr u8 kKeySx = 86;
inline constexpr u8 kKeyBlackout = 87;
inline constexpr u8 kKeyGo = 88;
inline constexpr u8 kKeyPsBack = 89;
inline constexpr u8 kKeyWheelParam1 = 90;  // 90..92: R1..R3, the wheels' parameter keys
inline constexpr u8 kKeyWheelParam2 = 91;
inline constexpr u8 kKeyWheelParam3 = 92;
inline constexpr u8 kKeyMonitor = 93;
inline constexpr u8 kKeyBanks = 94;
inline constexpr u8 kKeyExtInput1 = 95;  // 95..97: the external inputs, without names
inline constexpr u8 kKeyExtInput2 = 96;
inline constexpr u8 kKeyExtInput3 = 97;
inline constexpr u8 kKeyPopupForward = 98;  // X1
inline constexpr u8 kKeyPopupBack = 99;     // X2
inline constexpr u8 kKeyBankPageBack = 100;
inline constexpr u8 kKeyBankPageForward = 101;
inline constexpr u8 kKeyPrevParam = 102;
inline constexpr u8 kKeyNextParam = 103;
// 104..113 have no handler slot: they only name analog inputs and rotary controls.
inline constexpr u8 kKeyMedium = 104;
inline constexpr u8 kKeyTreble = 105;
inline constexpr u8 kKeyRotary1 = 106;
inline constexpr u8 kKeyRotary2 = 107;
inline constexpr u8 kKeyRotary3 = 108;
inline constexpr u8 kKeyRotaryMonitor = 109;
inline constexpr u8 kKeyRotaryBanks = 110;
inline constexpr u8 kKeyRotaryX = 111;
inline constexpr u8 kKeyRotaryY = 112;
inline constexpr u8 kKeyRotaryLevel = 113;
static_assert(kKeyRotaryLevel + 1 == kKeyCodeCount);

// The codes whose names are those of analog input 0 and of rotary control 0.
inline constexpr u8 kAnalogNameBase = kKeyPopupForward;
inline constexpr u8 kWheelNameBase = kKeyRotary1;

using KeyHandler = void (*)(u8 value);

// The key names in the console's character set (0x01 a down arrow, 0x02 an up arrow);
// keys 95..97 have none. Codes 98..113 double as the names of the analog inputs (98 + input)
// and of the rotary controls (106 + wheel). The names are rows of the default key table
// (command/key_table.cpp, which defines these four).
//
// The code whose name is `name` (compared exactly), -1 when none.
int FindKeyByName(const char* name);

// "" for a code without a name or out of range, never null.
const char* GetAnalogName(u8 input);
const char* GetWheelName(u8 wheel);

// Key handlers act on a press (1) and a second-level press (2) only.
inline bool Pressed(u8 value) { return value == 1 || value == 2; }
inline bool SecondPress(u8 value) { return value == 2; }

}  // namespace zn
