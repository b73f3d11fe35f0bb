// The tools scene played with a scripted mouse that stands in for a
// finger: each tool reached through its tab and tried once.

#include <gtest/gtest.h>

#include "arena/Brick.h"
#include "core/physics/RigidBody.h"
#include "core/render/MeshFilter.h"
#include "core/ui/UIRect.h"
#include "core/render/Camera.h"
#include "fighters/Character.h"
#include "presentation/BilboardCanvas.h"
#include "sketching/DrawingPhysics.h"
#include "sketching/PathDrawer.h"
#include "support/TestEngine.h"

namespace {

class ToolsSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    input().SetScreenSize({720, 1280});
    const int index = Scene::IndexOf("tools");
    ASSERT_GE(index, 0);
    scene().LoadNow(index);
    Frames(2);
  }

  Vec2 CenterOf(const std::string& name) {
    SceneNode* n = scene().Find(name);
    EXPECT_NE(n, nullptr) << name;
    return n ? n->GetComponent<UIRect>()->Screen().Center() : Vec2(0);
  }
  void Click(const std::string& name) {
    input().FeedPointerMove(CenterOf(name));
    input().FeedButton(0, true);
    Frames(1);
    input().FeedButton(0, false);
    Frames(1);
  }
  void Drag(Vec2 from, Vec2 to, int steps = 20) {
    input().FeedPointerMove(from);
    input().FeedButton(0, true);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      input().FeedPointerMove(from + (to - from) * (float(i) / float(steps)));
      Frames(1);
    }
    input().FeedButton(0, false);
    Frames(1);
  }
};

TEST_F(ToolsSceneTest, EachToolWorksFromItsTab) {
  // Path: a drag across the panel records a rightward path.
  PathDrawer* path = scene().FindFirst<PathDrawer>();
  ASSERT_NE(path, nullptr);
  EXPECT_GE(path->positions.size(), 10u);  // a made-up path shows at first
  const Vec2 c = CenterOf("PathPanel");
  Drag(c - Vec2(250, 0), c + Vec2(250, 60));
  EXPECT_GT(path->positions.size(), 5u);
  EXPECT_EQ(path->positions.front(), Vec3(c - Vec2(250, 0), 0));
  Click("RANDOM");
  EXPECT_GE(path->positions.size(), 10u);

  // Lines: a stroke in the middle of the screen becomes a falling body.
  Click("LINES");
  Drag({200, 640}, {500, 700});
  SceneNode* lines = scene().Find(DrawingPhysics::kContainerName);
  ASSERT_NE(lines, nullptr);
  size_t bodies = 0;
  for (SceneNode* l : lines->Children()) bodies += l->GetComponent<RigidBody>() != nullptr;
  EXPECT_EQ(bodies, 1u);  // the taps on the tabs drew nothing

  // Bricks: the walker is shoved by the arm, which loses bricks.
  Click("BRICKS");
  SceneNode* arm = scene().Find("BrickArm");
  ASSERT_NE(arm, nullptr);
  const size_t before = arm->ChildCount();
  ASSERT_GE(before, 6u);
  Click("HIT");
  SimulateFor(1.5);
  EXPECT_LT(arm->ChildCount(), before);
  Character* walker = nullptr;
  for (Character* ch : scene().FindAll<Character>())
    if (ch->lastHitter) walker = ch;
  EXPECT_NE(walker, nullptr);

  // Cut: two capped pieces replace the subject.
  Click("CUT");
  Click("CUT");  // the tab, then the action with the same name
  ASSERT_NE(scene().Find("Upper piece"), nullptr);
  ASSERT_NE(scene().Find("Lower piece"), nullptr);
  EXPECT_FALSE(scene().Find("Subject"));
  EXPECT_GT(scene().Find("Upper piece")->GetComponent<MeshFilter>()->mesh->positions.size(), 0u);
}

// A world-space label reads the right way round when its face (+z) points
// at the camera; one that kept the fighter's own facing read mirrored.
TEST_F(ToolsSceneTest, FighterNameTagsFaceTheCamera) {
  Click("BRICKS");
  Frames(2);
  Camera* cam = Camera::Main(scene());
  ASSERT_NE(cam, nullptr);
  const auto tags = scene().FindAll<BilboardCanvas>();
  ASSERT_EQ(tags.size(), 2u);
  for (BilboardCanvas* tag : tags) {
    const Vec3 toCamera = glm::normalize(cam->Node().Position() - tag->Node().Position());
    EXPECT_GT(glm::dot(tag->Node().Forward(), toCamera), 0.999f) << tag->Node().Parent()->Name();
  }
}

}  // namespace
