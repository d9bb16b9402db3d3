// The zn program.
#include <cstdio>

int main() {
  std::printf(
      "ZN console: the console core is built and tested (./scripts/test.sh);\n"
      "the windows, the command line and the lighting engine are not yet part of this build.\n");
  return 0;
}
