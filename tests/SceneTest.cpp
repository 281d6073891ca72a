// The scene's start state: the static start values of every program-wide
// variable, what InitSceneState sets (and what it leaves alone), the room's
// vertex, texture-coordinate and normal tables, the normals' orientation, and
// a start in which nothing touches anything.
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Textures.h"
#include "ZentorMath/ZentorMath.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

using namespace Tavrix_f;
using ZentorMath::Dot;
using ZentorMath::PlaneDistance;
using ZentorMath::SegmentHitsTriangle;
using ZentorMath::TriangleNormal;

// The declared types are part of the state's layout: 32-bit floats, one-byte
// Booleans, 1-based tables of 20 and 3 entries.
static_assert(std::is_same_v<decltype(FieldOfView), float>);
static_assert(std::is_same_v<decltype(NearPlane), float>);
static_assert(std::is_same_v<decltype(FarPlane), float>);
static_assert(std::is_same_v<decltype(CamPos), TVector>);
static_assert(std::is_same_v<decltype(CamRot), TVector>);
static_assert(std::is_same_v<decltype(CamStep), const float>);
static_assert(std::is_same_v<decltype(BallArmed), bool>);
static_assert(std::is_same_v<decltype(BallDir), TVector>);
static_assert(std::is_same_v<decltype(BallSpeed), float>);
static_assert(std::is_same_v<decltype(LinesMode), bool>);
static_assert(std::is_same_v<decltype(SphereMode), bool>);
static_assert(std::is_same_v<decltype(BallHit[1]), bool&>);
static_assert(std::is_same_v<decltype(BallSeg[1].First), TVector>);
static_assert(std::is_same_v<decltype(WallA[1]), TVector&>);
static_assert(std::is_same_v<decltype(WallTexA[1].u), float>);
static_assert(sizeof(bool) == 1 && sizeof(float) == 4 && sizeof(TVector) == 12);
static_assert(WallCount == 20 && WallA.Count() == 20 && WallNormal.Count() == 20 &&
              WallTexC.Count() == 20 && BallSeg.Count() == 3 && BallHit.Count() == 3);
static_assert(CamStep == 0.2f);

// Lists every program-wide variable of the scene and the held-key flags that
// is not at its static start value: zero or false, except BallSpeed 0.05.
std::string StaticStartMismatches() {
  std::ostringstream out;
  const auto zeroVec = [&](const char* name, int i, TVector v) {
    if (!(v == TVector{})) out << name << "[" << i << "] ";
  };
  for (int i = 1; i <= WallCount; ++i) {
    zeroVec("WallA", i, WallA[i]);
    zeroVec("WallB", i, WallB[i]);
    zeroVec("WallC", i, WallC[i]);
    zeroVec("WallNormal", i, WallNormal[i]);
    if (Bits(WallDistance[i]) != 0) out << "WallDistance[" << i << "] ";
    for (const TTexCoord* t : {&WallTexA[i], &WallTexB[i], &WallTexC[i]})
      if (t->u != 0 || t->v != 0) out << "WallTex[" << i << "] ";
  }
  if (FieldOfView != 0) out << "FieldOfView ";
  if (NearPlane != 0) out << "NearPlane ";
  if (FarPlane != 0) out << "FarPlane ";
  zeroVec("CamPos", 0, CamPos);
  zeroVec("CamRot", 0, CamRot);
  for (int k = 1; k <= 3; ++k) {
    zeroVec("BallSeg.First", k, BallSeg[k].First);
    zeroVec("BallSeg.Second", k, BallSeg[k].Second);
    if (BallHit[k]) out << "BallHit[" << k << "] ";
  }
  if (BallArmed) out << "BallArmed ";
  zeroVec("BallDir", 0, BallDir);
  if (Bits(BallSpeed) != Bits(0.05f)) out << "BallSpeed ";
  if (LinesMode) out << "LinesMode ";
  if (SphereMode) out << "SphereMode ";
  for (bool key : {KeyForward, KeyBack, KeyRight, KeyLeft, KeyHome, KeyEnd, KeyPageUp,
                   KeyPageDown, KeySpace})
    if (key) out << "a held-key flag ";
  for (int k = 1; k <= TextureSlotCount; ++k)
    if (TextureNames[k] != 0) out << "TextureNames[" << k << "] ";
  return out.str();
}

