// Headless frames of the arena level played by the bot, level after level,
// with the sketch library the game packages or with another in its place:
// the longest stroke a player can draw on the arena's panel (the yardstick:
// a library sketch should cost no more), and hostile ones: one point
// repeated a thousand times, a thousand-point wave one step apart, and a
// stroke of the most points a panel keeps crowded into a speck. Every
// library is fitted to an arena stroke when it loads, so each must play in
// real time with a heap that stays flat from level to level.
//
// Counters:
//   realtime        game seconds played per second of real time (above 1:
//                   faster than the game runs on screen)
//   levels          levels that ended (win, loss or timeout)
//   heap_MB         live heap at the last level load
//   heap_peak_MB    most live heap seen, sampled every half second of play
//   heap_growth_KB  live heap at the last level load minus that at the
//                   second (the first holds services that outlive loads)
//
// Each run plays a fixed stretch of game time, so the libraries are
// compared over the same play: `--benchmark_filter=Library` runs them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/Bot.h"
#include "app/commands/SoakProbe.h"
#include "core/engine/Engine.h"
#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "match/UiManager.h"
#include "scenes/SceneKit.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
// Game time each run plays: a few levels of the packaged library.
constexpr int kFrames = 120 * 60;
constexpr int kSampleEvery = 30;

enum class Library { Packaged, FullStroke, RepeatedPoint, LongWave, CrowdedStroke };

FloatJagged3 Hostile(Library which) {
  FloatJagged3 g;
  g.AddOuter();
  switch (which) {
    case Library::FullStroke: {
      // One step between points, as the panel commits them, along a
      // gentle wave.
      float x = -500, y = -450;
      for (int i = 0; i < SceneKit::kArenaStrokePoints; ++i) {
        g.AddInner(std::vector<float>{x, y});
        const float heading = 0.8f * std::sin(float(i) * 0.05f);
        x += SceneKit::kArenaStrokeStep * std::cos(heading);
        y += SceneKit::kArenaStrokeStep * std::sin(heading);
      }
      break;
    }
    case Library::RepeatedPoint:
      for (int i = 0; i < 1000; ++i) g.AddInner(std::vector<float>{-300, -400});
      break;
    case Library::LongWave:
      for (int i = 0; i < 1000; ++i)
        g.AddInner(std::vector<float>{-500 + float(i), -450 + 40 * std::sin(float(i) * 0.05f)});
      break;
    case Library::CrowdedStroke:
      for (int i = 0; i < SceneKit::kArenaStrokePoints; ++i)
        g.AddInner(std::vector<float>{-300 + 0.001f * float(i % 7), -400 + 0.001f * float(i % 5)});
      break;
    case Library::Packaged:
      break;
  }
  return g;
}

// A private data folder, and for a hostile library an assets folder that
// packages it; both removed afterwards.
class Folders {
 public:
  explicit Folders(Library which) {
    root_ = fs::temp_directory_path() / ("inkfist-library-bench-" + std::to_string(int(which)));
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::create_directories(root_ / "assets", ec);
    if (which == Library::Packaged) return;
    std::vector<uint8_t> bytes = NrbfWriter::Write(Hostile(which));
    ok_ = Files::WriteAtomic((root_ / "assets" / "lastDrawn.bytes").string(), bytes.data(), bytes.size());
    assets_ = (root_ / "assets").string();
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Ok() const { return ok_; }
  std::string Data() const { return (root_ / "data").string(); }
  // Empty: the game's own assets.
  const std::string& Assets() const { return assets_; }

 private:
  fs::path root_;
  std::string assets_;
  bool ok_ = true;
};

double Megabytes(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

void BM_LibraryLevels(benchmark::State& state, Library which) {
  Log::SetEcho(false);
  Folders folders(which);
  if (!folders.Ok()) {
    state.SkipWithError("cannot write the library");
    return;
  }
  EngineConfig config;
  config.platform.dataDir = folders.Data();
  config.platform.assetsDir = folders.Assets();
  config.platform.volatilePreferences = true;
  config.platform.seed = 1;
  auto engine = std::make_unique<Engine>(config);
  engine->InstallSystems();
  engine->scene.LoadNow(0);
  Bot bot(*engine, 1);

  std::vector<size_t> heapAtLoad;
  Ref<UiManager> level;
  size_t peak = 0;
  int frame = 0, levels = 0;
  for (auto _ : state) {
    bot.BeforeFrame();
    engine->RunFrame(kFrame);
    if (auto report = bot.AfterFrame()) {
      ++levels;
      // Nothing on screen ends a level that runs out of time.
      if (report->outcome == Bot::Outcome::Timeout) engine->scene.Load(0);
    }
    if (++frame % kSampleEvery == 0 || UiManager::singleton.In(engine->scene).Get() != level.Get()) {
      state.PauseTiming();
      const size_t heap = SoakProbe::LiveHeapBytes();
      peak = std::max(peak, heap);
      if (UiManager::singleton.In(engine->scene).Get() != level.Get()) {
        level = UiManager::singleton.In(engine->scene);
        if (level) heapAtLoad.push_back(heap);
      }
      state.ResumeTiming();
    }
  }
  state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
  state.counters["levels"] = levels;
  state.counters["heap_peak_MB"] = Megabytes(peak);
  if (!heapAtLoad.empty()) state.counters["heap_MB"] = Megabytes(heapAtLoad.back());
  if (heapAtLoad.size() >= 3)
    state.counters["heap_growth_KB"] = (double(heapAtLoad.back()) - double(heapAtLoad[1])) / 1024.0;
  Log::SetEcho(true);
}

BENCHMARK_CAPTURE(BM_LibraryLevels, Packaged, Library::Packaged)
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryLevels, FullStroke, Library::FullStroke)
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryLevels, RepeatedPoint, Library::RepeatedPoint)
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryLevels, LongWave, Library::LongWave)
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibraryLevels, CrowdedStroke, Library::CrowdedStroke)
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
