// Bricks of brick-built arms: what a touch does, how a branch comes loose
// and goes, and clearing the rest of an arm.

#include "arena/Brick.h"
#include "armbuild/Layers.h"

#include <gtest/gtest.h>

#include "core/physics/BoxCollider.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/scene/Scene.h"
#include "fighters/Character.h"
#include "support/TestEngine.h"

namespace {

// The fighter base with nothing to build: enough to push and be pushed.
class Dummy final : public Character {
  INKFIST_COMPONENT(Dummy)
 protected:
  void GetArms() override {}
};

struct Fighter {
  Dummy* character = nullptr;
  BoxCollider* body = nullptr;
  std::vector<Ref<SceneNode>> bricks;
  SceneNode* arm = nullptr;

  SceneNode* Brick(size_t i) const { return bricks[i].Get(); }
  ::Brick* Of(size_t i) const { return bricks[i] ? bricks[i]->GetComponent<::Brick>() : nullptr; }
};

class BrickTest : public EngineTest {
 protected:
  // A fighter at `pos` whose arm reaches along +x (or -x) from its
  // shoulder: `count` bricks, one unit apart, each a trigger box on a
  // frozen body.
  Fighter Make(const std::string& name, Vec3 pos, int count, float dir = 1) {
    Fighter f;
    SceneNode& root = scene().CreateNode(name);
    root.SetPosition(pos);
    RigidBody& rb = root.AddComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(FreezeRotation);
    f.body = &root.AddComponent<BoxCollider>();
    f.character = &root.AddComponent<Dummy>();
    f.character->pushForce = 300;
    f.arm = &scene().CreateNode("Arm1", &root);
    f.arm->SetLocalPosition(Vec3(dir * 1.0f, 1, 0));
    for (int i = 0; i < count; ++i) {
      SceneNode& b = scene().CreateNode("Brick" + std::to_string(i), f.arm);
      b.SetLocalPosition(Vec3(dir * (float(i) + 0.5f), 0, 0));
      BoxCollider& box = b.AddComponent<BoxCollider>();
      box.SetSize(Vec3(0.9f, 0.3f, 0.3f));
      box.SetTrigger(true);
      b.AddComponent<RigidBody>().SetConstraints(FreezeAll);
      b.AddComponent<::Brick>();
      f.bricks.emplace_back(&b);
    }
    return f;
  }

