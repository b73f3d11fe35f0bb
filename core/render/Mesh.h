#pragma once
// A renderable mesh: positions, normals, one uv channel and a triangle
// index list. Shared between nodes through std::shared_ptr; a node that
// edits a mesh it shares gives itself a copy first.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Math.h"

class Mesh {
 public:
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;   // one per position, or empty
  std::vector<Vec2> uv;        // one per position, or empty
  std::vector<uint32_t> indices;  // three per triangle

  size_t TriangleCount() const { return indices.size() / 3; }
  // Area-weighted vertex normals from the triangles (zero-area ones skipped).
  void RecalculateNormals();
  void Clear();
  // Every index points at a vertex, channels are the right length, and
  // every number is finite.
  bool IsValid() const;

  // Bumped by the code that edits the mesh, so the renderer re-uploads.
  void MarkChanged() { ++version_; }
  uint64_t Version() const { return version_; }

 private:
  uint64_t version_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;
