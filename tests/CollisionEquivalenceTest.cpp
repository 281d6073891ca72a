// The room's collision path (the plane formed once in InitSceneState, and
// the quick side test in double in front of the exact steps) against
// SegmentHitsTriangle, which forms the plane for every call: the answers must
// be the same for every segment, and the quick side test may only ever say
// "on one side" where the exact side test says so too. The quick angle-sum
// test may only ever say "inside" or "outside" where the exact angle sum
// (InsideTriangle) says so too: for the points where segments meet a
// plane, and for seeded points around the sum's threshold.
//
// A table of hard cases, then seeded random segments against the room's
// triangles and against random triangles. The suite runs a short form;
// scripts/stress runs the long one through QUELVARN_EQUIVALENCE_SEGMENTS
// (segments, each against all 20 triangles). QUELVARN_EQUIVALENCE_SEED
// picks another seed; a failure names the seed and the segment in hex.
#include "Tavrix_f/Scene.h"
#include "ZentorMath/ZentorMath.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace Tavrix_f;
using ZentorMath::BothOnOneSide;
using ZentorMath::InsideTriangle;
using ZentorMath::PlaneIntersection;
using ZentorMath::SureAngleSum;
using ZentorMath::TAngleSum;
using ZentorMath::PlaneDistance;
using ZentorMath::SegmentHitsTriangle;
using ZentorMath::SegmentHitsTriangleOnPlane;
using ZentorMath::SurelyBothOnOneSide;
using ZentorMath::TriangleNormal;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  return std::uint64_t(EnvSetting(name, double(fallback)));
}

std::string Hex(TVector v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%a, %a, %a)", v.x, v.y, v.z);
  return buf;
}

struct Triangle {
  TVector a, b, c, n;
  float d;
};

Triangle RoomTriangle(int i) { return {WallA[i], WallB[i], WallC[i], WallNormal[i], WallDistance[i]}; }

// Counts what the runs exercised, so that a reader sees the quick tests both
// decide and pass calls on.
struct Tally {
  long calls = 0, sure = 0, hits = 0, angleSums = 0, angleSure = 0;

  void Print(const char* what, std::uint64_t count, std::uint64_t seed) const {
    std::printf("%llu %s, seed %llu: %ld calls, %ld settled by the quick side test, %ld hits; "
                "%ld angle sums, %ld settled by the quick angle-sum test\n",
                static_cast<unsigned long long>(count), what,
                static_cast<unsigned long long>(seed), calls, sure, hits, angleSums, angleSure);
  }
};

// The quick angle-sum test at X against the exact one: empty when it is not
// sure or agrees, else a message to replay it.
std::string CompareAngleSum(const Triangle& t, TVector x, Tally& tally) {
  const TAngleSum sure = SureAngleSum(x, t.a, t.b, t.c);
  ++tally.angleSums;
  if (sure == TAngleSum::NotSure) return "";
  ++tally.angleSure;
  const bool inside = InsideTriangle(x, t.a, t.b, t.c);
  if (inside == (sure == TAngleSum::SurelyInside)) return "";
  return std::string("quick angle-sum test wrong: triangle ") + Hex(t.a) + " " + Hex(t.b) + " " +
         Hex(t.c) + ", X " + Hex(x) + ", exact " + (inside ? "inside" : "outside");
}

// Fast and exact answers for one segment and one triangle (room triangle
// `wall`, whose fast answer is SegmentHitsWall's, or else one of its own);
// on a mismatch, a message with everything needed to replay it, otherwise
// empty.
std::string Compare(const Triangle& t, TVector p, TVector q, Tally& tally, int wall = 0) {
  const bool sure = SurelyBothOnOneSide(t.n, t.d, p, q);
  const bool fast = wall ? SegmentHitsWall(wall, p, q)
                         : !sure && SegmentHitsTriangleOnPlane(t.n, t.d, t.a, t.b, t.c, p, q);
  const bool exact = SegmentHitsTriangle(t.a, t.b, t.c, p, q);
  ++tally.calls;
  tally.sure += sure;
  tally.hits += exact;
  if (fast != exact || (sure && !BothOnOneSide(t.a, t.b, t.c, p, q)))
    return std::string(fast != exact ? "answers differ" : "quick side test wrong") + ": triangle " +
           Hex(t.a) + " " + Hex(t.b) + " " + Hex(t.c) + ", P " + Hex(p) + ", Q " + Hex(q) +
           ", exact " + (exact ? "hit" : "miss");
  if (BothOnOneSide(t.a, t.b, t.c, p, q)) return "";
  return CompareAngleSum(t, PlaneIntersection(t.n, p, q, t.d), tally);
}

