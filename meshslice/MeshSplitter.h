#pragma once
// One digested mesh and the cuts made from it: the working state behind
// MeshManipulator's static calls, which keep one splitter per scene. A
// caller that wants a digestion of its own (a tool, a test) holds a
// splitter itself; two splitters never share anything, so digestions and
// splits of different splitters may interleave freely.
//
// Digest copies one mesh in, replacing everything from before; Split cuts
// that digested mesh, as often as wanted and with any plane, and leaves it
// unchanged. The split's working lists are kept from one cut to the next,
// so a cut allocates little beyond its output. Main thread only.
//
// Errors raised to the caller: MissingObjectError for a missing mesh or node,
// std::out_of_range for an index that names no entry.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/Math.h"
#include "core/render/Mesh.h"
#include "core/scene/Object.h"
#include "meshslice/MeshManipulator.h"

class SceneNode;

class MeshSplitter {
 public:
  using MeshTriangle = MeshManipulator::MeshTriangle;
  using Pieces = MeshManipulator::Pieces;

  MeshSplitter();
  ~MeshSplitter();
  MeshSplitter(const MeshSplitter&) = delete;
  MeshSplitter& operator=(const MeshSplitter&) = delete;

  // Replaces the whole working state with a copy of `mesh` (positions,
  // normals, first uv channel, index list; no transform applied) and one
  // record per triangle, and logs "Digested mesh with N vertices".
  // `MeshTransform` is the node that shows the mesh; Split reads its
  // transform at split time. A null mesh throws MissingObjectError after the
  // old state is dropped; an index naming no vertex, or an index list whose
  // length is not a multiple of three, throws std::out_of_range at the first
  // bad index, keeping the records made before it.
  void Digest(const Mesh* mesh, SceneNode* MeshTransform);
  void Digest(const MeshPtr& mesh, SceneNode* MeshTransform) { Digest(mesh.get(), MeshTransform); }

  // Cuts the digested mesh with the plane through `planeTransform`'s world
  // position, perpendicular to its up axis. The positive piece lies on the
  // side the up axis points to; a point exactly on the plane counts as
  // negative. Returns two new meshes in the digested mesh's local space, or
  // nothing (after logging "not valid") when no triangle crosses the plane.
  // Throws MissingObjectError when nothing was digested (or its node is
  // gone) or `planeTransform` is null, and std::out_of_range when the
  // digested mesh lacks a uv the split copies.
  std::optional<Pieces> Split(SceneNode* planeTransform);
  // The same cut with the plane given in the digested mesh's local space:
  // through `point`, perpendicular to `normal`, which is scaled to unit
  // length in double precision and used as given, so a normal such as
  // (1, 1, 0) keeps its two equal components and points exactly on the
  // plane stay negative. Any finite non-zero normal will do (1e-7 or 3e38
  // long); a zero one cuts nothing. The digested mesh's node plays no part;
  // a missing uv raises std::out_of_range as above.
  std::optional<Pieces> Split(const Vec3& point, const Vec3& normal);

 private:
  friend struct MeshManipulatorProbe;  // tests read the working state
  struct Scratch;

  // The cut itself, with the plane's unit normal and its offset in single
  // precision and the offset again in double for points near the float
  // limit.
  std::optional<Pieces> split(const Vec3& unitNormal, float offset, double wideOffset);

  // Working state of the last digestion.
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<int> triangles;
  std::vector<MeshTriangle> meshTriangles;
  Ref<SceneNode> meshTransform;
  // The split's lists, kept between cuts.
  std::unique_ptr<Scratch> scratch_;
};
