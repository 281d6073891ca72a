// The trace's float text built from printf's digits, for standard libraries
// without floating-point to_chars, against the to_chars this library has:
// a table of hard cases, then seeded random bit patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "Tavrix_f/FloatText.h"
#include "TestSupport.h"

namespace {

using Tavrix_f::FixedOneDecimalByPrintf;
using Tavrix_f::ShortestFloatByPrintf;

std::string ByPrintf(float v) {
  char buf[32];
  return std::string(buf, ShortestFloatByPrintf(buf, buf + sizeof buf, v));
}
std::string ByToChars(float v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
std::string FixedByPrintf(double v) {
  char buf[512];
  return std::string(buf, FixedOneDecimalByPrintf(buf, buf + sizeof buf, v));
}
std::string FixedByToChars(double v) {
  char buf[512];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1).ptr);
}

TEST(FloatTextTest, HardCasesReadAsToCharsWritesThem) {
  using L = std::numeric_limits<float>;
  const float cases[] = {
      0.0f, -0.0f, L::infinity(), -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(),
      L::denorm_min(), -L::denorm_min(), L::min(), L::max(), -L::max(), L::epsilon(),
      1, -1, 3, 90, 180, -270, 3912, 0.05f, 0.06f, 0.1f, 0.2f, 0.5f, 0.55f,
      // Where the fixed and the scientific form are as long, or nearly.
      1e-4f, 1.5e-4f, 1e-3f, 1e-5f, 12345e-9f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f,
      // Integers past 2^24, whose fixed form is the exact value, not the
      // shortest digits padded with zeros.
      16777216.0f, 16777218.0f, 123456792.0f, 1234567936.0f, 3.4e10f, 9.999999e9f,
      0.027500002f, 10.0275f, 0.17578208f, 0.17578207f, -3.8000004f, 16.648115f};
  for (float v : cases) EXPECT_EQ(ByPrintf(v), ByToChars(v)) << "bits " << std::hex << Bits(v);
  // Every power of two and its neighbours: below one the floats lie twice
  // as close as above, so a shorter decimal may read back where a longer
  // one on the other side does not.
  for (int e = -149; e <= 127; ++e)
    for (float v : {std::ldexp(1.0f, e), std::nextafter(std::ldexp(1.0f, e), 0.0f),
                    std::nextafter(std::ldexp(1.0f, e), L::infinity())})
      EXPECT_EQ(ByPrintf(v), ByToChars(v)) << "bits " << std::hex << Bits(v);
}

TEST(FloatTextTest, RandomFloatsReadAsToCharsWritesThem) {
  const auto count = std::uint64_t(EnvSetting("QUELVARN_FLOAT_TEXT_VALUES", 300000));
  const auto seed = std::uint64_t(EnvSetting("QUELVARN_SEED", 20261224));
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> room(-40, 40);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Any bit pattern, and the sizes the rows hold.
    const float any = std::bit_cast<float>(std::uint32_t(random()));
    ASSERT_EQ(ByPrintf(any), ByToChars(any)) << "seed " << seed << ", bits " << std::hex << Bits(any);
    const float near = room(random);
    ASSERT_EQ(ByPrintf(near), ByToChars(near)) << "seed " << seed << ", bits " << std::hex << Bits(near);
  }
}

TEST(FloatTextTest, FixedFormReadsAsToCharsWritesIt) {
  const double cases[] = {0.0, -0.0, 0.05, 0.15, 0.25, -0.25, 1.45, 2.5, 639.95, 1e300, -1e-300};
  for (double v : cases) EXPECT_EQ(FixedByPrintf(v), FixedByToChars(v)) << v;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> picture(-2000, 2000);
  for (int i = 0; i < 100000; ++i) {
    const double v = picture(random);
    ASSERT_EQ(FixedByPrintf(v), FixedByToChars(v)) << v;
  }
}

TEST(FloatTextTest, TooSmallABufferGetsNothing) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ShortestFloatByPrintf(buf, buf + sizeof buf, 0.027500002f), buf);
  EXPECT_EQ(buf[0], 'x');
}

}  // namespace
