#include "Tavrix_f/Camera.h"

#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Views.h"
#include "ZentorMath/Extended.h"

namespace Tavrix_f {
namespace {

using ZentorMath::Ext;
using ZentorMath::TriangleNormal;

constexpr Ext kRadiansPerDegree = ZentorMath::kPiExt / Ext(180);
constexpr float kTurnStep = 3;      // degrees per frame
constexpr float kProbeHalf = 2;     // half-length of each probe segment

float F(Ext v) { return static_cast<float>(v); }

// One step along the heading angle (degrees); sign -1 walks forward.
void Walk(Ext headingDegrees, int sign) {
  const Ext a = headingDegrees * kRadiansPerDegree;
  CamPos.z = F(CamPos.z + Ext(sign) * ZentorMath::Cos(a) * CamStep);
  CamPos.x = F(CamPos.x + Ext(sign) * ZentorMath::Sin(a) * CamStep);
}

}  // namespace

void MoveCamera() {
  const TVector start = CamPos;
  if (KeyForward) Walk(CamRot.y, -1);
  if (KeyBack) Walk(CamRot.y, +1);
  if (KeyRight) {
    if (KeySpace)
      Walk(Ext(CamRot.y) - 90, -1);
    else
      CamRot.y = F(Ext(CamRot.y) - kTurnStep);
  }
  if (KeyLeft) {
    if (KeySpace)
      Walk(Ext(CamRot.y) - 90, +1);
    else
      CamRot.y = F(Ext(CamRot.y) + kTurnStep);
  }
  if (KeyHome) CamRot.x = F(Ext(CamRot.x) + kTurnStep);
  if (KeyEnd) CamRot.x = F(Ext(CamRot.x) - kTurnStep);
  if (KeyPageUp) CamPos.y = F(Ext(CamPos.y) + CamStep);
  if (KeyPageDown) CamPos.y = F(Ext(CamPos.y) - CamStep);
  // The probes only push back once a wall is near; a step that carries the
  // centre through a triangle (a corner, a thin edge) is refused outright.
  // Turns and looks of the frame stay.
  if (!(CamPos == start) && SegmentHitsRoom(start, CamPos)) {
    CamPos = start;
    NoteRefusedStep();
  }
}

void CollideCamera(int i) {
  const TVector c = CamPos;
  const TVector xMinus{F(Ext(c.x) - kProbeHalf), c.y, c.z}, xPlus{F(Ext(c.x) + kProbeHalf), c.y, c.z};
  const TVector yMinus{c.x, F(Ext(c.y) - kProbeHalf), c.z}, yPlus{c.x, F(Ext(c.y) + kProbeHalf), c.z};
  const TVector zMinus{c.x, c.y, F(Ext(c.z) - kProbeHalf)}, zPlus{c.x, c.y, F(Ext(c.z) + kProbeHalf)};

  // All three probes are tested, whatever the earlier ones gave.
  unsigned probes = 0;  // bit 0 x, 1 y, 2 z
  if (SegmentHitsWall(i, xMinus, xPlus)) probes |= 1;
  if (SegmentHitsWall(i, yMinus, yPlus)) probes |= 2;
  if (SegmentHitsWall(i, zMinus, zPlus)) probes |= 4;
  if (!probes) return;

  // One push of CamStep along -N, whichever side of the plane the camera
  // is, unless the push itself would carry the centre through a triangle.
  const TVector n = TriangleNormal(WallA[i], WallB[i], WallC[i]);
  const TVector pushed{F(CamPos.x - Ext(n.x) * CamStep), F(CamPos.y - Ext(n.y) * CamStep),
                       F(CamPos.z - Ext(n.z) * CamStep)};
  const bool pushes = !SegmentHitsRoom(CamPos, pushed);
  if (pushes) CamPos = pushed;
  NoteViewerContact(i, probes, pushes);
}

}  // namespace Tavrix_f
