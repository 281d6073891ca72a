// ZentorMath: the vector and plane routines and the segment-triangle test on
// which all of Quelvarn's collision rests.
//
// Conventions
// - TVector is three 32-bit floats; every routine takes its arguments by value
//   and returns a new value, so a result may be stored over an argument.
// - Inside one formula, products, sums, quotients and roots are carried in
//   the 80-bit x87 extended format: Ext of Extended.h, long double on x86-64
//   and the same format in software where long double is another. A value
//   is rounded to a 32-bit float only where it is stored or returned, and
//   enters the next step as that rounded value. The exact rounding points are part of the contract:
//   the room's collisions, and so the ball's path, depend on them.
// - Angles from AngleBetween are grads: 400 to the full turn, 0 to 200.
// - Nothing here traps, keeps state or reports an error. Degenerate input
//   gives defined values: zero vectors stay zero; NaN follows the ordinary
//   rules, and every ordered comparison with a NaN is false.
#pragma once

#include <cmath>

namespace ZentorMath {

struct TVector {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const TVector&, const TVector&) = default;
};

// Unit normal of (B - A) x (C - A): A -> B -> C runs counter-clockwise seen
// from the side it points to. (0, 0, 0) for a degenerate triangle.
TVector TriangleNormal(TVector A, TVector B, TVector C);
// P - Q at unit length: the direction from Q towards P. (0, 0, 0) when P == Q.
TVector UnitDirection(TVector P, TVector Q);
// V at unit length; a zero (or NaN-length) vector comes back unscaled.
TVector Normalize(TVector V);
// The plane constant d = -(N . P) for a unit normal N and a point P of the
// plane, so that N . X + d is the signed distance of X.
float PlaneDistance(TVector N, TVector P);
float Dot(TVector A, TVector B);
float Magnitude(TVector V);
// Angle between A and B in grads; NaN for a zero vector. The cosine is
// clamped to -1..1 before the arccos.
float AngleBetween(TVector A, TVector B);

// True when the segment P-Q touches triangle A, B, C: not both endpoints
// strictly on one side of the plane, and the point where the line meets the
// plane passes the angle-sum test.
bool SegmentHitsTriangle(TVector A, TVector B, TVector C, TVector P, TVector Q);
// The same test on the triangle's plane formed beforehand, for triangles that
// never change: with N = TriangleNormal(A, B, C) and d = PlaneDistance(N, A)
// it gives SegmentHitsTriangle's answer for every P and Q, NaN included: the
// two share the one copy of the steps.
bool SegmentHitsTriangleOnPlane(TVector N, float d, TVector A, TVector B, TVector C, TVector P,
                                TVector Q);

// A quick side test in double that answers only where it is proven to agree
// with the exact side test (BothOnOneSide, on the plane N . X + d = 0), and
// otherwise says "not sure": true means both on one side, false not sure.
// Inline, as it settles most of a frame's calls before any call is made.
//
// The exact test rounds s = ((N.x*X.x + N.y*X.y) + N.z*X.z) + d, formed in
// long double, to a float for X = P and X = Q, and asks whether the product
// of the two floats, rounded to a float, is > 0. Here the same sum is formed
// in double, S, together with m = ((|N.x*X.x| + |N.y*X.y|) + |N.z*X.z|) + |d|.
//
// - Every product of two floats has at most 48 significant bits and a size
//   between 2^-298 and 2^256, so it is exact in double and in long double;
//   only the three additions round. For a sum of four terms each format's
//   result lies within g3(u) * M of the true sum T, with M the true sum of
//   the terms' sizes and g3(u) = 3u / (1 - 3u): u = 2^-53 for double, 2^-64
//   for long double (or 2^-53 where long double is double, or where the x87
//   works to 53 bits; where double sums are carried wider and rounded twice,
//   each still errs by less than 1.001 * 2^-53 of its size, which the
//   margins below absorb). m, also rounded three times, is >= M (1 - 2^-53)^3.
//   So the long double sum L and S differ by at most
//   E <= 2 g3(1.001 * 2^-53) M < 6.02 * 2^-53 * m < 2^-50 * m.
// - A side is "sure" when |S| > 2^-49 m (more than 2E) and |S| > 2^-60.
//   Then L has the sign of S and |L| >= |S| - E > |S| / 2 > 2^-61, so the
//   float it rounds to has the same sign and |s| >= 2^-61 (2^-61 is a
//   float, and rounding is monotonic). The product of two such floats is
//   exact in long double and at least 2^-122 in size, far above the float
//   underflow (a product that rounds to 0 counts as touching); it may round
//   to an infinity, which keeps its sign. With both sides sure and of one
//   sign, the exact test is true. Where |S| > 2^-60, m is nearly as large,
//   so 2^-49 m is a normal double and exact.
// - A NaN or an infinity among the inputs makes S or m NaN or infinite
//   (m is finite whenever every term is, as no finite term exceeds 2^256),
//   and every comparison above is then false: not sure.
//
// The test never answers "not on one side"; those calls, and every call it
// is not sure of, take the exact steps.
inline bool SurelyBothOnOneSide(TVector N, float d, TVector P, TVector Q) {
  // Both sides at once and without branches: nearly every call is sure.
  const auto side = [&](TVector x, double& margin) {
    const double a = double(N.x) * x.x, b = double(N.y) * x.y, c = double(N.z) * x.z;
    const double m = ((std::fabs(a) + std::fabs(b)) + std::fabs(c)) + std::fabs(double(d));
    const double bound = 0x1p-49 * m;
    margin = bound > 0x1p-60 ? bound : 0x1p-60;  // NaN m gives 2^-60; S is NaN then too
    return ((a + b) + c) + d;
  };
  double marginP, marginQ;
  const double sP = side(P, marginP), sQ = side(Q, marginQ);
  return (std::fabs(sP) > marginP) & (std::fabs(sQ) > marginQ) & ((sP > 0) == (sQ > 0));
}
// True when P and Q lie strictly on the same side of the triangle's plane.
bool BothOnOneSide(TVector A, TVector B, TVector C, TVector P, TVector Q);
// Where the line from P towards Q meets the plane N . X + d = 0; P itself
// when there is no single such point (parallel line, zero-length segment, NaN).
TVector PlaneIntersection(TVector N, TVector P, TVector Q, float d);
// True when the angles that the sides subtend at X sum to at least 360 grads:
// inside the triangle, or within a thin lens-shaped margin beyond each side.
bool InsideTriangle(TVector X, TVector A, TVector B, TVector C);

