// One headless frame of the arena level with N fighters: physics steps,
// hooks, routines and arm builds, no rendering. The level is built as the
// game builds it (six fighters), copies of a computer fighter built the
// same way make up the rest, play is pressed and the player draws a stroke;
// timing starts once every fighter walks. When pushes have thrown a quarter
// of the fighters off, the level is rebuilt outside the timed part, so the
// average stays close to N fighters on the arena.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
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
  explicit ArenaRun(int fighters) : fighters_(fighters) {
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
    def.asTemplate = true;
    SceneNode& tpl = FighterBuilder::Build(s, def);
    // The extra fighters on an even grid over the floor, 2 units in from
    // its edges (the six of the level stand among them).
    SceneNode* arena = s.Find("Arena");
    BoxCollider* floor = arena ? arena->GetComponent<BoxCollider>() : nullptr;
    if (!floor) return false;
    const int extra = fighters_ - int(s.FindAll<Character>().size());
    const int side = std::max(1, int(std::ceil(std::sqrt(float(std::max(extra, 1))))));
    const float span = std::max(floor->Size().x - 4.0f, 1.0f), step = side > 1 ? span / float(side - 1) : 0;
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
  void Frame() { engine_->RunFrame(kFrame); }

 private:
  int fighters_;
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

}  // namespace
