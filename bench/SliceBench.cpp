// Cutting a closed sphere in two near its middle, at several sizes, to show
// the rate (source triangles per second) and that the cost grows linearly.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace {

// A closed uv sphere of radius 1 with 2 * slices * (stacks - 1) triangles.
MeshPtr Sphere(int stacks, int slices) {
  auto m = std::make_shared<Mesh>();
  const float pi = 3.14159265f;
  m->positions.push_back({0, 1, 0});
  m->uv.push_back({0.5f, 1});
  for (int s = 1; s < stacks; ++s) {
    float phi = pi * float(s) / float(stacks);
    for (int l = 0; l < slices; ++l) {
      float theta = 2 * pi * float(l) / float(slices);
      m->positions.push_back({std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
      m->uv.push_back({float(l) / float(slices), 1 - float(s) / float(stacks)});
    }
  }
  m->positions.push_back({0, -1, 0});
  m->uv.push_back({0.5f, 0});
  auto ring = [&](int s, int l) { return uint32_t(1 + (s - 1) * slices + (l % slices)); };
  const uint32_t bottom = uint32_t(m->positions.size() - 1);
  for (int l = 0; l < slices; ++l) m->indices.insert(m->indices.end(), {0u, ring(1, l + 1), ring(1, l)});
  for (int s = 1; s + 1 < stacks; ++s)
    for (int l = 0; l < slices; ++l) {
      uint32_t a = ring(s, l), b = ring(s, l + 1), c = ring(s + 1, l + 1), d = ring(s + 1, l);
      m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
    }
  for (int l = 0; l < slices; ++l) m->indices.insert(m->indices.end(), {bottom, ring(stacks - 1, l), ring(stacks - 1, l + 1)});
  m->RecalculateNormals();
  return m;
}

// range(0): slices; stacks = slices / 2 + 1, so 160,000 triangles at 400.
void BM_SplitSphere(benchmark::State& state) {
  Log::SetEcho(false);
  int slices = int(state.range(0));
  MeshPtr sphere = Sphere(slices / 2 + 1, slices);
  Scene scene;
  SceneNode& meshNode = scene.CreateNode("sphere");
  SceneNode& plane = scene.CreateNode("plane");
  plane.SetPosition({0, 0.013f, 0});
  plane.SetEulerAngles({7, 0, 3});
  MeshManipulator::DigestMesh(sphere, &meshNode);
  for (auto _ : state) {
    auto pieces = MeshManipulator::SplitWithPlane(&plane);
    if (!pieces) state.SkipWithError("the plane missed the sphere");
    benchmark::DoNotOptimize(pieces);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sphere->TriangleCount()));
  state.counters["triangles"] = double(sphere->TriangleCount());
  Log::SetEcho(true);
}
BENCHMARK(BM_SplitSphere)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace
