// The ends that come from outside the program: termination signals and the
// loss of the X server.
//
// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT all mean "quit"
// (unless the program was started with them ignored, as by nohup):
// once the message loop runs, the handler only sets a flag and wakes the
// loop, which then ends as for the main window's close and returns the
// display to the user's mode. Before the loop runs nothing can have changed
// the mode, and start-up may be busy for a long time (decoding large
// images), so there the handler ends the program at once; while an error box
// is up, with the error's exit code 1. Such an end runs no destructor, so it
// first removes the output files that the start created and that no frame
// has begun, as every other early end does (so does the lost server's).
// SDL's own handlers are not used: they only queue a quit event, which
// nothing reads before the loop runs.
//
// SIGPIPE is ignored: a write to a connection whose peer has gone then fails
// with EPIPE, and the caller says so, instead of the process dying silently.
// SIGXFSZ likewise: a write past the file-size limit (ulimit -f) then fails
// with EFBIG, and the run ends as after any failed write, giving the display
// back, where the signal would have killed it with the display still
// switched.
//
// Nothing the program starts outlives it. SDL's X11 error box runs in a
// forked child, which shares the program's X connection and its standard
// output and error: a child left behind by an end at once (a quit signal
// while the box is up) would keep the box and the main window on the screen
// and hold the caller's pipes open. So every child of a fork is killed when
// the program ends, by the kernel (the parent-death signal).
//
// When the X server goes away, Xlib calls its IO error handler, whose
// default ends the program with exit(): the exit handlers then talk to the
// dead connection (SDL_Quit, Mesa's GLX), and one of them may wait for ever
// or trip an assertion. The handler here says so in one line, which also
// names the bytes that the readers of the outputs had not taken (dropped,
// since nothing may wait now), and leaves with _exit(1). Nothing can be
// restored: the display mode belonged to the server that is gone.
//
// Mesa's GLX talks to the server through XCB as well, past Xlib's handler,
// and does not test every reply: a server that dies while GLX sets itself up
// leaves it to read a reply that never came (SIGSEGV), and Xlib asserts
// (SIGABRT) when XCB has no more ids on a broken connection. So a crash
// signal while the window's X connection is hung up is the server's loss
// too, and ends the same way. Any other crash gets the action it had (the
// default, or a sanitizer's report).
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/PlatformInternal.h"

namespace Platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

bool endHandlersInstalled = false;
std::atomic<bool> loopStarted{false};
std::atomic<bool> errorBoxShown{false};
std::atomic<bool> quitSignalled{false};
std::atomic<int> signalWakeFd{-1};
std::atomic<int> watchedXFd{-1};
// DISPLAY as the program found it, the server Xlib connects to, for the
// message of a crash that has no Display at hand.
char displayVariable[128] = "";

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free flags");

