// The effects' own work in a frame of the arena level, beside the whole
// frame with and without them: the blob shadows of every fighter, arm, loose piece
// and coin laid out again, and a full pool of sparks moved and turned into
// quads. The level is built as the game builds it, play is pressed and the
// player draws a stroke, so every fighter carries arms; the engine draws
// nothing (no window), but runs as a drawing engine does, effects and all.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/engine/Engine.h"
#include "core/render/QuadBatch.h"
#include "core/scene/Scene.h"
#include "effects/BlobShadows.h"
#include "effects/HitSparks.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The level with armed fighters; a headless engine runs no effects.
std::unique_ptr<Engine> ArenaWithArms(bool headless = false) {
  EngineConfig config;
  config.platform.dataDir = (std::filesystem::temp_directory_path() / "inkfist-effects-bench").string();
  config.platform.volatilePreferences = true;
  config.platform.seed = 7;
  config.headless = headless;
  auto engine = std::make_unique<Engine>(config);
  engine->InstallSystems();
  engine->scene.LoadNow(0);
  engine->RunFrame(kFrame);
  UiManager* ui = UiManager::singleton.In(engine->scene).Get();
  if (!ui) return nullptr;
  ui->StartGame();
  engine->RunFor(0.7, kFrame);
  std::vector<Vec2> stroke;
  for (int i = 0; i < 60; ++i) stroke.emplace_back(float(i), 4.0f * std::sin(float(i) * 0.3f));
  UIDrawer::onDrawFinish.In(engine->scene).Fire(stroke);
  engine->RunFor(2.5, kFrame);
  return engine;
}

// Arg 1: with the effects (a drawing engine, nothing drawn); 0: without
// (headless), the same frame otherwise. Five seconds of play each, while
// the fight is on.
void BM_ArenaFrameEffects(benchmark::State& state) {
  auto engine = ArenaWithArms(state.range(0) == 0);
  if (!engine) return state.SkipWithError("the arena level did not come up");
  for (auto _ : state) engine->RunFrame(kFrame);
}
BENCHMARK(BM_ArenaFrameEffects)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_BlobShadowsRebuild(benchmark::State& state) {
  auto engine = ArenaWithArms();
  BlobShadows* shadows = engine ? engine->scene.FindFirst<BlobShadows>() : nullptr;
  if (!shadows) return state.SkipWithError("the arena level has no shadows");
  for (auto _ : state) shadows->Rebuild();
  shadows->Rebuild();
  state.counters["blobs"] = double(shadows->GetComponent<QuadBatch>()->quads.size());
}
BENCHMARK(BM_BlobShadowsRebuild)->Unit(benchmark::kMicrosecond);

void BM_FullSparkPool(benchmark::State& state) {
  auto engine = ArenaWithArms();
  HitSparks* sparks = engine ? engine->scene.FindFirst<HitSparks>() : nullptr;
  if (!sparks) return state.SkipWithError("the arena level has no sparks");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 20; ++i) sparks->Push(Vec3(float(i % 5), 0, float(i / 5)), 5000);
    state.ResumeTiming();
    sparks->OnFrame();
    sparks->OnLateFrame();
  }
  state.counters["sparks"] = double(sparks->Pool().Live());
}
BENCHMARK(BM_FullSparkPool)->Unit(benchmark::kMicrosecond);

}  // namespace
