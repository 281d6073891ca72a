// The software x87 type against the hardware's: on x86-64 long double is the
// x87 80-bit format, so every operation of X87 must give the bits that the
// FPU gives for the same operands. A table of hard cases (ties, carries,
// cancellations, the ends of the float range, zeros, infinities, NaN), then
// seeded random operands of the kinds the geometry forms.
#include "ZentorMath/Extended.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

static_assert(LDBL_MANT_DIG == 64, "the reference is the x87's long double");

namespace {

using ZentorMath::X87;
using LD = long double;

// The fields of a hardware long double, as X87 holds them.
struct Fields {
  bool negative;
  int exponent;  // of the leading bit; unused for zero, infinity, NaN
  std::uint64_t significand;
  X87::Kind kind;
  bool operator==(const Fields&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << (f.negative ? "-" : "+") << " kind " << int(f.kind) << " 2^" << f.exponent << " * 0x"
            << std::hex << f.significand << std::dec;
}

Fields Of(LD v) {
  if (std::isnan(v)) return {bool(std::signbit(v)), 0, 0, X87::kNaN};
  if (std::isinf(v)) return {bool(std::signbit(v)), 0, 0, X87::kInfinity};
  if (v == 0) return {bool(std::signbit(v)), 0, 0, X87::kZero};
  std::uint64_t m;
  std::uint16_t se;
  std::memcpy(&m, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  return {bool(se >> 15), int(se & 0x7FFF) - 16383, m, X87::kFinite};
}
Fields Of(X87 v) {
  const bool special = v.kind() != X87::kFinite;
  return {v.negative(), special ? 0 : v.exponent(), special ? 0 : v.significand(), v.kind()};
}

// Values exactly representable in both, built from a long double.
X87 Soft(LD v) { return X87::FromLongDouble(v); }

// Operands that the geometry forms: floats, and the sums, products and
// quotients of floats that feed the next step.
std::vector<LD> HardCases() {
  using F = std::numeric_limits<float>;
  std::vector<LD> v = {0.0L, -0.0L, 1, -1, 2, 3, 0.5L, 0.1f, 0.2f, 0.05f, 0.06f, 0.55f, 180, 200, 360,
                       F::min(), F::denorm_min(), F::max(), F::epsilon(), 1 + LD(F::epsilon()),
                       LD(1) + 0x1p-63L, LD(1) - 0x1p-64L, 0x1p64L - 1, 0x1p63L + 1, 0x1.fffffffffffffffep0L,
                       std::numeric_limits<LD>::infinity(), -std::numeric_limits<LD>::infinity(),
                       std::numeric_limits<LD>::quiet_NaN(), 3.141592653589793238462643383279502884L,
                       1e-30L, 1e30L, 12.002951f, -1.4624915f, 16.648115f, 3912, 960};
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    v.push_back(-v[i]);
    if (std::isfinite(v[i]) && v[i] != 0) v.push_back(std::nextafter(v[i], LD(0)));
  }
  return v;
}

void ExpectSameOps(LD a, LD b) {
  // Of two NaNs the FPU keeps the one with the larger significand, and
  // which register holds which operand is the compiler's choice: left out.
  if (std::isnan(a) && std::isnan(b)) return;
  const X87 sa = Soft(a), sb = Soft(b);
  SCOPED_TRACE(::testing::Message() << std::hexfloat << "a = " << a << ", b = " << b);
  ASSERT_EQ(Of(sa), Of(a));
  EXPECT_EQ(Of(sa + sb), Of(a + b));
  EXPECT_EQ(Of(sa - sb), Of(a - b));
  EXPECT_EQ(Of(sa * sb), Of(a * b));
  EXPECT_EQ(Of(sa / sb), Of(a / b));
  EXPECT_EQ(Of(Sqrt(sa)), Of(std::sqrt(a)));
  EXPECT_EQ(sa < sb, a < b);
  EXPECT_EQ(sa > sb, a > b);
  EXPECT_EQ(sa <= sb, a <= b);
  EXPECT_EQ(sa >= sb, a >= b);
  EXPECT_EQ(sa == sb, a == b);
  const float fs = float(sa), fh = float(a);
  EXPECT_TRUE(std::memcmp(&fs, &fh, 4) == 0 || (std::isnan(fs) && std::isnan(fh))) << fs << " vs " << fh;
  const double ds = double(sa), dh = double(a);
  EXPECT_TRUE(std::memcmp(&ds, &dh, 8) == 0 || (std::isnan(ds) && std::isnan(dh))) << ds << " vs " << dh;
}

TEST(ExtendedTest, HardCasesGiveTheFpusBits) {
  const std::vector<LD> cases = HardCases();
  for (LD a : cases)
    for (LD b : cases) ExpectSameOps(a, b);
}

TEST(ExtendedTest, ConversionsAreExact) {
  for (float f : {0.0f, -0.0f, 1.0f, 0.1f, -3.8000004f, 1e-40f, 1e-45f, 3.4e38f})
    EXPECT_EQ(Of(X87(f)), Of(LD(f))) << f;
  for (double d : {0.1, -1e-310, 1e300, 3.141592653589793}) EXPECT_EQ(Of(X87(d)), Of(LD(d))) << d;
  for (int i : {0, 1, -1, 90, -180, 2147483647, -2147483647 - 1}) EXPECT_EQ(Of(X87(i)), Of(LD(i))) << i;
  // The pi the software build uses is the x87's rounding of the literal.
  constexpr X87 pi = X87(3.141592653589793) + X87(1.2246467991473532e-16);
  EXPECT_EQ(Of(pi), Of(3.141592653589793238462643383279502884L));
}

// The rounding to float from every position of the 64-bit significand that
// matters: ties to even, just above and below, the carry into the next
// power of two, the subnormal floats and the overflow to infinity.
TEST(ExtendedTest, RoundingToFloatIsTheFpus) {
  std::vector<LD> cases;
  for (int e : {-160, -150, -149, -148, -127, -126, -125, -1, 0, 1, 126, 127, 128}) {
    const LD p = std::ldexp(LD(1), e);
    for (LD m : {LD(1), LD(1) + 0x1p-24L, LD(1) + 0x1p-23L + 0x1p-24L, LD(1) + 0x1p-24L + 0x1p-63L,
                 LD(1) + 0x1p-24L - 0x1p-63L, 2 - 0x1p-25L, 2 - 0x1p-63L, LD(1.5), 2 - 0x1p-24L})
      cases.push_back(m * p);
  }
  for (LD v : cases)
    for (LD s : {LD(1), LD(-1)}) {
      const float fs = float(Soft(s * v)), fh = float(s * v);
      EXPECT_EQ(Bits(fs), Bits(fh)) << std::hexfloat << s * v;
    }
}

// The same for double: 53 bits kept, subnormal below 2^-1022.
TEST(ExtendedTest, RoundingToDoubleIsTheFpus) {
  for (int e : {-1100, -1075, -1074, -1073, -1023, -1022, -1021, -1, 0, 1, 1022, 1023, 1024})
    for (LD m : {LD(1), LD(1) + 0x1p-53L, LD(1) + 0x1p-52L + 0x1p-53L, LD(1) + 0x1p-53L + 0x1p-63L,
                 LD(1) + 0x1p-53L - 0x1p-63L, 2 - 0x1p-54L, 2 - 0x1p-63L, LD(1.5), 2 - 0x1p-53L})
      for (LD s : {LD(1), LD(-1)}) {
        const LD v = s * m * std::ldexp(LD(1), e);
        const double ds = double(Soft(v)), dh = double(v);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ds), std::bit_cast<std::uint64_t>(dh)) << std::hexfloat << v;
      }
}

