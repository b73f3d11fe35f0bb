#include <gtest/gtest.h>

#include <cmath>

#include "core/render/DistanceField.h"

namespace {

const DistanceField::Style kStyle{6, 128, 128.0f / 6};

void Square(DistanceField& f, Vec2 min, Vec2 max, bool clockwise = false) {
  if (clockwise) {
    f.MoveTo(min);
    f.LineTo(Vec2(min.x, max.y));
    f.LineTo(max);
    f.LineTo(Vec2(max.x, min.y));
  } else {
    f.MoveTo(min);
    f.LineTo(Vec2(max.x, min.y));
    f.LineTo(max);
    f.LineTo(Vec2(min.x, max.y));
  }
}

// The texel centred on (x, y), y up.
int At(const DistanceField::Bitmap& b, float x, float y) {
  int c = int(std::floor(x - float(b.left))), r = int(std::floor(-y - float(b.top)));
  EXPECT_TRUE(c >= 0 && c < b.width && r >= 0 && r < b.height) << x << "," << y;
  return b.texels[size_t(r) * size_t(b.width) + size_t(c)];
}

TEST(DistanceField, SquareGivesDistancesAroundItsEdge) {
  DistanceField f;
  Square(f, Vec2(0), Vec2(10));
  DistanceField::Bitmap b;
  int64_t budget = 1 << 20;
  ASSERT_TRUE(f.Render(kStyle, 64, budget, b));
  EXPECT_EQ(b.width, 22);
  EXPECT_EQ(b.height, 22);
  EXPECT_EQ(b.left, -6);
  EXPECT_EQ(b.top, -16);  // rows run down from 6 above the square's top
  EXPECT_EQ(At(b, 5.5f, 5.5f), 128 + int(kStyle.perPixel * 4.5f));
  EXPECT_EQ(At(b, 0.5f, 5.5f), 128 + int(kStyle.perPixel * 0.5f));
  EXPECT_EQ(At(b, -0.5f, 5.5f), int(128 - kStyle.perPixel * 0.5f));
  EXPECT_EQ(At(b, -5.5f, -5.5f), 0);  // far outside, clamped
  EXPECT_LT(budget, 1 << 20);
}

TEST(DistanceField, WindingDecidesInside) {
  // Two overlapping squares wound alike fill as one shape.
  DistanceField overlap;
  Square(overlap, Vec2(0), Vec2(10), true);
  Square(overlap, Vec2(5, 0), Vec2(15, 10), true);
  // A square with a square hole wound the other way.
  DistanceField ring;
  Square(ring, Vec2(0), Vec2(20));
  Square(ring, Vec2(5), Vec2(15), true);
  DistanceField::Bitmap b;
  int64_t budget = 1 << 20;
  ASSERT_TRUE(overlap.Render(kStyle, 64, budget, b));
  for (float x : {2.5f, 7.5f, 12.5f}) EXPECT_GT(At(b, x, 5.5f), 128) << x;
  ASSERT_TRUE(ring.Render(kStyle, 64, budget, b));
  EXPECT_GT(At(b, 2.5f, 10.5f), 128);
  EXPECT_NEAR(At(b, 10.5f, 10.5f), 128 - kStyle.perPixel * 4.5f, 1);  // the hole, 4.5 from its edge
}

TEST(DistanceField, CurvesAreFollowedClosely) {
  // An arch y = 10 - (x - 10.5)² / 20 over a flat floor: half a pixel
  // under and over its top, texels read half a pixel in and out, which
  // neither the control point (10 pixels higher) nor a coarse chord would.
  DistanceField f;
  f.MoveTo(Vec2(0.5f, 0));
  f.QuadTo(Vec2(10.5f, 20), Vec2(20.5f, 0));
  DistanceField::Bitmap b;
  int64_t budget = 1 << 20;
  ASSERT_TRUE(f.Render(kStyle, 64, budget, b));
  EXPECT_NEAR(At(b, 10.5f, 9.5f), 128 + kStyle.perPixel * 0.5f, 1);
  EXPECT_NEAR(At(b, 10.5f, 10.5f), 128 - kStyle.perPixel * 0.5f, 1);
}

TEST(DistanceField, RefusesShapesPastItsBounds) {
  struct Case {
    const char* name;
    void (*draw)(DistanceField&);
    int maxSide;
    int64_t budget;
  };
  const Case cases[] = {
      {"too little budget", [](DistanceField& f) { Square(f, Vec2(0), Vec2(10)); }, 64, 100},
      {"box over the side limit", [](DistanceField& f) { Square(f, Vec2(0), Vec2(100, 10)); }, 64, 1 << 20},
      {"a point not a number", [](DistanceField& f) { Square(f, Vec2(0), Vec2(std::nanf(""), 10)); }, 64, 1 << 20},
      {"an infinite control point",
       [](DistanceField& f) {
         f.MoveTo(Vec2(0));
         f.QuadTo(Vec2(INFINITY, 0), Vec2(5));
       },
       64, 1 << 20},
      {"far beyond any glyph", [](DistanceField& f) { Square(f, Vec2(-3e30f), Vec2(3e30f)); }, 64, 1 << 20},
      {"too many segments",
       [](DistanceField& f) {
         f.MoveTo(Vec2(0));
         for (size_t i = 0; i <= DistanceField::kMaxSegments; ++i) f.LineTo(Vec2(float(i % 2), float(i % 3)));
       },
       64, int64_t(1) << 40},
  };
  for (const Case& c : cases) {
    DistanceField f;
    c.draw(f);
    DistanceField::Bitmap b;
    int64_t budget = c.budget;
    EXPECT_FALSE(f.Render(kStyle, c.maxSide, budget, b)) << c.name;
    EXPECT_EQ(b.width, 0) << c.name;
    EXPECT_TRUE(b.texels.empty()) << c.name;
    EXPECT_LE(f.Segments(), DistanceField::kMaxSegments) << c.name;
  }
}

}  // namespace
