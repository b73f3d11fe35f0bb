#include <gtest/gtest.h>

#include <string>

#include "app/commands/Options.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"

namespace {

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
  ProgramResult help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: inkfist"), std::string::npos);
  ProgramResult version = RunProgram("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("inkfist ", 0), 0u);
  ProgramResult bad = RunProgram("--no-such-option");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out.rfind("inkfist: unknown option: --no-such-option\n", 0), 0u);
  EXPECT_NE(bad.out.find("usage:"), std::string::npos);
}

TEST(CommandLine, HeadlessRunExitsCleanly) {
  std::string dir = MakeTempDir("cli");
  ProgramResult r = RunProgram("--headless --frames 30 --seed 3 --data-dir " + dir);
  EXPECT_EQ(r.status, 0) << r.out;
  ProgramResult unknownScene = RunProgram("--headless --frames 1 --scene nowhere --data-dir " + dir);
  EXPECT_EQ(unknownScene.status, 1);
}

}  // namespace
