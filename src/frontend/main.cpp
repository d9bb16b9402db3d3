// The zn program.
#include <cstdio>

int main() {
  std::printf(
      "ZN console: the show memory, heap, object tables and event queues are built;\n"
      "the console thread and the windows are not yet part of this build.\n");
  return 0;
}
