#include "app/commands/ColliderDebugView.h"

#include "core/engine/Engine.h"
#include "core/physics/Collider.h"
#include "core/physics/PhysicsWorld.h"

namespace {
// Corner i of a box has sign bit 0 for x, 1 for y, 2 for z; an edge joins
// two corners that differ in one bit.
constexpr int kEdges[ColliderDebugView::kEdgesPerBox][2] = {
    {0, 1}, {2, 3}, {4, 5}, {6, 7},  // along x
    {0, 2}, {1, 3}, {4, 6}, {5, 7},  // along y
    {0, 4}, {1, 5}, {2, 6}, {3, 7},  // along z
};
constexpr const char* kNodeName = "Collider Debug View";
}  // namespace

ColliderDebugView& ColliderDebugView::Install(Engine& engine) {
  if (auto* existing = engine.scene.FindFirst<ColliderDebugView>()) return *existing;
  SceneNode& node = engine.scene.CreateNode(kNodeName);
  auto& view = node.AddComponent<ColliderDebugView>();
  engine.scene.DontDestroyOnLoad(node);
  return view;
}

MaterialPtr ColliderDebugView::MakeUnlit(Rgba color, const char* name) {
  MaterialPtr m = MakeMaterial(color, name);
  m->unlit = true;
  return m;
}

LineRenderer& ColliderDebugView::Line(size_t i) {
  if (i == pool_.size()) {
    auto& lr = Node().AddComponent<LineRenderer>();
    lr.useWorldSpace = true;
    lr.SetPositionCount(2);
    pool_.emplace_back(&lr);
  }
  LineRenderer& lr = *pool_[i];
  lr.startWidth = lr.endWidth = lineWidth;
  if (!lr.Enabled()) lr.SetEnabled(true);
  return lr;
}

void ColliderDebugView::SwitchOffFrom(size_t first) {
  for (size_t i = first; i < pool_.size(); ++i)
    if (LineRenderer* lr = pool_[i].Get(); lr && lr->Enabled()) lr->SetEnabled(false);
}

void ColliderDebugView::OnLateFrame() {
  // Line renderers destroyed by someone else leave the pool.
  std::erase_if(pool_, [](const Ref<LineRenderer>& r) { return !Alive(r); });
  size_t used = 0;
  if (PhysicsWorld* world = PhysicsWorld::Of(*this)) {
    world->ForEachColliderBox([&](const Collider& c, const Vec3& center, const Quat& rotation, const Vec3& half) {
      Vec3 corners[8];
      for (int k = 0; k < 8; ++k) {
        Vec3 s((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
        corners[k] = center + rotation * (s * half);
      }
      const MaterialPtr& material = c.IsTrigger() ? triggerMaterial : solidMaterial;
      for (const auto& e : kEdges) {
        LineRenderer& lr = Line(used++);
        lr.material = material;
        lr.SetPosition(0, corners[e[0]]);
        lr.SetPosition(1, corners[e[1]]);
      }
    });
  }
  SwitchOffFrom(used);
  edges_ = int(used);
}

void ColliderDebugView::OnDisable() {
  // A view switched off draws nothing until its next late frame.
  SwitchOffFrom(0);
  edges_ = 0;
}

void ColliderDebugView::OnCloned(const CloneMap& map) {
  // A copy of the whole node reuses the copied line renderers.
  for (auto& r : pool_) map.Remap(r);
}
