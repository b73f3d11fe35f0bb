/*
 * Gives each engine test its own data folder and an engine configured to use it.
 */
#include "support/TestEngine.h"

#include <filesystem>
#include <random>

std::string MakeTempDir(const std::string& tag) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("inkfist-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(p);
  return p.string();
}

void EngineTest::SetUp() {
  dataDir = MakeTempDir("test");
  config.platform.dataDir = dataDir;
  config.platform.volatilePreferences = true;
  config.platform.seed = 7;
  // The config must be complete before the engine is built from it.
  engine = std::make_unique<Engine>(config);
  engine->InstallSystems();
}

void EngineTest::TearDown() {
  engine.reset();
  std::error_code ec;
  // With an error code, a failed removal does not throw.
  std::filesystem::remove_all(dataDir, ec);
}
