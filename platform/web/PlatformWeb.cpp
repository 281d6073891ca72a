// The browser platform: the page's canvas as the main window, WebGL 2 as its
// GL surface, the page's keys as window events, and the frame loop on the
// browser's own event loop.
//
// A page has one thread, and the browser draws nothing until the code it
// called has returned. So the frame thread is no thread here: Run calls its
// Execute on the page's thread, where Synchronize runs each frame at once,
// and the waits of the loop (the next animation frame, SleepUntil's due
// time, the error box's OK) hand the page back to the browser until they
// are over (emscripten's Asyncify keeps the C++ stack meanwhile). The page's
// events are queued as they come and delivered during those waits, one at a
// time, between frames, as the desktop's message loop delivers them.
//
// The page (page.js) is the other half: it makes the canvas, turns the
// query string into the command line, fetches the images and key files into
// the in-memory file system and shows the boxes and the end of the run.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"

namespace Platform {

TApplication Application;

struct TForm::Native {
  bool shown = false;
};

namespace {

// One window event as the page posted it.
struct TEvent {
  enum Kind { KeyDown, KeyUp, Char, Resize } kind;
  std::uint16_t key = 0;
  TShiftState shift = 0;
};

std::deque<TEvent> pendingEvents;
bool terminateRequested = false;
// The resumed frame thread's Execute, which Run calls; set by Resume.
std::function<void()> threadBody;
// A frame paced by SleepUntil is due at once; otherwise the next waits for
// the browser's next animation frame.
bool pacedByClock = false;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE currentContext = 0;

EM_JS(void, PageShowForm, (int width, int height, const char* caption), {
  Module.quelvarnPage.showForm(width, height, UTF8ToString(caption));
});
EM_JS(void, PageMaximize, (), { Module.quelvarnPage.maximize(); });
EM_JS(void, PageRestore, (), { Module.quelvarnPage.restore(); });
EM_JS(void, PageFrameDrawn, (), { Module.quelvarnPage.frameDrawn(); });
EM_JS(int, PageHasWebGL2, (), { return Module.quelvarnPage.hasWebGL2() ? 1 : 0; });
EM_JS(char*, PageProgramPath, (), {
  var path = Module.quelvarnProgramPath;
  if (typeof path != "string") return 0;
  var size = lengthBytesUTF8(path) + 1;
  var text = _malloc(size);
  stringToUTF8(path, text, size);
  return text;
});
EM_ASYNC_JS(void, PageErrorBox, (const char* text), {
  await Module.quelvarnPage.errorBox(UTF8ToString(text));
});
EM_ASYNC_JS(void, PageNextFrame, (), {
  await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
// Until the time has passed or an event has been posted, whichever comes
// first (PageWake).
EM_ASYNC_JS(void, PageSleep, (double milliseconds), {
  await new Promise(resolve => {
    const timer = setTimeout(resolve, milliseconds);
    Module.quelvarnWake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
  Module.quelvarnWake = null;
});
// A moment for the browser: the tasks waiting now run (events, drawing),
// with no timer's delay.
EM_ASYNC_JS(void, PageYield, (), {
  await new Promise(resolve => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});
EM_JS(void, PageWake, (), {
  if (Module.quelvarnWake) Module.quelvarnWake();
});

void CanvasSize(int& width, int& height) {
  if (emscripten_get_canvas_element_size("#canvas", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS)
    width = height = 0;
}

// Delivers the events waiting now, in order, each to its handler; a resize
// only when the canvas's size really changed.
void DispatchEvents() {
  TForm* form = Application.MainForm();
  while (!pendingEvents.empty() && !terminateRequested) {
    const TEvent event = pendingEvents.front();
    pendingEvents.pop_front();
    if (!form) continue;
    switch (event.kind) {
      case TEvent::KeyDown:
      case TEvent::KeyUp:
        DeliverKey(*form, KnownKey(event.key), event.kind == TEvent::KeyDown, event.shift);
        break;
      case TEvent::Char:
        if (form->OnKeyPress) {
          char character = char(event.key);
          form->OnKeyPress(form, character);
        }
        break;
      case TEvent::Resize:
        NotifyResize(*form);
        break;
    }
  }
}

}  // namespace

// --- What the page posts -----------------------------------------------------

extern "C" {
EMSCRIPTEN_KEEPALIVE void quelvarn_post_key(int down, int key, int shift) {
  pendingEvents.push_back({down ? TEvent::KeyDown : TEvent::KeyUp, std::uint16_t(key),
                           TShiftState(shift)});
  PageWake();
}
EMSCRIPTEN_KEEPALIVE void quelvarn_post_char(int character) {
  pendingEvents.push_back({TEvent::Char, std::uint16_t(character), 0});
  PageWake();
}
EMSCRIPTEN_KEEPALIVE void quelvarn_post_resize() {
  pendingEvents.push_back({TEvent::Resize});
  PageWake();
}
}

void WakeMessageLoop() {}

// --- Forms -------------------------------------------------------------------

TForm::TForm() : native(std::make_unique<Native>()), shared(std::make_unique<Shared>()) {}
TForm::~TForm() = default;

void TForm::Show() {
  if (native->shown) return;
  native->shown = true;
  // The canvas is the client area: the window's outer size, as a desktop
  // with no window manager gives it.
  PageShowForm(Width, Height, Caption.c_str());
  RecordClientSize(*this);
}

void ClientSize(const TForm& form, int& width, int& height) {
  if (form.native->shown)
    CanvasSize(width, height);
  else
    width = form.Width, height = form.Height;
}

// The window's maximise: the canvas fills the screen.
void TForm::SetWindowState(TWindowState) { PageMaximize(); }

// --- GL surface --------------------------------------------------------------

int ChoosePixelFormat(TDeviceContext dc, const TPixelFormatRequest& request) {
  if (!dc || !request.DrawToWindow || !request.SupportOpenGL) return 0;
  if (!PageHasWebGL2()) {
    std::fprintf(stderr,
                 "quelvarn: this browser gives the page no WebGL 2; turn on hardware "
                 "acceleration or use a browser that has WebGL 2\n");
    return 0;
  }
  return 1;
}

bool SetPixelFormat(TDeviceContext dc, int format, const TPixelFormatRequest&) {
  return dc && format == 1;
}

TGLContext CreateContext(TDeviceContext) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = false;  // RGB, no alpha channel
  attributes.depth = true;
  attributes.stencil = false;
  attributes.antialias = false;  // the desktop's single-sampled format
  attributes.premultipliedAlpha = false;
  attributes.preserveDrawingBuffer = false;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context("#canvas", &attributes);
  if (context <= 0) {
    std::fprintf(stderr, "quelvarn: cannot create the WebGL 2 context (error %d)\n",
                 int(context));
    Halt(1);
  }
  return reinterpret_cast<TGLContext>(context);
}

bool MakeCurrent(TDeviceContext, TGLContext rc) {
  // A release only forgets the context: the page has one, and binding it
  // again each frame would cost for nothing.
  const auto context = EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(reinterpret_cast<std::intptr_t>(rc));
  if (context && emscripten_webgl_get_current_context() != context &&
      emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    currentContext = 0;
    return false;
  }
  currentContext = context;
  return true;
}

TGLContext CurrentContext() { return reinterpret_cast<TGLContext>(std::intptr_t(currentContext)); }

void DeleteContext(TGLContext rc) {
  const auto context = EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(reinterpret_cast<std::intptr_t>(rc));
  if (!context) return;
  if (currentContext == context) currentContext = 0;
  emscripten_webgl_destroy_context(context);
}

// The browser shows what was drawn once the page's code hands control back;
// the page hears of each frame here, still inside it, where the picture can
// be read back.
void SwapBuffers(TDeviceContext) { PageFrameDrawn(); }

// Frames follow the browser's animation frames, which follow the display.
bool SetSwapInterval(int interval) { return interval == 1; }

// The browser does not tell a page the display's rate.
int DisplayRefreshRate(TDeviceContext) { return 0; }

// --- Application -------------------------------------------------------------

void TApplication::Initialize() {}

void TApplication::AdoptForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  DispatchEvents();
  if (threadBody) {
    // Returns once the application ends, which Terminated reports.
    const std::function<void()> body = std::move(threadBody);
    threadBody = nullptr;
    try {
      body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quelvarn: a thread stopped on an exception: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "quelvarn: a thread stopped on an exception\n");
    }
  }
  while (!terminateRequested) {
    PageNextFrame();
    DispatchEvents();
  }
  terminated_ = true;
  RestoreUserDisplayMode();
}

// A loop of the caller's own sees new events, and its frames are shown,
// only if the browser has its turn: so it gets a moment first.
void TApplication::ProcessMessages() {
  PageYield();
  DispatchEvents();
  if (terminateRequested) terminated_ = true;
}

void TApplication::Terminate() { terminateRequested = true; }

// --- The frame thread --------------------------------------------------------

struct TThread::Native {
  bool resumed = false;
  bool terminated = false;
};

TThread::TThread(bool createSuspended) : native(std::make_unique<Native>()) {
  if (!createSuspended)
    throw std::invalid_argument("TThread: create it suspended, then Resume it");
}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Resume() {
  if (native->resumed) return;
  native->resumed = true;
  threadBody = [this] { Execute(); };
}

void TThread::Terminate() { native->terminated = true; }

// The application's end is the thread's too: the loop that runs it is the
// page's message loop.
bool TThread::Terminated() const { return native->terminated || terminateRequested; }

bool TThread::SleepUntil(std::chrono::steady_clock::time_point due) {
  using namespace std::chrono;
  while (!Terminated()) {
    const auto left = due - steady_clock::now();
    if (left <= steady_clock::duration::zero()) break;
    PageSleep(duration<double, std::milli>(left).count());
    DispatchEvents();
  }
  pacedByClock = true;
  return Terminated();
}

void TThread::TerminateAndWait() {
  // Execute has returned by now, or never ran: Run called it.
  native->terminated = true;
  threadBody = nullptr;
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (!pacedByClock) {
    PageNextFrame();
    DispatchEvents();
  }
  pacedByClock = false;
  if (Terminated()) return;
  method();
}

// --- Messages, failures, display mode ----------------------------------------

void ShowErrorBox(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  PageErrorBox(text.c_str());
}

// A page cannot change the display's mode; Enter's fullscreen (the window's
// maximise) is its counterpart, and leaving it the return to the user's.
void ChangeDisplayMode(int, int, int) {}

void RestoreUserDisplayMode() { PageRestore(); }

void RestoreModeAtEnd() { PageRestore(); }

// A page gets no signals.
void InstallEndHandlers() {}

bool QuitRequested() { return false; }

// The page shows both streams (page.js).
void AttachParentConsole() {}

bool ShowCommandLineText(const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  const bool written = std::fputs(text.c_str(), stream) >= 0;
  return std::fflush(stream) == 0 && written;
}

// --- Files -------------------------------------------------------------------

// The program is its script's URL beside the page, and the page has put the
// files it fetched from there into the in-memory file system under their
// own URLs, so that the program finds its images in its own directory, as
// on the desktop, and names them as the browser looked for them. The rest
// is POSIX's (platform/shared/FilesPosix.cpp).
std::string ExecutablePath(std::string& why) {
  char* path = PageProgramPath();
  if (!path) {
    why = "the page did not say where the program was loaded from";
    return {};
  }
  std::string result(path);
  std::free(path);
  return result;
}

}  // namespace Platform
