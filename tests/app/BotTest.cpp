#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/Bot.h"
#include "app/commands/BotShapes.h"
#include "app/commands/Options.h"
#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/ui/UIRect.h"
#include "core/platform/Log.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"
#include "scenes/SceneKit.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

// The bot's report is read from standard output alone.
ProgramResult RunBot(const std::string& args, const std::string& env = {}) {
  return RunProgram(args, StdErr::Drop, env);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  std::string path = MakeTempDir("bot");
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(BotRun, PlaysLevelsReportsEachAndKeepsProgressAndEvents) {
  TempDir data;
  ProgramResult r = RunBot("--headless --bot --levels 3 --seed 4 --data-dir " + data.path);
  ASSERT_EQ(r.status, 0) << r.out;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << "one line per level and a summary, nothing else:\n" << r.out;

  const std::regex level(R"(level (\d+): (win|lose|timeout) kills (\d+) rank (\d+) money (\d+) seconds (\d+\.\d\d))");
  int shown = 1, wins = 0, losses = 0, timeouts = 0, kills = 0, money = 0;
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[size_t(i)], m, level)) << lines[size_t(i)];
    // The level shown moves on once per win, never otherwise.
    EXPECT_EQ(std::stoi(m[1]), shown) << lines[size_t(i)];
    std::string outcome = m[2];
    wins += outcome == "win";
    losses += outcome == "lose";
    timeouts += outcome == "timeout";
    // The rank the end panel showed: the fallen player's last one, not the
    // 0 of a ranking made after the fall.
    if (outcome != "timeout") {
      EXPECT_GE(std::stoi(m[4]), 1) << lines[size_t(i)];
    }
    if (outcome == "win") {
      EXPECT_EQ(m[4], "1") << "the winner is the last one standing";
      ++shown;
    }
    kills += std::stoi(m[3]);
    money += std::stoi(m[5]);
    double seconds = std::stod(m[6]);
    EXPECT_GT(seconds, 1.0);
    EXPECT_LE(seconds, 300.0);
  }
  EXPECT_EQ(lines[3], "summary: levels 3 wins " + std::to_string(wins) + " losses " + std::to_string(losses) +
                          " timeouts " + std::to_string(timeouts) + " kills " + std::to_string(kills) + " money " +
                          std::to_string(money));

  // The level counter is the number of wins, kept in the given folder;
  // with no win nothing has been saved yet (the counter reads as 0).
  const std::string prefs = ReadFile(fs::path(data.path) / "prefs.txt");
  if (wins > 0 || prefs.find("level=") != std::string::npos) {
    EXPECT_NE(prefs.find("level=" + std::to_string(wins) + "\n"), std::string::npos) << prefs;
  }
  // One outbox line per event: a start per level, a completion and an app
  // event per win.
  int starts = 0, completes = 0, achieved = 0;
  for (const std::string& l : Lines(ReadFile(fs::path(data.path) / "analytics-outbox.jsonl"))) {
    ASSERT_TRUE(!l.empty() && l.front() == '{' && l.back() == '}') << l;
    starts += l.find("\"progression:start\"") != std::string::npos;
    completes += l.find("\"progression:complete\"") != std::string::npos;
    achieved += l.find("\"fb_mobile_level_achieved\"") != std::string::npos;
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(completes, wins);
  EXPECT_EQ(achieved, wins);
}

