// Lines drawn into the world with a finger: their strip and collider boxes
// while drawn, and the body each becomes when the finger lifts.

#include "sketching/DrawingPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/input/Input.h"
#include "core/physics/BoxCollider.h"
#include "core/physics/PhysicsWorld.h"
#include "core/physics/RigidBody.h"
#include "core/render/Camera.h"
#include "core/render/LineRenderer.h"
#include "core/scene/Scene.h"
#include "support/TestEngine.h"

namespace {

// The camera looks along +z from 20 units in front of the drawing plane:
// a line is 20/60 wide, its boxes 20/120 thick, and a segment needs 0.25
// world units of travel (about 7.8 pixels on the 1280 x 720 screen).
class DrawingPhysicsTest : public EngineTest {
 protected:
  // The tool's fields are filled in before the one frame at the end, so its start hook, which
  // makes the container, runs with both prefabs, the material and destroyTime in place.
  void SetUp() override {
    EngineTest::SetUp();
    input().SetScreenSize({1280, 720});
    SceneNode& camNode = scene().CreateNode("Main Camera");
    camNode.SetTag("MainCamera");
    camNode.SetPosition({0, 0, -20});
    cam = &camNode.AddComponent<Camera>();

    SceneNode& line = scene().CreateTemplate("Line");
    line.AddComponent<LineRenderer>().points = {Vec3(0)};
    SceneNode& box = scene().CreateTemplate("Box");
    box.AddComponent<BoxCollider>();

    SceneNode& host = scene().CreateNode("Drawing");
    tool = &host.AddComponent<DrawingPhysics>();
    tool->linePrefab = &line;
    tool->colliderPrefab = &box;
    tool->lineMaterial = MakeMaterial(Rgba(0.9f, 0.2f, 0.2f, 1), "ink");
    // The tap test brackets this value with waits of 1.5 and 2.1 seconds, so change them together.
    tool->destroyTime = 2;
    Frames(1);
  }

  // Feeds one event for finger 0 and runs one frame, so each phase gets a frame of its own and the
  // tool has reacted when the call returns.
  void Touch(TouchPhase phase, Vec2 p) {
    input().FeedTouch(0, phase, p);
    Frames(1);
  }
  // The depth of 20 is the camera's distance from the z = 0 plane in SetUp; move one and the other
  // must follow.
  Vec3 World(Vec2 p) const { return cam->ScreenToWorldPoint(Vec3(p, 20)); }

  SceneNode* Container() { return scene().Find(DrawingPhysics::kContainerName); }
  // The newest line is taken to be the last child. Gives null when the container is gone or has no
  // children, which also keeps the index from becoming 0 - 1.
  SceneNode* LastLine() {
    SceneNode* c = Container();
    return c && c->ChildCount() ? c->Child(c->ChildCount() - 1) : nullptr;
  }

  Camera* cam = nullptr;
  DrawingPhysics* tool = nullptr;
};

TEST_F(DrawingPhysicsTest, ATapStillBecomesABodyThatIsDestroyedLater) {
  ASSERT_NE(Container(), nullptr);  // made at start
  Touch(TouchPhase::Began, {640, 360});
  EXPECT_TRUE(tool->isDrawing);
  Touch(TouchPhase::Ended, {640, 360});
  EXPECT_FALSE(tool->isDrawing);

  SceneNode* line = LastLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Name(), "newline");
  RigidBody* body = line->GetComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  // These three flags leave free just what a flat drawing needs: travel in x and y, and turning
  // about z.
  EXPECT_EQ(body->GetConstraints(), uint32_t(FreezePositionZ | FreezeRotationX | FreezeRotationY));
  EXPECT_FALSE(body->IsKinematic());
  // One point makes no segment, so a tap has a body but no boxes.
  EXPECT_TRUE(line->GetComponentsInChildren<BoxCollider>().empty());
  LineRenderer* strip = line->GetComponentInChildren<LineRenderer>();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->PositionCount(), 1u);

  SimulateFor(1.5);
  EXPECT_EQ(Container()->ChildCount(), 1u);
  SimulateFor(0.6);
  EXPECT_EQ(Container()->ChildCount(), 0u);
}

