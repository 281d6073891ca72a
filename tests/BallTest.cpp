// The ball: its first bounce from the start state, which triangle of a pass
// bounces it, the latch on triangle 1 and head-on contact. (The colour the
// per-pass hit flags give it is checked in a GL context: SceneGLTest.)
#include <cmath>

#include "tests/SceneFixture.h"

namespace {

using namespace Tavrix_f;
using ZentorMath::Normalize;
using ZentorMath::TVector;

// One bounce off a surface of normal n: the direction minus n, at unit length.
TVector Bounced(TVector d, TVector n) { return Normalize({d.x - n.x, d.y - n.y, d.z - n.z}); }

class Ball : public SceneFixture {};

TEST_F(Ball, FirstBounceIsOffCeilingTriangle11InFrame147AndFrame148ReArms) {
  const TVector startDir = BallDir;
  for (int frame = 1; frame <= 146; ++frame) {
    ComposeFrame();
    ASSERT_TRUE(BallArmed) << "contact in frame " << frame;
    ASSERT_TRUE(SameBits(BallDir, startDir)) << "frame " << frame;
    ASSERT_EQ(BallSpeed, 0.05f);
  }
  // The 147th pass finds segment 2's upper end above the ceiling, and
  // nothing else.
  const std::vector<std::pair<int, int>> ceilingOnly = {{2, 11}};
  EXPECT_EQ(Crossings(), ceilingOnly);

  ComposeFrame();
  EXPECT_FALSE(BallArmed);
  EXPECT_EQ(BallSpeed, 0.06f);
  EXPECT_TRUE(SameBits(BallDir, Bounced(startDir, WallNormal[11])));
  EXPECT_NEAR(BallDir.x, 0.6120564f, 1e-7);
  EXPECT_NEAR(BallDir.y, -0.5007734f, 1e-7);
  EXPECT_NEAR(BallDir.z, 0.6120564f, 1e-7);
  EXPECT_LT(BallSeg[2].First.y, 6.0f) << "the step takes the upper end back below the ceiling";

  const TVector afterBounce = BallDir;
  ComposeFrame();
  EXPECT_TRUE(BallArmed);
  EXPECT_EQ(BallSpeed, 0.05f);
  EXPECT_TRUE(SameBits(BallDir, afterBounce));
}

// A ball placed across the diagonal of a rectangle, so that one segment
// crosses both of its triangles in the same pass.
struct RectangleCase {
  const char* name;
  TVector centre;
  int segment, lower, higher;
  TVector dir;
};
void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

class BothTriangles : public SceneFixture, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(BothTriangles, OnlyTheLowerIndexBouncesTheOtherKeepsTheBallRed) {
  const RectangleCase& c = GetParam();
  PlaceBall(c.centre);
  BallDir = c.dir;
  const std::vector<std::pair<int, int>> both = {{c.segment, c.lower}, {c.segment, c.higher}};
  ASSERT_EQ(Crossings(), both);

