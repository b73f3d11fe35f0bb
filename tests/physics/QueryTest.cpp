// Sphere queries and closest points.

#include <algorithm>
#include <cmath>

#include "physics/PhysicsFixture.h"

// Six boxes mix layers, trigger flags and bodies, and four of them are expected: only distance may
// decide, so a trigger or a bodyless collider counts like the rest.
TEST_F(PhysicsTest, SphereQueryReturnsExactlyTheCollidersWithinTheRadius) {
  // Unit boxes whose near faces lie at known distances from the origin.
  struct Case {
    Vec3 pos;
    int layer;
    bool trigger;
    bool body;
    bool inside;  // for radius 3
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, false, false, true},     // around the centre
      {{3.4f, 0, 0}, 5, false, true, true},   // face at 2.9
      {{0, 3.6f, 0}, 10, true, false, false}, // face at 3.1
      {{0, 0, -3.45f}, 31, true, true, true}, // face at 2.95
      {{2.7f, 2.7f, 0}, 9, false, false, false},  // nearest edge at sqrt(2) * 2.2 = 3.11
      {{2.6f, 2.6f, 0}, 9, false, false, true},   // nearest edge at sqrt(2) * 2.1 = 2.97
  };
  std::vector<Collider*> expected, onLayer10;
  for (const Case& c : cases) {
    SceneNode& n = scene().CreateNode("n");
    n.SetLayer(c.layer);
    n.SetPosition(c.pos);
    auto& box = n.AddComponent<BoxCollider>();
    box.SetTrigger(c.trigger);
    if (c.body) {
      // Frozen on all axes, so the step between the two passes cannot let gravity move the body
      // off its measured distance.
      n.AddComponent<RigidBody>().SetConstraints(FreezeAll);
    }
    if (c.inside) expected.push_back(&box);
  }
  // Before and after a step.
  for (int pass = 0; pass < 2; ++pass) {
    auto hits = World().OverlapSphere(Vec3(0), 3);
    // Both lists are sorted by address because the query promises no order here; only the set of
    // colliders is compared.
    std::sort(hits.begin(), hits.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hits, expected) << pass;
    // Runs after the comparison, so pass 0 queries colliders that no step has seen yet and pass 1
    // queries them after one.
    Steps(1);
  }
  // The yes-or-no form answers as the full one does.
  const struct {
    Vec3 center;
    float radius;
    // Bit n admits layer n. With 1u << 10 only the trigger box can answer: its face at 3.1 is
    // missed by radius 3 and reached by 3.2. Radius 0 is still a valid query and finds the box
    // around the origin.
    uint32_t mask;
    size_t hits;
  } asks[] = {{Vec3(0), 3, 1u << 5, 1}, {Vec3(0), 3, 1u << 10, 0},  {Vec3(0), 3.2f, 1u << 10, 1},
              {Vec3(0), 0, ~0u, 1},     {Vec3(0, 40, 0), 1, ~0u, 0}, {Vec3(0), 3, ~0u, expected.size()}};
  for (const auto& a : asks) {
    EXPECT_EQ(World().OverlapSphere(a.center, a.radius, a.mask).size(), a.hits) << a.radius << " " << a.mask;
    EXPECT_EQ(World().AnyInSphere(a.center, a.radius, a.mask), a.hits > 0) << a.radius << " " << a.mask;
  }
  // Bad input gives an empty answer and one warning per call: two NaN centres and one negative
  // radius make three.
  Log::Capture log;
  EXPECT_TRUE(World().OverlapSphere(Vec3(NAN), 1).empty());
  EXPECT_TRUE(World().OverlapSphere(Vec3(0), -1).empty());
  EXPECT_FALSE(World().AnyInSphere(Vec3(NAN), 1));
  EXPECT_EQ(log.Warnings(), 3);
}

TEST_F(PhysicsTest, ClosestPointOnABox) {
  SceneNode& n = scene().CreateNode("box");
  n.SetPosition(Vec3(10, 0, 0));
  n.SetEulerAngles(Vec3(0, 90, 0));  // local +z onto world +x
  n.SetLocalScale(Vec3(2));
  auto& box = n.AddComponent<BoxCollider>();
  box.SetSize(Vec3(1, 2, 3));  // world half extents: x 3 (local z), y 2, z 1 (local x)
  box.SetCenter(Vec3(0, 1, 0));  // world centre (10, 2, 0)
  struct Case {
    const char* what;
    Vec3 query;
    Vec3 expected;
  };
  const Case cases[] = {
      {"outside a face", {10, 2, 5}, {10, 2, 1}},
      {"outside, off to the side", {20, 3, 0.5f}, {13, 3, 0.5f}},
      {"inside", {11, 1, 0.5f}, {11, 1, 0.5f}},
      {"on the surface", {13, 2, 0}, {13, 2, 0}},
      {"beyond a corner", {20, 10, -7}, {13, 4, -1}},
      {"on a corner", {7, 0, 1}, {7, 0, 1}},
  };
  // The box spans x 7 to 13, y 0 to 4 and z -1 to 1. Its faces lie along the world axes after the
  // quarter turn, so each expected point is the query clamped per axis, and a point inside comes
  // back unchanged.
  for (const Case& c : cases) {
    Vec3 p = box.ClosestPoint(c.query);
    EXPECT_NEAR(glm::distance(p, c.expected), 0, 1e-4f) << c.what;
  }
}

TEST_F(PhysicsTest, DebugViewListsEveryBoxWhereTheSimulationHasIt) {
  CreateFloor();
  RigidBody& rb = CreateBox("box", Vec3(3, 2, 1), Vec3(1, 2, 4));
  rb.SetKinematic(true);
  SceneNode& child = scene().CreateNode("child", &rb.Node());
  child.SetLocalPosition(Vec3(0, 5, 0));
  child.AddComponent<BoxCollider>().SetTrigger(true);
  // The checks sit inside the callback and would pass unseen if it never ran, so the count proves
  // that floor, box and child each came up once.
  int count = 0;
  World().ForEachColliderBox([&](const Collider& c, const Vec3& center, const Quat&, const Vec3& half) {
    ++count;
    if (&c.Node() == &rb.Node()) {
      EXPECT_NEAR(glm::distance(center, Vec3(3, 2, 1)), 0, 1e-5f);
      EXPECT_NEAR(glm::distance(half, Vec3(0.5f, 1, 2)), 0, 1e-5f);
    } else if (&c.Node() == &child) {
      // The parent's (3, 2, 1) plus the local (0, 5, 0); being a trigger does not keep the child
      // out of the list.
      EXPECT_NEAR(glm::distance(center, Vec3(3, 7, 1)), 0, 1e-5f);
    }
  });
  EXPECT_EQ(count, 3);
}
