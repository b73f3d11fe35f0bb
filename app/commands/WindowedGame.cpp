#include <cstdio>

#include "app/commands/Commands.h"

int RunWindowed(const Options&) {
  std::fprintf(stderr, "inkfist: the window is not built yet; run with --headless\n");
  return 1;
}
