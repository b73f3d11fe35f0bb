#include "app/commands/App.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "core/platform/Platform.h"

int RunInkfist(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult r = ParseOptions(args);
  if (!r.options) {
    std::fprintf(stderr, "inkfist: %s\n%s", r.error.c_str(), Usage());
    return 2;
  }
  const Options& o = *r.options;
  if (o.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("inkfist %s\n", Platform::Version());
    return 0;
  }
  if (!o.command.empty()) {
    if (o.command[0] == "sketches") return RunSketchesCommand(o.command);
    return RunSliceCommand(o.command);
  }
  if (o.headless) return RunHeadless(o);
  return RunWindowed(o);
}
