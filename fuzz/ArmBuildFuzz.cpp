// Fuzz target for the arm builder fed arbitrary sketches. The first byte
// picks the build (the queued extruded arm, the brick arm laid at once, or
// both), the rest are the sketch's points as raw floats, so NaNs,
// infinities, huge and repeated points all come up. Whatever the sketch: no
// crash and no hang; an extruded arm that is placed is a well-formed mesh
// of finite vertices, and the bricks laid are finite too.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "armbuild/ArmSegment.h"
#include "armbuild/MeshCreator.h"
#include "core/engine/Engine.h"
#include "core/physics/BoxCollider.h"
#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/render/Primitives.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One engine for the whole run, laid out as the arena lays its builder.
struct Workshop {
  std::unique_ptr<Engine> engine;
  MeshCreator* creator = nullptr;
  SceneNode* brick = nullptr;
  SceneNode* arm = nullptr;
  SceneNode* brickArm = nullptr;

  Workshop() {
    Log::SetEcho(false);
    EngineConfig config;
    config.platform.volatilePreferences = true;
    config.platform.dataDir = "/tmp/inkfist-arm-fuzz";
    engine = std::make_unique<Engine>(config);
    engine->InstallSystems();
    Scene& s = engine->scene;
    SceneNode& workshop = s.CreateNode("Workshop");
    workshop.SetPosition({0, -1000, 0});
    SceneNode& builder = s.CreateNode("ArmBuilder", &workshop);
    builder.AddComponent<MeshFilter>();
    builder.AddComponent<MeshRenderer>();
    auto& curve = builder.AddComponent<Spline>();
    auto& extruder = builder.AddComponent<SplineExtruder>();
    extruder.spline = &curve;
    extruder.source = ArmSegment::Rounded();
    creator = &s.CreateNode("MeshCreator").AddComponent<MeshCreator>();
    creator->spline = &curve;
    creator->splineMesh = &extruder;
    creator->size = 3;
    brick = &s.CreateTemplate("Brick");
    brick->AddComponent<BoxCollider>();
    SceneNode& look = s.CreateNode("Look", brick);
    look.AddComponent<MeshFilter>().mesh = Primitives::Cube();
    look.AddComponent<MeshRenderer>();
    arm = &s.CreateNode("Arm1");
    brickArm = &s.CreateNode("Arm2");
    engine->RunFrame(1.0f / 60.0f);
  }
};

void CheckArm(SceneNode* arm) {
  if (arm->ChildCount() == 0) return;
  MeshFilter* filter = arm->Child(0)->GetComponent<MeshFilter>();
  Require(filter != nullptr);
  if (!filter->mesh) return;
  const Mesh& m = *filter->mesh;
  Require(m.indices.size() % 3 == 0);
  for (uint32_t i : m.indices) Require(i < m.positions.size());
  for (const Vec3& p : m.positions) Require(Finite(p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workshop w;
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  std::vector<Vec2> points((size - 1) / 8);
  if (!points.empty()) std::memcpy(points.data(), data + 1, points.size() * sizeof(Vec2));

  if (mode != 1) {
    auto shared = std::make_shared<std::vector<Vec2>>(points);
    w.creator->GetSplineArm(shared, {Ref<SceneNode>(w.arm)}, Rgba(1, 0, 0, 1), data[0] & 8);
  }
  if (mode != 0) {
    std::vector<Vec2> copy = points;
    w.creator->MakeArms(&copy, {Ref<SceneNode>(w.brickArm)}, Rgba(0, 0, 1, 1), w.brick);
    for (SceneNode* b : w.brickArm->Children()) Require(Finite(b->Position()) && Finite(b->LocalScale()));
  }
  // Build, then place (see MeshCreator), then one more frame for physics.
  for (int i = 0; i < 3; ++i) w.engine->RunFrame(1.0f / 60.0f);
  Require(w.creator->jobs.empty());
  CheckArm(w.arm);
  return 0;
}
