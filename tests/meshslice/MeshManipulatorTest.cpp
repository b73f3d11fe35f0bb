#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"
#include "meshslice/MeshSplitter.h"
#include "meshslice/MissingObjectError.h"
#include "meshslice/MeshManipulatorProbe.h"

namespace {

using MeshTriangle = MeshManipulator::MeshTriangle;
using Probe = MeshManipulatorProbe;

// A closed unit cube around the origin: 4 vertices per face, 24 in all,
// two outward-wound triangles per face, uv (face, corner) per vertex.
MeshPtr Cube() {
  auto m = std::make_shared<Mesh>();
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (int f = 0; f < 6; ++f) {
    Vec3 c = faces[f][0] * 0.5f, u = faces[f][1] * 0.5f, v = faces[f][2] * 0.5f;
    uint32_t base = uint32_t(m->positions.size());
    Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    for (int k = 0; k < 4; ++k) {
      m->positions.push_back(corners[k]);
      m->uv.push_back({float(f), float(k)});
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
  }
  m->RecalculateNormals();
  return m;
}

// One triangle, uv (10 + k, 20 + k) at corner k.
MeshPtr Triangle(Vec3 a, Vec3 b, Vec3 c) {
  auto m = std::make_shared<Mesh>();
  m->positions = {a, b, c};
  m->uv = {{10, 20}, {11, 21}, {12, 22}};
  m->indices = {0, 1, 2};
  return m;
}

Vec3 FaceNormal(const Mesh& m, size_t t) {
  const Vec3& a = m.positions[m.indices[3 * t]];
  const Vec3& b = m.positions[m.indices[3 * t + 1]];
  const Vec3& c = m.positions[m.indices[3 * t + 2]];
  return glm::cross(b - a, c - a);
}

std::array<uint32_t, 3> Tri(const Mesh& m, size_t t) {
  return {m.indices[3 * t], m.indices[3 * t + 1], m.indices[3 * t + 2]};
}

void ExpectNear(const Vec3& got, const Vec3& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

class MeshManipulatorTest : public ::testing::Test {
 protected:
  MeshManipulatorTest() : meshNode(scene.CreateNode("mesh")), planeNode(scene.CreateNode("plane")) {
    Log::SetEcho(false);
  }
  ~MeshManipulatorTest() override { Log::SetEcho(true); }
  // A horizontal plane at height y, up axis +y (or -y when flipped).
  // What the static calls have left in the fixture's scene.
  Probe Digested() { return Probe{scene.Local<MeshSplitter>()}; }
  SceneNode& Plane(float y, bool flipped = false) {
    planeNode.SetPosition({0, y, 0});
    planeNode.SetEulerAngles({flipped ? 180.0f : 0.0f, 0, 0});
    return planeNode;
  }
  Scene scene;
  SceneNode& meshNode;
  SceneNode& planeNode;
  Log::Capture log;
};

// --- Digestion -------------------------------------------------------------

TEST_F(MeshManipulatorTest, DigestCopiesEveryChannelAndMakesOneRecordPerTriangle) {
  MeshPtr cube = Cube();
  MeshManipulator::DigestMesh(cube, &meshNode);
  EXPECT_EQ(log.Count("Digested mesh with 24 vertices"), 1);
  EXPECT_EQ(Digested().vertices(), cube->positions);
  EXPECT_EQ(Digested().normals(), cube->normals);
  EXPECT_EQ(Digested().uvs(), cube->uv);
  ASSERT_EQ(Digested().triangles().size(), 36u);
  ASSERT_EQ(Digested().meshTriangles().size(), 12u);
  for (size_t t = 0; t < 12; ++t) {
    const MeshTriangle& r = Digested().meshTriangles()[t];
    EXPECT_EQ(r.a(), int(cube->indices[3 * t]));
    EXPECT_EQ(r.b(), int(cube->indices[3 * t + 1]));
    EXPECT_EQ(r.c(), int(cube->indices[3 * t + 2]));
    EXPECT_EQ(r.verticeA(), cube->positions[r.a()]);
    EXPECT_EQ(r.verticeB(), cube->positions[r.b()]);
    EXPECT_EQ(r.verticeC(), cube->positions[r.c()]);
  }
  EXPECT_EQ(Digested().meshTransform(), &meshNode);
  // Nothing is shared with the source afterwards.
  cube->positions[0] = Vec3(99);
  EXPECT_NE(Digested().vertices()[0], Vec3(99));
}

TEST_F(MeshManipulatorTest, DigestingAgainDiscardsTheFirstMeshAndNode) {
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  auto bare = std::make_shared<Mesh>();
  bare->positions = {{0, 0, 0}, {1, 0, 0}};  // no uvs, no normals, no triangles
  SceneNode& other = scene.CreateNode("other");
  MeshManipulator::DigestMesh(bare, &other);
  EXPECT_EQ(log.Count("Digested mesh with 2 vertices"), 1);
  EXPECT_EQ(Digested().vertices().size(), 2u);
  EXPECT_TRUE(Digested().normals().empty());
  EXPECT_TRUE(Digested().uvs().empty());
  EXPECT_TRUE(Digested().triangles().empty());
  EXPECT_TRUE(Digested().meshTriangles().empty());
  EXPECT_EQ(Digested().meshTransform(), &other);

  MeshManipulator::DigestMesh(std::make_shared<Mesh>(), &meshNode);
  EXPECT_EQ(log.Count("Digested mesh with 0 vertices"), 1);
  EXPECT_TRUE(Digested().vertices().empty());
}

TEST_F(MeshManipulatorTest, DigestRaisesAtTheFirstBadIndexKeepingEarlierRecords) {
  MeshPtr cube = Cube();
  cube->indices[7] = 24;  // second corner of the third triangle names no vertex
  EXPECT_THROW(MeshManipulator::DigestMesh(cube, &meshNode), std::out_of_range);
  EXPECT_EQ(Digested().meshTriangles().size(), 2u);
  EXPECT_EQ(Digested().vertices().size(), 24u);

  cube = Cube();
  cube->indices[0] = 0xFFFFFFFFu;  // does not even fit the index type
  EXPECT_THROW(MeshManipulator::DigestMesh(cube, &meshNode), std::out_of_range);
  EXPECT_TRUE(Digested().meshTriangles().empty());

  cube = Cube();
  cube->indices.resize(34);  // not a multiple of three
  EXPECT_THROW(MeshManipulator::DigestMesh(cube, &meshNode), std::out_of_range);
  EXPECT_EQ(Digested().meshTriangles().size(), 11u);
  EXPECT_EQ(Digested().triangles().size(), 34u);
}

TEST_F(MeshManipulatorTest, DigestWithoutAMeshRaisesAndLeavesEmptyState) {
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  SceneNode& other = scene.CreateNode("other");
  EXPECT_THROW(MeshManipulator::DigestMesh(static_cast<const Mesh*>(nullptr), &other), MissingObjectError);
  EXPECT_TRUE(Digested().vertices().empty());
  EXPECT_TRUE(Digested().meshTriangles().empty());
  EXPECT_EQ(Digested().meshTransform(), &other);
}

// --- Assembly --------------------------------------------------------------

TEST_F(MeshManipulatorTest, MakeMeshKeepsPositionsUvsAndRecordOrder) {
  std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<Vec2> uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  MeshPtr empty = Probe::makeMesh(v, uv, {});
  EXPECT_EQ(empty->positions, v);
  EXPECT_EQ(empty->uv, uv);
  EXPECT_TRUE(empty->indices.empty());

  std::vector<MeshTriangle> recs = {MeshTriangle(v[0], v[1], v[2], 0, 1, 2), MeshTriangle(v[3], v[1], v[0], 3, 1, 0)};
  MeshPtr m = Probe::makeMesh(v, uv, recs);
  EXPECT_EQ(m->indices, (std::vector<uint32_t>{0, 1, 2, 3, 1, 0}));
  ASSERT_EQ(m->normals.size(), 4u);
  ExpectNear(m->normals[2], {0, 0, 1});  // only in the first triangle, which faces +z
  EXPECT_TRUE(m->IsValid());
}

// --- Splitting -------------------------------------------------------------

TEST_F(MeshManipulatorTest, CubeCutThroughItsMiddleGivesTwoCappedHalves) {
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  const std::vector<Vec3> before = Digested().vertices();
  auto pieces = MeshManipulator::SplitWithPlane(&Plane(0));
  ASSERT_TRUE(pieces);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "positive" : "negative");
    const Mesh& m = *(*pieces)[side];
    EXPECT_TRUE(m.IsValid());
    EXPECT_EQ(m.positions.size(), 35u);
    EXPECT_EQ(m.uv.size(), 35u);
    ASSERT_EQ(m.TriangleCount(), 22u);
    ExpectNear(m.positions[0], {0, 0, 0});  // the cap centre
    EXPECT_EQ(m.uv[0], Vec2(0));
    float sign = side == 0 ? 1.0f : -1.0f;
    for (const Vec3& p : m.positions) EXPECT_GE(sign * p.y, -1e-6f);
    // The faces of the source come first; the 8 cap triangles fan from the
    // centre, lie in the plane and face out of the piece.
    for (size_t t = 0; t < 14; ++t) EXPECT_NE(m.indices[3 * t], 0u);
    for (size_t t = 14; t < 22; ++t) {
      EXPECT_EQ(m.indices[3 * t], 0u);
      EXPECT_NEAR(m.positions[m.indices[3 * t + 1]].y, 0, 1e-6f);
      EXPECT_NEAR(m.positions[m.indices[3 * t + 2]].y, 0, 1e-6f);
      EXPECT_LT(sign * FaceNormal(m, t).y, 0);
    }
    // Every source face keeps its outward winding.
    for (size_t t = 0; t < 14; ++t) {
      Vec3 n = FaceNormal(m, t);
      Vec3 mid = (m.positions[m.indices[3 * t]] + m.positions[m.indices[3 * t + 1]] + m.positions[m.indices[3 * t + 2]]) / 3.0f;
      if (glm::length(n) > 1e-6f) {
        EXPECT_GT(glm::dot(n, mid), 0);
      }
    }
  }
  EXPECT_EQ(Digested().vertices(), before);  // the working state is only read

  // A second cut of the same digestion, with the plane turned over: the
  // halves swap places.
  auto flipped = MeshManipulator::SplitWithPlane(&Plane(0, true));
  ASSERT_TRUE(flipped);
  EXPECT_EQ((*flipped)[0]->positions.size(), 35u);
  for (const Vec3& p : (*flipped)[0]->positions) EXPECT_LE(p.y, 1e-6f);
  for (const Vec3& p : (*flipped)[1]->positions) EXPECT_GE(p.y, -1e-6f);
}

// Index layout of one cut triangle, from the pair piece's and the lone
// piece's first new vertex (k = j = 1 for a lone triangle: 0 is the centre).
struct CutCase {
  const char* name;
  int lone;  // 0 = A, 1 = B, 2 = C
  bool pairPositive;
  std::array<std::array<uint32_t, 3>, 2> pairFaces;
  std::array<uint32_t, 3> pairCap;
  std::array<uint32_t, 3> loneFace;
  std::array<uint32_t, 3> loneCap;
};

TEST_F(MeshManipulatorTest, CutTableForEveryLoneCornerAndSide) {
  const CutCase cases[] = {
      {"C pair positive", 2, true, {{{1, 2, 4}, {1, 4, 3}}}, {0, 3, 4}, {2, 3, 1}, {0, 3, 2}},
      {"B pair positive", 1, true, {{{1, 3, 4}, {1, 4, 2}}}, {0, 4, 3}, {2, 1, 3}, {0, 2, 3}},
      {"A pair positive", 0, true, {{{1, 4, 3}, {1, 2, 4}}}, {0, 3, 4}, {3, 1, 2}, {0, 3, 2}},
      {"A pair negative", 0, false, {{{1, 4, 3}, {1, 2, 4}}}, {0, 3, 4}, {2, 3, 1}, {0, 3, 2}},
      {"B pair negative", 1, false, {{{1, 3, 4}, {1, 4, 2}}}, {0, 4, 3}, {2, 1, 3}, {0, 2, 3}},
      {"C pair negative", 2, false, {{{1, 4, 3}, {1, 2, 4}}}, {0, 3, 4}, {2, 3, 1}, {0, 3, 2}},
  };
  const Vec3 flat[3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}};
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    float pairY = c.pairPositive ? 1.0f : -1.0f;
    Vec3 corner[3];
    for (int k = 0; k < 3; ++k) corner[k] = flat[k] + Vec3(0, k == c.lone ? -3 * pairY : pairY, 0);
    MeshManipulator::DigestMesh(Triangle(corner[0], corner[1], corner[2]), &meshNode);
    auto pieces = MeshManipulator::SplitWithPlane(&Plane(0));
    ASSERT_TRUE(pieces);
    const Mesh& pair = *(*pieces)[c.pairPositive ? 0 : 1];
    const Mesh& lone = *(*pieces)[c.pairPositive ? 1 : 0];

