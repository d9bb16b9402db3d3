#include "command/security_lock.h"
#include "core/message_numbers.h"

#include "command/command_line.h"
#include "core/settings.h"
#include "ui/messages.h"

namespace zn {

namespace {

constexpr u32 kHighestSecurityCode = 99'999'999;  // above it no code is set

bool IsStoredObjectWord(i16 word) {
  return (word >= kTokenPosPalette && word <= kTokenShapeOption0 + 6) ||
         (word >= kTokenCue && word <= kTokenMacro);
}

// The current command names a stored object: its word, or a bare number that addresses
// cues or groups.
bool CommandNamesStoredObject() {
  const CommandLineRecord& l = CommandLine;
  if ((CommandFlags & kCommandDone) != 0) return false;  // the next token starts afresh
  for (i16 i = l.start; i < l.count; ++i) {
    if (IsStoredObjectWord(l.tokens[i])) return true;
  }
  return l.start < l.count && IsNumberWord(l.tokens[l.start]) &&
         (NumberObject == kTokenCue || NumberObject == kTokenGroup);
}

// LOAD n M m records the Editor as a new group for every option but 9 (channels).
bool MasterCompletesRecordingLoad() {
  const CommandLineRecord& l = CommandLine;
  if ((CommandFlags & kCommandDone) != 0 || l.count != l.start + 1) return false;
  const i16 word = l.tokens[l.start];
  return word >= kTokenLoad && word < kTokenLoadOption0 + 9;
}

bool ChangesStoredObject(u16 token) {
  switch (token) {
    case kTokenRec:
    case kTokenModify:
    case kTokenModifyModify:
    case kTokenDelete:
      return true;
    case kTokenCopy:
    case kTokenExchange:
      return CommandNamesStoredObject();
    case kTokenMaster:
      return MasterCompletesRecordingLoad();
    default:
      return false;
  }
}

}  // namespace

bool StoredObjectsLocked() { return SecurityCode() <= kHighestSecurityCode; }

bool RefusesStoredChange(u16 token) {
  if (!StoredObjectsLocked() || !ChangesStoredObject(token)) return false;
  if (token == kTokenMaster) {
    ReportCommandError(CommandLine.start, kMsgSecurityLocked);
  } else {
    ShowMessage(kMsgSecurityLocked);
  }
  return true;
}

}  // namespace zn
