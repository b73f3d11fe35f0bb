#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "arena/SplineBrick.h"
#include "armbuild/Layers.h"
#include "core/scene/Scene.h"
#include "tests/fighters/FighterFixture.h"

namespace {

// A player fighter whose arms come from the sketch panel's finish event,
// with the arm build queue running.
class ArmTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    builder = &ArmBuilder();
    player = &Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
    p.body->SetConstraints(FreezeAll);
    Frames(1);
  }
  // Gives both arms the shape of `sketch` and lets the queue place them.
  void Draw(const std::vector<Vec2>& sketch) {
    UIDrawer::onDrawFinish.In(scene()).Fire(sketch);
    Frames(6);
  }
  std::vector<Vec2> Points(const MeshCreator::Job& j) { return *j.points; }

  MeshCreator* builder = nullptr;
  PlayerCharacter* player = nullptr;
  FighterParts p;
};

TEST_F(ArmTest, EverySketchBuildsBothArmsFromOneArray) {
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(10));
  ASSERT_EQ(builder->jobs.size(), 2u);
  EXPECT_EQ(builder->jobs[0].points, builder->jobs[1].points);
  EXPECT_EQ(builder->jobs[0].parents[0].Get(), p.arm1);
  EXPECT_EQ(builder->jobs[1].parents[0].Get(), p.arm2);
  EXPECT_TRUE(builder->jobs[0].addscript);
  EXPECT_TRUE(builder->jobs[0].trigger);
  Frames(6);
  ASSERT_GE(p.arm1->ChildCount(), 1u);
  EXPECT_TRUE(p.arm1->Child(0)->GetComponent<SplineBrick>());
  EXPECT_TRUE(p.arm2->Child(0)->GetComponent<SplineBrick>());
}

TEST_F(ArmTest, BreakKeepsUpToTheHitAndDropsTheRestAsAFallingPiece) {
  World().SetGravity(Vec3(0, -9.81f, 0));
  Draw(Line(10));
  ASSERT_TRUE(builder->jobs.empty());

  // Within reach of point 4 (2, 0 is too far) and of no earlier point.
  player->BreakArmOn(Vec2(3.2f, 0.1f), p.arm1);
  ASSERT_EQ(builder->jobs.size(), 2u);
  const MeshCreator::Job& kept = builder->jobs[0];
  EXPECT_EQ(kept.parents[0].Get(), p.arm1);
  EXPECT_EQ(Points(kept), Line(4));
  const MeshCreator::Job& piece = builder->jobs[1];
  const std::vector<Vec2> all = Line(10);
  const std::vector<Vec2> rest(all.begin() + 4, all.end());
  EXPECT_EQ(Points(piece), rest);
  EXPECT_FALSE(piece.trigger);
  EXPECT_FALSE(piece.addscript);
  Ref<SceneNode> loose = piece.parents[0];
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->Layer(), Layers::kLoose);
  EXPECT_EQ(loose->Parent(), nullptr);
  Vec3 at = p.arm1->TransformPoint(Vec3(3.2f, 0.1f, 0));
  EXPECT_NEAR(glm::distance(loose->Position(), at), 0, 1e-4f);

  // The piece is built, falls, and is gone 1.5 seconds after the break.
  Frames(6);
  ASSERT_GE(loose->ChildCount(), 1u);
  SceneNode* mesh = loose->Child(0);
  EXPECT_FALSE(mesh->GetComponent<SplineBrick>());
  float y0 = mesh->Position().y;
  SimulateFor(0.5);
  ASSERT_TRUE(loose);
  EXPECT_LT(loose->Child(0)->Position().y, y0 - 0.3f);
  SimulateFor(0.95);
  EXPECT_FALSE(loose);
}