    // Each pair corner is 1 unit from the plane, the lone one 3 units: the
    // cuts lie a quarter of the way toward the lone corner.
    int first = c.lone == 0 ? 1 : 0, second = c.lone == 2 ? 1 : 2;
    Vec3 cutFirst = corner[first] + (corner[c.lone] - corner[first]) * 0.25f;
    Vec3 cutSecond = corner[second] + (corner[c.lone] - corner[second]) * 0.25f;
    ASSERT_EQ(pair.positions.size(), 5u);
    ExpectNear(pair.positions[1], corner[first]);
    ExpectNear(pair.positions[2], corner[second]);
    ExpectNear(pair.positions[3], cutFirst);
    ExpectNear(pair.positions[4], cutSecond);
    ASSERT_EQ(lone.positions.size(), 4u);
    ExpectNear(lone.positions[1], corner[c.lone]);
    ExpectNear(lone.positions[2], cutFirst);
    ExpectNear(lone.positions[3], cutSecond);
    // One cut triangle: both pieces' centre is the midpoint of its cuts.
    ExpectNear(pair.positions[0], (cutFirst + cutSecond) * 0.5f);
    EXPECT_EQ(lone.positions[0], pair.positions[0]);

    ASSERT_EQ(pair.TriangleCount(), 3u);
    EXPECT_EQ(Tri(pair, 0), c.pairFaces[0]);
    EXPECT_EQ(Tri(pair, 1), c.pairFaces[1]);
    EXPECT_EQ(Tri(pair, 2), c.pairCap);
    ASSERT_EQ(lone.TriangleCount(), 2u);
    EXPECT_EQ(Tri(lone, 0), c.loneFace);
    EXPECT_EQ(Tri(lone, 1), c.loneCap);

