// Reading and writing a big sketch library: 2,000 sketches of 10 to 90
// points (about 2.3 MB). And libraries whose arrays are shared, where the
// counters show what the value budget bounds: the values a walk meets, the
// bytes the graph holds, and the largest piece of text a dump keeps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "bench/BenchData.h"
#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/FloatJagged3Json.h"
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

// `sketches` entries sharing one sketch of `points` points.
std::vector<uint8_t> SharedStream(int sketches, int points) {
  FloatJagged3 g;
  g.AddOuter();
  for (int j = 0; j < points; ++j) {
    float p[2] = {float(j), float(j % 7)};
    g.AddInner(p);
  }
  for (int i = 1; i < sketches; ++i) g.AddSharedOuter(0);
  return NrbfWriter::Write(g);
}

size_t HeldBytes(const FloatJagged3& g) {
  return g.OuterSlots().size() * 4 + g.Mids().size() * 8 + g.InnerSlots().size() * 4 + g.Runs().size() * 8 +
         g.Floats().size() * 4;
}

// Near the budget: 540 sketches sharing 1,000 points, 26 KB printing to
// about 4 MB, read and dumped piece by piece.
void BM_DumpSharedLibrary(benchmark::State& state) {
  const std::vector<uint8_t> bytes = SharedStream(540, 1000);
  size_t text = 0, largest = 0, values = 0, held = 0;
  for (auto _ : state) {
    NrbfReadResult r = NrbfReader::Read(bytes);
    if (!r) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    text = 0;
    FloatJagged3Json::Print(*r.value, [&](std::string_view piece) {
      text += piece.size();
      largest = std::max(largest, piece.size());
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
    values = r.values;
    held = HeldBytes(*r.value);
  }
  state.counters["stream_bytes"] = double(bytes.size());
  state.counters["values"] = double(values);
  state.counters["budget"] = double(NrbfReader::ValueBudget(bytes.size()));
  state.counters["held_bytes"] = double(held);
  state.counters["text_bytes"] = double(text);
  state.counters["largest_piece"] = double(largest);
}
BENCHMARK(BM_DumpSharedLibrary)->Unit(benchmark::kMillisecond);

// 2.8 MB whose walk would meet 3 x 10^10 values: refused once the
// references are resolved, holding no more than the graph.
void BM_RefuseSharedBlowUp(benchmark::State& state) {
  const std::vector<uint8_t> bytes = SharedStream(100000, 100000);
  for (auto _ : state) {
    NrbfReadResult r = NrbfReader::Read(bytes);
    if (r) state.SkipWithError("a blown-up library was read");
    benchmark::DoNotOptimize(r);
  }
  state.counters["stream_bytes"] = double(bytes.size());
  state.counters["budget"] = double(NrbfReader::ValueBudget(bytes.size()));
}
BENCHMARK(BM_RefuseSharedBlowUp)->Unit(benchmark::kMillisecond);

}  // namespace
