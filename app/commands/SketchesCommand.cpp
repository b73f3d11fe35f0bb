#include <cstdio>

#include "app/commands/Commands.h"

int RunSketchesCommand(const std::vector<std::string>&) {
  std::fprintf(stderr, "inkfist: sketches: not built yet\n");
  return 1;
}
