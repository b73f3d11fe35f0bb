/*
 * Turns the command-line options into an engine ready to run. GameSeed settles the seed first,
 * since it goes into the configuration the engine is built from. LoadFirstScene is a separate step
 * the caller takes on the finished engine, and it can fail.
 */
#include "app/commands/GameSetup.h"

#include <cstdio>
#include <string>

#include "analytics/AnalyticsService.h"
#include "audio/AudioSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Random.h"
#include "match/UiManager.h"

uint64_t GameSeed(const Options& o, bool headless) {
  if (o.seedGiven || headless || o.bot || !o.screenshot.empty()) return o.seed;
  return Random::ClockSeed();
}

std::unique_ptr<Engine> MakeEngine(const Options& o, bool headless) {
  EngineConfig c;
  c.platform.dataDir = o.dataDir;
  c.platform.assetsDir = o.assetsDir;
  c.platform.editor = o.editor;
  c.platform.seed = GameSeed(o, headless);
  if (c.platform.seed != o.seed) {
    const std::string seed = std::to_string(c.platform.seed);
    Log::Info("Random seed " + seed + " from the clock (--seed " + seed + " brings the same fighters again)");
  }
  c.headless = headless;
  auto engine = std::make_unique<Engine>(c);
  engine->InstallSystems();
  // The option counts levels from 1 and SetLevel from 0: 3 is passed on as 2, and 0 leaves the
  // level alone.
  if (o.startLevel > 0) UiManager::SetLevel(engine->platform, o.startLevel - 1);
  if (o.mute)
    if (AudioSystem* audio = AudioSystem::Of(*engine)) audio->SetMuted(true);
  AnalyticsService::Of(*engine).StartUploads(o.analyticsUrl);
  return engine;
}

bool LoadFirstScene(Engine& engine, const Options& o) {
  int index = 0;
  if (!o.scene.empty()) {
    index = Scene::IndexOf(o.scene);
    // A negative index means no scene has that name.
    if (index < 0) {
      std::fprintf(stderr, "inkfist: no scene named %s (try --help)\n", o.scene.c_str());
      return false;
    }
  }
  engine.scene.LoadNow(index);
  return true;
}
