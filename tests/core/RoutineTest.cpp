#include <gtest/gtest.h>

#include <stdexcept>

#include "core/platform/Log.h"

#include "core/scene/Scene.h"
#include "support/TestEngine.h"

namespace {

// Runs routines for the tests and records what they saw.
class Runner final : public Component {
  INKFIST_COMPONENT(Runner)
 public:
  std::vector<std::string> log;
  int ticks = 0;

  Routine Seconds(float s) {
    log.push_back("begin " + std::to_string(GetEngine().clock.frameCount));
    co_await Wait::Seconds(s);
    log.push_back("end " + std::to_string(GetEngine().clock.frameCount));
  }
  Routine Forever() {
    for (;;) {
      ++ticks;
      co_await Wait::NextFrame();
    }
  }
  Routine Inner() {
    log.push_back("inner");
    co_await Wait::NextFrame();
    log.push_back("inner done");
  }
  Routine Outer() {
    log.push_back("outer");
    co_await Inner();
    log.push_back("outer done");
  }
  Routine Fails(bool waitFirst) {
    if (waitFirst) co_await Wait::NextFrame();
    throw std::runtime_error("snapped");
  }
  Routine AwaitsFailure(bool waitFirst) {
    log.push_back("outer");
    co_await Fails(waitFirst);
    log.push_back("outer done");
  }
  Routine StopsItself(RoutineHandle* self) {
    co_await Wait::NextFrame();
    self->Stop();
    log.push_back("after stop");  // still runs: stopping takes effect at the next wait
    co_await Wait::NextFrame();
    log.push_back("never");
  }
  // Stopped, it starts a routine that takes the place it just gave up,
  // while its own frame is still on the call stack.
  Routine StopsItselfThenStarts(RoutineHandle* self, RoutineHandle* next) {
    co_await Wait::NextFrame();
    self->Stop();
    *next = StartRoutine(Forever());
    log.push_back("after stop");
    co_await Wait::NextFrame();
    log.push_back("never");
  }
};

class RoutineTest : public EngineTest {
 protected:
  Runner& MakeRunner() { return scene().CreateNode("runner").AddComponent<Runner>(); }
};

TEST_F(RoutineTest, SecondsWaitResumesInTheFirstFrameAtOrAfterItsTime) {
  auto& r = MakeRunner();
  Frames(1);  // frame 1
  r.StartRoutine(r.Seconds(0.05f));
  Frames(5);  // frames 2..6, 1/60 s each: 0.05 s elapse at frame 4
  EXPECT_EQ(r.log, (std::vector<std::string>{"begin 1", "end 4"}));
}

TEST_F(RoutineTest, BadWaitsResumeAtTheNextFrame) {
  for (float s : {-1.0f, NAN, INFINITY, 0.0f}) {
    auto& r = MakeRunner();
    Frames(1);
    uint64_t f = engine->clock.frameCount;
    r.StartRoutine(r.Seconds(s));
    Frames(1);
    ASSERT_EQ(r.log.size(), 2u) << s;
    EXPECT_EQ(r.log[1], "end " + std::to_string(f + 1)) << s;
  }
}

TEST_F(RoutineTest, NestedRoutinesRunInline) {
  auto& r = MakeRunner();
  r.StartRoutine(r.Outer());
  EXPECT_EQ(r.log, (std::vector<std::string>{"outer", "inner"}));
  Frames(1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"outer", "inner", "inner done", "outer done"}));
}

