// The collector into SQLite, in batches of 100 valid events as games send
// them: through the store alone (checked rows in, synced to disk per
// batch), through the collector (the body's lines checked, then stored)
// and through HTTP on the loopback address, from one sender and from
// several at once (their batches then share a sync). Items per second are
// events per second of wall time; cpu_events_per_second counts the events
// per second of processor time that the whole program (sender and server
// threads) spent on them, the measure of one core's worth. The goal is
// 50,000 a second or more on one core.

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <atomic>
#include <thread>
#include <vector>
#include <unistd.h>

#include "core/platform/Log.h"
#include "studio/Collector.h"
#include "studio/CollectorServer.h"
#include "studio/EventBatch.h"
#include "studio/SqliteStore.h"

namespace {
constexpr int kBatch = 100;

// Processor time of the whole program, every thread, in seconds.
double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void ReportCpu(benchmark::State& state, double cpu, int64_t events) {
  if (cpu > 0) state.counters["cpu_events_per_second"] = benchmark::Counter(double(events) / cpu);
}

// A batch of game lines, every (install, seq) new: batch `n` of install
// `n / 1000`.
std::string Body(int64_t n) {
  std::string body;
  char line[640];
  for (int i = 0; i < kBatch; ++i) {
    const int64_t seq = (n % 1000) * kBatch + i + 1;
    const bool start = i % 2 == 0;
    std::snprintf(line, sizeof line,
                  "{\"service\":\"analytics\",\"event\":\"progression:%s\",\"fields\":[\"0.1.0\",\"%05d\"],"
                  "\"parameters\":{}%s,\"time\":\"2026-03-01T10:%02d:%02dZ\",\"install\":\"%032llx\","
                  "\"seq\":%lld,\"session\":\"%016llx\",\"version\":\"0.1.0\"}\n",
                  start ? "start" : "complete", i / 2, start ? "" : ",\"score\":100", i / 60 % 60, i % 60,
                  (long long)(n / 1000 + 1), (long long)seq, (long long)(n / 1000 + 7));
    body += line;
  }
  return body;
}

// A fresh database in a folder of its own, removed afterwards.
struct Database {
  Database() {
    char tmpl[] = "/tmp/inkfist-collector-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::string why;
    store = SqliteStore::Open(dir + "/events.sqlite", EventStore::Mode::Write, why);
    if (!store) std::fprintf(stderr, "collector bench: %s\n", why.c_str());
  }
  ~Database() {
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<SqliteStore> store;
};

// The collector on a fresh database, served over HTTP on a free loopback
// port from a thread of its own until the end of the scope.
struct Served {
  Served() : collector(*db.store, WriteToken("bench-token")), server(collector) {
    ListenAddress any;
    any.port = 0;
    if (server.Bind(any, why)) serving = std::thread([this] { server.Run(); });
  }
  ~Served() {
    if (!serving.joinable()) return;
    server.Stop();
    serving.join();
  }
  bool Up() const { return serving.joinable(); }
  Database db;
  Collector collector;
  CollectorServer server;
  std::string why;  // why it did not come up
  std::thread serving;
};

void BM_CollectorStoreAlone(benchmark::State& state) {
  Database db;
  int64_t n = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EventBatch batch = EventBatch::Read(Body(n++));
    state.ResumeTiming();
    const double before = ProcessCpu();
    EventStore::Counts counts;
    std::string why;
    if (!db.store->Insert(batch.rows, 1772359200, counts, why) || counts.stored != kBatch) {
      state.SkipWithError(why.c_str());
      break;
    }
    cpu += ProcessCpu() - before;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  ReportCpu(state, cpu, state.iterations() * kBatch);
}
BENCHMARK(BM_CollectorStoreAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollectorLinesAndStore(benchmark::State& state) {
  Database db;
  Collector collector(*db.store, std::nullopt);
  int64_t n = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string body = Body(n++);
    state.ResumeTiming();
    const double before = ProcessCpu();
    if (collector.Events(body, "").status != 200) {
      state.SkipWithError("a batch was refused");
      break;
    }
    cpu += ProcessCpu() - before;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  ReportCpu(state, cpu, state.iterations() * kBatch);
}
BENCHMARK(BM_CollectorLinesAndStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollectorOverHttp(benchmark::State& state) {
  Served served;
  if (!served.Up()) {
    state.SkipWithError(served.why.c_str());
    return;
  }
  double cpu = 0;
  {
    httplib::Client client("127.0.0.1", served.server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers auth{{"Authorization", "Bearer bench-token"}};
    int64_t n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string body = Body(n++);
      state.ResumeTiming();
      const double before = ProcessCpu();
      auto r = client.Post("/v1/events", auth, body, "application/x-ndjson");
      if (!r || r->status != 200) {
        state.SkipWithError("a batch was refused");
        break;
      }
      cpu += ProcessCpu() - before;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  ReportCpu(state, cpu, state.iterations() * kBatch);
}
BENCHMARK(BM_CollectorOverHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every iteration, each of `senders` games posts one batch at the same time.
void BM_CollectorOverHttpSenders(benchmark::State& state) {
  const int senders = int(state.range(0));
  Served served;
  if (!served.Up()) {
    state.SkipWithError(served.why.c_str());
    return;
  }
  double cpu = 0;
  {
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < senders; ++i) {
      clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", served.server.Port()));
      clients.back()->set_keep_alive(true);
      clients.back()->set_tcp_nodelay(true);
    }
    const httplib::Headers auth{{"Authorization", "Bearer bench-token"}};
    int64_t n = 0;
    std::vector<std::string> bodies(size_t(senders), "");
    for (auto _ : state) {
      state.PauseTiming();
      for (auto& b : bodies) b = Body(n++);
      state.ResumeTiming();
      const double before = ProcessCpu();
      std::vector<std::thread> posts;
      std::atomic<int> failed{0};
      for (int i = 0; i < senders; ++i)
        posts.emplace_back([&, i] {
          auto r = clients[size_t(i)]->Post("/v1/events", auth, bodies[size_t(i)], "application/x-ndjson");
          if (!r || r->status != 200) ++failed;
        });
      for (auto& t : posts) t.join();
      if (failed) {
        state.SkipWithError("a batch was refused");
        break;
      }
      cpu += ProcessCpu() - before;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * senders);
  ReportCpu(state, cpu, state.iterations() * kBatch * senders);
}
BENCHMARK(BM_CollectorOverHttpSenders)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
