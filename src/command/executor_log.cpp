// The log of the handlers that are not built yet: each notes that it was reached, with the
// tokens of the command from the parse position, so that a command can be followed to
// where it went.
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

}  // namespace zn
