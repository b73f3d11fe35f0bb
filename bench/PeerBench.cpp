// The game's side of the comparison scripts (bench/compare-*.sh): with
// INKFIST_PEER_DIR set to a folder, the inputs are written there as files
// for the peer program to read, and these benchmarks time the same work:
//   library.bytes  the 2,000-sketch library (INKFIST_PEER_SKETCHES sets
//                  another count) as a stream; timed: reading it
//   sphere.off     the 160,000-triangle sphere; timed: cutting it in two
//   plane.txt      the cutting plane: a point and the unit normal
// Without the variable nothing is registered.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace {

std::string PeerDir() {
  const char* d = std::getenv("INKFIST_PEER_DIR");
  return d && *d ? std::string(d) : std::string();
}

// INKFIST_PEER_SKETCHES (default 2,000) sketches.
bool WriteLibrary(const std::string& path) {
  const char* n = std::getenv("INKFIST_PEER_SKETCHES");
  const int count = n && std::atoi(n) > 0 ? std::atoi(n) : 2000;
  std::vector<uint8_t> bytes = NrbfWriter::Write(benchdata::BigLibrary(count));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Floats printed with 9 significant digits read back to the same value.
bool WriteOff(const Mesh& m, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "OFF\n%zu %zu 0\n", m.positions.size(), m.indices.size() / 3);
  for (const Vec3& p : m.positions) std::fprintf(f, "%.9g %.9g %.9g\n", p.x, p.y, p.z);
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    std::fprintf(f, "3 %u %u %u\n", m.indices[i], m.indices[i + 1], m.indices[i + 2]);
  return std::fclose(f) == 0;
}

void BM_PeerReadLibrary(benchmark::State& state) {
  std::ifstream in(PeerDir() + "/library.bytes", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("library.bytes is missing");
    return;
  }
  size_t sketches = 0;
  for (auto _ : state) {
    NrbfReadResult r = NrbfReader::Read(bytes);
    if (!r) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    sketches = r.value->Count();
    benchmark::DoNotOptimize(r);
  }
  state.counters["sketches"] = double(sketches);
}

void BM_PeerSplitSphere(benchmark::State& state) {
  Log::SetEcho(false);
  MeshPtr sphere = benchdata::SplitSphere();
  benchdata::SplitRig rig(sphere);
  SceneNode& plane = *rig.plane;
  size_t pieceTriangles = 0;
  for (auto _ : state) {
    auto pieces = MeshManipulator::SplitWithPlane(&plane);
    if (!pieces) {
      state.SkipWithError("the plane missed the sphere");
      break;
    }
    pieceTriangles = (*pieces)[0]->TriangleCount() + (*pieces)[1]->TriangleCount();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["triangles"] = double(sphere->TriangleCount());
  state.counters["piece_triangles"] = double(pieceTriangles);
  Log::SetEcho(true);
}

// Writes the shared inputs and registers the benchmarks, before main runs.
const bool registered = [] {
  const std::string dir = PeerDir();
  if (dir.empty()) return false;
  MeshPtr sphere = benchdata::SplitSphere();
  Scene scene;
  SceneNode& plane = scene.CreateNode("plane");
  plane.SetPosition({0, benchdata::kPlaneY, 0});
  plane.SetEulerAngles(benchdata::PlaneEuler());
  const Vec3 p = plane.Position(), n = plane.Up();
  FILE* f = std::fopen((dir + "/plane.txt").c_str(), "w");
  bool ok = f && WriteLibrary(dir + "/library.bytes") && WriteOff(*sphere, dir + "/sphere.off");
  if (f) {
    std::fprintf(f, "%.9g %.9g %.9g %.9g %.9g %.9g\n", p.x, p.y, p.z, n.x, n.y, n.z);
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "inkfist_bench: cannot write the comparison inputs to %s\n", dir.c_str());
    return false;
  }
  benchmark::RegisterBenchmark("BM_PeerReadLibrary", BM_PeerReadLibrary)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeerSplitSphere", BM_PeerSplitSphere)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
