#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

namespace {
template <class T, class Bits>
T FromBits(Bits b) {
  T v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}
template <class T, class Bits>
Bits ToBits(T v) {
  Bits b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The bit patterns where shortest-digit printing goes wrong if it ever
// does: both zeros, subnormals, the ends of the range, every power of two
// (where the gap below is half the gap above) and of ten, each with its
// neighbours, and a spread of random patterns.
template <class T, class Bits>
std::vector<T> HardCases(int randomCount) {
  constexpr int kExpBits = sizeof(T) == 4 ? 8 : 11;
  constexpr int kMantBits = sizeof(T) == 4 ? 23 : 52;
  std::vector<Bits> bits;
  auto around = [&](Bits b) {
    for (int d = -3; d <= 3; ++d) bits.push_back(Bits(b + Bits(d)));
  };
  bits.push_back(0);
  for (Bits m = 1; m < 4096; ++m) bits.push_back(m);  // the smallest subnormals
  around(Bits(1) << (kMantBits - 1));
  around((Bits(1) << kMantBits) - 1);  // the largest subnormal
  for (Bits e = 1; e < (Bits(1) << kExpBits) - 1; ++e) around(e << kMantBits);
  for (int p = -330; p <= 310; ++p) {
    const T v = T(std::pow(10.0L, p));
    if (std::isfinite(v) && v != 0) around(ToBits<T, Bits>(v));
  }
  Random r(11);
  for (int i = 0; i < randomCount; ++i) bits.push_back(Bits(r.NextU64()));
  std::vector<T> out;
  for (Bits b : bits) {
    for (Bits sign : {Bits(0), Bits(Bits(1) << (sizeof(T) * 8 - 1))}) out.push_back(FromBits<T>(Bits(b | sign)));
  }
  for (T v : {std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
              std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()})
    out.push_back(v);
  return out;
}
}  // namespace

// The fast path must print exactly what the printing search prints: saved
// libraries, slices and dumps stay byte for byte the same.
TEST(FloatText, FastTextIsTheSearchTextOnHardBitPatterns) {
  int differ = 0;
  for (float f : HardCases<float, uint32_t>(200000)) {
    if (ShortestFloat(f) != ShortestFloatBySearch(f) && ++differ < 10)
      ADD_FAILURE() << std::hexfloat << f << ": " << ShortestFloat(f) << " vs " << ShortestFloatBySearch(f);
  }
  for (double d : HardCases<double, uint64_t>(50000)) {
    if (ShortestDouble(d) != ShortestDoubleBySearch(d) && ++differ < 10)
      ADD_FAILURE() << std::hexfloat << d << ": " << ShortestDouble(d) << " vs " << ShortestDoubleBySearch(d);
  }
  EXPECT_EQ(differ, 0);
}
