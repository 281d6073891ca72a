#include "Tavrix_f/Ball.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Textures.h"
#include "Tavrix_f/Views.h"
#include "ZentorMath/Extended.h"

namespace Tavrix_f {
namespace {

using ZentorMath::Ext;
using ZentorMath::Dot;
using ZentorMath::Normalize;
using ZentorMath::TriangleNormal;

constexpr float kFreeSpeed = 0.05f;
constexpr float kBounceSpeed = 0.06f;
constexpr int kSphereSlot = 21;
constexpr double kSphereRadius = 2.0;
constexpr int kSphereSlices = 20, kSphereStacks = 20;

float F(Ext v) { return static_cast<float>(v); }

bool AnyHit() { return BallHit[1] || BallHit[2] || BallHit[3]; }

// Bends the direction one unit away from triangle i's normal: not a mirror,
// it turns the ball towards the triangle's open side. Segment `crossing`
// crosses triangle i.
void Bounce(int i, int crossing) {
  const TVector before = BallDir;
  BallArmed = false;
  const TVector n = TriangleNormal(WallA[i], WallB[i], WallC[i]);
  const TVector d{F(Ext(BallDir.x) - n.x), F(Ext(BallDir.y) - n.y), F(Ext(BallDir.z) - n.z)};
  BallDir = Normalize(d);
  BallSpeed = kBounceSpeed;
  BallBounced = true;
  // A bounce is always off a triangle that a segment crosses in this very
  // test; the views show where that segment meets its plane.
  const int k = crossing != 0 ? crossing : 1;
  NoteBounce(i, before, BallSeg[k].First, BallSeg[k].Second);
}

void Step(TVector& p) {
  p.x = F(p.x + Ext(BallDir.x) * BallSpeed);
  p.y = F(p.y + Ext(BallDir.y) * BallSpeed);
  p.z = F(p.z + Ext(BallDir.z) * BallSpeed);
}

}  // namespace

void CollideBall(int i) {
  bool here = false;  // a segment crosses triangle i itself
  int crossing = 0;   // the first that does
  for (int k = 1; k <= 3; ++k)
    if (SegmentHitsWall(i, BallSeg[k].First, BallSeg[k].Second)) {
      BallHit[k] = true;
      here = true;
      if (crossing == 0) crossing = k;
    }
  if (here) NoteBallContact(i);

  // The flags hold every hit of this pass so far, so once a triangle has
  // been touched no later triangle of the pass re-arms the ball.
  if (!AnyHit()) {
    BallArmed = true;
    BallSpeed = kFreeSpeed;
  } else if (BallArmed) {
    Bounce(i, crossing);
  } else if (here && !BallBounced &&
             Dot(BallDir, TriangleNormal(WallA[i], WallB[i], WallC[i])) > 0) {
    // Disarmed by a contact that lasts, yet heading into the triangle it
    // crosses: without this bounce the ball would fly on through the wall.
    Bounce(i, crossing);
  }
}

void MoveBall() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  if (AnyHit())
    glColor3f(1, 0, 0);
  else
    glColor3f(1, 1, 0);
  BallHit.Clear();
  BallBounced = false;

  for (int k = 1; k <= 3; ++k) {
    Step(BallSeg[k].First);
    Step(BallSeg[k].Second);
  }
  NoteBallStep();

  if (LinesMode) {
    glPushMatrix();
    for (int k = 1; k <= 3; ++k) {
      glBegin(GL_LINES);
      glVertex3f(BallSeg[k].First.x, BallSeg[k].First.y, BallSeg[k].First.z);
      glVertex3f(BallSeg[k].Second.x, BallSeg[k].Second.y, BallSeg[k].Second.z);
      glEnd();
    }
    glPopMatrix();
  }
}

TVector BallCentre() {
  const TVector& p = BallSeg[3].First;
  return {p.x, p.y, F(Ext(p.z) + 2)};
}

void DrawSphere() {
  if (!SphereMode) return;
  glEnable(GL_LIGHTING);
  const TVector t = BallCentre();
  glPushMatrix();
  glTranslatef(t.x, t.y, t.z);
  glColor3f(1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, TextureNames[kSphereSlot]);
  glEnable(GL_TEXTURE_2D);
  // A quadric of its own for every call; none outlives it.
  GLUquadric* q = gluNewQuadric();
  if (q) {
    gluQuadricTexture(q, GL_TRUE);
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_SMOOTH);
    gluSphere(q, kSphereRadius, kSphereSlices, kSphereStacks);
    gluDeleteQuadric(q);
  }
  glPopMatrix();
}

void SetLinesMode() {
  LinesMode = true;
  SphereMode = false;
}

void SetSphereMode() {
  LinesMode = false;
  SphereMode = true;
}

}  // namespace Tavrix_f
