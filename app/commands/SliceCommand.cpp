#include "app/commands/SliceCommand.h"

#include <tiny_obj_loader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/commands/Commands.h"
#include "core/math/FloatText.h"
#include "core/platform/Files.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace {

std::string FirstLine(const std::string& s) {
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  size_t end = s.find_first_of("\r\n", start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Parse(const std::string& text, bool triangulate, tinyobj::ObjReader& reader, std::string& error) {
  tinyobj::ObjReaderConfig config;
  config.triangulate = triangulate;
  config.vertex_color = false;
  // An empty material text: "mtllib" lines open nothing.
  if (reader.ParseFromString(text, "", config)) return true;
  std::string why = FirstLine(reader.Error());
  error = "cannot read the OBJ data" + (why.empty() ? std::string() : ": " + why);
  return false;
}

// Every corner names an existing vertex and, if any, texture coordinate.
bool CheckIndices(const tinyobj::ObjReader& reader, std::string& error) {
  const tinyobj::attrib_t& at = reader.GetAttrib();
  const long long vertexCount = static_cast<long long>(at.vertices.size() / 3);
  const long long uvCount = static_cast<long long>(at.texcoords.size() / 2);
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t corner = 0;
    for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
      for (unsigned k = 0; k < shape.mesh.num_face_vertices[f]; ++k, ++corner) {
        if (corner >= shape.mesh.indices.size()) {
          error = "a face lists more corners than the file holds";
          return false;
        }
        const tinyobj::index_t& ix = shape.mesh.indices[corner];
        if (ix.vertex_index < 0 || ix.vertex_index >= vertexCount) {
          error = "a face names vertex " + std::to_string(ix.vertex_index + 1LL) + " but the file has " +
                  std::to_string(vertexCount) + " vertices";
          return false;
        }
        if (ix.texcoord_index < -1 || ix.texcoord_index >= uvCount) {
          error = "a face names texture coordinate " + std::to_string(ix.texcoord_index + 1LL) +
                  " but the file has " + std::to_string(uvCount);
          return false;
        }
      }
    }
  }
  return true;
}

void AppendNumber(std::string& out, float v) { out += ShortestFloat(v); }

void AppendIndex(std::string& out, size_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// "PX,PY,PZ,NX,NY,NZ": six finite numbers.
bool ParsePlane(const std::string& s, float (&out)[6]) {
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    size_t end = s.find(',', at);
    if ((end == std::string::npos) != (i == 5)) return false;
    std::string part = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty()) return false;
    char* stop = nullptr;
    double v = std::strtod(part.c_str(), &stop);
    if (stop != part.c_str() + part.size() || !std::isfinite(v) || !std::isfinite(float(v))) return false;
    out[i] = float(v);
    at = end + 1;
  }
  return true;
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "inkfist: slice: %s\nusage: inkfist slice MESH.obj --plane PX,PY,PZ,NX,NY,NZ --out DIR\n",
               what.c_str());
  return 2;
}

}  // namespace

bool ReadObjMesh(const std::string& text, Mesh& mesh, std::string& error) {
  // The reader's triangulation looks vertices up without checking them, so
  // the faces are checked on an untriangulated read first.
  {
    tinyobj::ObjReader raw;
    if (!Parse(text, false, raw, error) || !CheckIndices(raw, error)) return false;
  }
  tinyobj::ObjReader reader;
  if (!Parse(text, true, reader, error) || !CheckIndices(reader, error)) return false;

  const tinyobj::attrib_t& at = reader.GetAttrib();
  for (tinyobj::real_t v : at.vertices)
    if (!std::isfinite(v)) {
      error = "a vertex has a coordinate that is not a finite number";
      return false;
    }
  for (tinyobj::real_t v : at.texcoords)
    if (!std::isfinite(v)) {
      error = "a texture coordinate is not a finite number";
      return false;
    }

  mesh.Clear();
  std::unordered_map<uint64_t, uint32_t> made;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t corner = 0;
    for (unsigned char n : shape.mesh.num_face_vertices) {
      if (n != 3) {  // faces the reader could not make into triangles
        corner += n;
        continue;
      }
      for (int k = 0; k < 3; ++k, ++corner) {
        const tinyobj::index_t& ix = shape.mesh.indices[corner];
        uint64_t key = (uint64_t(uint32_t(ix.vertex_index)) << 32) | uint32_t(ix.texcoord_index + 1);
        auto [it, fresh] = made.try_emplace(key, uint32_t(mesh.positions.size()));
        if (fresh) {
          size_t v = size_t(ix.vertex_index);
          mesh.positions.emplace_back(at.vertices[3 * v], at.vertices[3 * v + 1], at.vertices[3 * v + 2]);
          if (ix.texcoord_index >= 0) {
            size_t t = size_t(ix.texcoord_index);
            mesh.uv.emplace_back(at.texcoords[2 * t], at.texcoords[2 * t + 1]);
          } else {
            mesh.uv.emplace_back(0.0f);
          }
        }
        mesh.indices.push_back(it->second);
      }
    }
  }
  if (mesh.indices.empty()) {
    error = "the OBJ data has no faces";
    return false;
  }
  mesh.RecalculateNormals();
  return true;
}

