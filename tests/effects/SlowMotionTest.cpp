#include "effects/SlowMotion.h"

#include <vector>

#include "effects/EffectsFixture.h"

namespace {

// Notes its body's position after every physics step, and kicks it
// sideways and up every 25th step.
class StepLog final : public Component {
  INKFIST_COMPONENT(StepLog)
 public:
  std::vector<Vec3> positions;
  void OnPhysicsStep() override {
    auto* body = GetComponent<RigidBody>();
    if (steps_ > 0) positions.push_back(Node().Position());  // where the last step left it
    if (++steps_ % 25 == 0) body->AddAcceleration(Vec3(80, 300, -40));
  }

 private:
  int steps_ = 0;
};

// A box dropped onto a floor, bouncing about under kicks.
StepLog& BuildDrop(Scene& s) {
  SceneNode& floor = s.CreateNode("Floor");
  floor.SetPosition({0, -1, 0});
  floor.AddComponent<BoxCollider>().SetSize({100, 2, 100});
  SceneNode& box = s.CreateNode("Box");
  box.SetPosition({0, 3, 0});
  box.SetEulerAngles({10, 20, 30});
  box.AddComponent<BoxCollider>();
  box.AddComponent<RigidBody>();
  return box.AddComponent<StepLog>();
}

class SlowMotionTest : public EffectsTest {};

TEST_F(SlowMotionTest, PlayersKillSlowsGameTimeThenComesBack) {
  auto& you = Fighter<PlayerCharacter>("You", Vec3(0));
  auto& a = Fighter<AiCharacter>("A", Vec3(4, 0, 0));
  auto& b = Fighter<AiCharacter>("B", Vec3(-4, 0, 0));
  auto& slow = Add<SlowMotion>("Slow");
  Frames(1);
  Fall(b, &a);  // not the player's kill
  EXPECT_FALSE(slow.Active());
  Fall(b, &you);
  ASSERT_TRUE(slow.Active());
  EXPECT_FLOAT_EQ(engine->clock.timeScale, slow.scale);

  // Paced by real time, game time runs slow, then eases back.
  const double t0 = engine->clock.time;
  engine->RunPacedFrame(0.1f);
  EXPECT_NEAR(engine->clock.time - t0, 0.1 * slow.scale, 1e-6);
  EXPECT_FLOAT_EQ(engine->clock.fixedDeltaTime, 0.02f);
  for (int i = 0; i < 60; ++i) engine->RunPacedFrame(1.0f / 60);
  EXPECT_FALSE(slow.Active());
  EXPECT_EQ(engine->clock.timeScale, 1);

  // Gone in the middle of a beat: the clock is not left slow.
  slow.Begin();
  scene().Destroy(&slow);
  Frames(1);
  EXPECT_EQ(engine->clock.timeScale, 1);
}

TEST_F(SlowMotionTest, SimulationIsTheSameStepForStep) {
  Engine twin(config);
  twin.InstallSystems();
  World().SetGravity(Vec3(0, -9.81f, 0));
  PhysicsWorld::Of(twin)->SetGravity(Vec3(0, -9.81f, 0));
  StepLog& slowed = BuildDrop(scene());
  StepLog& plain = BuildDrop(twin.scene);
  auto& slow = Add<SlowMotion>("Slow");
  slow.hold = 1000;
  Frames(1);
  twin.RunFrame(1.0f / 60);
  slow.Begin();
  const int frames = 300;
  for (int i = 0; i < frames; ++i) {
    engine->RunPacedFrame(1.0f / 60);
    twin.RunPacedFrame(1.0f / 60);
  }
  // Fewer steps in the same real time, each one the same as at full speed.
  ASSERT_GT(slowed.positions.size(), 50u);
  EXPECT_LT(slowed.positions.size(), plain.positions.size() / 2);
  for (size_t i = 0; i < slowed.positions.size(); ++i) ASSERT_EQ(slowed.positions[i], plain.positions[i]) << i;
  // The kicks made it move about, not just rest.
  EXPECT_GT(glm::length(slowed.positions.back() - slowed.positions.front()), 1.0f);
}

TEST(SlowMotionHeadless, DoesNothing) {
  EngineConfig c;
  c.platform.volatilePreferences = true;
  Engine e(c);
  e.InstallSystems();
  auto& slow = e.scene.CreateNode("Slow").AddComponent<SlowMotion>();
  e.RunFrame(1.0f / 60);
  slow.Begin();
  EXPECT_FALSE(slow.Active());
  EXPECT_EQ(e.clock.timeScale, 1);
  // A fixed-frame run ignores any time scale.
  e.clock.timeScale = 0.25f;
  const double t0 = e.clock.time;
  e.RunFrame(0.05f);
  EXPECT_NEAR(e.clock.time - t0, 0.05, 1e-7);
}

}  // namespace
