// quelvarn-trace: replays the scene headless (no window, no GL context) and
// prints the ball and camera after every frame as CSV; see --help.
//
// Every input is checked before the first byte goes to stdout: a bad option,
// a bad key file or an SVG file that cannot be created, or that is stdout's
// own file, ends the run with one message on stderr and exit code 2, and
// stdout stays empty. The first failed write of the rows ends the run with
// exit code 1.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tavrix_f/Arguments.h"
#include "Tavrix_f/KeyScript.h"
#include "platform/Platform.h"
#include "tools/trace/Console.h"
#include "tools/trace/Progress.h"
#include "tools/trace/Trace.h"
#include "tools/trace/TraceOptions.h"
#include "tools/trace/TracePicture.h"

namespace {

using namespace QuelvarnTrace;
using Tavrix_f::Printable;

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

const char kUsage[] =
    "Usage: quelvarn-trace [--frames N] [--every K] [--keys FILE] [--svg FILE] [--progress]\n"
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
    "                starting with # are skipped. Lines of up to 4096 bytes,\n"
    "                files of up to 256 MiB. quelvarn --record writes them.\n"
    "  --svg FILE    also draw the run from above as an SVG picture\n"
    "  --progress    show the progress on stderr (done on a terminal anyway)\n"
    "  --help        show this text\n"
    "\n"
    "Ctrl+C (SIGINT) or SIGTERM stops the run after the current frame: the\n"
    "rows and the picture of the frames run are written, and the exit code is\n"
    "130 or 143. When the reader of stdout has stopped reading, the signal\n"
    "ends the write that waits for it instead: the rows the reader had not\n"
    "taken are not written, and the exit code is 1.\n"
    "\n"
    "Exit codes: 0 done, 1 output could not be written, 2 bad input.\n";

int Fail(const std::string& message, int code = kBadInput) {
  std::fprintf(stderr, "quelvarn-trace: %s\n", message.c_str());
  return code;
}

std::string SvgClash(const std::string& path, const char* what) {
  return "--svg '" + Printable(path) + "' is " + what + "; name another file for the picture";
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: none may take the place of a standard stream.
  const Platform::TClosedStreams closed = Platform::FillClosedStandardStreams("quelvarn-trace");
  const Tavrix_f::TArgv args("quelvarn-trace", Platform::Arguments(argc, argv));

  TraceOptions o;
  if (const std::string error = ParseTraceOptions(args.Count(), args.Values(), o); !error.empty())
    return Fail(error);
  if (closed.Out) return Fail("stdout is closed: nothing to write to (redirect it to a file)", kWriteFailed);
  if (o.Help) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : kWriteFailed;
  }
  if (!o.KeysPath.empty() && !o.SvgPath.empty() && Tavrix_f::SameFile(o.KeysPath, o.SvgPath))
    return Fail(SvgClash(o.SvgPath, "the key file"));
  if (!o.KeysPath.empty()) {
    std::string message;
    if (!Tavrix_f::LoadKeyFile(o.KeysPath, o.Trace.Events, message)) return Fail(message);
  }

  // Opened before the run, and emptied only once every check has passed, so
  // that a path that cannot be written, or that is the rows' own file, is
  // refused while stdout is still empty and the file as it was.
  Platform::TOutputFile svg;
  TracePicture picture;
  if (!o.SvgPath.empty()) {
    if (!svg.Open(o.SvgPath)) return Fail("cannot write SVG file '" + Printable(o.SvgPath) + "': " + svg.Error());
    if (Platform::OneFile(svg.Identity(), Platform::IdentityOf(stdout)))
      return Fail(SvgClash(o.SvgPath, "the file of stdout, which takes the rows"));
    if (!o.KeysPath.empty() && Platform::OneFile(svg.Identity(), Platform::IdentityOf(o.KeysPath)))
      return Fail(SvgClash(o.SvgPath, "the key file"));
    if (!svg.Begin()) return Fail("cannot write SVG file '" + Printable(o.SvgPath) + "': " + svg.Error());
    o.Trace.Observers.push_back(&picture);
  }
  const bool terminal = !closed.Err && IsTerminal(stderr);
  TraceProgress progress(stderr, terminal, o.Trace.Frames);
  if (terminal || o.Progress) o.Trace.Observers.push_back(&progress);

  CatchStopSignals();
  o.Trace.Stop = &StopSignal;
  const TraceResult result = RunTrace(o.Trace, stdout);
  progress.Finished();
  int rc = 0;
  if (!result.Written) {
    // A stop signal ends a write that waits on a reader who stopped reading.
    if (result.Error == EINTR && StopSignal != 0)
      std::fprintf(stderr,
                   "quelvarn-trace: stopped by %s after frame %llu while stdout's reader was not taking the "
                   "rows; the rows it had not taken are not written\n",
                   SignalName(StopSignal), static_cast<unsigned long long>(result.FramesRun));
    else
      std::fprintf(stderr, "quelvarn-trace: cannot write the rows to stdout: %s; stopped after frame %llu\n",
                   std::strerror(result.Error), static_cast<unsigned long long>(result.FramesRun));
    rc = kWriteFailed;
  }
  if (!o.SvgPath.empty()) {
    // The picture waits for its reader until it is taken or a stop signal
    // comes.
    bool written = svg.Write(picture.Svg());
    while (written && !svg.Drain(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)))
      written = !svg.Failed() && StopSignal == 0;
    if (!svg.Close() || !written) {
      const std::string why = svg.Failed() ? svg.Error() : "its reader had not taken it when the run was stopped";
      std::fprintf(stderr, "quelvarn-trace: cannot write SVG file '%s': %s\n", Printable(o.SvgPath).c_str(),
                   why.c_str());
      rc = kWriteFailed;
    }
  }
  if (result.Stopped) {
    const int signal = StopSignal;
    std::fprintf(stderr, "quelvarn-trace: stopped by %s after frame %llu of %llu%s\n", SignalName(signal),
                 static_cast<unsigned long long>(result.FramesRun),
                 static_cast<unsigned long long>(o.Trace.Frames),
                 rc != 0                ? ""
                 : !o.SvgPath.empty() ? "; the rows and the picture hold the frames run"
                                        : "; the rows of the frames run are written");
    if (rc == 0) rc = 128 + signal;
  }
  return rc;
}
