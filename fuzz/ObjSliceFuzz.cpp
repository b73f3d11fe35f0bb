// Fuzz target for the slice tool's OBJ reader and the mesh slicer behind
// it. Whatever the bytes: no crash and no hang; the one-pass reader makes
// what the library reader makes, or leaves the text to it; a refused file
// gives one line of reason; a mesh that reads is well formed, cuts into well-formed
// pieces of the expected sizes, and writes OBJ text that reads back whole.

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Bit for bit.
bool SameMesh(const Mesh& a, const Mesh& b) {
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
  };
  return same(a.positions, b.positions) && same(a.uv, b.uv) && same(a.normals, b.normals) &&
         same(a.indices, b.indices);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Log::SetEcho(false);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Mesh mesh, library, quick;
  std::string error, libraryError;
  // The one-pass reading is the library reader's, mesh or message.
  const bool read = ReadObjMesh(text, mesh, error);
  Require(ReadObjMeshWithLibrary(text, library, libraryError) == read && error == libraryError);
  Require(SameMesh(mesh, library));
  if (ReadObjMeshQuickly(text, quick)) Require(read && SameMesh(quick, library));
  if (!read) {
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
