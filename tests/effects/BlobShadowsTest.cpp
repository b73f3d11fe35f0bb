#include "effects/BlobShadows.h"

#include <algorithm>

#include "arena/MoveToIcon.h"
#include "armbuild/Layers.h"
#include "core/render/QuadBatch.h"
#include "effects/EffectsFixture.h"

namespace {

class BlobShadowsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // A 20 x 20 slab with its top face at y = 1.
    SceneNode& ground = scene().CreateNode("Ground");
    ground.SetPosition({0, 0, 0});
    BoxCollider& box = ground.AddComponent<BoxCollider>();
    box.SetSize({20, 2, 20});
    shadows = &Add<BlobShadows>("Shadows");
    shadows->ground = Ref<SceneNode>(&ground);
  }

  const std::vector<QuadBatch::Quad>& Quads() { return shadows->GetComponent<QuadBatch>()->quads; }
  // The shadow nearest to (x, z); none when there is no shadow at all.
  const QuadBatch::Quad* Near(float x, float z) {
    const QuadBatch::Quad* best = nullptr;
    float d = 1e9f;
    for (const auto& q : Quads()) {
      const float e = glm::length(Vec2(q.center.x - x, q.center.z - z));
      if (e < d) {
        d = e;
        best = &q;
      }
    }
    return best;
  }
  static float Area(const QuadBatch::Quad& q) { return glm::length(glm::cross(q.u, q.v)); }

  BlobShadows* shadows = nullptr;
};

TEST_F(BlobShadowsTest, FighterShadowFollowsShrinksWithHeightAndGoesWithIt) {
  FighterParts p;
  Fighter<AiCharacter>("A", Vec3(2, 1, 3), &p);
  Frames(1);
  ASSERT_EQ(Quads().size(), 1u);  // the body: no arms built here
  const QuadBatch::Quad ground = Quads()[0];
  EXPECT_NEAR(ground.center.x, 2, 1e-4f);
  EXPECT_NEAR(ground.center.z, 3, 1e-4f);
  EXPECT_GT(ground.center.y, 1.0f);  // just over the top face, never in it
  EXPECT_LT(ground.center.y, 1.05f);
  EXPECT_NEAR(glm::dot(ground.u, Vec3(0, 1, 0)), 0, 1e-5f);  // lying flat
  EXPECT_NEAR(glm::dot(ground.v, Vec3(0, 1, 0)), 0, 1e-5f);

  p.root->SetPosition({-4, 1, 1});
  Frames(1);
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_NEAR(Quads()[0].center.x, -4, 1e-4f);
  EXPECT_NEAR(Quads()[0].center.z, 1, 1e-4f);

  // Shoved up: smaller and fainter, and gone high enough up.
  float lastArea = Area(ground), lastAlpha = ground.color.a;
  for (float up : {2.0f, 4.0f, 6.0f}) {
    p.root->SetPosition({-4, 1 + up, 1});
    Frames(1);
    ASSERT_EQ(Quads().size(), 1u) << up;
    EXPECT_EQ(Quads()[0].center.y, ground.center.y);
    EXPECT_LT(Area(Quads()[0]), lastArea) << up;
    EXPECT_LT(Quads()[0].color.a, lastAlpha) << up;
    lastArea = Area(Quads()[0]);
    lastAlpha = Quads()[0].color.a;
  }
  p.root->SetPosition({-4, 30, 1});
  Frames(1);
  EXPECT_TRUE(Quads().empty());

  // Off the edge, or fallen below the top: nothing.
  for (Vec3 at : {Vec3(12, 1, 0), Vec3(0, 1, -10.5f), Vec3(0, -3, 0)}) {
    p.root->SetPosition(at);
    Frames(1);
    EXPECT_TRUE(Quads().empty()) << at.x << " " << at.y << " " << at.z;
  }

  p.root->SetPosition({0, 1, 0});
  Frames(1);
  EXPECT_EQ(Quads().size(), 1u);
  p.root->SetActive(false);
  Frames(1);
  EXPECT_TRUE(Quads().empty());
  p.root->SetActive(true);
  scene().Destroy(p.root);
  Frames(1);  // on its way out this frame: no shadow already
  EXPECT_TRUE(Quads().empty());
  Frames(1);
  EXPECT_TRUE(Quads().empty());
}

