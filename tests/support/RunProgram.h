#pragma once
// Runs the built game (or any command line) through the shell and
// collects what it prints, for tests of the program as a whole.

#include <string>

struct ProgramResult {
  int status = -1;  // the exit code; -1 when it could not start or did not exit normally
  std::string out;
};

// What becomes of the program's standard error.
enum class StdErr { Fold, Drop };

// The built game: $INKFIST_TEST_BIN (set by ctest), else the program one
// folder above the running test program.
std::string ProgramPath();

// `text` as one shell word.
std::string ShellQuote(const std::string& text);

// Runs `command` through the shell and waits for it; `out` holds its
// standard output, with standard error folded in or dropped.
ProgramResult RunShell(const std::string& command, StdErr err = StdErr::Fold);

// Runs the game with `args` (shell words, quoted by the caller); `env`
// (shell words such as "A=1 env -u B") goes in front of the program.
ProgramResult RunProgram(const std::string& args, StdErr err = StdErr::Fold, const std::string& env = {});
