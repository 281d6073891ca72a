// Drives the real program in a real X window for tests and tools: a private
// Xvfb, child processes with their output captured, and an X client that
// finds windows, types keys through XTest, sizes and closes windows the way a
// window manager would, and reads pixels back.
//
// Conventions
// - Nothing here uses the caller's DISPLAY: every server is started with
//   -displayfd, so parallel test programs never pick the same number, and
//   every child gets the DISPLAY it is given (or none).
// - X11's headers stay in the implementation, since their macros (None,
//   Bool, Status...) clash with GoogleTest's names. Windows and key symbols
//   are plain XIDs here; key symbols come from <X11/keysym.h> (XK_Escape...),
//   which defines nothing else.
// - Waiting is polling with a deadline, never a fixed sleep. Times are
//   seconds.
// - Failures to start anything (no Xvfb, no display, no fork) throw
//   std::runtime_error with the reason; a window that never appears is not
//   an exception but a 0 result, for the test to report.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace Harness {

using WindowId = unsigned long;  // an X window (XID)
using KeySymbol = unsigned long; // an X key symbol, e.g. XK_Escape

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A private X server: Xvfb -displayfd <fd> -screen 0 WxHx24 -nolisten tcp.
// The constructor returns once the server answers; the destructor stops it.
class Xvfb {
 public:
  // extraArgs go to the server as they are, e.g. {"-extension", "GLX"}
  // for a server without GL, or {"-fp", "built-ins"} for one with only the
  // fonts compiled into it, as on a system without the X core fonts.
  explicit Xvfb(int width = 1024, int height = 768, const std::vector<std::string>& extraArgs = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& Display() const { return display_; }  // ":N"
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Ends the server with the signal (SIGTERM, SIGKILL...) and reaps it, as
  // a logout or a crash of the server does to its clients. Its display
  // number stays taken until the Xvfb goes: a client that connects later
  // finds no server, not another one.
  void Stop(int signal);

 private:
  pid_t pid_ = -1;
  std::string display_;
  int heldNumber_ = -1;  // after Stop, the socket that holds the display number
  int width_, height_;
  TempDir logDir_;  // the server's own output, quoted when it fails to start
};

// A private Xorg with the dummy video driver, whose one output offers the
// modes 1024 x 768 (its start mode) and 640 x 480: unlike Xvfb, a server on
// which a program really switches the display mode. Needs Xorg and its
// dummy driver, and root (the configuration lies in a temporary directory).
class XorgDummy {
 public:
  XorgDummy();
  ~XorgDummy();
  XorgDummy(const XorgDummy&) = delete;
  XorgDummy& operator=(const XorgDummy&) = delete;
  const std::string& Display() const { return display_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string display_;
  TempDir dir_;  // configuration and log
};

// How to start a child. Display "" leaves DISPLAY unset; the child's
// environment is the caller's without DISPLAY, WAYLAND_DISPLAY and
// SDL_VIDEODRIVER, plus DISPLAY, plus Env (which wins).
struct ProgramOptions {
  std::filesystem::path Path;
  std::vector<std::string> Args;
  std::string Display;
  std::vector<std::pair<std::string, std::string>> Env;
  std::filesystem::path WorkDir;  // empty: the caller's
  // Resource limits set in the child before it starts, soft and hard, as
  // the shell's ulimit sets them: {RLIMIT_STACK, 72 * 1024}. A child with
  // limits inherits no descriptor beyond its standard ones.
  std::vector<std::pair<int, std::uint64_t>> Limits{};  // {}: may be left out of a brace list
};

// The end of a child: ExitCode as Program::Wait gives it, and what it wrote.
struct RunResult {
  int ExitCode = -1;
  std::string Stdout;
  std::string Stderr;
};

// A running child with stdout and stderr captured to files. It is always
// reaped: the destructor kills it if it still runs.
class Program {
 public:
  explicit Program(const ProgramOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits up to seconds for the child to end. Its exit code; 128 + the
  // signal's number when a signal ended it (a crash: 139 for SIGSEGV, 134
  // for SIGABRT); -1 when it still ran, in which case it has been killed.
  int Wait(double seconds);
  bool Running();
  void Kill();
  pid_t Pid() const { return pid_; }
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  TempDir outputDir_;
};

// Starts the child and waits for its end: Wait's exit code and the output.
RunResult Run(const ProgramOptions& options, double timeoutSeconds);

struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

struct Rgb {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const Rgb&) const = default;
};

// Pixels read back from a window, row 0 at the top.
class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  Rgb Pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
  Rgb& At(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgb> pixels_;
};

// A client connection to one display, for finding, driving and reading
// windows. There is no window manager on a private server: focus is set
// directly and the client acts as the window manager where one is needed.
class XClient {
 public:
  explicit XClient(const std::string& display);  // throws when it cannot connect
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The first window in the tree whose WM_NAME or _NET_WM_NAME is name,
  // polled until the timeout; 0 when none appeared.
  WindowId FindWindow(const std::string& name, double timeoutSeconds);
  // The same for a window that is also viewable: a program may create its
  // window hidden and replace it before it shows one (SDL does, for GL).
  WindowId FindViewableWindow(const std::string& name, double timeoutSeconds);
  bool Viewable(WindowId window);
  // The client area in root coordinates; all zero when the window is gone.
  Rect Geometry(WindowId window);
  Rect ScreenSize();

