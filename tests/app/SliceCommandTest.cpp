/*
 * Tests the slice tool from OBJ text to the two written pieces: reading a mesh, cutting it by a
 * plane, and writing the halves. Inputs are built as text, written to a fresh folder, cut either
 * by the real program or by RunSliceCommand in this process, and read back with tinyobj, a reader
 * independent of the writer. The printed counts describe the pieces as cut, while the files share
 * equal values, so the two are checked separately. Later tests cover what must stay untouched when
 * a cut fails: old pieces, links, pipes and folders.
 */
#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <sys/resource.h>
#include <sys/stat.h>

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
  // Vertices go out as top pole, then the rings from top to bottom, then bottom pole; the face
  // indices below depend on that order. Faces are wound counter-clockwise seen from outside. The
  // count comes from one triangle per slice at each pole and two per quad between: for 9 stacks
  // and 12 slices, 2 * 12 + 2 * 12 * 7 = 192 = 2 * 12 * 8.
  std::ostringstream o;
  const double pi = 3.14159265358979;
  o << "v 0 1 0\n";
  // Rings 1 to stacks - 1 only: at 0 and at stacks the sine is zero and the ring would shrink to a
  // pole, giving triangles without area.
  for (int s = 1; s < stacks; ++s)
    for (int l = 0; l < slices; ++l) {
      double phi = pi * s / stacks, theta = 2 * pi * l / slices;
      o << "v " << std::sin(phi) * std::cos(theta) << ' ' << std::cos(phi) << ' ' << std::sin(phi) * std::sin(theta)
        << '\n';
    }
  // OBJ counts from 1, so the top pole is 1 and the rings fill 2 to 1 + (stacks - 1) * slices.
  // With 9 stacks and 12 slices the bottom pole is vertex 98.
  const int bottom = 2 + (stacks - 1) * slices;
  o << "v 0 -1 0\n";
  // The remainder closes the ring: with 12 slices, ring(1, 12) is 2 again, the same vertex as
  // ring(1, 0), so the seam has no doubled corners and the sphere stays closed.
  auto ring = [&](int s, int l) { return 2 + (s - 1) * slices + (l % slices); };
  for (int l = 0; l < slices; ++l) o << "f 1 " << ring(1, l + 1) << ' ' << ring(1, l) << '\n';
  // Quads join ring s to ring s + 1, so the loop stops one ring early; the last ring is joined to
  // the bottom pole instead.
  for (int s = 1; s + 1 < stacks; ++s)
    for (int l = 0; l < slices; ++l)
      o << "f " << ring(s, l) << ' ' << ring(s, l + 1) << ' ' << ring(s + 1, l + 1) << ' ' << ring(s + 1, l) << '\n';
  for (int l = 0; l < slices; ++l) o << "f " << bottom << ' ' << ring(stacks - 1, l) << ' ' << ring(stacks - 1, l + 1) << '\n';
  return o.str();
}

// The stream is a temporary, so the file is flushed and closed before the next statement reads it
// or starts a program on it. Binary mode keeps the carriage returns and NUL bytes some cases
// contain.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A written piece, read back as any OBJ viewer would: its distinct
// positions, texture coordinates and normals, and its triangles.
struct Piece {
  size_t vertices = 0, uvs = 0, normals = 0, triangles = 0;
  // The bounds start inside out, so the first vertex sets both. For a piece without vertices they
  // stay that way, and maxY is minus infinity.
  float minY = INFINITY, maxY = -INFINITY;
};
// Reads a piece and checks on the way that it is well formed: no warnings, triangles only, and
// each corner naming a position, a texture coordinate and a normal that exist. These are EXPECT
// checks, so the Piece is returned even after a failure.
Piece ReadBack(const std::string& path) {
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  // With triangulation on, the reader would split larger polygons itself and the test for three
  // corners below could not notice them.
  config.triangulate = false;
  EXPECT_TRUE(reader.ParseFromFile(path, config)) << path << ": " << reader.Error();
  EXPECT_TRUE(reader.Warning().empty()) << reader.Warning();
  const auto& at = reader.GetAttrib();
  Piece p;
  p.vertices = at.vertices.size() / 3;
  p.uvs = at.texcoords.size() / 2;
  p.normals = at.normals.size() / 3;
  // Coordinates lie flat as x, y, z, so starting at 1 and stepping by 3 visits the y values.
  for (size_t i = 1; i < at.vertices.size(); i += 3) {
    p.minY = std::min(p.minY, at.vertices[i]);
    p.maxY = std::max(p.maxY, at.vertices[i]);
  }
  for (const auto& shape : reader.GetShapes()) {
    for (unsigned n : shape.mesh.num_face_vertices) EXPECT_EQ(n, 3u);
    for (const auto& ix : shape.mesh.indices) {
      EXPECT_GE(ix.vertex_index, 0);
      EXPECT_LT(size_t(ix.vertex_index), p.vertices);
      // tinyobj marks an absent index with -1. As size_t that becomes the largest value, so a
      // corner without a texture coordinate fails here, and likewise one without a normal on the
      // next line.
      EXPECT_LT(size_t(ix.texcoord_index), p.uvs);
      EXPECT_LT(size_t(ix.normal_index), p.normals);
    }
    p.triangles += shape.mesh.num_face_vertices.size();
  }
  return p;
}

