#include <gtest/gtest.h>

#include "core/scene/Scene.h"
#include "support/TestEngine.h"

namespace {

// Writes every hook and routine resumption of one frame into a journal.
class OrderProbe final : public Component {
  INKFIST_COMPONENT(OrderProbe)
 public:
  std::vector<std::string>* j = nullptr;
  void OnStart() override {
    j->push_back("start");
    StartRoutine(EveryStep());
    StartRoutine(EveryFrame());
    StartRoutine(EveryEnd());
  }
  void OnPhysicsStep() override { j->push_back("physics-step hook"); }
  void OnFrame() override { j->push_back("frame hook"); }
  void OnLateFrame() override { j->push_back("late-frame hook"); }
  Routine EveryStep() {
    for (;;) {
      co_await Wait::PhysicsStep();
      j->push_back("after physics step");
    }
  }
  Routine EveryFrame() {
    for (;;) {
      co_await Wait::NextFrame();
      j->push_back("next-frame routine");
    }
  }
  Routine EveryEnd() {
    for (;;) {
      co_await Wait::EndOfFrame();
      j->push_back("end-of-frame routine");
      GetScene().Destroy(GetScene().CreateNode("scratch"));
    }
  }
  void OnDestroy() override {}
};

class Doomed final : public Component {
  INKFIST_COMPONENT(Doomed)
 public:
  std::vector<std::string>* j = nullptr;
  void OnDestroy() override { j->push_back("deferred destruction"); }
};

TEST(FrameOrder, OneFrameRunsInTheDocumentedOrder) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  c.fixedStep = 0.02f;
  std::vector<std::string> j;
  Engine engine(c);
  engine.scene.LoadNow([&](Scene& s) { s.CreateNode("probe").AddComponent<OrderProbe>().j = &j; });
  engine.RunFrame(0.01f);  // no physics step owed yet
  EXPECT_EQ(j, (std::vector<std::string>{"start", "frame hook", "late-frame hook", "end-of-frame routine"}));
  j.clear();

  auto& d = engine.scene.CreateNode("doomed").AddComponent<Doomed>();
  d.j = &j;
  engine.scene.Destroy(d.Node());
  engine.RunFrame(0.01f);  // 0.02 s reached: one step
  EXPECT_EQ(j, (std::vector<std::string>{"physics-step hook", "after physics step", "frame hook",
                                         "next-frame routine", "late-frame hook", "end-of-frame routine",
                                         "deferred destruction"}));
}

TEST(FrameOrder, PhysicsStepsFollowTheClockWithACap) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  c.fixedStep = 0.02f;
  c.maxStepsPerFrame = 3;
  Engine engine(c);
  int steps = 0;
  struct Counter final : Component {
    INKFIST_COMPONENT(Counter)
    int* n = nullptr;
    void OnPhysicsStep() override { ++*n; }
  };
  engine.scene.CreateNode("c").AddComponent<Counter>().n = &steps;
  engine.RunFrame(0.05f);  // 2 steps owed
  EXPECT_EQ(steps, 2);
  engine.RunFrame(1.0f);  // 50 owed, 3 allowed; the rest is dropped
  EXPECT_EQ(steps, 5);
  engine.RunFrame(0.02f);
  EXPECT_EQ(steps, 6);
  EXPECT_FLOAT_EQ(engine.clock.fixedDeltaTime, 0.02f);
}

}  // namespace
