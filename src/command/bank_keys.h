// The bank buttons' commands and the bank pages (the key handlers themselves are declared
// with the key table, command/key_handlers.h).
#pragma once

#include "platform/bytes.h"

namespace zn {

// The value (tenths) that button 1..10 stands for in bank kind 1..8; 0 for another kind.
u16 BankButtonValue(u8 kind, u8 button);
// On a press, types the command of the button at offset / 10 for the bank kind in force:
// MACRO n ENTER, GROUP n ENTER (CALL on a second-level press) or the palette; nothing for
// an object that does not exist.
void PressBankButton(u8 value, u16 offset);
// Types the command that applies bank value `value` of the palette token's family (38 POS
// .. 43 XTRA): the family, then the stored palette (PALETTE n ENTER) or the built-in one
// (@ n ENTER). Without a fixture type in focus only DIM goes on, with a channel selected or
// a stored palette.
void TypeBankPalette(u16 paletteToken, u16 value);
// One page (100) forward (direction > 0) or back for the kind in force, wrapping at the
// kind's largest base.
void StepBankPage(i8 direction);

}  // namespace zn