class CollisionEquivalence : public testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    InitSceneState();
  }
  void TearDown() override { ResetProgramState(); }
};

// What the room's calls answer, known without either path: a short segment
// across the middle of triangle i, along its normal, hits triangle i and no
// triangle of another plane (the other half of the same wall is not
// asked: its answer hangs on the angle sum's margin). That SegmentHitsWall
// gives SegmentHitsTriangle's answer for the triangle's own vertices is
// the table of hard cases below and the seeded runs.
TEST_F(CollisionEquivalence, EachWallIsHitAcrossItsMiddleAndNoOtherPlaneIs) {
  for (int i = 1; i <= WallCount; ++i) {
    SCOPED_TRACE(i);
    const TVector m{(WallA[i].x + WallB[i].x + WallC[i].x) / 3, (WallA[i].y + WallB[i].y + WallC[i].y) / 3,
                    (WallA[i].z + WallB[i].z + WallC[i].z) / 3};
    const TVector& n = WallNormal[i];
    const TVector p{m.x - n.x / 16, m.y - n.y / 16, m.z - n.z / 16};
    const TVector q{m.x + n.x / 16, m.y + n.y / 16, m.z + n.z / 16};
    EXPECT_TRUE(SegmentHitsWall(i, p, q));
    for (int j = 1; j <= WallCount; ++j) {
      const TVector& o = WallNormal[j];
      const bool samePlane = o.x == n.x && o.y == n.y && o.z == n.z && WallDistance[j] == WallDistance[i];
      if (!samePlane) {
        EXPECT_FALSE(SegmentHitsWall(j, p, q)) << "triangle " << j;
      }
    }
    EXPECT_TRUE(SegmentHitsRoom(p, q));
  }
  EXPECT_FALSE(SegmentHitsRoom({6, 0, 10}, {6, 0, 14}));  // the camera's start
}

// Segments where the answer hangs on rounding or on special values. Each is
// tried against every room triangle, both ways round.
TEST_F(CollisionEquivalence, HardCases) {
  const float up = std::nextafter(0.0f, 1.0f), onAbove6 = std::nextafter(6.0f, 7.0f);
  struct Case {
    const char* name;
    TVector p, q;
  } cases[] = {
      {"crossing wall z = 0", {0, 0, -2}, {0, 0, 2}},
      {"through floor triangle 9 only", {-5, -5, 30}, {-5, -7, 30}},
      {"endpoint on the plane z = 0", {0, 0, 0}, {0, 0, 3}},
      {"endpoint one step off the plane z = 0", {0, 0, up}, {0, 0, 3}},
      {"both a few steps off z = 0: the product rounds to 0", {0, 0, 0x1p-80f}, {0, 0, 0x1p-80f}},
      {"both 2^-60 off z = 0", {0, 0, 0x1p-60f}, {0, 0, 0x1p-60f}},
      {"lying in the plane z = 0", {0, 0, 0}, {100, 0, 0}},
      {"zero length on the plane", {3, 1, 0}, {3, 1, 0}},
      {"zero length off the plane", {3, 1, 1}, {3, 1, 1}},
      {"endpoint on the ceiling, just above", {15, 6, 15}, {15, onAbove6, 15}},
      {"through a vertex of wall z = 0", {-6, 6, -1}, {-6, 6, 1}},
      {"through the diagonal of wall z = 0", {15, 0, -1}, {15, 0, 1}},
      {"through the floor's diagonal", {15, -5, 18}, {15, -7, 18}},
      {"along the floor's diagonal", {36, -6, 0}, {-6, -6, 36}},
      {"along the slanted wall's edge", {-6, 6, 0}, {0, 6, 36}},
      {"through the slanted wall's diagonal", {-4, 0, 12}, {-2, 0, 12}},
      {"through the pillar's edge", {21, 0, 23}, {21, 0, 25}},
      {"along the pillar's edge", {21, -6, 24}, {21, 6, 24}},
      {"huge, opposite sides", {-kMax, 0, -kMax}, {kMax, 0, kMax}},
      {"huge, one side", {kMax, kMax, kMax}, {kMax / 2, kMax, kMax}},
      {"tiny coordinates", {kTiny, -kTiny, kTiny}, {-kTiny, kTiny, -kTiny}},
      {"infinity in P", {kInf, 0, 10}, {2, 0, 10}},
      {"infinity in Q", {2, 0, 10}, {0, -kInf, 10}},
      {"opposite infinities", {-kInf, 0, 10}, {kInf, 0, 10}},
      {"NaN in P", {kNaN, 0, 10}, {2, 0, 10}},
      {"NaN in Q", {2, 0, 10}, {2, kNaN, 10}},
      {"NaN everywhere", {kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}},
  };
  Tally tally;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 1; i <= WallCount; ++i) {
      EXPECT_EQ(Compare(RoomTriangle(i), c.p, c.q, tally, i), "") << "triangle " << i;
      EXPECT_EQ(Compare(RoomTriangle(i), c.q, c.p, tally, i), "") << "triangle " << i << ", swapped";
    }
  }
}

