// quelvarn-screenshot: saves a window of an X display as a PNG file, and can
// then end the program behind it with Escape. scripts/run uses it on a
// private Xvfb when there is no screen.
//
//   quelvarn-screenshot [--display D] [--timeout SECONDS] [--escape] NAME FILE.png
//   quelvarn-screenshot [--display D] --check
//
// The display is D or $DISPLAY. Exit codes: 0 done, 1 wrong usage or the
// file cannot be written, 2 the display does not answer, 3 no viewable
// window named NAME appeared within the timeout (default 30 s).
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/harness/Harness.h"
#include "tools/screenshot/Png.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: quelvarn-screenshot [--display D] [--timeout SECONDS] [--escape] NAME FILE.png\n"
               "       quelvarn-screenshot [--display D] --check\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  double timeout = 30;
  bool escape = false, check = false;
  std::string name, file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--display" && i + 1 < argc) {
      display = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = std::atof(argv[++i]);
    } else if (a == "--escape") {
      escape = true;
    } else if (a == "--check") {
      check = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (name.empty()) {
      name = a;
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage();
    }
  }
  if (!check && file.empty()) return Usage();

  std::unique_ptr<Harness::XClient> x;
  try {
    x = std::make_unique<Harness::XClient>(display);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quelvarn-screenshot: %s\n", e.what());
    return 2;
  }
  if (check) return 0;

  const Harness::WindowId window = x->FindViewableWindow(name, timeout);
  if (!window) {
    std::fprintf(stderr, "quelvarn-screenshot: no window named \"%s\" on %s\n", name.c_str(), display.c_str());
    return 3;
  }
  const Harness::Image image = x->Grab(window);
  if (image.Empty() || !Png::Write(file, image)) {
    std::fprintf(stderr, "quelvarn-screenshot: cannot write %s\n", file.c_str());
    return 1;
  }
  if (escape && x->Focus(window)) x->Tap(XK_Escape);
  return 0;
}
