// quelvarn-screenshot: saves a window of an X display as a PNG file, and can
// then end the program behind it with Escape. scripts/run uses it on a
// private Xvfb when there is no screen.
//
//   quelvarn-screenshot [--display D] [--timeout SECONDS] [--escape | --last] NAME FILE.png
//   quelvarn-screenshot [--display D] --check
//   quelvarn-screenshot --help
//
// --last waits for the window to go away and saves the last picture it
// showed: the last frame of a program that ends by itself, whatever the
// speed of the machine. The display is D or $DISPLAY. Exit codes: 0 done,
// 1 wrong usage or the file cannot be written, 2 the display does not
// answer, 3 no viewable window named NAME appeared within the timeout
// (default 30 s), 4 with --last, the window did not go within the timeout
// or the display cannot keep its picture.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/harness/Harness.h"
#include "tools/screenshot/Png.h"

namespace {

// Whether a grab shows a drawn frame: a fresh window is one flat colour.
bool Drawn(const Harness::Image& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) != image.Pixel(0, 0)) return true;
  return false;
}

const char kUsage[] =
    "usage: quelvarn-screenshot [--display D] [--timeout SECONDS] [--escape | --last] NAME FILE.png\n"
    "       quelvarn-screenshot [--display D] --check\n";

// Wrong usage: the usage on stderr, exit code 1.
int Usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  double timeout = 30;
  bool escape = false, last = false, check = false;
  std::string name, file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else if (a == "--display" && i + 1 < argc) {
      display = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = std::atof(argv[++i]);
    } else if (a == "--escape") {
      escape = true;
    } else if (a == "--last") {
      last = true;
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
  if ((!check && file.empty()) || (escape && last)) return Usage();

  std::unique_ptr<Harness::XClient> x;
  try {
    x = std::make_unique<Harness::XClient>(display);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quelvarn-screenshot: %s\n", e.what());
    return 2;
  }
  if (check) return 0;

  Harness::WindowId window = x->FindViewableWindow(name, timeout);
  // A program may make its window again while it sets up GL; the one that
  // shows a frame is the one that stays, and its picture is the one to keep.
  if (window && last)
    Harness::WaitUntil([&] { return (window = x->FindViewableWindow(name, 0)) != 0 && Drawn(x->Grab(window)); },
                       timeout, 0.005);
  if (!window) {
    std::fprintf(stderr, "quelvarn-screenshot: no window named \"%s\" on %s\n", name.c_str(), display.c_str());
    return 3;
  }
  const Harness::Image image = last ? x->LastPicture(window, timeout) : x->Grab(window);
  if (last && image.Empty()) {
    std::fprintf(stderr, "quelvarn-screenshot: no last picture of \"%s\": it did not go within %g s, or %s cannot keep it\n",
                 name.c_str(), timeout, display.c_str());
    return 4;
  }
  if (image.Empty() || !Png::Write(file, image)) {
    std::fprintf(stderr, "quelvarn-screenshot: cannot write %s\n", file.c_str());
    return 1;
  }
  if (escape && x->Focus(window)) x->Tap(XK_Escape);
  return 0;
}
