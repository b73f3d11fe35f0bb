// The sketch scene played with a scripted mouse: each stroke on its panel
// becomes an arm mesh in front of the camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/render/Camera.h"
#include "core/render/MeshFilter.h"
#include "core/ui/UIRect.h"
#include "sketching/UIDrawer.h"
#include "support/TestEngine.h"

namespace {

class SketchSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    // No library: the arm on screen can only come from a stroke.
    config.platform.assetsDir = MakeTempDir("sketch-assets");
    assetsDir = config.platform.assetsDir;
    EngineTest::SetUp();
    input().SetScreenSize({720, 1280});
    int index = Scene::IndexOf("sketch");
    ASSERT_GE(index, 0);
    scene().LoadNow(index);
    Frames(2);
    panel = scene().Find("SketchPanel");
    arm = scene().Find("Arm");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(arm, nullptr);
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(assetsDir, ec);
  }

  // Drags across the panel from its left edge to its right along an arch,
  // a few pixels a frame, then lets go and gives the builder its frames.
  void Stroke(float height) {
    ScreenRect r = panel->GetComponent<UIRect>()->Screen();
    const int steps = 90;
    for (int i = 0; i <= steps; ++i) {
      float t = float(i) / steps;
      Vec2 p(r.min.x + 10 + t * (r.Size().x - 20), r.Center().y + height * std::sin(t * math::kPi));
      input().FeedPointerMove(p);
      if (i == 0) input().FeedButton(0, true);
      Frames(1);
    }
    input().FeedButton(0, false);
    Frames(4);
  }
  SceneNode* ArmMesh() const {
    std::vector<SceneNode*> live = arm->LiveChildren();
    return live.empty() ? nullptr : live.front();
  }

  std::string assetsDir;
  SceneNode* panel = nullptr;
  SceneNode* arm = nullptr;
};

TEST_F(SketchSceneTest, EachStrokeBecomesAnArmTheCameraSees) {
  EXPECT_EQ(ArmMesh(), nullptr);
  Stroke(150);
  SceneNode* first = ArmMesh();
  ASSERT_NE(first, nullptr);
  auto firstMesh = first->GetComponent<MeshFilter>()->mesh;  // kept alive to compare
  const Mesh* mesh = firstMesh.get();
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->IsValid());
  ASSERT_GT(mesh->TriangleCount(), 0u);

  // Every vertex lands on the screen, in front of the camera, above the
  // panel, and the arm spans a good part of the screen's width.
  Camera* cam = Camera::Main(scene());
  ASSERT_NE(cam, nullptr);
  ScreenRect panelRect = panel->GetComponent<UIRect>()->Screen();
  float minX = 1e9f, maxX = -1e9f;
  for (const Vec3& v : mesh->positions) {
    Vec3 s = cam->WorldToScreenPoint(first->TransformPoint(v));
    ASSERT_GT(s.z, 0);
    EXPECT_GE(s.x, 0);
    EXPECT_LE(s.x, 720);
    EXPECT_GT(s.y, panelRect.max.y);
    EXPECT_LE(s.y, 1280);
    minX = std::min(minX, s.x);
    maxX = std::max(maxX, s.x);
  }
  EXPECT_GT(maxX - minX, 720 * 0.5f);

  // The next stroke rebuilds the arm in place of the first.
  Stroke(-150);
  SceneNode* second = ArmMesh();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetComponent<MeshFilter>()->mesh.get(), mesh);
  EXPECT_EQ(arm->LiveChildren().size(), 1u);
}

}  // namespace
