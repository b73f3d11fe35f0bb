#pragma once
// Cuts a mesh in two along a plane and closes both pieces over the cut.
//
// Use in two steps: DigestMesh copies one mesh into the process-wide working
// state, then SplitWithPlane cuts that digested mesh, as often as wanted and
// with any plane. Main thread only: a digestion must not overlap a split or
// another digestion.
//
// Errors raised to the caller: MissingObjectError for a missing mesh or node,
// std::out_of_range for an index that names no entry.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/math/Math.h"
#include "core/render/Mesh.h"
#include "core/scene/Object.h"

class SceneNode;

class MeshManipulator {
 public:
  // One triangle: the positions of its three corners (copies taken when the
  // record is made) and the vertex indices they came from, in winding order.
  class MeshTriangle {
   public:
    MeshTriangle(Vec3 va, Vec3 vb, Vec3 vc, int32_t ai, int32_t bi, int32_t ci)
        : verticeA_(va), verticeB_(vb), verticeC_(vc), a_(ai), b_(bi), c_(ci) {}

    const Vec3& verticeA() const { return verticeA_; }
    const Vec3& verticeB() const { return verticeB_; }
    const Vec3& verticeC() const { return verticeC_; }
    int32_t a() const { return a_; }
    int32_t b() const { return b_; }
    int32_t c() const { return c_; }

   private:
    Vec3 verticeA_, verticeB_, verticeC_;
    int32_t a_, b_, c_;
  };

  // Positive piece first, negative piece second.
  using Pieces = std::array<MeshPtr, 2>;

  MeshManipulator() = default;

  // Replaces the whole working state with a copy of `mesh` (positions,
  // normals, first uv channel, index list; no transform applied) and one
  // record per triangle, and logs "Digested mesh with N vertices".
  // `MeshTransform` is the node that shows the mesh; the split reads its
  // transform at split time. A null mesh throws MissingObjectError after the
  // old state is dropped; an index naming no vertex, or an index list whose
  // length is not a multiple of three, throws std::out_of_range at the first
  // bad index, keeping the records made before it.
  static void DigestMesh(const Mesh* mesh, SceneNode* MeshTransform);
  static void DigestMesh(const MeshPtr& mesh, SceneNode* MeshTransform) { DigestMesh(mesh.get(), MeshTransform); }

  // Cuts the digested mesh with the plane through `planeTransform`'s world
  // position, perpendicular to its up axis. The positive piece lies on the
  // side the up axis points to; a point exactly on the plane counts as
  // negative. Returns two new meshes in the digested mesh's local space, or
  // nothing (after logging "not valid") when no triangle crosses the plane.
  // Leaves the working state unchanged. Throws MissingObjectError when
  // nothing was digested (or its node is gone) or `planeTransform` is null,
  // and std::out_of_range when the digested mesh lacks a uv the split copies.
  static std::optional<Pieces> SplitWithPlane(SceneNode* planeTransform);
  // The same cut with the plane given in the digested mesh's local space:
  // through `point`, perpendicular to `normal`, which is scaled to unit
  // length in double precision and used as given, so a normal such as
  // (1, 1, 0) keeps its two equal components and points exactly on the
  // plane stay negative. Any finite non-zero normal will do (1e-7 or 3e38
  // long); a zero one cuts nothing. The digested mesh's node plays no part;
  // a missing uv raises std::out_of_range as above.
  static std::optional<Pieces> SplitWithPlane(const Vec3& point, const Vec3& normal);

 private:
  friend struct MeshManipulatorProbe;  // tests read the working state

  // A new mesh with these positions and uvs (same length), the records'
  // indices a, b, c in record order as its one index list, and normals
  // computed from its triangles. Every index must name an entry.
  static MeshPtr makeMesh(std::vector<Vec3> _vertices, std::vector<Vec2> _uvs,
                          std::span<const MeshTriangle> triangles);
  // The cut itself, with the plane's unit normal and its offset in single
  // precision and the offset again in double for points near the float
  // limit.
  static std::optional<Pieces> split(const Vec3& unitNormal, float offset, double wideOffset);

  // Working state of the last digestion.
  static std::vector<Vec3> vertices;
  static std::vector<Vec3> normals;
  static std::vector<Vec2> uvs;
  static std::vector<int> triangles;
  static std::vector<MeshTriangle> meshTriangles;
  static Ref<SceneNode> meshTransform;
};
