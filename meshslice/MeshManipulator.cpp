#include "meshslice/MeshManipulator.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/platform/Log.h"
#include "core/scene/SceneNode.h"
#include "meshslice/MissingObjectError.h"

std::vector<Vec3> MeshManipulator::vertices;
std::vector<Vec3> MeshManipulator::normals;
std::vector<Vec2> MeshManipulator::uvs;
std::vector<int> MeshManipulator::triangles;
std::vector<MeshManipulator::MeshTriangle> MeshManipulator::meshTriangles;
Ref<SceneNode> MeshManipulator::meshTransform;

namespace {

using MeshTriangle = MeshManipulator::MeshTriangle;

template <class T>
const T& At(const std::vector<T>& list, long long i, const char* what) {
  if (i < 0 || static_cast<unsigned long long>(i) >= list.size())
    throw std::out_of_range(std::string("MeshManipulator: ") + what + " index " + std::to_string(i) +
                            " outside a list of " + std::to_string(list.size()));
  return list[static_cast<size_t>(i)];
}

// Below this an edge counts as having no direction.
constexpr float kMinEdge = 0.00001f;
// Edges whose direction meets the plane normal at less than this are taken
// as parallel to the plane.
constexpr float kParallel = 1e-12f;

// The unit vector of v, or zero when v is 0.00001 long or shorter.
Vec3 Normalized(const Vec3& v) {
  float len = std::sqrt(glm::dot(v, v));
  return len > kMinEdge ? v / len : Vec3(0);
}

struct Plane {
  Vec3 n;
  float d;
  float Distance(const Vec3& x) const { return glm::dot(n, x) + d; }
  // The point where the edge from `p` toward `l` meets the plane; `p` itself
  // when the edge has no direction or runs parallel to the plane.
  Vec3 Cut(const Vec3& p, const Vec3& l) const {
    Vec3 u = Normalized(l - p);
    float along = glm::dot(u, n);
    float t = std::fabs(along) <= kParallel ? 0.0f : -Distance(p) / along;
    return p + u * t;
  }
};

// How one cut triangle is laid out, by lone corner (A, B, C) and by whether
// the pair lies on the positive side. Offsets are from the first new vertex
// of each piece: the pair piece gets pair corners 0, 1 (in A, B, C order) and
// their cut points 2, 3; the lone piece gets the lone corner 0 and the cut
// points 1, 2. Cap triangles start at the shared cap centre.
struct CutLayout {
  int pairFaces[2][3];
  int pairCap[2];
  int loneFace[3];
  int loneCap[2];
};

// [lone corner][pair positive]
constexpr CutLayout kLayouts[3][2] = {
    // Lone A.
    {{{{0, 3, 2}, {0, 1, 3}}, {2, 3}, {1, 2, 0}, {2, 1}},   // pair negative
     {{{0, 3, 2}, {0, 1, 3}}, {2, 3}, {2, 0, 1}, {2, 1}}},  // pair positive
    // Lone B.
    {{{{0, 2, 3}, {0, 3, 1}}, {3, 2}, {1, 0, 2}, {1, 2}},
     {{{0, 2, 3}, {0, 3, 1}}, {3, 2}, {1, 0, 2}, {1, 2}}},
    // Lone C.
    {{{{0, 3, 2}, {0, 1, 3}}, {2, 3}, {1, 2, 0}, {2, 1}},
     {{{0, 1, 3}, {0, 3, 2}}, {2, 3}, {1, 2, 0}, {2, 1}}},
};

// One piece under construction. Vertex 0 is the cap centre, filled in last.
struct Piece {
  std::vector<Vec3> verts;
  std::vector<Vec2> uv;
  std::vector<MeshTriangle>* faces;
  std::vector<MeshTriangle>* caps;

