#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/Engine.h"
#include "support/TestEngine.h"

namespace {

// Counts the frames its routine is resumed in, and what its engine says
// each time.
class Ticker final : public Component {
  INKFIST_COMPONENT(Ticker)
 public:
  int ticks = 0;
  std::vector<uint64_t> frames;  // its engine's frame number at each resume
  std::vector<float> draws;      // one draw from its engine's random source per resume
  RoutineHandle handle;

  void Begin() { handle = StartRoutine(Outer()); }

 private:
  // The waits sit in a nested routine, so the scheduler must follow the
  // awaited routine as well as the one it started.
  Routine Outer() {
    for (;;) co_await Step();
  }
  Routine Step() {
    co_await Wait::NextFrame();
    ++ticks;
    frames.push_back(GetEngine().clock.frameCount);
    draws.push_back(GetEngine().platform.random.Range(0.0f, 1.0f));
  }
};

std::unique_ptr<Engine> MakeEngine(uint64_t seed) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  c.platform.dataDir = MakeTempDir("engines");
  c.platform.seed = seed;
  return std::make_unique<Engine>(c);
}

Ticker& AddTicker(Engine& e) {
  Ticker& t = e.scene.CreateNode("ticker").AddComponent<Ticker>();
  t.Begin();
  return t;
}

TEST(TwoEngines, ARoutineWaitsAndResumesOnItsOwnEngine) {
  auto a = MakeEngine(3);
  auto b = MakeEngine(3);  // the newer of the two, and seeded alike
  a->Run(2, 1.0f / 60);
  Ticker& t = AddTicker(*a);
  EXPECT_EQ(a->routines.Count(), 1u);
  EXPECT_EQ(b->routines.Count(), 0u) << "started on a, so it is not b's";

  b->Run(5, 1.0f / 60);
  EXPECT_EQ(t.ticks, 0) << "b's frames do not resume a's routine";
  a->Run(3, 1.0f / 60);
  EXPECT_EQ(t.frames, (std::vector<uint64_t>{3, 4, 5})) << "a's own frames, read from a's clock";
  EXPECT_TRUE(t.handle.Running());

  // Its draws come from a's random source, whatever b has drawn meanwhile.
  b->platform.random.Range(0.0f, 1.0f);
  Random same(3);
  for (float d : t.draws) EXPECT_EQ(d, same.Range(0.0f, 1.0f));

  t.handle.Stop();
  EXPECT_EQ(a->routines.Count(), 0u);
  for (auto* e : {a.get(), b.get()}) std::filesystem::remove_all(e->platform.DataDir());
}

// Engines made in one order and ended in another: the ones left keep
// running their own routines, and handles from an ended engine read as not
// running instead of reaching into it.
TEST(TwoEngines, LiveStepAndEndInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<int> endOrder;  // indices into the engines, made 0, 1, 2
  };
  const Case cases[] = {
      {"creation order", {0, 1, 2}},
      {"reverse order", {2, 1, 0}},
      {"interleaved", {1, 0, 2}},
      {"middle last", {0, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Engine>> engines;
    std::vector<Ticker*> tickers;
    std::vector<RoutineHandle> handles;
    for (int i = 0; i < 3; ++i) {
      engines.push_back(MakeEngine(uint64_t(10 + i)));
      tickers.push_back(&AddTicker(*engines.back()));
      handles.push_back(tickers.back()->handle);
      engines.back()->Run(1, 1.0f / 60);
    }
    for (size_t step = 0; step < c.endOrder.size(); ++step) {
      const int gone = c.endOrder[step];
      std::string dataDir = engines[gone]->platform.DataDir();
      engines[gone].reset();
      std::filesystem::remove_all(dataDir);
      EXPECT_FALSE(handles[gone].Running());
      RoutineHandle stale = handles[gone];
      stale.Stop();  // safe: its scheduler is gone
      EXPECT_TRUE(stale.IsNone());
      for (int i = 0; i < 3; ++i) {
        if (!engines[i]) continue;
        const int before = tickers[i]->ticks;
        engines[i]->Run(2, 1.0f / 60);
        EXPECT_EQ(tickers[i]->ticks, before + 2) << "engine " << i << " after engine " << gone << " ended";
        EXPECT_TRUE(handles[i].Running()) << "engine " << i;
        EXPECT_EQ(engines[i]->routines.Count(), 1u) << "engine " << i;
      }
    }
  }
}

// A handle is only its own scheduler's: the same number on another engine
// is another routine.
TEST(TwoEngines, AHandleMeansNothingToAnotherEngine) {
  auto a = MakeEngine(1);
  auto b = MakeEngine(1);
  Ticker& ta = AddTicker(*a);
  Ticker& tb = AddTicker(*b);  // both are routine number 1 of their engine
  EXPECT_FALSE(ta.handle == tb.handle);
  EXPECT_FALSE(b->routines.Running(ta.handle));
  b->routines.Stop(ta.handle);
  EXPECT_TRUE(ta.handle.Running());
  EXPECT_TRUE(tb.handle.Running());
  ta.handle.Stop();
  EXPECT_FALSE(a->routines.Running(ta.handle));
  EXPECT_TRUE(tb.handle.Running()) << "stopping a's routine leaves b's of the same number";
  for (auto* e : {a.get(), b.get()}) std::filesystem::remove_all(e->platform.DataDir());
}

}  // namespace
