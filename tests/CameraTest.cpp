// The camera: one frame of each held key and of opposite keys, the pitch
// that is never clamped, and the push back out of walls: head-on, into the
// floor, in a corner and on the diagonal two triangles share.
#include <string>
#include <vector>

#include "Tavrix_f/Camera.h"
#include "tests/SceneFixture.h"

namespace {

using namespace Tavrix_f;
using namespace Platform;
using ZentorMath::TVector;

float Component(TVector v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

class Camera : public SceneFixture {};

TEST_F(Camera, WithNoKeyHeldMoveCameraChangesNothing) {
  const TVector pos = CamPos, rot = CamRot;
  MoveCamera();
  EXPECT_TRUE(SameBits(CamPos, pos));
  EXPECT_TRUE(SameBits(CamRot, rot));
}

// One frame from the start state, (6, 0, 12) heading 180, with keys held.
struct OneFrameCase {
  const char* name;
  std::vector<std::uint16_t> keys;
  TVector pos, rot;
};
void PrintTo(const OneFrameCase& c, std::ostream* os) { *os << c.name; }

class OneFrame : public SceneFixture, public ::testing::WithParamInterface<OneFrameCase> {};

TEST_P(OneFrame, MovesAndTurnsByOneStep) {
  const OneFrameCase& c = GetParam();
  for (std::uint16_t key : c.keys) KeyDown(key);
  ComposeFrame();
  EXPECT_FLOAT_EQ(CamPos.x, c.pos.x);
  EXPECT_FLOAT_EQ(CamPos.y, c.pos.y);
  EXPECT_FLOAT_EQ(CamPos.z, c.pos.z);
  EXPECT_FLOAT_EQ(CamRot.x, c.rot.x);
  EXPECT_FLOAT_EQ(CamRot.y, c.rot.y);
  EXPECT_EQ(CamRot.z, 0.0f);
}

const TVector kStart{6, 0, 12}, kHeading180{0, 180, 0};

INSTANTIATE_TEST_SUITE_P(
    Keys, OneFrame,
    ::testing::Values(
        OneFrameCase{"Up", {kKeyUp}, {6, 0, 12.2f}, kHeading180},
        OneFrameCase{"Down", {kKeyDown}, {6, 0, 11.8f}, kHeading180},
        OneFrameCase{"Right", {kKeyRight}, kStart, {0, 177, 0}},
        OneFrameCase{"Left", {kKeyLeft}, kStart, {0, 183, 0}},
        OneFrameCase{"RightWithSpace", {kKeySpace, kKeyRight}, {5.8f, 0, 12}, kHeading180},
        OneFrameCase{"LeftWithSpace", {kKeySpace, kKeyLeft}, {6.2f, 0, 12}, kHeading180},
        OneFrameCase{"Home", {kKeyHome}, kStart, {3, 180, 0}},
        OneFrameCase{"End", {kKeyEnd}, kStart, {-3, 180, 0}},
        OneFrameCase{"PageUp", {kKeyPageUp}, {6, 0.2f, 12}, kHeading180},
        OneFrameCase{"PageDown", {kKeyPageDown}, {6, -0.2f, 12}, kHeading180},
        OneFrameCase{"SpaceAlone", {kKeySpace}, kStart, kHeading180},
        OneFrameCase{"UpAndDownCancel", {kKeyUp, kKeyDown}, kStart, kHeading180},
        OneFrameCase{"RightAndLeftCancel", {kKeyRight, kKeyLeft}, kStart, kHeading180},
        OneFrameCase{"SideStepsCancel", {kKeySpace, kKeyRight, kKeyLeft}, kStart, kHeading180},
        OneFrameCase{"HomeAndEndCancel", {kKeyHome, kKeyEnd}, kStart, kHeading180},
        OneFrameCase{"PageUpAndPageDownCancel", {kKeyPageUp, kKeyPageDown}, kStart, kHeading180}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Camera, HomeHeldFor40FramesPitchesTo120WithoutClamping) {
  KeyDown(kKeyHome);
  RunFrames(40);
  EXPECT_EQ(CamRot.x, 120.0f);
  EXPECT_EQ(CamRot.y, 180.0f);
}

// Holding a key that walks or sinks the camera into a surface: once the
// probe reaches it, each frame's step and push cancel. "Shown" is CamPos
// after MoveCamera, from which the frame is drawn; "stored" after the pass.
struct PushCase {
  const char* name;
  std::uint16_t key;
  TVector start;
  int axis;
  float shown, stored;
};
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class HeldIntoSurface : public SceneFixture, public ::testing::WithParamInterface<PushCase> {};

TEST_P(HeldIntoSurface, StepAndPushCancelEveryFrame) {
  const PushCase& c = GetParam();
  CamPos = c.start;
  KeyDown(c.key);
  std::vector<float> shown, stored;
  for (int frame = 1; frame <= 80; ++frame) {
    ApplyCamera();
    shown.push_back(Component(CamPos, c.axis));
    DrawWalls();
    stored.push_back(Component(CamPos, c.axis));
  }
  for (int frame = 70; frame <= 80; ++frame) {
    EXPECT_NEAR(shown[frame - 1], c.shown, 1e-4) << "frame " << frame;
    EXPECT_NEAR(stored[frame - 1], c.stored, 1e-4) << "frame " << frame;
    EXPECT_EQ(stored[frame - 1], stored[69]) << "frame " << frame;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (axis == c.axis) continue;
    EXPECT_FLOAT_EQ(Component(CamPos, axis), Component(c.start, axis));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Room, HeldIntoSurface,
    ::testing::Values(PushCase{"DownIntoWallZ0", kKeyDown, {6, 0, 12}, 2, 1.8f, 2.0f},
                      PushCase{"PageDownToTheFloor", kKeyPageDown, {6, 0, 12}, 1, -4.0f, -3.8f},
                      // Both triangles of the wall would take the Z probe here.
                      PushCase{"DownTowardsTheSharedDiagonal", kKeyDown, {15, 0, 12}, 2, 1.8f, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Camera, OnTheSharedDiagonalTheFirstTrianglesPushClearsTheProbe) {
  CamPos = {15, 0, 12};
  KeyDown(kKeyDown);
  RunFrames(70);
  ApplyCamera();
  const TVector shown = CamPos;
  ASSERT_TRUE(ProbeHits(shown, 2, 1));
  ASSERT_TRUE(ProbeHits(shown, 2, 2));
  DrawWalls();
  EXPECT_NEAR(CamPos.z - shown.z, 0.2f, 1e-5) << "one push, not two";
  EXPECT_FALSE(ProbeHits(CamPos, 2, 2));
}

TEST_F(Camera, InACornerTwoTrianglesPushEachAlongItsOwnNormal) {
  CamPos = {34.5f, 0, 1.5f};
  ASSERT_TRUE(ProbeHits(CamPos, 2, 2)) << "Z probe through the wall z = 0";
  ASSERT_TRUE(ProbeHits(CamPos, 0, 3)) << "X probe through the wall x = 36";
  ComposeFrame();
  EXPECT_FLOAT_EQ(CamPos.x, 34.3f);
  EXPECT_EQ(CamPos.y, 0.0f);
  EXPECT_FLOAT_EQ(CamPos.z, 1.7f);
}

}  // namespace
