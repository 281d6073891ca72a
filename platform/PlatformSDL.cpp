// Placeholder until the SDL2 layer lands.
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

namespace Platform {

// Complete before the destructor below, because a std::unique_ptr can only delete a complete type.
struct TForm::Native {};
struct TThread::Native {};
TApplication Application;

TForm::TForm() = default;
TForm::~TForm() = default;
// With no native window to ask, the client area is the form's own size, with nothing taken off for
// a frame.
int TForm::ClientWidth() const { return Width; }
int TForm::ClientHeight() const { return Height; }
void TForm::SetWindowState(TWindowState) {}
bool TForm::Visible() const { return false; }

// 0 stands for no format.
int ChoosePixelFormat(TDeviceContext, const TPixelFormatRequest&) { return 0; }
bool SetPixelFormat(TDeviceContext, int, const TPixelFormatRequest&) { return false; }
TGLContext CreateContext(TDeviceContext) { return nullptr; }
bool MakeCurrent(TDeviceContext, TGLContext) { return false; }
void DeleteContext(TGLContext) {}
void SwapBuffers(TDeviceContext) {}

void TApplication::Initialize() {}
void TApplication::Run() {}
void TApplication::Terminate() {}
// The first form stays the main one: adopting A and then B leaves A.
void TApplication::AdoptForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
}

TThread::TThread(bool) {}
TThread::~TThread() = default;
void TThread::Resume() {}
void TThread::Terminate() {}
// True from the start, so a loop that runs until termination makes no pass.
bool TThread::Terminated() const { return true; }
// Runs in the calling thread and returns once method has; an empty method throws
// std::bad_function_call.
void TThread::Synchronize(const std::function<void()>& method) { method(); }

void ShowErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void HandleUncaughtException(const std::exception_ptr&) { std::exit(1); }
// std::exit runs exit handlers and static destructors, but not those of objects still on the
// stack.
void Halt(int code) { std::exit(code); }
void ChangeDisplayMode(int, int, int) {}
void RestoreUserDisplayMode() {}

}  // namespace Platform