  // A plain window of this client's, named and shown at where, that can take
  // the keyboard focus from a program's; it goes with the client. 0 when it
  // was not shown within the timeout.
  WindowId OpenWindow(const std::string& name, const Rect& where, double timeoutSeconds);

  // Gives the window the keyboard focus (it must be viewable); the keys
  // below then go to it.
  bool Focus(WindowId window);
  // The window that has the keyboard focus now; 0 when none has.
  WindowId FocusedWindow();
  void Key(KeySymbol key, bool down);
  void Tap(KeySymbol key);

  // The window's client area (or a part of it, in window coordinates); empty
  // when the window is not viewable or the part lies outside it.
  Image Grab(WindowId window);
  Image Grab(WindowId window, const Rect& part);

  // The window's last picture before it goes away. From this call on the
  // window is drawn off the screen (the Composite extension) into storage
  // that outlives it, so that a program's last frame can be read after the
  // program has ended. Empty when the server lacks Composite, or when the
  // window is still there after the timeout.
  Image LastPicture(WindowId window, double timeoutSeconds);

  // WM_DELETE_WINDOW as a ClientMessage, as a window manager sends it.
  void Close(WindowId window);
  void Resize(WindowId window, int width, int height);

  // True when the server has a core font whose name matches the XLFD
  // pattern ("-*-*-medium-r-normal--*-120-*-*-*-*-*-*").
  bool HasFont(const std::string& pattern);

  _XDisplay* Native() { return display_; }

 private:
  _XDisplay* display_ = nullptr;
};

// The program's viewable window of that name, polled until the timeout; 0
// as soon as the program has ended, so that a window that will never come
// costs no wait.
WindowId WaitForWindowWhileRunning(XClient& x, Program& program, const std::string& name,
                                   double timeoutSeconds);
// Why the program showed no error box, as a test's failure message: "the
// error box could not be shown: " and the program's own report of it, its
// exit code, and whether the server lacks the core font that SDL's X11 box
// draws with (the usual cause: no X core fonts installed).
std::string NoErrorBoxReason(XClient& x, Program& program);

// Polls predicate until it returns true (true) or the time is up (false).
bool WaitUntil(const std::function<bool()>& predicate, double timeoutSeconds,
               double intervalSeconds = 0.01);

// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The quelvarn executable the build made, and the images it made beside it.
std::filesystem::path ProgramPath();
std::vector<std::filesystem::path> DemoImages();

// Copies the executable into dir (a copy, not a link: the program finds its
// images beside its own file) and the images beside it, under their own
// names. The path of the copy.
std::filesystem::path CopyProgramTo(const std::filesystem::path& dir,
                                    const std::vector<std::filesystem::path>& images = {});

}  // namespace Harness
