// Reading motion off grabs of the room: the ball's segments (drawn unlit,
// pure red or yellow, in lines mode) move every frame, so "the camera has
// stopped" means two grabs agree everywhere else.
#pragma once

#include <functional>

#include "tests/harness/Harness.h"

namespace Harness {

bool IsSegmentColour(Rgb c);

// Pixels that differ between two grabs, leaving out those where either shows
// the ball's segments; -1 when the grabs differ in size.
long ChangedOutsideSegments(const Image& a, const Image& b);

// Grabs a tenth of a second apart until two in a row agree outside the
// segments; settled is the last grab. False when that does not happen within
// the timeout.
bool WaitUntilStill(const std::function<Image()>& grab, Image& settled, double timeoutSeconds);

}  // namespace Harness
