// A long, slow finger stroke on the arena level's sketch panel while the
// fight goes on around it.

#include <gtest/gtest.h>

#include "core/input/Input.h"
#include "core/physics/RigidBody.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "match/UiManager.h"
#include "sketching/UIDrawer.h"
#include "scenes/SceneKit.h"
#include "support/TestEngine.h"

namespace {

// The touch is fed before each frame runs, so every frame of the stroke sees one new finger
// position.
class ArenaStrokeTest : public EngineTest {};

TEST_F(ArenaStrokeTest, SlowStrokeWhileAFighterFallsIsAnnounced) {
  scene().LoadNow(0);
  Frames(1);
  std::vector<size_t> sketches;
  Subscription sub = UIDrawer::onDrawFinish.In(scene()).Subscribe([&](std::vector<Vec2> s) { sketches.push_back(s.size()); });
  scene().Find("PlayButton")->GetComponent<UIButton>()->onClick();
  SimulateFor(0.6);
  UIDrawer* panel = UIDrawer::uiDrawer.In(scene()).Get();
  ASSERT_TRUE(panel && panel->IsActiveAndEnabled());
  ScreenRect r = panel->GetComponent<UIRect>()->Screen();

  const int kFinger = 3;
  // The stroke runs in a straight line from 10% to 90% of the panel's width and from 50% to 30% of
  // its height, so it stays inside the panel throughout.
  const Vec2 from = r.min + r.Size() * Vec2(0.1f, 0.5f), to = r.min + r.Size() * Vec2(0.9f, 0.3f);
  input().FeedTouch(kFinger, TouchPhase::Began, from);
  const int frames = 8 * 60;
  bool pushed = false;
  for (int i = 1; i <= frames; ++i) {
    float t = float(i) / float(frames);
    input().FeedTouch(kFinger, TouchPhase::Moved, from + (to - from) * t);
    // With 480 frames in all, the throw comes at frame 120: a quarter of the line is drawn before
    // it, and 360 frames are left for the fall to disturb the stroke.
    if (i == frames / 4) {
      // A computer fighter is thrown down into the kill zone.
      AiCharacter* ai = scene().FindFirst<AiCharacter>();
      ASSERT_NE(ai, nullptr);
      ai->Node().SetPosition({0, -26, 0});
      ai->GetComponent<RigidBody>()->SetVelocity({0, -20, 0});
      pushed = true;
    }
    Frames(1);
    // Checked on every frame, so a stroke that is broken off fails at the frame where it happens
    // and not only in the count at the end.
    ASSERT_TRUE(panel->drawing()) << "frame " << i;
  }
  ASSERT_TRUE(pushed);
  EXPECT_EQ(scene().FindAll<AiCharacter>().size(), 4u) << "the thrown fighter fell";
  input().FeedTouch(kFinger, TouchPhase::Ended, to);
  Frames(2);
  EXPECT_FALSE(panel->drawing());
  ASSERT_EQ(sketches.size(), 1u);
  EXPECT_EQ(sketches[0], size_t(SceneKit::kArenaStrokePoints)) << "the whole budget, none of it lost to the fall";
}

}  // namespace
