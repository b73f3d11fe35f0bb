// Fuzz target for the slice tool's OBJ reader and the mesh slicer behind
// it. Whatever the bytes: no crash and no hang; a refused file gives one
// line of reason; a mesh that reads is well formed, cuts into well-formed
// pieces of the expected sizes, and writes OBJ text that reads back whole.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/commands/SliceCommand.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// Channels of one length, every index naming a vertex.
void RequireWellFormed(const Mesh& m) {
  Require(m.uv.size() == m.positions.size() && m.normals.size() == m.positions.size());
  Require(m.indices.size() % 3 == 0);
  for (uint32_t i : m.indices) Require(i < m.positions.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Log::SetEcho(false);
  Mesh mesh;
  std::string error;
  if (!ReadObjMesh(std::string(reinterpret_cast<const char*>(data), size), mesh, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  RequireWellFormed(mesh);
  Require(mesh.IsValid());

  static Scene scene;
  static SceneNode& meshNode = scene.CreateNode("mesh");
  static SceneNode& planeNode = scene.CreateNode("plane");
  // A tilted plane through the first vertex, so that most meshes are cut.
  planeNode.SetPosition(mesh.positions[0]);
  planeNode.SetEulerAngles({size % 90 * 1.0f, 10, 25});

  MeshManipulator::DigestMesh(&mesh, &meshNode);
  auto pieces = MeshManipulator::SplitWithPlane(&planeNode);
  if (!pieces) return 0;
  size_t vertices = 0, triangles = 0;
  for (const MeshPtr& piece : *pieces) {
    Require(piece != nullptr);
    RequireWellFormed(*piece);
    vertices += piece->positions.size();
    triangles += piece->TriangleCount();
  }
  // 3 vertices and 1 face per whole triangle, 7 vertices and 5 triangles
  // (faces and caps) per cut one, and one centre per piece.
  Require(vertices >= 2 + 3 * mesh.TriangleCount() && (vertices - 2 - 3 * mesh.TriangleCount()) % 4 == 0);
  size_t cut = (vertices - 2 - 3 * mesh.TriangleCount()) / 4;
  Require(cut > 0 && triangles == mesh.TriangleCount() + 4 * cut);

  Mesh back;
  const Mesh& positive = *(*pieces)[0];
  if (ReadObjMesh(WriteObjMesh(positive, "piece"), back, error)) {
    Require(back.TriangleCount() == positive.TriangleCount());
  } else {
    // Only numbers beyond what a float holds may keep a piece from reading.
    Require(!positive.IsValid() || error.find("finite") != std::string::npos);
  }
  return 0;
}
