#include "meshslice/MeshSplitter.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/platform/Log.h"
#include "core/scene/SceneNode.h"
#include "meshslice/MissingObjectError.h"


namespace {

using MeshTriangle = MeshManipulator::MeshTriangle;

template <class T>
const T& At(const std::vector<T>& list, long long i, const char* what) {
  if (i < 0 || static_cast<unsigned long long>(i) >= list.size())
    throw std::out_of_range(std::string("MeshSplitter: ") + what + " index " + std::to_string(i) +
                            " outside a list of " + std::to_string(list.size()));
  return list[static_cast<size_t>(i)];
}

// Below this an edge counts as having no direction.
constexpr float kMinEdge = 0.00001f;
// Edges whose direction meets the plane normal at less than this are taken
// as parallel to the plane.
constexpr float kParallel = 1e-12f;

// The unit vector of v, or zero when v is 0.00001 long or shorter. An edge
// too long for its length to be squared in single precision is measured in
// double.
Vec3 Normalized(const Vec3& v) {
  float len2 = glm::dot(v, v);
  if (!std::isfinite(len2)) {
    glm::dvec3 w(v);
    double len = glm::length(w);
    return len > kMinEdge ? Vec3(w / len) : Vec3(0);
  }
  float len = std::sqrt(len2);
  return len > kMinEdge ? v / len : Vec3(0);
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The cut is worked out in single precision. Near the float limit a sum can
// overflow where the true value fits; only then is the same step taken
// again in double, so ordinary meshes cut exactly as they always have.
struct Plane {
  Vec3 n;
  float d;
  double wideD;  // d without rounding, for points near the float limit

  double WideDistance(const Vec3& x) const { return glm::dot(glm::dvec3(n), glm::dvec3(x)) + wideD; }
  bool Positive(const Vec3& x) const {
    float s = glm::dot(n, x) + d;
    return std::isfinite(s) ? s > 0 : WideDistance(x) > 0;
  }
  // The point where the edge from `p` toward `l` meets the plane; `p` itself
  // when the edge has no direction or runs parallel to the plane.
  Vec3 Cut(const Vec3& p, const Vec3& l) const {
    Vec3 u = Normalized(l - p);
    float along = glm::dot(u, n);
    float t = std::fabs(along) <= kParallel ? 0.0f : -(glm::dot(n, p) + d) / along;
    Vec3 x = p + u * t;
    return Finite(x) ? x : WideCut(p, l);
  }
  Vec3 WideCut(const Vec3& p, const Vec3& l) const {
    glm::dvec3 e = glm::dvec3(l) - glm::dvec3(p);
    double len = glm::length(e);
    glm::dvec3 u = len > kMinEdge ? e / len : glm::dvec3(0);
    double along = glm::dot(u, glm::dvec3(n));
    double t = std::fabs(along) <= kParallel ? 0.0 : -WideDistance(p) / along;
    return Vec3(glm::dvec3(p) + u * t);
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

// Room for a piece's faces followed by its cap triangles, kept from one
// split to the next so that a split allocates nothing but its output. The
// records are trivially copyable and written in place.
class TriangleStore {
 public:
  ~TriangleStore() { std::allocator<MeshTriangle>().deallocate(data_, capacity_); }
  MeshTriangle* Reserve(size_t n) {
    if (n > capacity_) {
      std::allocator<MeshTriangle> a;
      a.deallocate(data_, capacity_);
      data_ = nullptr;
      capacity_ = 0;
      data_ = a.allocate(n);
      capacity_ = n;
    }
    return data_;
  }

 private:
  MeshTriangle* data_ = nullptr;
  size_t capacity_ = 0;
};
static_assert(std::is_trivially_copyable_v<MeshTriangle> && std::is_trivially_destructible_v<MeshTriangle>);

// One piece under construction. Its vertex and uv lists are sized exactly
// up front and become the output mesh's channels; vertex 0 is the cap
// centre, filled in last, and every uv starts as (0, 0). Faces fill the
// front of the triangle store, cap triangles the `capCount` places after
// them, so the caps follow the faces without being moved.
struct Piece {
  std::vector<Vec3> verts;
  std::vector<Vec2> uv;
  MeshTriangle* faces = nullptr;
  MeshTriangle* caps = nullptr;
  size_t faceCount = 0, capCount = 0;

  void Start(size_t vertexCount, size_t faces_, size_t caps_, TriangleStore& store) {
    verts.resize(vertexCount);
    uv.resize(vertexCount);
    faceCount = faces_;
    capCount = caps_;
    faces = store.Reserve(faces_ + caps_);
    caps = faces + faces_;
  }
};

// Where the next vertex, face and cap triangle of a piece go.
struct Cursor {
  Vec3* verts;
  Vec2* uv;
  MeshTriangle* face;
  MeshTriangle* cap;
  int32_t next;  // index of the next vertex

  explicit Cursor(Piece& p) : verts(p.verts.data()), uv(p.uv.data()), face(p.faces), cap(p.caps), next(1) {}
  void Face(int32_t base, const int (&o)[3]) {
    std::construct_at(face++, verts[base + o[0]], verts[base + o[1]], verts[base + o[2]], base + o[0], base + o[1],
                      base + o[2]);
  }
  void Cap(int32_t base, const int (&o)[2]) {
    std::construct_at(cap++, Vec3(0.0f), verts[base + o[0]], verts[base + o[1]], 0, base + o[0], base + o[1]);
  }
};

[[noreturn]] void UvMissing(int32_t i, size_t size) {
  throw std::out_of_range("MeshSplitter: uv index " + std::to_string(i) + " outside a list of " +
                          std::to_string(size));
}


// The uv of a vertex index. A list at least as long as the vertex list
// needs no checks (the digestion checked every index against that list).
struct UvLookup {
  const Vec2* data;
  size_t count;
  bool complete;
  Vec2 operator()(int32_t i) const {
    if (!complete && (i < 0 || static_cast<size_t>(i) >= count)) UvMissing(i, count);
    return data[i];
  }
};

// A triangle wholly on one side: its corners, their uvs and one face.
void WriteWhole(Cursor& c, const MeshTriangle& t, const UvLookup& uvAt) {
  const int32_t k = c.next;
  c.verts[k] = t.verticeA();
  c.verts[k + 1] = t.verticeB();
  c.verts[k + 2] = t.verticeC();
  c.uv[k] = uvAt(t.a());
  c.uv[k + 1] = uvAt(t.b());
  c.uv[k + 2] = uvAt(t.c());
  std::construct_at(c.face++, t.verticeA(), t.verticeB(), t.verticeC(), k, k + 1, k + 2);
  c.next = k + 3;
}

// A triangle across the plane: one lone corner on one side, the pair on
// the other. `s` holds the corners' sides (bit k: corner k is positive).
void WriteCut(Cursor& pair, Cursor& solo, bool pairPositive, uint8_t s, const MeshTriangle& t, const Plane& plane,
              const UvLookup& uvAt) {
  const uint8_t loneBits = pairPositive ? uint8_t(~s & 7) : s;
  const int lone = loneBits == 1 ? 0 : loneBits == 2 ? 1 : 2;
  const Vec3 corner[3] = {t.verticeA(), t.verticeB(), t.verticeC()};
  const int first = lone == 0 ? 1 : 0;  // pair corners in A, B, C order
  const int second = lone == 2 ? 1 : 2;
  const Vec3& l = corner[lone];
  const Vec3 cutFirst = plane.Cut(corner[first], l);
  const Vec3 cutSecond = plane.Cut(corner[second], l);
  const CutLayout& lay = kLayouts[lone][pairPositive];

  const int32_t k = pair.next;
  pair.verts[k] = corner[first];
  pair.verts[k + 1] = corner[second];
  pair.verts[k + 2] = cutFirst;
  pair.verts[k + 3] = cutSecond;
  // Only a triangle cut off at C keeps the pair corners' own coordinates;
  // every other new vertex keeps (0, 0).
  if (lone == 2) {
    pair.uv[k] = uvAt(t.a());
    pair.uv[k + 1] = uvAt(t.b());
  }
  pair.Face(k, lay.pairFaces[0]);
  pair.Face(k, lay.pairFaces[1]);
  pair.Cap(k, lay.pairCap);
  pair.next = k + 4;

  const int32_t j = solo.next;
  solo.verts[j] = l;
  solo.verts[j + 1] = cutFirst;
  solo.verts[j + 2] = cutSecond;
  solo.Face(j, lay.loneFace);
  solo.Cap(j, lay.loneCap);
  solo.next = j + 3;
}

// The cap centre: the mean of both cut points of every cut triangle, read
// off the `cuts` cap triangles of one piece. The mean of finite points is
// finite; when the running sum is not (a mesh near the float limit), it is
// taken again in double.
Vec3 CapCentre(const Piece& piece, size_t cuts) {
  Vec3 centre(0.0f);
  for (const MeshTriangle* cap = piece.caps; cap != piece.caps + cuts; ++cap)
    centre += cap->verticeB() + cap->verticeC();
  centre /= static_cast<float>(2 * cuts);
  if (!Finite(centre)) {
    glm::dvec3 sum(0.0);
    for (const MeshTriangle* cap = piece.caps; cap != piece.caps + cuts; ++cap)
      sum += glm::dvec3(cap->verticeB()) + glm::dvec3(cap->verticeC());
    centre = Vec3(sum / double(2 * cuts));
  }
  return centre;
}

}  // namespace

// The split's working lists, whose memory is kept from one cut to the next.
// The vertex and uv lists are not among them: they become the output meshes.
struct MeshSplitter::Scratch {
  std::vector<uint8_t> vertexSides;  // 1: the vertex is on the positive side
  std::vector<uint8_t> sides;        // bit k set: corner k (A, B, C) is positive
  TriangleStore triangles[2];        // [negative, positive]
};

MeshSplitter::MeshSplitter() : scratch_(std::make_unique<Scratch>()) {}
MeshSplitter::~MeshSplitter() = default;

void MeshSplitter::Digest(const Mesh* mesh, SceneNode* MeshTransform) {
  meshTransform = Ref<SceneNode>(MeshTransform);
  vertices = {};
  normals = {};
  uvs = {};
  triangles = {};
  meshTriangles = {};
  if (!mesh) throw MissingObjectError("MeshSplitter::Digest: no mesh to digest");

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

std::optional<MeshSplitter::Pieces> MeshSplitter::Split(SceneNode* planeTransform) {
  SceneNode* meshNode = meshTransform.Get();
  if (!meshNode) throw MissingObjectError("MeshSplitter::Split: no digested mesh node");
  if (!planeTransform) throw MissingObjectError("MeshSplitter::Split: no plane node");

  // The plane in the mesh's local space. The normal is only turned into the
  // mesh's frame, never scaled.
  Vec3 n0 = meshNode->InverseTransformDirection(planeTransform->Up());
  Vec3 p = meshNode->InverseTransformPoint(planeTransform->Position());
  Vec3 n = Normalized(n0);
  return split(n, -glm::dot(n, p), -glm::dot(glm::dvec3(n), glm::dvec3(p)));
}

std::optional<MeshSplitter::Pieces> MeshSplitter::Split(const Vec3& point, const Vec3& normal) {
  glm::dvec3 wide(normal);
  double len = glm::length(wide);
  Vec3 n = len > 0 && std::isfinite(len) ? Vec3(wide / len) : Vec3(0);
  return split(n, -glm::dot(n, point), -glm::dot(glm::dvec3(n), glm::dvec3(point)));
}

std::optional<MeshSplitter::Pieces> MeshSplitter::split(const Vec3& unitNormal, float offset, double wideOffset) {
  Plane plane{unitNormal, offset, wideOffset};

  Scratch& scratch = *scratch_;
  const size_t count = meshTriangles.size();
  const MeshTriangle* tris = meshTriangles.data();

  // Sort every triangle to its side first, so that both pieces can be sized
  // exactly before anything is appended. Each record's corners are copies of
  // the vertices its indices name, so every vertex is tested once and the
  // triangles read their corners' results through the index list.
  const size_t vertexCount = vertices.size();
  scratch.vertexSides.resize(vertexCount);
  uint8_t* vertexSide = scratch.vertexSides.data();
  const Vec3* vertexData = vertices.data();
  for (size_t v = 0; v < vertexCount; ++v) vertexSide[v] = plane.Positive(vertexData[v]);

  scratch.sides.resize(count);
  uint8_t* sides = scratch.sides.data();
  const int* index = triangles.data();
  size_t bins[8] = {};
  for (size_t i = 0; i < count; ++i) {
    uint8_t s = uint8_t(vertexSide[index[3 * i]] | (vertexSide[index[3 * i + 1]] << 1) |
                        (vertexSide[index[3 * i + 2]] << 2));
    sides[i] = s;
    ++bins[s];
  }
  size_t whole[2] = {bins[0], bins[7]};  // [negative, positive]
  const size_t onePositive = bins[1] + bins[2] + bins[4];
  const size_t twoPositive = bins[3] + bins[5] + bins[6];
  const size_t cuts = onePositive + twoPositive;

  // The digestion checked every index against the vertex list, so a uv list
  // at least that long needs no further checks.
  const Vec2* uvData = uvs.data();
  const size_t uvCount = uvs.size();
  const bool uvsComplete = uvCount >= vertices.size();
  const UvLookup uvAt{uvData, uvCount, uvsComplete};

  if (cuts == 0) {
    // Nothing to build, but a triangle whose uvs are missing is still an
    // error, as it would be when copied.
    if (!uvsComplete)
      for (size_t i = 0; i < count; ++i) {
        uvAt(tris[i].a());
        uvAt(tris[i].b());
        uvAt(tris[i].c());
      }
    Log::Info("not valid");
    return std::nullopt;
  }

  // Both pieces sized exactly, then every triangle written to its piece (a
  // cut one to both), then the shared cap centre.
  const size_t positiveVerts = 1 + 3 * whole[1] + 4 * twoPositive + 3 * onePositive;
  const size_t negativeVerts = 1 + 3 * whole[0] + 4 * onePositive + 3 * twoPositive;
  if (positiveVerts > size_t(INT32_MAX) || negativeVerts > size_t(INT32_MAX))
    throw std::length_error("MeshSplitter::Split: the pieces would hold too many vertices");
  Piece pieces[2];  // [negative, positive]
  pieces[1].Start(positiveVerts, whole[1] + 2 * twoPositive + onePositive, cuts, scratch.triangles[1]);
  pieces[0].Start(negativeVerts, whole[0] + 2 * onePositive + twoPositive, cuts, scratch.triangles[0]);
  Cursor positive(pieces[1]), negative(pieces[0]);

  for (size_t i = 0; i < count; ++i) {
    const MeshTriangle& t = tris[i];
    switch (const uint8_t s = sides[i]) {
      case 7: WriteWhole(positive, t, uvAt); break;
      case 0: WriteWhole(negative, t, uvAt); break;
      case 3: case 5: case 6: WriteCut(positive, negative, true, s, t, plane, uvAt); break;
      default: WriteCut(negative, positive, false, s, t, plane, uvAt); break;
    }
  }

  const Vec3 centre = CapCentre(pieces[1], cuts);
  for (Piece& piece : pieces) piece.verts[0] = centre;

  Pieces out;
  for (int side = 0; side < 2; ++side) {
    Piece& piece = pieces[1 - side];
    out[side] = MeshManipulator::makeMesh(std::move(piece.verts), std::move(piece.uv),
                                          {piece.faces, piece.faceCount + piece.capCount});
  }
  return out;
}
