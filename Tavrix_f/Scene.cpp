#include "Tavrix_f/Scene.h"

#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/Textures.h"
#include "Tavrix_f/Views.h"

namespace Tavrix_f {

using ZentorMath::PlaneDistance;
using ZentorMath::TriangleNormal;

OneBased<TVector, WallCount> WallA, WallB, WallC;
OneBased<TVector, WallCount> WallNormal;
OneBased<float, WallCount> WallDistance;
OneBased<TTexCoord, WallCount> WallTexA, WallTexB, WallTexC;

float FieldOfView = 0;
float NearPlane = 0;
float FarPlane = 0;

TVector CamPos{};
TVector CamRot{};

OneBased<TSegment, 3> BallSeg;
OneBased<bool, 3> BallHit;
bool BallArmed = false;
bool BallBounced = false;
TVector BallDir{};
float BallSpeed = 0.05f;

bool LinesMode = false;
bool SphereMode = false;

namespace {

struct RoomTriangle {
  TVector a, b, c;
  TTexCoord ta, tb, tc;
};

// Each rectangle is split along its first triangle's B-C diagonal. The
// vertex order fixes each normal: it points away from the room's open space
// (out through the walls, floor and ceiling, into the pillar).
constexpr TTexCoord T00{0, 0}, T30{3, 0}, T01{0, 1}, T31{3, 1}, T03{0, 3},
    T33{3, 3}, T10{1, 0}, T11{1, 1};

const RoomTriangle kRoom[WallCount] = {
    // wall z = 0
    {{-6, 6, 0}, {36, 6, 0}, {-6, -6, 0}, T00, T30, T01},
    {{36, 6, 0}, {36, -6, 0}, {-6, -6, 0}, T30, T31, T01},
    // wall x = 36
    {{36, 6, 0}, {36, 6, 36}, {36, -6, 0}, T00, T30, T01},
    {{36, 6, 36}, {36, -6, 36}, {36, -6, 0}, T30, T31, T01},
    // wall z = 36
    {{36, 6, 36}, {0, 6, 36}, {36, -6, 36}, T00, T30, T01},
    {{0, 6, 36}, {0, -6, 36}, {36, -6, 36}, T30, T31, T01},
    // slanted wall from (-6, 0) to (0, 36)
    {{0, 6, 36}, {-6, 6, 0}, {0, -6, 36}, T00, T30, T01},
    {{-6, 6, 0}, {-6, -6, 0}, {0, -6, 36}, T30, T31, T01},
    // floor y = -6
    {{-6, -6, 0}, {36, -6, 0}, {-6, -6, 36}, T00, T30, T03},
    {{36, -6, 0}, {36, -6, 36}, {-6, -6, 36}, T30, T33, T03},
    // ceiling y = 6
    {{-6, 6, 36}, {36, 6, 36}, {-6, 6, 0}, T00, T30, T03},
    {{36, 6, 36}, {36, 6, 0}, {-6, 6, 0}, T30, T33, T03},
    // pillar faces, named by their corners (x, z)
    {{18, 6, 21}, {21, 6, 24}, {18, -6, 21}, T00, T10, T01},  // (18,21)-(21,24)
    {{21, 6, 24}, {21, -6, 24}, {18, -6, 21}, T10, T11, T01},
    {{21, 6, 24}, {24, 6, 21}, {21, -6, 24}, T00, T10, T01},  // (21,24)-(24,21)
    {{24, 6, 21}, {24, -6, 21}, {21, -6, 24}, T10, T11, T01},
    {{24, 6, 21}, {21, 6, 18}, {24, -6, 21}, T00, T10, T01},  // (24,21)-(21,18)
    {{21, 6, 18}, {21, -6, 18}, {24, -6, 21}, T10, T11, T01},
    {{21, 6, 18}, {18, 6, 21}, {21, -6, 18}, T00, T10, T01},  // (21,18)-(18,21)
    {{18, 6, 21}, {18, -6, 21}, {21, -6, 18}, T10, T11, T01},
};

// Segment 1 along x, 2 along y (from its upper end down), 3 along z, all
// crossing at the ball's centre (0, 0, 10).
const TSegment kBallStart[3] = {
    {{-2, 0, 10}, {2, 0, 10}},
    {{0, 2, 10}, {0, -2, 10}},
    {{0, 0, 8}, {0, 0, 12}},
};

}  // namespace

void InitSceneState() {
  CamPos.x = 6;
  CamPos.z = 12;
  CamRot.y = 180;

  FieldOfView = 30;
  NearPlane = 0.1f;
  FarPlane = 100000;

  for (int i = 1; i <= WallCount; ++i) {
    const RoomTriangle& t = kRoom[i - 1];
    WallTexA[i] = t.ta;
    WallTexB[i] = t.tb;
    WallTexC[i] = t.tc;
    WallA[i] = t.a;
    WallB[i] = t.b;
    WallC[i] = t.c;
    WallNormal[i] = TriangleNormal(WallA[i], WallB[i], WallC[i]);
    WallDistance[i] = PlaneDistance(WallNormal[i], WallA[i]);
  }

  for (int k = 1; k <= 3; ++k) BallSeg[k] = kBallStart[k - 1];
  BallArmed = true;
  BallDir = {0.55f, 0.55f, 0.55f};
  SphereMode = true;
}

bool SegmentHitsRoom(TVector P, TVector Q) {
  for (int i = 1; i <= WallCount; ++i)
    if (SegmentHitsWall(i, P, Q)) return true;
  return false;
}

void InitScene() {
  InitSceneState();
  InitGL();
  MakeContextCurrent();
  SetProjection();
  ReleaseContext();
}

void ResetProgramState() {
  WallA.Clear();
  WallB.Clear();
  WallC.Clear();
  WallNormal.Clear();
  WallDistance.Clear();
  WallTexA.Clear();
  WallTexB.Clear();
  WallTexC.Clear();
  FieldOfView = 0;
  NearPlane = 0;
  FarPlane = 0;
  CamPos = {};
  CamRot = {};
  BallSeg.Clear();
  BallHit.Clear();
  BallArmed = false;
  BallBounced = false;
  BallDir = {};
  BallSpeed = 0.05f;
  LinesMode = false;
  SphereMode = false;
  ResetKeyFlags();
  ResetTextureTables();
  ResetSession();
  ResetViews();
}

}  // namespace Tavrix_f
