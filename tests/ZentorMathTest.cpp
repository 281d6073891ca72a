// Edge cases of the geometry unit: the vector primitives, their rounding and
// zero-length behaviour, and the segment-triangle test with its plane
// rejection, its fallback to the first endpoint and its angle-sum margin.
//
// Vectors compare with TVector's ==, which is exact float equality per
// component (+0 and -0 count as equal). Where a value must come out as a
// particular float, its bit pattern is checked as well.
#include "ZentorMath/ZentorMath.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace ZentorMath;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool HasNaN(TVector v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// The example triangle: it lies in the plane z = 0, its normal is (0, 0, -1),
// and its sides are A-B (along y = 6), A-C (along x = -6) and the slanted B-C.
constexpr TVector kA{-6, 6, 0};
constexpr TVector kB{36, 6, 0};
constexpr TVector kC{-6, -6, 0};

// --- TriangleNormal ---------------------------------------------------------

TEST(TriangleNormal, FollowsTheVertexOrder) {
  struct Case {
    const char* name;
    TVector a, b, c, want;
  } cases[] = {
      {"A, B, C", kA, kB, kC, {0, 0, -1}},
      {"B and C swapped", kA, kC, kB, {0, 0, 1}},
      {"A and B swapped", kB, kA, kC, {0, 0, 1}},
      {"rotated to B, C, A", kB, kC, kA, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TriangleNormal(c.a, c.b, c.c), c.want);
  }
}

