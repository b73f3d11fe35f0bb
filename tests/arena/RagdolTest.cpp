/*
 * Checks the switch between an animated body and a limp one. SetActive(true) turns the animator
 * off, enables the limb colliders and lets the rigid bodies move freely; SetActive(false) reverses
 * all three, and the first frame after loading also leaves the body animated. The limbs are
 * whatever the colliders list holds, in which null entries, limbs without a rigid body and a
 * missing animator are allowed.
 */
#include <gtest/gtest.h>

#include "arena/Ragdol.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "fighters/Animator.h"
#include "support/TestEngine.h"

namespace {

class RagdolTest : public EngineTest {};

TEST_F(RagdolTest, StartsAnimatedAndRoundTripsExactly) {
  Ragdol* rag = nullptr;
  Animator* anim = nullptr;
  std::vector<BoxCollider*> limbs;
  std::vector<RigidBody*> bodies;
  scene().LoadNow([&](Scene& s) {
    SceneNode& root = s.CreateNode("Body");
    anim = &root.AddComponent<Animator>();
    rag = &root.AddComponent<Ragdol>();
    for (int i = 0; i < 3; ++i) {
      SceneNode& limb = s.CreateNode("Limb", &root);
      limb.SetLocalPosition({float(i), 0, 0});
      if (i < 2) bodies.push_back(&limb.AddComponent<RigidBody>());  // the last limb has no body
      limbs.push_back(&limb.AddComponent<BoxCollider>());
      rag->colliders.emplace_back(limbs.back());
    }
    rag->colliders.emplace_back(nullptr);  // a missing limb is skipped
  });
  // Run both at the start and after a limp spell, so going back must restore the same state as the
  // start.
  auto expectAnimated = [&] {
    EXPECT_TRUE(anim->Enabled());
    for (auto* c : limbs) EXPECT_FALSE(c->Enabled());
    for (auto* b : bodies) EXPECT_TRUE(b->IsKinematic());
  };
  Frames(1);
  expectAnimated();

  rag->SetActive(true);
  EXPECT_FALSE(anim->Enabled());
  for (auto* c : limbs) EXPECT_TRUE(c->Enabled());
  for (auto* b : bodies) EXPECT_FALSE(b->IsKinematic());
  Frames(5);

  rag->SetActive(false);
  expectAnimated();
}

TEST_F(RagdolTest, WorksWithoutAnAnimator) {
  Ragdol* rag = nullptr;
  BoxCollider* limb = nullptr;
  scene().LoadNow([&](Scene& s) {
    SceneNode& root = s.CreateNode("Body");
    rag = &root.AddComponent<Ragdol>();
    limb = &s.CreateNode("Limb", &root).AddComponent<BoxCollider>();
    rag->colliders.emplace_back(limb);
  });
  Frames(1);
  rag->SetActive(true);
  EXPECT_TRUE(limb->Enabled());
}

}  // namespace
