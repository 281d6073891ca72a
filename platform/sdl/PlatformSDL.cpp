// The platform layer on SDL2: the application object and its message loop,
// the forms and their GL surface, message boxes and the end of the program.
// The frame thread's base is in Thread.cpp, the X11 specifics in X11.cpp.
//
// Two event types of our own go through SDL's queue, so that they are
// reached in order with the window's events: the wake-up of a synchronised
// call and Terminate's request. The message loop waits on the X connection
// and on an eventfd of its own that posting one of them signals. SDL's own
// wait would do, but SDL wakes it by sending a message through the X server:
// a round trip through the server before every frame the frame thread asks
// for, where the eventfd wakes the loop directly. Before it sleeps the loop
// spins for a moment on a count of the posted events: the next frame is
// asked for a few microseconds after the last one has returned, and a sleep
// and a wake-up in between cost more than that.
#include <SDL.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/sdl/PlatformInternal.h"

namespace Platform {

TApplication Application;

struct TForm::Native {
  SDL_Window* window = nullptr;
  int format = 0;  // the GL format the window was made with; 0: none
};

namespace {

const char* const kFormKey = "Platform::TForm";
// The button-face grey that fills the client area until a frame is drawn.
const int kButtonFace[3] = {240, 240, 240};

std::atomic<Uint32> wakeEvent{0};
Uint32 terminateEvent = 0;
// Signalled after one of our events is posted while the message loop
// sleeps; -1 until Initialize.
std::atomic<int> wakeFd{-1};
// Our events posted so far, counted after each is in SDL's queue.
std::atomic<unsigned> postedEvents{0};
// True while the message loop sleeps in poll, or is about to.
std::atomic<bool> loopSleeps{false};
// How long the message loop looks out for the next event of ours before it
// sleeps: longer than the frame thread takes to wake up and ask again on a
// busy machine, short against a frame.
constexpr std::chrono::microseconds kSpinBeforeSleep{200};

// The window system's keys for the known keys (KnownKeys).
struct KeyMapping {
  SDL_Keycode sdl;
  TKey key;
};
const KeyMapping kKeyMap[] = {
    {SDLK_RETURN, kKeyReturn}, {SDLK_KP_ENTER, kKeyReturn}, {SDLK_ESCAPE, kKeyEscape},
    {SDLK_SPACE, kKeySpace},   {SDLK_PAGEUP, kKeyPageUp},    {SDLK_PAGEDOWN, kKeyPageDown},
    {SDLK_END, kKeyEnd},       {SDLK_HOME, kKeyHome},       {SDLK_LEFT, kKeyLeft},
    {SDLK_UP, kKeyUp},         {SDLK_RIGHT, kKeyRight},     {SDLK_DOWN, kKeyDown},
};

TKey MapKey(SDL_Keycode sdl) {
  for (const KeyMapping& m : kKeyMap)
    if (m.sdl == sdl) return m.key;
  return kKeyNone;
}

TShiftState MapShift(Uint16 mod) {
  TShiftState shift = 0;
  if (mod & KMOD_SHIFT) shift |= ssShift;
  if (mod & KMOD_ALT) shift |= ssAlt;
  if (mod & KMOD_CTRL) shift |= ssCtrl;
  return shift;
}

}  // namespace

void ClientSize(const TForm& form, int& width, int& height) {
  width = form.Width;
  height = form.Height;
  if (form.native->window) SDL_GetWindowSize(form.native->window, &width, &height);
}

namespace {

TForm* FormOf(Uint32 windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  return window ? static_cast<TForm*>(SDL_GetWindowData(window, kFormKey)) : nullptr;
}

// Key events go to the form that has the keyboard; those SDL sends without
// a window (on a loss of focus) to the main form.
TForm* KeyboardForm(Uint32 windowId) {
  TForm* form = FormOf(windowId);
  return form ? form : Application.MainForm();
}

// Gives the form a new native window, hidden, with the form's caption and
// geometry; the old one goes once the new one exists. False when SDL cannot
// make it (the form keeps its old window).
bool AttachWindow(TForm& form, Uint32 flags) {
  SDL_Window* window =
      SDL_CreateWindow(form.Caption.c_str(), form.Left, form.Top, form.Width, form.Height,
                       flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window) return false;
  SDL_SetWindowData(window, kFormKey, &form);
  SetBackgroundColour(window, kButtonFace[0], kButtonFace[1], kButtonFace[2]);
  if (form.native->window) SDL_DestroyWindow(form.native->window);
  form.native->window = window;
  form.native->format = 0;
  RecordClientSize(form);
  return true;
}

// With a window manager the frame extents are known once the window is
// shown: the client area then shrinks by them, so that the outer frame has
// the form's geometry.
void ShowForm(TForm& form) {
  SDL_Window* window = form.native->window;
  if (!window) return;
  SDL_ShowWindow(window);
  SDL_PumpEvents();
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;
  SDL_SetWindowSize(window, form.Width - left - right, form.Height - top - bottom);
  SDL_SetWindowPosition(window, form.Left + left, form.Top + top);
}

// SDL sends key-ups of its own on a loss of focus; they leave nothing held
// for the focus event to release.
void DeliverKey(const SDL_KeyboardEvent& event) {
  TForm* form = KeyboardForm(event.windowID);
  if (form) DeliverKey(*form, MapKey(event.keysym.sym), event.type == SDL_KEYDOWN, MapShift(event.keysym.mod));
}

// The typed text comes as UTF-8; its ASCII characters are delivered one by one.
void DeliverText(const SDL_TextInputEvent& event) {
  TForm* form = KeyboardForm(event.windowID);
  if (!form || !form->OnKeyPress) return;
  for (const char* p = event.text; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) continue;
    char key = *p;
    form->OnKeyPress(form, key);
  }
}

// Handles one event; false when it ends the message loop.
bool Dispatch(const SDL_Event& event) {
  if (event.type == SDL_QUIT || event.type == terminateEvent) return false;
  if (event.type == wakeEvent) {
    ServeSynchronizedCalls();
    return true;
  }
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      DeliverKey(event.key);
      break;
    case SDL_TEXTINPUT:
      DeliverText(event.text);
      break;
    case SDL_WINDOWEVENT: {
      TForm* form = FormOf(event.window.windowID);
      if (!form) break;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) NotifyResize(*form);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseHeldKeys(*form);
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && form == Application.MainForm())
        return false;
      break;
    }
  }
  return true;
}

