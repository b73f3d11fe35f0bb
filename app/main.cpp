/*
 * Hands the command line to RunInkfist and returns its exit code.
 */
#include "app/commands/App.h"

int main(int argc, char** argv) { return RunInkfist(argc, argv); }