  void Start(size_t vertexCount, size_t faceCount, size_t capCount, std::vector<MeshTriangle>* f,
             std::vector<MeshTriangle>* c) {
    verts.reserve(vertexCount);
    uv.reserve(vertexCount);
    verts.emplace_back(0.0f);
    uv.emplace_back(0.0f);
    faces = f;
    caps = c;
    faces->clear();
    faces->reserve(faceCount + capCount);
    caps->clear();
    caps->reserve(capCount);
  }
  int32_t Size() const { return static_cast<int32_t>(verts.size()); }
  void Face(int32_t base, const int (&o)[3]) {
    const Vec3* v = verts.data();
    faces->emplace_back(v[base + o[0]], v[base + o[1]], v[base + o[2]], base + o[0], base + o[1], base + o[2]);
  }
  void Cap(int32_t base, const int (&o)[2]) {
    const Vec3* v = verts.data();
    caps->emplace_back(Vec3(0.0f), v[base + o[0]], v[base + o[1]], 0, base + o[0], base + o[1]);
  }
};

// Per-call working lists whose memory is kept from one split to the next.
// The vertex and uv lists are not among them: they become the output meshes.
struct Scratch {
  std::vector<uint8_t> sides;  // bit k set: corner k (A, B, C) is positive
  std::vector<MeshTriangle> faces[2];
  std::vector<MeshTriangle> caps[2];
};
Scratch& GetScratch() {
  static Scratch s;
  return s;
}

}  // namespace

void MeshManipulator::DigestMesh(const Mesh* mesh, SceneNode* MeshTransform) {
  meshTransform = Ref<SceneNode>(MeshTransform);
  vertices = {};
  normals = {};
  uvs = {};
  triangles = {};
  meshTriangles = {};
  if (!mesh) throw MissingObjectError("MeshManipulator::DigestMesh: no mesh to digest");

  vertices.assign(mesh->positions.begin(), mesh->positions.end());
  normals.assign(mesh->normals.begin(), mesh->normals.end());
  uvs.assign(mesh->uv.begin(), mesh->uv.end());
  triangles.reserve(mesh->indices.size());
  for (uint32_t i : mesh->indices) triangles.push_back(static_cast<int>(i));

  Log::Info("Digested mesh with " + std::to_string(vertices.size()) + " vertices");

  meshTriangles.reserve(triangles.size() / 3);
  const long long n = static_cast<long long>(triangles.size());
  for (long long i = 0; i < n; i += 3) {
    int ia = At(triangles, i, "triangle list");
    int ib = At(triangles, i + 1, "triangle list");
    int ic = At(triangles, i + 2, "triangle list");
    meshTriangles.emplace_back(At(vertices, ia, "vertex"), At(vertices, ib, "vertex"), At(vertices, ic, "vertex"), ia,
                               ib, ic);
  }
}

MeshPtr MeshManipulator::makeMesh(std::vector<Vec3> _vertices, std::vector<Vec2> _uvs,
                                  const std::vector<MeshTriangle>& triangles) {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = std::move(_vertices);
  mesh->uv = std::move(_uvs);
  std::vector<uint32_t>& idx = mesh->indices;
  idx.resize(triangles.size() * 3);
  uint32_t* out = idx.data();
  for (const MeshTriangle& t : triangles) {
    *out++ = static_cast<uint32_t>(t.a());
    *out++ = static_cast<uint32_t>(t.b());
    *out++ = static_cast<uint32_t>(t.c());
  }
  mesh->RecalculateNormals();
  return mesh;
}

