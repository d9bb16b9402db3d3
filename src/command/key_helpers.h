// What the key handlers of every family share: the press test, the two-level tokens, the
// keys that finish a pending question on release and the option keys' cycling.
#pragma once

#include "core/keys.h"
#include "platform/bytes.h"

namespace zn {

// Pressed and SecondPress, the press tests, are the key numbers' own (core/keys.h).

// Appends `token`; a second-level press appends `second` instead when `token` is last.
void AppendPair(u8 value, u16 token, u16 second);
// Closes the current command as a confirmed question: start := count, Done, band redraw.
void FinishConfirmation();
// A token written without the parser (the command it closes was already carried out).
void WriteClosingToken(u16 token);
// The keys CALL, ENTER and DELETE keep their value; a release completes the command when
// the parser left their token as the pending confirmation. Returns true when the value is
// a press to handle (the stored state was 0).
bool TrackConfirmKey(u8& state, u8 value, i16 token);
// LOAD and SHAPE: the option after `current` (or the first after the plain token) that
// the command offers, searched round from there; `current` when none is.
i16 NextAllowedOption(const u8* allowed, u8 options, i16 current);

}  // namespace zn