std::string WriteObjMesh(const Mesh& mesh, const std::string& comment) {
  std::string out;
  out.reserve(mesh.positions.size() * 96 + mesh.TriangleCount() * 48 + comment.size() + 8);
  out += "# ";
  out += comment;
  out += '\n';
  for (const Vec3& p : mesh.positions) {
    out += "v ";
    AppendNumber(out, p.x);
    out += ' ';
    AppendNumber(out, p.y);
    out += ' ';
    AppendNumber(out, p.z);
    out += '\n';
  }
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    Vec2 t = i < mesh.uv.size() ? mesh.uv[i] : Vec2(0);
    out += "vt ";
    AppendNumber(out, t.x);
    out += ' ';
    AppendNumber(out, t.y);
    out += '\n';
  }
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    out += "vn ";
    AppendNumber(out, n.x);
    out += ' ';
    AppendNumber(out, n.y);
    out += ' ';
    AppendNumber(out, n.z);
    out += '\n';
  }
  for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
    out += 'f';
    for (int k = 0; k < 3; ++k) {
      size_t i = size_t(mesh.indices[3 * t + k]) + 1;
      out += ' ';
      AppendIndex(out, i);
      out += '/';
      AppendIndex(out, i);
      out += '/';
      AppendIndex(out, i);
    }
    out += '\n';
  }
  return out;
}

int RunSliceCommand(const std::vector<std::string>& args) {
  std::string input, planeText, outDir;
  bool havePlane = false, haveOut = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--plane" || a == "--out") {
      if (i + 1 >= args.size()) return UsageError("option " + a + " needs a value");
      (a == "--plane" ? planeText : outDir) = args[++i];
      (a == "--plane" ? havePlane : haveOut) = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return UsageError("unknown option: " + a);
    } else if (input.empty()) {
      input = a;
    } else {
      return UsageError("more than one mesh given: " + a);
    }
  }
  if (input.empty()) return UsageError("no mesh given");
  if (!havePlane) return UsageError("no --plane given");
  if (!haveOut || outDir.empty()) return UsageError("no --out folder given");
  float plane[6];
  if (!ParsePlane(planeText, plane)) return UsageError("--plane needs six numbers: PX,PY,PZ,NX,NY,NZ");
  Vec3 point(plane[0], plane[1], plane[2]), normal(plane[3], plane[4], plane[5]);
  if (!(glm::length(normal) > 1e-6f) || !std::isfinite(glm::length(normal)))
    return UsageError("the plane's normal must not be zero");

  auto bytes = Files::ReadAll(input);
  if (!bytes) {
    std::fprintf(stderr, "inkfist: slice: cannot read %s\n", input.c_str());
    return 1;
  }
  try {
    auto mesh = std::make_shared<Mesh>();
    std::string error;
    if (!ReadObjMesh(std::string(bytes->begin(), bytes->end()), *mesh, error)) {
      std::fprintf(stderr, "inkfist: slice: %s: %s\n", input.c_str(), error.c_str());
      return 1;
    }
    bytes.reset();

    Scene scene;
    SceneNode& meshNode = scene.CreateNode("mesh");
    SceneNode& planeNode = scene.CreateNode("plane");
    planeNode.SetPosition(point);
    planeNode.SetRotation(glm::rotation(math::kUp, glm::normalize(normal)));

    MeshManipulator::DigestMesh(mesh, &meshNode);
    auto pieces = MeshManipulator::SplitWithPlane(&planeNode);
    if (!pieces) return 1;  // the slicer has logged "not valid"

    if (!Files::MakeDirs(outDir)) {
      std::fprintf(stderr, "inkfist: slice: cannot make the folder %s\n", outDir.c_str());
      return 1;
    }
    const char* names[2] = {"positive", "negative"};
    for (int side = 0; side < 2; ++side) {
      const Mesh& piece = *(*pieces)[side];
      std::string counts = std::to_string(piece.positions.size()) + " vertices, " +
                           std::to_string(piece.TriangleCount()) + " triangles";
      std::string path = (std::filesystem::path(outDir) / (std::string(names[side]) + ".obj")).string();
      std::string text = WriteObjMesh(piece, std::string(names[side]) + " piece of " + input + ": " + counts);
      if (!Files::WriteAtomic(path, text)) {
        std::fprintf(stderr, "inkfist: slice: cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s: %s (%s)\n", names[side], counts.c_str(), path.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "inkfist: slice: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
