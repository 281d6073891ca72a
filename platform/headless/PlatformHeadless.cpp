// The platform of the programs that run frames with no window: the trace,
// and the benchmarks and tests that replay frames headless. It links no
// window system and no GL, so these programs run where neither is
// installed. A form is only its fields, no pixel format or context can be
// had, and no context is ever current: the frame routines' GL calls find
// none, as the headless GL (app/HeadlessGL.cpp) expects. Messages and error
// boxes go to stderr. There is no message loop and no frame thread here.
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"

namespace Platform {

TApplication Application;

struct TForm::Native {
  bool visible = false;
};

// --- Forms -------------------------------------------------------------------

TForm::TForm() : native(std::make_unique<Native>()), shared(std::make_unique<Shared>()) {}

TForm::~TForm() = default;

void TForm::Show() { native->visible = true; }

// No window manager takes a frame off: the client area is the size asked for.
void ClientSize(const TForm& form, int& width, int& height) {
  width = form.Width;
  height = form.Height;
}

void TForm::SetWindowState(TWindowState) {}

// --- GL surface --------------------------------------------------------------

int ChoosePixelFormat(TDeviceContext, const TPixelFormatRequest&) {
  std::fprintf(stderr, "quelvarn: this program draws nothing: it has no GL surface\n");
  return 0;
}

bool SetPixelFormat(TDeviceContext, int, const TPixelFormatRequest&) { return false; }

TGLContext CreateContext(TDeviceContext) {
  std::fprintf(stderr, "quelvarn: this program draws nothing: it cannot make a GL context\n");
  Halt(1);
}

// Only "no context" can be made current.
bool MakeCurrent(TDeviceContext, TGLContext rc) { return rc == nullptr; }

TGLContext CurrentContext() { return nullptr; }

void DeleteContext(TGLContext) {}

void SwapBuffers(TDeviceContext) {}

bool SetSwapInterval(int) { return false; }

int DisplayRefreshRate(TDeviceContext) { return 0; }

// --- Application -------------------------------------------------------------

void TApplication::Initialize() {
  std::fprintf(stderr, "quelvarn: this program has no window system; it cannot open a window\n");
  std::exit(1);
}

void TApplication::AdoptForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
}

// With no window there are no events: the loop has nothing to wait for.
void TApplication::Run() { terminated_ = true; }

void TApplication::ProcessMessages() {}

// No loop will reach the request; as with a window system not started.
void TApplication::Terminate() {}

// --- Messages, failures, display mode ------------------------------------------

void ShowErrorBox(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void ChangeDisplayMode(int, int, int) {}

void RestoreUserDisplayMode() {}

void RestoreModeAtEnd() {}

}  // namespace Platform
