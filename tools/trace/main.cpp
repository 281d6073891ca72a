// quelvarn-trace: replays the scene headless (no window, no GL context) and
// prints the ball and camera after every frame as CSV; see --help.
//
// Every input is checked before the first byte goes to stdout: a bad option,
// a bad key file or an SVG file that cannot be created ends the run with one
// message on stderr and exit code 2, and stdout stays empty.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tavrix_f/KeyScript.h"
#include "tools/trace/Trace.h"
#include "tools/trace/TraceOptions.h"
#include "tools/trace/TracePicture.h"

namespace {

using namespace QuelvarnTrace;

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

const char kUsage[] =
    "Usage: quelvarn-trace [--frames N] [--every K] [--keys FILE] [--svg FILE]\n"
    "\n"
    "Runs N frames of the room's simulation from its start state, with no\n"
    "window, and prints one CSV row per frame after the frame has run:\n"
    "\n"
    "  frame,ball_x,ball_y,ball_z,dir_x,dir_y,dir_z,speed,armed,contact,lines,\n"
    "  cam_x,cam_y,cam_z,pitch,heading\n"
    "\n"
    "ball_* is the ball's centre, dir_* its direction, speed its step factor;\n"
    "armed is 1 when the next contact bounces it, contact 1 when the frame\n"
    "drew it red, lines 1 in lines mode; cam_* is the camera's position after\n"
    "the wall pass, pitch and heading its angles in degrees. Floats are printed\n"
    "in the shortest form that reads back as the same 32-bit float.\n"
    "\n"
    "Options:\n"
    "  --frames N    frames to run (default 1000)\n"
    "  --every K     print only frames K, 2K, 3K, ... (default 1)\n"
    "  --keys FILE   key events to deliver, one a line:\n"
    "                  FRAME down KEY | FRAME up KEY | FRAME char C\n"
    "                KEY: Up Down Left Right Home End PageUp PageDown Space;\n"
    "                C: one character (L: lines mode, S: sphere mode).\n"
    "                Events of frame F go in file order before frame F runs;\n"
    "                frames must not go backwards. Blank lines and lines\n"
    "                starting with # are skipped.\n"
    "  --svg FILE    also draw the run from above as an SVG picture\n"
    "  --help        show this text\n"
    "\n"
    "Exit codes: 0 done, 1 output could not be written, 2 bad input.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "quelvarn-trace: %s\n", message.c_str());
  return kBadInput;
}

// Reads the whole file; on failure leaves a reason in `why`.
bool ReadFile(const std::string& path, std::string& text, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  char buf[1 << 14];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = std::ferror(f);
  const int err = errno;
  std::fclose(f);
  if (failed) why = std::strerror(err);
  return !failed;
}

int LoadKeys(const std::string& path, std::vector<KeyEvent>& events) {
  std::string text, why;
  if (!ReadFile(path, text, why))
    return Fail("cannot read key file '" + Printable(path) + "': " + why);
  KeyScript script = ParseKeyScript(text);
  if (!script.Ok())
    return Fail(Printable(path) + ":" + std::to_string(script.ErrorLine) + ": " + script.Error);
  events = std::move(script.Events);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TraceOptions o;
  if (const std::string error = ParseTraceOptions(argc, argv, o); !error.empty()) return Fail(error);
  if (o.Help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : kWriteFailed;
  }
  if (!o.KeysPath.empty())
    if (int rc = LoadKeys(o.KeysPath, o.Trace.Events)) return rc;

  // Created before the run so that a path that cannot be written is refused
  // while stdout is still empty.
  std::FILE* svg = nullptr;
  TracePicture picture;
  if (!o.SvgPath.empty()) {
    svg = std::fopen(o.SvgPath.c_str(), "wb");
    if (!svg)
      return Fail("cannot write SVG file '" + Printable(o.SvgPath) + "': " + std::strerror(errno));
    o.Trace.Observer = &picture;
  }

  int rc = 0;
  if (!RunTrace(o.Trace, stdout)) {
    std::fprintf(stderr, "quelvarn-trace: cannot write the rows: %s\n", std::strerror(errno));
    rc = kWriteFailed;
  }
  if (svg) {
    const std::string text = picture.Svg();
    const bool written = std::fwrite(text.data(), 1, text.size(), svg) == text.size();
    if (std::fclose(svg) != 0 || !written) {
      std::fprintf(stderr, "quelvarn-trace: cannot write SVG file '%s': %s\n",
                   Printable(o.SvgPath).c_str(), std::strerror(errno));
      rc = kWriteFailed;
    }
  }
  return rc;
}