// The program never calls ResetProgramState: it starts from the variables'
// initialisers. A death-test child is a fresh execution of this binary, so it
// sees them before any test has touched the state.
TEST(SceneStaticStart, InitialisersAreTheStaticStartValues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string wrong = StaticStartMismatches();
        std::cerr << wrong;
        std::exit(wrong.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

class SceneStart : public testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    InitSceneState();
  }
  void TearDown() override { ResetProgramState(); }
};

TEST_F(SceneStart, ProjectionCameraAndBall) {
  EXPECT_EQ(FieldOfView, 30.0f);
  EXPECT_EQ(Bits(NearPlane), Bits(0.1f));
  EXPECT_EQ(FarPlane, 100000.0f);
  EXPECT_EQ(CamPos, (TVector{6, 0, 12}));
  EXPECT_EQ(CamRot, (TVector{0, 180, 0}));
  EXPECT_EQ(Bits(CamStep), Bits(0.2f));

  EXPECT_TRUE(BallArmed);
  EXPECT_EQ(Bits(BallDir.x), Bits(0.55f));
  EXPECT_EQ(Bits(BallDir.y), Bits(0.55f));
  EXPECT_EQ(Bits(BallDir.z), Bits(0.55f));
  EXPECT_NEAR(ZentorMath::Magnitude(BallDir), 0.9526f, 1e-4f);  // not normalised
  EXPECT_EQ(Bits(BallSpeed), Bits(0.05f));
  EXPECT_FALSE(LinesMode);
  EXPECT_TRUE(SphereMode);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(BallHit[k]) << k;
}

TEST_F(SceneStart, BallSegmentsCrossAtTheCentre) {
  const TSegment want[3] = {
      {{-2, 0, 10}, {2, 0, 10}},
      {{0, 2, 10}, {0, -2, 10}},  // from the upper end down
      {{0, 0, 8}, {0, 0, 12}},
  };
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(BallSeg[k].First, want[k - 1].First);
    EXPECT_EQ(BallSeg[k].Second, want[k - 1].Second);
  }
}

TEST_F(SceneStart, InitLeavesWhatItDoesNotSet) {
  // Values that frames and keys change; a second InitSceneState must not
  // touch them, BallSpeed least of all.
  BallSpeed = 0.06f;
  CamPos.y = 3;
  CamRot.x = 10;
  CamRot.z = 20;
  BallHit[2] = true;
  LinesMode = true;
  InitSceneState();
  EXPECT_EQ(BallSpeed, 0.06f);
  EXPECT_EQ(CamPos, (TVector{6, 3, 12}));
  EXPECT_EQ(CamRot, (TVector{10, 180, 20}));
  EXPECT_TRUE(BallHit[2]);
  EXPECT_TRUE(LinesMode);
}

TEST_F(SceneStart, ResetRestoresTheStaticStartValues) {
  CamPos = {1, 2, 3};
  CamRot = {4, 5, 6};
  BallSeg[1].First = {7, 7, 7};
  BallHit[1] = BallHit[3] = true;
  BallDir = {-1, 0, 0};
  BallSpeed = 0.06f;
  LinesMode = true;
  KeyForward = KeySpace = KeyPageDown = true;
  TextureNames[1] = 5;
  TextureNames[TextureSlotCount] = 9;
  ASSERT_NE(StaticStartMismatches(), "");

  ResetProgramState();
  EXPECT_EQ(StaticStartMismatches(), "");
}

// The room as built: vertices in order, texture coordinates, and the normal
// that TriangleNormal gives for that order, rounded to floats.
constexpr float kR = 0.70710677f;   // 1/sqrt 2
constexpr float kSx = -0.98639393f; // the slanted wall: (-6, 0, 1)/sqrt 37
constexpr float kSz = 0.16439900f;

struct RoomRow {
  TVector a, b, c, normal;
};

