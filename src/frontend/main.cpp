// The zn program: the console with its panel and monitor windows.
#include <cstdio>

#include "frontend/program.h"
#include "setup/master_code.h"

int main(int argc, char** argv) {
  const zn::ProgramOptions options = zn::ParseProgramOptions(argc, argv);
  if (options.help || !options.error.empty()) {
    if (!options.error.empty()) std::fprintf(stderr, "zn: %s\n", options.error.c_str());
    std::fputs(zn::ProgramUsage(), options.help ? stdout : stderr);
    return options.help ? 0 : 2;
  }
  std::string error;
  if (options.setMasterCode) {
    if (zn::SetMasterCodeFromInput(stdin, error)) {
      std::fputs("zn: master code stored\n", stderr);
      return 0;
    }
    std::fprintf(stderr, "zn: %s\n", error.c_str());
    return 1;
  }
  switch (zn::PrepareProgram(options, error)) {
    case zn::kProgramAlreadyRunning:
      return 0;  // one console per user: the running one stays as it is
    case zn::kProgramFailed:
      std::fprintf(stderr, "zn: %s\n", error.c_str());
      std::fflush(stderr);
      if (!options.headless) zn::ShowStartupError(error);
      // As every other way out: SDL's display connection is left to the end of the process.
      zn::EndProgram(1);
    case zn::kProgramStarted:
      break;
  }
  int code = 0;
  if (options.headless || !zn::RunWindowThread(code)) {
    if (!options.headless) {
      std::fprintf(stderr, "zn: no display (%s); running without windows\n",
                   zn::NoDisplayReason().c_str());
    }
    code = zn::RunHeadless();
  }
  zn::EndProgram(code);
}
