#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "presentation/CameraController.h"
#include "tests/fighters/FighterFixture.h"

namespace {

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

using CharacterTest = FighterTest;

TEST_F(CharacterTest, SetUpColoursNamesAndMakesArmRecords) {
  FighterParts p;
  auto& pc = Fighter<PlayerCharacter>("Hero", Vec3(0), &p);
  pc.color = Rgba(0.2f, 0.4f, 0.6f, 1);
  Frames(1);
  EXPECT_EQ(p.label->text, "HERO");
  EXPECT_EQ(p.skin->material->color, Rgba(0.2f, 0.4f, 0.6f, 1));
  EXPECT_TRUE(p.skin->material.use_count() == 1);  // its own copy
}

TEST_F(CharacterTest, SearchPicksOnlyComputerFightersNearestFirst) {
  Floor();
  auto& player = Fighter<PlayerCharacter>("Player", Vec3(0));
  auto& near = Fighter<AiCharacter>("Near", Vec3(5, 0, 0));
  auto& far = Fighter<AiCharacter>("Far", Vec3(12, 0, 0));
  Fighter<AiCharacter>("OutOfRange", Vec3(0, 0, -60));
  SimulateFor(1.6);
  EXPECT_EQ(player.target.Get(), &near);
  // The player is closer to Near, but only computer fighters are candidates.
  EXPECT_EQ(near.target.Get(), &far);
  EXPECT_EQ(far.target.Get(), &near);

  // A destroyed target reads as none and the next search finds another.
  scene().Destroy(near.Node());
  SimulateFor(1.6);
  EXPECT_EQ(player.target.Get(), &far);
}

// The start hook names every part a fighter lacks in one warning, and
// still sets up what it can; a built fighter is complete and says nothing.
TEST_F(CharacterTest, StartNamesEveryMissingPartInOneWarning) {
  struct Case {
    const char* name;
    void (*spoil)(Scene&, FighterParts&);
    std::vector<const char*> named;
  } cases[] = {
      {"complete", [](Scene&, FighterParts&) {}, {}},
      {"no rigid body", [](Scene& s, FighterParts& p) { s.DestroyImmediate(p.body); }, {"a rigid body on the root"}},
      {"no body model and no collider",
       [](Scene& s, FighterParts& p) {
         s.DestroyImmediate(&p.anim->Node());
         s.DestroyImmediate(p.root->GetComponent<BoxCollider>());
       },
       {"an animated body model", "a body collider on the root"}},
      {"arm1 on the root, arm2 elsewhere",
       [](Scene& s, FighterParts& p) {
         p.arm1->SetParent(p.root);
         p.arm2->SetParent(nullptr);
       },
       {"a shoulder node between the root and arm1", "arm2 below the root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FighterParts p;
    auto& ai = Fighter<AiCharacter>(c.name, Vec3(0, 0, 100.0f * float(&c - cases)), &p);
    c.spoil(scene(), p);
    Log::Capture cap;
    Frames(1);
    EXPECT_EQ(cap.Warnings(), c.named.empty() ? 0 : 1);
    for (const char* part : c.named) EXPECT_TRUE(cap.Contains(part)) << part;
    EXPECT_FALSE(ai.nameText->text.empty());  // the rest of the set-up ran
  }

  // A bare character lacks everything, still in a single line.
  SceneNode& bare = scene().CreateNode("Bare", nullptr);
  bare.SetPosition(Vec3(0, 0, -100));
  bare.AddComponent<AiCharacter>();
  Log::Capture cap;
  Frames(1);
  EXPECT_EQ(cap.Warnings(), 1);
  for (const char* part : {"rigid body", "collider", "first child", "body model", "arm1", "arm2"})
    EXPECT_TRUE(cap.Contains(part)) << part;
}

TEST_F(CharacterTest, AloneLogsAboutOnceASecondAndStandsSpinning) {
  FighterParts p;
  Floor();
  auto& ai = Fighter<AiCharacter>("Loner", Vec3(0), &p);
  Frames(1);
  ai.StartPlaying();
  Log::Capture cap;
  Vec3 at = p.root->Position();
  SimulateFor(5.5);  // 990 degrees of spin
  EXPECT_GE(cap.Count("Couldnt find enemy"), 4);
  EXPECT_LE(cap.Count("Couldnt find enemy"), 11);
  EXPECT_FALSE(ai.target);
  ExpectVec(p.root->Position(), at);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
  EXPECT_GT(std::abs(glm::dot(p.spin->LocalRotation(), math::Identity())), 0.0f);
  EXPECT_LT(std::abs(glm::dot(p.spin->LocalRotation(), math::Identity())), 0.9999f);
}

// One movement step of `walker` toward `target`, checked against the rule:
// aim one unit from the target toward the arena centre, keep the vertical
// part of the walk, turn level toward the target.
TEST_F(CharacterTest, WalkAimsOneUnitInsideTheTargetAndKeepsFacingLevel) {
  struct Case {
    Vec3 targetAt;
    Vec3 areaCenter;
    Vec3 aim;
  };
  const Case cases[] = {
      {{10, 0, 0}, {20, 0, 0}, {11, 0, 0}},
      {{10, 4, 0}, {10, 4, -5}, {10, 4, -1}},  // a target above pulls upward
      {{10, 0, 10}, {10, 0, 10}, {10, 0, 10}},  // target at the centre: straight at it
  };
  for (const Case& c : cases) {
    FighterParts p;
    Floor();
    auto& walker = Fighter<AiCharacter>("Walker", Vec3(0), &p);
    auto& target = Fighter<AiCharacter>("Target", c.targetAt);
    walker.AreaCenter = c.areaCenter;
    Frames(1);
    walker.target = Ref<Character>(&target);
    walker.StartPlaying();
    Steps(1);
    Vec3 d = glm::normalize(c.aim - Vec3(0));
    ExpectVec(p.root->Position(), d * walker.moveSpeed * Dt());
    EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 1);
    Vec3 f = c.targetAt - p.root->Position();
    f.y = 0;
    Quat want = math::Nlerp(math::Identity(), math::LookRotation(f), Dt());
    EXPECT_NEAR(std::abs(glm::dot(p.root->Rotation(), want)), 1.0f, 1e-5f);
    ExpectVec(p.root->Up(), Vec3(0, 1, 0), 1e-5f);
    scene().LoadNow([](Scene&) {});
  }
}

TEST_F(CharacterTest, NotGroundedNeitherWalksNorTurnsButSpins) {
  FighterParts p;
  auto& walker = Fighter<AiCharacter>("Walker", Vec3(0));
  (void)walker;
  auto& w = Fighter<AiCharacter>("Floating", Vec3(0, 0, -5), &p);
  Frames(1);
  w.target = Ref<Character>(&walker);
  w.StartPlaying();
  Steps(10);
  ExpectVec(p.root->Position(), Vec3(0, 0, -5));
  EXPECT_NEAR(std::abs(glm::dot(p.root->Rotation(), math::Identity())), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
  Quat spun = math::AngleAxis(180.0f * Dt() * 10, math::kUp);
  EXPECT_NEAR(std::abs(glm::dot(p.spin->LocalRotation(), spun)), 1.0f, 1e-4f);
}

TEST_F(CharacterTest, StartPlayingTwiceRunsOneMovementAndDisablingEndsIt) {
  FighterParts p;
  Floor();
  auto& w = Fighter<AiCharacter>("Walker", Vec3(0), &p);
  auto& t = Fighter<AiCharacter>("Target", Vec3(0, 0, 30));
  w.AreaCenter = Vec3(0, 0, 30);
  Frames(1);
  w.target = Ref<Character>(&t);
  w.StartPlaying();
  w.StartPlaying();
  Steps(5);
  EXPECT_NEAR(p.root->Position().z, 5 * w.moveSpeed * Dt(), 1e-4f);

  w.SetEnabled(false);
  Steps(1);
  EXPECT_FALSE(w.IsMoving());
  w.SetEnabled(true);
  w.StartPlaying();
  EXPECT_TRUE(w.IsMoving());
  w.StopMoving();
  EXPECT_FALSE(w.IsMoving());
}

TEST_F(CharacterTest, DestroyedTargetMidWalkReadsAsNone) {
  FighterParts p;
  Floor();
  auto& w = Fighter<AiCharacter>("Walker", Vec3(0), &p);
  auto& t = Fighter<AiCharacter>("Target", Vec3(0, 0, 30));
  Frames(1);
  w.target = Ref<Character>(&t);
  w.StartPlaying();
  Steps(2);
  scene().Destroy(t.Node());
  Vec3 at = p.root->Position();
  Steps(3);
  ExpectVec(p.root->Position(), at);
  EXPECT_FLOAT_EQ(p.anim->GetFloat("MoveSpeed"), 0);
}

TEST_F(CharacterTest, PushHasACooldownAndIgnoresMass) {
  FighterParts pb, pc, pd;
  auto& a = Fighter<AiCharacter>("A", Vec3(0));
  auto& b = Fighter<AiCharacter>("B", Vec3(0, 0, 4), &pb);
  auto& c = Fighter<AiCharacter>("C", Vec3(4, 0, 0), &pc);
  auto& d = Fighter<AiCharacter>("D", Vec3(-4, 0, 0), &pd);
  pc.body->SetMass(7);
  Frames(1);
  // Only pushes that land are heard.
  std::vector<Character::PushHit> heard;
  Subscription sub = Character::onPushed.In(scene()).Subscribe([&](const Character::PushHit& h) { heard.push_back(h); });

  a.Push(&b);
  EXPECT_FALSE(a.CanPush());
  a.Push(&c);  // within the second: nothing
  Steps(1);
  Vec3 dir = glm::normalize(Vec3(0, 1, 1));
  ExpectVec(pb.body->Velocity(), dir * 100.0f * Dt(), 1e-3f);
  ExpectVec(pc.body->Velocity(), Vec3(0));
  EXPECT_EQ(b.lastHitter.Get(), &a);
  EXPECT_FALSE(c.lastHitter);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].pusher.Get(), &a);
  EXPECT_EQ(heard[0].pushed.Get(), &b);
  EXPECT_FLOAT_EQ(heard[0].force, a.pushForce);

  // Another pusher may push the same victim in the same second.
  d.Push(&b);
  EXPECT_EQ(b.lastHitter.Get(), &d);

  SimulateFor(1.0);
  EXPECT_TRUE(a.CanPush());
  a.Push(&c);  // seven times heavier, the same change of velocity
  Steps(1);
  ExpectVec(pc.body->Velocity(), glm::normalize(Vec3(1, 1, 0)) * 100.0f * Dt(), 1e-3f);
  EXPECT_EQ(c.lastHitter.Get(), &a);

  SimulateFor(1.0);
  a.Push(nullptr);  // none is ignored, no cooldown
  EXPECT_TRUE(a.CanPush());
}

TEST_F(CharacterTest, BodyContactPushesBothWays) {
  auto& a = Fighter<AiCharacter>("A", Vec3(0));
  auto& b = Fighter<AiCharacter>("B", Vec3(0.6f, 0, 0));  // body boxes 0.1 into each other
  Frames(1);
  Steps(2);
  EXPECT_EQ(b.lastHitter.Get(), &a);
  EXPECT_EQ(a.lastHitter.Get(), &b);
  EXPECT_FALSE(a.CanPush());
  EXPECT_FALSE(b.CanPush());
}

TEST_F(CharacterTest, GrowScalesWeighsAndKeepsArmsAtTheirWorldSize) {
  FighterParts p;
  scene().LoadNow([](Scene& s) {
    SceneNode& cam = s.CreateNode("Camera");
    cam.SetPosition(Vec3(0, 10, -20));
    cam.AddComponent<CameraController>();
  });
  SceneNode& popup = scene().CreateTemplate("PlusOne");
  SceneNode& popupText = scene().CreateNode("Text", &popup);
  popupText.AddComponent<UIText>().text = "+1";
  auto& f = Fighter<AiCharacter>("Killer", Vec3(3, 0, 1), &p);
  f.plusOne = Ref<SceneNode>(&popup);
  Frames(1);
  const Vec3 armScale = p.shoulders->LossyScale();
  const Vec3 armPos = p.shoulders->Position();
  const size_t parts = p.root->ChildCount();  // the popup comes last

  f.Grow();
  EXPECT_EQ(f.killCount(), 1);
  ExpectVec(p.root->LocalScale(), Vec3(1.25f));
  EXPECT_FLOAT_EQ(p.body->Mass(), 2);
  ExpectVec(p.shoulders->LossyScale(), armScale);
  ExpectVec(p.shoulders->Position(), armPos);
  ASSERT_EQ(p.root->ChildCount(), parts + 1);
  SceneNode* copy = p.root->Child(parts);
  // Placed at 3 units above the feet before the body grew, and grown with it.
  ExpectVec(copy->LocalPosition(), Vec3(0, 3, 0));
  ExpectVec(copy->Forward(), glm::normalize(Vec3(0, 10, -20) - Vec3(3, 3, 1)));

  f.Grow();
  f.Grow();
  EXPECT_EQ(f.killCount(), 3);
  EXPECT_EQ(p.root->ChildCount(), parts + 1);  // no second popup
  EXPECT_EQ(copy->Child(0)->GetComponent<UIText>()->text, "+2");
  ExpectVec(p.root->LocalScale(), Vec3(1.75f));
  EXPECT_FLOAT_EQ(p.body->Mass(), 4);
  ExpectVec(p.shoulders->LossyScale(), armScale, 1e-3f);
  ExpectVec(p.shoulders->Position(), armPos, 1e-3f);

  // Once the popup is gone the next kill makes a new one.
  scene().Destroy(copy);
  Frames(1);
  f.Grow();
  EXPECT_EQ(p.root->ChildCount(), parts + 1);
  EXPECT_EQ(p.root->Child(parts)->Child(0)->GetComponent<UIText>()->text, "+1");
}

}  // namespace
