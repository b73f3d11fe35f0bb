// One physics step of an arena: N fighters (a dynamic body with a box on
// the root, moved by code every step and spinning) each carrying two arms
// of 20 trigger boxes on frozen bodies, on a static floor. Reports steps
// per second; the cost should grow about linearly with N.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "armbuild/Layers.h"
#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"

namespace {

void BuildArena(Scene& scene, int fighters, std::vector<SceneNode*>& roots) {
  SceneNode& floor = scene.CreateNode("floor");
  floor.SetPosition(Vec3(0, -0.5f, 0));
  floor.AddComponent<BoxCollider>().SetSize(Vec3(400, 1, 400));
  const int side = int(std::ceil(std::sqrt(float(fighters))));
  for (int i = 0; i < fighters; ++i) {
    SceneNode& f = scene.CreateNode("fighter");
    f.SetPosition(Vec3(float(i % side) * 6 - 3.0f * float(side), 1, float(i / side) * 6 - 3.0f * float(side)));
    auto& body = f.AddComponent<BoxCollider>();
    body.SetSize(Vec3(1, 2, 1));
    f.AddComponent<RigidBody>().SetConstraints(FreezeRotation);
    for (int a = 0; a < 2; ++a) {
      SceneNode& arm = scene.CreateNode("arm", &f);
      arm.SetLocalPosition(Vec3(a ? 0.6f : -0.6f, 0.5f, 0));
      arm.AddComponent<RigidBody>().SetConstraints(FreezeAll);
      for (int b = 0; b < 20; ++b) {
        SceneNode& box = scene.CreateNode("box", &arm);
        box.SetLayer(Layers::kArm);
        box.SetLocalPosition(Vec3((a ? 0.1f : -0.1f) * float(b), 0.05f * float(b), 0));
        auto& c = box.AddComponent<BoxCollider>();
        c.SetSize(Vec3(0.1f, 0.3f, 0.3f));
        c.SetTrigger(true);
      }
    }
    roots.push_back(&f);
  }
}

// With `churn`, a node is made every step (popups, coins): the world
// re-checks which body owns each collider.
void RunArena(benchmark::State& state, bool churn) {
  Log::SetEcho(false);
  EngineConfig config;
  config.platform.dataDir = (std::filesystem::temp_directory_path() / "inkfist-physics-bench").string();
  config.platform.volatilePreferences = true;
  Engine engine(config);
  engine.InstallSystems();
  auto* world = dynamic_cast<PhysicsWorld*>(engine.Physics());
  std::vector<SceneNode*> roots;
  BuildArena(engine.scene, int(state.range(0)), roots);
  world->Step(0.02f);
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    const float dir = (tick / 50) % 2 ? 1.0f : -1.0f;
    for (SceneNode* f : roots) {
      f->Translate(Vec3(0.02f * dir, 0, 0));
      f->RotateWorld(math::kUp, 2);
    }
    if (churn) engine.scene.CreateNode("popup");
    world->Step(0.02f);
    world->DeliverContacts();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["colliders"] = double(state.range(0) * 41 + 1);
}
void BM_PhysicsStep(benchmark::State& state) { RunArena(state, false); }
void BM_PhysicsStepSceneChanging(benchmark::State& state) { RunArena(state, true); }
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStepSceneChanging)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
