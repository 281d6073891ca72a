/*
 * Builds a GL context step by step and stops at the first step that fails. The steps not reached
 * leave their Native fields null or zero, and the destructor reads those fields to undo just what
 * was made. Native also owns the X server, which outlives the display connection because the
 * destructor's body runs before native_ is released.
 */
#include "tests/textures/GLContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "tests/harness/Harness.h"

namespace TestGL {

struct TContext::Native {
  Harness::Xvfb xvfb;
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  bool current = false;
};

TContext::TContext() : native_(std::make_unique<Native>()) {
  Native& n = *native_;
  n.display = XOpenDisplay(n.xvfb.Display().c_str());
  if (!n.display) return;
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None};
  XVisualInfo* visual = glXChooseVisual(n.display, DefaultScreen(n.display), attributes);
  if (!visual) return;
  const Window root = RootWindow(n.display, visual->screen);
  XSetWindowAttributes window{};
  // A window whose visual differs from its parent's needs a colormap of its own.
  window.colormap = XCreateColormap(n.display, root, visual->visual, AllocNone);
  n.window = XCreateWindow(n.display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap, &window);
  n.context = glXCreateContext(n.display, visual, nullptr, True);
  XFree(visual);
  n.current = n.context && glXMakeCurrent(n.display, n.window, n.context);
}

TContext::~TContext() {
  Native& n = *native_;
  if (!n.display) return;
  glXMakeCurrent(n.display, None, nullptr);
  if (n.context) glXDestroyContext(n.display, n.context);
  if (n.window) XDestroyWindow(n.display, n.window);
  XCloseDisplay(n.display);
}

bool TContext::Current() const { return native_->current; }

}  // namespace TestGL
