/*
 * Routes digest and split calls to the MeshSplitter kept by the node's scene, and assembles the
 * meshes that come out. DigestMesh has to run before SplitWithPlane in the same scene; a split
 * that cuts something then calls makeMesh once for each piece.
 */
#include "meshslice/MeshManipulator.h"

#include <memory>

#include "core/scene/Scene.h"
#include "core/scene/SceneNode.h"
#include "meshslice/MeshSplitter.h"
#include "meshslice/MissingObjectError.h"

void MeshManipulator::DigestMesh(const Mesh* mesh, SceneNode* MeshTransform) {
  if (MeshTransform) {
    MeshTransform->GetScene().Local<MeshSplitter>().Digest(mesh, MeshTransform);
    return;
  }
  // No node, so no scene to keep the digestion in: it is checked, logged
  // and dropped, and nothing can be cut from it.
  MeshSplitter().Digest(mesh, nullptr);
}

std::optional<MeshManipulator::Pieces> MeshManipulator::SplitWithPlane(SceneNode* planeTransform) {
  if (!planeTransform) throw MissingObjectError("MeshManipulator::SplitWithPlane: no plane node");
  // Covers a scene with no splitter; a splitter whose mesh node is gone throws from Split instead.
  MeshSplitter* splitter = planeTransform->GetScene().FindLocal<MeshSplitter>();
  if (!splitter) throw MissingObjectError("MeshManipulator::SplitWithPlane: no digested mesh node");
  return splitter->Split(planeTransform);
}

MeshPtr MeshManipulator::makeMesh(std::vector<Vec3> _vertices, std::vector<Vec2> _uvs,
                                  std::span<const MeshTriangle> triangles) {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = std::move(_vertices);
  mesh->uv = std::move(_uvs);
  std::vector<uint32_t>& idx = mesh->indices;
  idx.resize(triangles.size() * 3);
  uint32_t* out = idx.data();
  // Only the indices are read: the splitter's cap records hold a zero position for their first
  // corner, the cap centre, whose real place is entry 0 of _vertices.
  for (const MeshTriangle& t : triangles) {
    *out++ = static_cast<uint32_t>(t.a());
    *out++ = static_cast<uint32_t>(t.b());
    *out++ = static_cast<uint32_t>(t.c());
  }
  mesh->RecalculateNormals();
  return mesh;
}