// Registered with atexit once SDL runs: the display goes back to the user's
// mode while SDL's connection to it is still open, then SDL shuts down.
void CleanUp() {
  RestoreModeAtEnd();
  SDL_Quit();
}

SDL_Window* WindowOf(TDeviceContext dc) { return dc ? dc->native->window : nullptr; }

// Queues an event of our own and wakes the message loop's wait. Any thread.
// The count goes up, and then loopSleeps is read, in one total order with
// the loop's store of loopSleeps and its read of the count: either the loop
// sees the new count before it sleeps, or this sees it sleeping and wakes it.
void PostEvent(Uint32 type) {
  if (type == 0) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
  postedEvents.fetch_add(1);
  const int fd = wakeFd;
  if (fd >= 0 && loopSleeps.load()) eventfd_write(fd, 1);
}

// Spins until an event of ours is posted after seen, or the spin's time is
// up; true when one was posted. The spin yields the CPU at each turn: the
// scheduler tends to wake the frame thread on the CPU of the thread that
// woke it, this one, and a spin that kept the CPU would hold the frame
// thread off until the spin's end.
bool AwaitPost(unsigned seen) {
  const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  while (postedEvents.load(std::memory_order_acquire) == seen) {
    if (std::chrono::steady_clock::now() >= until) return false;
    sched_yield();
  }
  return true;
}

// A quit signal ends the loop as the main window's close does.
bool QuitEvent(SDL_Event& event) {
  event = SDL_Event{};
  event.type = SDL_QUIT;
  return true;
}

// SDL's own wait, for want of the descriptors: it cannot be woken by a
// signal, so it looks for one ten times a second. (Its timeout and its
// failure give the same result, so this never fails.)
bool WaitEventOrQuitSignal(SDL_Event& event) {
  for (;;) {
    if (QuitSignalled()) return QuitEvent(event);
    if (SDL_WaitEventTimeout(&event, 100) == 1) return true;
  }
}