TEST_F(DrawingPhysicsTest, SegmentsNeedEnoughTravelAndGetTheirBoxes) {
  Touch(TouchPhase::Began, {640, 360});
  SceneNode* line = LastLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Position(), tool->Node().Position());

  Touch(TouchPhase::Moved, {647, 360});  // 0.22 units: too short
  EXPECT_TRUE(line->GetComponentsInChildren<BoxCollider>().empty());

  // A long move in one frame: one segment, to the finger.
  const Vec3 a = World({640, 360}), b = World({740, 420});
  // About 117 pixels, or 3.7 units: some fifteen times the minimum travel, yet it must give one
  // box and not a chain of them.
  Touch(TouchPhase::Moved, {740, 420});
  auto boxes = line->GetComponentsInChildren<BoxCollider>();
  ASSERT_EQ(boxes.size(), 1u);
  const float d = glm::distance(a, b);
  EXPECT_NEAR(boxes[0]->Size().x, 20.0f / 120, 1e-5f);
  EXPECT_NEAR(boxes[0]->Size().y, 20.0f / 120, 1e-5f);
  // The box is stretched along its own z axis, which is why the node's forward direction must
  // match the segment's.
  EXPECT_NEAR(boxes[0]->Size().z, d, 1e-4f);
  SceneNode& boxNode = boxes[0]->Node();
  EXPECT_LT(glm::distance(boxNode.Position(), (a + b) * 0.5f), 1e-4f);
  EXPECT_LT(glm::distance(boxNode.Forward(), glm::normalize(b - a)), 1e-4f);

  Touch(TouchPhase::Moved, {760, 420});
  // This point lies far beyond the minimum travel, so a tool that also sampled the lifting finger
  // would show a third box.
  Touch(TouchPhase::Ended, {900, 300});  // the end adds no segment
  EXPECT_EQ(line->GetComponentsInChildren<BoxCollider>().size(), 2u);
  LineRenderer* strip = line->GetComponentInChildren<LineRenderer>();
  ASSERT_NE(strip, nullptr);
  // The starting point plus one for each of the two moves.
  ASSERT_EQ(strip->PositionCount(), 3u);
  // Strip points are local to the strip's node, so they are taken to world space before comparing.
  EXPECT_LT(glm::distance(strip->Node().TransformPoint(strip->points[0]), a), 1e-4f);
  EXPECT_LT(glm::distance(strip->Node().TransformPoint(strip->points[1]), b), 1e-4f);
  EXPECT_NEAR(strip->startWidth, 20.0f / 60, 1e-6f);
  EXPECT_NEAR(strip->endWidth, 20.0f / 60, 1e-6f);
  EXPECT_EQ(strip->material, tool->lineMaterial);
  // Being a child of the line, the strip follows the body once it falls.
  EXPECT_EQ(strip->Node().Parent(), line);

  // It falls, staying in its plane and turning about z only.
  const Vec3 start = line->Position();
  SimulateFor(0.5);
  EXPECT_LT(line->Position().y, start.y - 0.5f);
  EXPECT_NEAR(line->Position().z, start.z, 1e-4f);
  // Only a rotation about z leaves the z axis where it was.
  EXPECT_LT(glm::length(Vec3(line->Rotation() * Vec3(0, 0, 1)) - Vec3(0, 0, 1)), 1e-4f);
}

TEST_F(DrawingPhysicsTest, StableLinesStayUntilCleared) {
  // SetStable is a toggle: the second call further down switches back to falling lines.
  tool->SetStable();
  EXPECT_TRUE(tool->drawStable);
  for (int i = 0; i < 2; ++i) {
    Touch(TouchPhase::Began, {300, 300});
    Touch(TouchPhase::Moved, {400, 300});
    Touch(TouchPhase::Ended, {400, 300});
  }
  SceneNode* line = LastLine();
  ASSERT_NE(line, nullptr);
  // A kinematic body is not moved by gravity, so the line hangs where it was drawn.
  ASSERT_TRUE(line->GetComponent<RigidBody>()->IsKinematic());
  const Vec3 start = line->Position();
  SimulateFor(0.5);
  EXPECT_LT(glm::distance(line->Position(), start), 1e-5f);
  EXPECT_EQ(Container()->ChildCount(), 2u);

  tool->ClearLines();
  Frames(1);
  EXPECT_EQ(Container(), nullptr);

  tool->SetStable();
  EXPECT_FALSE(tool->drawStable);
  Touch(TouchPhase::Began, {300, 300});
  // Clearing removed the container as well, so the next stroke has to make a new one.
  ASSERT_NE(Container(), nullptr);
  EXPECT_EQ(Container()->ChildCount(), 1u);
}

TEST_F(DrawingPhysicsTest, ClearingWhileDrawingLeavesNothingBehind) {
  Touch(TouchPhase::Began, {300, 300});
  Touch(TouchPhase::Moved, {400, 300});
  tool->ClearLines();
  // The finger is still down after the clear; its remaining events must neither revive the stroke
  // nor bring back the container.
  Touch(TouchPhase::Moved, {500, 300});
  Touch(TouchPhase::Ended, {500, 300});
  Frames(1);
  EXPECT_EQ(Container(), nullptr);
  EXPECT_EQ(scene().Find("Line"), nullptr);  // no stray strip
  // The template from SetUp carries a LineRenderer too, so an empty result relies on FindAll
  // leaving templates out.
  EXPECT_TRUE(scene().FindAll<LineRenderer>().empty());
}

TEST_F(DrawingPhysicsTest, AMouseAloneDrawsNothing) {
  input().FeedPointerMove({300, 300});
  input().FeedButton(0, true);
  Frames(1);
  input().FeedPointerMove({500, 300});
  Frames(1);
  EXPECT_FALSE(tool->isDrawing);
  EXPECT_EQ(Container()->ChildCount(), 0u);

  // With the mouse standing in for a finger it draws.
  input().FeedButton(0, false);
  Frames(1);
  // The button was let go for a frame before this, so the press that follows is a new one and can
  // begin a touch.
  input().mouseDrivesTouch = true;
  input().FeedButton(0, true);
  Frames(1);
  EXPECT_TRUE(tool->isDrawing);
}

}  // namespace
