/*
 * Turns the command line into one run of the program and returns its exit code. Help and version
 * are answered before a command is looked at, and without a command the game itself starts.
 */
#include "app/commands/App.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/Commands.h"
#include "app/commands/Options.h"
#include "app/commands/StdoutLines.h"
#include "core/platform/Platform.h"

int RunInkfist(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult r = ParseOptions(args);
  if (!r.options) {
    std::fprintf(stderr, "inkfist: %s\n%s", r.error.c_str(), Usage());
    // Exit code 2 marks a command line that did not parse; 1 marks output that could not be
    // written.
    return 2;
  }
  const Options& o = *r.options;
  if (o.help) {
    if (StdoutLines::Write(Usage())) return 0;
    StdoutLines::ReportFailure("the help");
    return 1;
  }
  if (o.version) {
    if (StdoutLines::Write(std::string("inkfist ") + Platform::Version() + "\n")) return 0;
    StdoutLines::ReportFailure("the version");
    return 1;
  }
  if (!o.command.empty()) {
    if (o.command[0] == "sketches") return RunSketchesCommand(o.command);
    if (o.command[0] == "collect") return RunCollectCommand(o.command);
    if (o.command[0] == "report") return RunReportCommand(o.command);
    if (o.command[0] == "loadgen") return RunLoadgenCommand(o.command);
    // Any other command word ends up here, so a new command needs its own test above this line.
    return RunSliceCommand(o.command);
  }
  if (o.headless) return RunHeadless(o);
  return RunWindowed(o);
}
