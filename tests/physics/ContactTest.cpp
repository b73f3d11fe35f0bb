// Contact and trigger hooks: when they fire, what they carry, who gets
// them, and hooks that change the world while the contacts are delivered.

#include <algorithm>
#include <random>
#include <vector>

#include "core/physics/ContactTracker.h"
#include "physics/PhysicsFixture.h"

TEST_F(PhysicsTest, CollisionHookCarriesBothSidesAndAPointOnTheTouchingFaces) {
  SceneNode& floor = CreateFloor();
  HitLog& floorLog = floor.AddComponent<HitLog>();
  RigidBody& box = CreateBox("box", Vec3(2, 1.5f, 0));
  HitLog& boxLog = box.Node().AddComponent<HitLog>();
  // Contact hooks reach disabled components too.
  HitLog& disabledLog = box.Node().AddComponent<HitLog>();
  disabledLog.SetEnabled(false);
  SimulateFor(2);

  EXPECT_EQ(disabledLog.collisions.size(), 1u);
  ASSERT_EQ(boxLog.collisions.size(), 1u);  // resting contact reports once
  ASSERT_EQ(floorLog.collisions.size(), 1u);
  const Collision& b = boxLog.collisions[0];
  EXPECT_EQ(b.collider.Get(), floor.GetComponent<BoxCollider>());
  EXPECT_EQ(b.node.Get(), &floor);
  EXPECT_EQ(b.rigidbody.Get(), nullptr);
  EXPECT_EQ(b.thisCollider.Get(), box.Node().GetComponent<BoxCollider>());
  ASSERT_FALSE(b.contacts.empty());
  for (const ContactPoint& p : b.contacts) {
    EXPECT_NEAR(p.point.y, 0, 0.05f);
    EXPECT_LE(std::abs(p.point.x - 2), 0.51f);
    EXPECT_LE(std::abs(p.point.z), 0.51f);
    EXPECT_NEAR(p.normal.y, 1, 1e-3f);  // from the floor toward the box
  }
  const Collision& f = floorLog.collisions[0];
  EXPECT_EQ(f.rigidbody.Get(), &box);
  EXPECT_EQ(f.thisCollider.Get(), floor.GetComponent<BoxCollider>());
  EXPECT_NEAR(f.contacts[0].normal.y, -1, 1e-3f);
  EXPECT_EQ(boxLog.triggers.size(), 0u);
}

TEST_F(PhysicsTest, TriggerReportsOneEnterAndGivesNoResponse) {
  World().SetGravity(Vec3(0));
  SceneNode& zone = scene().CreateNode("zone");
  auto& zoneBox = zone.AddComponent<BoxCollider>();
  zoneBox.SetSize(Vec3(4));
  zoneBox.SetTrigger(true);
  HitLog& zoneLog = zone.AddComponent<HitLog>();
  RigidBody& box = CreateBox("box", Vec3(-3, 0, 0));
  HitLog& boxLog = box.Node().AddComponent<HitLog>();
  box.SetVelocity(Vec3(2, 0, 0));
  SimulateFor(1.5);  // well inside by now, and still moving through
  EXPECT_NEAR(box.Velocity().x, 2, 1e-4f);
  ASSERT_EQ(zoneLog.triggers.size(), 1u);
  EXPECT_EQ(zoneLog.triggers[0].Get(), box.Node().GetComponent<BoxCollider>());
  ASSERT_EQ(boxLog.triggers.size(), 1u);
  EXPECT_EQ(boxLog.triggers[0].Get(), &zoneBox);
  EXPECT_TRUE(zoneLog.collisions.empty());
  EXPECT_TRUE(boxLog.collisions.empty());

  // Leaving and coming back is a new enter.
  box.SetVelocity(Vec3(0));
  box.Node().SetPosition(Vec3(10, 0, 0));
  Steps(3);
  box.Node().SetPosition(Vec3(0, 0, 0));
  Steps(3);
  EXPECT_EQ(zoneLog.triggers.size(), 2u);
}

