#include "tests/harness/Harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

extern char** environ;

namespace Harness {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int OpenFile(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot open " + path.string());
  return fd;
}

// Everything a child needs, built before fork: after fork only
// async-signal-safe calls are allowed, so the child just rewires its file
// descriptors and execs.
struct SpawnRequest {
  std::string file;  // searched in PATH when it has no slash
  std::vector<std::string> args;  // without the program name
  std::vector<std::string> env;
  std::filesystem::path workDir;
  int outFd = -1, errFd = -1;
  int passFd = -1;  // handed to the child as descriptor 3
  std::vector<std::pair<int, std::uint64_t>> limits;
};

std::vector<std::string> ChildEnvironment(const std::string& display,
                                          const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER") return true;
    for (const auto& [key, value] : extra)
      if (key == name) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  for (const auto& [key, value] : extra) env.push_back(key + "=" + value);
  return env;
}

pid_t Spawn(const SpawnRequest& request) {
  std::vector<char*> argv{const_cast<char*>(request.file.c_str())};
  for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : request.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int nullFd = OpenFile("/dev/null", O_RDONLY);
  const std::string workDir = request.workDir.string();
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) Fail("cannot fork");
  if (pid == 0) {
    // A test program killed by its time limit cannot reap its children; they
    // go with it instead of running on, servers and windows included.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(nullFd, 0);
    if (request.outFd >= 0) ::dup2(request.outFd, 1);
    if (request.errFd >= 0) ::dup2(request.errFd, 2);
    if (request.passFd >= 0) {
      if (request.passFd == 3)
        ::fcntl(3, F_SETFD, 0);
      else
        ::dup2(request.passFd, 3);
    }
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(127);
    // Under limits the child holds only what it is given, so that a limit
    // of descriptors counts the program's own and not the test runner's.
    if (!request.limits.empty()) ::close_range(request.passFd >= 0 ? 4 : 3, ~0u, 0);
    for (const auto& [resource, value] : request.limits) {
      const rlimit limit{rlim_t(value), rlim_t(value)};
      if (::setrlimit(resource, &limit) != 0) ::_exit(127);
    }
    ::execvpe(request.file.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(nullFd);
  return pid;
}

// Exit code in the convention of Program::Wait.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for pid up to seconds; its status code, or -1 when it still runs.
int Reap(pid_t pid, double seconds) {
  const auto deadline = Deadline(seconds);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return DecodeStatus(status);
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return -1;
    Pause(0.005);
  }
}

void KillAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Windows vanish while a test looks at them (the program ends, SDL makes and
// drops helper windows); such errors are expected and must not end the test
// program, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

Display* Dpy(_XDisplay* d) { return reinterpret_cast<Display*>(d); }

std::string WindowName(Display* d, Window w) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == utf8 && format == 8) name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (!name.empty()) return name;
  char* plain = nullptr;
  if (XFetchName(d, w, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

bool Shown(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

Window Search(Display* d, Window w, const std::string& name, bool viewable) {
  if (WindowName(d, w) == name && (!viewable || Shown(d, w))) return w;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = Search(d, children[i], name, viewable);
  if (children) XFree(children);
  return found;
}

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

}  // namespace

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- TempDir -----------------------------------------------------------------

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quelvarn-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Fail("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// --- Xvfb ----------------------------------------------------------------------

namespace {

// While held, no server of any test process picks a display number. A server
// that is stopped frees its number before the test can hold it (see
// HoldDisplayNumber); without this lock a server starting in another test
// could take the number in between.
class DisplayNumberLock {
 public:
  DisplayNumberLock() : fd_(::open("/tmp/.quelvarn-test-display-numbers.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ < 0) Fail("cannot open the display number lock");
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) Fail("cannot take the display number lock");
    }
  }
  ~DisplayNumberLock() { ::close(fd_); }
  DisplayNumberLock(const DisplayNumberLock&) = delete;
  DisplayNumberLock& operator=(const DisplayNumberLock&) = delete;

 private:
  int fd_;
};

// Starts an X server that takes "-displayfd 3" among its arguments, with its
// output in the log, and waits until it answers. Its pid and ":N".
std::pair<pid_t, std::string> StartServer(const std::string& file, const std::vector<std::string>& args,
                                          const std::filesystem::path& logPath) {
  auto numbers = std::make_unique<DisplayNumberLock>();  // until the server has bound its number
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) Fail("cannot make a pipe");
  const int logFd = OpenFile(logPath, O_WRONLY | O_CREAT | O_TRUNC);

  SpawnRequest request;
  request.file = file;
  request.args = args;
  request.env = ChildEnvironment("", {});
  request.outFd = logFd;
  request.errFd = logFd;
  request.passFd = pipeFds[1];
  const pid_t pid = Spawn(request);
  ::close(pipeFds[1]);
  ::close(logFd);

  // The server writes its display number once it accepts connections.
  std::string number;
  const auto deadline = Deadline(30);
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the server ended without a number
    number.append(buffer, std::size_t(n));
  }
  ::close(pipeFds[0]);
  numbers.reset();
  if (number.find('\n') == std::string::npos) {
    KillAndReap(pid);
    throw std::runtime_error(file + " did not start: " + ReadFile(logPath));
  }
  // Appended, not ":" + string: GCC 12's -O3 takes that for an overlapping
  // copy (-Wrestrict, a false alarm).
  const std::string display = std::string(":").append(number, 0, number.find('\n'));

  const bool answers = WaitUntil(
      [&] {
        ::Display* d = XOpenDisplay(display.c_str());
        if (d) XCloseDisplay(d);
        return d != nullptr;
      },
      10, 0.05);
  if (!answers) {
    KillAndReap(pid);
    throw std::runtime_error(file + " on " + display + " does not answer: " + ReadFile(logPath));
  }
  return {pid, display};
}

// Ends a server with the signal and reaps it; SIGKILL after 5 s.
void StopServer(pid_t& pid, int signal) {
  if (pid < 0) return;
  ::kill(pid, signal);
  if (Reap(pid, 5) < 0) KillAndReap(pid);
  pid = -1;
}

// An X server started with -displayfd takes the lowest display number whose
// sockets it can bind. A server ended while its test goes on would leave
// its number to the next server that starts, maybe another test's, and a
// program of the test that was still starting would then reach that server,
// to be driven or ended there. So the test binds the number's abstract
// socket itself, without listening, until its Xvfb goes: servers pass the
// number by, and a client that connects is refused, as by no server. The
// socket; -1 when the number could not be held (another server has it).
int HoldDisplayNumber(const std::string& display) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + display.substr(1);
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

Xvfb::Xvfb(int width, int height, const std::vector<std::string>& extraArgs)
    : width_(width), height_(height) {
  // -noreset: the server would otherwise reset whenever its last client
  // leaves, between two programs of one test.
  std::vector<std::string> args = {"-displayfd", "3", "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24",
                                   "-nolisten", "tcp", "-noreset"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::tie(pid_, display_) = StartServer("Xvfb", args, logDir_.Path() / "xvfb.log");
}

Xvfb::~Xvfb() {
  StopServer(pid_, SIGTERM);
  if (heldNumber_ >= 0) ::close(heldNumber_);
}

void Xvfb::Stop(int signal) {
  if (pid_ < 0) return;
  const DisplayNumberLock numbers;
  StopServer(pid_, signal);
  heldNumber_ = HoldDisplayNumber(display_);
}

// --- XorgDummy -------------------------------------------------------------------

namespace {

// One output with the two modes, 1024 x 768 first (the start mode), and
// no input devices: keys come through XTest, which needs none.
const char* const kDummyConfig = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "640x480"
    Virtual 1024 768
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
)";

}  // namespace

XorgDummy::XorgDummy() {
  const auto config = dir_.Path() / "xorg.conf";
  std::ofstream(config) << kDummyConfig;
  // The server takes no terminal of its own (-sharevts, -novtswitch), so
  // that it starts beside others and without a console.
  std::tie(pid_, display_) = StartServer(
      "Xorg",
      {"-displayfd", "3", "-config", config.string(), "-logfile", (dir_.Path() / "xorg.log").string(), "-nolisten",
       "tcp", "-noreset", "-sharevts", "-novtswitch"},
      dir_.Path() / "xorg.out");
}

XorgDummy::~XorgDummy() { StopServer(pid_, SIGTERM); }

// --- Program -------------------------------------------------------------------

Program::Program(const ProgramOptions& options) {
  SpawnRequest request;
  request.file = options.Path.string();
  request.args = options.Args;
  request.env = ChildEnvironment(options.Display, options.Env);
  request.workDir = options.WorkDir;
  request.limits = options.Limits;
  request.outFd = OpenFile(outputDir_.Path() / "stdout", O_WRONLY | O_CREAT | O_TRUNC);
  request.errFd = OpenFile(outputDir_.Path() / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
  pid_ = Spawn(request);
  ::close(request.outFd);
  ::close(request.errFd);
}

Program::~Program() {
  if (!reaped_) Kill();
}

int Program::Wait(double seconds) {
  if (reaped_) return exitCode_;
  const int code = Reap(pid_, seconds);
  if (code < 0) {
    Kill();
    return -1;
  }
  reaped_ = true;
  exitCode_ = code;
  return code;
}

bool Program::Running() {
  if (reaped_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  reaped_ = true;
  exitCode_ = DecodeStatus(status);
  return false;
}

void Program::Kill() {
  if (reaped_) return;
  KillAndReap(pid_);
  reaped_ = true;
  exitCode_ = -1;
}

std::string Program::Stdout() const { return ReadFile(outputDir_.Path() / "stdout"); }
std::string Program::Stderr() const { return ReadFile(outputDir_.Path() / "stderr"); }

RunResult Run(const ProgramOptions& options, double timeoutSeconds) {
  Program program(options);
  RunResult result;
  result.ExitCode = program.Wait(timeoutSeconds);
  result.Stdout = program.Stdout();
  result.Stderr = program.Stderr();
  return result;
}

// --- XClient -------------------------------------------------------------------

XClient::XClient(const std::string& display) {
  XSetErrorHandler(IgnoreXError);
  display_ = reinterpret_cast<_XDisplay*>(XOpenDisplay(display.c_str()));
  if (!display_) throw std::runtime_error("cannot connect to the X display " + display);
}

XClient::~XClient() {
  if (display_) XCloseDisplay(Dpy(display_));
}

WindowId XClient::FindWindow(const std::string& name, double timeoutSeconds) {
  Display* d = Dpy(display_);
  Window found = 0;
  WaitUntil([&] { return (found = Search(d, DefaultRootWindow(d), name, false)) != 0; }, timeoutSeconds, 0.02);
  return found;
}

WindowId XClient::FindViewableWindow(const std::string& name, double timeoutSeconds) {
  Display* d = Dpy(display_);
  Window found = 0;
  WaitUntil([&] { return (found = Search(d, DefaultRootWindow(d), name, true)) != 0; }, timeoutSeconds, 0.02);
  return found;
}

bool XClient::Viewable(WindowId window) { return Shown(Dpy(display_), window); }

bool XClient::HasFont(const std::string& pattern) {
  int count = 0;
  char** names = XListFonts(Dpy(display_), pattern.c_str(), 1, &count);
  if (names) XFreeFontNames(names);
  return count > 0;
}

Rect XClient::Geometry(WindowId window) {
  Display* d = Dpy(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return {};
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return {};
  return {x, y, a.width, a.height};
}

Rect XClient::ScreenSize() {
  Display* d = Dpy(display_);
  XWindowAttributes a{};
  XGetWindowAttributes(d, DefaultRootWindow(d), &a);
  return {0, 0, a.width, a.height};
}

WindowId XClient::OpenWindow(const std::string& name, const Rect& where, double timeoutSeconds) {
  Display* d = Dpy(display_);
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // no window manager moves it
  attributes.background_pixel = BlackPixel(d, screen);
  const Window window = XCreateWindow(d, DefaultRootWindow(d), where.X, where.Y, unsigned(where.Width),
                                      unsigned(where.Height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
  if (!window) return 0;
  XStoreName(d, window, name.c_str());
  XSelectInput(d, window, KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XMapRaised(d, window);
  XSync(d, False);
  return WaitUntil([&] { return Viewable(window); }, timeoutSeconds) ? window : 0;
}

// A window that takes part in the WM_TAKE_FOCUS protocol (Wine's do) is
// also told, as a window manager tells it: such a client makes itself the
// active one only when it hears so, and would otherwise leave the keys it
// gets to a window of its own that is not this one.
bool XClient::Focus(WindowId window) {
  Display* d = Dpy(display_);
  if (!Viewable(window)) return false;
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  const Atom takeFocus = XInternAtom(d, "WM_TAKE_FOCUS", False);
  Atom* protocols = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(d, window, &protocols, &count)) {
    takes = std::find(protocols, protocols + count, takeFocus) != protocols + count;
    XFree(protocols);
  }
  if (takes) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(takeFocus);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
  }
  XSync(d, False);
  return true;
}

WindowId XClient::FocusedWindow() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(Dpy(display_), &focus, &revert);
  return focus == PointerRoot ? 0 : focus;
}

void XClient::Key(KeySymbol key, bool down) {
  Display* d = Dpy(display_);
  const KeyCode code = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XSync(d, False);
}

void XClient::Tap(KeySymbol key) {
  Key(key, true);
  Key(key, false);
}

Image XClient::Grab(WindowId window) {
  const Rect g = Geometry(window);
  return Grab(window, {0, 0, g.Width, g.Height});
}

namespace {

// The part of a window or pixmap as an Image; empty when it cannot be read.
// A pixmap has no visual, so its image carries no colour masks: those of
// the visual it was drawn for are given instead.
Image ReadBack(Display* d, Drawable from, const Rect& part, const Visual* drawnFor = nullptr) {
  XImage* x = XGetImage(d, from, part.X, part.Y, unsigned(part.Width), unsigned(part.Height), AllPlanes, ZPixmap);
  if (!x) return {};
  if (drawnFor) {
    x->red_mask = drawnFor->red_mask;
    x->green_mask = drawnFor->green_mask;
    x->blue_mask = drawnFor->blue_mask;
  }
  Image image(part.Width, part.Height);
  const int rs = Shift(x->red_mask), gs = Shift(x->green_mask), bs = Shift(x->blue_mask);
  // Channels of more or fewer than 8 bits are scaled to 8.
  auto channel = [](unsigned long pixel, unsigned long mask, int shift) {
    const unsigned long max = mask >> shift;
    return std::uint8_t(max ? ((pixel & mask) >> shift) * 255 / max : 0);
  };
  for (int y = 0; y < part.Height; ++y)
    for (int xx = 0; xx < part.Width; ++xx) {
      const unsigned long p = XGetPixel(x, xx, y);
      image.At(xx, y) = {channel(p, x->red_mask, rs), channel(p, x->green_mask, gs),
                         channel(p, x->blue_mask, bs)};
    }
  XDestroyImage(x);
  return image;
}

}  // namespace

Image XClient::Grab(WindowId window, const Rect& part) {
  if (part.Width <= 0 || part.Height <= 0 || !Viewable(window)) return {};
  return ReadBack(Dpy(display_), window, part);
}

Image XClient::LastPicture(WindowId window, double timeoutSeconds) {
  Display* d = Dpy(display_);
  int event = 0, error = 0;
  if (!XCompositeQueryExtension(d, &event, &error)) return {};
  XCompositeRedirectWindow(d, window, CompositeRedirectAutomatic);
  // The named pixmap is the window's storage at that size; a resize gives
  // the window new storage, which is named again.
  Pixmap kept = 0;
  int width = 0, height = 0;
  Visual* visual = nullptr;
  const bool gone = WaitUntil(
      [&] {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, window, &a)) return true;
        if (a.map_state == IsViewable && (!kept || a.width != width || a.height != height)) {
          if (kept) XFreePixmap(d, kept);
          kept = XCompositeNameWindowPixmap(d, window);
          width = a.width;
          height = a.height;
          visual = a.visual;
        }
        return false;
      },
      timeoutSeconds, 0.005);
  Image picture;
  if (gone && kept) picture = ReadBack(d, kept, {0, 0, width, height}, visual);
  if (kept) XFreePixmap(d, kept);
  XSync(d, False);
  return picture;
}

void XClient::Close(WindowId window) {
  Display* d = Dpy(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

void XClient::Resize(WindowId window, int width, int height) {
  XResizeWindow(Dpy(display_), window, unsigned(width), unsigned(height));
  XSync(Dpy(display_), False);
}

// --- Polling -------------------------------------------------------------------

WindowId WaitForWindowWhileRunning(XClient& x, Program& program, const std::string& name,
                                   double timeoutSeconds) {
  WindowId window = 0;
  WaitUntil([&] { return (window = x.FindViewableWindow(name, 0)) != 0 || !program.Running(); },
            timeoutSeconds);
  return window;
}

std::string NoErrorBoxReason(XClient& x, Program& program) {
  const std::string mark = "the error box could not be shown: ";
  std::string why = mark;
  const std::string said = program.Stderr();
  if (const auto at = said.find(mark); at != std::string::npos)
    why += said.substr(at + mark.size(), said.find('\n', at) - at - mark.size());
  else if (program.Running())
    why += "none appeared in time";
  else
    why += "the program ended without one (exit code " + std::to_string(program.Wait(0)) + ")";
  // SDL's X11 box draws with a 12-point medium core font; a server with only
  // its built-in fonts has none, and SDL then shows nothing.
  if (!x.HasFont("-*-*-medium-r-normal--*-120-*-*-*-*-*-*"))
    why += "; the X server has no 12-point core font: install the X core fonts (xfonts-base)";
  return why + "\nstderr:\n" + said;
}

bool WaitUntil(const std::function<bool()>& predicate, double timeoutSeconds, double intervalSeconds) {
  const auto deadline = Deadline(timeoutSeconds);
  for (;;) {
    if (predicate()) return true;
    if (Clock::now() >= deadline) return false;
    Pause(intervalSeconds);
  }
}

}  // namespace Harness