// Only async-signal-safe calls here.
void OnQuitSignal(int) {
  // An end at once runs no destructor: the outputs that start-up created
  // and no frame has begun go here, as they would at any other early end.
  if (errorBoxShown.load()) {
    RemoveUnbegunOutputs();
    _exit(1);
  }
  if (!loopStarted.load()) {
    RemoveUnbegunOutputs();
    _exit(0);
  }
  quitSignalled.store(true);
  const int savedErrno = errno;  // the interrupted code may be about to read it
  const int fd = signalWakeFd.load();
  if (fd >= 0) {
    const eventfd_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
  errno = savedErrno;
}

void WriteStderr(const char* text) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

void WriteStderr(std::uint64_t value) {
  char digits[24];
  WriteStderr(DecimalText(value, digits));
}

// No stdio: another thread may hold its lock, and nothing may wait now.
[[noreturn]] void EndForLostServer(const char* displayName) {
  WriteStderr("quelvarn: lost the connection to the X server");
  if (displayName && *displayName) {
    WriteStderr(" on ");
    WriteStderr(displayName);
  }
  WriteStderr(" (the server ended or the connection broke); ending");
  // What a slow reader had not taken cannot wait for it now: said, as at
  // the end of a run.
  std::uint64_t bytes = 0, lines = 0;
  UntakenOutput(bytes, lines);
  if (bytes > 0) {
    WriteStderr(", and the last ");
    WriteStderr(bytes);
    WriteStderr(" bytes (");
    WriteStderr(lines);
    WriteStderr(" lines) that the readers of its outputs had not taken are dropped");
  }
  WriteStderr("\n");
  RemoveUnbegunOutputs();
  _exit(1);
}

int OnLostXServer(Display* display) { EndForLostServer(display ? DisplayString(display) : nullptr); }

// The soft limit of the resource; RLIM_INFINITY when there is none.
rlim_t Limit(int resource) {
  rlimit limit{};
  return getrlimit(resource, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

// A limit on the address space, as the cause of a failure whose error
// number the library behind it has lost; empty when there is none.
std::string AddressSpaceLimit() {
  const rlim_t bytes = Limit(RLIMIT_AS);
  if (bytes == RLIM_INFINITY) return {};
  return "the address space is limited to " + std::to_string(bytes >> 20) + " MiB (ulimit -v)";
}

// Xlib's own handler of a request the server refused prints several lines
// and exits. The refusals the program meets come from GL's set-up when GL's
// driver could not be loaded, mostly for want of memory: one line, with the
// shortage where there is one, and the same exit.
int OnXError(Display* display, XErrorEvent* error) {
  std::string cause = ShortageText(errno);
  if (cause.empty()) cause = AddressSpaceLimit();
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "quelvarn: the X server refused a request (%s, request %d.%d)%s%s; ending\n", text,
               int(error->request_code), int(error->minor_code), cause.empty() ? "" : ": ", cause.c_str());
  std::fflush(stderr);
  std::exit(1);
}

// The peer of the watched connection has gone. Async-signal-safe.
bool XConnectionHungUp() {
  const int fd = watchedXFd.load();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

pid_t programPid = 0;

// In the child of a fork, before anything else runs there. Only
// async-signal-safe calls. A program that ended before the signal was set
// has left the child with another parent already.
void OnForkInChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != programPid) _exit(1);
}

// What was there before, by signal number (the default, or a sanitizer's
// handler, which then reports the crash as usual).
struct sigaction previousCrashAction[NSIG];

void OnCrashSignal(int signal, siginfo_t* info, void*) {
  if (XConnectionHungUp()) EndForLostServer(displayVariable);
  // The previous action takes over. A fault (a code from the kernel) comes
  // back by itself when the faulting instruction runs again, so that the
  // previous handler sees the fault's own address; a signal sent by kill or
  // abort is raised again, and delivered once this returns.
  sigaction(signal, &previousCrashAction[signal], nullptr);
  if (info && info->si_code > 0) return;
  raise(signal);
}

}  // namespace

void InstallEndHandlers() {
  // Called by main before the command line's files are read, and by
  // Initialize: a second call must not add the fork handler twice, nor take
  // its own crash handler for the previous action.
  if (endHandlersInstalled) return;
  endHandlersInstalled = true;
  if (const char* display = std::getenv("DISPLAY"))
    std::strncpy(displayVariable, display, sizeof displayVariable - 1);
  XSetIOErrorHandler(OnLostXServer);
  XSetErrorHandler(OnXError);
  programPid = getpid();
  pthread_atfork(nullptr, nullptr, OnForkInChild);
  struct sigaction quit {};
  quit.sa_handler = OnQuitSignal;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  // A signal ignored from the start stays ignored: nohup, and a shell's
  // background jobs, which Ctrl+C in the terminal must not end.
  for (const int signal : kQuitSignals) {
    struct sigaction inherited {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(signal, &quit, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction crash {};
  crash.sa_sigaction = OnCrashSignal;
  crash.sa_flags = SA_SIGINFO;
  sigemptyset(&crash.sa_mask);
  for (const int signal : kCrashSignals) sigaction(signal, &crash, &previousCrashAction[signal]);
}

void WatchXConnection(int fd) { watchedXFd.store(fd); }

void SetSignalWakeFd(int fd) { signalWakeFd.store(fd); }

void MessageLoopStarts() { loopStarted.store(true); }

void ErrorBoxShown() { errorBoxShown.store(true); }

bool QuitSignalled() { return quitSignalled.load(); }

std::string ShortageText(int error) {
  const rlim_t files = Limit(RLIMIT_NOFILE);
  // Libraries that meet the limit often go on with other calls, which leave
  // errno at their own result: a table with hardly a descriptor left is the
  // cause all the same.
  constexpr rlim_t kFewFree = 8;
  if (error != EMFILE && files <= 4096) {
    rlim_t open = 0;
    for (int fd = 0; rlim_t(fd) < files; ++fd) open += fcntl(fd, F_GETFD) != -1;
    if (open + kFewFree > files) error = EMFILE;
  }
  if (error == EMFILE) {
    return std::string(std::strerror(EMFILE)) +
           (files == RLIM_INFINITY ? "" : " (at most " + std::to_string(files) + " open at once: ulimit -n)");
  }
  if (error == ENFILE) return std::strerror(error);
  if (error == ENOMEM) {
    const std::string limit = AddressSpaceLimit();
    return std::string(std::strerror(error)) + (limit.empty() ? "" : " (" + limit + ")");
  }
  return {};
}

}  // namespace Platform