TEST_F(PhysicsTest, ArmTriggersOnAFrozenBodyReachTheArmAndItsBodyNode) {
  // An arm: a frozen body on the arm node, trigger boxes on child nodes,
  // carried by a fighter that walks into a static post.
  SceneNode& fighter = scene().CreateNode("fighter");
  SceneNode& arm = scene().CreateNode("arm", &fighter);
  arm.AddComponent<RigidBody>().SetConstraints(FreezeAll);
  HitLog& armLog = arm.AddComponent<HitLog>();
  std::vector<HitLog*> boxLogs;
  for (int i = 0; i < 3; ++i) {
    SceneNode& b = scene().CreateNode("box" + std::to_string(i), &arm);
    b.SetLayer(10);
    b.SetLocalPosition(Vec3(1.2f * float(i), 0, 0));
    b.AddComponent<BoxCollider>().SetTrigger(true);
    boxLogs.push_back(&b.AddComponent<HitLog>());
  }
  SceneNode& post = scene().CreateNode("post");
  post.SetPosition(Vec3(0, 0, 5));
  post.AddComponent<BoxCollider>();
  HitLog& postLog = post.AddComponent<HitLog>();
  for (int i = 0; i < 50; ++i) {
    fighter.Translate(Vec3(0, 0, 0.1f));
    Steps(1);
  }
  // Only the first box reaches the post; the body node hears it too.
  EXPECT_EQ(boxLogs[0]->triggers.size(), 1u);
  EXPECT_EQ(boxLogs[1]->triggers.size(), 0u);
  EXPECT_EQ(boxLogs[2]->triggers.size(), 0u);
  ASSERT_EQ(armLog.triggers.size(), 1u);
  EXPECT_EQ(armLog.triggers[0].Get(), post.GetComponent<BoxCollider>());
  ASSERT_EQ(postLog.triggers.size(), 1u);
  EXPECT_EQ(&postLog.triggers[0]->Node(), arm.Child(0));
  EXPECT_TRUE(armLog.collisions.empty());
}

TEST_F(PhysicsTest, TwoArmsOfTriggersSeeEachOther) {
  auto makeArm = [&](const char* name, const Vec3& pos) -> HitLog& {
    SceneNode& arm = scene().CreateNode(name);
    arm.SetPosition(pos);
    arm.AddComponent<RigidBody>().SetConstraints(FreezeAll);
    arm.AddComponent<BoxCollider>().SetTrigger(true);
    return arm.AddComponent<HitLog>();
  };
  HitLog& a = makeArm("a", Vec3(0));
  HitLog& b = makeArm("b", Vec3(0.5f, 0, 0));
  Steps(3);
  EXPECT_EQ(a.triggers.size(), 1u);
  EXPECT_EQ(b.triggers.size(), 1u);
}

TEST_F(PhysicsTest, ACrowdOfTriggersReportsEachTouchingPairOnce) {
  // A 9 x 9 grid of trigger boxes 0.6 apart: each overlaps its eight
  // neighbours and nothing farther. Enough pairs that the step sorts its
  // contact keys the long way; every pair is heard once, on both sides,
  // and never again while it stays.
  constexpr int kSide = 9;
  std::vector<HitLog*> logs;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      SceneNode& n = scene().CreateNode("cell");
      n.SetPosition(Vec3(0.6f * float(i), 0, 0.6f * float(j)));
      n.AddComponent<RigidBody>().SetConstraints(FreezeAll);
      n.AddComponent<BoxCollider>().SetTrigger(true);
      logs.push_back(&n.AddComponent<HitLog>());
    }
  Steps(5);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      const int across = (i > 0) + (i < kSide - 1) + 1, along = (j > 0) + (j < kSide - 1) + 1;
      const HitLog& log = *logs[size_t(i * kSide + j)];
      EXPECT_EQ(log.triggers.size(), size_t(across * along - 1)) << i << ", " << j;
      std::vector<const void*> seen;
      for (const auto& t : log.triggers) seen.push_back(t.Identity());
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << i << ", " << j;
    }
}

TEST_F(PhysicsTest, CompoundBodyReportsPerColliderToBothNodes) {
  CreateFloor();
  SceneNode& root = scene().CreateNode("root");
  root.SetPosition(Vec3(0, 2, 0));
  RigidBody& rb = root.AddComponent<RigidBody>();
  HitLog& rootLog = root.AddComponent<HitLog>();
  SceneNode& foot = scene().CreateNode("foot", &root);
  foot.SetLocalPosition(Vec3(0, -1, 0));
  auto& footBox = foot.AddComponent<BoxCollider>();
  HitLog& footLog = foot.AddComponent<HitLog>();
  SceneNode& head = scene().CreateNode("head", &root);
  head.SetLocalPosition(Vec3(0, 1, 0));
  head.AddComponent<BoxCollider>();
  // A child with a body of its own is not part of the compound.
  SceneNode& loose = scene().CreateNode("loose", &root);
  loose.SetLocalPosition(Vec3(5, 0, 0));
  loose.AddComponent<BoxCollider>();
  loose.AddComponent<RigidBody>();
  EXPECT_EQ(footBox.AttachedRigidbody(), &rb);
  EXPECT_EQ(loose.GetComponent<BoxCollider>()->AttachedRigidbody(), loose.GetComponent<RigidBody>());

  SimulateFor(2);
  // The stack of two boxes stands on its foot: its node sits 1.5 up.
  EXPECT_NEAR(root.Position().y, 1.5f, 0.05f);
  ASSERT_EQ(footLog.collisions.size(), 1u);
  EXPECT_EQ(footLog.collisions[0].thisCollider.Get(), &footBox);
  ASSERT_EQ(rootLog.collisions.size(), 1u);
  EXPECT_EQ(rootLog.collisions[0].thisCollider.Get(), &footBox);
  EXPECT_NEAR(loose.Position().y, 0.5f, 0.05f);
}

