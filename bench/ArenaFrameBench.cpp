// One headless frame of the arena level with N fighters: physics steps,
// hooks, routines and arm builds, no rendering. The level is built as the
// game builds it (six fighters), copies of a computer fighter built the
// same way make up the rest, play is pressed and the player draws a stroke;
// timing starts once every fighter walks.
//
// BM_ArenaFrame keeps playing for as long as the benchmark library likes:
// when pushes have thrown a quarter of the fighters off, the level is
// rebuilt outside the timed part, so the average stays close to N fighters
// on the arena. Each size then covers a different stretch of play.
//
// BM_ArenaFrameFixed times the same stretch at every size: a fresh engine
// with the same seed, then exactly kFixedFrames frames, so sizes compare
// like for like. Every fighter stands on the level's own floor, so the
// crowd gets denser as N grows: each fighter touches more others, and the
// time per fighter rises with the crowding as well as with N.
//
// BM_ArenaFrameSpread is the same stretch on a floor that grows with N
// (its area in proportion to the fighters, the six of the level on the
// floor as built), so each fighter has as much room at every size: its
// growth is that of the game's own costs with the number of fighters.
//
// When the program ends it prints, for each of the two, the growth of the
// time per frame with N, fitted as a power of N (least squares on log-log).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/PhysicsWorld.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "fighters/AiCharacter.h"
#include "fighters/Character.h"
#include "fighters/FighterBuilder.h"
#include "fighters/PlayerCharacter.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ArenaRun {
 public:
  // `spread`: the floor grows with the fighters (see BM_ArenaFrameSpread).
  ArenaRun(int fighters, bool spread = false) : fighters_(fighters), spread_(spread) {
    EngineConfig config;
    config.platform.dataDir = (std::filesystem::temp_directory_path() / "inkfist-arena-bench").string();
    config.platform.volatilePreferences = true;
    config.platform.seed = 7;
    engine_ = std::make_unique<Engine>(config);
    engine_->InstallSystems();
  }

  // Builds the level with `fighters_` fighters and plays until all walk.
  // False when the level did not come up as expected.
  bool Start() {
    Scene& s = engine_->scene;
    s.LoadNow(0);
    engine_->RunFrame(kFrame);
    AiCharacter* first = s.FindFirst<AiCharacter>();
    UiManager* ui = UiManager::singleton.In(s).Get();
    if (!first || !ui) return false;

    FighterDef def;
    def.moveSpeed = first->moveSpeed;
    def.pushForce = first->pushForce;
    def.plusOne = first->plusOne;
    def.library = first->library;  // without it the copies never get arms
    def.asTemplate = true;
    SceneNode& tpl = FighterBuilder::Build(s, def);
    // The extra fighters on an even grid over the floor, 2 units in from
    // its edges (the six of the level stand among them). The floor is the
    // level's tiles; with `spread` a slab under them grows with N, so each
    // fighter has the same room at every size.
    SceneNode* arena = s.Find("Arena");
    if (!arena) return false;
    Vec2 lo(1e9f), hi(-1e9f);
    for (BoxCollider* tile : arena->GetComponentsInChildren<BoxCollider>()) {
      const Vec3 at = tile->Node().Position();
      const Vec3 half = 0.5f * tile->Size();
      lo = glm::min(lo, Vec2(at.x - half.x, at.z - half.z));
      hi = glm::max(hi, Vec2(at.x + half.x, at.z + half.z));
    }
    if (!(hi.x > lo.x)) return false;
    Vec3 floorSize(std::max(hi.x - lo.x, hi.y - lo.y), 2, std::max(hi.x - lo.x, hi.y - lo.y));
    constexpr int kLevelFighters = 6;
    if (spread_ && fighters_ > kLevelFighters) {
      const float k = std::sqrt(float(fighters_) / float(kLevelFighters));
      floorSize = Vec3(floorSize.x * k, 2, floorSize.z * k);
      BoxCollider& slab = arena->AddComponent<BoxCollider>();
      slab.SetSize(floorSize);
      slab.SetCenter({0, -1, 0});
    }
    const int extra = fighters_ - int(s.FindAll<Character>().size());
    const int side = std::max(1, int(std::ceil(std::sqrt(float(std::max(extra, 1))))));
    const float span = std::max(floorSize.x - 4.0f, 1.0f), step = side > 1 ? span / float(side - 1) : 0;
    for (int i = 0; i < extra; ++i) {
      Vec3 at(-span / 2 + step * float(i % side), -FighterBuilder::kFootLift, -span / 2 + step * float(i / side));
      if (side == 1) at.x = at.z = 0;
      s.Instantiate(tpl, at, math::FromEuler({0, float(i * 37 % 360), 0}));
    }
    engine_->RunFrame(kFrame);

    ui->StartGame();
    engine_->RunFor(0.7, kFrame);  // past "GO!"
    std::vector<Vec2> stroke;
    for (int i = 0; i < 24; ++i) stroke.emplace_back(float(i), 2.0f * std::sin(float(i) * 0.5f));
    UIDrawer::onDrawFinish.In(engine_->scene).Fire(stroke);
    engine_->RunFor(2.5, kFrame);  // every computer fighter has asked for arms
    return Alive() >= fighters_ - fighters_ / 4;
  }

  int Alive() const { return int(engine_->scene.FindAll<Character>().size()); }
  size_t TouchingPairs() const {
    const PhysicsWorld* world = PhysicsWorld::Of(*engine_);
    return world ? world->TouchingPairs() : 0;
  }
  void Frame() { engine_->RunFrame(kFrame); }

 private:
  int fighters_;
  bool spread_;
  std::unique_ptr<Engine> engine_;
};