const RoomRow kRoomRows[WallCount] = {
    {{-6, 6, 0}, {36, 6, 0}, {-6, -6, 0}, {0, 0, -1}},  // wall z = 0
    {{36, 6, 0}, {36, -6, 0}, {-6, -6, 0}, {0, 0, -1}},
    {{36, 6, 0}, {36, 6, 36}, {36, -6, 0}, {1, 0, 0}},  // wall x = 36
    {{36, 6, 36}, {36, -6, 36}, {36, -6, 0}, {1, 0, 0}},
    {{36, 6, 36}, {0, 6, 36}, {36, -6, 36}, {0, 0, 1}},  // wall z = 36
    {{0, 6, 36}, {0, -6, 36}, {36, -6, 36}, {0, 0, 1}},
    {{0, 6, 36}, {-6, 6, 0}, {0, -6, 36}, {kSx, 0, kSz}},  // slanted wall
    {{-6, 6, 0}, {-6, -6, 0}, {0, -6, 36}, {kSx, 0, kSz}},
    {{-6, -6, 0}, {36, -6, 0}, {-6, -6, 36}, {0, -1, 0}},  // floor
    {{36, -6, 0}, {36, -6, 36}, {-6, -6, 36}, {0, -1, 0}},
    {{-6, 6, 36}, {36, 6, 36}, {-6, 6, 0}, {0, 1, 0}},  // ceiling
    {{36, 6, 36}, {36, 6, 0}, {-6, 6, 0}, {0, 1, 0}},
    {{18, 6, 21}, {21, 6, 24}, {18, -6, 21}, {kR, 0, -kR}},  // pillar
    {{21, 6, 24}, {21, -6, 24}, {18, -6, 21}, {kR, 0, -kR}},
    {{21, 6, 24}, {24, 6, 21}, {21, -6, 24}, {-kR, 0, -kR}},
    {{24, 6, 21}, {24, -6, 21}, {21, -6, 24}, {-kR, 0, -kR}},
    {{24, 6, 21}, {21, 6, 18}, {24, -6, 21}, {-kR, 0, kR}},
    {{21, 6, 18}, {21, -6, 18}, {24, -6, 21}, {-kR, 0, kR}},
    {{21, 6, 18}, {18, 6, 21}, {21, -6, 18}, {kR, 0, kR}},
    {{18, 6, 21}, {18, -6, 21}, {21, -6, 18}, {kR, 0, kR}},
};

TEST_F(SceneStart, VerticesAndNormalsOfAllTwentyTriangles) {
  for (int i = 1; i <= WallCount; ++i) {
    SCOPED_TRACE(i);
    const RoomRow& row = kRoomRows[i - 1];
    EXPECT_EQ(WallA[i], row.a);
    EXPECT_EQ(WallB[i], row.b);
    EXPECT_EQ(WallC[i], row.c);
    EXPECT_EQ(WallNormal[i], row.normal);
  }
}

TEST_F(SceneStart, NormalComponentsHaveTheirExactBits) {
  EXPECT_EQ(Bits(WallNormal[13].x), 0x3F3504F3u);  // 0.70710677
  EXPECT_EQ(Bits(WallNormal[13].z), 0xBF3504F3u);
  EXPECT_EQ(Bits(WallNormal[7].x), 0xBF7C8450u);  // -0.98639393
  EXPECT_EQ(Bits(WallNormal[7].z), 0x3E285836u);  // 0.16439900
  EXPECT_EQ(Bits(WallNormal[1].z), Bits(-1.0f));
}

TEST_F(SceneStart, PlaneTableHoldsTheBitsTheVerticesGive) {
  // The collision tests read the plane from the tables instead of forming it
  // from the vertices; the two must agree to the bit, sign of zero included.
  for (int i = 1; i <= WallCount; ++i) {
    SCOPED_TRACE(i);
    const TVector n = TriangleNormal(WallA[i], WallB[i], WallC[i]);
    EXPECT_EQ(Bits(WallNormal[i].x), Bits(n.x));
    EXPECT_EQ(Bits(WallNormal[i].y), Bits(n.y));
    EXPECT_EQ(Bits(WallNormal[i].z), Bits(n.z));
    EXPECT_EQ(Bits(WallDistance[i]), Bits(PlaneDistance(n, WallA[i])));
  }
  EXPECT_EQ(WallDistance[3], -36.0f);  // x = 36 with N = (1, 0, 0)
  EXPECT_EQ(WallDistance[9], -6.0f);   // y = -6 with N = (0, -1, 0)
}

