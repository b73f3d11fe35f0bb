#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Writes its name at each frame hook; on its first one it runs `act`,
// which may switch other components on or off, destroy them or add more.
class Actor final : public Component {
  INKFIST_COMPONENT(Actor)
 public:
  std::string name;
  std::vector<std::string>* j = nullptr;
  std::function<void()> act;
  void OnFrame() override {
    j->push_back(name);
    if (auto once = std::exchange(act, nullptr)) once();
  }
};

// Has no frame hook at all.
class Quiet final : public Component {
  INKFIST_COMPONENT(Quiet)
};

// Four frames of a scene whose components change each other in the
// middle of the second frame's pass, run by the hook lists or by a plain
// walk over every component (the reference).
std::vector<std::string> ActorFrames(bool hookLists, std::vector<size_t>* listSizes = nullptr) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  Engine engine(c);
  Scene& s = engine.scene;
  std::vector<std::string> j;
  std::vector<Actor*> a;
  auto add = [&](const std::string& name) -> Actor& {
    Actor& actor = s.CreateNode(name).AddComponent<Actor>();
    actor.name = name;
    actor.j = &j;
    return actor;
  };
  for (int i = 0; i < 8; ++i) {
    a.push_back(&add("a" + std::to_string(i)));
    s.CreateNode("quiet").AddComponent<Quiet>();
  }
  for (int frame = 0; frame < 4; ++frame) {
    if (frame == 1) {
      a[1]->act = [&] {
        a[3]->SetEnabled(false);  // ahead of the pass: skipped
        a[5]->SetEnabled(false);  // off and on again before the pass reaches it
      };
      a[2]->act = [&] {
        a[0]->SetEnabled(true);  // behind the pass: from the next frame
        a[4]->SetEnabled(true);  // ahead of it: this frame
        a[5]->SetEnabled(true);
        add("late");             // created during the pass: from the next frame
      };
      a[4]->act = [&] {
        s.Destroy(a[6]);                // destroyed during the pass: skipped
        a[7]->Node().SetActive(false);  // its node switched off: skipped
      };
    }
    if (frame == 3) a[7]->Node().SetActive(true);
    s.RunPendingStarts();
    if (hookLists) {
      s.RunHooks(Scene::HookPass::Frame);
    } else {
      s.ForEachComponent([](Component& c) { c.OnFrame(); });
    }
    j.push_back("|");
    if (listSizes) listSizes->push_back(s.HookListSize(Scene::HookPass::Frame));
    if (frame == 0) {  // off for a whole frame: their places on the list go
      a[0]->SetEnabled(false);
      a[4]->SetEnabled(false);
    }
    s.FlushDestroyed(engine.clock.time);
  }
  return j;
}

TEST(FrameOrder, HookListsCallInCreationOrderThroughChangesMidPass) {
  std::vector<size_t> sizes;
  const std::vector<std::string> lists = ActorFrames(true, &sizes);
  EXPECT_EQ(lists, ActorFrames(false));
  EXPECT_EQ(lists, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "|",  //
                                             "a1", "a2", "a4", "a5", "|",                          //
                                             "a0", "a1", "a2", "a4", "a5", "late", "|",            //
                                             "a0", "a1", "a2", "a4", "a5", "a7", "late", "|"}));
  // Only switched-on components with a frame hook are listed: never the
  // quiet ones, not a3 once off, a6 until it is gone, a7 again once back on.
  EXPECT_EQ(sizes, (std::vector<size_t>{8, 7, 6, 7}));
}

}  // namespace
