/*
 * Builds shell command lines, runs them through popen and turns the outcome into text and an exit
 * code. RunProgram quotes the game's path and leaves the rest to RunShell.
 */
#include "support/RunProgram.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string ProgramPath() {
  if (const char* bin = std::getenv("INKFIST_TEST_BIN")) return bin;
  // For example, /b/tests/t gives /b/inkfist.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "inkfist").string();
}

std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramResult RunShell(const std::string& command, StdErr err) {
  const std::string cmd = command + (err == StdErr::Fold ? " 2>&1" : " 2>/dev/null");
  ProgramResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  // A program killed by a signal has no exit code and reports -1.
  r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

ProgramResult RunProgram(const std::string& args, StdErr err, const std::string& env) {
  return RunShell((env.empty() ? "" : env + " ") + ShellQuote(ProgramPath()) + " " + args, err);
}
