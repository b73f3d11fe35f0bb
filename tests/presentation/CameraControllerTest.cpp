/*
 * Runs a CameraController through scene loads, short frames and direct calls, then compares the
 * camera's pose, zoom and base rotation with values worked out by hand. Build comes first in each
 * test: it loads a scene from a Setup and points the fixture's node pointers at it, and Step then
 * advances one frame. Where the rig follows, the expected place is the target plus offSet, moved
 * back along the view by the zoom.
 */
#include <gtest/gtest.h>

#include "core/engine/Clock.h"
#include "presentation/CameraController.h"
#include "support/TestEngine.h"

namespace {

// Seconds per Step. Smoothing covers rate times this each step, so a rate of 10 gives 0.2 and 5
// gives 0.1.
constexpr float kStep = 0.02f;

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectSameRotation(const Quat& a, const Quat& b, float tol = 1e-4f) {
  // q and -q are the same rotation, hence the absolute value. The dot is the cosine of half the
  // angle between them, so a tolerance of 1e-4 lets through about 1.6 degrees.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, tol);
}

class CameraControllerTest : public EngineTest {
 protected:
  // The defaults put the camera about 11.2 from the centre, well inside the range of 100, with
  // smoothing off so that one step arrives.
  struct Setup {
    float maxDist = 100;
    Vec3 cameraAt{0, 5, -10};
    Vec3 cameraEuler{20, 0, 0};
    Vec3 targetAt{1, 0, 2};
    Vec3 offSet{0, 1, 0};
    float minZoom = 4, maxZoom = 12;
    float desmooth = 0;
    bool smoothPosition = false, smoothRotation = false, turnWithTarget = false;
  };

  // A rig, a target and a centre at the origin, built as a scene so the
  // creation hook sees the scene's values.
  void Build(const Setup& s) {
    scene().LoadNow([&](Scene& sc) {
      center = &sc.CreateNode("Center");
      target = &sc.CreateNode("Target");
      target->SetPosition(s.targetAt);
      cam = &sc.CreateNode("Camera");
      cam->SetPosition(s.cameraAt);
      cam->SetEulerAngles(s.cameraEuler);
      rig = &cam->AddComponent<CameraController>();
      rig->center = Ref<SceneNode>(center);
      rig->Target = Ref<SceneNode>(target);
      rig->maxDist = s.maxDist;
      rig->offSet = s.offSet;
      rig->minZoom = s.minZoom;
      rig->maxZoom = s.maxZoom;
      rig->desmoothFactor = s.desmooth;
      rig->smoothPosition = s.smoothPosition;
      rig->smoothRotation = s.smoothRotation;
      rig->turnWithTarget = s.turnWithTarget;
    });
  }
  void Step() { Frames(1, kStep); }

