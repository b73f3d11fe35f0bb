// A camera whose axis is moved off the screen's middle: what it draws and
// where its screen points land agree.

#include <gtest/gtest.h>

#include "core/render/Camera.h"
#include "core/scene/Scene.h"
#include "support/TestEngine.h"

namespace {

class CameraTest : public EngineTest {};

TEST_F(CameraTest, ShiftedAxisMovesTheViewAndKeepsScreenPointsInStep) {
  input().SetScreenSize({720, 1280});
  SceneNode& n = scene().CreateNode("Cam");
  n.SetPosition({1, 8, -12});
  n.SetEulerAngles({35, 10, 0});
  Camera& cam = n.AddComponent<Camera>();
  const Vec3 ahead = n.Position() + n.Forward() * 20.0f;
  EXPECT_NEAR(cam.WorldToScreenPoint(ahead).y, 640, 1e-2);

  cam.viewCenter = Vec2(0.5f, 0.7f);
  // What lies on the axis is drawn at the new centre...
  const Vec3 onAxis = cam.WorldToScreenPoint(ahead);
  EXPECT_NEAR(onAxis.x, 360, 1e-2);
  EXPECT_NEAR(onAxis.y, 1280 * 0.7f, 1e-2);
  for (Vec3 p : {ahead, Vec3(4, 0, 3), Vec3(-6, 1, 9)}) {
    // ...the renderer's matrices put every point where the screen queries do...
    const glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(p, 1);
    const Vec2 drawn = (Vec2(clip) / clip.w + 1.0f) * 0.5f * Vec2(720, 1280);
    const Vec3 screen = cam.WorldToScreenPoint(p);
    EXPECT_NEAR(drawn.x, screen.x, 0.05f);
    EXPECT_NEAR(drawn.y, screen.y, 0.05f);
    // ...and a screen point leads back to the world point.
    const Vec3 back = cam.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::length(back - p), 0, 1e-3f);
  }
  // Values outside the screen are held to its edges; not numbers count as the middle.
  cam.viewCenter = Vec2(0.5f, std::nanf(""));
  EXPECT_NEAR(cam.WorldToScreenPoint(ahead).y, 640, 1e-2);
}

}  // namespace
