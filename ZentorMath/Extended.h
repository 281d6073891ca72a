// Extended: the intermediate type of the geometry, Ext, and the functions
// it is used with. Natively Ext is long double, the x87 80-bit extended
// format on x86-64 (Linux and mingw alike). Where long double is not that
// format (wasm's is IEEE quad), a build sets QUELVARN_SOFT_EXTENDED on its
// targets and Ext is X87 instead: the same format in software, so that every
// rounding point gives the x87's result and the rows stay the same.
//
// Conventions
// - X87 holds a sign, an exponent and a 64-bit significand with its leading
//   bit explicit, as the x87 registers do. +, -, *, / and Sqrt round the
//   exact result to 64 bits, to nearest with ties to even: the x87's default
//   precision control and rounding, and what fadd, fmul, fdiv and fsqrt give.
// - Conversion from float, double or int is exact; to float or double it
//   rounds to nearest even once, from the 64-bit value, as fstp does.
// - Ordered comparisons with a NaN are false. An invalid operation (0/0,
//   inf - inf, 0 * inf, Sqrt of a negative number) gives the x87's default
//   NaN, negative; a NaN operand passes through (of two, the first).
// - The exponent is kept in an int: results beyond the x87's exponent range,
//   which no product or quotient of floats reaches, are not rounded to it.
// - Sin, Cos and Atan2 are the C library's long double functions, rounded
//   to 64 bits where long double is wider (x86-64 glibc computes them
//   in extended precision to within its last bit).
#pragma once

#include <cmath>
#include <cstdint>

namespace ZentorMath {

class X87 {
 public:
  constexpr X87() = default;
  constexpr X87(float v) { FromBinary(__builtin_bit_cast(std::uint32_t, v), 23, 8); }
  constexpr X87(double v) { FromBinary(__builtin_bit_cast(std::uint64_t, v), 52, 11); }
  constexpr X87(int v) {
    if (v == 0) return;
    kind_ = kFinite;
    negative_ = v < 0;
    const std::uint64_t m = negative_ ? 0 - std::uint64_t(std::int64_t(v)) : std::uint64_t(v);
    const int lead = 63 - __builtin_clzll(m);
    exponent_ = lead;
    significand_ = m << (63 - lead);
  }
  // The value rounded to 64 bits (exact where long double is the x87's).
  static X87 FromLongDouble(long double v);
  long double ToLongDouble() const;  // exact where long double has 64 bits or more

  explicit constexpr operator float() const;
  explicit constexpr operator double() const;

  constexpr X87 operator-() const {
    X87 r = *this;
    r.negative_ = !negative_;
    return r;
  }
  friend constexpr X87 operator+(X87 a, X87 b) { return Add(a, b, false); }
  friend constexpr X87 operator-(X87 a, X87 b) { return Add(a, b, true); }
  friend constexpr X87 operator*(X87 a, X87 b);
  friend constexpr X87 operator/(X87 a, X87 b);
  friend X87 Sqrt(X87 a);

  friend constexpr bool operator<(X87 a, X87 b) { return Compare(a, b) == kLess; }
  friend constexpr bool operator>(X87 a, X87 b) { return Compare(b, a) == kLess; }
  friend constexpr bool operator<=(X87 a, X87 b) { return Compare(a, b) <= kEqual; }
  friend constexpr bool operator>=(X87 a, X87 b) { return Compare(b, a) <= kEqual; }
  friend constexpr bool operator==(X87 a, X87 b) { return Compare(a, b) == kEqual; }

