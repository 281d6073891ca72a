/*
 * Sends X requests over the test client's own connection and waits for the server's answer, since
 * Xlib buffers requests and reports errors later, through one process-wide handler.
 */
#include "tests/stress/XProbe.h"

#include <X11/Xlib.h>

namespace XProbe {
namespace {

int lastError = 0;

int RecordError(Display*, XErrorEvent* event) {
  lastError = event->error_code;
  return 0;
}

}  // namespace

int ResizeError(Harness::XClient& x, Harness::WindowId window, int width, int height) {
  Display* d = reinterpret_cast<Display*>(x.Native());
  // Errors of earlier requests still go to the old handler, not into lastError.
  XSync(d, False);
  lastError = 0;
  auto* previous = XSetErrorHandler(RecordError);
  XResizeWindow(d, window, unsigned(width), unsigned(height));
  XSync(d, False);
  XSetErrorHandler(previous);
  return lastError;
}

bool EnableAutoRepeat(Harness::XClient& x) {
  Display* d = reinterpret_cast<Display*>(x.Native());
  XAutoRepeatOn(d);
  XKeyboardState state{};
  XGetKeyboardControl(d, &state);
  return state.global_auto_repeat == AutoRepeatModeOn;
}

}  // namespace XProbe