  ComposeFrame();
  // Both triangles share one normal: one bounce, not two.
  EXPECT_TRUE(SameBits(BallDir, Bounced(c.dir, WallNormal[c.lower])));
  EXPECT_FALSE(SameBits(BallDir, Bounced(Bounced(c.dir, WallNormal[c.lower]), WallNormal[c.higher])));
  EXPECT_FALSE(BallArmed);
  EXPECT_EQ(BallSpeed, 0.06f);
}

INSTANTIATE_TEST_SUITE_P(
    Room, BothTriangles,
    ::testing::Values(RectangleCase{"FloorNearItsDiagonal", {15, -5, 18}, 2, 9, 10, {0.6f, -0.8f, 0}},
                      RectangleCase{"WallZ0NearItsDiagonal", {15, 0.5f, 1}, 3, 1, 2, {0, 0.6f, -0.8f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A contact that lasts several frames, with one triangle only.
struct LatchCase {
  const char* name;
  TVector centre;
  int triangle;
  TVector dir;
  bool bouncesEveryFrame;
};
void PrintTo(const LatchCase& c, std::ostream* os) { *os << c.name; }

class LastingContact : public SceneFixture, public ::testing::WithParamInterface<LatchCase> {};

TEST_P(LastingContact, Triangle1BouncesOnceHigherIndicesBounceInEveryContactFrame) {
  const LatchCase& c = GetParam();
  PlaceBall(c.centre);
  BallDir = c.dir;

  int contactFrames = 0, bounces = 0;
  for (int frame = 1; frame <= 200; ++frame) {
    const std::vector<std::pair<int, int>> crossings = Crossings();
    if (crossings.empty()) break;
    for (const auto& hit : crossings) ASSERT_EQ(hit.second, c.triangle);
    const TVector before = BallDir;
    ComposeFrame();
    ++contactFrames;
    EXPECT_FALSE(BallArmed) << "contact frame " << frame;
    EXPECT_EQ(BallSpeed, 0.06f) << "contact frame " << frame;
    if (!SameBits(BallDir, before)) {
      ++bounces;
      EXPECT_TRUE(SameBits(BallDir, Bounced(before, WallNormal[c.triangle]))) << "frame " << frame;
    }
  }
  ASSERT_GE(contactFrames, 2);
  EXPECT_EQ(bounces, c.bouncesEveryFrame ? contactFrames : 1);

  // The first pass without contact re-arms the ball.
  ComposeFrame();
  EXPECT_TRUE(BallArmed);
  EXPECT_EQ(BallSpeed, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Room, LastingContact,
    ::testing::Values(LatchCase{"AlongWallZ0Triangle1", {0, 3, 1}, 1, {1, 0, 0}, false},
                      LatchCase{"AlongWallX36Triangle3", {35, 3, 10}, 3, {0, 0, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Meeting a surface with BallDir equal to its normal.
struct HeadOnCase {
  const char* name;
  TVector centre;
  int triangle;
};
void PrintTo(const HeadOnCase& c, std::ostream* os) { *os << c.name; }

class HeadOn : public SceneFixture, public ::testing::WithParamInterface<HeadOnCase> {};

TEST_P(HeadOn, StopsTheBallThenTriangle1HoldsItOthersSendItBackAlongMinusN) {
  const HeadOnCase& c = GetParam();
  PlaceBall(c.centre);
  const TVector n = WallNormal[c.triangle];
  BallDir = n;
  const TVector centre = BallCentre();

  ComposeFrame();
  EXPECT_TRUE(SameBits(BallDir, TVector{0, 0, 0}));
  EXPECT_EQ(BallSpeed, 0.06f);
  EXPECT_FALSE(BallArmed);
  EXPECT_TRUE(SameBits(BallCentre(), centre)) << "at rest";

  if (c.triangle == 1) {
    for (int frame = 2; frame <= 30; ++frame) {
      ComposeFrame();
      ASSERT_FALSE(BallArmed) << "red in frame " << frame;
      ASSERT_TRUE(SameBits(BallDir, TVector{0, 0, 0})) << "frame " << frame;
      ASSERT_TRUE(SameBits(BallCentre(), centre)) << "frame " << frame;
      ASSERT_EQ(BallSpeed, 0.06f);
    }
  } else {
    ComposeFrame();
    EXPECT_EQ(BallDir, (TVector{-n.x, -n.y, -n.z}));  // zeros of either sign
    EXPECT_EQ(BallSpeed, 0.06f);
    EXPECT_FALSE(BallArmed);
    EXPECT_GT(std::fabs(BallCentre().x - centre.x), 0.05f) << "moving away";
  }
}

INSTANTIATE_TEST_SUITE_P(Room, HeadOn,
                         ::testing::Values(HeadOnCase{"WallZ0Triangle1", {0, 3, 1}, 1},
                                           HeadOnCase{"WallX36Triangle3", {35, 3, 10}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ball, ModeSwitchesChangeNeitherPlaceDirectionSpeedNorLatch) {
  RunFrames(147);  // just bounced: disarmed, speed 0.06
  const TSegment seg[3] = {BallSeg[1], BallSeg[2], BallSeg[3]};
  const TVector dir = BallDir;
  for (void (*set)() : {SetLinesMode, SetLinesMode, SetSphereMode, SetSphereMode}) {
    set();
    for (int k = 1; k <= 3; ++k) {
      EXPECT_TRUE(SameBits(BallSeg[k].First, seg[k - 1].First));
      EXPECT_TRUE(SameBits(BallSeg[k].Second, seg[k - 1].Second));
    }
    EXPECT_TRUE(SameBits(BallDir, dir));
    EXPECT_EQ(BallSpeed, 0.06f);
    EXPECT_FALSE(BallArmed);
    EXPECT_NE(LinesMode, SphereMode);
  }
}

}  // namespace
