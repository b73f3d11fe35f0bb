/*
 * Writes to standard output and keeps the first failure's errno in gError, which stops later
 * writes and gives ReportFailure its reason.
 */
#include "app/commands/StdoutLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace StdoutLines {
namespace {
int gError = 0;  // errno of the first failure, 0 while the stream is sound
}  // namespace

bool Write(std::string_view text) {
  if (gError) return false;
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
                  !std::ferror(stdout);
  // EIO stands in when errno stayed 0, since a zero gError would mean no failure.
  if (!ok) gError = errno ? errno : EIO;
  return ok;
}

void ReportFailure(std::string_view what) {
  std::fprintf(stderr, "inkfist: cannot write %.*s to standard output: %s\n", int(what.size()), what.data(),
               std::strerror(gError ? gError : EIO));
}
}  // namespace StdoutLines