    // Only a triangle cut off at C keeps the pair corners' coordinates.
    std::vector<Vec2> pairUv(5, Vec2(0));
    if (c.lone == 2) pairUv[1] = {10, 20}, pairUv[2] = {11, 21};
    EXPECT_EQ(pair.uv, pairUv);
    EXPECT_EQ(lone.uv, std::vector<Vec2>(4, Vec2(0)));
  }
}

TEST_F(MeshManipulatorTest, PointsOnThePlaneCountAsNegative) {
  // Touching the plane from below with one corner: nothing is cut.
  MeshManipulator::DigestMesh(Triangle({0, 0, 0}, {1, -1, 0}, {0, -1, 1}), &meshNode);
  log.Clear();
  EXPECT_FALSE(MeshManipulator::SplitWithPlane(&Plane(0)));
  EXPECT_EQ(log.Count("not valid"), 1);

  // All three corners in the plane: wholly negative, nothing cut.
  MeshManipulator::DigestMesh(Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), &meshNode);
  EXPECT_FALSE(MeshManipulator::SplitWithPlane(&Plane(0)));
  // ... and beside a triangle that is cut, it goes whole to the negative piece.
  auto two = Triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  two->positions.insert(two->positions.end(), {{0, -1, 0}, {1, 1, 0}, {0, 1, 1}});
  two->uv.insert(two->uv.end(), {{0, 0}, {0, 0}, {0, 0}});
  two->indices.insert(two->indices.end(), {3, 4, 5});
  MeshManipulator::DigestMesh(two, &meshNode);
  auto split = MeshManipulator::SplitWithPlane(&Plane(0));
  ASSERT_TRUE(split);
  const Mesh& below = *(*split)[1];
  ASSERT_EQ(below.positions.size(), 7u);
  EXPECT_EQ(Tri(below, 0), (std::array<uint32_t, 3>{1, 2, 3}));
  EXPECT_EQ(below.positions[2], Vec3(1, 0, 0));
  EXPECT_EQ(below.uv[2], Vec2(11, 21));
  EXPECT_EQ((*split)[0]->positions.size(), 5u);

  // Touching from above: cut, with both cuts on the touching corner, so the
  // negative piece holds only zero-area triangles.
  MeshManipulator::DigestMesh(Triangle({1, 1, 0}, {0, 0, 0}, {0, 1, 1}), &meshNode);
  auto pieces = MeshManipulator::SplitWithPlane(&Plane(0));
  ASSERT_TRUE(pieces);
  const Mesh& neg = *(*pieces)[1];
  ASSERT_EQ(neg.positions.size(), 4u);
  for (const Vec3& p : neg.positions) ExpectNear(p, {0, 0, 0});
  for (size_t t = 0; t < neg.TriangleCount(); ++t) ExpectNear(FaceNormal(neg, t), {0, 0, 0});
  EXPECT_EQ((*pieces)[0]->positions.size(), 5u);
}