TEST_F(ArmTest, WhereTheHitLandsDecidesTheLoosePiece) {
  struct Case {
    Vec2 hit;
    size_t kept;
    bool piece;
  };
  const Case cases[] = {
      {{9.1f, 0}, 10, false},   // the last point
      {{8.2f, 0}, 9, false},    // the one before: one point cut, no piece
      {{0.3f, 0.2f}, 1, true},  // the first point: a single point kept
      {{4.5f, 3}, 10, false},   // out of reach: unchanged, no piece
  };
  for (const Case& c : cases) {
    Draw(Line(10));
    SimulateFor(0.15);  // past the break lock of the previous case
    player->BreakArmOn(c.hit, p.arm2);
    ASSERT_GE(builder->jobs.size(), 1u);
    EXPECT_EQ(builder->jobs[0].parents[0].Get(), p.arm2);
    EXPECT_EQ(builder->jobs[0].points->size(), c.kept);
    EXPECT_EQ(builder->jobs.size(), c.piece ? 2u : 1u);
    Frames(8);
  }
}

TEST_F(ArmTest, OneBreakLockServesBothArmsForATenthOfASecond) {
  Draw(Line(10));
  player->BreakArmOn(Vec2(6, 0), p.arm1);
  EXPECT_TRUE(player->BreakLocked());
  SimulateFor(0.05);
  const size_t queued = builder->jobs.size();
  player->BreakArmOn(Vec2(3, 0), p.arm2);
  player->BreakArmOn(Vec2(2, 0), p.arm1);
  EXPECT_EQ(builder->jobs.size(), queued);
  SimulateFor(0.06);
  EXPECT_FALSE(player->BreakLocked());
  player->BreakArmOn(Vec2(3, 0), p.arm2);
  ASSERT_EQ(builder->jobs.size(), queued + 2);
  EXPECT_EQ(builder->jobs[queued].parents[0].Get(), p.arm2);
  EXPECT_EQ(builder->jobs[queued].points->size(), 4u);
}

TEST_F(ArmTest, TheLeftArmIsMatchedByIdentityAndAnythingElseBreaksTheRight) {
  SceneNode* others[] = {p.arm2, p.shoulders, nullptr};
  for (SceneNode* other : others) {
    Draw(Line(10));
    SimulateFor(0.15);
    player->BreakArmOn(Vec2(5, 0), other);
    ASSERT_FALSE(builder->jobs.empty());
    EXPECT_EQ(builder->jobs[0].parents[0].Get(), p.arm2);
  }
  Draw(Line(10));
  SimulateFor(0.15);
  player->BreakArmOn(Vec2(5, 0), p.arm1);
  EXPECT_EQ(builder->jobs[0].parents[0].Get(), p.arm1);
}

TEST_F(ArmTest, BreakingTheLeftArmGivesItANewArrayAndLeavesTheSharedOne) {
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(10));
  SketchPoints shared = builder->jobs[0].points;
  Frames(6);
  player->BreakArmOn(Vec2(5, 0), p.arm1);
  EXPECT_NE(builder->jobs[0].points, shared);
  EXPECT_EQ(shared->size(), 10u);
  Frames(8);
  SimulateFor(0.15);
  // The right arm still breaks on the whole shared shape.
  player->BreakArmOn(Vec2(7, 0), p.arm2);
  EXPECT_EQ(builder->jobs[0].points->size(), 8u);
}

TEST_F(ArmTest, NotFiniteBreakPointsAndGoneArmsAreIgnored) {
  Draw(Line(10));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  player->BreakArmOn(Vec2(nan, 0), p.arm1);
  player->BreakArmOn(Vec2(0, inf), p.arm1);
  EXPECT_TRUE(builder->jobs.empty());
  EXPECT_FALSE(player->BreakLocked());

  // An arm node destroyed under a break: nothing is queued for it.
  scene().DestroyImmediate(p.arm1);
  player->BreakArmOn(Vec2(5, 0), nullptr);  // breaks the right arm
  ASSERT_EQ(builder->jobs.size(), 2u);
  SimulateFor(0.15);
  player->BreakArmOn(Vec2(5, 0), p.arm2);
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(4));
  Frames(8);
}

}  // namespace
