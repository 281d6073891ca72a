// The ball and the viewer stay in the room: the bounce of a disarmed ball
// that heads into the triangle it crosses, the camera's refusal of any move
// that carries its centre through a triangle, the two runs that used to
// leave the room, and random key walks that must never leave it.
//
// scripts/stress runs the long forms, set through the environment:
//   QUELVARN_FLIGHT_FRAMES  frames of free flight (default 60,000)
//   QUELVARN_WALKS, QUELVARN_WALK_FRAMES, QUELVARN_WALK_SEED
//                           walks, frames per walk, first seed (6, 5,000, 1)
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Tavrix_f/Camera.h"
#include "tests/SceneFixture.h"

namespace {

using namespace Tavrix_f;
using namespace Platform;
using ZentorMath::TVector;

class Containment : public SceneFixture {};

int EnvInt(const char* name, int fallback) { return int(EnvSetting(name, fallback)); }

// The room's box: x -6..36, y -6..6, z 0..36; also on the open side of the
// slanted wall and outside the pillar. The slack allows for a point that
// sits on a surface.
std::string WhereOutside(TVector p) {
  constexpr double kSlack = 1e-4;
  if (p.x < -6 - kSlack || p.x > 36 + kSlack) return "x outside -6..36";
  if (p.y < -6 - kSlack || p.y > 6 + kSlack) return "y outside -6..6";
  if (p.z < -kSlack || p.z > 36 + kSlack) return "z outside 0..36";
  // The slanted wall runs from (x, z) = (-6, 0) to (0, 36).
  if (6.0 * (p.x + 6) - p.z < -kSlack) return "beyond the slanted wall";
  // The pillar: |x - 21| + |z - 21| < 3.
  if (std::abs(p.x - 21.0) + std::abs(p.z - 21.0) < 3 - kSlack) return "inside the pillar";
  return "";
}

void ExpectBits(TVector got, TVector want, const char* what) {
  EXPECT_TRUE(SameBits(got, want)) << what << ": " << ::testing::PrintToString(got) << " want "
                                   << ::testing::PrintToString(want);
}

// --- The room's seams -------------------------------------------------------------

// A segment through the diagonal that a rectangle's two triangles share must
// hit at least one of them. Points on the diagonal see two opposite vertices
// at 200 grads, where rounding used to make the angle NaN for both.
TEST_F(Containment, NoSegmentThroughADiagonalMissesBothTriangles) {
  struct Seam {
    const char* name;
    int first;       // the rectangle's first triangle; the second is first + 1
    TVector across;  // half of the segment, across the plane
  } seams[] = {{"wall z = 0", 1, {0, 0, 1}}, {"floor", 9, {0, 1, 0}}};
  constexpr int kSteps = 42000;
  for (const Seam& seam : seams) {
    SCOPED_TRACE(seam.name);
    const TVector b = WallB[seam.first], c = WallC[seam.first];
    int holes = 0;
    for (int k = 1; k < kSteps; ++k) {
      const long double t = static_cast<long double>(k) / kSteps;
      const TVector x{float(b.x + (c.x - b.x) * t), float(b.y + (c.y - b.y) * t),
                      float(b.z + (c.z - b.z) * t)};
      const TVector p{x.x - seam.across.x, x.y - seam.across.y, x.z - seam.across.z};
      const TVector q{x.x + seam.across.x, x.y + seam.across.y, x.z + seam.across.z};
      bool hit = false;
      for (int i : {seam.first, seam.first + 1})
        hit = hit || ZentorMath::SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], p, q);
      if (!hit) ++holes;
    }
    EXPECT_EQ(holes, 0) << "of " << kSteps - 1 << " points on the diagonal";
  }
}

// --- The ball --------------------------------------------------------------------

// In free flight the ball bounces off slanted triangle 8 at frame 53,358 and
// then heads into the wall z = 0 while that contact lasts. Every later pass
// crosses triangle 1 first with the ball disarmed: without the bounce of a
// disarmed ball heading into it, it would pass through the wall and fly on.
TEST_F(Containment, FreeFlightBouncesOffWallZ0AfterTheSlantedWallAndStaysInTheRoom) {
  RunFrames(53358);
  ExpectBits(BallCentre(), {-3.6499991f, -2.4178166f, 1.9892966f}, "centre at 53,358");
  ExpectBits(BallDir, {0.30636463f, -0.0049181078f, -0.95190156f}, "direction off triangle 8");
  ASSERT_FALSE(BallArmed);

  ComposeFrame();  // 53,359: the ball crosses triangle 1, disarmed, heading into it
  ExpectBits(BallDir, {0.987774909f, -0.0158568677f, 0.155078083f}, "direction off triangle 1");
  EXPECT_EQ(BallSpeed, 0.06f);

  const int frames = EnvInt("QUELVARN_FLIGHT_FRAMES", 60000);
  for (int frame = 53360; frame <= frames; ++frame) {
    ComposeFrame();
    const std::string where = WhereOutside(BallCentre());
    ASSERT_EQ(where, "") << "frame " << frame << ", ball at "
                         << ::testing::PrintToString(BallCentre());
  }
}

// A ball that lasts in contact with one triangle, placed and aimed by hand.
struct DisarmedCase {
  const char* name;
  TVector centre;
  TVector dir;
  bool armed;      // BallArmed before the frame
  bool bounces;    // BallDir changes in the frame
  int bounceOff;   // the triangle whose normal the bounce subtracts
};
void PrintTo(const DisarmedCase& c, std::ostream* os) { *os << c.name; }

class DisarmedContact : public SceneFixture, public ::testing::WithParamInterface<DisarmedCase> {};

