#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/Scene.h"
#include "fighters/Animator.h"
#include "fighters/BodyModel.h"
#include "support/TestEngine.h"

namespace {

using AnimatorTest = EngineTest;

// The walk plays on the parameter the animator is given and on no other;
// an animator given none stands still whatever it is told. The body model
// walks on the parameter its fighter sets.
TEST_F(AnimatorTest, WalksOnlyOnItsConfiguredParameter) {
  struct Case {
    const char* name;
    const char* configured;
    const char* set;
    bool walks;
  } cases[] = {
      {"its own parameter", "Run", "Run", true},
      {"another parameter", "Run", "MoveSpeed", false},
      {"none configured", "", "MoveSpeed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneNode& root = scene().CreateNode(c.name);
    SceneNode& leg = scene().CreateNode("Leg", &root);
    Animator& anim = root.AddComponent<Animator>();
    anim.limbs.push_back(&leg);
    anim.walkParameter = c.configured;
    anim.SetFloat(c.set, 1);
    Frames(20);
    const float still = std::abs(glm::dot(leg.LocalRotation(), math::Identity()));
    if (c.walks) EXPECT_LT(still, 0.9999f);
    else EXPECT_FLOAT_EQ(still, 1);
  }

  SceneNode& body = BodyModel::Build(scene(), nullptr, Rgba(1));
  body.GetComponent<Animator>()->SetFloat(BodyModel::kWalkParameter, 1);
  Frames(20);
  SceneNode* hip = body.FindChild("HipL");
  ASSERT_TRUE(hip);
  EXPECT_LT(std::abs(glm::dot(hip->LocalRotation(), math::Identity())), 0.9999f);
}

}  // namespace
