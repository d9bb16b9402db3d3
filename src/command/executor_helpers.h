// What the MODIFY, EXAM, DELETE, ENTER/CALL and LOAD executors share: finishing a command,
// reading the master a command names, and leaving a confirmation token behind a command
// while its key is held.
#pragma once

#include "command/command_line.h"
#include "core/cues.h"
#include "core/groups.h"
#include "core/look_layouts.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "platform/bytes.h"

namespace zn {

// Past `next`, the command done with `flags`.
inline void CompleteCommand(i16 next, u16 flags) {
  CommandLine.position = next;
  CommandLine.start = next;
  CommandFlags |= flags;
}

// M n at `at`: how far it is typed and which master it names.
struct MasterWord {
  enum State { kTyping, kRefused, kRead } state = kTyping;
  u8 master = 0;
};
inline MasterWord ReadMasterWord(i16 at) {
  MasterWord m;
  if (!CommandWordTyped(at + 1)) return m;
  const i32 value = CommandWordAt(at + 1) - kValueWordBase;
  if (IsTokenWord(CommandWordAt(at + 1)) || value < 0 || value >= MasterCount()) {
    ReportCommandError(at, kMsgNotAllowedHere);
    m.state = MasterWord::kRefused;
    return m;
  }
  m.master = static_cast<u8>(value);
  m.state = MasterWord::kRead;
  return m;
}

// While the command's key is still held, its token is written behind the command and the
// next master or crossfader key continues it; false (nothing written) when the line is full.
inline bool LeaveConfirmation(i16 token) {
  CommandLineRecord& l = CommandLine;
  if (l.count >= static_cast<i16>(kCommandLineRoom)) return false;
  const i16 at = l.count;
  l.tokens[l.count++] = token;
  l.position = at;
  l.start = at;
  l.pendingConfirmation = token;
  return true;
}

// The stored lists of a cue or group (all 0 when it is not stored).
struct ObjectLists {
  BlockHandle channels = 0;
  BlockHandle attributes = 0;
  BlockHandle shapes = 0;
  BlockHandle parts = 0;
};
inline ObjectLists ListsOfObject(bool group, u16 number) {
  ObjectLists out;
  const u32 record = group ? FindGroup(number) : FindCue(number);
  if (record == 0) return out;
  if (group) {
    out.channels = Load32(record + kGroupChannelListField);
    out.attributes = Load32(record + kGroupAttributeListField);
    out.shapes = Load32(record + kGroupShapeListField);
  } else {
    out.channels = Load32(record + kCueChannelListField);
    out.attributes = Load32(record + kCueAttributeListField);
    out.shapes = Load32(record + kCueShapeListField);
    out.parts = Load32(record + kCuePartTableField);
  }
  return out;
}

}  // namespace zn