TEST(ExtendedTest, RandomOperandsGiveTheFpusBits) {
  const auto count = std::uint64_t(EnvSetting("QUELVARN_EXTENDED_VALUES", 200000));
  const auto seed = std::uint64_t(EnvSetting("QUELVARN_SEED", 20261224));
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> room(-50, 50);
  const auto any_float = [&] { return std::bit_cast<float>(std::uint32_t(random())); };
  const auto any_extended = [&] {  // any finite 64-bit significand, a modest exponent
    const std::uint64_t m = random() | (std::uint64_t(1) << 63);
    return std::ldexp(LD(m), int(random() % 200) - 163) * ((random() & 1) ? 1 : -1);
  };
  for (std::uint64_t i = 0; i < count; ++i) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << i);
    // Floats as they enter a formula, and the unrounded values inside one.
    const LD f1 = room(random), f2 = room(random), f3 = any_float(), f4 = any_float();
    ExpectSameOps(f1, f2);
    ExpectSameOps(f3, f4);
    ExpectSameOps(LD(f1) * f2 + LD(f3), LD(f2) * f2);
    ExpectSameOps(any_extended(), any_extended());
    if (::testing::Test::HasFailure()) return;
  }
}

// Sin, Cos and Atan2 are the C library's; here, where long double is the
// x87's, they must hand its values through unchanged.
TEST(ExtendedTest, LibraryFunctionsPassThrough) {
  for (LD v : {LD(0), LD(0.5), LD(15.184364492350668L), LD(-1.5707963267948966192L), LD(1e6)}) {
    EXPECT_EQ(Of(Sin(Soft(v))), Of(std::sin(v)));
    EXPECT_EQ(Of(Cos(Soft(v))), Of(std::cos(v)));
    EXPECT_EQ(Of(Atan2(Soft(v), Soft(LD(0.25)))), Of(std::atan2(v, LD(0.25))));
  }
}

}  // namespace
