// The help screen (screen 47): its state and its keys.
#pragma once

#include "platform/bytes.h"

namespace zn {

// The help screen's parameter for a master's page (this plus the master) and for a
// console key's page (this plus the key code).
inline constexpr i16 kHelpMasterParameter = 13;
inline constexpr i16 kHelpKeyParameter = 61;

struct HelpStateRecord {
  i16 page = 0;
  i16 context = -1;     // -1 the general pages, else the key or the master shown
  i16 typedTopic = -1;  // the first digit of a topic number, -1 none
};
extern HelpStateRecord HelpState;

// UP and LEFT, DOWN and RIGHT on the general pages: one page back or on, wrapping over
// the 20 general pages; nothing on a key's or the masters' page.
void PreviousHelpPage(u8 value);
void NextHelpPage(u8 value);
// The digit hook: two digits choose a topic (0..12); a larger number leaves help.
void JumpHelpPage(u8 digit);

// Program-start state.
void ResetHelpState();

}  // namespace zn
