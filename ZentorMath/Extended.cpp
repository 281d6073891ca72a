#include "ZentorMath/Extended.h"

namespace ZentorMath {

X87 X87::FromLongDouble(long double v) {
  if (std::isnan(v)) return Make(kNaN, std::signbit(v), 0, 0xC000000000000000u);
  if (std::isinf(v)) return Make(kInfinity, std::signbit(v), 0, std::uint64_t(1) << 63);
  if (v == 0) return Make(kZero, std::signbit(v));
  int e = 0;
  // |v| = f * 2^e with 0.5 <= f < 1; the top 64 bits of f, rounded to
  // nearest even on what is left (exact steps in any binary long double).
  const long double scaled = std::ldexp(std::frexp(std::fabs(v), &e), 64);
  std::uint64_t top = std::uint64_t(scaled);
  const long double rest = scaled - static_cast<long double>(top);
  if (rest > 0.5L || (rest == 0.5L && (top & 1))) {
    if (++top == 0) {
      top = std::uint64_t(1) << 63;
      ++e;
    }
  }
  return Make(kFinite, std::signbit(v), e - 1, top);
}

long double X87::ToLongDouble() const {
  long double v = 0;
  if (kind_ == kNaN) v = NAN;
  else if (kind_ == kInfinity) v = INFINITY;
  else if (kind_ == kFinite) v = std::ldexp(static_cast<long double>(significand_), exponent_ - 63);
  return negative_ ? -v : v;
}

X87 Sin(X87 a) { return X87::FromLongDouble(std::sin(a.ToLongDouble())); }
X87 Cos(X87 a) { return X87::FromLongDouble(std::cos(a.ToLongDouble())); }
X87 Atan2(X87 y, X87 x) { return X87::FromLongDouble(std::atan2(y.ToLongDouble(), x.ToLongDouble())); }

}  // namespace ZentorMath