TEST_P(DisarmedContact, BouncesOnlyWhenHeadingIntoTheTriangleItCrossesAndOncePerPass) {
  const DisarmedCase& c = GetParam();
  PlaceBall(c.centre);
  BallDir = c.dir;
  BallArmed = c.armed;
  BallSpeed = 0.06f;
  ASSERT_FALSE(Crossings().empty());

  ComposeFrame();
  const TVector n = WallNormal[c.bounceOff];
  const TVector bent{c.dir.x - n.x, c.dir.y - n.y, c.dir.z - n.z};
  if (c.bounces)
    ExpectBits(BallDir, ZentorMath::Normalize(bent), "bounced");
  else
    ExpectBits(BallDir, c.dir, "unchanged");
  EXPECT_FALSE(BallArmed);
  EXPECT_EQ(BallSpeed, 0.06f);
}

INSTANTIATE_TEST_SUITE_P(
    Room, DisarmedContact,
    ::testing::Values(
        // Wall z = 0, whose normal is (0, 0, -1): into it is -z.
        DisarmedCase{"IntoTriangle1", {6, 3, 1}, {0.6f, 0, -0.8f}, false, true, 1},
        DisarmedCase{"OutOfTriangle1KeepsTheLatch", {6, 3, 1}, {0.6f, 0, 0.8f}, false, false, 1},
        DisarmedCase{"AlongTriangle1KeepsTheLatch", {6, 3, 1}, {1, 0, 0}, false, false, 1},
        DisarmedCase{"AtRestAgainstTriangle1", {6, 3, 1}, {0, 0, 0}, false, false, 1},
        // In the corner of wall z = 0 (triangle 2) and the floor (9): the
        // armed ball bounces off triangle 2 and, although it still heads
        // into the floor, not a second time in the same pass.
        DisarmedCase{"CornerBouncesOncePerPass", {30, -5, 1}, {0, -0.6f, -0.8f}, true, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The camera ------------------------------------------------------------------

TEST_F(Containment, AStepThroughAWallIsRefusedButTheTurnOfTheFrameStays) {
  CamPos = {6, 0, 0.1f};  // a step of 0.2 towards z = 0 would end behind it
  KeyDown(kKeyDown);
  KeyDown(kKeyRight);
  MoveCamera();
  ExpectBits(CamPos, {6, 0, 0.1f}, "position");
  EXPECT_EQ(CamRot.y, 177.0f);
}

TEST_F(Containment, APushThatWouldCarryTheCentreThroughAnotherWallIsNotTaken) {
  // In the sharp corner of the wall z = 0 and the slanted wall: the wall's
  // push of 0.2 along +z would put the centre beyond the slanted wall, and
  // the slanted wall's push would put it behind z = 0.
  const TVector start{-5.99f, 0, 0.001f};
  CamPos = start;
  const TVector pushedByWall{start.x, start.y, start.z + CamStep};
  ASSERT_NE(WhereOutside(pushedByWall), "");
  ASSERT_TRUE(ProbeHits(start, 2, 1) || ProbeHits(start, 2, 2)) << "the wall z = 0 would push";
  ASSERT_TRUE(ProbeHits(start, 0, 7) || ProbeHits(start, 0, 8)) << "the slanted wall would push";
  for (int i : {1, 2, 7, 8}) {
    CollideCamera(i);
    ExpectBits(CamPos, start, ("after triangle " + std::to_string(i)).c_str());
  }
}

// Down, Space and Right held from the start walk the camera backwards and to
// the right into the corner of the wall z = 0 and the slanted wall; it used
// to leave the room there by frame 400, at (-49.14, 0, -45.94).
TEST_F(Containment, TheCornerWalkStopsInTheCorner) {
  KeyDown(kKeyDown);
  KeyDown(kKeySpace);
  KeyDown(kKeyRight);
  RunFrames(180);
  ExpectBits(CamPos, {-3.93199897f, 0, 0.18866998f}, "frame 180");
  RunFrames(220);
  ExpectBits(CamPos, {-3.85176826f, 0, 0.308627963f}, "frame 400");
}

// --- Random key walks ------------------------------------------------------------

// A walk is a run of chords: each of the nine keys is in a chord with even
// odds, so several are held at once, for 1 to 120 frames, then released. The ball and the camera
// are checked after every frame.
TEST_F(Containment, RandomKeyWalksNeverLeaveTheRoom) {
  const std::uint16_t keys[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyHome,
                                kKeyEnd, kKeyPageUp, kKeyPageDown, kKeySpace};
  const int walks = EnvInt("QUELVARN_WALKS", 6);
  const int frames = EnvInt("QUELVARN_WALK_FRAMES", 5000);
  const int firstSeed = EnvInt("QUELVARN_WALK_SEED", 1);
  for (int seed = firstSeed; seed < firstSeed + walks; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetProgramState();
    InitSceneState();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> hold(1, 120);
    std::bernoulli_distribution inChord(0.5);
    std::vector<std::uint16_t> chord;
    int releaseAt = 1;
    for (int frame = 1; frame <= frames; ++frame) {
      if (frame == releaseAt) {
        for (std::uint16_t key : chord) KeyUp(key);
        chord.clear();
        for (std::uint16_t key : keys)
          if (inChord(rng)) chord.push_back(key);
        for (std::uint16_t key : chord) KeyDown(key);
        releaseAt = frame + hold(rng);
      }
      ComposeFrame();
      const std::string ball = WhereOutside(BallCentre());
      ASSERT_EQ(ball, "") << "frame " << frame << ", ball at "
                          << ::testing::PrintToString(BallCentre());
      const std::string camera = WhereOutside(CamPos);
      ASSERT_EQ(camera, "") << "frame " << frame << ", camera at "
                            << ::testing::PrintToString(CamPos);
    }
  }
}

}  // namespace