TEST(TriangleNormal, DegenerateTrianglesGiveTheZeroVector) {
  struct Case {
    const char* name;
    TVector a, b, c;
  } cases[] = {
      {"collinear through the origin", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {"collinear on the side A-B", kA, kB, {15, 6, 0}},
      {"A repeated", kA, kA, kC},
      {"B repeated", kA, kB, kB},
      {"A and C equal", kA, kB, kA},
      {"one point three times", kB, kB, kB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVector n = TriangleNormal(c.a, c.b, c.c);
    EXPECT_FALSE(HasNaN(n)) << n.x << " " << n.y << " " << n.z;
    EXPECT_EQ(n, (TVector{0, 0, 0}));
  }
}

// --- UnitDirection and Normalize ---------------------------------------------

TEST(UnitDirection, PointsFromTheSecondPointTowardsTheFirst) {
  struct Case {
    TVector p, q, want;
  } cases[] = {
      {{0, 0, 5}, {0, 0, 1}, {0, 0, 1}},
      {{0, 0, 1}, {0, 0, 5}, {0, 0, -1}},
      {{4, 4, 1}, {1, 0, 1}, {0.6f, 0.8f, 0}},
      {{2, 3, 4}, {2, 3, 4}, {0, 0, 0}},  // no direction: zero, not NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.p) + " from " + testing::PrintToString(c.q));
    const TVector u = UnitDirection(c.p, c.q);
    EXPECT_FALSE(HasNaN(u));
    EXPECT_EQ(u, c.want);
  }
}

TEST(Normalize, ScalesToUnitLength) {
  struct Case {
    const char* name;
    TVector v, want;
  } cases[] = {
      {"3-4-5", {3, 4, 0}, {0.6f, 0.8f, 0}},
      {"already unit", {0, -1, 0}, {0, -1, 0}},
      {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
      // The squares leave the float range; the extended sum does not.
      {"huge", {0, 0, 1e20f}, {0, 0, 1}},
      {"tiny", {-1e-30f, 0, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVector n = Normalize(c.v);
    EXPECT_FALSE(HasNaN(n));
    EXPECT_EQ(n, c.want);
  }
}

TEST(Normalize, ThreeFourZeroGivesTheFloatsNearestToPointSixAndPointEight) {
  const TVector n = Normalize({3, 4, 0});
  EXPECT_EQ(Bits(n.x), 0x3F19999Au);  // 0.6f
  EXPECT_EQ(Bits(n.y), 0x3F4CCCCDu);  // 0.8f
  EXPECT_EQ(n.z, 0.0f);
}

TEST(Normalize, NaNLengthReturnsTheVectorUnscaled) {
  const TVector n = Normalize({kNaN, 3, -4});
  EXPECT_TRUE(std::isnan(n.x));
  EXPECT_EQ(n.y, 3.0f);
  EXPECT_EQ(n.z, -4.0f);
}

// --- PlaneDistance, Dot, Magnitude ---------------------------------------------

TEST(PlaneDistance, IsMinusTheNormalDotThePoint) {
  struct Case {
    TVector n, p;
    float want;
  } cases[] = {
      {{0, 0, 1}, {0, 0, 5}, -5},
      {{0, 0, -1}, {0, 0, 5}, 5},
      {{0, 0, -1}, kA, 0},  // the example triangle's plane passes the origin
      {{1, 0, 0}, {36, 6, 0}, -36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.n) + " at " + testing::PrintToString(c.p));
    EXPECT_EQ(PlaneDistance(c.n, c.p), c.want);
  }
  EXPECT_EQ(Bits(PlaneDistance({0, 0, 1}, {0, 0, 5})), Bits(-5.0f));
}

TEST(DotAndMagnitude, UseExtendedIntermediates) {
  EXPECT_EQ(Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
  EXPECT_EQ(Dot({1, 0, 0}, {0, 7, 0}), 0.0f);
  EXPECT_EQ(Magnitude({2, 3, 6}), 7.0f);
  EXPECT_EQ(Magnitude({0, 0, 0}), 0.0f);
  // 1e20 squared overflows a float; only the rounded length is stored.
  EXPECT_EQ(Magnitude({1e20f, 0, 0}), 1e20f);
  EXPECT_EQ(Dot({1e20f, 0, 0}, {1e-20f, 0, 0}), 1e20f * 1e-20f);
}

// --- AngleBetween -----------------------------------------------------------------

TEST(AngleBetween, ReturnsExactGradsForAxisDirections) {
  struct Case {
    TVector a, b;
    float want;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 100},
      {{0, 0, 3}, {0, 5, 0}, 100},  // lengths do not matter
      {{1, 0, 0}, {-1, 0, 0}, 200},
      {{1, 0, 0}, {1, 0, 0}, 0},
      // |v| = sqrt 5 rounds to a float whose square rounds back to 5, so the
      // quotient is exactly 1; it would not be without that rounding.
      {{0, 1, 2}, {0, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " and " + testing::PrintToString(c.b));
    const float angle = AngleBetween(c.a, c.b);
    EXPECT_EQ(Bits(angle), Bits(c.want)) << angle;
  }
}

TEST(AngleBetween, HalfARightAngleIsFiftyToFloatRounding) {
  EXPECT_FLOAT_EQ(AngleBetween({1, 0, 0}, {1, 1, 0}), 50.0f);
}

TEST(AngleBetween, IsNaNForZeroVectorsOnly) {
  struct Case {
    const char* name;
    TVector a, b;
  } cases[] = {
      {"second vector zero", {1, 2, 3}, {0, 0, 0}},
      {"first vector zero", {0, 0, 0}, {1, 2, 3}},
      {"both zero", {0, 0, 0}, {0, 0, 0}},
      {"NaN component", {kNaN, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(std::isnan(AngleBetween(c.a, c.b)));
  }
}

TEST(AngleBetween, AQuotientRoundedBeyondOneIsClampedToItsEnd) {
  // |(1, 1, 0)| rounds to just below sqrt 2, so the unclamped cosine
  // quotient of the vector with itself exceeds 1, and with its negation
  // falls below -1.
  EXPECT_EQ(AngleBetween({1, 1, 0}, {1, 1, 0}), 0.0f);
  EXPECT_EQ(AngleBetween({1, 1, 0}, {-1, -1, 0}), 200.0f);
}

// --- The segment test on the example triangle --------------------------------------

struct SegmentCase {
  const char* name;
  TVector p, q;
  bool oneSide;  // BothOnOneSide
  bool hits;     // SegmentHitsTriangle
};

TEST(SegmentHitsTriangle, SegmentsAgainstThePlaneZEqualsZero) {
  const SegmentCase cases[] = {
      {"crosses at the origin", {0, 0, -2}, {0, 0, 2}, false, true},
      {"wholly in front", {0, 0, 1}, {0, 0, 3}, true, false},
      {"wholly behind", {0, 0, -3}, {0, 0, -1}, true, false},
      {"first endpoint on the plane", {0, 0, 0}, {0, 0, 3}, false, true},
      {"second endpoint on the plane", {0, 0, 3}, {0, 0, 0}, false, true},
      {"crosses far outside", {100, 0, -2}, {100, 0, 2}, false, false},
      {"in the plane, first endpoint inside", {0, 0, 0}, {100, 0, 0}, false, true},
      {"in the plane, first endpoint outside", {100, 0, 0}, {0, 0, 0}, false, false},
      {"zero length on the plane, inside", {0, 0, 0}, {0, 0, 0}, false, true},
      {"zero length on the plane, outside", {100, 0, 0}, {100, 0, 0}, false, false},
      {"zero length off the plane", {0, 0, 1}, {0, 0, 1}, true, false},
      // The squared distance 1e-20 is still a float: rejected.
      {"zero length 1e-10 off the plane", {0, 0, 1e-10f}, {0, 0, 1e-10f}, true, false},
      // The squared distance 1e-60 rounds to 0: the point counts as on the plane.
      {"zero length 1e-30 off the plane", {0, 0, 1e-30f}, {0, 0, 1e-30f}, false, true},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BothOnOneSide(kA, kB, kC, c.p, c.q), c.oneSide);
    EXPECT_EQ(SegmentHitsTriangle(kA, kB, kC, c.p, c.q), c.hits);
  }
}

TEST(SegmentHitsTriangle, NaNInAVertexOrInPIsAMissAndNaNInQFallsBackToP) {
  struct Case {
    const char* name;
    TVector a, b, c, p, q;
    bool hits;
  } cases[] = {
      {"NaN in A", {kNaN, 6, 0}, kB, kC, {0, 0, -2}, {0, 0, 2}, false},
      {"NaN in B", kA, {36, kNaN, 0}, kC, {0, 0, -2}, {0, 0, 2}, false},
      {"NaN in C", kA, kB, {-6, -6, kNaN}, {0, 0, -2}, {0, 0, 2}, false},
      {"NaN in P.x", kA, kB, kC, {kNaN, 0, -2}, {0, 0, 2}, false},
      {"NaN in P.z", kA, kB, kC, {0, 0, kNaN}, {0, 0, 2}, false},
      {"NaN in Q, P inside on the plane", kA, kB, kC, {0, 0, 0}, {kNaN, 0, 2}, true},
      // 2 units off the plane the angle sum at P is still about 390.7.
      {"NaN in Q, P near the triangle", kA, kB, kC, {0, 0, 2}, {0, 0, kNaN}, true},
      {"NaN in Q, P far outside", kA, kB, kC, {100, 0, 0}, {0, kNaN, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentHitsTriangle(c.a, c.b, c.c, c.p, c.q), c.hits);
  }
}

TEST(SegmentHitsTriangle, DegenerateTriangleNeverRejectsAndIsJudgedAtP) {
  // Collinear vertices: zero normal, so both signed distances are 0.
  const TVector a{0, 0, 0}, b{1, 0, 0}, c{2, 0, 0};
  EXPECT_FALSE(BothOnOneSide(a, b, c, {5, 5, 5}, {6, 6, 6}));
  // Between A and B the directions to A and B are opposite: 200 + 0 + 200.
  EXPECT_TRUE(SegmentHitsTriangle(a, b, c, {0.5f, 0, 0}, {9, 9, 9}));
  EXPECT_FALSE(SegmentHitsTriangle(a, b, c, {5, 5, 5}, {0.5f, 0, 0}));
}

// --- PlaneIntersection ----------------------------------------------------------

TEST(PlaneIntersection, MeetsThePlaneOnTheLineThroughPAndQ) {
  const TVector n{0, 0, -1};
  const float d = 0;
  struct Case {
    const char* name;
    TVector p, q, want;
  } cases[] = {
      {"crossing", {0, 0, -2}, {0, 0, 2}, {0, 0, 0}},
      {"from the far end", {0, 0, 3}, {0, 0, 0}, {0, 0, 0}},
      {"crossing outside the triangle", {100, 0, -2}, {100, 0, 2}, {100, 0, 0}},
      {"beyond the segment's end", {1, 2, 5}, {1, 2, 4}, {1, 2, 0}},
      {"parallel: P", {0, 0, 1}, {5, 0, 1}, {0, 0, 1}},
      {"zero length: P", {3, 4, 1}, {3, 4, 1}, {3, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaneIntersection(n, c.p, c.q, d), c.want);
  }
}

TEST(PlaneIntersection, NaNDenominatorFallsBackToP) {
  // An equality test on the denominator would divide by NaN here and return
  // a NaN point instead of P.
  const TVector p{1, 2, 3};
  struct Case {
    const char* name;
    TVector n, q;
  } cases[] = {
      {"NaN in Q.x", {0, 0, -1}, {kNaN, 0, 0}},
      {"NaN in Q.z", {0, 0, -1}, {0, 0, kNaN}},
      {"NaN in the normal", {0, kNaN, -1}, {0, 0, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVector x = PlaneIntersection(c.n, p, c.q, 0);
    EXPECT_EQ(Bits(x.x), Bits(p.x));
    EXPECT_EQ(Bits(x.y), Bits(p.y));
    EXPECT_EQ(Bits(x.z), Bits(p.z));
  }
}

// --- InsideTriangle -----------------------------------------------------------------

TEST(InsideTriangle, AngleSumAgainstTheExampleTriangle) {
  struct Case {
    const char* name;
    TVector x;
    bool inside;
  } cases[] = {
      {"interior", {0, 0, 0}, true},
      {"interior near C", {-5, -5, 0}, true},
      // The margin beyond the middle of A-B reaches about 3.33.
      {"margin beyond A-B, sum about 360.3", {15, 9.3f, 0}, true},
      {"past the margin, sum about 359.1", {15, 9.4f, 0}, false},
      {"far outside", {100, 0, 0}, false},
      {"vertex A", kA, false},
      {"vertex B", kB, false},
      {"vertex C", kC, false},
      {"on A-B, middle", {15, 6, 0}, true},
      {"on A-B, near A", {-5, 6, 0}, true},
      {"on A-B, near B", {35, 6, 0}, true},
      {"on A-C, middle", {-6, 0, 0}, true},
      {"on A-C, near C", {-6, -5.5f, 0}, true},
      {"on A-C, near A", {-6, 5.5f, 0}, true},
      // Off the plane (only the fallback to P produces such points).
      {"2 units off the plane, sum about 390.7", {0, 0, 2}, true},
      {"NaN in the point", {0, kNaN, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InsideTriangle(c.x, kA, kB, kC), c.inside);
  }
}

// The quick angle-sum test answers only well away from the threshold, and
// never at a vertex, for a NaN or for an infinity.
TEST(SureAngleSum, AnswersOnlyFarFromTheThreshold) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    TVector x;
    TAngleSum sure;
  } cases[] = {
      {"interior", {0, 0, 0}, TAngleSum::SurelyInside},
      {"on A-B, middle", {15, 6, 0}, TAngleSum::SurelyInside},
      {"far outside", {100, 0, 0}, TAngleSum::SurelyOutside},
      {"margin beyond A-B, sum about 360.3", {15, 9.3f, 0}, TAngleSum::NotSure},
      {"past the margin, sum about 359.1", {15, 9.4f, 0}, TAngleSum::NotSure},
      {"2 units off the plane, sum about 390.7", {0, 0, 2}, TAngleSum::SurelyInside},
      {"vertex A", kA, TAngleSum::NotSure},
      {"2^-101 from vertex B", {36, 6, 0x1p-101f}, TAngleSum::NotSure},
      {"NaN in the point", {0, kNaN, 0}, TAngleSum::NotSure},
      {"infinity in the point", {kInf, 0, 0}, TAngleSum::NotSure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SureAngleSum(c.x, kA, kB, kC), c.sure);
  }
}

// A side longer than the largest float: the exact test's direction along it
// is the zero vector, and its sum NaN. The origin lies inside this triangle
// (its true sum is 400 grads), and yet the exact test says outside; the
// quick one must not say inside.
TEST(SureAngleSum, IsNotSureWhereALengthExceedsTheLargestFloat) {
  const TVector x{0, 0, 0}, a{3e38f, 3e38f, 0}, b{-3e38f, 0, 0}, c{0, -3e38f, 0};
  EXPECT_FALSE(InsideTriangle(x, a, b, c));
  EXPECT_EQ(SureAngleSum(x, a, b, c), TAngleSum::NotSure);
  EXPECT_FALSE(SegmentHitsTriangle(a, b, c, {0, 0, -1}, {0, 0, 1}));
}

TEST(InsideTriangle, AtAVertexTheSumIsNaN) {
  // The direction towards the vertex is the zero vector.
  EXPECT_EQ(UnitDirection(kB, kB), (TVector{0, 0, 0}));
  EXPECT_TRUE(std::isnan(AngleBetween(UnitDirection(kA, kB), UnitDirection(kB, kB))));
  EXPECT_FALSE(InsideTriangle(kB, kA, kB, kC));
}

TEST(InsideTriangle, APointOnTheSlantedSideIsInsideDespiteRounding) {
  // (35.5, 6 - 1/7, 0) is on B-C as nearly as floats get; the cosine
  // quotient of the directions to B and C rounds below -1, and the clamp
  // makes that angle 200 grads, as on the other sides.
  const TVector x{35.5f, 5.85714293f, 0};
  EXPECT_EQ(AngleBetween(UnitDirection(kB, x), UnitDirection(kC, x)), 200.0f);
  EXPECT_TRUE(InsideTriangle(x, kA, kB, kC));
}

}  // namespace