TEST_F(MeshManipulatorTest, PlaneThatMissesReturnsNothingAndSaysSo) {
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  log.Clear();
  EXPECT_FALSE(MeshManipulator::SplitWithPlane(&Plane(5)));
  EXPECT_FALSE(MeshManipulator::SplitWithPlane(&Plane(-5)));
  EXPECT_EQ(log.Count("not valid"), 2);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(MeshManipulatorTest, SeparateLoopsShareOneCapCentre) {
  // Two cubes side by side, 4 units apart: one centre between them.
  MeshPtr a = Cube(), two = std::make_shared<Mesh>(*a);
  for (Vec3& p : a->positions) p.x -= 2;
  for (Vec3& p : two->positions) p.x += 2;
  for (uint32_t& i : two->indices) i += uint32_t(a->positions.size());
  a->positions.insert(a->positions.end(), two->positions.begin(), two->positions.end());
  a->uv.insert(a->uv.end(), two->uv.begin(), two->uv.end());
  a->indices.insert(a->indices.end(), two->indices.begin(), two->indices.end());
  MeshManipulator::DigestMesh(a, &meshNode);
  auto pieces = MeshManipulator::SplitWithPlane(&Plane(0));
  ASSERT_TRUE(pieces);
  ExpectNear((*pieces)[0]->positions[0], {0, 0, 0});  // between the cubes, inside neither
  EXPECT_EQ((*pieces)[0]->positions.size(), 69u);
  EXPECT_EQ((*pieces)[0]->TriangleCount(), 44u);
}

TEST_F(MeshManipulatorTest, PlaneIsBroughtIntoTheMeshSpaceWithoutScalingTheNormal) {
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  // Moved, turned and uniformly scaled: the cut lies in the plane node's plane.
  meshNode.SetPosition({5, 1, -2});
  meshNode.SetEulerAngles({0, 30, 40});
  meshNode.SetLocalScale(Vec3(2));
  planeNode.SetPosition(meshNode.TransformPoint({0.1f, 0.2f, 0.0f}));
  planeNode.SetEulerAngles({20, 0, 10});
  auto pieces = MeshManipulator::SplitWithPlane(&planeNode);
  ASSERT_TRUE(pieces);
  Vec3 origin = planeNode.Position(), up = planeNode.Up();
  const Mesh& pos = *(*pieces)[0];
  for (size_t t = pos.TriangleCount() - 8; t < pos.TriangleCount(); ++t)
    for (int k = 1; k < 3; ++k)
      EXPECT_NEAR(glm::dot(meshNode.TransformPoint(pos.positions[pos.indices[3 * t + k]]) - origin, up), 0, 1e-4f);
  for (const Vec3& p : pos.positions) EXPECT_GE(glm::dot(meshNode.TransformPoint(p) - origin, up), -1e-4f);

  // Stretched along y only: the normal is turned, not scaled, so a tilted
  // plane cuts along the unscaled direction in the mesh's space.
  meshNode.SetPosition({0, 0, 0});
  meshNode.SetRotation(math::Identity());
  meshNode.SetLocalScale({1, 4, 1});
  planeNode.SetPosition({0.1f, 0, 0});
  planeNode.SetEulerAngles({0, 0, -45});  // up axis toward (1, 1, 0)
  pieces = MeshManipulator::SplitWithPlane(&planeNode);
  ASSERT_TRUE(pieces);
  Vec3 n = planeNode.Up(), p{0.1f, 0, 0};
  const Mesh& cut = *(*pieces)[0];
  size_t caps = 0;
  for (size_t t = cut.TriangleCount(); t-- > 0 && cut.indices[3 * t] == 0; ++caps)
    for (int k = 1; k < 3; ++k) EXPECT_NEAR(glm::dot(cut.positions[cut.indices[3 * t + k]] - p, n), 0, 1e-5f);
  EXPECT_GE(caps, 4u);
}

TEST_F(MeshManipulatorTest, PlaneGivenDirectlyKeepsItsExactNormal) {
  // A triangle lying in the plane x + y = 0 beside one that crosses it. With
  // the normal (1, 1, 0) kept exact, its corners are exactly on the plane and
  // it goes whole to the negative piece; a normal rounded through a rotation
  // would put (-1, 1, 0) on the positive side and cut it.
  auto mesh = Triangle({1, -1, 0}, {-1, 1, 0}, {0, 0, 1});
  mesh->positions.insert(mesh->positions.end(), {{-1, -1, 0}, {1, 1, 0}, {-1, -1, 1}});
  mesh->uv.insert(mesh->uv.end(), {{0, 0}, {0, 0}, {0, 0}});
  mesh->indices.insert(mesh->indices.end(), {3, 4, 5});
  MeshSplitter splitter;
  splitter.Digest(mesh, nullptr);
  auto pieces = splitter.Split(Vec3(0), Vec3(1, 1, 0));
  ASSERT_TRUE(pieces);
  EXPECT_EQ((*pieces)[0]->positions.size(), 4u);  // centre and the crossing triangle's lone corner and cuts
  const Mesh& below = *(*pieces)[1];
  ASSERT_EQ(below.positions.size(), 8u);
  EXPECT_EQ(below.positions[1], Vec3(1, -1, 0));
  EXPECT_EQ(below.positions[2], Vec3(-1, 1, 0));
  EXPECT_EQ(below.uv[2], Vec2(11, 21));  // copied whole, with its coordinates

  // Normals of any finite length cut as their unit vector does.
  splitter.Digest(Cube(), nullptr);
  struct Case {
    Vec3 normal, unit;
  } cases[] = {{{1e-7f, 0, 0}, {1, 0, 0}}, {Vec3(3e38f), Vec3(1)}, {{0, -1e-30f, 0}, {0, -1, 0}}};
  const Vec3 point(0.1f, 0.2f, 0.05f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal.x + c.normal.y);
    auto got = splitter.Split(point, c.normal);
    auto want = splitter.Split(point, c.unit);
    ASSERT_TRUE(got && want);
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ((*got)[side]->positions, (*want)[side]->positions);
      EXPECT_EQ((*got)[side]->indices, (*want)[side]->indices);
    }
  }
  // A zero normal cuts nothing.
  log.Clear();
  EXPECT_FALSE(splitter.Split(point, Vec3(0)));
  EXPECT_EQ(log.Count("not valid"), 1);
}