TEST_F(RoutineTest, AnErrorInANestedRoutineEndsTheRoutineAwaitingIt) {
  // The nested routine fails before its first wait or after it.
  for (bool waitFirst : {false, true}) {
    Log::Capture logs;
    auto& r = MakeRunner();
    RoutineHandle h = r.StartRoutine(r.AwaitsFailure(waitFirst));
    Frames(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer"})) << waitFirst;
    EXPECT_FALSE(h.Running()) << waitFirst;
    EXPECT_EQ(logs.Count("A routine ended with an error: snapped"), 1) << waitFirst;
  }
}

TEST_F(RoutineTest, RoutinesKeepRunningAfterASecondEngineCloses) {
  auto& r = MakeRunner();
  { Engine other(config); }
  RoutineHandle h = r.StartRoutine(r.Forever());
  EXPECT_TRUE(h.Running());
  Frames(2);
  EXPECT_EQ(r.ticks, 3);
}

TEST_F(RoutineTest, StoppingByHandleEndsAtOnce) {
  auto& r = MakeRunner();
  RoutineHandle h = r.StartRoutine(r.Forever());
  EXPECT_TRUE(h.Running());
  Frames(3);
  EXPECT_EQ(r.ticks, 4);  // once at start, once per frame
  RoutineHandle copy = h;
  h.Stop();
  EXPECT_TRUE(h.IsNone());
  EXPECT_FALSE(copy.Running());
  Frames(3);
  EXPECT_EQ(r.ticks, 4);
}

// Handles name one start: a stopped or finished routine's handle stays
// stopped when later routines reuse its place, and stopping it again
// leaves them running.
TEST_F(RoutineTest, AStaleHandleNeverReachesALaterRoutine) {
  auto& r = MakeRunner();
  std::vector<RoutineHandle> stale;
  for (int i = 0; i < 3; ++i) {
    stale.push_back(r.StartRoutine(r.Forever()));
    stale.back().Stop();
  }
  stale.push_back(r.StartRoutine(r.Seconds(0)));
  Frames(2);  // the wait ends and its entry is reaped
  RoutineHandle live = r.StartRoutine(r.Forever());
  RoutineHandle second = r.StartRoutine(r.Forever());
  for (RoutineHandle h : stale) {
    EXPECT_FALSE(h.Running());
    h.Stop();
  }
  EXPECT_TRUE(live.Running());
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(engine->routines.Count(), 2u);
  const int ticks = r.ticks;
  Frames(2);
  EXPECT_EQ(r.ticks, ticks + 4);
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
  auto& r = MakeRunner();
  RoutineHandle h;
  h = r.StartRoutine(r.StopsItself(&h));
  Frames(3);
  EXPECT_EQ(r.log, (std::vector<std::string>{"after stop"}));
  EXPECT_EQ(engine->routines.Count(), 0u);
}

TEST_F(RoutineTest, ARoutineStoppedWhileRunningHandsItsPlaceOnSafely) {
  auto& r = MakeRunner();
  RoutineHandle h, next;
  h = r.StartRoutine(r.StopsItselfThenStarts(&h, &next));
  Frames(1);
  EXPECT_TRUE(next.Running());
  EXPECT_EQ(engine->routines.Count(), 1u);
  const int ticks = r.ticks;
  Frames(3);
  EXPECT_EQ(r.log, (std::vector<std::string>{"after stop"}));
  EXPECT_EQ(r.ticks, ticks + 3);
  EXPECT_TRUE(next.Running());
  next.Stop();
  EXPECT_EQ(engine->routines.Count(), 0u);
}

TEST_F(RoutineTest, DestroyingOrSwitchingOffTheNodeEndsItsRoutines) {
  auto& a = MakeRunner();
  auto& b = MakeRunner();
  RoutineHandle ha = a.StartRoutine(a.Forever());
  RoutineHandle hb = b.StartRoutine(b.Forever());
  scene().Destroy(a.Node());
  Frames(1);  // the routine still runs in the frame of the destroy
  EXPECT_FALSE(ha.Running());
  b.Node().SetActive(false);
  EXPECT_FALSE(hb.Running());
  b.Node().SetActive(true);
  Frames(2);
  EXPECT_EQ(b.ticks, 2);  // it does not come back by itself
  EXPECT_TRUE(b.StartRoutine(b.Forever()).Running());
  b.Node().SetActive(false);
  EXPECT_TRUE(b.StartRoutine(b.Forever()).IsNone());  // an inactive node runs no routines
}

}  // namespace
