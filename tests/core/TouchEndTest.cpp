// A finger's end stays its end: a move that arrives after the lift in the
// same frame must not bring the finger (and the pointer press it drives)
// back for good.

#include <gtest/gtest.h>

#include "core/input/Input.h"

namespace {

TEST(TouchEnd, LateEventsAfterALiftDoNotRevive) {
  struct Case {
    const char* name;
    TouchPhase late;
  };
  const Case cases[] = {{"move", TouchPhase::Moved}, {"stationary", TouchPhase::Stationary}};
  for (const Case& c : cases) {
    Input in;
    in.FeedTouch(0, TouchPhase::Began, {10, 10});
    in.Sample();
    ASSERT_TRUE(in.GetMouseButton(0)) << c.name;
    in.FeedTouch(0, TouchPhase::Ended, {20, 10});
    in.FeedTouch(0, c.late, {21, 10});
    in.Sample();
    EXPECT_FALSE(in.GetMouseButton(0)) << c.name;
    EXPECT_TRUE(in.GetMouseButtonUp(0)) << c.name;
    ASSERT_EQ(in.TouchCount(), 1) << c.name;
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended) << c.name;
    in.Sample();
    EXPECT_EQ(in.TouchCount(), 0) << c.name;
    EXPECT_FALSE(in.GetMouseButton(0)) << c.name;
  }
}

TEST(TouchEnd, ALiftAndANewTouchInOneFrameKeepThePress) {
  Input in;
  in.FeedTouch(0, TouchPhase::Began, {10, 10});
  in.Sample();
  in.FeedTouch(0, TouchPhase::Ended, {20, 10});
  in.FeedTouch(0, TouchPhase::Began, {50, 50});
  in.FeedTouch(0, TouchPhase::Moved, {55, 50});
  in.Sample();
  EXPECT_TRUE(in.GetMouseButton(0));
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.PointerPosition(), Vec2(55, 50));
}

}  // namespace