// Where double and long double disagree on a side: for the triangle's plane,
// with normal (-1, -1, -1)/sqrt(3) and d = 2^-41, P's terms are -n 2^20,
// -n 2^-40 and +n 2^20. In double the middle one is lost beside the first,
// the huge terms cancel, and the side takes the sign of d (+2^-41); in long
// double it is kept and the side is -0.15 * 2^-41. Only the error bound
// keeps the quick test from calling P and Q = (-1, -1, -1) one side.
TEST_F(CollisionEquivalence, CancellationThatDoubleGetsWrong) {
  Triangle t{{0, 0x1.bb67aep-41f, 0}, {1, -1, 0}, {0, -1, 1}, {}, 0};
  t.n = TriangleNormal(t.a, t.b, t.c);
  t.d = PlaneDistance(t.n, t.a);
  const TVector p{0x1p20f, 0x1p-40f, -0x1p20f}, q{-1, -1, -1};
  ASSERT_FALSE(BothOnOneSide(t.a, t.b, t.c, p, q));
  Tally tally;
  EXPECT_EQ(Compare(t, p, q, tally), "");
  EXPECT_EQ(Compare(t, q, p, tally), "");
}

// Seeded segments of several kinds, each built around one triangle.
class SegmentMaker {
 public:
  explicit SegmentMaker(std::uint64_t seed) : gen_(seed) {}

  float Uniform(float lo, float hi) {
    return lo + (hi - lo) * float(gen_() >> 40) * 0x1p-24f;
  }
  int Below(int n) { return int(gen_() % std::uint64_t(n)); }

