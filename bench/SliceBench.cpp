// Cutting a closed sphere in two near its middle, at several sizes, to show
// the rate (source triangles per second) and that the cost grows linearly.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchData.h"
#include "core/platform/Log.h"
#include "core/scene/Scene.h"
#include "meshslice/MeshManipulator.h"

namespace {

// range(0): slices; stacks = slices / 2 + 1, so 160,000 triangles at 400.
void BM_SplitSphere(benchmark::State& state) {
  Log::SetEcho(false);
  int slices = int(state.range(0));
  MeshPtr sphere = benchdata::SplitSphere(slices);
  benchdata::SplitRig rig(sphere);
  SceneNode& plane = *rig.plane;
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
