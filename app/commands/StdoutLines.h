#pragma once
// What the program's runs print on standard output (the bot's level lines,
// --help, --version). Each write is flushed at once, so a reader sees a
// line as soon as it is made. A stream that fails (a full disk, /dev/full)
// stays failed: the caller says so with ReportFailure and exits 1 instead
// of pretending its report went out.

#include <string_view>

namespace StdoutLines {
// Writes `text` and flushes. False when standard output has failed, now or
// at an earlier write.
bool Write(std::string_view text);
// One line on standard error naming the failure ("inkfist: cannot write
// <what> to standard output: <reason>").
void ReportFailure(std::string_view what);
}  // namespace StdoutLines