TEST(BotRun, SameSeedSameGameAndTimeoutsRestartTheLevel) {
  TempDir a, b, c;
  const std::string args = "--headless --bot --levels 2 --level-seconds 12 --seed 9 --data-dir ";
  ProgramResult first = RunBot(args + a.path);
  ProgramResult second = RunBot(args + b.path);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(Lines(first.out).size(), 3u) << first.out;

  // Too short a level for anyone to fall: every level is a timeout at the
  // limit, the same level is played again, and the run still ends.
  ProgramResult quick = RunBot("--headless --bot --levels 2 --level-seconds 2 --seed 9 --data-dir " + c.path);
  ASSERT_EQ(quick.status, 0);
  auto lines = Lines(quick.out);
  ASSERT_EQ(lines.size(), 3u) << quick.out;
  EXPECT_EQ(lines[0].rfind("level 1: timeout kills 0 rank ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" seconds 2."), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("level 1: timeout", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "summary: levels 2 wins 0 losses 0 timeouts 2 kills 0 money 0");
}

// A pinned shape plays the same game twice over, and a start level is the
// first level played.
TEST(BotRun, SameShapeAndSeedPlayTheSameFromTheStartLevel) {
  TempDir a, b;
  const std::string args = "--headless --bot --bot-shape hook --levels 2 --level-seconds 40 --seed 5 --start-level 3 --data-dir ";
  ProgramResult first = RunBot(args + a.path);
  ProgramResult second = RunBot(args + b.path);
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out.rfind("level 3: ", 0), 0u) << first.out;
}

TEST(BotShapes, EveryNameResolvesAndAnUnknownOneListsThem) {
  for (const char* name : {"zigzag", "bar", "hook", "library", "arc", "none", "down", "stub", "flick"}) {
    const BotShape* shape = BotShapes::Find(name);
    ASSERT_NE(shape, nullptr) << name;
    auto parsed = ParseOptions({"--bot", "--bot-shape", name});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->botShape, name);
    if (shape->kind != BotShape::Kind::Stroke) continue;
    // Measured in panel steps: no jump between two points is longer than
    // a step (a corner may cut one shorter).
    ASSERT_GE(shape->points.size(), 5u) << name;
    for (size_t i = 1; i < shape->points.size(); ++i) {
      const float d = glm::length(shape->points[i] - shape->points[i - 1]);
      EXPECT_GT(d, 0.3f) << name << " " << i;
      EXPECT_LT(d, 1.2f) << name << " " << i;
    }
  }
  auto unknown = ParseOptions({"--bot", "--bot-shape", "spiral"});
  EXPECT_FALSE(unknown.options);
  EXPECT_NE(unknown.error.find("spiral"), std::string::npos) << unknown.error;
  EXPECT_NE(unknown.error.find(BotShapes::Names()), std::string::npos) << unknown.error;
  EXPECT_FALSE(ParseOptions({"--bot", "--bot-shape"}).options);
  EXPECT_FALSE(ParseOptions({"--start-level", "0"}).options);
}

TEST(BotRun, WithoutDataDirLeavesThePlayersFolderAlone) {
  TempDir home, tmp;
  std::string env = "XDG_DATA_HOME=" + home.path + " TMPDIR=" + tmp.path;
  ProgramResult r = RunBot("--headless --bot --levels 1 --level-seconds 3 --seed 2", env);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
  EXPECT_TRUE(fs::is_empty(home.path)) << "the player's data folder was written";
  EXPECT_TRUE(fs::is_empty(tmp.path)) << "the bot's temporary folder was left behind";
}

// The program with standard output to `out` and standard error to the file `err`.
ProgramResult RunBotSplit(const std::string& args, const std::string& err, const std::string& out = {}) {
  return RunShell("{ " + ShellQuote(ProgramPath()) + " " + args + (out.empty() ? "" : " >" + out) + " 2>" +
                      ShellQuote(err) + "; }",
                  StdErr::Drop);
}

TEST(BotRun, WarningsReachStandardErrorWhileStandardOutputKeepsTheLevelLines) {
  TempDir data;
  std::ofstream(fs::path(data.path) / "prefs.txt") << "inkfist-prefs 1\nlevel=oops\n";
  const std::string err = data.path + "/stderr.txt";
  ProgramResult r = RunBotSplit("--headless --bot --levels 1 --level-seconds 2 --seed 2 --data-dir " + data.path, err);
  EXPECT_EQ(r.status, 0);
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0].rfind("level 1: timeout", 0), 0u) << lines[0];
  const std::string warnings = ReadFile(err);
  EXPECT_NE(warnings.find("warning: Preferences file"), std::string::npos) << warnings;
  for (const std::string& l : Lines(warnings)) EXPECT_EQ(l.rfind("warning: ", 0), 0u) << "info chatter: " << l;
}

