#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/FloatText.h"
#include "core/platform/Random.h"

TEST(FloatText, ShortestTextReadsBackToTheSameBits) {
  EXPECT_EQ(ShortestFloat(0.1f), "0.1");
  EXPECT_EQ(ShortestFloat(3.0f), "3");
  EXPECT_EQ(ShortestFloat(-0.0f), "-0");
  EXPECT_EQ(ShortestFloat(1.0e-8f), "1e-08");
  EXPECT_EQ(ShortestFloat(100.0f), "100");
  EXPECT_EQ(ShortestFloat(1.0e20f), "1e+20");
  Random r(3);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = uint32_t(r.NextU64());
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) continue;
    float back = 0;
    ASSERT_TRUE(ParseFloat(ShortestFloat(f), back)) << ShortestFloat(f);
    uint32_t backBits;
    std::memcpy(&backBits, &back, 4);
    ASSERT_EQ(bits, backBits) << ShortestFloat(f);
  }
}

TEST(FloatText, ParsingRefusesLeftoversAndEmptyText) {
  float f;
  for (const char* bad : {"", " 1", "1 ", "1x", "--1", "1e", "1e99"}) EXPECT_FALSE(ParseFloat(bad, f)) << bad;
  ASSERT_TRUE(ParseFloat("-2.5e-3", f));
  EXPECT_FLOAT_EQ(f, -0.0025f);
}
