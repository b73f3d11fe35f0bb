// Arm building through the queue: the shift, the curve, the extrusion, the
// collider boxes and the copy under a parent with its rigid body, as the
// game runs it (two frames per arm, no physics steps in between).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "arena/SplineBrick.h"
#include "armbuild/ArmSegment.h"
#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"

namespace {

struct ArmWorkshop {
  std::unique_ptr<Engine> engine;
  MeshCreator* creator = nullptr;
  SceneNode* parent = nullptr;

  ArmWorkshop() {
    EngineConfig config;
    config.platform.volatilePreferences = true;
    engine = std::make_unique<Engine>(config);
    engine->InstallSystems();
    Scene& scene = engine->scene;
    SceneNode& workshop = scene.CreateNode("workshop");
    workshop.SetPosition({0, -1000, 0});
    SceneNode& builder = scene.CreateNode("builder", &workshop);
    builder.AddComponent<MeshFilter>();
    builder.AddComponent<MeshRenderer>();
    auto& curve = builder.AddComponent<Spline>();
    auto& extruder = builder.AddComponent<SplineExtruder>();
    extruder.spline = &curve;
    extruder.source = ArmSegment::Rounded();
    creator = &scene.CreateNode("meshCreator").AddComponent<MeshCreator>();
    creator->spline = &curve;
    creator->splineMesh = &extruder;
    creator->armBehaviour = [](SceneNode& arm) { arm.AddComponent<SplineBrick>(); };
    parent = &scene.CreateNode("arm1");
    engine->RunFrame(0);
  }
};

// A stroke drawn left to right with a wave in it, panel-sized.
SketchPoints Stroke(int n) {
  auto s = std::make_shared<std::vector<Vec2>>();
  for (int i = 0; i < n; ++i) s->push_back({float(i) * 1.5f, std::sin(float(i) * 0.4f) * 4});
  return s;
}

void BM_ArmBuild(benchmark::State& state) {
  Log::SetEcho(false);
  ArmWorkshop w;
  const int n = int(state.range(0));
  const std::vector<Ref<SceneNode>> targets{Ref<SceneNode>(w.parent)};
  for (auto _ : state) {
    w.creator->GetSplineArm(Stroke(n), targets, Rgba(1, 0, 0, 1), true);
    w.engine->RunFrame(0);  // build
    w.engine->RunFrame(0);  // copy
  }
  if (w.parent->ChildCount() != 1) state.SkipWithError("the arm was not placed");
  state.SetComplexityN(n);
  state.counters["triangles"] =
      double(w.parent->Child(0)->GetComponent<MeshFilter>()->mesh->TriangleCount());
}
BENCHMARK(BM_ArmBuild)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