void BM_ArenaFrame(benchmark::State& state) {
  Log::SetEcho(false);
  const int n = int(state.range(0));
  ArenaRun run(n);
  if (!run.Start()) {
    state.SkipWithError("the arena level did not start with its fighters");
    return;
  }
  double fighterFrames = 0;
  int restarts = 0;
  for (auto _ : state) {
    run.Frame();
    const int alive = run.Alive();
    fighterFrames += alive;
    if (alive < n - n / 4) {
      state.PauseTiming();
      ++restarts;
      if (!run.Start()) state.SkipWithError("the arena level did not restart");
      state.ResumeTiming();
    }
  }
  state.SetComplexityN(n);
  state.counters["fighters"] = fighterFrames / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["rebuilds"] = restarts;
  Log::SetEcho(true);
}
BENCHMARK(BM_ArenaFrame)->Arg(6)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

constexpr int kFixedFrames = 300;

// The processor time of this thread: on a shared machine the wall clock
// also counts the time other programs held the core.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Seconds per frame of the fixed stretch, by fighter count; the exponent
// is printed once every size has run.
class GrowthFit {
 public:
  explicit GrowthFit(const char* name) : name_(name) {}
  void Record(int fighters, double secondsPerFrame) { perFrame_[fighters] = secondsPerFrame; }
  ~GrowthFit() {
    if (perFrame_.size() < 2) return;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(perFrame_.size());
    for (const auto& [fighters, seconds] : perFrame_) {
      const double x = std::log(double(fighters)), y = std::log(seconds);
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::fprintf(stderr, "%s: time per frame grows as N^%.3f (%d to %d fighters,", name_, slope,
                 perFrame_.begin()->first, perFrame_.rbegin()->first);
    for (const auto& [fighters, seconds] : perFrame_) std::fprintf(stderr, " %d: %.3f ms", fighters, seconds * 1e3);
    std::fprintf(stderr, ")\n");
  }

 private:
  const char* name_;
  std::map<int, double> perFrame_;
};
GrowthFit fixedGrowth("BM_ArenaFrameFixed");
GrowthFit spreadGrowth("BM_ArenaFrameSpread");

// kFixedFrames frames from the same start, timed; the floor grows with N
// when `spread`.
void TimeFixedStretch(benchmark::State& state, bool spread, GrowthFit& growth) {
  Log::SetEcho(false);
  const int n = int(state.range(0));
  double seconds = 0, cpuSeconds = 0;
  int64_t frames = 0;
  int alive = 0;
  size_t touching = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<ArenaRun>(n, spread);
    if (!run->Start()) {
      state.SkipWithError("the arena level did not start with its fighters");
      break;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    for (int i = 0; i < kFixedFrames; ++i) run->Frame();
    cpuSeconds += ThreadSeconds() - cpuStart;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += kFixedFrames;
    state.PauseTiming();
    alive = run->Alive();
    touching = run->TouchingPairs();
    run.reset();
    state.ResumeTiming();
  }
  if (frames > 0) {
    growth.Record(n, seconds / double(frames));
    state.counters["ms_per_frame"] = 1e3 * seconds / double(frames);
    state.counters["cpu_ms_per_frame"] = 1e3 * cpuSeconds / double(frames);
    state.counters["us_per_fighter"] = 1e6 * seconds / double(frames) / double(n);
  }
  state.counters["alive_at_end"] = alive;
  // On the level's floor the crowd grows denser with N and contacts per
  // fighter rise with it; on the spread floor they stay about level.
  state.counters["touching_per_fighter"] = alive > 0 ? double(touching) / double(alive) : 0;
  state.SetComplexityN(n);
  Log::SetEcho(true);
}

void BM_ArenaFrameFixed(benchmark::State& state) { TimeFixedStretch(state, false, fixedGrowth); }
void BM_ArenaFrameSpread(benchmark::State& state) { TimeFixedStretch(state, true, spreadGrowth); }

// Every size the growth is fitted over.
void FittedSizes(benchmark::internal::Benchmark* b) {
  for (int n : {6, 12, 24, 48, 96, 192}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_ArenaFrameFixed)->Apply(FittedSizes);
BENCHMARK(BM_ArenaFrameSpread)->Apply(FittedSizes);

}  // namespace
