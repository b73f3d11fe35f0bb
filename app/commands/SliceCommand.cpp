#include <cstdio>

#include "app/commands/Commands.h"

int RunSliceCommand(const std::vector<std::string>&) {
  std::fprintf(stderr, "inkfist: slice: not built yet\n");
  return 1;
}
