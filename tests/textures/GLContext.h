// A real GL context for tests: Mesa's software GL through GLX, on a private
// Xvfb that the context starts for itself, current on a small window that is
// never shown. X11's headers stay inside the implementation, since their
// macros clash with GoogleTest's names.
#pragma once

#include <memory>

namespace TestGL {

class TContext {
 public:
  TContext();
  ~TContext();
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;
  // False when no display or no GL visual could be had.
  bool Current() const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace TestGL
