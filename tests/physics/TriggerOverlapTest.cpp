// Trigger pairs are tested for overlap only. Their enter, stay and exit
// must match what Bullet's full contact generation gives, placement by
// placement, and solid contacts must not change at all.

#include <random>

#include <btBulletCollisionCommon.h>
#include <glm/gtc/constants.hpp>

#include "core/physics/BoxSeparation.h"
#include "physics/PhysicsFixture.h"

namespace {

btTransform At(const Vec3& p, const Vec3& eulerDegrees = Vec3(0)) {
  const Quat q = math::FromEuler(eulerDegrees);
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

}  // namespace

TEST(BoxSeparationTest, GapAlongTheBestAxis) {
  const btVector3 unit(0.5f, 0.5f, 0.5f);
  struct Case {
    const char* name;
    btTransform b;
    btVector3 halfB;
    float gap;  // zero stands for "zero or less"
  };
  const float diagonal = 0.5f * std::sqrt(2.0f);
  const Case cases[] = {
      {"apart along x", At({1.25f, 0, 0}), unit, 0.25f},
      {"apart along -z", At({0, 0, -3}), unit, 2.0f},
      {"touching faces", At({1, 0, 0}), unit, 0.0f},
      {"overlapping", At({0.8f, 0.1f, 0}), unit, 0.0f},
      {"small box inside", At({0.1f, 0, 0}), btVector3(0.1f, 0.1f, 0.1f), 0.0f},
      {"edge toward a face", At({1.25f, 0, 0}, {0, 45, 0}), unit, 0.75f - diagonal},
      {"long thin box across", At({0, 0.6f, 0}, {0, 0, 90}), btVector3(0.05f, 3, 0.05f), 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool swapped : {false, true}) {  // either order
      const float gap = swapped ? BoxSeparation(c.b, c.halfB, At({0, 0, 0}), unit, INFINITY)
                                : BoxSeparation(At({0, 0, 0}), unit, c.b, c.halfB, INFINITY);
      if (c.gap > 0) {
        EXPECT_NEAR(gap, c.gap, 1e-5f);
        // Asked only up to half the gap, it stops past that.
        EXPECT_GT(swapped ? BoxSeparation(c.b, c.halfB, At({0, 0, 0}), unit, c.gap / 2)
                          : BoxSeparation(At({0, 0, 0}), unit, c.b, c.halfB, c.gap / 2),
                  c.gap / 2);
      } else {
        EXPECT_LE(gap, 1e-6f);
      }
    }
  }
  // Two edges crossed: a ridge along z under a ridge along x. Only the
  // cross of the two edges separates them.
  const btTransform lower = At({0, 0, 0}, {0, 0, 45});
  const btTransform upper = At({0, 2 * diagonal + 0.1f, 0}, {45, 0, 0});
  EXPECT_NEAR(BoxSeparation(lower, unit, upper, unit, INFINITY), 0.1f, 1e-4f);
  const btTransform closer = At({0, 2 * diagonal - 0.1f, 0}, {45, 0, 0});
  EXPECT_LE(BoxSeparation(lower, unit, closer, unit, INFINITY), 0.0f);
}

namespace {

// Every one of the fifteen axes measured: what the quick test must agree
// with wherever the answer counts.
float FullSeparation(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  const btVector3 d = b.getOrigin() - a.getOrigin();
  const btVector3 axesA[3] = {ra.getColumn(0), ra.getColumn(1), ra.getColumn(2)};
  const btVector3 axesB[3] = {rb.getColumn(0), rb.getColumn(1), rb.getColumn(2)};
  auto reachAlong = [](const btVector3& axis, const btVector3* axes, const btVector3& half) {
    return half.x() * std::fabs(axis.dot(axes[0])) + half.y() * std::fabs(axis.dot(axes[1])) +
           half.z() * std::fabs(axis.dot(axes[2]));
  };
  float gap = -INFINITY;
  auto along = [&](btVector3 axis) {
    const float length = axis.length();
    if (length < 1e-3f) return;
    axis /= length;
    gap = std::max(gap, std::fabs(axis.dot(d)) - reachAlong(axis, axesA, halfA) - reachAlong(axis, axesB, halfB));
  };
  for (const btVector3& x : axesA) along(x);
  for (const btVector3& x : axesB) along(x);
  for (const btVector3& x : axesA)
    for (const btVector3& y : axesB) along(x.cross(y));
  return gap;
}

}  // namespace

TEST(BoxSeparationTest, AgreesWithEveryAxisMeasured) {
  // Random boxes near one another, the limit at the contact breaking
  // distances the game uses and at zero: overlap, near and far must come
  // out as they do with all fifteen axes measured, and a near gap be the
  // same gap.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  int overlaps = 0, nears = 0;
  for (int i = 0; i < 20000; ++i) {
    auto box = [&] { return btVector3(0.02f + unit(rng), 0.02f + unit(rng) * 0.3f, 0.02f + unit(rng) * 0.1f); };
    const btVector3 halfA = box(), halfB = box();
    auto pose = [&](float spread) {
      const btQuaternion q(btVector3(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f).normalized(),
                           unit(rng) * 6.3f);
      return btTransform(q, btVector3(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f) * spread);
    };
    const btTransform a = pose(1), b = pose(2.5f);
    const float full = FullSeparation(a, halfA, b, halfB);
    for (const float within : {0.0f, 0.02f, 0.1f}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " within " << within);
      const float quick = BoxSeparation(a, halfA, b, halfB, within);
      // Away from the class boundaries by more than rounding, the classes match.
      if (std::fabs(full) > 1e-4f && std::fabs(full - within) > 1e-4f) {
        EXPECT_EQ(quick <= 0, full <= 0);
        EXPECT_EQ(quick <= within, full <= within);
      }
      if (full > 1e-4f && full < within - 1e-4f) {
        EXPECT_NEAR(quick, full, 1e-4f);
      }
    }
    overlaps += full < 0;
    nears += full > 0 && full < 0.1f;
  }
  // The placements cover all three answers.
  EXPECT_GT(overlaps, 1000);
  EXPECT_GT(nears, 200);
}

