// ZentorMath: the vector and plane routines and the segment-triangle test on
// which all of Quelvarn's collision rests.
//
// Conventions
// - TVector is three 32-bit floats; every routine takes its arguments by value
//   and returns a new value, so a result may be stored over an argument.
// - Inside one formula, products, sums, quotients and roots are carried in
//   long double (the 80-bit x87 format on x86-64). A value is rounded to a
//   32-bit float only where it is stored or returned, and enters the next step
//   as that rounded value. The exact rounding points are part of the contract:
//   the room's collisions, and so the ball's path, depend on them.
// - Angles from AngleBetween are grads: 400 to the full turn, 0 to 200.
// - Nothing here traps, keeps state or reports an error. Degenerate input
//   gives defined values: zero vectors stay zero; NaN follows the ordinary
//   rules, and every ordered comparison with a NaN is false.
#pragma once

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
// it gives SegmentHitsTriangle's answer for every P and Q, NaN included.
// Most segments clear of the plane are settled by SurelyBothOnOneSide; every
// other call runs SegmentHitsTriangle's own steps.
bool SegmentHitsTriangleOnPlane(TVector N, float d, TVector A, TVector B, TVector C, TVector P,
                                TVector Q);
// A quick side test in double: true only where an error bound proves that
// BothOnOneSide, on the plane N . X + d = 0, is true; false means not sure.
bool SurelyBothOnOneSide(TVector N, float d, TVector P, TVector Q);
// True when P and Q lie strictly on the same side of the triangle's plane.
bool BothOnOneSide(TVector A, TVector B, TVector C, TVector P, TVector Q);
// Where the line from P towards Q meets the plane N . X + d = 0; P itself
// when there is no single such point (parallel line, zero-length segment, NaN).
TVector PlaneIntersection(TVector N, TVector P, TVector Q, float d);
// True when the angles that the sides subtend at X sum to at least 360 grads:
// inside the triangle, or within a thin lens-shaped margin beyond each side.
bool InsideTriangle(TVector X, TVector A, TVector B, TVector C);

}  // namespace ZentorMath
