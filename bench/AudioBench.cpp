// Making every sound of the game at start, music loop included. Run it
// beside BM_ArenaFrame to see what start-up pays for it in frames:
//   inkfist_bench --benchmark_filter='BM_SoundBank|BM_ArenaFrame/6'

#include <benchmark/benchmark.h>

#include "audio/SoundBank.h"

namespace {

void BM_SoundBank(benchmark::State& state) {
  size_t samples = 0;
  for (auto _ : state) {
    SoundBank bank(44100);
    samples = 0;
    for (size_t i = 0; i < kSoundCount; ++i) samples += bank.Of(Sound(i)).size();
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = double(samples);
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

}  // namespace
