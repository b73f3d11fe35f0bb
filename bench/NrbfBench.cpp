// Reading and writing a big sketch library: 2,000 sketches of 10 to 90
// points (about 2.3 MB).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/BenchData.h"
#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"

namespace {

const std::vector<uint8_t>& BigStream() {
  static const std::vector<uint8_t> bytes = NrbfWriter::Write(benchdata::BigLibrary());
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
  FloatJagged3 g = benchdata::BigLibrary();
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
