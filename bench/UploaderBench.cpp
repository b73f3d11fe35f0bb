// The game's analytics while the collector is down: appending events to the
// capped outbox with an uploader retrying in the background, side by side
// with the same appends and no collector configured. Besides the time of an
// append, each run reports the live heap it gained (heap_growth) and the
// lines left in the outbox: with the cap holding, neither grows with the
// number of events.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "analytics/AnalyticsOutbox.h"
#include "analytics/AnalyticsUploader.h"
#include "analytics/EventStamp.h"
#include "core/platform/Log.h"
#include "core/platform/Preferences.h"

namespace {

size_t LiveHeap() {
#if defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}

void AppendEvents(benchmark::State& state, bool collectorDown) {
  const std::string dir = (std::filesystem::temp_directory_path() / "inkfist-bench-uploader").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Log::SetEcho(false);
  const int64_t events = state.range(0);
  size_t growth = 0, lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(AnalyticsOutbox::PathIn(dir));
    Preferences prefs;
    auto stamp = std::make_shared<EventStamp>(prefs, 3);
    AnalyticsOutbox outbox(AnalyticsOutbox::PathIn(dir), stamp, OutboxLimits{2000, 1 << 20});
    outbox.Prepare();
    std::unique_ptr<AnalyticsUploader> uploader;
    if (collectorDown) {
      UploaderConfig c;
      c.url = "http://127.0.0.1:9";  // the discard port: nothing listens
      c.backoffFirst = 0.001;
      c.backoffMost = 0.01;
      std::string why;
      uploader = AnalyticsUploader::Start(outbox, c, why);
    }
    AnalyticsOutbox::Event e;
    e.service = "analytics";
    e.name = "progression:start";
    e.fields = {"0.1.0", "00007"};
    // Warm up past the first cut, so that the heap is measured in the
    // outbox's steady state.
    for (int i = 0; i < 2500; ++i) outbox.Append(e);
    // The heap is read with no uploader running at either end, so that a
    // batch it holds in flight (at most the wire's 1 MiB) is not counted.
    uploader.reset();
    const size_t before = LiveHeap();
    if (collectorDown) {
      std::string why;
      UploaderConfig c;
      c.url = "http://127.0.0.1:9";
      c.backoffFirst = 0.001;
      c.backoffMost = 0.01;
      uploader = AnalyticsUploader::Start(outbox, c, why);
    }
    state.ResumeTiming();
    for (int64_t i = 0; i < events; ++i) {
      outbox.Append(e);
      if (uploader && i % 64 == 0) uploader->Poll();
    }
    state.PauseTiming();
    uploader.reset();
    const size_t after = LiveHeap();
    growth = after > before ? after - before : 0;
    lines = outbox.Lines();
    state.ResumeTiming();
  }
  state.counters["heap_growth"] = double(growth);
  state.counters["outbox_lines"] = double(lines);
  state.SetItemsProcessed(state.iterations() * events);
  Log::SetEcho(true);
  std::filesystem::remove_all(dir);
}

void BM_OutboxNoCollector(benchmark::State& state) { AppendEvents(state, false); }
void BM_OutboxCollectorDown(benchmark::State& state) { AppendEvents(state, true); }
BENCHMARK(BM_OutboxNoCollector)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OutboxCollectorDown)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
