#pragma once
// Small arenas with the real physics for the fighter tests: a fighter is a
// root with a rigid body (rotation frozen, gravity off unless asked) and a
// body box lifted clear of the 0.6 ground sphere, a spinning first child,
// an animated model, and two arm nodes under a shoulder node.

#include <string>
#include <vector>

#include "armbuild/ArmSegment.h"
#include "armbuild/MeshCreator.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/render/MeshFilter.h"
#include "core/render/MeshRenderer.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/Animator.h"
#include "fighters/PlayerCharacter.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

struct FighterParts {
  SceneNode* root = nullptr;
  RigidBody* body = nullptr;
  SceneNode* spin = nullptr;
  Animator* anim = nullptr;
  SkinnedMeshRenderer* skin = nullptr;
  SceneNode* shoulders = nullptr;
  SceneNode* arm1 = nullptr;
  SceneNode* arm2 = nullptr;
  UIText* label = nullptr;
};

class FighterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    World().SetGravity(Vec3(0));
    UIDrawer::onDrawFinish.Clear();
  }

  PhysicsWorld& World() { return *PhysicsWorld::Current(); }

  // A static slab whose top face is at `top`.
  SceneNode& Floor(float top = 0, Vec3 size = Vec3(200, 2, 200)) {
    SceneNode& n = scene().CreateNode("Floor");
    n.SetPosition(Vec3(0, top - size.y / 2, 0));
    n.AddComponent<BoxCollider>().SetSize(size);
    return n;
  }

  template <class T>
  T& Fighter(const std::string& name, Vec3 pos, FighterParts* out = nullptr) {
    Scene& s = scene();
    FighterParts p;
    p.root = &s.CreateNode(name);
    p.root->SetPosition(pos);
    p.spin = &s.CreateNode("Spin", p.root);
    SceneNode& model = s.CreateNode("Model", p.root);
    p.anim = &model.AddComponent<Animator>();
    SceneNode& bodyMesh = s.CreateNode("Body", &model);
    bodyMesh.AddComponent<MeshFilter>();
    p.skin = &bodyMesh.AddComponent<SkinnedMeshRenderer>();
    p.shoulders = &s.CreateNode("Shoulders", p.root);
    p.shoulders->SetLocalPosition(Vec3(0.2f, 1.5f, 0.3f));
    p.arm1 = &s.CreateNode("Arm1", p.shoulders);
    p.arm1->SetLocalPosition(Vec3(-0.6f, 0, 0));
    p.arm2 = &s.CreateNode("Arm2", p.shoulders);
    p.arm2->SetLocalPosition(Vec3(0.6f, 0, 0));
    p.label = &s.CreateNode("Label", p.root).AddComponent<UIText>();
    p.body = &p.root->AddComponent<RigidBody>();
    p.body->SetConstraints(FreezeRotation);
    auto& box = p.root->AddComponent<BoxCollider>();
    box.SetCenter(Vec3(0, 1.5f, 0));
    box.SetSize(Vec3(1, 1, 1));
    T& ch = p.root->AddComponent<T>();
    ch.arm1 = Ref<SceneNode>(p.arm1);
    ch.arm2 = Ref<SceneNode>(p.arm2);
    ch.nameText = Ref<UIText>(p.label);
    ch.moveSpeed = 2;
    ch.pushForce = 100;
    if (out) *out = p;
    return ch;
  }

  // The arm build queue with its builder node kept far below the arena.
  MeshCreator& ArmBuilder() {
    Scene& s = scene();
    SceneNode& away = s.CreateNode("BuilderHolder");
    away.SetPosition(Vec3(0, -1000, 0));
    SceneNode& b = s.CreateNode("Builder", &away);
    auto& spline = b.AddComponent<Spline>();
    auto& ex = b.AddComponent<SplineExtruder>();
    ex.spline = Ref<Spline>(&spline);
    ex.source = ArmSegment::Rounded();
    b.AddComponent<MeshFilter>();
    b.AddComponent<MeshRenderer>();
    auto& mc = s.CreateNode("ArmBuilder").AddComponent<MeshCreator>();
    mc.spline = Ref<Spline>(&spline);
    mc.splineMesh = Ref<SplineExtruder>(&ex);
    mc.size = 0.3f;
    return mc;
  }

  // Whole physics steps of the fixed step.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine->RunFrame(engine->clock.fixedDeltaTime);
  }
  float Dt() const { return engine->clock.fixedDeltaTime; }
};

inline std::vector<Vec2> Line(int n, float spacing = 1.0f) {
  std::vector<Vec2> v;
  for (int i = 0; i < n; ++i) v.emplace_back(i * spacing, 0);
  return v;
}
