// The console keys as every folder knows them: their numbers, their names in the
// console's character set and the type of a key slot's handler. The handlers themselves
// are the command folder's (command/key_handlers.h).
//
// A key handler takes the key value: 0 released, 1 pressed, 2 pressed again within 10
// ticks of the previous press of the same key.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Key numbers 0..113; 0..103 have a handler slot.
inline constexpr u8 kKeyCodeCount = 114;
inline constexpr u8 kKeySlotCount = 104;

inline constexpr u8 kKeyDigit0 = 0;
inline constexpr u8 kKeyC = 10;
inline constexpr u8 kKeyPoint = 11;
inline constexpr u8 kKeyBank1 = 12;  // 12..21: bank buttons 1B..0B
inline constexpr u8 kKeySm = 22;
inline constexpr u8 kKeyFlashMode = 23;
inline constexpr u8 kKeyLoad = 24;
inline constexpr u8 kKeyPrio = 25;
inline constexpr u8 kKeyStep = 26;
inline constexpr u8 kKeyPauseBack = 27;
inline constexpr u8 kKeyHelp = 28;
inline constexpr u8 kKeyUserPage = 29;
inline constexpr u8 kKeyMacro = 34;
inline constexpr u8 kKeyCall = 42;
inline constexpr u8 kKeyMenu = 57;
inline constexpr u8 kKeyInsert = 59;
inline constexpr u8 kKeyExit = 60;
inline constexpr u8 kKeyDelete = 62;
inline constexpr u8 kKeyUp = 63;
inline constexpr u8 kKeyLeft = 64;
inline constexpr u8 kKeyEnter = 65;
inline constexpr u8 kKeyRight = 66;
inline constexpr u8 kKeyDown = 67;
inline constexpr u8 kKeyRec = 52;
inline constexpr u8 kKeyMouse = 83;
inline constexpr u8 kKeyTrackball = 84;
inline constexpr u8 kKeyPopupForward = 98;
inline constexpr u8 kKeyPopupBack = 99;
inline constexpr u8 kKeyBankPageBack = 100;
inline constexpr u8 kKeyBankPageForward = 101;

using KeyHandler = void (*)(u8 value);

// The key names in the console's character set (0x01 a down arrow, 0x02 an up arrow);
// keys 95..97 have none. Codes 98..113 double as the names of the analog inputs (98 + input)
// and of the rotary controls (106 + wheel).
extern const char* const KeyNames[kKeyCodeCount];
// The code whose name is `name` (compared exactly), -1 when none.
int FindKeyByName(const char* name);

// "" for a code without a name or out of range.
const char* GetKeyName(u8 code);
const char* GetAnalogName(u8 input);
const char* GetWheelName(u8 wheel);

}  // namespace zn