TEST_F(MeshManipulatorTest, MeshNearTheFloatLimitCutsIntoFinitePiecesOnThePlane) {
  // Corners at +-3e38: edges, distances and the sum of the cut points all
  // overflow single precision, though every true value fits.
  MeshPtr cube = Cube();
  for (Vec3& p : cube->positions) p = (p * 2.0f) * 3e38f;
  MeshSplitter splitter;
  splitter.Digest(cube, &meshNode);
  struct Case {
    Vec3 point, normal;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}},
      {{1e38f, 1e38f, 0}, {1, 1, 1}},
      {{-2e38f, 0, 0}, {1, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal.y);
    auto pieces = splitter.Split(c.point, c.normal);
    ASSERT_TRUE(pieces);
    const glm::dvec3 n = glm::normalize(glm::dvec3(c.normal));
    for (const MeshPtr& piece : *pieces) {
      for (const Vec3& p : piece->positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      // Cap triangles (the last ones, fanned from vertex 0) lie in the plane.
      for (size_t t = piece->TriangleCount(); t-- > 0 && piece->indices[3 * t] == 0;)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(glm::dot(glm::dvec3(piece->positions[piece->indices[3 * t + k]]) - glm::dvec3(c.point), n), 0,
                      1e32);
    }
  }
  // Through the middle, as the small cube is cut: the centre is the cube's.
  auto pieces = splitter.Split(Vec3(0), Vec3(0, 1, 0));
  ASSERT_TRUE(pieces);
  EXPECT_EQ((*pieces)[0]->positions.size(), 35u);
  EXPECT_EQ((*pieces)[0]->positions[0], Vec3(0));
}

