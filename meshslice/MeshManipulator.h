#pragma once
// Cuts a mesh in two along a plane and closes both pieces over the cut.
//
// Use in two steps: DigestMesh copies one mesh into the working state of the
// scene that shows it (the scene of its node), then SplitWithPlane cuts that
// scene's digested mesh, as often as wanted and with any plane of that
// scene. Each scene keeps its own digestion (a MeshSplitter), so scenes in
// one process never see each other's; a caller that wants one of its own
// holds a MeshSplitter. Main thread only: within a scene a digestion must
// not overlap a split or another digestion.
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

  // MeshSplitter::Digest on the splitter of `MeshTransform`'s scene: that
  // scene's working state is replaced by a copy of `mesh`. Without a node
  // the mesh is still checked and logged, but kept nowhere (there is no
  // scene to keep it in): every scene's digestion stays as it was.
  static void DigestMesh(const Mesh* mesh, SceneNode* MeshTransform);
  static void DigestMesh(const MeshPtr& mesh, SceneNode* MeshTransform) { DigestMesh(mesh.get(), MeshTransform); }

  // MeshSplitter::Split on the splitter of `planeTransform`'s scene: cuts
  // the mesh last digested there. Throws MissingObjectError when
  // `planeTransform` is null or nothing was digested in its scene.
  static std::optional<Pieces> SplitWithPlane(SceneNode* planeTransform);

 private:
  friend class MeshSplitter;            // builds its pieces with makeMesh
  friend struct MeshManipulatorProbe;  // tests call makeMesh

  // A new mesh with these positions and uvs (same length), the records'
  // indices a, b, c in record order as its one index list, and normals
  // computed from its triangles. Every index must name an entry.
  static MeshPtr makeMesh(std::vector<Vec3> _vertices, std::vector<Vec2> _uvs,
                          std::span<const MeshTriangle> triangles);
};
