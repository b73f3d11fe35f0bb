// What a page or platform reports as the screen's safe insets, cleaned up.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/input/Input.h"

namespace {

TEST(SafeInsets, NonsenseReadsAsZeroAndNeverTakesMoreThanHalf) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    ScreenInsets given, expected;
  };
  // On a 1000 x 2000 screen.
  const Case cases[] = {
      {{0, 0, 141, 102}, {0, 0, 141, 102}},        // a notch and a home bar
      {{-5, nan, inf, 10}, {0, 0, 0, 10}},         // not numbers, or below zero
      {{400, 400, 0, 0}, {250, 250, 0, 0}},        // the sides would leave 200 of 1000
      {{900, 100, 3000, 1000}, {450, 50, 750, 250}},  // scaled down together, in proportion
  };
  for (const Case& c : cases) {
    Input in;
    in.SetScreenSize({1000, 2000});
    in.SetSafeInsets(c.given);
    const ScreenInsets got = in.SafeInsets();
    EXPECT_FLOAT_EQ(got.left, c.expected.left);
    EXPECT_FLOAT_EQ(got.right, c.expected.right);
    EXPECT_FLOAT_EQ(got.top, c.expected.top);
    EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom);
  }
}

}  // namespace
