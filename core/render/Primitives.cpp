/*
 * Builds simple shapes as meshes centred on the origin. Round walls are profile rows that Revolve
 * sweeps about y, Disc closes the cylinder's ends, and the cube and quad list their corners
 * directly. Revolve and Disc append to the mesh they are given, so several parts can share one,
 * and each builder returns through Finish. Triangles are wound so that the cross product of their
 * edges, as RecalculateNormals takes it, agrees with the stored normals.
 */
#include "core/render/Primitives.h"

#include <algorithm>
#include <cmath>

namespace {

struct Row {
  float radius, y;  // where the row lies
  float nr, ny;     // outward normal in the (radius, y) plane
  float v;          // texture row
};

// A surface of revolution about y from profile rows given top to bottom.
void Revolve(Mesh& m, const std::vector<Row>& rows, int segments) {
  // Indices count from here, since the mesh may already hold other parts.
  uint32_t base = uint32_t(m.positions.size());
  for (const Row& r : rows) {
    // The last column repeats the first one's position but has u = 1 instead of 0, so the texture
    // doesn't run backwards across the seam. With 4 segments a row has 5 vertices.
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * math::kPi * float(j) / float(segments);
      float c = std::cos(phi), s = std::sin(phi);
      m.positions.push_back({r.radius * c, r.y, r.radius * s});
      m.normals.push_back(math::SafeNormalize(Vec3(r.nr * c, r.ny, r.nr * s)));
      m.uv.push_back({float(j) / float(segments), r.v});
    }
  }
  uint32_t stride = uint32_t(segments + 1);
  for (uint32_t i = 0; i + 1 < rows.size(); ++i) {
    for (uint32_t j = 0; j < uint32_t(segments); ++j) {
      // a and d lie on the upper row, b and c below them. Rows passed bottom to top would turn
      // these triangles inward.
      uint32_t a = base + i * stride + j, b = a + stride, c = b + 1, d = a + 1;
      m.indices.insert(m.indices.end(), {a, c, b, a, d, c});
    }
  }
}

// A flat disc at height y facing up (+y) or down.
void Disc(Mesh& m, float y, bool up, int segments) {
  // The rim gets its own vertices rather than reusing the wall's, whose normals point sideways;
  // this keeps the edge sharp.
  uint32_t centre = uint32_t(m.positions.size());
  Vec3 n(0, up ? 1.0f : -1.0f, 0);
  m.positions.push_back({0, y, 0});
  m.normals.push_back(n);
  m.uv.push_back({0.5f, 0.5f});
  for (int j = 0; j <= segments; ++j) {
    float phi = 2 * math::kPi * float(j) / float(segments);
    float c = std::cos(phi), s = std::sin(phi);
    m.positions.push_back({0.5f * c, y, 0.5f * s});
    m.normals.push_back(n);
    m.uv.push_back({0.5f + 0.5f * c, 0.5f + 0.5f * s});
  }
  for (uint32_t j = 0; j < uint32_t(segments); ++j) {
    uint32_t k = centre + 1 + j;
    // The angle runs from +x towards +z, which is clockwise seen from above, so the upward disc
    // takes its rim backwards.
    if (up)
      m.indices.insert(m.indices.end(), {centre, k + 1, k});
    else
      m.indices.insert(m.indices.end(), {centre, k, k + 1});
  }
}

// Moves a new mesh from version 0 to 1.
MeshPtr Finish(std::shared_ptr<Mesh> m) {
  m->MarkChanged();
  return m;
}

}  // namespace

namespace Primitives {

MeshPtr Cube() {
  auto m = std::make_shared<Mesh>();
  // Each face: its normal and two edge directions whose cross product is it.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (auto& f : faces) {
    Vec3 n = f[0], u = f[1], v = f[2];
    // Four fresh vertices per face, 24 in all, because each corner needs a different normal on
    // each of its three faces.
    uint32_t b = uint32_t(m->positions.size());
    const Vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const Vec2& c : corners) {
      m->positions.push_back(n * 0.5f + u * c.x + v * c.y);
      m->normals.push_back(n);
      m->uv.push_back(c + Vec2(0.5f));
    }
    m->indices.insert(m->indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  return Finish(m);
}

MeshPtr Sphere(int segments, int rings) {
  // Fewer than 3 segments or 2 rings would enclose no volume.
  segments = std::max(3, segments);
  rings = std::max(2, rings);
  auto m = std::make_shared<Mesh>();
  std::vector<Row> rows;
  for (int i = 0; i <= rings; ++i) {
    // Runs from 0 at the top pole to pi at the bottom. The pole rows shrink to a point but keep a
    // vertex per column, each with its own u.
    float t = math::kPi * float(i) / float(rings);
    rows.push_back({0.5f * std::sin(t), 0.5f * std::cos(t), std::sin(t), std::cos(t), 1 - float(i) / float(rings)});
  }
  Revolve(*m, rows, segments);
  return Finish(m);
}

MeshPtr Cylinder(int segments) {
  segments = std::max(3, segments);
  auto m = std::make_shared<Mesh>();
  // Radius 0.5 and height 2, from y = 1 down to -1.
  Revolve(*m, {{0.5f, 1, 1, 0, 1}, {0.5f, -1, 1, 0, 0}}, segments);
  Disc(*m, 1, true, segments);
  Disc(*m, -1, false, segments);
  return Finish(m);
}

MeshPtr Capsule(int segments, int capRings) {
  segments = std::max(3, segments);
  capRings = std::max(1, capRings);
  auto m = std::make_shared<Mesh>();
  std::vector<Row> rows;
  for (int i = 0; i <= capRings; ++i) {  // top half-sphere, down to its equator
    float t = 0.5f * math::kPi * float(i) / float(capRings);
    float y = 0.5f + 0.5f * std::cos(t);
    rows.push_back({0.5f * std::sin(t), y, std::sin(t), std::cos(t), (y + 1) * 0.5f});
  }
  // The equator appears in both loops, at y = 0.5 and y = -0.5, and the band Revolve puts between
  // those two rows is the straight wall. Texture v follows height: 1 at the top, 0.75 and 0.25 at
  // the equators, 0 at the bottom.
  for (int i = 0; i <= capRings; ++i) {  // bottom half-sphere, from its equator
    float t = 0.5f * math::kPi * (1 + float(i) / float(capRings));
    float y = -0.5f + 0.5f * std::cos(t);
    rows.push_back({0.5f * std::sin(t), y, std::sin(t), std::cos(t), (y + 1) * 0.5f});
  }
  Revolve(*m, rows, segments);
  return Finish(m);
}

MeshPtr Quad() {
  auto m = std::make_shared<Mesh>();
  m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  m->normals.assign(4, Vec3(0, 0, -1));
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Wound to face -z, like the normals.
  m->indices = {0, 2, 1, 0, 3, 2};
  return Finish(m);
}

}  // namespace Primitives
