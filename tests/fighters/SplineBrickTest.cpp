#include <gtest/gtest.h>

#include "arena/SplineBrick.h"
#include "core/scene/Scene.h"
#include "tests/fighters/FighterFixture.h"

namespace {

// A player fighter whose left arm reaches from x = -0.4 to 8.6 along +x at
// y = 1.5, z = 0.3; its right arm is lifted out of the way.
class SplineBrickTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    builder = &ArmBuilder();
    player = &Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
    p.body->SetConstraints(FreezeAll);
    p.arm2->SetLocalPosition(Vec3(0.6f, 20, 0));
    Frames(1);
    UIDrawer::onDrawFinish.Fire(Line(10));
    Frames(6);
    ASSERT_EQ(Boxes(), 9u);
  }
  // Collider boxes of the left arm's mesh: one per kept segment.
  size_t Boxes() const {
    SceneNode* mesh = p.arm1->Child(0);
    return mesh ? mesh->ChildCount() : 0;
  }

  MeshCreator* builder = nullptr;
  PlayerCharacter* player = nullptr;
  FighterParts p;
};

TEST_F(SplineBrickTest, OwnBodyAndOwnArmsAreIgnored) {
  // The arm starts inside its own body box and crosses the other arm.
  p.arm2->SetLocalPosition(Vec3(0.6f, 0, 0));
  Steps(10);
  EXPECT_FALSE(player->BreakLocked());
  EXPECT_EQ(Boxes(), 9u);
}

TEST_F(SplineBrickTest, AnOpponentsBodyIsPushedThenTheArmBreaksNearestTheArmsOrigin) {
  FighterParts q;
  auto& foe = Fighter<AiCharacter>("Foe", Vec3(40, 0, 0), &q);
  Frames(1);
  q.root->SetPosition(Vec3(4.5f, 0, 0.3f));  // body box from x = 4 to 5
  Steps(1);
  EXPECT_EQ(foe.lastHitter.Get(), player);
  EXPECT_TRUE(player->BreakLocked());
  Steps(1);  // the push acts over the next step
  EXPECT_GT(q.body->Velocity().x, 0);
  EXPECT_GT(q.body->Velocity().y, 0);
  Frames(6);
  // The nearest point (4, 1.5, 0.3) is 4.4 along the arm: points 0 to 4 stay.
  EXPECT_EQ(Boxes(), 4u);
}

TEST_F(SplineBrickTest, LoosePiecesAreIgnoredAndSceneryBreaksWithoutAPush) {
  SceneNode& loose = scene().CreateNode("LoosePiece");
  loose.SetLayer(9);
  SceneNode& bit = scene().CreateNode("Bit", &loose);
  bit.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
  loose.SetPosition(Vec3(2, 1.5f, 0.3f));
  Steps(3);
  EXPECT_FALSE(player->BreakLocked());
  EXPECT_EQ(Boxes(), 9u);

  SceneNode& post = scene().CreateNode("Post");
  post.AddComponent<BoxCollider>().SetSize(Vec3(0.2f, 4, 0.2f));
  post.SetPosition(Vec3(6.6f, 1.5f, 0.3f));
  Steps(1);
  EXPECT_TRUE(player->BreakLocked());
  EXPECT_TRUE(player->CanPush());
  Frames(6);
  EXPECT_EQ(Boxes(), 7u);  // 6.5 - -0.4 = 6.9 along the arm: points 0 to 7 stay
}

TEST_F(SplineBrickTest, CrossingArmsBreakEachOtherWithoutAPush) {
  // A second player fighter turned a quarter turn: its arms run along -z,
  // placed so that its left arm crosses the first fighter's left arm.
  FighterParts q;
  auto& other = Fighter<PlayerCharacter>("Other", Vec3(40, 0, 0), &q);
  q.body->SetConstraints(FreezeAll);
  q.arm2->SetLocalPosition(Vec3(0.6f, 20, 0));
  q.root->SetEulerAngles(Vec3(0, 90, 0));  // its arms now run along -z
  Frames(1);
  UIDrawer::onDrawFinish.Fire(Line(10));
  Frames(6);
  SimulateFor(0.15);
  ASSERT_FALSE(player->BreakLocked());
  ASSERT_EQ(q.arm1->Child(0)->ChildCount(), 9u);
  // Its left arm node sits at world (x0, 1.5, z0); put it where it crosses
  // the first arm about 3 units along both.
  Vec3 armAt = q.arm1->Position() - q.root->Position();
  q.root->SetPosition(Vec3(2.6f, 0, 3.3f) - Vec3(armAt.x, 0, armAt.z));
  Steps(1);
  EXPECT_TRUE(player->BreakLocked());
  EXPECT_TRUE(other.BreakLocked());
  EXPECT_FALSE(player->lastHitter);
  EXPECT_FALSE(other.lastHitter);
  Frames(6);
  EXPECT_LT(Boxes(), 9u);
  EXPECT_LT(q.arm1->Child(0)->ChildCount(), 9u);
}

TEST_F(SplineBrickTest, AnArmWhoseFighterIsGoneDoesNothing) {
  SceneNode* mesh = p.arm1->Child(0);
  ASSERT_TRUE(mesh);
  // The arm mesh left without a fighter above it.
  mesh->SetParent(nullptr);
  SceneNode& post = scene().CreateNode("Post");
  post.AddComponent<BoxCollider>().SetSize(Vec3(0.2f, 4, 0.2f));
  post.SetPosition(mesh->TransformPoint(Vec3(3, 0, 0)));
  Steps(2);
  EXPECT_FALSE(player->BreakLocked());
}

}  // namespace
