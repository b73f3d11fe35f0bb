#pragma once
// A fresh engine with the real physics world, and the few builders the
// physics tests share.

#include <string>
#include <vector>

#include "core/physics/BoxCollider.h"
#include "core/physics/Collision.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/platform/Log.h"
#include "support/TestEngine.h"

// Records every contact hook it receives.
class HitLog final : public Component {
  INKFIST_COMPONENT(HitLog)
 public:
  std::vector<Collision> collisions;
  std::vector<Ref<Collider>> triggers;
  void OnCollision(const Collision& c) override { collisions.push_back(c); }
  void OnTrigger(Collider& other) override { triggers.emplace_back(&other); }
};

class PhysicsTest : public EngineTest {
 protected:
  PhysicsWorld& World() { return *dynamic_cast<PhysicsWorld*>(engine->Physics()); }

  // A static 40 x 1 x 40 slab whose top face is at y = 0.
  SceneNode& CreateFloor(int layer = 0) {
    SceneNode& n = scene().CreateNode("floor");
    n.SetLayer(layer);
    n.SetPosition(Vec3(0, -0.5f, 0));
    n.AddComponent<BoxCollider>().SetSize(Vec3(40, 1, 40));
    return n;
  }

  // A dynamic box with its collider on the same node.
  RigidBody& CreateBox(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1), float mass = 1) {
    SceneNode& n = scene().CreateNode(name);
    n.SetPosition(pos);
    n.AddComponent<BoxCollider>().SetSize(size);
    RigidBody& rb = n.AddComponent<RigidBody>();
    rb.SetMass(mass);
    return rb;
  }

  // Runs whole physics steps of the engine's fixed step.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame(engine->clock.fixedDeltaTime);
  }
};
