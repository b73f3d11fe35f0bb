#pragma once
// The program: parses the command line and runs the game, headless or in
// a window, or one of the command-line tools.

int RunInkfist(int argc, char** argv);
