#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/commands/Commands.h"
#include "app/commands/SliceCommand.h"
#include "support/RunProgram.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

// A unit cube around the origin made of six quads, with texture coordinates.
const char* kQuadCube =
    "# cube\n"
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
    "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
    "f 4/1 8/2 7/3 3/4\nf 1/1 5/2 8/3 4/4\nf 2/1 3/2 7/3 6/4\n";

// A closed uv sphere of radius 1 as OBJ text, without texture coordinates:
// 2 * slices * (stacks - 1) triangles.
std::string SphereObj(int stacks, int slices) {
  std::ostringstream o;
  const double pi = 3.14159265358979;
  o << "v 0 1 0\n";
  for (int s = 1; s < stacks; ++s)
    for (int l = 0; l < slices; ++l) {
      double phi = pi * s / stacks, theta = 2 * pi * l / slices;
      o << "v " << std::sin(phi) * std::cos(theta) << ' ' << std::cos(phi) << ' ' << std::sin(phi) * std::sin(theta)
        << '\n';
    }
  const int bottom = 2 + (stacks - 1) * slices;
  o << "v 0 -1 0\n";
  auto ring = [&](int s, int l) { return 2 + (s - 1) * slices + (l % slices); };
  for (int l = 0; l < slices; ++l) o << "f 1 " << ring(1, l + 1) << ' ' << ring(1, l) << '\n';
  for (int s = 1; s + 1 < stacks; ++s)
    for (int l = 0; l < slices; ++l)
      o << "f " << ring(s, l) << ' ' << ring(s, l + 1) << ' ' << ring(s + 1, l + 1) << ' ' << ring(s + 1, l) << '\n';
  for (int l = 0; l < slices; ++l) o << "f " << bottom << ' ' << ring(stacks - 1, l) << ' ' << ring(stacks - 1, l + 1) << '\n';
  return o.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A written piece, read back as any OBJ viewer would.
struct Piece {
  size_t vertices = 0, uvs = 0, triangles = 0;
  float minY = INFINITY, maxY = -INFINITY;
};
Piece ReadBack(const std::string& path) {
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  EXPECT_TRUE(reader.ParseFromFile(path, config)) << path << ": " << reader.Error();
  EXPECT_TRUE(reader.Warning().empty()) << reader.Warning();
  const auto& at = reader.GetAttrib();
  Piece p;
  p.vertices = at.vertices.size() / 3;
  p.uvs = at.texcoords.size() / 2;
  EXPECT_EQ(at.normals.size() / 3, p.vertices);
  for (size_t i = 1; i < at.vertices.size(); i += 3) {
    p.minY = std::min(p.minY, at.vertices[i]);
    p.maxY = std::max(p.maxY, at.vertices[i]);
  }
  for (const auto& shape : reader.GetShapes()) {
    for (unsigned n : shape.mesh.num_face_vertices) EXPECT_EQ(n, 3u);
    for (const auto& ix : shape.mesh.indices) {
      EXPECT_GE(ix.vertex_index, 0);
      EXPECT_LT(size_t(ix.vertex_index), p.vertices);
      EXPECT_LT(size_t(ix.texcoord_index), p.uvs);
    }
    p.triangles += shape.mesh.num_face_vertices.size();
  }
  return p;
}

class SliceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("slice"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (fs::path(dir) / name).string(); }
  std::string dir;
};

