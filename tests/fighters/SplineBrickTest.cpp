#include <gtest/gtest.h>

#include "arena/SplineBrick.h"
#include "armbuild/Layers.h"
#include "core/scene/Scene.h"
#include "tests/fighters/FighterFixture.h"

namespace {

// A player fighter turned to face -z, so that its left arm reaches 9 units
// along +x from its arm node (Along(0) to Along(9)); its right arm is lifted
// out of the way.
class SplineBrickTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    builder = &ArmBuilder();
    player = &Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
    p.root->SetEulerAngles(Vec3(0, 180, 0));
    p.body->SetConstraints(FreezeAll);
    p.arm2->SetLocalPosition(Vec3(0.6f, 20, 0));
    Frames(1);
    UIDrawer::onDrawFinish.In(scene()).Fire(Line(10));
    Frames(6);
    ASSERT_EQ(Boxes(), 9u);
  }
  // Collider boxes of the left arm's mesh: one per kept segment.
  // The point `d` units along the left arm's axis.
  Vec3 Along(float d) const { return p.arm1->Position() + Vec3(d, 0, 0); }
  size_t Boxes() const {
    SceneNode* mesh = p.arm1->Child(0);
    return mesh ? mesh->ChildCount() : 0;
  }

  MeshCreator* builder = nullptr;
  PlayerCharacter* player = nullptr;
  FighterParts p;
};

TEST_F(SplineBrickTest, OwnBodyAndOwnArmsAreIgnored) {
  // Both arms start inside the body box, the one lying along the other.
  p.arm1->SetLocalPosition(Vec3(0));
  p.arm2->SetLocalPosition(Vec3(0));
  p.arm2->SetLocalRotation(p.arm1->LocalRotation());
  Steps(10);
  EXPECT_FALSE(player->BreakLocked());
  EXPECT_EQ(Boxes(), 9u);
}

TEST_F(SplineBrickTest, AnOpponentsBodyIsPushedThenTheArmBreaksNearestTheArmsOrigin) {
  FighterParts q;
  auto& foe = Fighter<AiCharacter>("Foe", Vec3(40, 0, 0), &q);
  Frames(1);
  const float half = q.root->GetComponent<BoxCollider>()->Size().x / 2;
  q.root->SetPosition(Along(4.4f + half) * Vec3(1, 0, 1));  // the body box's near face 4.4 along
  Steps(1);
  EXPECT_EQ(foe.lastHitter.Get(), player);
  EXPECT_TRUE(player->BreakLocked());
  Steps(1);  // the push acts over the next step
  EXPECT_GT(q.body->Velocity().x, 0);
  EXPECT_GT(q.body->Velocity().y, 0);
  Frames(6);
  // The nearest point is 4.4 along the arm: points 0 to 4 stay.
  EXPECT_EQ(Boxes(), 4u);
}

TEST_F(SplineBrickTest, LoosePiecesAreIgnoredAndSceneryBreaksWithoutAPush) {
  SceneNode& loose = scene().CreateNode("LoosePiece");
  loose.SetLayer(Layers::kLoose);
  SceneNode& bit = scene().CreateNode("Bit", &loose);
  bit.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
  loose.SetPosition(Along(2.4f));
  Steps(3);
  EXPECT_FALSE(player->BreakLocked());
  EXPECT_EQ(Boxes(), 9u);

  SceneNode& post = scene().CreateNode("Post");
  post.AddComponent<BoxCollider>().SetSize(Vec3(0.2f, 4, 0.2f));
  post.SetPosition(Along(7.0f));
  Steps(1);
  EXPECT_TRUE(player->BreakLocked());
  EXPECT_TRUE(player->CanPush());
  Frames(6);
  EXPECT_EQ(Boxes(), 7u);  // its near face 6.9 along the arm: points 0 to 7 stay
}

TEST_F(SplineBrickTest, CrossingArmsBreakEachOtherWithoutAPush) {
  // A second player fighter turned so that its left arm runs along -z,
  // placed so that it crosses the first fighter's left arm.
  FighterParts q;
  auto& other = Fighter<PlayerCharacter>("Other", Vec3(40, 0, 0), &q);
  q.body->SetConstraints(FreezeAll);
  q.arm2->SetLocalPosition(Vec3(0.6f, 20, 0));
  q.root->SetEulerAngles(Vec3(0, -90, 0));  // its left arm now runs along -z
  Frames(1);
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(10));
  Frames(6);
  SimulateFor(0.15);
  ASSERT_FALSE(player->BreakLocked());
  ASSERT_EQ(q.arm1->Child(0)->ChildCount(), 9u);
  // Put its left arm node 3 units beside the first arm, 3 units along it,
  // so the two cross about 3 units along both.
  Vec3 armAt = q.arm1->Position() - q.root->Position();
  q.root->SetPosition((Along(3) + Vec3(0, 0, 3) - armAt) * Vec3(1, 0, 1));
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