TEST_F(MeshManipulatorTest, SplitRaisesForMissingObjectsAndMissingUvs) {
  MeshManipulator::DigestMesh(Cube(), nullptr);
  EXPECT_THROW(MeshManipulator::SplitWithPlane(&Plane(0)), MissingObjectError);

  MeshManipulator::DigestMesh(Cube(), &meshNode);
  EXPECT_THROW(MeshManipulator::SplitWithPlane(nullptr), MissingObjectError);

  {  // The node showing the digested mesh is gone.
    SceneNode& temp = scene.CreateNode("temp");
    MeshManipulator::DigestMesh(Cube(), &temp);
    scene.DestroyImmediate(&temp);
    EXPECT_THROW(MeshManipulator::SplitWithPlane(&Plane(0)), MissingObjectError);
  }

  MeshPtr bare = Cube();
  bare->uv.clear();
  MeshManipulator::DigestMesh(bare, &meshNode);
  EXPECT_THROW(MeshManipulator::SplitWithPlane(&Plane(0)), std::out_of_range);
  EXPECT_THROW(MeshManipulator::SplitWithPlane(&Plane(5)), std::out_of_range);
  // A triangle cut off at A or B copies no coordinates and goes through.
  auto t = Triangle({0, -1, 0}, {1, 1, 0}, {0, 1, 1});
  t->uv.clear();
  MeshManipulator::DigestMesh(t, &meshNode);
  EXPECT_TRUE(MeshManipulator::SplitWithPlane(&Plane(0)));
}

