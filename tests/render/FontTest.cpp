#include <gtest/gtest.h>

#include "core/platform/Log.h"
#include "core/render/Font.h"

namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = Font::Default();
    ASSERT_TRUE(font) << "the game's font is missing from assets/fonts";
  }
  std::shared_ptr<Font> font;
};

TEST_F(FontTest, BakesADistanceAtlas) {
  ASSERT_GT(font->AtlasWidth() * font->AtlasHeight(), 0);
  int inside = 0;
  for (uint8_t t : font->Atlas()) inside += t > 128;
  EXPECT_GT(inside, 1000);
  for (uint32_t c : {uint32_t('A'), uint32_t('g'), 0xE9u, uint32_t('?')}) EXPECT_TRUE(font->Find(c)) << c;
  EXPECT_GT(font->Find(' ')->advance, 0);
  EXPECT_EQ(font->Find(' ')->size, Vec2(0));
}

TEST_F(FontTest, MeasuresAndScalesWithTheFontSize) {
  Vec2 a = font->Measure("A", 40), ab = font->Measure("AB", 40), big = font->Measure("AB", 80);
  EXPECT_GT(ab.x, a.x);
  EXPECT_NEAR(ab.y, 40, 1e-3f);  // one line is one font size tall
  EXPECT_NEAR(big.x, 2 * ab.x, 1e-3f);
  Vec2 two = font->Measure("AB\nA", 40);
  EXPECT_NEAR(two.x, ab.x, 1e-3f);
  EXPECT_GE(two.y, 80 - 1e-3f);  // two lines and the font's line gap
  EXPECT_EQ(font->Measure("", 40).x, 0);
}

TEST_F(FontTest, AlignsLinesInTheBox) {
  Vec2 mn(-100, -20), mx(100, 20);
  auto span = [&](float align) {
    auto q = font->Layout("HI", 30, align, mn, mx);
    EXPECT_EQ(q.size(), 2u);
    return std::make_pair(q.front().min.x, q.back().max.x);
  };
  auto [l0, l1] = span(0);
  auto [c0, c1] = span(0.5f);
  auto [r0, r1] = span(1);
  EXPECT_NEAR(l0, mn.x, 6);
  EXPECT_NEAR(r1, mx.x, 6);
  EXPECT_NEAR((c0 + c1) * 0.5f, 0, 3);
  EXPECT_NEAR(l1 - l0, r1 - r0, 1e-3f);
  // Vertically centred: the capital letters straddle the box's middle.
  auto q = font->Layout("H", 30, 0.5f, mn, mx);
  EXPECT_LT(q[0].min.y, 0);
  EXPECT_GT(q[0].max.y, 0);
  // A second line sits lower.
  auto lines = font->Layout("H\nH", 30, 0.5f, mn, mx);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].min.y - lines[1].min.y, font->Measure("H\nH", 30).y - 30, 1e-3f);
}

TEST_F(FontTest, StrangeTextNeverFails) {
  auto question = font->Layout("?", 30, 0, Vec2(0), Vec2(0));
  auto missing = font->Layout("\xE4\xB8\xAD", 30, 0, Vec2(0), Vec2(0));  // a character the font lacks
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].uvMin, question[0].uvMin);
  // Broken UTF-8: each bad byte becomes one '?'.
  EXPECT_EQ(font->Layout("a\xFF\xC3", 30, 0, Vec2(0), Vec2(0)).size(), 3u);
  EXPECT_EQ(Font::DecodeUtf8("\xC3\xA9x"), (std::vector<uint32_t>{0xE9, 'x'}));
  EXPECT_TRUE(font->Layout("abc", 0, 0, Vec2(0), Vec2(0)).empty());
  EXPECT_TRUE(font->Layout("abc", std::nanf(""), 0, Vec2(0), Vec2(0)).empty());
}

TEST(FontData, RefusesDataThatIsNoFont) {
  Log::Capture log;
  EXPECT_FALSE(Font::FromTrueType({}));
  EXPECT_FALSE(Font::FromTrueType(std::vector<uint8_t>(64, 0xAB)));
  EXPECT_GE(log.Warnings(), 2);
}

}  // namespace
