/*
 * Checks the spline curve and the mesh extruded along it, using real components on a scene node.
 * Every test gives control points to the spline; the extruder then lays copies of a small tube
 * along the curve, and the finished mesh is read back from the filter on the same node. Build does
 * this in one go: points, count, then an immediate rebuild. The test of late-frame rebuilding sets
 * new points without Build and steps frames instead. The inputs are simple enough for the expected
 * positions, sizes and counts to be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/platform/Log.h"
#include "core/render/MeshFilter.h"
#include "core/spline/Spline.h"
#include "core/spline/SplineExtruder.h"
#include "support/TestEngine.h"

namespace {

std::vector<SplinePoint> Points(std::initializer_list<Vec3> positions, float size = 1) {
  std::vector<SplinePoint> out;
  for (const Vec3& p : positions) {
    SplinePoint sp;
    sp.position = sp.tangent = sp.tangent2 = p;
    // Perpendicular to the curves drawn in the xy plane. The "curve along its normal" case runs
    // along z, so there this normal gives no sideways direction.
    sp.normal = {0, 0, 1};
    sp.size = size;
    out.push_back(sp);
  }
  return out;
}

// A plain 8-sided tube of diameter 1 from z = 0 to z = 1, open at both
// ends, with outward normals: the extruder's source in these tests.
MeshPtr Tube() {
  constexpr int kSides = 8;
  auto m = std::make_shared<Mesh>();
  // Three rings of 8 make 24 vertices. The middle ring gives the tube two bands, so the source is
  // more than a single ring of quads.
  for (float z : {0.0f, 0.5f, 1.0f})
    for (int k = 0; k < kSides; ++k) {
      const float a = 2.0f * math::kPi * float(k) / float(kSides);
      m->positions.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), z});
      m->normals.push_back({std::cos(a), std::sin(a), 0});
    }
  for (uint32_t j = 0; j < 2; ++j)
    for (uint32_t k = 0; k < kSides; ++k) {
      // The modulo closes the ring: for k = 7 in the first band, v00 is 7 and v01 is 0, joined to
      // 15 and 8 above. Two bands of 8 quads give 32 triangles. They wind counter-clockwise seen
      // from outside, in agreement with the outward normals.
      const uint32_t v00 = j * kSides + k, v01 = j * kSides + (k + 1) % kSides;
      m->indices.insert(m->indices.end(), {v00, v01, v00 + kSides, v01, v01 + kSides, v00 + kSides});
    }
  m->MarkChanged();
  return m;
}

struct Bounds {
  // Starts inside out, so the first position sets both corners. A mesh without positions leaves lo
  // above hi.
  Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
};
Bounds BoundsOf(const Mesh& m) {
  Bounds b;
  for (const Vec3& p : m.positions) {
    b.lo = glm::min(b.lo, p);
    b.hi = glm::max(b.hi, p);
  }
  return b;
}

class SplineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    node = &scene().CreateNode("arm");
    filter = &node->AddComponent<MeshFilter>();
    curve = &node->AddComponent<Spline>();
    extruder = &node->AddComponent<SplineExtruder>();
    extruder->spline = curve;
    extruder->source = Tube();
  }
  // The reference points into the filter's current mesh. A later Build may refill that mesh or put
  // another in its place, so finish reading before building again, or hold a MeshPtr.
  const Mesh& Build(const std::vector<SplinePoint>& pts, int count) {
    curve->SetPoints(pts, Spline::Space::Local);
    extruder->SetCount(0, count);
    extruder->RebuildImmediate();
    return *filter->mesh;
  }
  // Plain pointers to what the scene's node was given; the fixture never deletes them.
  SceneNode* node = nullptr;
  MeshFilter* filter = nullptr;
  Spline* curve = nullptr;
  SplineExtruder* extruder = nullptr;
};

TEST_F(SplineTest, CurvePassesThroughEveryPointAndSkipsRepeats) {
  curve->SetPoints(Points({{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {7, -1, 0}, {9, 2, 0}}), Spline::Space::Local);
  ASSERT_EQ(curve->PointCount(), 5u);
  ASSERT_EQ(curve->SpanCount(), 3u);  // the repeated point adds no span
  // Distinct points only, so that span s runs from through[s] to through[s + 1]: span 1 goes from
  // (3, 4) to (7, -1).
  const Vec3 through[] = {{0, 0, 0}, {3, 4, 0}, {7, -1, 0}, {9, 2, 0}};
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_NEAR(glm::length(curve->Evaluate(s, 0) - through[s]), 0, 1e-4f);
    EXPECT_NEAR(glm::length(curve->Evaluate(s, 1) - through[s + 1]), 0, 1e-4f);
  }
  // Smooth: the middle of a span is off the chord for a bent curve.
  const Vec3 mid = curve->Evaluate(1, 0.5f);
  EXPECT_GT(glm::length(mid - (through[1] + through[2]) * 0.5f), 0.05f);

  std::vector<Spline::Sample> samples;
  curve->SampleInto(4, samples);
  // Four steps on each of 3 spans, plus the closing end point: 3 * 4 + 1 = 13.
  ASSERT_EQ(samples.size(), 13u);
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_GE(samples[i].distance, samples[i - 1].distance);
    EXPECT_NEAR(glm::length(samples[i].tangent), 1, 1e-4f);
    EXPECT_NEAR(glm::dot(samples[i].tangent, samples[i].normal), 0, 1e-4f);
  }
}

TEST_F(SplineTest, ExtrudesRepeatsAlongTheCurveScaledByPointSize) {
  const Mesh& src = *extruder->source;
  const Mesh& m = Build(Points({{0, 0, 0}, {10, 0, 0}}, 3), 4);
  ASSERT_TRUE(m.IsValid());
  // 4 * 32 tube triangles plus 16 for the caps, 144 in all. The source is open at both ends, so
  // the caps must come from the extruder.
  EXPECT_EQ(m.TriangleCount(), 4 * src.TriangleCount() + 2 * 8);  // plus two 8-sided caps
  Bounds b = BoundsOf(m);
  EXPECT_NEAR(b.lo.x, 0, 1e-3f);
  EXPECT_NEAR(b.hi.x, 10, 1e-3f);
  // The source is 1 across at its waist, so size 3 makes the arm 3 thick.
  EXPECT_NEAR(b.hi.y - b.lo.y, 3, 1e-3f);
  EXPECT_NEAR(b.hi.z - b.lo.z, 3, 1e-3f);
  // Normals point away from the axis on the tube, and every triangle
  // (caps included) is wound to face the way its normals do.
  for (size_t v = 0; v < 4 * src.positions.size(); ++v) {
    Vec3 radial(0, m.positions[v].y, m.positions[v].z);
    EXPECT_GT(glm::dot(m.normals[v], radial), 0);
  }
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    // A triangle without area has a zero cross product and fails the strict comparison too.
    const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    EXPECT_GT(glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]), 0) << "triangle " << t / 3;
  }
}

TEST_F(SplineTest, DegenerateCurvesGiveCleanMeshes) {
  struct Case {
    const char* name;
    std::vector<SplinePoint> pts;
    bool empty;
  };
  std::vector<Case> cases = {
      {"two points", Points({{0, 0, 0}, {0, 5, 0}}), false},
      {"repeats", Points({{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {4, 0, 0}}), false},
      {"reversal", Points({{0, 0, 0}, {5, 0, 0}, {0, 0, 0}}), false},
      {"hairpin", Points({{0, 0, 0}, {5, 0, 0}, {5, 0.01f, 0}, {0, 0.02f, 0}}), false},
      {"zigzag", Points({{0, 0, 0}, {1, 10, 0}, {2, 0, 0}, {3, 10, 0}, {4, 0, 0}}), false},
      {"curve along its normal", Points({{0, 0, 0}, {0, 0, 4}, {0, 0, 8}}), false},
      {"all the same", Points({{2, 2, 0}, {2, 2, 0}, {2, 2, 0}}), true},
      {"one point", Points({{2, 2, 0}}), true},
      {"none", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two copies per control point, so six points ask for 12. The lower bound of 1 keeps the count
    // at 2 for the empty list, so that an empty mesh comes from the points and not from a zero
    // count.
    const Mesh& m = Build(c.pts, 2 * int(std::max<size_t>(c.pts.size(), 1)));
    EXPECT_TRUE(m.IsValid());
    EXPECT_EQ(m.positions.empty(), c.empty);
    // Also catches NaN normals, since a comparison with NaN never passes.
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1, 1e-3f);
  }
}

TEST_F(SplineTest, UnusablePointsAreDroppedWithAWarning) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Four of the five are unusable: an infinite x, a NaN y, an x that is finite but whose square
  // overflows a float, and the last one through its size below. Only the origin is left, too
  // little for a curve.
  auto pts = Points({{0, 0, 0}, {inf, 0, 0}, {3, nan, 0}, {1e30f, 0, 0}, {5, 0, 0}});
  pts[4].size = nan;
  Log::Capture log;
  const Mesh& m = Build(pts, 4);
  EXPECT_EQ(curve->PointCount(), 1u);
  EXPECT_TRUE(m.IsValid());
  EXPECT_TRUE(log.Contains("Spline dropped 4 control points"));
}

TEST_F(SplineTest, RebuildsAtOnceOnRequestOtherwiseInTheLateFrame) {
  Build(Points({{0, 0, 0}, {4, 0, 0}}), 2);
  // Read after Build, so the later counts show only what the frames add.
  const uint64_t builds = extruder->BuildCount();
  curve->SetPoints(Points({{0, 0, 0}, {8, 0, 0}}), Spline::Space::Local);
  EXPECT_NEAR(BoundsOf(*filter->mesh).hi.x, 4, 1e-3f);  // not yet
  Frames(1);
  EXPECT_EQ(extruder->BuildCount(), builds + 1);
  EXPECT_NEAR(BoundsOf(*filter->mesh).hi.x, 8, 1e-3f);
  Frames(1);  // nothing changed: no rebuild
  EXPECT_EQ(extruder->BuildCount(), builds + 1);
}

TEST_F(SplineTest, AMeshTakenOverByAnotherHolderKeepsItsShape) {
  Build(Points({{0, 0, 0}, {4, 0, 0}}), 2);
  MeshPtr taken = filter->mesh;
  // A copy, because comparing the mesh with itself would prove nothing.
  const std::vector<Vec3> before = taken->positions;
  Build(Points({{0, 0, 0}, {0, 9, 0}, {3, 9, 0}}), 6);
  EXPECT_NE(filter->mesh, taken);
  EXPECT_EQ(taken->positions, before);
  // With nobody else holding it, the same mesh is reused.
  taken.reset();
  // A raw pointer on purpose: a MeshPtr would count as another holder and prevent the reuse being
  // tested.
  const Mesh* current = filter->mesh.get();
  Build(Points({{0, 0, 0}, {1, 0, 0}}), 2);
  EXPECT_EQ(filter->mesh.get(), current);
}

TEST_F(SplineTest, WorldPointsAreStoredInTheNodesSpace) {
  node->SetPosition({5, 1, 0});
  node->SetRotation(math::FromEuler({0, 90, 0}));
  // The first point is the node's own position and becomes zero. The second is (0, 0, 2) away from
  // it, which turns into (-2, 0, 0) once the yaw is undone.
  curve->SetPoints(Points({{5, 1, 0}, {5, 1, 2}}), Spline::Space::World);
  EXPECT_NEAR(glm::length(curve->Points()[0].position), 0, 1e-4f);
  // World +z is the node's -x after a yaw of 90.
  EXPECT_NEAR(glm::length(curve->Points()[1].position - Vec3(-2, 0, 0)), 0, 1e-4f);
}

}  // namespace
