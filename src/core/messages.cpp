/*
 * Keeps the current message number and a running count in one shared state, where a nonzero number
 * means the message line is busy.
 */
#include "core/messages.h"

#include "storage/storage_services.h"

namespace zn {

MessageState g_Messages;

void ShowMessage(u16 number) {
  g_Messages.current = number;
  ++g_Messages.shownCount;
}

void OnEventQueueFull() { ShowMessage(100); }
void OnHeapFull() { ShowMessage(101); }

void ScanMessageFiles() { ResetShowBrowserSelection(); }

bool MessageLineBusy() { return g_Messages.current != 0; }

void ResetMessages() { g_Messages = MessageState{}; }

}  // namespace zn