  static void ExpectAttached(const Fighter& f, size_t i) {
    SCOPED_TRACE("brick " + std::to_string(i));
    ASSERT_NE(f.Brick(i), nullptr);
    EXPECT_FALSE(f.Of(i)->rolling);
    EXPECT_EQ(f.Brick(i)->Parent(), f.arm);
    EXPECT_EQ(f.Brick(i)->Layer(), Layers::kDefault);
    EXPECT_TRUE(f.Brick(i)->GetComponent<BoxCollider>()->IsTrigger());
  }
  static void ExpectLoose(const Fighter& f, size_t i, SceneNode* hangsOn) {
    SCOPED_TRACE("brick " + std::to_string(i));
    ASSERT_NE(f.Brick(i), nullptr);
    EXPECT_TRUE(f.Of(i)->rolling);
    EXPECT_EQ(f.Brick(i)->Parent(), hangsOn);
    EXPECT_EQ(f.Brick(i)->Layer(), Layers::kLoose);
    EXPECT_FALSE(f.Brick(i)->GetComponent<BoxCollider>()->IsTrigger());
    RigidBody* rb = f.Brick(i)->GetComponent<RigidBody>();
    if (hangsOn) {
      EXPECT_EQ(rb, nullptr);
    } else {
      ASSERT_NE(rb, nullptr);
      EXPECT_FALSE(rb->IsKinematic());
      EXPECT_EQ(rb->GetConstraints(), uint32_t(FreezeNone));
    }
  }
};

TEST_F(BrickTest, AnOpponentsBodyIsPushedAndTheBranchComesLooseThenGoes) {
  Fighter a = Make("A", {0, 0, 0}, 4);
  Fighter b = Make("B", {10, 0, 0}, 0);
  Frames(1);
  const Vec3 placeOfFirst = a.Brick(0)->Position();
  // B steps into brick 2 (local x 2.5 on the arm at x 1, y 1), a little
  // above its centre: the loose brick is pushed out downward, not by a
  // coin toss between equally deep faces.
  b.character->Node().SetPosition({3.5f, 1.05f, 0});
  Frames(1);

  EXPECT_EQ(b.character->lastHitter.Get(), a.character);
  ExpectAttached(a, 0);
  ExpectAttached(a, 1);
  ExpectLoose(a, 2, nullptr);
  ExpectLoose(a, 3, a.Brick(2));
  EXPECT_EQ(a.arm->ChildCount(), 2u);

  // The branch falls as one piece and is gone half a second after the hit.
  const float y = a.Brick(2)->Position().y;
  SimulateFor(0.4);
  EXPECT_GT(b.character->Node().Position().y, 1.05f);  // thrown upward
  ASSERT_NE(a.Brick(2), nullptr);
  EXPECT_LT(a.Brick(2)->Position().y, y - 0.2f);
  EXPECT_NEAR(glm::distance(a.Brick(3)->Position(), a.Brick(2)->TransformPoint(Vec3(1, 0, 0))), 0, 1e-3f);
  SimulateFor(0.2);
  EXPECT_EQ(a.Brick(2), nullptr);
  EXPECT_EQ(a.Brick(3), nullptr);
  ASSERT_NE(a.Brick(0), nullptr);
  EXPECT_LT(glm::distance(a.Brick(0)->Position(), placeOfFirst), 1e-4f);
}

TEST_F(BrickTest, WhatATouchDoes) {
  Fighter a = Make("A", {0, 0, 0}, 3);
  Fighter b = Make("B", {0, 0, 20}, 3, -1);
  SceneNode& wall = scene().CreateNode("Wall");
  wall.SetPosition({0, 0, -20});
  BoxCollider& wallBox = wall.AddComponent<BoxCollider>();
  Frames(1);

  // Its own fighter's body, its own other bricks, scenery without a
  // fighter: nothing.
  a.Of(1)->OnTrigger(*a.body);
  a.Of(1)->OnTrigger(*a.Brick(0)->GetComponent<BoxCollider>());
  a.Of(1)->OnTrigger(wallBox);
  for (size_t i = 0; i < 3; ++i) ExpectAttached(a, i);
  EXPECT_EQ(b.character->lastHitter.Get(), nullptr);

  // Two live bricks of different fighters: both come loose, the other
  // first with its branch.
  a.Of(1)->OnTrigger(*b.Brick(1)->GetComponent<BoxCollider>());
  ExpectAttached(a, 0);
  ExpectLoose(a, 1, nullptr);
  ExpectLoose(a, 2, a.Brick(1));
  ExpectAttached(b, 0);
  ExpectLoose(b, 1, nullptr);
  ExpectLoose(b, 2, b.Brick(1));
  EXPECT_EQ(b.character->lastHitter.Get(), nullptr);  // bricks push nobody

  // A loose brick reacts to nothing, and a live brick touching a loose one
  // does nothing.
  a.Of(1)->OnTrigger(*b.body);
  EXPECT_EQ(b.character->lastHitter.Get(), nullptr);
  b.Of(0)->OnTrigger(*a.Brick(1)->GetComponent<BoxCollider>());
  ExpectAttached(b, 0);

  // A touched opponent's body: pushed, then the brick comes loose.
  b.Of(0)->OnTrigger(*a.body);
  EXPECT_EQ(a.character->lastHitter.Get(), b.character);
  ExpectLoose(b, 0, nullptr);

  // While the pusher cools down the touch shoves nobody, yet the brick
  // still comes loose.
  Fighter c = Make("C", {0, 0, 40}, 0);
  Fighter d = Make("D", {20, 0, 0}, 2);
  Frames(1);
  d.Of(1)->OnTrigger(*c.body);
  EXPECT_EQ(c.character->lastHitter.Get(), d.character);
  ExpectLoose(d, 1, nullptr);
  d.Of(0)->OnTrigger(*a.body);
  EXPECT_EQ(a.character->lastHitter.Get(), b.character);
  ExpectLoose(d, 0, nullptr);
}

TEST_F(BrickTest, TheLastBrickFallsAloneAndRollNeedsNoHit) {
  Fighter a = Make("A", {0, 0, 0}, 3);
  Frames(1);
  a.Of(2)->Fall();
  ExpectAttached(a, 0);
  ExpectAttached(a, 1);
  ExpectLoose(a, 2, nullptr);
  EXPECT_EQ(a.Brick(2)->ChildCount(), 0u);

  a.Of(0)->Roll();  // alone: the bricks after it stay on the arm
  Frames(1);
  ExpectLoose(a, 0, nullptr);
  ExpectAttached(a, 1);
  a.Of(0)->Fall();  // once loose, nothing more
  EXPECT_EQ(a.Brick(0)->ChildCount(), 0u);
  SimulateFor(0.55);
  EXPECT_EQ(a.Brick(0), nullptr);
  EXPECT_EQ(a.Brick(2), nullptr);
  ExpectAttached(a, 1);
}

TEST_F(BrickTest, DestroyBranchClearsTheBricksToTheRight) {
  Fighter a = Make("A", {0, 0, 0}, 5);
  Frames(1);
  a.Of(2)->DestroyBranch();
  Frames(1);
  ASSERT_EQ(a.arm->ChildCount(), 2u);
  EXPECT_NE(a.Brick(0), nullptr);
  EXPECT_NE(a.Brick(1), nullptr);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(a.Brick(i), nullptr) << i;
}

}  // namespace
