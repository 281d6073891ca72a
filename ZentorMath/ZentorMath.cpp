#include "ZentorMath/ZentorMath.h"

#include <cmath>

#include "ZentorMath/Extended.h"

namespace ZentorMath {
namespace {

// Formed in extended precision, as the angle conversion needs it.
constexpr Ext kGradsPerRadian = Ext(200) / kPiExt;
constexpr float kFullTurnThreshold = 360.0f;  // grads: 90% of the full turn

float F(Ext v) { return static_cast<float>(v); }

// The signed-distance sum ((a.x*b.x + a.y*b.y) + a.z*b.z), unrounded.
Ext DotExt(TVector a, TVector b) {
  return (Ext(a.x) * b.x + Ext(a.y) * b.y) + Ext(a.z) * b.z;
}

TVector Sub(TVector a, TVector b) {
  return {F(Ext(a.x) - b.x), F(Ext(a.y) - b.y), F(Ext(a.z) - b.z)};
}

// Shared by TriangleNormal, UnitDirection and Normalize: the length is
// rounded first, and each component is divided by that rounded length.
TVector ScaleToUnit(TVector v) {
  const float len = F(Sqrt(DotExt(v, v)));
  if (!(len > 0)) return v;  // zero or NaN length: unscaled
  return {F(Ext(v.x) / len), F(Ext(v.y) / len), F(Ext(v.z) / len)};
}

}  // namespace

TVector TriangleNormal(TVector A, TVector B, TVector C) {
  const TVector u = Sub(A, B);
  const TVector v = Sub(B, C);
  const TVector n{F(Ext(u.y) * v.z - Ext(u.z) * v.y),
                  F(Ext(u.z) * v.x - Ext(u.x) * v.z),
                  F(Ext(u.x) * v.y - Ext(u.y) * v.x)};
  return ScaleToUnit(n);
}

TVector UnitDirection(TVector P, TVector Q) { return ScaleToUnit(Sub(P, Q)); }

TVector Normalize(TVector V) { return ScaleToUnit(V); }

float PlaneDistance(TVector N, TVector P) { return F(-DotExt(N, P)); }

float Dot(TVector A, TVector B) { return F(DotExt(A, B)); }

float Magnitude(TVector V) { return F(Sqrt(DotExt(V, V))); }

float AngleBetween(TVector A, TVector B) {
  const float c = Dot(A, B);
  const float m = F(Ext(Magnitude(B)) * Magnitude(A));
  Ext q = Ext(c) / m;
  // Rounding can put the quotient of two (anti)parallel directions just
  // outside -1..1; clamped, they give 0 or 200 grads instead of NaN, so a
  // point on a triangle's side is not lost to both triangles that share it.
  // A NaN quotient (a zero vector) passes both tests and stays NaN.
  if (q > 1) q = 1;
  if (q < -1) q = -1;
  // arccos as atan2(sqrt(1 - q^2), q).
  const float theta = F(Atan2(Sqrt(Ext(1) - q * q), q));
  return F(Ext(theta) * kGradsPerRadian);
}

namespace {

// The side test on a plane already formed; the product of the two rounded
// signed distances is rounded too, so a product too small for a float counts
// as touching.
bool BothOnOneSideOfPlane(TVector n, float d, TVector P, TVector Q) {
  const float sP = F(DotExt(n, P) + d);
  const float sQ = F(DotExt(n, Q) + d);
  return F(Ext(sP) * sQ) > 0;
}

}  // namespace

bool BothOnOneSide(TVector A, TVector B, TVector C, TVector P, TVector Q) {
  const TVector n = TriangleNormal(A, B, C);
  return BothOnOneSideOfPlane(n, PlaneDistance(n, A), P, Q);
}

TVector PlaneIntersection(TVector N, TVector P, TVector Q, float d) {
  const TVector u = UnitDirection(Q, P);
  const float num = F(-(DotExt(N, P) + d));
  const float den = Dot(N, u);
  // Not an equality test: a NaN denominator must fall back to P as well.
  if (!(den < 0 || den > 0)) return P;
  const float t = F(Ext(num) / den);
  return {F(Ext(u.x) * t + P.x), F(Ext(u.y) * t + P.y), F(Ext(u.z) * t + P.z)};
}

bool InsideTriangle(TVector X, TVector A, TVector B, TVector C) {
  const TVector toA = UnitDirection(A, X);
  const TVector toB = UnitDirection(B, X);
  const TVector toC = UnitDirection(C, X);
  const float a1 = AngleBetween(toA, toB);
  const float a2 = AngleBetween(toB, toC);
  const float a3 = AngleBetween(toC, toA);
  const float sum = F((Ext(a1) + a2) + a3);
  return sum >= kFullTurnThreshold;  // false for NaN
}

TAngleSum SureAngleSum(TVector X, TVector A, TVector B, TVector C) {
  const TVector a = Sub(A, X), b = Sub(B, X), c = Sub(C, X);
  const auto dot = [](TVector u, TVector v) {
    return (double(u.x) * v.x + double(u.y) * v.y) + double(u.z) * v.z;
  };
  const double la = dot(a, a), lb = dot(b, b), lc = dot(c, c);
  // Lengths from 2^-100 to 2^127: the exact test's unit directions are then
  // the differences scaled. A float vector can be longer than the largest
  // float; its rounded length is then infinite, its direction the zero
  // vector, and the exact sum NaN.
  const auto usable = [](double l) { return l >= 0x1p-200 && l <= 0x1p254; };  // false for NaN
  if (!(usable(la) && usable(lb) && usable(lc))) return TAngleSum::NotSure;
  const auto angle = [&](TVector u, double lu, TVector v, double lv) {
    double q = dot(u, v) / std::sqrt(lu * lv);
    if (q > 1) q = 1;
    if (q < -1) q = -1;
    return std::acos(q);
  };
  const double sum = ((angle(a, la, b, lb) + angle(b, lb, c, lc)) + angle(c, lc, a, la)) *
                     double(kGradsPerRadian);
  if (sum >= 361) return TAngleSum::SurelyInside;
  if (sum <= 359) return TAngleSum::SurelyOutside;
  return TAngleSum::NotSure;
}

// The one copy of the test's steps, on a plane formed by the caller. The
// quick angle-sum test settles most points before the exact one.
bool SegmentHitsTriangleOnPlane(TVector N, float d, TVector A, TVector B, TVector C, TVector P,
                                TVector Q) {
  if (BothOnOneSideOfPlane(N, d, P, Q)) return false;
  const TVector X = PlaneIntersection(N, P, Q, d);
  switch (SureAngleSum(X, A, B, C)) {
    case TAngleSum::SurelyInside:
      return true;
    case TAngleSum::SurelyOutside:
      return false;
    case TAngleSum::NotSure:
      break;
  }
  return InsideTriangle(X, A, B, C);
}

bool SegmentHitsTriangle(TVector A, TVector B, TVector C, TVector P, TVector Q) {
  // The plane is formed once; the side test and the intersection use the
  // same normal and constant that each would form on its own.
  const TVector n = TriangleNormal(A, B, C);
  return SegmentHitsTriangleOnPlane(n, PlaneDistance(n, A), A, B, C, P, Q);
}

}  // namespace ZentorMath
