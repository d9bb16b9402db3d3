// Numbered messages on the message line.
#pragma once

#include "platform/bytes.h"

namespace zn {

// Shows message `number` on the message line with the error beeps.
void ShowMessage(u16 number);

// The overflow handler of the event queues: message 100.
void OnEventQueueFull();
// The out-of-memory routine of the handle heap: message 101.
void OnHeapFull();

struct MessageState {
  u16 current = 0;     // number shown on the message line, 0 none
  u32 shownCount = 0;  // messages shown since the last reset
};
extern MessageState g_Messages;

// Finds the language message files and loads the message table of the chosen language.
void ScanMessageFiles();

// True while the message line holds a text.
bool MessageLineBusy();

void ResetMessages();

}  // namespace zn
