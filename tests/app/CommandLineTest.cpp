#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/commands/Options.h"
#include "support/TestEngine.h"

namespace {

struct Result {
  int status;
  std::string out;
};

// Runs the built program with `args`, standard error folded into the output.
Result RunProgram(const std::string& args) {
  const char* bin = std::getenv("INKFIST_TEST_BIN");
  // Without ctest's variable: the program sits one folder above the tests.
  std::string path = bin ? bin : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "inkfist";
  std::string cmd = path + " " + args + " 2>&1";
  Result r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CommandLine, ParsesTheOptionsAndRefusesStrangeOnes) {
  auto ok = ParseOptions({"--headless", "--frames", "30", "--seed", "9", "--dt", "0.02", "--scene", "duel"});
  ASSERT_TRUE(ok.options);
  EXPECT_TRUE(ok.options->headless);
  EXPECT_EQ(ok.options->frames, 30);
  EXPECT_EQ(ok.options->seed, 9u);
  EXPECT_EQ(ok.options->scene, "duel");
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--dt", "nan"}, {"--dt", "0"},
           {"--size", "10x10"}, {"--levels", "0"}, {"--wat"}, {"stray"}}) {
    EXPECT_FALSE(ParseOptions(bad).options) << bad[0];
  }
  auto tool = ParseOptions({"sketches", "dump", "x"});
  ASSERT_TRUE(tool.options);
  EXPECT_EQ(tool.options->command.size(), 3u);
}

TEST(CommandLine, ProgramAnswersHelpVersionAndBadOptions) {
  Result help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: inkfist"), std::string::npos);
  Result version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("inkfist ", 0), 0u);
  Result bad = RunProgram("--no-such-option");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out.rfind("inkfist: unknown option: --no-such-option\n", 0), 0u);
  EXPECT_NE(bad.out.find("usage:"), std::string::npos);
}

TEST(CommandLine, HeadlessRunExitsCleanly) {
  std::string dir = MakeTempDir("cli");
  Result r = RunProgram("--headless --frames 30 --seed 3 --data-dir " + dir);
  EXPECT_EQ(r.status, 0) << r.out;
  Result unknownScene = RunProgram("--headless --frames 1 --scene nowhere --data-dir " + dir);
  EXPECT_EQ(unknownScene.status, 1);
}

}  // namespace
