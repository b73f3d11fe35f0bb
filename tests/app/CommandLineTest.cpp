/*
 * Checks how command line words become options, how options become an engine and a seed, and what
 * the built program prints and returns. The parser, MakeEngine and GameSeed are called directly,
 * so a failure points at one function. Help, version, refusal and scene runs start the real
 * program, since exit status and output streams exist only there. Status 2 stands for refused
 * options, status 1 for a run that failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/GameSetup.h"
#include "app/commands/Options.h"
#include "audio/AudioSystem.h"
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
  // Each entry must leave options empty. The screenshot pair comes in both orders, so the conflict
  // has to be found whichever word is read first.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--dt", "nan"}, {"--dt", "0"},
           {"--size", "10x10"}, {"--levels", "0"}, {"--wat"}, {"stray"},
           // Frame times too small for game time to move on, or huge.
           {"--dt", "1e-300"}, {"--dt", "1e-45"}, {"--dt", "0.00009"}, {"--dt", "-0.01"}, {"--dt", "1.5"},
           {"--dt", "inf"}, {"--fps", "-1"}, {"--fps", "1001"}, {"--fps", "60.5"}, {"--fps"},
           // A headless run has no frame to write.
           {"--headless", "--screenshot", "shot.png"}, {"--screenshot", "shot.png", "--headless"}}) {
    EXPECT_FALSE(ParseOptions(bad).options) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
  }
  // The ends of the accepted range: 0.0001 passes while 0.00009 above is refused, and 1 passes
  // while 1.5 is refused.
  for (const char* dt : {"0.0001", "1", "0.5"}) EXPECT_TRUE(ParseOptions({"--dt", dt}).options) << dt;
  EXPECT_EQ(ParseOptions({}).options->fps, 60);
  EXPECT_EQ(ParseOptions({"--fps", "0"}).options->fps, 0);
  EXPECT_EQ(ParseOptions({"--fps", "120"}).options->fps, 120);
  // Words of a tool command are kept whole, its name included, hence 3; the lone word "stray"
  // above is refused.
  auto tool = ParseOptions({"sketches", "dump", "x"});
  ASSERT_TRUE(tool.options);
  EXPECT_EQ(tool.options->command.size(), 3u);
}

// --mute silences this run only: the stored choice is left as it was.
TEST(CommandLine, MuteStartsSilentAndStoresNothing) {
  const std::string dir = MakeTempDir("mute");
  Options o = *ParseOptions({"--mute", "--data-dir", dir}).options;
  ASSERT_TRUE(o.mute);
  auto engine = MakeEngine(o, /*headless=*/false);
  AudioSystem* audio = AudioSystem::Of(*engine);
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->Muted());
  // Asks whether the key exists, not for its value, because a stored "not muted" would also be a
  // write.
  EXPECT_FALSE(engine->platform.prefs.HasKey(AudioSystem::kMutedKey));
  engine.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(CommandLine, OnlyAWindowedGameWithoutSeedSeedsFromTheClock) {
  struct Case {
    std::vector<std::string> args;
    bool headless;
    bool fixed;  // the seed of the options, every time
  } cases[] = {
      {{}, false, false},
      {{"--seed", "9"}, false, true},
      {{"--bot"}, false, true},
      {{"--screenshot", "a.png"}, false, true},
      {{"--headless"}, true, true},
      {{"--headless", "--bot"}, true, true},
  };
  for (const Case& c : cases) {
    Options o = *ParseOptions(c.args).options;
    // Drawn twice from the same options: a fixed seed has to repeat, a clock seed has to differ
    // even between two calls in a row.
    const uint64_t a = GameSeed(o, c.headless), b = GameSeed(o, c.headless);
    if (c.fixed) {
      EXPECT_EQ(a, o.seed) << testing::PrintToString(c.args);
      EXPECT_EQ(b, o.seed);
    } else {
      EXPECT_NE(a, b) << "two launches bring the same fighters";
      EXPECT_NE(a, o.seed);
    }
  }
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

  // Output nobody can receive is a failure, said on standard error.
  for (const char* args : {"--help", "--version"}) {
    // /dev/full fails each write with "no space left". Only standard output goes there, so the
    // complaint on standard error still reaches full.out.
    ProgramResult full = RunShell("{ " + ShellQuote(ProgramPath()) + " " + args + " >/dev/full; }");
    EXPECT_EQ(full.status, 1) << args;
    EXPECT_NE(full.out.find("cannot write"), std::string::npos) << full.out;
  }
}

TEST(CommandLine, HeadlessRunExitsCleanly) {
  std::string dir = MakeTempDir("cli");
  ProgramResult r = RunProgram("--headless --frames 30 --seed 3 --data-dir " + dir);
  EXPECT_EQ(r.status, 0) << r.out;
  ProgramResult unknownScene = RunProgram("--headless --frames 1 --scene nowhere --data-dir " + dir);
  // The scene name is looked up when the run starts, so an unknown one ends with 1 and not with
  // the 2 of a refused option.
  EXPECT_EQ(unknownScene.status, 1);
}

}  // namespace