// The next event of SDL's queue, waiting for one as long as it takes; false
// when waiting fails. xFd is the X connection (-1: none known, SDL waits).
// SDL_PumpEvents reads whatever the X server has sent, also what Xlib has
// already buffered, and flushes our requests, so nothing waits unseen while
// the loop blocks. Our own events are in SDL's queue before the eventfd is
// signalled, so a wake-up by the eventfd alone needs no pump; and the
// eventfd is drained before the queue is looked at again, so that an event
// posted after that look still ends the next poll. The count of posted
// events is read before the queue is looked at, so a post after the look
// changes it: the spin then ends at once, and a post after the spin either
// shows in the count once loopSleeps is set or signals the eventfd. X
// events that come during the spin wait for its end.
bool WaitEvent(SDL_Event& event, int xFd) {
  const int fd = wakeFd;
  if (xFd < 0 || fd < 0) return WaitEventOrQuitSignal(event);
  bool pump = true;
  for (;;) {
    if (QuitSignalled()) return QuitEvent(event);
    if (pump) SDL_PumpEvents();
    const unsigned seen = postedEvents.load();
    const int found = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (found != 0) return found > 0;
    pump = false;
    if (AwaitPost(seen)) continue;
    loopSleeps.store(true);
    if (postedEvents.load() != seen) {
      loopSleeps.store(false);
      continue;
    }
    pollfd fds[2] = {{xFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const int polled = poll(fds, 2, -1);
    loopSleeps.store(false);
    if (polled < 0) {
      if (errno != EINTR) return SDL_WaitEvent(&event) == 1;
      pump = true;  // a signal: SDL turns it into an event while pumping
      continue;
    }
    if (fds[1].revents & POLLIN) {
      eventfd_t count;
      eventfd_read(fd, &count);
    }
    pump = fds[0].revents != 0;
  }
}

}  // namespace

void WakeMessageLoop() { PostEvent(wakeEvent); }

// --- Forms -------------------------------------------------------------------

TForm::TForm() : native(std::make_unique<Native>()), shared(std::make_unique<Shared>()) {}

TForm::~TForm() {
  if (native->window) SDL_DestroyWindow(native->window);
}

void TForm::Show() { ShowForm(*this); }

void TForm::SetWindowState(TWindowState state) {
  if (native->window && state == TWindowState::wsMaximized) SDL_MaximizeWindow(native->window);
}

// --- GL surface --------------------------------------------------------------

int ChoosePixelFormat(TDeviceContext dc, const TPixelFormatRequest& request) {
  if (!WindowOf(dc) || !request.DrawToWindow || !request.SupportOpenGL) return 0;
  const int channel = request.ColorBits / 3;
  // Format n is the request with the n-th of these depths; smaller depths
  // are offers the request accepts, larger ones it did not ask for.
  const int depths[] = {request.DepthBits, 24, 16};
  errno = 0;  // what remains is the failed call's
  for (int format = 1; format <= 3; ++format) {
    const int depth = depths[format - 1];
    if (format > 1 && depth >= depths[format - 2]) continue;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.AlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.StencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, request.AccumBits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, request.AccumBits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, request.AccumBits / 4);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, request.AccumBits / 4);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.DoubleBuffer ? 1 : 0);
    if (AttachWindow(*dc, SDL_WINDOW_OPENGL)) {
      dc->native->format = format;
      return format;
    }
  }
  if (const std::string shortage = ShortageText(errno); !shortage.empty())
    std::fprintf(stderr, "quelvarn: no OpenGL-capable visual: %s (%s)\n", shortage.c_str(), SDL_GetError());
  else
    std::fprintf(stderr,
                 "quelvarn: no OpenGL-capable visual: the display offers no double-buffered RGB "
                 "format with a depth buffer (%s). Does the X server have GLX?\n",
                 SDL_GetError());
  return 0;
}

bool SetPixelFormat(TDeviceContext dc, int format, const TPixelFormatRequest&) {
  return WindowOf(dc) && format > 0 && dc->native->format == format;
}

TGLContext CreateContext(TDeviceContext dc) {
  SDL_Window* window = WindowOf(dc);
  errno = 0;
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    const std::string shortage = ShortageText(errno);
    std::fprintf(stderr, "quelvarn: cannot create the GL context: %s%s%s\n",
                 window ? SDL_GetError() : "the window has no GL format", shortage.empty() ? "" : ": ",
                 shortage.c_str());
    Halt(1);
  }
  SDL_GL_MakeCurrent(window, nullptr);  // callers bracket their GL work
  return context;
}

// A release only forgets the context here and leaves SDL's binding as it
// is: SDL_GL_MakeCurrent returns at once when the window and context asked
// for are already the thread's, where a real release and make-current would
// sync with the X server twice a frame. Another context, or none at all
// through DeleteContext, replaces the binding through SDL as before.
namespace {
thread_local TGLContext currentContext = nullptr;
}  // namespace

bool MakeCurrent(TDeviceContext dc, TGLContext rc) {
  currentContext = nullptr;
  if (!rc) return true;
  if (SDL_GL_MakeCurrent(WindowOf(dc), rc) != 0) return false;
  currentContext = rc;
  return true;
}