TEST_F(SceneStart, TextureCoordinates) {
  struct Tex {
    TTexCoord a, b, c;
  };
  // Walls: the image three times along, once from ceiling to floor; floor
  // and ceiling three by three; each pillar face once.
  const Tex wallFirst{{0, 0}, {3, 0}, {0, 1}}, wallSecond{{3, 0}, {3, 1}, {0, 1}};
  const Tex flatFirst{{0, 0}, {3, 0}, {0, 3}}, flatSecond{{3, 0}, {3, 3}, {0, 3}};
  const Tex pillarFirst{{0, 0}, {1, 0}, {0, 1}}, pillarSecond{{1, 0}, {1, 1}, {0, 1}};
  const auto same = [](TTexCoord x, TTexCoord y) { return x.u == y.u && x.v == y.v; };
  for (int i = 1; i <= WallCount; ++i) {
    SCOPED_TRACE(i);
    const bool first = i % 2 == 1;
    const Tex& want = i <= 8    ? (first ? wallFirst : wallSecond)
                      : i <= 12 ? (first ? flatFirst : flatSecond)
                                : (first ? pillarFirst : pillarSecond);
    EXPECT_TRUE(same(WallTexA[i], want.a));
    EXPECT_TRUE(same(WallTexB[i], want.b));
    EXPECT_TRUE(same(WallTexC[i], want.c));
  }
}

float SignedDistance(int i, TVector x) {
  return Dot(WallNormal[i], x) + PlaneDistance(WallNormal[i], WallA[i]);
}

TEST_F(SceneStart, NormalsPointAwayFromTheOpenSpace) {
  // For each pair of triangles on one surface: a point of the open space in
  // front of it (negative side) and a point behind it (positive side).
  struct Case {
    int first;
    TVector front, behind;
  } cases[] = {
      {1, {15, 0, 1}, {15, 0, -1}},
      {3, {35, 0, 15}, {37, 0, 15}},
      {5, {15, 0, 35}, {15, 0, 37}},
      {7, {-3, 0, 12}, {-5, 0, 12}},  // the slanted wall passes x = -4 at z = 12
      {9, {15, -5, 15}, {15, -7, 15}},
      {11, {15, 5, 15}, {15, 7, 15}},
      // Pillar faces, from the corner of the square around the pillar that
      // faces them; behind each is the pillar's centre.
      {13, {18, 0, 24}, {21, 0, 21}},
      {15, {24, 0, 24}, {21, 0, 21}},
      {17, {24, 0, 18}, {21, 0, 21}},
      {19, {18, 0, 18}, {21, 0, 21}},
  };
  for (const Case& c : cases) {
    for (int i = c.first; i <= c.first + 1; ++i) {
      SCOPED_TRACE(i);
      EXPECT_LT(SignedDistance(i, c.front), 0);
      EXPECT_GT(SignedDistance(i, c.behind), 0);
    }
  }
  // The room is convex: a point inside it is in front of every outer triangle.
  for (const TVector x : {CamPos, TVector{0, 0, 35}, TVector{35, 5, 1}, TVector{-5, -5, 1}})
    for (int i = 1; i <= 12; ++i) EXPECT_LT(SignedDistance(i, x), 0) << i;
}

TEST_F(SceneStart, FloorReachesBeyondTheSlantedWall) {
  // The slanted wall passes x = -1 at z = 30; (-5, -6, 30) is outside the
  // walls' footprint but still on floor triangle 9.
  const TVector x{-5, -6, 30};
  EXPECT_GT(SignedDistance(7, x), 0);
  EXPECT_GT(SignedDistance(8, x), 0);
  EXPECT_TRUE(ZentorMath::InsideTriangle(x, WallA[9], WallB[9], WallC[9]));
  const TVector above{-5, -5, 30}, below{-5, -7, 30};
  EXPECT_TRUE(SegmentHitsTriangle(WallA[9], WallB[9], WallC[9], above, below));
  EXPECT_FALSE(SegmentHitsTriangle(WallA[10], WallB[10], WallC[10], above, below));
  EXPECT_FALSE(SegmentHitsTriangle(WallA[7], WallB[7], WallC[7], above, below));
  EXPECT_FALSE(SegmentHitsTriangle(WallA[8], WallB[8], WallC[8], above, below));
}

TEST_F(SceneStart, NothingTouchesAnyTriangle) {
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= WallCount; ++i)
      EXPECT_FALSE(SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], BallSeg[k].First,
                                       BallSeg[k].Second))
          << "ball segment " << k << ", triangle " << i;
  // The camera's probes: 2 units either way along each axis.
  const TVector axes[3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  for (const TVector& a : axes) {
    const TVector p{CamPos.x - a.x, CamPos.y - a.y, CamPos.z - a.z};
    const TVector q{CamPos.x + a.x, CamPos.y + a.y, CamPos.z + a.z};
    for (int i = 1; i <= WallCount; ++i)
      EXPECT_FALSE(SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], p, q))
          << "camera probe " << testing::PrintToString(a) << ", triangle " << i;
  }
}

}  // namespace