TEST_F(BlobShadowsTest, LoosePiecesCastAlongTheirLengthAndCoinsCastDiscs) {
  // A loose piece: a root on the loose layer holding an arm mesh node with
  // ten collider boxes end to end along x, from x = 0 to x = 5.
  SceneNode& loose = scene().CreateNode("LooseArm");
  loose.SetLayer(Layers::kLoose);
  loose.SetPosition({-5, 2, 4});
  SceneNode& arm = scene().CreateNode("Arm", &loose);
  for (int i = 0; i < 10; ++i) {
    SceneNode& box = scene().CreateNode("Box", &arm);
    box.SetLocalPosition({0.25f + 0.5f * float(i), 0, 0});
    box.SetLocalRotation(math::LookRotation(Vec3(1, 0, 0)));
    box.AddComponent<BoxCollider>().SetSize({0.4f, 0.4f, 0.5f});
  }
  SceneNode& coin = scene().CreateNode("Coin");
  coin.SetPosition({6, 1.5f, -6});
  coin.AddComponent<MoveToIcon>();
  Frames(1);

  std::vector<QuadBatch::Quad> piece;
  for (const auto& q : Quads())
    if (q.center.z > 0) piece.push_back(q);
  ASSERT_GE(piece.size(), 3u);
  ASSERT_LE(piece.size(), 5u);  // stretches, not a blob per box
  float lo = 1e9f, hi = -1e9f;
  for (const auto& q : piece) {
    const float reach = std::abs(q.u.x) + std::abs(q.v.x);
    lo = std::min(lo, q.center.x - reach);
    hi = std::max(hi, q.center.x + reach);
    EXPECT_NEAR(q.center.z, 4, 1e-4f);
  }
  EXPECT_LT(lo, -5.0f);  // covers the piece from end to end
  EXPECT_GT(hi, 0.0f);

  const QuadBatch::Quad* disc = Near(6, -6);
  ASSERT_NE(disc, nullptr);
  EXPECT_NEAR(disc->center.x, 6, 1e-4f);
  EXPECT_NEAR(glm::length(disc->u), glm::length(disc->v), 1e-4f);

  scene().Destroy(&loose);
  scene().Destroy(&coin);
  Frames(2);
  EXPECT_TRUE(Quads().empty());
}

TEST_F(BlobShadowsTest, ArmsCastAlongTheirLengthAndOldArmsCastNothing) {
  ArmBuilder();
  FighterParts p;
  Fighter<PlayerCharacter>("You", Vec3(0, 1, 0), &p);
  p.body->SetConstraints(FreezeAll);
  Frames(1);
  auto reach = [&] {
    float far = 0;
    for (const auto& q : Quads()) far = std::max(far, glm::length(Vec2(q.center.x, q.center.z)));
    return far;
  };
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(12));
  Frames(6);
  ASSERT_GE(p.arm1->ChildCount(), 1u);
  EXPECT_GE(Quads().size(), 9u);  // the body and both arms, a few stretches each
  EXPECT_GT(reach(), 7.0f);       // out to near the ends of the 11-unit arms
  UIDrawer::onDrawFinish.In(scene()).Fire(Line(3));
  Frames(6);
  EXPECT_LT(reach(), 3.5f);  // the long arms' shadows went with them
}

TEST_F(BlobShadowsTest, NoGroundNoShadows) {
  Fighter<AiCharacter>("A", Vec3(0, 1, 0));
  shadows->ground = Ref<SceneNode>();
  Frames(1);
  EXPECT_TRUE(Quads().empty());
}

}  // namespace
