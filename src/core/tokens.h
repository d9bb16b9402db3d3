// The command line's token kinds that code outside the command line compares or types.
// Tokens 0..9 are the digits; a word of 96 or more on the line is a value, not a token.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum CommandToken : u16 {
  kTokenPoint = 10,
  kTokenChannel = 11,
  kTokenPercentStep = 19,     // relative intensity step in percent; a value follows
  kTokenLevelStep = 20,       // relative intensity step in level units; a value follows
  kTokenAttribute1Step = 21,  // relative step of the position pair's first attribute
  kTokenAttribute2Step = 22,  // and of its second
  kTokenPageWheelTurn = 26,   // turn of the wheel of the current wheel page
  kTokenPosPalette = 38,      // 38..43: the palettes of POS, DIM, COL, GOB, BEAM, XTRA
  kTokenDimPalette = 39,
  kTokenColPalette = 40,
  kTokenGobPalette = 41,
  kTokenBeamPalette = 42,
  kTokenXtraPalette = 43,
  kTokenShape = 44,
  kTokenCue = 55,
  kTokenGroup = 56,
  kTokenEffect = 57,
  kTokenPage = 58,
  kTokenMacro = 59,
  kTokenMaster = 75,  // a value follows: the master's 0-based index
  kTokenEnter = 78,
  kTokenFixture = 86,
};

}  // namespace zn
