// The ball: three crossing segments that fly through the room, bounce off
// the first triangle they touch in a pass, and are drawn either as lines
// (red while touching, yellow while free) or as a textured sphere.
//
// Per frame: CollideBall(i) for i = 1..20 during the wall pass, then
// MoveBall, then DrawSphere. Every test of a frame therefore sees the ball
// where the previous frame left it. Coordinates are rounded to 32-bit floats
// where they are stored; products and sums are carried in extended
// precision (ZentorMath's Ext).
#pragma once

#include "ZentorMath/ZentorMath.h"

namespace Tavrix_f {

// Tests the three segments against triangle i; may bounce the ball.
void CollideBall(int i);
// Colour from the hit flags, clears them, steps the ball, draws the segments
// in lines mode.
void MoveBall();
// Draws the ball as a sphere in sphere mode.
void DrawSphere();
void SetLinesMode();
void SetSphereMode();

// The centre the sphere is drawn at: x and y of segment 3's first endpoint,
// its z plus 2 rounded to a 32-bit float.
ZentorMath::TVector BallCentre();

}  // namespace Tavrix_f
