#pragma once
// Entry points of the program's modes. Each returns the exit status.

#include <string>
#include <vector>

#include "app/commands/Options.h"

int RunHeadless(const Options& o);
int RunWindowed(const Options& o);
// args[0] == "sketches"
int RunSketchesCommand(const std::vector<std::string>& args);
// args[0] == "slice"
int RunSliceCommand(const std::vector<std::string>& args);
// args[0] == "collect": the analytics collector (not in the browser build)
int RunCollectCommand(const std::vector<std::string>& args);
// args[0] == "report": the dashboard page of a collector's database
int RunReportCommand(const std::vector<std::string>& args);
// args[0] == "loadgen"
int RunLoadgenCommand(const std::vector<std::string>& args);
