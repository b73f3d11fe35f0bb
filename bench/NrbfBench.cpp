// Reading and writing a big sketch library: 2,000 sketches of 10 to 90
// points (about 2.3 MB).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"

namespace {

FloatJagged3 BigLibrary() {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> points(10, 90);
  std::uniform_real_distribution<float> turn(-0.4f, 0.4f);
  FloatJagged3 g;
  for (int i = 0; i < 2000; ++i) {
    g.AddOuter();
    float x = -520, y = -450, a = 0;
    for (int j = 0, n = points(rng); j < n; ++j) {
      float p[2] = {x, y};
      g.AddInner(p);
      a += turn(rng);
      x += std::cos(a);
      y += std::sin(a);
    }
  }
  return g;
}

const std::vector<uint8_t>& BigStream() {
  static const std::vector<uint8_t> bytes = NrbfWriter::Write(BigLibrary());
  return bytes;
}

void BM_ReadLibrary(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = BigStream();
  for (auto _ : state) {
    NrbfReadResult r = NrbfReader::Read(bytes);
    if (!r) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["stream_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State& state) {
  FloatJagged3 g = BigLibrary();
  size_t size = 0;
  for (auto _ : state) {
    std::vector<uint8_t> bytes = NrbfWriter::Write(g);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
