#include <gtest/gtest.h>

#include "arena/Destroyer.h"
#include "arena/MoveToIcon.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/RigidBody.h"
#include "core/render/Camera.h"
#include "fighters/AiCharacter.h"
#include "fighters/PlayerCharacter.h"
#include "presentation/CameraController.h"
#include "support/TestEngine.h"

namespace {

// A camera rig, a money icon at screen (100, 200), and one coin resting at
// (0, 0, 5) that flies to it and adds its value to `money` on landing.
class MoveToIconTest : public EngineTest {
 protected:
  void Build(bool withUi = true) {
    scene().LoadNow([&](Scene& s) {
      rig = &s.CreateNode("Rig");
      rig->SetTag("MainCamera");
      cam = &rig->AddComponent<Camera>();
      rig->AddComponent<CameraController>().AutoTakePosition = false;
      icon = nullptr;
      if (withUi) {
        icon = &s.CreateNode("Icon", &s.CreateNode("Ui"));
        icon->SetPosition({100, 200, 0});
      }
      coin = &s.CreateNode("Coin");
      coin->SetPosition({0, 0, 5});
      Wire(coin->AddComponent<MoveToIcon>());
      coin->GetComponent<MoveToIcon>()->targetScale = Vec3(0.5f);
    });
  }
  void Wire(MoveToIcon& c) {
    money = 0;
    c.Target = icon;
    c.onLanded = [this](int value) { money += value; };
  }
  Vec3 Goal() const { return cam->ScreenToWorldPoint(Vec3(100, 200, 1)); }
  SceneNode *rig, *icon, *coin;
  Camera* cam;
  int money = 0;
};

class QuarterStepTest : public MoveToIconTest {
 protected:
  void SetUp() override {
    config.fixedStep = 0.25f;
    EngineTest::SetUp();
  }
};

TEST_F(QuarterStepTest, BlendFractionsGrowByTheStepOverTheFlightTime) {
  Build();
  // One physics step per frame; the coin rests for its first second.
  std::vector<Vec3> pos, scale;
  std::vector<int> paid;
  Ref<SceneNode> alive(coin);
  for (int i = 0; i < 16 && alive; ++i) {
    engine->RunFrame(0.25f);
    if (!alive) break;
    pos.push_back(coin->Position());
    scale.push_back(coin->LocalScale());
    paid.push_back(money);
  }
  const Vec3 goal = Goal();
  // The coin starts in frame 1 and rests a second (to frame 5), then its
  // first blend is by 0 (frame 6).
  size_t k = 0;
  while (k + 1 < pos.size() && pos[k + 1] == pos[k]) ++k;
  ASSERT_EQ(k, 5u);
  // From here each step blends by t / L with t = 0.25, 0.5, ...
  std::vector<float> f;
  size_t arrival = 0;
  for (size_t i = k; i + 1 < pos.size(); ++i) {
    if (pos[i + 1] == goal) {
      arrival = i + 1;
      break;
    }
    f.push_back(glm::distance(pos[i + 1], pos[i]) / glm::distance(goal, pos[i]));
    float fs = (scale[i + 1].x - scale[i].x) / (0.5f - scale[i].x);
    EXPECT_NEAR(fs, f.back(), 1e-4f) << "scale moves on the same schedule";
  }
  ASSERT_GE(f.size(), 2u);
  float step = f[0];  // 0.25 / L
  EXPECT_GE(step, 0.25f / 1.2f - 1e-4f);
  EXPECT_LE(step, 0.25f / 0.9f + 1e-4f);
  for (size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], step * (i + 1), 1e-4f) << i;
  EXPECT_LT(f.back(), 1.0f);
  // Blends while t < L, ceil(L / 0.25) of them; the blend by 0 shows no
  // move and the last one is overtaken by the arrival in the same step.
  EXPECT_EQ(f.size() + 2, size_t(std::ceil(1.0f / step - 1e-4f)));
  ASSERT_GT(arrival, 0u) << "put exactly on the goal";
  EXPECT_EQ(paid[arrival - 1], 0);
  EXPECT_EQ(paid[arrival], 2);
  EXPECT_FALSE(alive) << "gone one step after arrival";
  EXPECT_EQ(pos.size(), arrival + 1);
}

TEST_F(MoveToIconTest, GoalFollowsTheCamera) {
  Build();
  Ref<SceneNode> alive(coin);
  SimulateFor(1.3);
  ASSERT_TRUE(alive);
  rig->SetPosition({3, 1, -2});
  rig->SetEulerAngles({0, 20, 0});
  Vec3 last{0};
  while (alive) {
    last = coin->Position();
    Frames(1);
  }
  EXPECT_NEAR(glm::distance(last, Goal()), 0, 1e-4f);
  EXPECT_EQ(money, 2);
}

TEST_F(MoveToIconTest, WithoutAnIconTheCoinStaysAndReportsNothing) {
  Build(false);
  SimulateFor(3.0);
  EXPECT_EQ(coin->Position(), Vec3(0, 0, 5));
  EXPECT_EQ(coin->LocalScale(), Vec3(1));
  EXPECT_EQ(money, 0);
}

TEST_F(MoveToIconTest, TenCoinsOfABurstAddTwenty) {
  Destroyer* zone = nullptr;
  AiCharacter* victim = nullptr;
  scene().LoadNow([&](Scene& s) {
    Build();  // the rig and the counter
    SceneNode& tpl = s.CreateTemplate("Coin");
    tpl.AddComponent<RigidBody>().SetUseGravity(false);
    Wire(tpl.AddComponent<MoveToIcon>());
    SceneNode& z = s.CreateNode("Zone");
    z.AddComponent<BoxCollider>().SetTrigger(true);
    zone = &z.AddComponent<Destroyer>();
    zone->moneyPrefab = &tpl;
    victim = &s.CreateNode("Victim").AddComponent<AiCharacter>();
    victim->Node().SetPosition({0, 50, 0});
    victim->Node().AddComponent<BoxCollider>();
  });
  scene().DestroyImmediate(coin);  // only the burst's coins here
  Frames(1);
  double burst = engine->clock.time;
  zone->OnTrigger(*victim->Node().GetComponent<BoxCollider>());
  std::vector<double> paid;
  int last = 0;
  while (engine->clock.time - burst < 3.0) {
    Frames(1);
    if (money != last) {
      for (int i = last; i < money; i += 2) paid.push_back(engine->clock.time - burst);
      last = money;
    }
  }
  EXPECT_EQ(money, 20);
  ASSERT_EQ(paid.size(), 10u);
  for (double t : paid) {
    EXPECT_GE(t, 1.9 - 0.05);
    EXPECT_LE(t, 2.2 + 0.05);
  }
}

}  // namespace