  // The fields, for tests: sign, the exponent of the leading bit, the
  // significand; zero, infinity and NaN as their kinds.
  enum Kind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };
  constexpr Kind kind() const { return kind_; }
  constexpr bool negative() const { return negative_; }
  constexpr int exponent() const { return exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

 private:
  using Wide = unsigned __int128;
  enum Order { kLess, kEqual, kGreater, kUnordered };

  static constexpr X87 Make(Kind kind, bool negative, int exponent = 0, std::uint64_t significand = 0) {
    X87 r;
    r.kind_ = kind;
    r.negative_ = negative;
    r.exponent_ = exponent;
    r.significand_ = significand;
    return r;
  }
  // The value rounded once, to nearest even, into the IEEE binary format of
  // these field widths: its bits.
  constexpr std::uint64_t ToBinary(int fractionBits, int exponentBits) const;
  static constexpr X87 Invalid() { return Make(kNaN, true, 0, 0xC000000000000000u); }

  // An IEEE binary value of the given field widths, exactly.
  constexpr void FromBinary(std::uint64_t bits, int fractionBits, int exponentBits) {
    const int bias = (1 << (exponentBits - 1)) - 1;
    negative_ = (bits >> (fractionBits + exponentBits)) & 1;
    const int field = int((bits >> fractionBits) & ((1u << exponentBits) - 1));
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << fractionBits) - 1);
    if (field == (1 << exponentBits) - 1) {
      kind_ = fraction ? kNaN : kInfinity;
      significand_ = (std::uint64_t(1) << 63) | (std::uint64_t(1) << 62) | (fraction << (62 - fractionBits));
      return;
    }
    if (field == 0 && fraction == 0) return;  // a zero, its sign kept
    kind_ = kFinite;
    std::uint64_t m = field ? fraction | (std::uint64_t(1) << fractionBits) : fraction;
    const int lead = 63 - __builtin_clzll(m);
    exponent_ = (field ? field : 1) - bias - fractionBits + lead;
    significand_ = m << (63 - lead);
  }

  // w * 2^(exponent - 127), w's bit 127 set, rounded to 64 bits; sticky
  // stands for nonzero bits below w.
  static constexpr X87 Round(bool negative, int exponent, Wide w, bool sticky) {
    std::uint64_t top = std::uint64_t(w >> 64);
    const std::uint64_t rest = std::uint64_t(w);
    constexpr std::uint64_t half = std::uint64_t(1) << 63;
    if (rest > half || (rest == half && (sticky || (top & 1)))) {
      if (++top == 0) {
        top = half;
        ++exponent;
      }
    }
    return Make(kFinite, negative, exponent, top);
  }
  // w * 2^(exponent - 127) for any nonzero w: normalised, then rounded.
  static constexpr X87 Normalise(bool negative, int exponent, Wide w, bool sticky) {
    const std::uint64_t hi = std::uint64_t(w >> 64);
    const int zeros = hi ? __builtin_clzll(hi) : 64 + __builtin_clzll(std::uint64_t(w));
    return Round(negative, exponent - zeros, w << zeros, sticky);
  }

  static constexpr X87 Add(X87 a, X87 b, bool subtract) {
    if (a.kind_ == kNaN) return a;
    if (b.kind_ == kNaN) return b;  // a NaN keeps its sign
    if (subtract) b.negative_ = !b.negative_;
    if (a.kind_ == kInfinity || b.kind_ == kInfinity) {
      if (a.kind_ == kInfinity && b.kind_ == kInfinity && a.negative_ != b.negative_) return Invalid();
      return a.kind_ == kInfinity ? a : b;
    }
    if (b.kind_ == kZero) return a.kind_ == kZero ? Make(kZero, a.negative_ && b.negative_) : a;
    if (a.kind_ == kZero) return b;
    // a the larger in size.
    if (a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
      const X87 t = a;
      a = b;
      b = t;
    }
    // Two bits of headroom above, 62 guard bits below; what falls off the
    // smaller one is kept as a sticky lowest bit, enough for the rounding.
    const Wide big = Wide(a.significand_) << 62;
    const int shift = a.exponent_ - b.exponent_;
    Wide small = Wide(b.significand_) << 62;
    if (shift >= 128) {
      small = 1;
    } else if (shift > 0) {
      const bool lost = (small & ((Wide(1) << shift) - 1)) != 0;
      small = (small >> shift) | Wide(lost);
    }
    if (a.negative_ == b.negative_) return Normalise(a.negative_, a.exponent_ + 2, big + small, false);
    const Wide difference = big - small;
    if (difference == 0) return Make(kZero, false);  // x - x is +0 when rounding to nearest
    return Normalise(a.negative_, a.exponent_ + 2, difference, false);
  }

  static constexpr Order Compare(X87 a, X87 b) {
    if (a.kind_ == kNaN || b.kind_ == kNaN) return kUnordered;
    const auto key = [](X87 v) {  // position on the number line: sign, then size
      const int rank = v.kind_ == kZero ? 0 : v.kind_ == kInfinity ? 2 : 1;
      return rank;
    };
    if (a.kind_ == kZero && b.kind_ == kZero) return kEqual;
    const bool an = a.negative_ && a.kind_ != kZero, bn = b.negative_ && b.kind_ != kZero;
    if (an != bn) return an ? kLess : kGreater;
    // Same sign (zeros count as either): compare sizes, then flip for negatives.
    Order size = kEqual;
    if (key(a) != key(b)) {
      size = key(a) < key(b) ? kLess : kGreater;
    } else if (a.kind_ == kFinite) {
      if (a.exponent_ != b.exponent_)
        size = a.exponent_ < b.exponent_ ? kLess : kGreater;
      else if (a.significand_ != b.significand_)
        size = a.significand_ < b.significand_ ? kLess : kGreater;
    }
    if (an && size != kEqual) size = size == kLess ? kGreater : kLess;
    return size;
  }

  Kind kind_ = kZero;
  bool negative_ = false;
  int exponent_ = 0;               // of the leading bit: value = significand * 2^(exponent - 63)
  std::uint64_t significand_ = 0;  // leading bit set for finite values
};

