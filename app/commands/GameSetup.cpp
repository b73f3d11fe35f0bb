#include "app/commands/GameSetup.h"

#include <cstdio>


std::unique_ptr<Engine> MakeEngine(const Options& o, bool headless) {
  EngineConfig c;
  c.platform.dataDir = o.dataDir;
  c.platform.assetsDir = o.assetsDir;
  c.platform.editor = o.editor;
  c.platform.seed = o.seed;
  c.headless = headless;
  auto engine = std::make_unique<Engine>(c);
  engine->InstallSystems();
  return engine;
}

bool LoadFirstScene(Engine& engine, const Options& o) {
  int index = 0;
  if (!o.scene.empty()) {
    index = Scene::IndexOf(o.scene);
    if (index < 0) {
      std::fprintf(stderr, "inkfist: no scene named %s (try --help)\n", o.scene.c_str());
      return false;
    }
  }
  engine.scene.LoadNow(index);
  return true;
}
