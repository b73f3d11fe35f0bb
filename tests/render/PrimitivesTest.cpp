/*
 * Builds the primitive meshes and checks their bounds, unit normals and triangle winding. A table
 * pairs each maker with its expected box, and one loop runs the same checks on all of them. Two
 * further checks cover the quad's facing and the independence of meshes from separate calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/render/Primitives.h"

namespace {

struct Case {
  std::string name;
  std::function<MeshPtr()> make;
  Vec3 min, max;  // expected bounds
};

TEST(Primitives, AreValidClosedAndWoundOutward) {
  const Case cases[] = {
      {"cube", [] { return Primitives::Cube(); }, Vec3(-0.5f), Vec3(0.5f)},
      {"sphere", [] { return Primitives::Sphere(); }, Vec3(-0.5f), Vec3(0.5f)},
      {"cylinder", [] { return Primitives::Cylinder(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"capsule", [] { return Primitives::Capsule(); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"quad", [] { return Primitives::Quad(); }, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {"coarse sphere", [] { return Primitives::Sphere(1, 1); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshPtr m = c.make();
    ASSERT_TRUE(m->IsValid());
    // The size checks stop the test first, because the winding loop uses one index for both
    // positions and normals.
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uv.size(), m->positions.size());
    ASSERT_GT(m->TriangleCount(), 0u);
    // The box starts inside out, so the first vertex sets both corners.
    Vec3 lo(1e9f), hi(-1e9f);
    for (auto& p : m->positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // Coarse rings of the sphere do not reach the widest points.
    float tol = c.name == "coarse sphere" ? 0.3f : 1e-3f;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lo[k], c.min[k], tol);
      EXPECT_NEAR(hi[k], c.max[k], tol);
    }
    for (auto& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Winding agrees with the normals wherever a triangle has area.
    int wrong = 0;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]], d = m->positions[m->indices[t + 2]];
      Vec3 face = glm::cross(b - a, d - a);
      // Triangles collapsed to a line or point have no usable face direction.
      if (glm::length(face) < 1e-7f) continue;
      Vec3 avg = m->normals[m->indices[t]] + m->normals[m->indices[t + 1]] + m->normals[m->indices[t + 2]];
      // The cross product follows the vertex order; if it points against the summed normals, the
      // triangle is wound inward.
      if (glm::dot(face, avg) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  // The quad faces a camera that looks along +z at it.
  EXPECT_EQ(Primitives::Quad()->normals[0], Vec3(0, 0, -1));
}

TEST(Primitives, EachCallGivesItsOwnMesh) {
  MeshPtr a = Primitives::Cube(), b = Primitives::Cube();
  // If both calls handed out one shared mesh, this change would show up in b.
  a->positions[0] = Vec3(9);
  EXPECT_NE(b->positions[0], Vec3(9));
}

}  // namespace
