#pragma once
// Small arenas with the real physics for the fighter tests (gravity off
// unless asked), with fighters built as the scenes build them.

#include <string>
#include <type_traits>
#include <vector>

#include "arena/SplineBrick.h"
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
#include "fighters/FighterBuilder.h"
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
  }

  PhysicsWorld& World() { return *PhysicsWorld::Of(*engine); }

  // A static slab whose top face is at `top`.
  SceneNode& Floor(float top = 0, Vec3 size = Vec3(200, 2, 200)) {
    SceneNode& n = scene().CreateNode("Floor");
    n.SetPosition(Vec3(0, top - size.y / 2, 0));
    n.AddComponent<BoxCollider>().SetSize(size);
    return n;
  }

  // A fighter as every scene builds it (see FighterBuilder), standing at
  // `pos` facing +z, walking at 2 and pushing at 100, its arms one world
  // unit per sketch unit so that lengths read the same in both.
  template <class T>
  T& Fighter(const std::string& name, Vec3 pos, FighterParts* out = nullptr) {
    FighterDef def;
    def.kind = std::is_same_v<T, PlayerCharacter> ? FighterDef::Kind::Player : FighterDef::Kind::Computer;
    def.name = name;
    def.position = pos;
    def.moveSpeed = 2;
    def.pushForce = 100;
    def.armScale = 1;
    SceneNode& root = FighterBuilder::Build(scene(), def);
    T& ch = *root.GetComponent<T>();
    if (out) {
      FighterParts& p = *out;
      p.root = &root;
      p.body = root.GetComponent<RigidBody>();
      p.spin = root.Child(0);
      p.anim = root.GetComponentInChildren<Animator>();
      p.skin = root.GetComponentInChildren<SkinnedMeshRenderer>();
      p.arm1 = ch.arm1.Get();
      p.arm2 = ch.arm2.Get();
      p.shoulders = p.arm1->Parent();
      p.label = ch.nameText.Get();
    }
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
    mc.armBehaviour = [](SceneNode& arm) { arm.AddComponent<SplineBrick>(); };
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