TEST(BotRun, StandardOutputThatFailsEndsTheRunWithStatus1) {
  TempDir data;
  const std::string err = data.path + "/stderr.txt";
  ProgramResult r = RunBotSplit("--headless --bot --levels 2 --level-seconds 2 --seed 2 --data-dir " + data.path, err,
                                "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(ReadFile(err).find("cannot write the bot's level lines to standard output"), std::string::npos)
      << ReadFile(err);
}

TEST(BotRun, SigtermStillRemovesTheTemporaryFolder) {
  TempDir tmp;
  // Waits (at most a minute) for the bot's folder to appear, then asks the
  // run to stop: the program must leave by itself, tidied up. A watchdog
  // kills it outright if it does not within a minute.
  const std::string script = "TMPDIR=" + ShellQuote(tmp.path) + " " + ShellQuote(ProgramPath()) +
                             " --headless --bot --levels 1000 --seed 3 >/dev/null 2>&1 & pid=$!; "
                             "i=0; while [ -z \"$(ls -A " + ShellQuote(tmp.path) +
                             ")\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
                             "kill -TERM $pid; (sleep 60; kill -KILL $pid) >/dev/null 2>&1 & dog=$!; "
                             "wait $pid; status=$?; kill $dog; echo $status";
  ProgramResult r = RunShell(script);
  EXPECT_EQ(r.out, "143\n") << "128 + SIGTERM";
  EXPECT_TRUE(fs::is_empty(tmp.path)) << "the bot's temporary folder was left behind";
}

// The arena level with a library of one sketch, by default a straight
// stroke of 21 points, so every sketch the bot draws through the panel can
// be checked.
class BotPlayTest : public EngineTest {
 protected:
  virtual std::vector<Vec2> LibrarySketch() const {
    std::vector<Vec2> line;
    for (int i = 0; i <= 20; ++i) line.emplace_back(float(i), 0);
    return line;
  }
  void SetUp() override {
    FloatJagged3 library;
    library.AddOuter();
    for (Vec2 p : LibrarySketch()) {
      const float point[2] = {p.x, p.y};
      library.AddInner(point);
    }
    auto bytes = NrbfWriter::Write(library);
    std::ofstream(fs::path(assets.path) / "lastDrawn.bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    config.platform.assetsDir = assets.path;
    EngineTest::SetUp();
  }
  TempDir assets;
};

TEST_F(BotPlayTest, DrawsLibraryStrokesThroughThePanelAndRestarts) {
  scene().LoadNow(0);
  std::vector<std::vector<Vec2>> sketches;
  Subscription sub = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2> s) { sketches.push_back(std::move(s)); });
  Bot::Settings settings;
  settings.levelSeconds = 120;
  Bot bot(*engine, 4, settings);

  std::optional<Bot::LevelReport> report;
  Ref<UiManager> firstLevel;
  for (int frame = 0; frame < 60 * 130 && !report; ++frame) {
    bot.BeforeFrame();
    engine->RunFrame(1.0f / 60);
    report = bot.AfterFrame();
    if (!firstLevel) firstLevel = UiManager::singleton.In(scene());
  }
  ASSERT_TRUE(report);
  EXPECT_EQ(report->level, 1);
  EXPECT_GT(report->seconds, 2.0);
  ASSERT_GE(sketches.size(), 2u) << "the bot draws again during a level";
  // Every stroke finishes, but one the level's end cuts short.
  EXPECT_GE(int(sketches.size()), bot.Strokes() - 1);
  EXPECT_LE(int(sketches.size()), bot.Strokes());
  for (const auto& s : sketches) {
    // 20 library units at 0.8 to 1.25 times their size, a point every two:
    // the whole stroke made it onto the panel, none of it cut off at an
    // edge or left behind by a finger faster than the panel.
    EXPECT_GE(s.size(), 8u);
    EXPECT_LE(s.size(), 14u);
    for (size_t i = 1; i < s.size(); ++i) {
      EXPECT_NEAR(glm::length(s[i] - s[i - 1]), SceneKit::kArenaStrokeStep, 1e-3f);
      EXPECT_NEAR(s[i].y, s[0].y, 1e-3f) << "a straight stroke stays straight";
    }
  }

  // The restart tap starts the level over, and the bot presses play again.
  bool replaying = false;
  for (int frame = 0; frame < 60 * 6 && !replaying; ++frame) {
    bot.BeforeFrame();
    engine->RunFrame(1.0f / 60);
    EXPECT_FALSE(bot.AfterFrame());
    UiManager* ui = UiManager::singleton.In(scene()).Get();
    replaying = !firstLevel && ui && ui->playButton && !ui->playButton->ActiveSelf();
  }
  EXPECT_TRUE(replaying);
}