TGLContext CurrentContext() { return currentContext; }

void DeleteContext(TGLContext rc) {
  if (!rc) return;
  if (currentContext == rc) currentContext = nullptr;
  SDL_GL_DeleteContext(rc);  // SDL releases it first if it is still bound
}

void SwapBuffers(TDeviceContext dc) {
  if (SDL_Window* window = WindowOf(dc)) SDL_GL_SwapWindow(window);
}

bool SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

int DisplayRefreshRate(TDeviceContext dc) { return MonitorRefreshRate(WindowOf(dc)); }

// --- Application -------------------------------------------------------------

void TApplication::Initialize() {
  InstallEndHandlers();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours serve start-up too
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The loop ends at the main window's close event itself; a quit event on
  // top would end the next loop at once.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  errno = 0;  // what remains is the failed call's
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string shortage = ShortageText(errno);
    // The display asked for, so that a wrong DISPLAY shows in the message.
    const char* display = std::getenv("DISPLAY");
    const std::string tried = display && *display
                                  ? std::string("no usable X display at DISPLAY=") + display
                                  : std::string("DISPLAY is not set, so no X display");
    if (!shortage.empty())
      std::fprintf(stderr, "quelvarn: cannot open a window: %s\n", shortage.c_str());
    else
      std::fprintf(stderr, "quelvarn: cannot open a window: %s (%s); set DISPLAY to a running X server\n",
                   tried.c_str(), SDL_GetError());
    std::exit(1);
  }
  std::atexit(CleanUp);
  // Without them Escape could not end the loop, nor a frame be asked for.
  const Uint32 first = SDL_RegisterEvents(2);
  if (first == Uint32(-1)) {
    std::fprintf(stderr,
                 "quelvarn: cannot start the message loop: SDL has no event types left to "
                 "register (%s)\n",
                 SDL_GetError());
    std::exit(1);
  }
  terminateEvent = first + 1;
  wakeEvent = first;
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);  // -1: SDL's own wait serves
  SetSignalWakeFd(wakeFd);
  SDL_StartTextInput();
}

void TApplication::AdoptForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  errno = 0;
  if (!AttachWindow(*form, 0)) {
    const std::string shortage = ShortageText(errno);
    std::fprintf(stderr, "quelvarn: cannot create the window: %s%s%s\n", SDL_GetError(),
                 shortage.empty() ? "" : ": ", shortage.c_str());
    std::exit(1);
  }
  if (form == mainForm_) WatchXConnection(ConnectionFd(form->native->window));
}

void TApplication::Run() {
  MessageLoopStarts();
  if (mainForm_) ShowForm(*mainForm_);
  ServeSynchronizedCalls();  // asked for before the loop could hear of them
  const int xFd = mainForm_ ? ConnectionFd(mainForm_->native->window) : -1;
  SDL_Event event;
  while (WaitEvent(event, xFd) && Dispatch(event)) {
  }
  terminated_ = true;
  RestoreModeAtEnd();
}

void TApplication::ProcessMessages() {
  MessageLoopStarts();
  if (QuitSignalled()) terminated_ = true;
  SDL_Event event;
  while (!terminated_ && SDL_PollEvent(&event))
    if (!Dispatch(event)) terminated_ = true;
}

void TApplication::Terminate() { PostEvent(terminateEvent); }

// --- Messages, failures, display mode ------------------------------------------

void ShowErrorBox(const std::string& text) {
  ErrorBoxShown();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // SDL's X11 box needs the server's core fonts; without them it shows
  // nothing and the program would end with no word on why.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr) != 0) {
    std::fprintf(stderr, "quelvarn: the error box could not be shown: %s\n", SDL_GetError());
    std::fflush(stderr);
  }
}

void AttachParentConsole() {}

bool ShowCommandLineText(const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  const bool written = std::fputs(text.c_str(), stream) >= 0;
  return std::fflush(stream) == 0 && written;
}

void ChangeDisplayMode(int width, int height, int /*bitsPerPixel: X11 keeps its depth*/) {
  std::string why = "there is no window";
  TForm* form = Application.MainForm();
  if (!form || !SwitchMonitorMode(form->native->window, width, height, why))
    SayModeRefused(width, height, why);
}

void RestoreUserDisplayMode() { RestoreMonitorMode(); }

void RestoreModeAtEnd() { RestoreMonitorMode(); }

bool QuitRequested() { return QuitSignalled(); }

}  // namespace Platform
