// The browser build has no collector or dashboard: they serve and read
// databases on a desk or a server.
#ifdef __EMSCRIPTEN__

#include <cstdio>

#include "app/commands/Commands.h"

namespace {
int NotHere(const char* what) {
  std::fprintf(stderr, "inkfist: %s is not part of the browser build\n", what);
  return 2;
}
}  // namespace

int RunCollectCommand(const std::vector<std::string>&) { return NotHere("collect"); }
int RunReportCommand(const std::vector<std::string>&) { return NotHere("report"); }

#endif