// Digestions of different scenes, or of different splitters, are separate:
// interleaving them cuts each one's own mesh.
TEST_F(MeshManipulatorTest, InterleavedDigestionsKeepTheirOwnMeshes) {
  Scene other;
  SceneNode& otherMesh = other.CreateNode("mesh");
  SceneNode& otherPlane = other.CreateNode("plane");
  MeshManipulator::DigestMesh(Cube(), &meshNode);
  MeshManipulator::DigestMesh(Triangle({0, -1, 0}, {1, 1, 0}, {-1, 1, 0}), &otherMesh);
  // A digestion with no node belongs to no scene and replaces neither.
  MeshManipulator::DigestMesh(std::make_shared<Mesh>(), nullptr);

  auto cube = MeshManipulator::SplitWithPlane(&Plane(0));
  auto triangle = MeshManipulator::SplitWithPlane(&otherPlane);
  ASSERT_TRUE(cube && triangle);
  EXPECT_EQ((*cube)[0]->positions.size(), 35u);
  EXPECT_EQ((*triangle)[0]->positions.size(), 5u);  // centre and the pair's four
  EXPECT_EQ((*triangle)[1]->positions.size(), 4u);  // centre and the lone corner's three
  EXPECT_EQ(Digested().meshTransform(), &meshNode);

  MeshSplitter first, second;
  first.Digest(Cube(), &meshNode);
  second.Digest(Triangle({0, -1, 0}, {1, 1, 0}, {-1, 1, 0}), &meshNode);
  EXPECT_EQ(first.Split(Vec3(0), Vec3(0, 1, 0)).value()[1]->positions.size(), 35u);
  EXPECT_EQ(second.Split(Vec3(0), Vec3(0, 1, 0)).value()[1]->positions.size(), 4u);
  EXPECT_EQ(first.Split(Vec3(0), Vec3(0, 1, 0)).value()[0]->positions.size(), 35u) << "unchanged by the other";
}

}  // namespace
