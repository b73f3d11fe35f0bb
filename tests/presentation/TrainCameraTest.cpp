/*
 * Checks how a camera node turns toward its target over simulated frames. Build puts both nodes in
 * the scene and sets the component's speed and offset, Frames runs the engine, and the tests
 * compare the node's forward vector with the direction expected. The camera stays at the origin,
 * so that direction is the normalized aim point.
 */
#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "presentation/TrainCamera.h"
#include "support/TestEngine.h"

namespace {

class TrainCameraTest : public EngineTest {
 protected:
  // A camera at the origin looking along +z, and a target off to the right.
  void Build(float speed, Vec3 offset) {
    scene().LoadNow([&](Scene& s) {
      target = &s.CreateNode("target");
      target->SetPosition({10, 0, 0});
      cam = &s.CreateNode("cam");
      auto& tc = cam->AddComponent<TrainCamera>();
      tc.target = target;
      tc.offset = offset;
      tc.speed = speed;
    });
  }
  Vec3 Forward() const { return cam->Forward(); }
  SceneNode* target = nullptr;
  SceneNode* cam = nullptr;
};

TEST_F(TrainCameraTest, SpeedZeroNeverTurns) {
  Build(0, {0, 0, 0});
  Frames(30);
  EXPECT_NEAR(glm::distance(Forward(), Vec3(0, 0, 1)), 0, 1e-5f);
  EXPECT_EQ(cam->Position(), Vec3(0));
}

TEST_F(TrainCameraTest, FrameTimeTimesSpeedOfOneSnapsToTheTargetInOneFrame) {
  Build(60, {0, 0, 0});
  Frames(1);
  EXPECT_NEAR(glm::distance(Forward(), Vec3(1, 0, 0)), 0, 1e-4f);
  EXPECT_EQ(cam->Position(), Vec3(0)) << "it turns only";
}

TEST_F(TrainCameraTest, TurnsPartWayEachFrameAndClosesIn) {
  Build(6, {0, 0, 0});  // 0.1 of the remaining turn per frame
  Frames(1);
  // The clamp matters: rounding can push the dot product of two unit vectors just past 1, where
  // acos gives NaN.
  float a1 = glm::degrees(std::acos(glm::clamp(glm::dot(Forward(), Vec3(1, 0, 0)), -1.0f, 1.0f)));
  // The turn starts at 90 degrees, and one frame removes a tenth: 90 - 9 = 81.
  EXPECT_NEAR(a1, 81, 0.5f);
  Frames(120);
  EXPECT_NEAR(glm::distance(Forward(), Vec3(1, 0, 0)), 0, 1e-3f);
}

TEST_F(TrainCameraTest, OffsetTurnsWithTheTargetButIsNotScaled) {
  Build(60, {0, 0, 5});
  target->SetEulerAngles({0, 90, 0});  // target's forward is now +x
  target->SetLocalScale({3, 3, 3});
  auto* tc = cam->GetComponent<TrainCamera>();
  // The offset (0, 0, 5) turns to (5, 0, 0), giving 10 + 5 = 15 on x; scaled by 3 it would give
  // 25.
  EXPECT_NEAR(glm::distance(tc->Aim(), Vec3(15, 0, 0)), 0, 1e-4f);
  target->SetEulerAngles({0, 0, 0});
  target->SetPosition({0, 0, 10});
  tc->offset = {0, 10, 0};  // straight above the target: up and forward
  Frames(1);
  EXPECT_NEAR(glm::distance(Forward(), glm::normalize(Vec3(0, 10, 10))), 0, 1e-4f);
}

TEST_F(TrainCameraTest, MissingTargetWarnsOnceAndLeavesTheNode) {
  Log::Capture log;
  Build(60, {0, 0, 0});
  cam->GetComponent<TrainCamera>()->target = nullptr;
  Frames(5);
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_NEAR(glm::distance(Forward(), Vec3(0, 0, 1)), 0, 1e-5f);
}

}  // namespace