// The trigger test bounds boxes from the half extents it keeps, not from
// the shapes: that must give exactly the bounds the shapes give.
TEST(BoxSeparationTest, KeptHalfExtentsBoundABoxAsItsShapeDoes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    btBoxShape shape(btVector3(0.01f + std::fabs(unit(rng)), 0.005f + std::fabs(unit(rng)) * 0.2f,
                               0.002f + std::fabs(unit(rng)) * 0.05f));
    const btTransform pose(btQuaternion(btVector3(unit(rng), unit(rng), unit(rng) + 2).normalized(), unit(rng) * 3),
                           btVector3(unit(rng), unit(rng), unit(rng)) * 50);
    btVector3 lo, hi, keptLo, keptHi;
    shape.getAabb(pose, lo, hi);
    btTransformAabb(shape.getHalfExtentsWithoutMargin(), shape.getMargin(), pose, keptLo, keptHi);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(lo[k], keptLo[k]) << "case " << i;
      ASSERT_EQ(hi[k], keptHi[k]) << "case " << i;
    }
  }
}

namespace {

struct Placement {
  Vec3 position;
  Vec3 euler{0};  // degrees
};

// A at the origin, B placed in turn, each placement held for a few steps.
struct OverlapCase {
  const char* name;
  bool armA;              // A: an arm of three trigger boxes on a frozen body; else one static trigger box
  Vec3 eulerA;            // A's rotation, degrees
  bool triggerB;          // B: a frozen body with a trigger box; else a dynamic solid box
  std::vector<Placement> placements;
  std::vector<int> enters;  // A's trigger count after each placement, when known
};

class TriggerOverlapTest : public PhysicsTest {
 protected:
  // The trigger counts of A and B after each placement.
  std::vector<std::pair<size_t, size_t>> Run(const OverlapCase& c, bool full) {
    scene().LoadNow([](Scene&) {});
    World().SetGravity(Vec3(0));
    World().SetFullTriggerContacts(full);
    SceneNode& a = scene().CreateNode("a");
    a.SetRotation(math::FromEuler(c.eulerA));
    if (c.armA) {
      a.AddComponent<RigidBody>().SetConstraints(FreezeAll);
      for (int i = 0; i < 3; ++i) {
        SceneNode& box = scene().CreateNode("brick", &a);
        box.SetLocalPosition(Vec3(0.9f * float(i), 0, 0));
        box.AddComponent<BoxCollider>().SetTrigger(true);
      }
    } else {
      a.AddComponent<BoxCollider>().SetTrigger(true);
    }
    HitLog& aLog = a.AddComponent<HitLog>();
    SceneNode& b = scene().CreateNode("b");
    b.SetPosition(Vec3(10, 0, 0));
    b.AddComponent<BoxCollider>().SetTrigger(c.triggerB);
    RigidBody& body = b.AddComponent<RigidBody>();
    if (c.triggerB) body.SetConstraints(FreezeAll);
    HitLog& bLog = b.AddComponent<HitLog>();
    std::vector<std::pair<size_t, size_t>> out;
    for (const Placement& p : c.placements) {
      b.SetPosition(p.position);
      b.SetRotation(math::FromEuler(p.euler));
      Steps(3);
      out.emplace_back(aLog.triggers.size(), bLog.triggers.size());
    }
    return out;
  }
};

TEST_F(TriggerOverlapTest, EnterStayAndExitMatchFullContacts) {
  const float d = 1 / std::sqrt(2.0f);  // along the diagonal of the xz plane
  const std::vector<Placement> row = {
      {{3, 0, 0}},                      // separated
      {{0.8f, 0, 0}},                   // overlapping
      {{1.0f, 0, 0}},                   // touching: still in
      {{1.03f, 0, 0}},                  // within the boxes' margin of each other: out
      {{1.0f, 0, 0}},                   // touching again
      {{1.01f, 0, 0}},                  // just apart, boxes square to the axes: out
      {{1.15f, 0.2f, 0.1f}, {30, 45, 10}}, // a corner in, rotated
      {{1.45f, 0.2f, 0.1f}, {30, 45, 10}}, // out again
      {{0, 0.95f, 0.2f}, {0, 0, 45}},      // an edge into the top face
      {{0, 1.3f, 0.2f}, {0, 0, 45}},
      {{3, 0, 0}},
  };
  // Turned alike and slid apart along a face normal: the bounding boxes
  // still overlap, so a pair that touched stays within the breaking
  // distance and ends beyond it.
  const std::vector<Placement> diagonal = {
      {{0.9f * d, 0, 0.9f * d}, {0, 45, 0}},   // overlapping
      {{1.01f * d, 0, 1.01f * d}, {0, 45, 0}}, // just apart: stays
      {{0.9f * d, 0, 0.9f * d}, {0, 45, 0}},   // so back in is no new enter
      {{1.1f * d, 0, 1.1f * d}, {0, 45, 0}},   // apart: out
      {{1.01f * d, 0, 1.01f * d}, {0, 45, 0}}, // just apart, from outside: still out
      {{0.9f * d, 0, 0.9f * d}, {0, 45, 0}},   // a new enter
  };
  const std::vector<Placement> alongArm = {
      {{0, 1.2f, 0}},        // above the first brick
      {{0, 0.9f, 0}},        // into it
      {{0.45f, 0.9f, 0}},    // between the first two: both
      {{1.8f, 0.9f, 0}},     // the last only
      {{1.8f, 0.9f, 0}, {0, 0, 30}},
      {{3.5f, 0, 0}},        // past the end
      {{2.3f, 0, 0}},        // end on
  };
  const OverlapCase cases[] = {
      {"static trigger against a body", false, {0, 0, 0}, false, row, {0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4}},
      {"static trigger against a trigger", false, {0, 0, 0}, true, row, {0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4}},
      {"turned pair keeps touching within the breaking distance", false, {0, 45, 0}, false, diagonal,
       {1, 1, 1, 1, 1, 2}},
      {"arm against a body", true, {0, 0, 0}, false, alongArm, {}},
      {"arm against an arm", true, {0, 0, 0}, true, alongArm, {}},
      {"turned arm against a body", true, {10, 20, 30}, false, alongArm, {}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto full = Run(c, true);
    const auto overlap = Run(c, false);
    ASSERT_EQ(full.size(), overlap.size());
    for (size_t i = 0; i < full.size(); ++i) {
      SCOPED_TRACE("placement " + std::to_string(i));
      EXPECT_EQ(overlap[i].first, full[i].first);
      EXPECT_EQ(overlap[i].second, full[i].second);
      if (!c.enters.empty()) {
        EXPECT_EQ(int(overlap[i].first), c.enters[i]);
      }
    }
    EXPECT_GT(overlap.back().first, 0u);  // the case met at all
  }
}

TEST_F(TriggerOverlapTest, SolidContactsAreTheSameEitherWay) {
  // A box dropped on a floor at a tilt, pushed into a wall: the same
  // contacts, points and final pose with either trigger test.
  struct Outcome {
    std::vector<std::string> touched;  // the other node of each hit
    std::vector<std::vector<ContactPoint>> points;
    Vec3 position;
    Quat rotation;
  };
  auto run = [&](bool full) {
    scene().LoadNow([](Scene&) {});
    World().SetFullTriggerContacts(full);
    CreateFloor();
    SceneNode& wall = scene().CreateNode("wall");
    wall.SetPosition(Vec3(2, 1, 0));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(0.5f, 2, 4));
    SceneNode& zone = scene().CreateNode("zone");  // a trigger in the way changes nothing
    zone.SetPosition(Vec3(0.5f, 1, 0));
    zone.AddComponent<BoxCollider>().SetTrigger(true);
    RigidBody& box = CreateBox("box", Vec3(0, 1.2f, 0));
    box.Node().SetRotation(math::FromEuler({10, 20, 15}));
    box.SetVelocity(Vec3(3, 0, 0));
    HitLog& log = box.Node().AddComponent<HitLog>();
    SimulateFor(2);
    Outcome o;
    for (const Collision& c : log.collisions) {
      o.touched.push_back(c.node ? c.node->Name() : "");
      o.points.push_back(c.contacts);
    }
    o.position = box.Node().Position();
    o.rotation = box.Node().Rotation();
    EXPECT_EQ(log.triggers.size(), 1u);
    return o;
  };
  const Outcome full = run(true);
  const Outcome overlap = run(false);
  ASSERT_GE(full.touched.size(), 2u);  // floor and wall
  EXPECT_EQ(overlap.touched, full.touched);
  ASSERT_EQ(overlap.points.size(), full.points.size());
  for (size_t i = 0; i < full.points.size(); ++i) {
    ASSERT_EQ(overlap.points[i].size(), full.points[i].size());
    for (size_t k = 0; k < full.points[i].size(); ++k) {
      EXPECT_EQ(overlap.points[i][k].point, full.points[i][k].point);
      EXPECT_EQ(overlap.points[i][k].normal, full.points[i][k].normal);
    }
  }
  EXPECT_EQ(overlap.position, full.position);
  EXPECT_EQ(overlap.rotation, full.rotation);
}

}  // namespace
