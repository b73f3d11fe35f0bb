#include <gtest/gtest.h>

#include "core/engine/Engine.h"
#include "core/ui/UIButton.h"
#include "core/ui/UIImage.h"
#include "core/ui/UILayer.h"
#include "core/ui/UIRect.h"
#include "core/ui/UIText.h"
#include "support/TestEngine.h"

namespace {

class UITest : public EngineTest {
 protected:
  // A button of 200 x 100 centred on `pos`, counting its clicks.
  UIButton& MakeButton(Vec2 pos, SceneNode* parent = nullptr, int* clicks = nullptr) {
    SceneNode& n = scene().CreateNode("Button", parent);
    n.SetLocalPosition(Vec3(pos, 0));
    n.AddComponent<UIRect>().size = {200, 100};
    n.AddComponent<UIImage>();
    auto& b = n.AddComponent<UIButton>();
    int* c = clicks ? clicks : &this->clicks;
    b.onClick = [c] { ++*c; };
    return b;
  }
  void Press(Vec2 p) {
    input().FeedPointerMove(p);
    input().FeedButton(0, true);
    Frames(1);
  }
  void Release(Vec2 p) {
    input().FeedPointerMove(p);
    input().FeedButton(0, false);
    Frames(1);
  }
  void Click(Vec2 p) {
    Press(p);
    Release(p);
  }
  int clicks = 0;
};

TEST_F(UITest, ClickRunsTheActionOnRelease) {
  UIButton& b = MakeButton({300, 300});
  Press({350, 320});
  EXPECT_TRUE(b.Pressed());
  EXPECT_EQ(clicks, 0);
  Release({350, 320});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b.Pressed());
  // Down and up inside one frame is still a click.
  input().FeedPointerMove({300, 300});
  input().FeedButton(0, true);
  input().FeedButton(0, false);
  Frames(1);
  EXPECT_EQ(clicks, 2);
}

TEST_F(UITest, PressAndReleaseMustBothBeOnTheButton) {
  MakeButton({300, 300});
  Press({300, 300});
  Release({600, 600});  // dragged off
  Press({600, 600});
  Release({300, 300});  // dragged on
  EXPECT_EQ(clicks, 0);
  Press({300, 300});
  input().FeedPointerMove({700, 700});
  Frames(2);
  Release({300, 300});  // left and came back while held
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, TopmostCatcherWinsAndChildrenReachTheirButton) {
  int under = 0;
  MakeButton({300, 300}, nullptr, &under);
  UIButton& top = MakeButton({350, 300});  // later in the hierarchy: on top
  Click({340, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(under, 0);
  Click({220, 300});  // only the lower one there
  EXPECT_EQ(under, 1);

  // A cover image over both swallows the pointer unless it lets it pass.
  SceneNode& cover = scene().CreateNode("Cover");
  cover.SetLocalPosition({300, 300, 0});
  cover.AddComponent<UIRect>().size = {1000, 1000};
  UIImage& coverImage = cover.AddComponent<UIImage>();
  Click({340, 300});
  EXPECT_EQ(clicks, 1);
  coverImage.raycastTarget = false;
  Click({340, 300});
  EXPECT_EQ(clicks, 2);
  scene().DestroyImmediate(&cover);

  // An icon inside the top button hands its press to the button.
  SceneNode& icon = scene().CreateNode("Icon", &top.Node());
  icon.AddComponent<UIRect>().size = {40, 40};
  icon.AddComponent<UIImage>();
  Click({350, 300});
  EXPECT_EQ(clicks, 3);
  // A label does not catch the pointer by default.
  icon.AddComponent<UIText>().text = "x";
  icon.GetComponent<UIImage>()->raycastTarget = false;
  Click({350, 300});
  EXPECT_EQ(clicks, 4);
}

TEST_F(UITest, SwitchedOffOrNotInteractableButtonsIgnoreClicks) {
  SceneNode& panel = scene().CreateNode("Panel");
  UIButton& b = MakeButton({300, 300}, &panel);
  panel.SetActive(false);
  Click({300, 300});
  EXPECT_EQ(clicks, 0);
  panel.SetActive(true);
  Click({300, 300});
  EXPECT_EQ(clicks, 1);
  b.interactable = false;
  Click({300, 300});
  EXPECT_EQ(clicks, 1);
  b.interactable = true;
  // Switched off while held: the release does nothing, and no press sticks.
  Press({300, 300});
  panel.SetActive(false);
  Release({300, 300});
  panel.SetActive(true);
  EXPECT_FALSE(b.Pressed());
  Frames(1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, ActionMayDestroyItsButton) {
  UIButton& b = MakeButton({300, 300});
  SceneNode* node = &b.Node();
  b.onClick = [this, node] {
    ++clicks;
    scene().Destroy(node);
  };
  Click({300, 300});
  Click({300, 300});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, TouchDrivesThePointerAndClicks) {
  MakeButton({300, 300});
  input().FeedTouch(5, TouchPhase::Began, {310, 290});
  Frames(1);
  EXPECT_EQ(input().PointerPosition(), Vec2(310, 290));
  EXPECT_TRUE(input().GetMouseButton(0));
  input().FeedTouch(5, TouchPhase::Moved, {320, 300});
  Frames(1);
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).deltaPosition, Vec2(10, 10));
  input().FeedTouch(5, TouchPhase::Ended, {320, 300});
  Frames(1);
  EXPECT_EQ(clicks, 1);
  // With emulation off a finger never presses the pointer.
  input().touchDrivesPointer = false;
  input().FeedTouch(6, TouchPhase::Began, {300, 300});
  Frames(1);
  input().FeedTouch(6, TouchPhase::Ended, {300, 300});
  Frames(1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, HitAreaFollowsCanvasScaleTurnAndShape) {
  input().SetScreenSize({540, 960});  // half the reference size
  SceneNode& root = scene().CreateNode("Canvas");
  root.AddComponent<UICanvas>();
  MakeButton({540, 960}, &root);  // the centre of the reference screen
  Frames(1);
  Click({270 + 45, 480});  // 90 reference units right: inside
  Click({270 + 60, 480});  // 120: outside
  EXPECT_EQ(clicks, 1);

  // A bar turned by 90 degrees: tall, not wide.
  SceneNode& bar = scene().CreateNode("Bar");
  bar.SetLocalPosition({100, 100, 0});
  bar.SetLocalEulerAngles({0, 0, 90});
  bar.AddComponent<UIRect>().size = {200, 20};
  UIImage& img = bar.AddComponent<UIImage>();
  UILayer::Element e{&bar, &img, nullptr, nullptr};
  EXPECT_TRUE(UILayer::Hits(e, {100, 180}));
  EXPECT_FALSE(UILayer::Hits(e, {180, 100}));
  // A circle does not catch its bounding box's corners.
  bar.SetLocalEulerAngles({0, 0, 0});
  bar.GetComponent<UIRect>()->size = {100, 100};
  img.shape = UIImage::Shape::Circle;
  EXPECT_TRUE(UILayer::Hits(e, {140, 100}));
  EXPECT_FALSE(UILayer::Hits(e, {145, 145}));
  img.shape = UIImage::Shape::RoundedRect;
  img.cornerRadius = 10;
  EXPECT_TRUE(UILayer::Hits(e, {145, 145}));
}

}  // namespace
