// The executors of the stored objects, MODIFY, EXAM, DELETE, ENTER/CALL and LOAD. Until
// each is built it notes that the parser reached it and waits for more tokens, so that a
// command addressed to it never reaches another clause.
#include <cstring>

#include "command/command_line.h"
#include "command/executors.h"

namespace zn {

ExecutorLogRecord ExecutorLog;

void ClearExecutorLog() { ExecutorLog = ExecutorLogRecord{}; }

void NoteExecutorReached(const char* name) {
  ExecutorLogRecord& log = ExecutorLog;
  if (log.count < kExecutorLogRoom) {
    char* line = log.lines[log.count];
    u32 length = 0;
    auto add = [&](const char* text) {
      while (*text != 0 && length + 1 < kExecutorLogTextSize) line[length++] = *text++;
      line[length] = 0;
    };
    add(name);
    const CommandLineRecord& l = CommandLine;
    char piece[32];
    for (i16 i = l.position; i >= 0 && i < l.count;) {
      const bool joins =
          IsNumberWord(l.tokens[i]) && i > l.position && IsNumberWord(l.tokens[i - 1]);
      const i16 words = FormatToken(i, piece, sizeof piece);
      u32 size = static_cast<u32>(std::strlen(piece));
      if (size > 0 && piece[size - 1] == ' ') piece[--size] = 0;
      if (size > 0 && !joins) add(" ");
      add(piece);
      i = static_cast<i16>(i + words);
    }
  }
  ++log.count;
}

// SEAM: least body until the MODIFY executor is built.
void ExecModifyCommand() {
  NoteExecutorReached("ExecModifyCommand");
  WaitForMoreTokens();
}
// SEAM: least body until the EXAM executor is built.
void ExecExamCommand() {
  NoteExecutorReached("ExecExamCommand");
  WaitForMoreTokens();
}
// SEAM: least body until the DELETE executor is built.
void ExecDeleteCommand() {
  NoteExecutorReached("ExecDeleteCommand");
  WaitForMoreTokens();
}
// SEAM: least body until the ENTER/CALL executor is built. It waits on the words the
// executor takes behind ENTER or CALL; any other word goes to a trailing MACRO or is
// refused, so a command typed behind a lone ENTER is not swallowed.
void ExecEnterCommand() {
  NoteExecutorReached("ExecEnterCommand");
  const CommandLineRecord& l = CommandLine;
  const i16 next = static_cast<i16>(l.position + 1);
  if (next < l.count) {
    const i16 word = l.tokens[next];
    const bool taken = word == kTokenEnterEnter || word == kTokenCallCall ||
                       word == kTokenMaster || word == kTokenAssign || word == kTokenAssignY ||
                       word == kTokenRec;
    if (!taken) {
      ExecTrailingMacro(next);
      return;
    }
  }
  WaitForMoreTokens();
}
// SEAM: least body until the LOAD executor is built.
void ExecLoadCommand() {
  NoteExecutorReached("ExecLoadCommand");
  WaitForMoreTokens();
}

}  // namespace zn
