// The few raw X requests the stress tests make besides the harness's: a
// resize whose refusal is seen (the harness ignores X errors), and the
// server's key auto-repeat. Kept apart from the tests because X11's macros
// clash with GoogleTest's names.
#pragma once

#include "tests/harness/Harness.h"

namespace XProbe {

// Asks the server to resize the window and waits for its answer: 0 when it
// took the request, else the X error code (2, BadValue, for a side of 0).
int ResizeError(Harness::XClient& x, Harness::WindowId window, int width, int height);

// Turns on the server's auto-repeat of held keys, so that a key held down
// through XTest repeats as a user's would; false when the server keeps it off.
bool EnableAutoRepeat(Harness::XClient& x);

}  // namespace XProbe
