// The camera: walking, turning, looking up and down, rising and sinking
// while keys are held, and the push back out of any room triangle that one
// of its three probe segments touches.
//
// MoveCamera runs first in every frame, before the view is loaded;
// CollideCamera(i) runs for each triangle during the wall pass, so a push
// shows in the next frame. Angles are degrees; the heading is CamRot.y, the
// pitch CamRot.x, neither wrapped nor clamped. Sines, cosines and products
// are carried in extended precision (ZentorMath's Ext) and each stored
// component rounded to a float.
#pragma once

namespace Tavrix_f {

void MoveCamera();
void CollideCamera(int i);

}  // namespace Tavrix_f