constexpr X87 operator*(X87 a, X87 b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == X87::kNaN) return a;
  if (b.kind_ == X87::kNaN) return b;
  if (a.kind_ == X87::kInfinity || b.kind_ == X87::kInfinity) {
    if (a.kind_ == X87::kZero || b.kind_ == X87::kZero) return X87::Invalid();
    return X87::Make(X87::kInfinity, negative, 0, std::uint64_t(1) << 63);
  }
  if (a.kind_ == X87::kZero || b.kind_ == X87::kZero) return X87::Make(X87::kZero, negative);
  const X87::Wide p = X87::Wide(a.significand_) * b.significand_;  // 2^126 <= p < 2^128
  return X87::Normalise(negative, a.exponent_ + b.exponent_ + 1, p, false);
}

constexpr X87 operator/(X87 a, X87 b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.kind_ == X87::kNaN) return a;
  if (b.kind_ == X87::kNaN) return b;
  if (a.kind_ == X87::kInfinity)
    return b.kind_ == X87::kInfinity ? X87::Invalid()
                                     : X87::Make(X87::kInfinity, negative, 0, std::uint64_t(1) << 63);
  if (b.kind_ == X87::kInfinity) return X87::Make(X87::kZero, negative);
  if (b.kind_ == X87::kZero)
    return a.kind_ == X87::kZero ? X87::Invalid()
                                 : X87::Make(X87::kInfinity, negative, 0, std::uint64_t(1) << 63);
  if (a.kind_ == X87::kZero) return X87::Make(X87::kZero, negative);
  // 128 quotient bits in two steps of long division, the rest as sticky.
  const bool smaller = a.significand_ < b.significand_;
  const X87::Wide n = X87::Wide(a.significand_) << (smaller ? 64 : 63);
  const X87::Wide q1 = n / b.significand_, r1 = n % b.significand_;
  const X87::Wide n2 = r1 << 64;
  const X87::Wide q2 = n2 / b.significand_, r2 = n2 % b.significand_;
  const X87::Wide w = (q1 << 64) | q2;
  return X87::Round(negative, a.exponent_ - b.exponent_ - (smaller ? 1 : 0), w, r2 != 0);
}

