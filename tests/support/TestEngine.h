#pragma once
// A fresh engine per test: headless, seeded, preferences in memory, a
// private data folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/engine/Engine.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs frames of 1/60 s.
  void Frames(int n, float dt = 1.0f / 60.0f) { engine->Run(n, dt); }
  void SimulateFor(double seconds, float dt = 1.0f / 60.0f) { engine->RunFor(seconds, dt); }

  Scene& scene() { return engine->scene; }
  Input& input() { return engine->input; }

  // Made for this test, removed after it.
  std::string dataDir;
  std::unique_ptr<Engine> engine;
  EngineConfig config;
};

// A unique empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& tag);