namespace {
// Destroys whatever it touches and drops a new body in its place.
class Smasher final : public Component {
  INKFIST_COMPONENT(Smasher)
 public:
  bool immediate = false;
  int hits = 0;
  void OnCollision(const Collision& c) override { Smash(c.node.Get()); }
  void OnTrigger(Collider& other) override { Smash(&other.Node()); }

 private:
  void Smash(SceneNode* n) {
    ++hits;
    if (!n) return;
    SceneNode& fresh = GetScene().CreateNode("fresh");
    fresh.SetPosition(n->Position() + Vec3(0, 3, 0));
    fresh.AddComponent<BoxCollider>();
    fresh.AddComponent<RigidBody>();
    if (immediate) {
      GetScene().DestroyImmediate(n);
    } else {
      GetScene().Destroy(n);
    }
  }
};
}  // namespace

TEST_F(PhysicsTest, DestroyingBodiesInsideHooksIsSafe) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    scene().LoadNow([](Scene&) {});
    SceneNode& floor = CreateFloor();
    floor.AddComponent<Smasher>().immediate = immediate;
    auto& zone = scene().CreateNode("zone");
    zone.SetPosition(Vec3(10, 0, 0));
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    zone.AddComponent<Smasher>().immediate = immediate;
    // Several boxes landing in the same step, some in the trigger.
    std::vector<Ref<SceneNode>> boxes;
    for (int i = 0; i < 6; ++i) {
      RigidBody& rb = CreateBox("box", Vec3(float(i) * 2, 0.6f, 0));
      rb.Node().AddComponent<HitLog>();
      boxes.emplace_back(&rb.Node());
    }
    SimulateFor(1);
    for (auto& b : boxes) EXPECT_FALSE(b) << "every first box was destroyed";
    EXPECT_GT(World().BodyCount(), 0);
    EXPECT_GE(floor.GetComponent<Smasher>()->hits, 5);
  }
}