TEST_F(SliceCommandTest, CutsAQuadCubeIntoTwoReadablePieces) {
  WriteFile(Path("cube.obj"), kQuadCube);
  ProgramResult r = RunProgram("slice '" + Path("cube.obj") + "' --plane 0,0,0,0,1,0 --out '" + Path("out") + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("positive: 35 vertices, 22 triangles (" + Path("out/positive.obj") + ")\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("negative: 35 vertices, 22 triangles (" + Path("out/negative.obj") + ")\n"), std::string::npos)
      << r.out;
  Piece pos = ReadBack(Path("out/positive.obj")), neg = ReadBack(Path("out/negative.obj"));
  EXPECT_EQ(pos.vertices, 35u);
  EXPECT_EQ(pos.uvs, 35u);
  EXPECT_EQ(pos.triangles, 22u);
  EXPECT_EQ(neg.triangles, 22u);
  EXPECT_GE(pos.minY, -1e-6f);
  EXPECT_FLOAT_EQ(pos.maxY, 0.5f);
  EXPECT_LE(neg.maxY, 1e-6f);

  // Turned over, the plane swaps the pieces.
  ASSERT_EQ(RunSliceCommand({"slice", Path("cube.obj"), "--out", Path("flip"), "--plane", "0,0,0,0,-1,0"}), 0);
  EXPECT_LE(ReadBack(Path("flip/positive.obj")).maxY, 1e-6f);
}

TEST_F(SliceCommandTest, CutsASphereOfOverAHundredThousandTriangles) {
  WriteFile(Path("sphere.obj"), SphereObj(161, 320));  // 102,400 triangles
  Mesh mesh;
  std::string error;
  ASSERT_TRUE(ReadObjMesh(SphereObj(161, 320), mesh, error)) << error;
  ASSERT_EQ(mesh.TriangleCount(), 102400u);

  ProgramResult r = RunProgram("slice '" + Path("sphere.obj") + "' --plane 0.1,0.2,0,0.3,1,0.2 --out '" + Path("out") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  Piece pos = ReadBack(Path("out/positive.obj")), neg = ReadBack(Path("out/negative.obj"));
  // Whole triangles bring 3 vertices and 1 face, cut ones 7 vertices and 3
  // faces plus a cap triangle in each piece, and each piece has a centre.
  size_t cut = (pos.vertices + neg.vertices - 2 - 3 * mesh.TriangleCount()) / 4;
  EXPECT_GT(cut, 100u);
  EXPECT_EQ(pos.triangles + neg.triangles, mesh.TriangleCount() + 4 * cut);
  EXPECT_NE(r.out.find("positive: " + std::to_string(pos.vertices) + " vertices, " + std::to_string(pos.triangles) +
                       " triangles"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("negative: " + std::to_string(neg.vertices) + " vertices, " + std::to_string(neg.triangles) +
                       " triangles"),
            std::string::npos)
      << r.out;
}

TEST_F(SliceCommandTest, PlaneThatCutsNothingSaysNotValid) {
  WriteFile(Path("cube.obj"), kQuadCube);
  ProgramResult r = RunProgram("slice '" + Path("cube.obj") + "' --plane 0,3,0,0,1,0 --out '" + Path("out") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("not valid\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(Path("out/positive.obj")));
}

TEST_F(SliceCommandTest, BadMeshesGiveOneLineAndExitOne) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"vertex out of range", "v 0 0 0\nv 1 0 0\nf 1 2 9\n", "names vertex 9"},
      {"polygon out of range", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4 77\n", "names vertex 77"},
      {"relative index before the start", "v 0 0 0\nv 1 0 0\nf 1 2 -5\n", "names vertex"},
      {"texture coordinate out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
       "texture coordinate 2"},
      {"no faces", "v 0 0 0\nv 1 0 0\n", "no faces"},
      {"empty", "", "no faces"},
      {"overflowing coordinate", "v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n", "not a finite number"},
      {"binary junk", std::string("\x7f\x45\x4c\x46\x00\x01\xff\xfe\n\nf \x01\x02", 14), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("bad.obj"), c.text);
    ProgramResult r = RunProgram("slice '" + Path("bad.obj") + "' --plane 0,0,0,0,1,0 --out '" + Path("out") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
    EXPECT_EQ(r.out.rfind("inkfist: slice: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  ProgramResult missing = RunProgram("slice '" + Path("nothing.obj") + "' --plane 0,0,0,0,1,0 --out '" + Path("out") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "inkfist: slice: cannot read " + Path("nothing.obj") + "\n");
}

TEST_F(SliceCommandTest, StrangeArgumentsAreRefused) {
  WriteFile(Path("cube.obj"), kQuadCube);
  const std::string cube = Path("cube.obj"), out = Path("out");
  const std::vector<std::vector<std::string>> bad = {
      {"slice"},
      {"slice", cube, "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,1,0"},
      {"slice", cube, "--plane", "0,0,0,0,1", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,1,0,1", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,x,0", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,inf,0", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,0,0", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,1,0", "--out"},
      {"slice", cube, cube, "--plane", "0,0,0,0,1,0", "--out", out},
      {"slice", cube, "--plane", "0,0,0,0,1,0", "--out", out, "--wat"},
  };
  for (const auto& args : bad) {
    std::string all;
    for (const auto& a : args) all += a + " ";
    EXPECT_EQ(RunSliceCommand(args), 2) << all;
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SliceCommandTest, MeshWithoutTextureCoordinatesStillCuts) {
  WriteFile(Path("tri.obj"), "v 0 -1 0\nv 1 1 0\nv 0 1 1\nf 1 2 3\n");
  ASSERT_EQ(RunSliceCommand({"slice", Path("tri.obj"), "--plane", "0,0,0,0,1,0", "--out", Path("out")}), 0);
  Piece pos = ReadBack(Path("out/positive.obj"));
  EXPECT_EQ(pos.vertices, 5u);
  EXPECT_EQ(pos.triangles, 3u);
  EXPECT_EQ(ReadBack(Path("out/negative.obj")).triangles, 2u);
}

}  // namespace
