// Cuts a closed triangle mesh (OFF) with a plane using CGAL's
// Polygon_mesh_processing::clip with the volume closed, N times on fresh
// copies of the mesh, timing only the clip, and prints the mean time of
// one clip in milliseconds: "ms_per_clip <value> faces <kept faces>".
// With --whole IN.obj PLANE.txt OUT.obj it is a whole tool instead, timed
// from outside: reads the OBJ file, clips once, writes the kept piece as
// OBJ with 9 significant digits.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using MeshT = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>

namespace {
int Whole(const char* in, const char* planePath, const char* out) {
  MeshT mesh;
  if (!CGAL::IO::read_polygon_mesh(in, mesh) || mesh.is_empty()) {
    std::fprintf(stderr, "clip_sphere: cannot read %s\n", in);
    return 1;
  }
  double px, py, pz, nx, ny, nz;
  std::ifstream pf(planePath);
  if (!(pf >> px >> py >> pz >> nx >> ny >> nz)) {
    std::fprintf(stderr, "clip_sphere: cannot read %s\n", planePath);
    return 1;
  }
  const Kernel::Plane_3 plane(Kernel::Point_3(px, py, pz), Kernel::Vector_3(nx, ny, nz));
  if (!PMP::clip(mesh, plane, CGAL::parameters::clip_volume(true))) {
    std::fprintf(stderr, "clip_sphere: the clip failed\n");
    return 1;
  }
  if (!CGAL::IO::write_polygon_mesh(out, mesh, CGAL::parameters::stream_precision(9))) {
    std::fprintf(stderr, "clip_sphere: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--whole") return Whole(argv[2], argv[3], argv[4]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: clip_sphere MESH.off PLANE.txt TIMES\n");
    return 2;
  }
  MeshT source;
  std::ifstream in(argv[1]);
  if (!(in >> source) || source.is_empty()) {
    std::fprintf(stderr, "clip_sphere: cannot read %s\n", argv[1]);
    return 1;
  }
  double px, py, pz, nx, ny, nz;
  std::ifstream pf(argv[2]);
  if (!(pf >> px >> py >> pz >> nx >> ny >> nz)) {
    std::fprintf(stderr, "clip_sphere: cannot read %s\n", argv[2]);
    return 1;
  }
  const Kernel::Plane_3 plane(Kernel::Point_3(px, py, pz), Kernel::Vector_3(nx, ny, nz));
  const int times = std::atoi(argv[3]);
  double total = 0;
  size_t faces = 0;
  for (int i = 0; i <= times; ++i) {
    MeshT mesh = source;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = PMP::clip(mesh, plane, CGAL::parameters::clip_volume(true));
    auto t1 = std::chrono::steady_clock::now();
    if (!ok) {
      std::fprintf(stderr, "clip_sphere: the clip failed\n");
      return 1;
    }
    if (i > 0) total += std::chrono::duration<double, std::milli>(t1 - t0).count();  // the first run warms up
    faces = mesh.number_of_faces();
  }
  std::printf("ms_per_clip %.4f faces %zu\n", total / times, faces);
  return 0;
}