TEST_F(PhysicsTest, LayersKeptApartNeverTouch) {
  World().SetLayersCollide(8, 9, false);
  EXPECT_FALSE(World().LayersCollide(9, 8));
  EXPECT_TRUE(World().LayersCollide(8, 8));
  SceneNode& floor = CreateFloor(9);
  HitLog& floorLog = floor.AddComponent<HitLog>();
  RigidBody& ghost = CreateBox("ghost", Vec3(0, 1, 0));
  ghost.Node().SetLayer(8);
  RigidBody& solid = CreateBox("solid", Vec3(3, 1, 0));
  // A compound with one child on the kept-apart layer: only that child passes through.
  SceneNode& mixed = scene().CreateNode("mixed");
  mixed.SetPosition(Vec3(-3, 1, 0));
  mixed.SetLayer(8);
  mixed.AddComponent<RigidBody>();
  SceneNode& leg = scene().CreateNode("leg", &mixed);
  leg.SetLocalPosition(Vec3(0, -0.5f, 0));
  leg.AddComponent<BoxCollider>();  // layer 0: meets the floor
  mixed.AddComponent<BoxCollider>().SetSize(Vec3(3, 0.2f, 3));  // layer 8
  SimulateFor(1.5);
  EXPECT_LT(ghost.Node().Position().y, -3);
  EXPECT_NEAR(solid.Node().Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(mixed.Position().y, 1.0f, 0.05f);
  EXPECT_EQ(floorLog.collisions.size(), 2u);  // the solid box and the leg

  // Changing the matrix at run time applies to pairs Bullet already has.
  World().SetLayersCollide(0, 9, false);
  SimulateFor(0.5);
  EXPECT_LT(solid.Node().Position().y, 0);
}

TEST_F(PhysicsTest, SwitchingColliderToTriggerAndOffAtRunTime) {
  HitLog& floorLog = CreateFloor().AddComponent<HitLog>();
  RigidBody& box = CreateBox("box", Vec3(0, 0.5f, 0));
  SimulateFor(0.5);
  auto* col = box.Node().GetComponent<BoxCollider>();
  col->SetTrigger(true);
  SimulateFor(0.5);
  EXPECT_LT(box.Node().Position().y, 0);  // a trigger holds nothing up
  EXPECT_EQ(floorLog.collisions.size(), 1u);
  EXPECT_EQ(floorLog.triggers.size(), 1u);  // the falling trigger went through it
  box.SetVelocity(Vec3(0));
  box.SetUseGravity(false);
  box.Node().SetPosition(Vec3(0, 5, 0));
  col->SetEnabled(false);
  Steps(1);
  EXPECT_TRUE(World().OverlapSphere(Vec3(0, 5, 0), 1).empty());
  col->SetEnabled(true);
  EXPECT_EQ(World().OverlapSphere(Vec3(0, 5, 0), 1).size(), 1u);
  box.Node().SetActive(false);
  EXPECT_EQ(World().BodyCount(), 0);
  EXPECT_TRUE(World().OverlapSphere(Vec3(0, 5, 0), 1).empty());
  box.Node().SetActive(true);
  EXPECT_EQ(World().BodyCount(), 1);
}

TEST_F(PhysicsTest, CopiesOfLiveAndTemplateBodiesJoinTheWorldOnTheirOwn) {
  SceneNode& tmpl = scene().CreateTemplate("coin");
  tmpl.AddComponent<BoxCollider>();
  tmpl.AddComponent<RigidBody>().SetMass(3);
  EXPECT_EQ(World().BodyCount(), 0);
  SceneNode& a = scene().Instantiate(tmpl, Vec3(0, 10, 0), math::Identity());
  RigidBody& live = *a.GetComponent<RigidBody>();
  live.SetVelocity(Vec3(0, 5, 0));
  SceneNode& b = scene().Instantiate(a, Vec3(5, 10, 0), math::Identity());
  EXPECT_EQ(World().BodyCount(), 2);
  RigidBody& copy = *b.GetComponent<RigidBody>();
  EXPECT_NE(copy.Handle(), live.Handle());
  EXPECT_EQ(copy.Mass(), 3);
  EXPECT_EQ(copy.Velocity(), Vec3(0, 5, 0));
  Steps(5);
  EXPECT_GT(b.Position().y, 10);
  scene().Destroy(a);
  Frames(1);
  EXPECT_EQ(World().BodyCount(), 1);
  EXPECT_EQ(World().OverlapSphere(Vec3(0, 10, 0), 1).size(), 0u);
}

namespace {
// A fighter-like group: a dynamic root box, an arm of trigger boxes on a
// frozen body and a solid hand on another frozen body, all overlapping
// the root's box.
struct Group {
  SceneNode* root;
  SceneNode* arm;
  HitLog* rootLog;
  HitLog* armLog;
  HitLog* handLog;
};
}  // namespace

class PartsTest : public PhysicsTest {
 protected:
  Group Make(const std::string& name, const Vec3& pos, bool partsApart) {
    Group g;
    g.root = &scene().CreateNode(name);
    g.root->SetPosition(pos);
    RigidBody& body = g.root->AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetConstraints(FreezeRotation);
    body.SetPartsNeverTouch(partsApart);
    g.root->AddComponent<BoxCollider>();
    g.rootLog = &g.root->AddComponent<HitLog>();
    g.arm = &scene().CreateNode("arm", g.root);
    g.arm->SetLocalPosition(Vec3(0.3f, 0, 0));
    g.arm->AddComponent<RigidBody>().SetConstraints(FreezeAll);
    g.armLog = &g.arm->AddComponent<HitLog>();
    for (int i = 0; i < 2; ++i) {
      SceneNode& box = scene().CreateNode("box", g.arm);
      box.SetLocalPosition(Vec3(0.5f * float(i), 0, 0));
      box.AddComponent<BoxCollider>().SetTrigger(true);
    }
    SceneNode& hand = scene().CreateNode("hand", g.arm);
    hand.SetLocalPosition(Vec3(0, 0.4f, 0));
    hand.AddComponent<RigidBody>().SetConstraints(FreezeAll);
    hand.AddComponent<BoxCollider>().SetSize(Vec3(0.5f));
    g.handLog = &hand.AddComponent<HitLog>();
    return g;
  }
};

TEST_F(PartsTest, PartsOfAFlaggedBodyNeverMeetWhileUnflaggedOnesDo) {
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart);
    scene().LoadNow([](Scene&) {});
    Group g = Make("fighter", Vec3(0), apart);
    Steps(5);
    EXPECT_EQ(g.rootLog->triggers.empty(), apart);
    EXPECT_EQ(g.rootLog->collisions.empty(), apart);
    EXPECT_EQ(g.armLog->triggers.empty(), apart);
    EXPECT_EQ(g.handLog->collisions.empty(), apart);
    // Only a root that meets its own hand is pushed off it.
    EXPECT_EQ(glm::length(g.root->Position()) < 1e-4f, apart);
  }
}

