/*
 * Feeds hand-built SDL events through the bridge into an Input and checks what game code would
 * read back. The tests feed events first, then call input.Sample() as a frame would, and read the
 * result after that. The fixture's two sizes make one window point two drawable pixels, with y
 * counted from the bottom. The touch test carries its fingers from step to step, so its order
 * matters.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "core/window/SdlInput.h"

namespace {

// SDL events built by hand: no video system needed.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  // SDL_Event is a union, so the coordinates must go into the member that matches the type.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override { bridge.SetSizes({100, 200}, {200, 400}); }  // a double-density screen
  void Feed(const SDL_Event& e) { bridge.Handle(e, input); }
  Input input;
  SdlInput bridge;
};

TEST_F(SdlInputTest, MouseBecomesBottomLeftDrawablePixels) {
  Feed(Mouse(SDL_MOUSEMOTION, 10, 20));
  input.Sample();
  // x is 10 * 2 = 20; y is scaled and then flipped, 400 - 20 * 2 = 360.
  EXPECT_EQ(input.PointerPosition(), Vec2(20, 360));
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 50, 0));
  input.Sample();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.PointerPosition(), Vec2(100, 400));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Feed(wheel);
  input.Sample();
  // Two notches at 0.1 each, negated because the event says its direction is flipped.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), -0.2f);
}

TEST_F(SdlInputTest, MouseEventsMadeFromTouchesAreDropped) {
  Feed(Mouse(SDL_MOUSEMOTION, 10, 20, SDL_TOUCH_MOUSEID));
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID));
  input.Sample();
  EXPECT_EQ(input.PointerPosition(), Vec2(0));
  EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(SdlInputTest, FingersBecomeTouchesWithPhasesAndSmallIds) {
  Feed(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f));
  input.Sample();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  // Finger coordinates are fractions of the window: 0.25 * 200 = 50 and 400 - 0.25 * 400 = 300.
  EXPECT_EQ(input.GetTouch(0).position, Vec2(50, 300));
  EXPECT_TRUE(input.GetMouseButton(0));  // the first touch drives the pointer
  EXPECT_EQ(input.PointerPosition(), Vec2(50, 300));

  Feed(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Feed(Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f));
  input.Sample();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(0).deltaPosition, Vec2(50, 0));
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);

  Feed(Finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
  Feed(Finger(SDL_FINGERMOTION, 777, 0.1f, 0.1f));  // never went down: ignored
  input.Sample();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_FALSE(input.GetMouseButton(0));
  // The ended touch was listed for one sample so its phase could be read; this one drops it.
  input.Sample();
  ASSERT_EQ(input.TouchCount(), 1);

  // The freed id is handed out again; focus loss cancels what is down.
  Feed(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  input.Sample();
  // Finger 42 still holds id 1, so the new finger has id 0 at index 1: an index is not an id.
  EXPECT_EQ(input.GetTouch(1).fingerId, 0);
  bridge.CancelTouches(input);
  input.Sample();
  for (auto& t : input.Touches()) EXPECT_EQ(t.phase, TouchPhase::Canceled);
}

}  // namespace