std::optional<MeshManipulator::Pieces> MeshManipulator::SplitWithPlane(SceneNode* planeTransform) {
  SceneNode* meshNode = meshTransform.Get();
  if (!meshNode) throw MissingObjectError("MeshManipulator::SplitWithPlane: no digested mesh node");
  if (!planeTransform) throw MissingObjectError("MeshManipulator::SplitWithPlane: no plane node");

  // The plane in the mesh's local space. The normal is only turned into the
  // mesh's frame, never scaled.
  Vec3 n0 = meshNode->InverseTransformDirection(planeTransform->Up());
  Vec3 p = meshNode->InverseTransformPoint(planeTransform->Position());
  Plane plane;
  plane.n = Normalized(n0);
  plane.d = -glm::dot(plane.n, p);

  Scratch& scratch = GetScratch();
  const size_t count = meshTriangles.size();
  const MeshTriangle* tris = meshTriangles.data();

  // Sort every triangle to its side first, so that both pieces can be sized
  // exactly before anything is appended.
  scratch.sides.resize(count);
  uint8_t* sides = scratch.sides.data();
  size_t whole[2] = {0, 0};  // [negative, positive]
  size_t onePositive = 0, twoPositive = 0;
  for (size_t i = 0; i < count; ++i) {
    const MeshTriangle& t = tris[i];
    uint8_t s = uint8_t((plane.Distance(t.verticeA()) > 0) | ((plane.Distance(t.verticeB()) > 0) << 1) |
                        ((plane.Distance(t.verticeC()) > 0) << 2));
    sides[i] = s;
    switch (s) {
      case 0: ++whole[0]; break;
      case 7: ++whole[1]; break;
      case 1: case 2: case 4: ++onePositive; break;
      default: ++twoPositive; break;
    }
  }
  const size_t cuts = onePositive + twoPositive;

  Piece pieces[2];  // [negative, positive]
  pieces[1].Start(1 + 3 * whole[1] + 4 * twoPositive + 3 * onePositive, whole[1] + 2 * twoPositive + onePositive,
                  cuts, &scratch.faces[1], &scratch.caps[1]);
  pieces[0].Start(1 + 3 * whole[0] + 4 * onePositive + 3 * twoPositive, whole[0] + 2 * onePositive + twoPositive,
                  cuts, &scratch.faces[0], &scratch.caps[0]);

  auto uvAt = [](int32_t i) -> const Vec2& { return At(uvs, i, "uv"); };

  for (size_t i = 0; i < count; ++i) {
    const MeshTriangle& t = tris[i];
    const uint8_t s = sides[i];
    if (s == 0 || s == 7) {
      Piece& piece = pieces[s == 7];
      int32_t k = piece.Size();
      piece.verts.push_back(t.verticeA());
      piece.verts.push_back(t.verticeB());
      piece.verts.push_back(t.verticeC());
      piece.uv.push_back(uvAt(t.a()));
      piece.uv.push_back(uvAt(t.b()));
      piece.uv.push_back(uvAt(t.c()));
      piece.faces->emplace_back(t.verticeA(), t.verticeB(), t.verticeC(), k, k + 1, k + 2);
      continue;
    }

    // A cut triangle: one lone corner on one side, the pair on the other.
    const bool pairPositive = s == 3 || s == 5 || s == 6;
    const uint8_t loneBits = pairPositive ? uint8_t(~s & 7) : s;
    const int lone = loneBits == 1 ? 0 : loneBits == 2 ? 1 : 2;
    const Vec3 corner[3] = {t.verticeA(), t.verticeB(), t.verticeC()};
    const int first = lone == 0 ? 1 : 0;   // pair corners in A, B, C order
    const int second = lone == 2 ? 1 : 2;
    const Vec3& l = corner[lone];
    const Vec3 cutFirst = plane.Cut(corner[first], l);
    const Vec3 cutSecond = plane.Cut(corner[second], l);

    const CutLayout& lay = kLayouts[lone][pairPositive];
    Piece& pair = pieces[pairPositive];
    Piece& solo = pieces[!pairPositive];

    // Only a triangle cut off at C keeps the pair corners' own coordinates.
    Vec2 uvFirst(0.0f), uvSecond(0.0f);
    if (lone == 2) {
      uvFirst = uvAt(t.a());
      uvSecond = uvAt(t.b());
    }

    int32_t k = pair.Size();
    pair.verts.push_back(corner[first]);
    pair.verts.push_back(corner[second]);
    pair.verts.push_back(cutFirst);
    pair.verts.push_back(cutSecond);
    pair.uv.push_back(uvFirst);
    pair.uv.push_back(uvSecond);
    pair.uv.emplace_back(0.0f);
    pair.uv.emplace_back(0.0f);
    pair.Face(k, lay.pairFaces[0]);
    pair.Face(k, lay.pairFaces[1]);
    pair.Cap(k, lay.pairCap);

    int32_t j = solo.Size();
    solo.verts.push_back(l);
    solo.verts.push_back(cutFirst);
    solo.verts.push_back(cutSecond);
    solo.uv.emplace_back(0.0f);
    solo.uv.emplace_back(0.0f);
    solo.uv.emplace_back(0.0f);
    solo.Face(j, lay.loneFace);
    solo.Cap(j, lay.loneCap);
  }

  if (cuts == 0) {
    Log::Info("not valid");
    return std::nullopt;
  }

  // The cap centre: the mean of both cut points of every cut triangle.
  Vec3 centre(0.0f);
  for (const MeshTriangle& cap : *pieces[1].caps) centre += cap.verticeB() + cap.verticeC();
  centre /= static_cast<float>(2 * pieces[1].caps->size());

  for (Piece& piece : pieces) {
    piece.verts[0] = centre;
    piece.faces->insert(piece.faces->end(), piece.caps->begin(), piece.caps->end());
  }
  Pieces out;
  out[0] = makeMesh(std::move(pieces[1].verts), std::move(pieces[1].uv), *pieces[1].faces);
  out[1] = makeMesh(std::move(pieces[0].verts), std::move(pieces[0].uv), *pieces[0].faces);
  return out;
}