TEST_F(PartsTest, AnArmMovedToAnotherGroupMeetsItsOldOne) {
  Group a = Make("a", Vec3(0), true);
  Group b = Make("b", Vec3(10, 0, 0), true);
  Steps(3);
  ASSERT_TRUE(a.rootLog->triggers.empty());
  ASSERT_TRUE(a.rootLog->collisions.empty());

  // Under b (where it stands): a's box now meets its arm and hand.
  a.arm->SetParent(b.root, true);
  Steps(2);
  EXPECT_EQ(a.rootLog->triggers.size(), 2u);    // two trigger boxes
  EXPECT_EQ(a.rootLog->collisions.size(), 1u);  // the hand
  EXPECT_EQ(a.armLog->triggers.size(), 2u);
  EXPECT_TRUE(b.rootLog->triggers.empty());

  // Back under a the pairs end; out of every group they begin again.
  a.arm->SetParent(a.root, true);
  Steps(2);
  EXPECT_EQ(a.rootLog->triggers.size(), 2u);
  a.arm->SetParent(nullptr, true);
  Steps(2);
  EXPECT_EQ(a.rootLog->triggers.size(), 4u);
  EXPECT_EQ(a.rootLog->collisions.size(), 2u);
}

TEST_F(PhysicsTest, ContactPointsReachAListenerOnEitherNodeOfEitherSide) {
  // A body whose box sits on a child node lands on the floor; one log
  // listens, on the box's node, the body's node or the floor.
  for (const char* where : {"box", "body", "floor"}) {
    SCOPED_TRACE(where);
    scene().LoadNow([](Scene&) {});
    SceneNode& floor = CreateFloor();
    SceneNode& body = scene().CreateNode("body");
    body.SetPosition(Vec3(0, 1, 0));
    body.AddComponent<RigidBody>();
    SceneNode& box = scene().CreateNode("box", &body);
    box.AddComponent<BoxCollider>();
    SceneNode& on = where == std::string("box") ? box : where == std::string("body") ? body : floor;
    HitLog& log = on.AddComponent<HitLog>();
    SimulateFor(1);
    ASSERT_EQ(log.collisions.size(), 1u);
    EXPECT_FALSE(log.collisions[0].contacts.empty());
  }
}

// The pair sort against the library's stable sort: keys of solid and
// trigger pairs, ids from a handful to the full 31 bits, many repeats, and
// sizes on both sides of each way the sort picks its digits (at 2000 and
// 40000 the trigger bit is a digit of its own).
TEST(ContactSortTest, SortsByPairKeepingTheScanOrderWithinAPair) {
  std::mt19937_64 rng(11);
  for (const size_t n : {10u, 63u, 64u, 500u, 4095u, 4096u, 20000u}) {
    for (const uint32_t maxId : {3u, 1000u, 2000u, 40000u, 130000u, 0x7FFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << n << " keys, ids below " << maxId);
      std::uniform_int_distribution<uint32_t> id(0, maxId);
      std::vector<ContactTracker::SortKey> keys;
      for (size_t i = 0; i < n; ++i) {
        uint32_t a = id(rng), b = id(rng);
        if (a > b) std::swap(a, b);
        const uint64_t trigger = rng() & 1;
        keys.push_back({trigger << 63 | uint64_t(a) << 31 | b, uint32_t(i)});
      }
      std::vector<ContactTracker::SortKey> want = keys, scratch;
      std::stable_sort(want.begin(), want.end(), [](auto& x, auto& y) { return x.pair < y.pair; });
      ContactTracker::SortByPair(keys, scratch);
      ASSERT_EQ(keys.size(), want.size());
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(keys[i].pair, want[i].pair) << "at " << i;
        ASSERT_EQ(keys[i].run, want[i].run) << "at " << i;
      }
    }
  }
}