  void Make(const Triangle& t, TVector& p, TVector& q) {
    switch (Below(6)) {
      case 0: {  // a probe: 4 units along an axis, in and around the room
        p = q = {Uniform(-8, 38), Uniform(-8, 8), Uniform(-2, 38)};
        const int axis = Below(3);
        Axis(p, axis) -= 2;
        Axis(q, axis) += 2;
        break;
      }
      case 1:  // anywhere, of any length
        p = {Uniform(-50, 90), Uniform(-50, 50), Uniform(-50, 90)};
        q = {Uniform(-50, 90), Uniform(-50, 50), Uniform(-50, 90)};
        break;
      case 2: {  // across or onto the plane, a tiny distance either side
        const TVector x = OnPlane(t, Uniform(-0.2f, 1.2f), Uniform(-0.2f, 1.2f));
        p = Along(x, t.n, Offset());
        q = Below(4) == 0 ? x : Along(x, t.n, Offset());
        break;
      }
      case 3: {  // through a vertex, a point of a side, or a nudged one
        const float s = Below(3) == 0 ? float(Below(2)) : Uniform(0, 1);
        const int side = Below(3);
        const TVector e0 = side == 0 ? t.a : side == 1 ? t.b : t.c;
        const TVector e1 = side == 0 ? t.b : side == 1 ? t.c : t.a;
        TVector x{e0.x + s * (e1.x - e0.x), e0.y + s * (e1.y - e0.y), e0.z + s * (e1.z - e0.z)};
        Nudge(x);
        const TVector dir{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
        const float back = Uniform(0, 3), ahead = Below(3) == 0 ? 0 : Uniform(0, 3);
        p = Along(x, dir, -back);
        q = Along(x, dir, ahead);
        break;
      }
      case 4: {  // tiny or huge: a segment of kind 1 scaled by a power of two
        Make1(p, q);
        const int e = Below(290) - 160;
        for (float* c : {&p.x, &p.y, &p.z, &q.x, &q.y, &q.z}) *c = std::ldexp(*c, e);
        break;
      }
      default: {  // special values among ordinary ones
        Make1(p, q);
        for (float* c : {&p.x, &p.y, &p.z, &q.x, &q.y, &q.z})
          if (Below(5) == 0) *c = Special();
        break;
      }
    }
  }

  // A point beside one side of t: at a fraction along it, moved away from
  // it in the plane by up to a sixth of the side's length either way (the
  // lens reaches 0.079 of it, the inside the rest), sometimes off the
  // plane, near a vertex, scaled, or nudged.
  TVector NearThreshold(const Triangle& t) {
    const int side = Below(3);
    const TVector e0 = side == 0 ? t.a : side == 1 ? t.b : t.c;
    const TVector e1 = side == 0 ? t.b : side == 1 ? t.c : t.a;
    const TVector e2 = side == 0 ? t.c : side == 1 ? t.a : t.b;
    const float s = Below(8) == 0 ? Uniform(-0.01f, 0.01f) : Uniform(0, 1);
    TVector x{e0.x + s * (e1.x - e0.x), e0.y + s * (e1.y - e0.y), e0.z + s * (e1.z - e0.z)};
    // Away from the side within the plane: along the foot of the third vertex.
    TVector mid{x.x - e2.x, x.y - e2.y, x.z - e2.z};
    const float len = std::sqrt(Sq(e1.x - e0.x) + Sq(e1.y - e0.y) + Sq(e1.z - e0.z));
    const float away = std::sqrt(Sq(mid.x) + Sq(mid.y) + Sq(mid.z));
    if (away > 0) {
      mid = {mid.x / away, mid.y / away, mid.z / away};
      float k = Uniform(-1, 1) * len / 6;
      // Half the points where the exact sum crosses 360 grads on this line,
      // found by bisection, and then a tiny way off it either side.
      if (Below(2) && len > 0) {
        float lo = 0, hi = len / 6;
        for (int step = 0; step < 40; ++step) {
          const float m = (lo + hi) / 2;
          (InsideTriangle(Along(x, mid, m), t.a, t.b, t.c) ? lo : hi) = m;
        }
        k = lo + len * std::ldexp(Uniform(-1, 1), -Below(40));
      }
      x = Along(x, mid, k);
    }
    if (Below(4) == 0) x = Along(x, t.n, len * std::ldexp(Uniform(-1, 1), -Below(30)));
    if (Below(10) == 0) {
      const int e = Below(120) - 60;
      for (float* c : {&x.x, &x.y, &x.z}) *c = std::ldexp(*c, e);
    }
    Nudge(x);
    return x;
  }

  Triangle RandomTriangle() {
    TVector v[3];
    const int e = Below(5) == 0 ? Below(120) - 60 : 0;
    for (TVector& x : v)
      x = {std::ldexp(Uniform(-40, 40), e), std::ldexp(Uniform(-40, 40), e),
           std::ldexp(Uniform(-40, 40), e)};
    if (Below(10) == 0) v[2] = v[Below(2)];  // degenerate
    Triangle t{v[0], v[1], v[2], TriangleNormal(v[0], v[1], v[2]), 0};
    t.d = PlaneDistance(t.n, t.a);
    return t;
  }

 private:
  static float Sq(float v) { return v * v; }
  static float& Axis(TVector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
  static TVector OnPlane(const Triangle& t, float s, float u) {
    return {t.a.x + s * (t.b.x - t.a.x) + u * (t.c.x - t.a.x),
            t.a.y + s * (t.b.y - t.a.y) + u * (t.c.y - t.a.y),
            t.a.z + s * (t.b.z - t.a.z) + u * (t.c.z - t.a.z)};
  }
  static TVector Along(TVector x, TVector dir, float k) {
    return {x.x + k * dir.x, x.y + k * dir.y, x.z + k * dir.z};
  }
  void Make1(TVector& p, TVector& q) {
    p = {Uniform(-50, 90), Uniform(-50, 50), Uniform(-50, 90)};
    q = {Uniform(-50, 90), Uniform(-50, 50), Uniform(-50, 90)};
  }
  // 0, or a signed distance from 2^-150 up to 4.
  float Offset() {
    if (Below(8) == 0) return 0;
    const float sign = Below(2) ? 1 : -1;
    return sign * std::ldexp(Uniform(1, 2), -Below(152));
  }
  // A component moved by a few units in the last place, or left exact.
  void Nudge(TVector& x) {
    for (float* c : {&x.x, &x.y, &x.z})
      for (int k = Below(4) == 0 ? Below(4) : 0; k > 0; --k)
        *c = std::nextafter(*c, Below(2) ? kInf : -kInf);
  }
  float Special() {
    const float values[] = {kNaN, kInf, -kInf, kMax, -kMax, kTiny, -kTiny, 0.0f, -0.0f};
    if (Below(4) == 0) return std::bit_cast<float>(std::uint32_t(gen_()));  // any bits
    return values[Below(int(std::size(values)))];
  }

  std::mt19937_64 gen_;
};

TEST_F(CollisionEquivalence, SeededSegmentsAgainstTheRoomsTriangles) {
  const std::uint64_t seed = EnvNumber("QUELVARN_EQUIVALENCE_SEED", 20261223);
  const std::uint64_t segments = EnvNumber("QUELVARN_EQUIVALENCE_SEGMENTS", 20000);
  SegmentMaker maker(seed);
  Tally tally;
  int failures = 0;
  for (std::uint64_t k = 0; k < segments && failures < 10; ++k) {
    TVector p, q;
    maker.Make(RoomTriangle(1 + maker.Below(WallCount)), p, q);
    for (int i = 1; i <= WallCount; ++i) {
      const std::string why = Compare(RoomTriangle(i), p, q, tally, i);
      if (why.empty()) continue;
      ADD_FAILURE() << "seed " << seed << ", segment " << k << ": " << why;
      ++failures;
    }
  }
  tally.Print("segments", segments, seed);
}

TEST_F(CollisionEquivalence, SeededSegmentsAgainstRandomTriangles) {
  const std::uint64_t seed = EnvNumber("QUELVARN_EQUIVALENCE_SEED", 20261223) + 1;
  const std::uint64_t triangles = EnvNumber("QUELVARN_EQUIVALENCE_SEGMENTS", 20000) / 20;
  SegmentMaker maker(seed);
  Tally tally;
  int failures = 0;
  for (std::uint64_t k = 0; k < triangles && failures < 10; ++k) {
    const Triangle t = maker.RandomTriangle();
    for (int j = 0; j < 20; ++j) {
      TVector p, q;
      maker.Make(t, p, q);
      const std::string why = Compare(t, p, q, tally);
      if (why.empty()) continue;
      ADD_FAILURE() << "seed " << seed << ", triangle " << k << ": " << why;
      ++failures;
    }
  }
  tally.Print("triangles", triangles, seed);
}

// Seeded points around the angle sum's threshold of 360 grads: beside each
// side of room and random triangles, in the plane or a little off it, from
// inside the triangle out past the lens where the side subtends 180 grads,
// near the vertices, scaled by powers of two, nudged by units in the last
// place.
TEST_F(CollisionEquivalence, SeededPointsAroundTheAngleSumThreshold) {
  const std::uint64_t seed = EnvNumber("QUELVARN_EQUIVALENCE_SEED", 20261223) + 2;
  const std::uint64_t points = EnvNumber("QUELVARN_EQUIVALENCE_SEGMENTS", 20000) * 5;
  SegmentMaker maker(seed);
  Tally tally;
  int failures = 0;
  for (std::uint64_t k = 0; k < points && failures < 10; ++k) {
    const Triangle t = maker.Below(2) ? RoomTriangle(1 + maker.Below(WallCount)) : maker.RandomTriangle();
    const TVector x = maker.NearThreshold(t);
    const std::string why = CompareAngleSum(t, x, tally);
    if (why.empty()) continue;
    ADD_FAILURE() << "seed " << seed << ", point " << k << ": " << why;
    ++failures;
  }
  tally.Print("points", points, seed);
  // The quick test must both answer and leave calls to the exact one here.
  EXPECT_GT(tally.angleSure, 0);
  EXPECT_LT(tally.angleSure, tally.angleSums);
}

}  // namespace
