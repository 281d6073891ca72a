// A fixture for the simulation tests: the scene as the window starts it,
// frames run through the window's own ComposeFrame with no GL context
// (the GL calls draw nothing, the simulation runs), and a few helpers to
// place the ball and ask which triangles its segments cross.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Scene.h"
#include "tests/TestSupport.h"

class SceneFixture : public ::testing::Test {
 protected:
  using TVector = ZentorMath::TVector;

  void SetUp() override {
    Tavrix_f::ResetProgramState();
    Tavrix_f::InitSceneState();
  }
  void TearDown() override { Tavrix_f::ResetProgramState(); }

  static void RunFrames(int n) {
    for (int f = 0; f < n; ++f) Tavrix_f::ComposeFrame();
  }

  // The ball's segments laid out as at the start, around centre c.
  static void PlaceBall(TVector c) {
    using Tavrix_f::BallSeg;
    BallSeg[1] = {{c.x - 2, c.y, c.z}, {c.x + 2, c.y, c.z}};
    BallSeg[2] = {{c.x, c.y + 2, c.z}, {c.x, c.y - 2, c.z}};
    BallSeg[3] = {{c.x, c.y, c.z - 2}, {c.x, c.y, c.z + 2}};
  }

  static bool SegmentCrosses(int k, int i) {
    using namespace Tavrix_f;
    return ZentorMath::SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], BallSeg[k].First,
                                           BallSeg[k].Second);
  }

  // Probe of the given axis (0 x, 1 y, 2 z) around c, as the camera forms
  // it, against triangle i.
  static bool ProbeHits(TVector c, int axis, int i) {
    TVector minus = c, plus = c;
    float* m[] = {&minus.x, &minus.y, &minus.z};
    float* p[] = {&plus.x, &plus.y, &plus.z};
    *m[axis] -= 2;
    *p[axis] += 2;
    return ZentorMath::SegmentHitsTriangle(Tavrix_f::WallA[i], Tavrix_f::WallB[i], Tavrix_f::WallC[i],
                                           minus, plus);
  }

  // (segment, triangle) of every crossing at the ball's present place.
  static std::vector<std::pair<int, int>> Crossings() {
    std::vector<std::pair<int, int>> found;
    for (int i = 1; i <= Tavrix_f::WallCount; ++i)
      for (int k = 1; k <= 3; ++k)
        if (SegmentCrosses(k, i)) found.push_back({k, i});
    return found;
  }

  static void KeyDown(std::uint16_t key, Platform::TShiftState shift = 0) {
    Tavrix_f::FormKeyDown(nullptr, key, shift);
  }
  static void KeyUp(std::uint16_t key, Platform::TShiftState shift = 0) {
    Tavrix_f::FormKeyUp(nullptr, key, shift);
  }
};

inline bool SameBits(const ZentorMath::TVector& a, const ZentorMath::TVector& b) {
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}