// A quick angle-sum test in double that answers only where it is proven to
// agree with InsideTriangle, and otherwise says "not sure". The segment test
// asks it first; it answers most of the calls that cross a plane, whose
// exact angle sum (three atan2l) is the costliest part of the test.
//
// Both work on the same float differences a = A - X, b = B - X, c = C - X
// (the exact test's first step). Let T be the true sum, in grads, of the
// angles between a and b, b and c, c and a.
//
// - The exact test, when each of a, b, c is between 2^-100 and 2^127 long
//   (and none has an infinity or a NaN), has its three angles within 0.0691
//   grads of T's each: the unit directions are the differences scaled
//   (their rounded lengths finite), with each component off by at
//   most 2^-24 (1 + 2^-39) of itself, or 2^-150 where it is below the normal
//   floats (lengths >= 2^-100 are normal floats, and a common factor of the
//   length does not move a direction), so each angle moves by less than
//   2.0002 * 2^-24 radians. Of one pair of unit vectors (lengths 1 +-
//   2^-22) the rounded dot product over the rounded product of lengths is
//   within e = 4.001 * 2^-24 of the cosine, and clamping keeps it so. The
//   arccos of it is within pi * sqrt(e / 2) < 1.0849e-3 radians of the angle
//   (|acos x - acos y| <= acos(1 - |x - y|) = 2 asin(sqrt(|x - y| / 2))),
//   sqrtl(1 - q^2) is within 2^-31.4 of its true value (moving atan2l's
//   point on the unit circle as little), and the roundings of the angle to
//   a float and of its grads to a float add less than 2.4 * 10^-5 grads.
//   So the exact sum, before its last rounding, is within 0.2074 grads of
//   T (its two long double additions err by less than 10^-16), and as 360
//   is a float and rounding is monotonic the exact test says true when T >=
//   360.21 and false when T <= 359.79.
// - Here the same angles are formed in double as acos of the dot product
//   over the square root of the product of the squared lengths, clamped to
//   -1..1: products of floats are exact in double, so the cosine is within
//   2^-50 of the true one, each angle within pi * 2^-25.5 radians, and the
//   sum S within 1.3 * 10^-5 grads of T.
// - "Surely inside" is S >= 361, "surely outside" S <= 359: the margin of
//   0.79 grads left over covers any error of acos and atan2l up to 10^-3
//   radians an angle, far beyond the few units in the last place of the C
//   library's.
// - A length below 2^-100 (X at a vertex: the exact test's sum is NaN
//   there, false), an infinity or a NaN makes a squared length fail the
//   range test: not sure. So does a length above 2^127: a float vector may
//   be longer than the largest float, and the exact test's rounded length
//   is then infinite, its direction the zero vector and its sum NaN, false,
//   wherever the true angles put X.
enum class TAngleSum { NotSure, SurelyInside, SurelyOutside };
TAngleSum SureAngleSum(TVector X, TVector A, TVector B, TVector C);

}  // namespace ZentorMath
