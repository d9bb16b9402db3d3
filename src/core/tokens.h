// The command line's token kinds that code outside the command line compares or types.
// Tokens 0..9 are the digits; a word of 96 or more on the line is a value, not a token.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum CommandToken : u16 {
  kTokenDigit0 = 0,  // 0..9: the digits
  kTokenPoint = 10,
  kTokenChannel = 11,
  kTokenThru = 12,
  kTokenThruThru = 13,  // THRU pressed again at once
  kTokenExcept = 14,
  kTokenFull = 15,  // @ pressed again at once
  kTokenAt = 16,
  kTokenStepUp = 17,
  kTokenStepDown = 18,
  kTokenPercentStep = 19,     // relative intensity step in percent; a value follows
  kTokenLevelStep = 20,       // relative intensity step in level units; a value follows
  kTokenAttribute1Step = 21,  // relative step of the position pair's first attribute
  kTokenAttribute2Step = 22,  // and of its second
  kTokenWheel1Turn = 23,      // 23..25: wheels 1..3; a value follows
  kTokenWheel3Turn = 25,
  kTokenPageWheelTurn = 26,  // turn of the wheel of the current wheel page
  kTokenInvert = 27,
  kTokenRelease = 28,
  kTokenReleaseNow = 29,  // RELEASE pressed again at once
  kTokenCall = 30,
  kTokenCallCall = 31,
  kTokenPosFamily = 32,  // 32..37: the families POS, DIM, COL, GOB, BEAM, XTRA
  kTokenDimFamily = 33,
  kTokenXtraFamily = 37,
  kTokenPosPalette = 38,  // 38..43: the palettes of POS, DIM, COL, GOB, BEAM, XTRA
  kTokenDimPalette = 39,
  kTokenColPalette = 40,
  kTokenGobPalette = 41,
  kTokenBeamPalette = 42,
  kTokenXtraPalette = 43,
  kTokenShape = 44,
  kTokenShapeOption0 = 45,  // 45..51: SHAPE 0 .. SHAPE 6
  kTokenFilter = 52,
  kTokenList = 53,
  kTokenId = 54,
  kTokenCue = 55,
  kTokenGroup = 56,
  kTokenEffect = 57,
  kTokenPage = 58,
  kTokenMacro = 59,
  kTokenExam = 60,
  kTokenLoad = 61,
  kTokenLoadOption0 = 62,  // 62..71: LOAD 0 .. LOAD 9
  kTokenFlashMode = 72,
  kTokenAssign = 73,
  kTokenAssignY = 74,
  kTokenMaster = 75,  // a value follows: the master's 0-based index
  kTokenRec = 76,
  kTokenDelete = 77,
  kTokenEnter = 78,
  kTokenEnterEnter = 79,
  kTokenModify = 80,
  kTokenModifyModify = 81,
  kTokenCopy = 82,
  kTokenExchange = 83,
  kTokenParam = 84,
  kTokenHome = 85,
  kTokenFixture = 86,
  kTokenPart = 87,
  kTokenPartPart = 88,
  kTokenTime = 89,
  kTokenTest = 90,
  kTokenRescue = 91,
  kTokenFlip = 92,
  kTokenWheel = 93,
  kTokenBanks = 94,
  kTokenOptions = 95,
};

}  // namespace zn