inline X87 Sqrt(X87 a) {
  if (a.kind_ == X87::kNaN || a.kind_ == X87::kZero) return a;
  if (a.negative_) return X87::Invalid();
  if (a.kind_ == X87::kInfinity) return a;
  // a = s * 2^e with e = exponent - 63; n = s * 2^64 or s * 2^63 so that
  // the power left over is even. The root r of n, 2^63 <= r < 2^64, is
  // rounded up exactly when n > r^2 + r (no root of an integer is a tie).
  const int e = a.exponent_ - 63;
  const bool odd = (e & 1) != 0;
  const X87::Wide n = X87::Wide(a.significand_) << (odd ? 63 : 64);
  const int half = (e - (odd ? 63 : 64)) / 2;
  std::uint64_t r = std::uint64_t(std::sqrt(double(n)));
  if (r < (std::uint64_t(1) << 63)) r = std::uint64_t(1) << 63;
  for (int i = 0; i < 3; ++i) {  // Newton's steps from a 53-bit guess
    const X87::Wide next = (X87::Wide(r) + n / r) / 2;
    r = next >> 64 ? ~std::uint64_t(0) : std::uint64_t(next);
  }
  while (X87::Wide(r) * r > n) --r;
  while (r != ~std::uint64_t(0) && X87::Wide(r + 1) * (r + 1) <= n) ++r;
  const X87::Wide rest = n - X87::Wide(r) * r;
  std::uint64_t root = r;
  int exponent = half + 63;
  if (rest > r && ++root == 0) {
    root = std::uint64_t(1) << 63;
    ++exponent;
  }
  return X87::Make(X87::kFinite, false, exponent, root);
}

constexpr std::uint64_t X87::ToBinary(int fractionBits, int exponentBits) const {
  const int maxExponent = (1 << (exponentBits - 1)) - 1, minExponent = 1 - maxExponent;
  const std::uint64_t sign = negative_ ? std::uint64_t(1) << (fractionBits + exponentBits) : 0;
  const std::uint64_t infinity = ((std::uint64_t(1) << exponentBits) - 1) << fractionBits;
  const std::uint64_t fractionMask = (std::uint64_t(1) << fractionBits) - 1;
  if (kind_ == kZero) return sign;
  if (kind_ == kInfinity) return sign | infinity;
  if (kind_ == kNaN)  // quiet, the payload's top bits kept
    return sign | infinity | (std::uint64_t(1) << (fractionBits - 1)) |
           ((significand_ >> (63 - fractionBits)) & fractionMask);
  // fractionBits + 1 bits kept where the result is normal, fewer below.
  const int normalShift = 63 - fractionBits;
  const int shift = exponent_ >= minExponent ? normalShift : normalShift + (minExponent - exponent_);
  if (shift > 64) return sign;  // below half the smallest subnormal
  const std::uint64_t kept = shift == 64 ? 0 : significand_ >> shift;
  const bool roundBit = (significand_ >> (shift - 1)) & 1;
  const bool sticky = (significand_ & ((std::uint64_t(1) << (shift - 1)) - 1)) != 0;
  std::uint64_t m = kept + (roundBit && (sticky || (kept & 1)) ? 1 : 0);
  if (shift > normalShift) return sign | m;  // subnormal, or rounded up to the smallest normal
  int exponent = exponent_;
  if (m == (std::uint64_t(1) << (fractionBits + 1))) {
    m >>= 1;
    ++exponent;
  }
  if (exponent > maxExponent) return sign | infinity;
  return sign | std::uint64_t(exponent + maxExponent) << fractionBits | (m & fractionMask);
}

constexpr X87::operator float() const {
  return __builtin_bit_cast(float, std::uint32_t(ToBinary(23, 8)));
}
constexpr X87::operator double() const { return __builtin_bit_cast(double, ToBinary(52, 11)); }

X87 Sin(X87 a);
X87 Cos(X87 a);
X87 Atan2(X87 y, X87 x);

#if defined(QUELVARN_SOFT_EXTENDED)
using Ext = X87;
// pi rounded to 64 bits, as the x87 holds the long double literal.
inline constexpr Ext kPiExt = X87(3.141592653589793) + X87(1.2246467991473532e-16);
#else
using Ext = long double;
inline constexpr Ext kPiExt = 3.141592653589793238462643383279502884L;
inline Ext Sqrt(Ext a) { return std::sqrt(a); }
inline Ext Sin(Ext a) { return std::sin(a); }
inline Ext Cos(Ext a) { return std::cos(a); }
inline Ext Atan2(Ext y, Ext x) { return std::atan2(y, x); }
#endif

}  // namespace ZentorMath
