/*
 * Checks a popup that keeps its forward direction on the camera, removes itself after two seconds,
 * and can have that life shortened by ResetedDeath or replaced by a one-second drift through
 * StartMove. Build makes a fresh camera and popup, and GoneAfter steps frames until the popup is
 * gone, calling back so a test can act at given times.
 */
#include <gtest/gtest.h>

#include "arena/PlusOne.h"
#include "core/render/Camera.h"
#include "presentation/CameraController.h"
#include "support/TestEngine.h"

namespace {

class PlusOneTest : public EngineTest {
 protected:
  void Build() {
    scene().LoadNow([&](Scene& s) {
      rig = &s.CreateNode("Rig");
      rig->SetTag("MainCamera");
      rig->SetPosition({0, 0, -10});
      rig->AddComponent<Camera>();
      rig->AddComponent<CameraController>().AutoTakePosition = false;
      popup = &s.CreateNode("Popup");
      popup->SetPosition({0, 0, 0});
      plus = &popup->AddComponent<PlusOne>();
    });
  }
  // Runs frames until the popup is gone; the time it went, from its start.
  double GoneAfter(const std::function<void(double)>& atTime = {}) {
    Ref<SceneNode> alive(popup);
    double start = engine->clock.time + 1.0 / 60.0;  // the first frame starts it
    while (alive && engine->clock.time - start < 5) {
      Frames(1);
      if (atTime && alive) atTime(engine->clock.time - start);
    }
    return engine->clock.time - start;
  }
  SceneNode *rig, *popup;
  PlusOne* plus;
};

TEST_F(PlusOneTest, FacesTheCameraAndGoesAfterTwoSeconds) {
  Build();
  Frames(1);
  EXPECT_NEAR(glm::distance(popup->Forward(), Vec3(0, 0, -1)), 0, 1e-5f);
  rig->SetPosition({10, 0, 0});
  Frames(1);
  EXPECT_NEAR(glm::distance(popup->Forward(), Vec3(1, 0, 0)), 0, 1e-5f);
  // Two frames have already run, so the measured life comes out about 2/60 s short, within the
  // 0.05 tolerance.
  EXPECT_NEAR(GoneAfter(), 2.0, 0.05);
}

TEST_F(PlusOneTest, ResetedDeathShortensButNeverExtendsTheLife) {
  struct Case {
    std::vector<double> resets;
    // A reset moves the end to 1.5 s later: 0.2 gives 1.7. One at 1.0 would give 2.5, so the
    // two-second limit comes first, and after one at 0.2 it also cancels the end at 1.7.
    double gone;
  } cases[] = {{{0.2}, 1.7}, {{0.2, 1.0}, 2.0}, {{1.0}, 2.0}};
  for (auto& c : cases) {
    Build();
    size_t next = 0;
    double gone = GoneAfter([&](double t) {
      if (next < c.resets.size() && t >= c.resets[next]) {
        plus->ResetedDeath();
        ++next;
      }
    });
    EXPECT_NEAR(gone, c.gone, 0.05) << "resets " << c.resets.size() << " first at " << c.resets[0];
  }
}

TEST_F(PlusOneTest, MoveDriftsForOneSecondThenRemoves) {
  Build();
  plus->Direction = {0, 1, 0};
  Frames(1);
  plus->StartMove();
  Ref<SceneNode> alive(popup);
  SimulateFor(0.5);
  ASSERT_TRUE(alive);
  EXPECT_NEAR(popup->Position().y, 2.5f, 0.15f);
  SimulateFor(0.55);
  EXPECT_FALSE(alive);
}

}  // namespace
