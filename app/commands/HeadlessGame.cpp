// Headless runs: no window and no graphics, a fixed frame time. Without
// --bot the scene simply runs for a number of frames; with --bot a bot
// plays level after level and standard output gets one line per level and
// a summary, nothing else (benchmarks and soak runs read it).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/commands/Bot.h"
#include "app/commands/Commands.h"
#include "app/commands/GameSetup.h"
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

int RunBot(Options o) {
  std::optional<TempDataDir> temp;
  if (o.dataDir.empty()) {
    temp.emplace();
    if (temp->Path().empty()) {
      std::fprintf(stderr, "inkfist: cannot make a temporary data folder for the bot; give one with --data-dir\n");
      return 1;
    }
    o.dataDir = temp->Path();
  }
  auto engine = MakeEngine(o, /*headless=*/true);
  if (!engine) return 1;
  Log::SetEcho(false);  // standard output carries the bot's lines only
  if (!LoadFirstScene(*engine, o)) return 1;
  const int sceneIndex = engine->scene.ActiveBuildIndex();

  Bot::Settings settings;
  settings.levelSeconds = o.levelSeconds;
  Bot bot(*engine, o.seed, settings);
  const float dt = float(o.dt);

  int wins = 0, losses = 0, timeouts = 0;
  long long kills = 0, money = 0;
  for (int done = 0; done < o.levels;) {
    bot.BeforeFrame();
    engine->RunFrame(dt);
    if (auto r = bot.AfterFrame()) {
      ++done;
      std::printf("level %d: %s kills %d rank %d money %d seconds %.2f\n", r->level, Bot::Name(r->outcome), r->kills,
                  r->rank, r->money, r->seconds);
      std::fflush(stdout);
      kills += r->kills;
      money += r->money;
      switch (r->outcome) {
        case Bot::Outcome::Win:
          ++wins;
          break;
        case Bot::Outcome::Lose:
          ++losses;
          break;
        case Bot::Outcome::Timeout:
          ++timeouts;
          // Nothing on screen ends a level that is still running: start it
          // over as a restart would.
          if (done < o.levels) engine->scene.Load(sceneIndex);
          break;
      }
    } else if (bot.SecondsWithoutLevel() > kNoLevelSeconds) {
      Log::SetEcho(true);
      std::fprintf(stderr, "inkfist: the bot found no level to play in this scene (it needs a match controller)\n");
      return 1;
    }
  }
  std::printf("summary: levels %d wins %d losses %d timeouts %d kills %lld money %lld\n", o.levels, wins, losses,
              timeouts, kills, money);
  std::fflush(stdout);
  Log::SetEcho(true);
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
