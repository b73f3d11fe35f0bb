#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "tests/fighters/FighterFixture.h"

namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

using PlayerCharacterTest = FighterTest;

// 2.5 seconds of approach in whole physics steps, with a little slack for
// the float sum of the steps.
constexpr float kApproachTol = 0.05f;

TEST_F(PlayerCharacterTest, ApproachRunsTwoAndAHalfSecondsStraightThroughTheCentre) {
  FighterParts p;
  auto& pc = Fighter<PlayerCharacter>("Hero", Vec3(0, 0, -2), &p);
  // A target right in front that the approach ignores; no floor either.
  auto& ai = Fighter<AiCharacter>("Bot", Vec3(3, 0, -2));
  Frames(1);
  pc.target = Ref<Character>(&ai);
  ArmBuilder();
  Frames(1);

  UIDrawer::onDrawFinish.In(scene()).Fire(Line(5));
  pc.StartPlayer();
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 1);
  SimulateFor(1.0);
  // A second sketch a second later: new arms, the approach goes on.
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(3));
  pc.StartPlayer();
  SimulateFor(1.0);
  ExpectVec(p.root->Position(), Vec3(0, 0, -2 + 2.0f * pc.moveSpeed), 0.05f);
  EXPECT_NEAR(std::abs(glm::dot(p.root->Rotation(), math::Identity())), 1.0f, 1e-6f);
  SimulateFor(0.6);
  // Past the centre by moveSpeed * 2.5 - 2, and then it stops (no ground).
  ExpectVec(p.root->Position(), Vec3(0, 0, -2 + 2.5f * pc.moveSpeed), kApproachTol);
  Vec3 at = p.root->Position();
  SimulateFor(0.5);
  ExpectVec(p.root->Position(), at);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
  EXPECT_TRUE(pc.IsMoving());
  ASSERT_GE(p.arm1->ChildCount(), 1u);
}

TEST_F(PlayerCharacterTest, PursuitTurnsTheTargetOntoThePlayer) {
  FighterParts p;
  Floor();
  auto& pc = Fighter<PlayerCharacter>("Hero", Vec3(0, 0, -10), &p);
  auto& a = Fighter<AiCharacter>("A", Vec3(20, 0, 0));
  auto& b = Fighter<AiCharacter>("B", Vec3(24, 0, 0));
  Frames(1);
  a.target = Ref<Character>(&b);
  pc.target = Ref<Character>(&a);
  pc.StartPlayer();
  SimulateFor(2.45);
  EXPECT_EQ(a.target.Get(), &b);  // still approaching
  SimulateFor(0.15);
  EXPECT_EQ(a.target.Get(), &pc);
  // It walks toward the target now, turning toward it.
  Vec3 before = p.root->Position();
  Steps(10);
  EXPECT_GT(p.root->Position().x, before.x);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 1);
  EXPECT_GT(p.root->Forward().x, 0.01f);

  // Disabled: the animation stands still and the routine clears itself.
  pc.SetEnabled(false);
  Steps(1);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
  EXPECT_FALSE(pc.IsMoving());
}

TEST_F(PlayerCharacterTest, AloneAfterTheApproachItStandsAndTheSearchLogs) {
  FighterParts p;
  Floor();
  auto& pc = Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
  pc.AreaCenter = Vec3(0, 0, 10);
  Frames(1);
  pc.StartPlayer();
  SimulateFor(2.6);
  Log::Capture cap;
  Vec3 at = p.root->Position();
  SimulateFor(3);
  ExpectVec(p.root->Position(), at);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
  EXPECT_GE(cap.Count("Couldnt find enemy"), 2);
}

TEST_F(PlayerCharacterTest, AGoneFighterIsSkippedByTheFinishEvent) {
  FighterParts p;
  auto& builder = ArmBuilder();
  auto& pc = Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
  Frames(1);
  EXPECT_EQ(UIDrawer::onDrawFinish.In(scene()).Count(), 1u);
  scene().Destroy(pc.Node());
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(4));  // during its last frame
  EXPECT_TRUE(builder.jobs.empty());
  Frames(1);
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(4));
  EXPECT_TRUE(builder.jobs.empty());
}

}  // namespace
