// The scene's program-wide state and the room model.
//
// Every variable here lives for the whole run and starts at its static value
// (zero or false; BallSpeed 0.05; CamStep is the fixed 0.2). InitScene fills
// them once; the frame routines and key handlers change the ball and camera
// afterwards, all on the window's thread. The room tables never change after
// InitScene. Coordinates are world units, right-handed, y up; the room spans
// x -6..36, y -6..6, z 0..36. Triangle indices run from 1 to WallCount.
#pragma once

#include "Tavrix_f/Tables.h"
#include "ZentorMath/ZentorMath.h"

namespace Tavrix_f {

using ZentorMath::TVector;

struct TTexCoord {
  float u = 0, v = 0;  // values above 1 repeat the image
};

struct TSegment {
  TVector First, Second;
};

constexpr int WallCount = 20;

// Room: seven parallel tables, entry i of each belongs to triangle i.
extern OneBased<TVector, WallCount> WallA, WallB, WallC;
extern OneBased<TVector, WallCount> WallNormal;  // TriangleNormal of A, B, C
// The plane constant of each triangle, PlaneDistance(WallNormal[i], WallA[i]):
// with WallNormal, the plane that every collision test of triangle i uses.
extern OneBased<float, WallCount> WallDistance;
extern OneBased<TTexCoord, WallCount> WallTexA, WallTexB, WallTexC;

// Projection.
extern float FieldOfView;  // vertical, degrees
extern float NearPlane;
extern float FarPlane;

// Camera: position in world units, rotation in degrees about X, Y, Z.
extern TVector CamPos;
extern TVector CamRot;
constexpr float CamStep = 0.2f;  // walking step, vertical step, push-back

// Ball: three crossing segments of length 4 around its centre.
extern OneBased<TSegment, 3> BallSeg;
extern OneBased<bool, 3> BallHit;  // per-pass hit flag of each segment
extern bool BallArmed;             // the next contact bounces the ball
extern bool BallBounced;           // the ball has bounced in this pass
extern TVector BallDir;
extern float BallSpeed;  // 0.05 while free, 0.06 after a bounce

// Ball display: from InitScene on, exactly one of the two is true.
extern bool LinesMode;
extern bool SphereMode;

// SegmentHitsTriangle of triangle i's vertices and the segment P-Q, bit for
// bit, on the plane formed once in InitSceneState instead of for every call.
// Inline: the quick side test settles most calls without a call.
inline bool SegmentHitsWall(int i, TVector P, TVector Q) {
  if (ZentorMath::SurelyBothOnOneSide(WallNormal[i], WallDistance[i], P, Q)) return false;
  return ZentorMath::SegmentHitsTriangleOnPlane(WallNormal[i], WallDistance[i], WallA[i], WallB[i],
                                                WallC[i], P, Q);
}
// True when the segment P-Q touches any of the 20 triangles: for a move from
// P to Q, whether it passes through the room's surface.
bool SegmentHitsRoom(TVector P, TVector Q);

// Fills the scene state (camera, projection parameters, room, ball) without
// touching GL, so that headless tools and tests start from the exact state
// the window starts from.
void InitSceneState();

// The whole start-up of the scene: InitSceneState, then InitGL and the first
// SetProjection on the main window.
void InitScene();

// Puts every program-wide variable of the unit (scene, held-key flags,
// texture tables, session, views) back to its static start value, as before InitScene.
void ResetProgramState();

}  // namespace Tavrix_f