// Pinned to a shape, the bot draws that shape and nothing from the
// library; a flick outruns the panel, which keeps one point a frame; and
// the never-drawing bot leaves the panel alone.
TEST_F(BotPlayTest, DrawsItsPinnedShapeThroughThePanel) {
  const struct {
    const char* shape;
    size_t minPoints, maxPoints;  // per sketch; 0 and 0: no sketch at all
  } cases[] = {
      {"bar", 14, 14},    // 45 units: longer than the panel keeps
      {"flick", 8, 12},   // 60 units crossed at 6 a frame: one point a frame
      {"none", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    scene().LoadNow(0);
    std::vector<std::vector<Vec2>> sketches;
    Subscription sub =
        UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2> s) { sketches.push_back(std::move(s)); });
    Bot::Settings settings;
    settings.shape = BotShapes::Find(c.shape);
    Bot bot(*engine, 3, settings);
    for (int frame = 0; frame < 60 * 12; ++frame) {
      bot.BeforeFrame();
      engine->RunFrame(1.0f / 60);
      if (bot.AfterFrame()) break;
    }
    if (c.maxPoints == 0) {
      EXPECT_EQ(bot.Strokes(), 0);
      EXPECT_TRUE(sketches.empty());
      continue;
    }
    ASSERT_GE(sketches.size(), 1u);
    for (const auto& s : sketches) {
      EXPECT_GE(s.size(), c.minPoints);
      EXPECT_LE(s.size(), c.maxPoints);
      for (const Vec2& p : s) EXPECT_NEAR(p.y, s[0].y, 1e-3f) << "straight";
    }
  }
}

TEST_F(BotPlayTest, DrawsAgainSoonAfterAnArmBreaks) {
  scene().LoadNow(0);
  int finished = 0;
  Subscription sub = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2>) { ++finished; });
  Bot bot(*engine, 8);
  auto frame = [&] {
    bot.BeforeFrame();
    engine->RunFrame(1.0f / 60);
    EXPECT_FALSE(bot.AfterFrame());
  };
  for (int i = 0; i < 60 * 10 && finished == 0; ++i) frame();
  ASSERT_EQ(finished, 1);
  for (int i = 0; i < 18; ++i) frame();  // the new arms are built
  const int strokes = bot.Strokes();
  ASSERT_EQ(finished, 1) << "the next stroke is seconds away";

  // A hit cuts the player's arm: the bot draws within its reaction time,
  // well before its usual pause between strokes is over.
  PlayerCharacter* player = UiManager::singleton.In(scene())->player.Get();
  ASSERT_NE(player, nullptr);
  player->BreakArmOn(Vec2(5, 0), player->arm1.Get());
  ASSERT_TRUE(player->BreakLocked());
  double waited = 0;
  while (bot.Strokes() == strokes && waited < 3) {
    frame();
    waited += 1.0 / 60;
  }
  EXPECT_EQ(bot.Strokes(), strokes + 1);
  EXPECT_LE(waited, Bot::Settings().reactionMax + 0.1);
}

TEST_F(BotPlayTest, AWinAtTheLargestLevelIsStillAWin) {
  engine->platform.prefs.SetInt("level", std::numeric_limits<int>::max());
  scene().LoadNow(0);
  // Nobody left to fight: the first rank check is a win.
  for (AiCharacter* ai : scene().FindAll<AiCharacter>()) scene().Destroy(ai->Node());
  Log::Capture log;
  Bot bot(*engine, 5);
  std::optional<Bot::LevelReport> report;
  for (int frame = 0; frame < 60 * 20 && !report; ++frame) {
    bot.BeforeFrame();
    engine->RunFrame(1.0f / 60);
    report = bot.AfterFrame();
  }
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, Bot::Outcome::Win);
  EXPECT_EQ(report->level, 2147483648LL) << "as the level label shows it";
  EXPECT_EQ(Bot::Line(*report).rfind("level 2147483648: win ", 0), 0u) << Bot::Line(*report);
  EXPECT_EQ(UiManager::Level(engine->platform), std::numeric_limits<int>::max()) << "the counter stays at its largest value";
  EXPECT_TRUE(log.Contains("largest value"));
}

// One library sketch that spans the whole float range: its spread does
// not fit in a float.
class BotHugeSketchTest : public BotPlayTest {
 protected:
  std::vector<Vec2> LibrarySketch() const override {
    const float big = 3.0e38f;
    return {{-big, 0}, {-big / 2, big}, {0, -big}, {big / 2, big}, {big, 0}, {big, 1}};
  }
};

TEST_F(BotHugeSketchTest, StillDrawsAWholeStrokeOnThePanel) {
  scene().LoadNow(0);
  std::vector<std::vector<Vec2>> sketches;
  Subscription sub = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2> s) { sketches.push_back(std::move(s)); });
  Bot bot(*engine, 4);
  for (int frame = 0; frame < 60 * 20 && sketches.empty(); ++frame) {
    bot.BeforeFrame();
    engine->RunFrame(1.0f / 60);
    bot.AfterFrame();
  }
  ASSERT_EQ(sketches.size(), 1u) << "no stroke reached the panel";
  EXPECT_GE(sketches[0].size(), 10u) << "the stroke spans the panel";
  for (Vec2 p : sketches[0]) EXPECT_TRUE(math::IsFinite(p));
}

}  // namespace