// The vertex count `inkfist slice` printed for a piece ("positive: 35
// vertices, ..."): the piece's own count, whatever the file shares.
size_t PrintedVertices(const std::string& out, const std::string& side) {
  size_t at = out.find(side + ": ");
  EXPECT_NE(at, std::string::npos) << out;
  // Skips the side's name and the two characters ": "; stoul then stops at the blank after the
  // number. The early 0 keeps a failed search from reading at a wild position.
  return at == std::string::npos ? 0 : std::stoul(out.substr(at + side.size() + 2));
}

// The same mesh to the bit: positions, texture coordinates, normals and
// triangles.
bool SameMesh(const Mesh& a, const Mesh& b) {
  // Compares bytes, not values: == would let -0 pass for 0. The size test comes first so memcmp
  // stays within both arrays, and the empty test avoids handing it a null pointer.
  auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
  };
  return same(a.positions, b.positions) && same(a.uv, b.uv) && same(a.normals, b.normals) &&
         same(a.indices, b.indices);
}

// Plain files are read in one pass, everything else by the library reader;
// either way the mesh, or the message, is the library reader's own.
TEST(ReadObjMesh, OnePassReadsPlainFilesAsTheLibraryDoes) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // Each text is given with whether the quick reader should accept it. A false here means only
  // that the quick reader declines: some of these files are valid OBJ that the library reads,
  // others are errors.
  struct Case {
    const char* name;
    std::string text;
    bool quick;  // read in one pass
  } cases[] = {
      {"quad cube with texture coordinates", kQuadCube, true},
      {"sphere of quads and triangles", SphereObj(9, 12), true},
      // Quads whose diagonals differ by less than a float's step, either way round.
      {"quad split along 1-3", "v 0 0 0\nv 1 0 0\nv 1 1.0000001 0\nv 0 1 0\nf 1 2 3 4\n", true},
      {"quad split along 0-2", "v 0 0 0\nv 1 0 0\nv 1 0.9999999 0\nv 0 1 0\nf 1 2 3 4\n", true},
      {"line ends of every kind", "v 0 0 0\r\nv 1 0 0\rv 0 1 0\n\r\n\rf 1 2 3\r", true},
      {"blanks, comments and normals", "\t# a comment\n  v\t0 0  0 \nv 1\t0 0\t\nv 0 1 0 # colours\nvn 0 0 1\n\n"
                                       "f\t1//1  2//1\t3//1 \t\n", true},
      {"relative and forward indices", "f 1/1 2/2 3/1\n" + tri + "vt 0 0\nvt 1 1\nf -3/1 -2/-1 -1/-2\n", true},
      {"numbers the library reads its own way",
       "v 0.123456789012345678 -1.5e-3 +2.25E+2\nv -0 1e-300 0.000000000000000000001\n"
       "v 123456789012345678901234567890 2.9e38 -9.87654321e-38\nv 1 2\nf 1 2 3\nf 1 2 4\n", true},
      {"texture coordinates on some corners", tri + "vt 0.25 0.75 1\nf 1/1 2 3/1\n", true},
      // What the one pass leaves to the library reader.
      {"pentagon", tri + "v 1 1 0\nv 0.5 2 0\nf 1 2 4 5 3\n", false},
      {"group and object lines", "o thing\ng part\n" + tri + "s 1\nusemtl red\nf 1 2 3\n", false},
      {"a word after a number", tri + "v 1.5abc 0 0\nf 1 2 4\n", false},
      {"NUL ending a line", std::string("v 0 0 0\nv 1\0 5 5\nv 0 1 0\nf 1 2 3\n", 30), false},
      {"nan from a zero of huge exponent", "v 0e500 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false},
      {"normal index 0", tri + "f 1//0 2//1 3//1\n", false},
      {"face of two corners", tri + "f 1 2\nf 1 2 3\n", false},
      {"index past the end", tri + "f 1 2 4\n", false},
      {"relative index before the start", "v 0 0 0\nf -1 -2 -3\n", false},
      {"point without digits", tri + "v 1. .5 0\nf 1 2 4\n", false},
      {"overflow", "v 1e39 0 0\n" + tri + "f 1 2 3\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh quick, library, mesh;
    std::string libraryError, error;
    // Checking the return value itself matters: if the quick reader declined a plain file,
    // ReadObjMesh would still give the right mesh through the library and the lost speed would go
    // unseen.
    EXPECT_EQ(ReadObjMeshQuickly(c.text, quick), c.quick);
    const bool read = ReadObjMeshWithLibrary(c.text, library, libraryError);
    // The combined reader must agree with the library on success or failure, then on the message,
    // then on the mesh.
    ASSERT_EQ(ReadObjMesh(c.text, mesh, error), read) << error;
    EXPECT_EQ(error, libraryError);
    EXPECT_TRUE(SameMesh(mesh, library));
    // The quick mesh is compared only where that reader claims success; what it leaves behind
    // after declining is not part of the promise.
    if (c.quick) {
      EXPECT_TRUE(SameMesh(quick, library));
    }
  }
}

// Gives each test a folder of its own, since gtest builds a new fixture per test. Tests can
// therefore use the same names, such as cube.obj and out, without meeting each other's files.
class SliceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = MakeTempDir("slice"); }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing out of TearDown.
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
  // The 35 and 22 by hand: the plane y = 0 leaves the top face's 2 triangles whole (6 vertices)
  // and cuts the 8 side triangles. On each of the 4 sides the upper piece gets one triangle and
  // one quad, 3 + 4 vertices and 1 + 2 triangles. With one cap centre, 6 + 4 * 7 + 1 = 35
  // vertices; with one cap triangle per cut, 2 + 4 * 3 + 8 = 22 triangles.
  EXPECT_NE(r.out.find("positive: 35 vertices, 22 triangles (" + Path("out/positive.obj") + ")\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("negative: 35 vertices, 22 triangles (" + Path("out/negative.obj") + ")\n"), std::string::npos)
      << r.out;
  Piece pos = ReadBack(Path("out/positive.obj")), neg = ReadBack(Path("out/negative.obj"));
  // The file names each distinct value once.
  EXPECT_LT(pos.vertices, 35u);
  EXPECT_LT(pos.uvs, 35u);
  EXPECT_LT(pos.normals, 35u);
  EXPECT_EQ(pos.triangles, 22u);
  EXPECT_EQ(neg.triangles, 22u);
  // The cut lies at y = 0, so each piece may reach it but not pass it; the margin allows for
  // rounding of the cut points.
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
  // The same text is read in this process to get the triangle count that the counts below are
  // worked out from.
  ASSERT_TRUE(ReadObjMesh(SphereObj(161, 320), mesh, error)) << error;
  ASSERT_EQ(mesh.TriangleCount(), 102400u);

  ProgramResult r = RunProgram("slice '" + Path("sphere.obj") + "' --plane 0.1,0.2,0,0.3,1,0.2 --out '" + Path("out") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  Piece pos = ReadBack(Path("out/positive.obj")), neg = ReadBack(Path("out/negative.obj"));
  // Whole triangles bring 3 vertices and 1 face, cut ones 7 vertices and 3
  // faces plus a cap triangle in each piece, and each piece has a centre.
  size_t cut = (PrintedVertices(r.out, "positive") + PrintedVertices(r.out, "negative") - 2 - 3 * mesh.TriangleCount()) / 4;
  EXPECT_GT(cut, 100u);
  // A cut triangle turns 1 face into 3 + 2 cap faces, four more than before. Since the cut count
  // came from vertices and this one from faces in the files, the two must agree independently.
  EXPECT_EQ(pos.triangles + neg.triangles, mesh.TriangleCount() + 4 * cut);
  EXPECT_NE(r.out.find(" vertices, " + std::to_string(pos.triangles) + " triangles (" + Path("out/positive")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" vertices, " + std::to_string(neg.triangles) + " triangles (" + Path("out/negative")),
            std::string::npos)
      << r.out;
  // Whole triangles of the sphere share their corners in the file.
  EXPECT_LT(pos.vertices + neg.vertices, (PrintedVertices(r.out, "positive") + PrintedVertices(r.out, "negative")) / 3);
}

TEST_F(SliceCommandTest, PlaneThatCutsNothingSaysNotValid) {
  WriteFile(Path("cube.obj"), kQuadCube);
  // The plane y = 3 lies well above the cube, whose top is at 0.5, so one side would be empty.
  // That is a failed cut, status 1, and no piece may be written.
  ProgramResult r = RunProgram("slice '" + Path("cube.obj") + "' --plane 0,3,0,0,1,0 --out '" + Path("out") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("not valid\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(Path("out/positive.obj")));
}

TEST_F(SliceCommandTest, BadMeshesGiveOneLineAndExitOne) {
  // Each text is paired with words its message must contain. The junk case has an empty text to
  // look for, which is found in whatever is printed, so only its status and the one-line form are
  // tested. Its length is given explicitly because a NUL byte inside would otherwise end the
  // string early.
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"vertex out of range", "v 0 0 0\nv 1 0 0\nf 1 2 9\n", "names vertex 9"},
      {"polygon out of range", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4 77\n", "names vertex 77"},
      {"relative index before the start", "v 0 0 0\nv 1 0 0\nf 1 2 -5\n",
       "line 3: a face names vertex -5 but only 2 vertices come before it"},
      // The reader keeps the low 32 bits: 4294967297 would be vertex 1.
      {"index past 2^32", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4294967297\n",
       "line 4: a face names vertex 4294967297 but the file has 3 vertices"},
      {"index past 2^31", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 2147483648 1 2\n", "names vertex 2147483648 but"},
      {"relative index past 2^31", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -2147483649\n",
       "names vertex -2147483649 but only 3 vertices come before it"},
      {"texture index past 2^32", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/4294967297 2/1 3/1\n",
       "line 5: a face names texture coordinate 4294967297 but the file has 1 texture coordinates"},
      {"index zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 0 2\n", "names vertex 0, but vertices count from 1"},
      {"texture coordinate out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
       "texture coordinate 2"},
      {"no faces", "v 0 0 0\nv 1 0 0\n", "no faces"},
      {"empty", "", "no faces"},
      {"overflowing coordinate", "v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n", "not a finite number"},
      // The reader takes words it cannot read as numbers for 0.
      {"nan", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: the coordinate nan is not a finite number"},
      {"inf", "v 0 0 0\nv 1 0 0\nv 0 -inf 0\nf 1 2 3\n", "line 3: the coordinate -inf is not a finite number"},
      {"texture nan", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 NaN\nf 1/1 2/1 3/1\n", "line 4: the coordinate NaN"},
      {"not a number", "v 0 0 0\nv 1 zero 0\nv 0 1 0\nf 1 2 3\n", "line 2: the coordinate zero"},
      {"lines counted at every line end", "v 0 0 0\rv 1 0 0\r\n\nv 0 1 0\nv 0 infinity 0\n", "line 5: the coordinate infinity"},
      {"float overflow", "v 0 0 0\nv 1 0 1e39\nv 0 1 0\nf 1 2 3\n", "line 2: the coordinate 1e39"},
      {"binary junk", std::string("\x7f\x45\x4c\x46\x00\x01\xff\xfe\n\nf \x01\x02", 14), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("bad.obj"), c.text);
    ProgramResult r = RunProgram("slice '" + Path("bad.obj") + "' --plane 0,0,0,0,1,0 --out '" + Path("out") + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    ASSERT_FALSE(r.out.empty());
    // The first line end is also the last character, so there is exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;  // one line
    EXPECT_EQ(r.out.rfind("inkfist: slice: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  ProgramResult missing = RunProgram("slice '" + Path("nothing.obj") + "' --plane 0,0,0,0,1,0 --out '" + Path("out") + "'");
  EXPECT_EQ(missing.status, 1);
  // Here the whole output is compared, so neither a second line nor a different path can slip by.
  EXPECT_EQ(missing.out, "inkfist: slice: cannot read " + Path("nothing.obj") + "\n");
}

TEST_F(SliceCommandTest, StrangeArgumentsAreRefused) {
  // The mesh itself is good, so a refusal can come only from the arguments.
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
    // Status 2 marks wrong usage, apart from the 1 of a bad mesh or a failed cut.
    EXPECT_EQ(RunSliceCommand(args), 2) << all;
  }
  // Checked after the whole list: no refused call may get as far as making the output folder.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SliceCommandTest, NormalIsKeptExactAtAnyLength) {
  // One triangle lies in the plane x + y = 0, one crosses it. Rounded
  // through a rotation, the normal (1, 1, 0) put the corner (-1, 1, 0) on the
  // positive side and cut the lying triangle; it belongs wholly below.
  WriteFile(Path("lying.obj"),
            "v 1 -1 0\nv -1 1 0\nv 0 0 1\nv -1 -1 0\nv 1 1 0\nv -1 -1 1\nf 1 2 3\nf 4 5 6\n");
  ProgramResult r = RunProgram("slice '" + Path("lying.obj") + "' --plane 0,0,0,1,1,0 --out '" + Path("out") + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  // The crossing triangle has one corner above: 3 vertices plus the centre make 4, its tip plus a
  // cap triangle make 2. Below are the lying triangle, the quad and the centre, 3 + 4 + 1 = 8
  // vertices, and 1 + 2 + 1 = 4 triangles.
  EXPECT_NE(r.out.find("positive: 4 vertices, 2 triangles"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("negative: 8 vertices, 4 triangles"), std::string::npos) << r.out;

  // Normals too short or too long for single precision to measure cut as
  // their unit vectors do, to the byte.
  WriteFile(Path("cube.obj"), kQuadCube);
  // The second plane describes the same cut as the first with a normal of ordinary length.
  // Squaring 3e38 overflows a float, so a length measured in single precision would be infinite.
  struct Case {
    const char *plane, *same;
  } cases[] = {{"0,0.1,0,0,1e-7,0", "0,0.1,0,0,1,0"}, {"0,0.1,0,3e38,3e38,3e38", "0,0.1,0,1,1,1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    ASSERT_EQ(RunSliceCommand({"slice", Path("cube.obj"), "--plane", c.plane, "--out", Path("odd")}), 0);
    ASSERT_EQ(RunSliceCommand({"slice", Path("cube.obj"), "--plane", c.same, "--out", Path("unit")}), 0);
    for (const char* piece : {"/positive.obj", "/negative.obj"})
      EXPECT_EQ(ReadText(Path("odd") + piece), ReadText(Path("unit") + piece)) << piece;
  }
}

TEST_F(SliceCommandTest, MeshNearTheFloatLimitWritesOnlyFiniteNumbers) {
  std::string huge = kQuadCube;
  // Turns each 0.5 into 3e38, signs kept. The loop ends because the new text contains no "0.5".
  // The corners still fit in a float, whose limit is about 3.4e38, but an edge of the cube is 6e38
  // long and does not.
  for (size_t at; (at = huge.find("0.5")) != std::string::npos;) huge.replace(at, 3, "3e38");
  WriteFile(Path("huge.obj"), huge);
  ASSERT_EQ(RunSliceCommand({"slice", Path("huge.obj"), "--plane", "1e38,1e38,0,1,1,1", "--out", Path("out")}), 0);
  for (const char* piece : {"/positive.obj", "/negative.obj"}) {
    std::string text = ReadText(Path("out") + piece);
    EXPECT_EQ(text.find("inf"), std::string::npos) << piece;
    EXPECT_EQ(text.find("nan"), std::string::npos) << piece;
    // Both pieces have 18 triangles. As each cut triangle adds four, 18 + 18 = 12 + 4 * 6, so six
    // of the cube's twelve are cut.
    EXPECT_EQ(ReadBack(Path("out") + piece).triangles, 18u);
  }
}

TEST_F(SliceCommandTest, PiecesReplaceOnlyRegularFilesAndNoFoldersAboveTheOutput) {
  WriteFile(Path("cube.obj"), kQuadCube);
  // Ends with --out, so the lambda below completes the command by appending a folder.
  const std::vector<std::string> cut = {"slice", Path("cube.obj"), "--plane", "0,0,0,0,1,0", "--out"};
  auto slice = [&](const std::string& out) {
    std::vector<std::string> args = cut;
    args.push_back(out);
    // gtest allows one capture at a time, so each call of the lambda starts and ends its own, and
    // the returned text belongs to that run alone.
    testing::internal::CaptureStderr();
    int status = RunSliceCommand(args);
    return std::make_pair(status, testing::internal::GetCapturedStderr());
  };
  // A folder whose parent is missing is not made, nor is its parent.
  auto [status, err] = slice(Path("missing/out"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot make the folder " + Path("missing/out") + ": the folder above it does not exist"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(Path("missing")));
  WriteFile(Path("file"), "x");
  // A regular file stands where the folder should be; that is a failure too.
  EXPECT_EQ(slice(Path("file")).first, 1);

  // An old positive piece stays beside a negative one that is a link or a pipe.
  fs::create_directory(Path("out"));
  WriteFile(Path("out/positive.obj"), "old");
  WriteFile(Path("elsewhere.obj"), "theirs");
  fs::create_symlink(Path("elsewhere.obj"), Path("out/negative.obj"));
  std::tie(status, err) = slice(Path("out"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("a symbolic link, not a regular file"), std::string::npos) << err;
  // Removes the link itself, not the file it points to, whose text is checked at the end.
  fs::remove(Path("out/negative.obj"));
  // Nobody reads this pipe, so opening it for writing in the usual way would hang the test; the
  // kind of file has to be found out first.
  ASSERT_EQ(mkfifo(Path("out/negative.obj").c_str(), 0644), 0);
  std::tie(status, err) = slice(Path("out"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("a pipe, not a regular file"), std::string::npos) << err;
  // The positive piece could have been replaced without trouble, yet must still be old: a refusal
  // over one piece holds for both.
  EXPECT_EQ(ReadText(Path("out/positive.obj")), "old");
  EXPECT_EQ(ReadText(Path("elsewhere.obj")), "theirs");
  // Two entries, the old piece and the pipe, so no half-written file was left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 2);
}

TEST_F(SliceCommandTest, FullDiskKeepsBothOldPiecesAndLeavesNoTemporary) {
  // Cut near the top, the positive piece is small and the negative large;
  // the disk has room for the first only.
  WriteFile(Path("sphere.obj"), SphereObj(20, 32));
  const std::vector<std::string> args = {"slice", Path("sphere.obj"), "--plane", "0,0.8,0,0,1,0", "--out", Path("new")};
  ASSERT_EQ(RunSliceCommand(args), 0);
  const size_t small = fs::file_size(Path("new/positive.obj")), large = fs::file_size(Path("new/negative.obj"));
  // Makes sure the limit set below falls between the two sizes: for 10 and 40 it would be 25,
  // enough for the small piece and too little for the large one.
  ASSERT_LT(small * 2, large);
  // Short marker texts replace the pieces of the first run, so a rewritten piece cannot be
  // mistaken for an old one.
  WriteFile(Path("new/positive.obj"), "old positive");
  WriteFile(Path("new/negative.obj"), "old negative");
  int status;
  testing::internal::CaptureStderr();
  {
    rlimit before, full;
    getrlimit(RLIMIT_FSIZE, &before);
    full = before;
    // RLIMIT_FSIZE caps the size of each file this process writes and stands in for the full disk.
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again. Going past it sends SIGXFSZ, whose default action ends the process, so a returned
    // status also shows the signal did not stop the run.
    full.rlim_cur = (small + large) / 2;
    setrlimit(RLIMIT_FSIZE, &full);
    status = RunSliceCommand(args);
    // The limit applies to the whole test process, so it is restored before any check; a failing
    // ASSERT in between would return with it still in place.
    setrlimit(RLIMIT_FSIZE, &before);
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("cannot write the pieces to " + Path("new")), std::string::npos) << err;
  EXPECT_EQ(ReadText(Path("new/positive.obj")), "old positive");
  EXPECT_EQ(ReadText(Path("new/negative.obj")), "old negative");
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("new")), fs::directory_iterator()), 2);
}

// Every corner of the written file carries exactly the position, texture
// coordinate and normal of the mesh's vertex, bit for bit; -0 and 0 stay
// apart; a vertex without texture coordinate or normal gets (0, 0) and up.
TEST(WriteObjMesh, SharedValuesReadBackToEveryCornerExactly) {
  Mesh mesh;
  // Positions 3 and 4 repeat 0 and 1. The last vertex has no texture coordinate or normal, since
  // those lists are one shorter, and holds a -0 and a tiny number that careless printing would
  // lose.
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {-0.0f, 0.1f, 1e-30f}};
  mesh.uv = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0.5f, 0.5f}};
  mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  mesh.indices = {0, 1, 2, 3, 4, 5};
  const std::string text = WriteObjMesh(mesh, "test");
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  ASSERT_TRUE(reader.ParseFromString(text, "", config)) << reader.Error();
  const auto& at = reader.GetAttrib();
  EXPECT_EQ(at.vertices.size() / 3, 4u);  // (0,0,0) and (1,0,0) once each
  // The last vertex falls back to (0, 0), which is already in the list, so the count stays at 4.
  // Its fallback normal (0, 1, 0) is shared in the same way, leaving 2.
  EXPECT_EQ(at.texcoords.size() / 2, 4u);
  EXPECT_EQ(at.normals.size() / 3, 2u);
  ASSERT_EQ(reader.GetShapes().size(), 1u);
  const auto& ix = reader.GetShapes()[0].mesh.indices;
  ASSERT_EQ(ix.size(), mesh.indices.size());
  // Corners are written in index order, so corner c of the file belongs to vertex mesh.indices[c].
  // The numbers in the file differ from the mesh's because equal values are shared, so values are
  // compared and not indices.
  for (size_t c = 0; c < ix.size(); ++c) {
    const uint32_t v = mesh.indices[c];
    const Vec3 p(at.vertices[3 * ix[c].vertex_index], at.vertices[3 * ix[c].vertex_index + 1],
                 at.vertices[3 * ix[c].vertex_index + 2]);
    const Vec2 t(at.texcoords[2 * ix[c].texcoord_index], at.texcoords[2 * ix[c].texcoord_index + 1]);
    const Vec3 n(at.normals[3 * ix[c].normal_index], at.normals[3 * ix[c].normal_index + 1],
                 at.normals[3 * ix[c].normal_index + 2]);
    // Bytes again, as == would accept 0 in place of -0.
    EXPECT_EQ(std::memcmp(&p, &mesh.positions[v], sizeof p), 0) << c;
    EXPECT_EQ(t, v < mesh.uv.size() ? mesh.uv[v] : Vec2(0)) << c;
    EXPECT_EQ(n, v < mesh.normals.size() ? mesh.normals[v] : Vec3(0, 1, 0)) << c;
  }
}

TEST_F(SliceCommandTest, MeshWithoutTextureCoordinatesStillCuts) {
  WriteFile(Path("tri.obj"), "v 0 -1 0\nv 1 1 0\nv 0 1 1\nf 1 2 3\n");
  ASSERT_EQ(RunSliceCommand({"slice", Path("tri.obj"), "--plane", "0,0,0,0,1,0", "--out", Path("out")}), 0);
  Piece pos = ReadBack(Path("out/positive.obj"));
  // Two corners lie above the plane and one below. The upper quad and the centre make 4 + 1 = 5
  // vertices, with 2 + 1 cap = 3 triangles; the lower tip and its cap make 2.
  EXPECT_EQ(pos.vertices, 5u);
  EXPECT_EQ(pos.triangles, 3u);
  EXPECT_EQ(ReadBack(Path("out/negative.obj")).triangles, 2u);
}

}  // namespace
