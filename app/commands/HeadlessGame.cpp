// Headless runs: no window and no graphics, a fixed frame time. Without
// --bot the scene simply runs for a number of frames; with --bot a bot
// plays level after level and standard output gets one line per level and
// a summary, nothing else (benchmarks and soak runs read it). Warnings go
// to standard error. The bot run exits 1 when standard output fails, and
// 128 + the signal after SIGTERM or SIGINT, its temporary folder removed
// either way.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <signal.h>
#include <unistd.h>

#include "app/commands/Bot.h"
#include "app/commands/BotShapes.h"
#include "app/commands/Commands.h"
#include "app/commands/GameSetup.h"
#include "app/commands/StdoutLines.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"

namespace {

// Game seconds the bot may wait for a level to appear before the run is
// given up: a scene without a match controller never gets one.
constexpr double kNoLevelSeconds = 10;

// A fresh folder of our own under the system's temporary folder, so that a
// bot run never touches a player's progress; removed when the run ends.
class TempDataDir {
 public:
  TempDataDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "inkfist-bot-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDataDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDataDir(const TempDataDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

volatile std::sig_atomic_t gStopSignal = 0;

void NoteStopSignal(int signal) { gStopSignal = signal; }

// While it lives, SIGTERM and SIGINT only note that the run should stop;
// the loop checks StopSignal() once per frame and leaves the normal way, so
// the temporary data folder is removed. A signal ignored when the program
// started (SIGINT of a script's background job) stays ignored. The old
// handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    gStopSignal = 0;
    Take(SIGTERM, oldTerm_);
    Take(SIGINT, oldInt_);
  }
  ~StopSignals() {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  // The signal that asked for the stop, 0 while none has.
  static int StopSignal() { return gStopSignal; }

 private:
  static void Take(int signal, struct sigaction& old) {
    struct sigaction a {};
    a.sa_handler = NoteStopSignal;
    sigemptyset(&a.sa_mask);
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(signal, &a, nullptr);
  }
  struct sigaction oldTerm_ {}, oldInt_ {};
};

int RunBot(Options o) {
  // Before the folder exists, so that no signal can leave it behind.
  StopSignals signals;
  std::optional<TempDataDir> temp;
  if (o.dataDir.empty()) {
    temp.emplace();
    if (temp->Path().empty()) {
      std::fprintf(stderr, "inkfist: cannot make a temporary data folder for the bot; give one with --data-dir\n");
      return 1;
    }
    o.dataDir = temp->Path();
  }
  // Standard output carries the bot's lines only; warnings still go to
  // standard error, the info chatter does not.
  Log::SetEcho(true, Log::Level::Warning);
  struct EchoAll {
    ~EchoAll() { Log::SetEcho(true); }
  } echoAll;
  auto engine = MakeEngine(o, /*headless=*/true);
  if (!engine) return 1;
  if (!LoadFirstScene(*engine, o)) return 1;
  const int sceneIndex = engine->scene.ActiveBuildIndex();

  Bot::Settings settings;
  settings.levelSeconds = o.levelSeconds;
  settings.shape = o.botShape.empty() ? nullptr : BotShapes::Find(o.botShape);
  Bot bot(*engine, o.seed, settings);
  const float dt = float(o.dt);

  Bot::Tally tally;
  while (tally.levels < o.levels) {
    if (int signal = StopSignals::StopSignal()) {
      std::fprintf(stderr, "inkfist: the bot run was stopped by signal %d after %d levels\n", signal, tally.levels);
      return 128 + signal;
    }
    bot.BeforeFrame();
    engine->RunFrame(dt);
    if (auto r = bot.AfterFrame()) {
      tally.Add(*r);
      if (!StdoutLines::Write(Bot::Line(*r))) {
        StdoutLines::ReportFailure("the bot's level lines");
        return 1;
      }
      // Nothing on screen ends a level that is still running: start it
      // over as a restart would.
      if (r->outcome == Bot::Outcome::Timeout && tally.levels < o.levels) engine->scene.Load(sceneIndex);
    } else if (bot.SecondsWithoutLevel() > kNoLevelSeconds) {
      std::fprintf(stderr, "inkfist: the bot found no level to play in this scene (it needs a match controller)\n");
      return 1;
    }
  }
  if (!StdoutLines::Write(tally.Line())) {
    StdoutLines::ReportFailure("the bot's summary");
    return 1;
  }
  return 0;
}

}  // namespace

int RunHeadless(const Options& o) {
  if (o.bot) return RunBot(o);
  auto engine = MakeEngine(o, /*headless=*/true);
  if (!engine) return 1;
  if (!LoadFirstScene(*engine, o)) return 1;
  int frames = o.frames >= 0 ? o.frames : 600;
  engine->Run(frames, float(o.dt));
  return 0;
}