  // Null until Build runs, and pointed at new nodes by each further Build.
  SceneNode* center = nullptr;
  SceneNode* target = nullptr;
  SceneNode* cam = nullptr;
  CameraController* rig = nullptr;
};

TEST_F(CameraControllerTest, CreationPublishesSquaresRangeAndStartsAtClosestZoom) {
  Setup s;
  s.maxDist = 7;
  Build(s);
  EXPECT_EQ(CameraController::camera.In(scene()).Get(), rig);
  // Creation squares the field in place, so reading maxDist from a live rig gives the squared
  // range.
  EXPECT_FLOAT_EQ(rig->maxDist, 49);
  EXPECT_FLOAT_EQ(rig->CurrentZoom(), 4);
  ExpectVec(rig->CurrentBaseRotation(), Vec3(20, 0, 0), 1e-3f);
}

// The range is measured from the camera to the centre, not to the target: at (0, 0, -9.99) the
// target is about 12 away and the rig still follows. Height counts too, as (0, 6, -8.1) is about
// 10.08 from the centre.
TEST_F(CameraControllerTest, FollowsOnlyStrictlyInsideTheRange) {
  struct Case {
    float maxDist;
    Vec3 cameraAt;
    bool follows;
  };
  const Case cases[] = {
      {10, {0, 0, -10}, false},     // exactly at the range
      {10, {0, 0, -9.99f}, true},   // just inside
      {10, {0, 6, -8.1f}, false},   // outside
      {0, {0, 0, 0}, false},        // a range of 0 never follows
  };
  for (const Case& c : cases) {
    Setup s;
    s.maxDist = c.maxDist;
    s.cameraAt = c.cameraAt;
    s.cameraEuler = Vec3(0);
    Build(s);
    Step();
    Vec3 goal = s.targetAt + s.offSet - math::kForward * s.minZoom;
    if (c.follows) {
      ExpectVec(cam->Position(), goal);
    } else {
      ExpectVec(cam->Position(), c.cameraAt);
    }
  }
}

TEST_F(CameraControllerTest, PlacesBehindTheFramedPointAlongItsOwnView) {
  Setup s;
  Build(s);
  Vec3 f = cam->Forward();
  Step();
  ExpectVec(cam->Position(), s.targetAt + s.offSet - f * s.minZoom);
  ExpectSameRotation(cam->Rotation(), math::FromEuler(s.cameraEuler));
}

TEST_F(CameraControllerTest, SmoothedMoveAndTurnCloseTheirStepFraction) {
  Setup s;
  s.cameraEuler = Vec3(0);
  s.smoothPosition = s.smoothRotation = true;
  s.desmooth = 10;  // 0.2 of the way per step
  Build(s);
  rig->SetBaseRotation(Vec3(0, 90, 0));
  Vec3 start = cam->Position();
  // Uses the unturned forward although the base rotation is already at 90 degrees of yaw: a step
  // places the camera along the view it had before, and the turn shows in the position only later.
  Vec3 goal = s.targetAt + s.offSet - math::kForward * s.minZoom;
  Step();
  ExpectVec(cam->Position(), glm::mix(start, goal, 0.2f));
  ExpectSameRotation(cam->Rotation(), math::Nlerp(math::Identity(), math::FromEuler(Vec3(0, 90, 0)), 0.2f));

  // A rate that covers the step or more arrives at once.
  Build(s);
  // 80 * 0.02 = 1.6, more than the whole way, so the fraction must stop at 1 and not overshoot.
  rig->desmoothFactor = 80;
  rig->SetBaseRotation(Vec3(0, 90, 0));
  Step();
  ExpectVec(cam->Position(), goal);
  ExpectSameRotation(cam->Rotation(), math::FromEuler(Vec3(0, 90, 0)));
}

TEST_F(CameraControllerTest, DestroyedTargetStopsTheFollowAtOnce) {
  Setup s;
  Build(s);
  Step();
  Vec3 placed = cam->Position();
  scene().Destroy(target);
  // The node can still be moved after Destroy, so a rig that kept following it would be caught
  // here.
  target->SetPosition(Vec3(50, 0, 50));  // moves during its last frame
  Step();
  Step();
  ExpectVec(cam->Position(), placed);
  rig->ManualUpdate();  // with no target only the turn is taken
  ExpectVec(cam->Position(), placed);
}

TEST_F(CameraControllerTest, TurnWithTargetAddsTheTargetsYaw) {
  Setup s;
  s.turnWithTarget = true;
  Build(s);
  target->SetEulerAngles(Vec3(0, 90, 0));
  Step();
  // The base rotation's pitch of 20 stays and the target's yaw of 90 is added to it.
  ExpectSameRotation(cam->Rotation(), math::FromEuler(Vec3(20, 90, 0)), 1e-3f);
}

TEST_F(CameraControllerTest, SetZoomIsUnclampedUntilTheNextZoom) {
  Setup s;
  s.cameraEuler = Vec3(0);
  Build(s);
  rig->SetZoom(30);
  EXPECT_FLOAT_EQ(rig->CurrentZoom(), 30);
  // Places the camera without a frame, and with the zoom of 30 although maxZoom is 12.
  rig->ManualUpdate();
  ExpectVec(cam->Position(), s.targetAt + s.offSet - math::kForward * 30.0f);
  // A change of zero still clamps, bringing 30 down to 12.
  rig->Zoom(0);
  EXPECT_FLOAT_EQ(rig->CurrentZoom(), 12);
  rig->SetZoom(-3);
  input().FeedScroll(1);  // 0.1 per notch
  Frames(1);
  // One notch shifts the zoom by 0.1 * 5 = 0.5 at most, so from -3 it is still below the range and
  // clamps to 4.
  rig->ControlWithMouse(1, 5);
  EXPECT_FLOAT_EQ(rig->CurrentZoom(), 4);
}

TEST_F(CameraControllerTest, MouseControlPitchesInvertedAndYaws) {
  Setup s;
  s.cameraEuler = Vec3(0);
  Build(s);
  // Gives the next move a starting point, so that the frame after it sees a motion of exactly (10,
  // 30).
  input().FeedPointerMove(Vec2(100, 100));
  Frames(1);
  input().FeedPointerMove(Vec2(110, 130));  // axes: 1 and 3
  Frames(1);
  rig->ControlWithMouse(2, 1);
  // Vertical 3 * 2 is negated into pitch, horizontal 1 * 2 goes to yaw. The camera has turned as
  // well, with no frame in between.
  ExpectVec(rig->CurrentBaseRotation(), Vec3(-6, 2, 0), 1e-3f);
  ExpectSameRotation(cam->Rotation(), math::FromEuler(Vec3(-6, 2, 0)));
}

TEST_F(CameraControllerTest, TouchControlTurnsPerFingerAndPinchesHorizontally) {
  Setup s;
  s.cameraEuler = Vec3(0);
  s.maxZoom = 100;
  Build(s);
  input().FeedTouch(0, TouchPhase::Began, Vec2(100, 100));
  input().FeedTouch(1, TouchPhase::Began, Vec2(300, 100));
  Frames(1);
  input().FeedTouch(0, TouchPhase::Moved, Vec2(110, 103));  // (10, 3)
  input().FeedTouch(1, TouchPhase::Moved, Vec2(290, 105));  // (-10, 5)
  Frames(1, 0.05f);
  rig->ControlWithTouch(0.5f, 2);
  // Horizontal finger motion feeds pitch, vertical feeds yaw.
  ExpectVec(rig->CurrentBaseRotation(), Vec3(0, 4, 0), 1e-3f);
  // frame time * (dx0 - dx1) * zoomSensivity = 0.05 * 20 * 2.
  EXPECT_NEAR(rig->CurrentZoom(), 4 + 2, 1e-4f);
}

TEST_F(CameraControllerTest, TransitionRetargetsTheRigAndGlides) {
  Setup s;
  s.cameraEuler = Vec3(0);
  Build(s);
  SceneNode& other = scene().CreateNode("Other");
  other.SetPosition(Vec3(10, 0, 0));
  CameraController::Transition t;
  t.offset = Vec3(0, 2, 0);
  t.BaseRotation = Vec3(30, 0, 0);
  t.deSmoothFactor = 5;
  t.carrier = Ref<SceneNode>(&other);
  t.zoom = 8;
  // This flag and the next start opposite to what the transition must leave, so the checks below
  // show that it sets them.
  rig->turnWithTarget = true;
  rig->AutoTakePosition = false;
  t.MakeTransition();
  EXPECT_TRUE(rig->smoothPosition && rig->smoothRotation && rig->AutoTakePosition);
  EXPECT_FALSE(rig->turnWithTarget);
  EXPECT_EQ(rig->Target.Get(), &other);
  EXPECT_FLOAT_EQ(rig->CurrentZoom(), 8);
  EXPECT_FLOAT_EQ(rig->desmoothFactor, 5);
  ExpectVec(rig->CurrentBaseRotation(), Vec3(30, 0, 0));
  EXPECT_FLOAT_EQ(rig->maxDist, 10000);  // range untouched
  Vec3 before = cam->Position();
  Step();
  // 5 * 0.02 = 0.1 of the way to the carrier plus the new offset, still along the view from before
  // the turn.
  ExpectVec(cam->Position(), glm::mix(before, Vec3(10, 2, 0) - math::kForward * 8.0f, 0.1f));

  // With no rig in the scene the record changes nothing.
  scene().DestroyImmediate(cam);
  EXPECT_FALSE(CameraController::camera.In(scene()));
  // Passes by returning without a rig to act on.
  t.MakeTransition();
}

}  // namespace
