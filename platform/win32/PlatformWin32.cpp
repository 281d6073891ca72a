// The platform layer on Win32 and WGL: the application object and its
// message loop, the forms and their GL surface, message boxes, the display
// mode and the end of the program. The frame thread's base is portable C++
// (platform/shared/Thread.cpp); files are in Files.cpp.
//
// Synchronised calls and Terminate's request are messages posted to a
// message-only window of the application, so they are dispatched in order
// with the window's own messages, and also by the system's modal loops
// (moving or sizing the window), which dispatch posted messages but know
// nothing of our loop.
#include <windows.h>

#include "platform/Platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"
#include "platform/win32/Win32Internal.h"

namespace Platform {

TApplication Application;

struct TForm::Native {
  HWND window = nullptr;
  HDC dc = nullptr;  // the window's own device context (CS_OWNDC)
};

namespace {

const wchar_t kFormClass[] = L"QuelvarnForm";
const wchar_t kAppClass[] = L"QuelvarnApplication";
constexpr UINT kSyncMessage = WM_APP;           // a synchronised call waits
constexpr UINT kTerminateMessage = WM_APP + 1;  // Terminate's request

// The application's message-only window; null until Initialize.
std::atomic<HWND> appWindow{nullptr};
// Set when the loop has reached Terminate's request or the main window's close.
bool loopEnded = false;
// Whether the display mode was changed, so that every end returns it.
bool modeChanged = false;

TShiftState CurrentShift() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  return shift;
}

// Windows' own key codes are the program's, so only the known ones pass.
void DeliverKey(TForm& form, UINT message, WPARAM code) {
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  DeliverKey(form, KnownKey(unsigned(code)), down, CurrentShift());
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  TForm* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form && form->native->window == window) {
    switch (message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        DeliverKey(*form, message, wParam);
        return 0;
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        DeliverKey(*form, message, wParam);
        break;  // the system's keys (Alt+F4) still work
      case WM_CHAR:
        if (wParam < 0x80 && form->OnKeyPress) {
          char key = char(wParam);
          form->OnKeyPress(form, key);
        }
        return 0;
      case WM_SIZE:
        NotifyResize(*form);
        return 0;
      case WM_KILLFOCUS:
        ReleaseHeldKeys(*form);
        break;
      case WM_CLOSE:
        // The main window stays until the program ends: a frame may still
        // be drawn into it while the frame thread stops.
        if (form == Application.MainForm()) {
          loopEnded = true;
          return 0;
        }
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK AppProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSyncMessage:
      ServeSynchronizedCalls();
      return 0;
    case kTerminateMessage:
      loopEnded = true;
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Handles one message; false when the loop ends with it.
bool Dispatch(const MSG& message) {
  if (message.message == WM_QUIT) return false;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return !loopEnded;
}

// Registered with atexit: a changed display mode goes back at every end.
void CleanUp() { RestoreModeAtEnd(); }

HDC DCOf(TDeviceContext dc) { return dc && dc->native->window ? dc->native->dc : nullptr; }

PIXELFORMATDESCRIPTOR Descriptor(const TPixelFormatRequest& request) {
  PIXELFORMATDESCRIPTOR pfd{};
  static_assert(sizeof pfd == 40);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = (request.DrawToWindow ? PFD_DRAW_TO_WINDOW : 0) |
                (request.SupportOpenGL ? PFD_SUPPORT_OPENGL : 0) |
                (request.DoubleBuffer ? PFD_DOUBLEBUFFER : 0);
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = BYTE(request.ColorBits);
  pfd.cAlphaBits = BYTE(request.AlphaBits);
  pfd.cAccumBits = BYTE(request.AccumBits);
  pfd.cDepthBits = BYTE(request.DepthBits);
  pfd.cStencilBits = BYTE(request.StencilBits);
  pfd.cAuxBuffers = BYTE(request.AuxBuffers);
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "quelvarn: %s: %s\n", what.c_str(), LastErrorText().c_str());
  std::exit(1);
}

}  // namespace

void ClientSize(const TForm& form, int& width, int& height) {
  RECT rect{};
  if (form.native->window && GetClientRect(form.native->window, &rect)) {
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  } else {
    width = form.Width;
    height = form.Height;
  }
}

void WakeMessageLoop() {
  if (HWND window = appWindow) PostMessageW(window, kSyncMessage, 0, 0);
}

// --- Forms -------------------------------------------------------------------

TForm::TForm() : native(std::make_unique<Native>()), shared(std::make_unique<Shared>()) {}

TForm::~TForm() {
  if (native->window) DestroyWindow(native->window);
}

void TForm::Show() {
  if (!native->window) return;
  ShowWindow(native->window, SW_SHOWNORMAL);
  UpdateWindow(native->window);
}

void TForm::SetWindowState(TWindowState state) {
  if (native->window && state == TWindowState::wsMaximized) ShowWindow(native->window, SW_MAXIMIZE);
}

// --- GL surface --------------------------------------------------------------

int ChoosePixelFormat(TDeviceContext dc, const TPixelFormatRequest& request) {
  HDC hdc = DCOf(dc);
  if (!hdc) return 0;
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(request);
  const int format = ::ChoosePixelFormat(hdc, &pfd);
  if (format == 0)
    std::fprintf(stderr,
                 "quelvarn: no OpenGL pixel format: the display offers no double-buffered RGBA "
                 "format with a depth buffer (%s). Is an OpenGL driver installed?\n",
                 LastErrorText().c_str());
  return format;
}

bool SetPixelFormat(TDeviceContext dc, int format, const TPixelFormatRequest& request) {
  HDC hdc = DCOf(dc);
  const PIXELFORMATDESCRIPTOR pfd = Descriptor(request);
  return hdc && ::SetPixelFormat(hdc, format, &pfd);
}

TGLContext CreateContext(TDeviceContext dc) {
  HDC hdc = DCOf(dc);
  HGLRC context = hdc ? wglCreateContext(hdc) : nullptr;
  if (!context) {
    std::fprintf(stderr, "quelvarn: cannot create the GL context: %s\n",
                 hdc ? LastErrorText().c_str() : "the window has no GL format");
    Halt(1);
  }
  return context;  // not current: callers bracket their GL work
}

bool MakeCurrent(TDeviceContext dc, TGLContext rc) {
  // With no context none is made current, whatever the window.
  return wglMakeCurrent(rc ? DCOf(dc) : nullptr, static_cast<HGLRC>(rc));
}

// Releases here are real, so what the thread has made current is what WGL
// has bound.
TGLContext CurrentContext() { return wglGetCurrentContext(); }

void DeleteContext(TGLContext rc) {
  if (rc) wglDeleteContext(static_cast<HGLRC>(rc));
}

void SwapBuffers(TDeviceContext dc) {
  if (HDC hdc = DCOf(dc)) ::SwapBuffers(hdc);
}

bool SetSwapInterval(int interval) {
  // An extension: its entry point is asked of the context current now.
  using SwapIntervalFn = BOOL(WINAPI*)(int);
  const auto swapInterval = reinterpret_cast<SwapIntervalFn>(
      reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  return swapInterval && swapInterval(interval);
}

int DisplayRefreshRate(TDeviceContext dc) {
  // The monitor that shows the window, or the primary one.
  MONITORINFOEXW monitor{};
  monitor.cbSize = sizeof monitor;
  const HWND window = dc && dc->native ? dc->native->window : nullptr;
  const bool known = window && GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY),
                                               &monitor);
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(known ? monitor.szDevice : nullptr, ENUM_CURRENT_SETTINGS, &mode))
    return 0;
  // 0 and 1 stand for the hardware's default rate, which is not said.
  return mode.dmDisplayFrequency > 1 ? int(mode.dmDisplayFrequency) : 0;
}

// --- Application -------------------------------------------------------------

void TApplication::Initialize() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.style = CS_OWNDC;
  form.lpfnWndProc = FormProc;
  form.hInstance = instance;
  form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The button face fills the client area wherever no frame has been drawn.
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  if (!RegisterClassExW(&form)) Fail("cannot register the window class");

  WNDCLASSEXW app{};
  app.cbSize = sizeof app;
  app.lpfnWndProc = AppProc;
  app.hInstance = instance;
  app.lpszClassName = kAppClass;
  if (!RegisterClassExW(&app)) Fail("cannot register the window class");
  HWND window = CreateWindowExW(0, kAppClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                nullptr);
  if (!window) Fail("cannot create the application's window");
  appWindow = window;
  std::atexit(CleanUp);
}

void TApplication::AdoptForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  HWND window = CreateWindowExW(0, kFormClass, Wide(form->Caption).c_str(), WS_OVERLAPPEDWINDOW,
                                form->Left, form->Top, form->Width, form->Height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), form);
  if (!window) Fail("cannot create the window");
  form->native->window = window;
  form->native->dc = GetDC(window);  // the class's own DC: kept for the window's life
  RecordClientSize(*form);
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  ServeSynchronizedCalls();  // asked for before the loop could hear of them
  MSG message;
  while (!loopEnded && GetMessageW(&message, nullptr, 0, 0) > 0 && Dispatch(message)) {
  }
  terminated_ = true;
  RestoreModeAtEnd();
}

void TApplication::ProcessMessages() {
  MSG message;
  while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    if (!Dispatch(message)) terminated_ = true;
  if (loopEnded) terminated_ = true;
}

void TApplication::Terminate() {
  if (HWND window = appWindow)
    PostMessageW(window, kTerminateMessage, 0, 0);
  else
    loopEnded = true;
}

// --- Messages, failures, display mode ------------------------------------------

void ShowErrorBox(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // The wide form, so that a path in any letters reads right in the box.
  MessageBoxW(nullptr, Wide(text).c_str(), L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

namespace {

// Whether stdout and stderr lead somewhere: redirected by the parent, or to
// the console attached. Set by AttachParentConsole.
bool outputReaches[2] = {true, true};

bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void AttachParentConsole() {
  const bool redirected[2] = {HasStandardHandle(STD_OUTPUT_HANDLE), HasStandardHandle(STD_ERROR_HANDLE)};
  const bool attached = !(redirected[0] && redirected[1]) && AttachConsole(ATTACH_PARENT_PROCESS);
  std::FILE* const streams[2] = {stdout, stderr};
  for (int i = 0; i < 2; ++i) {
    if (!redirected[i] && attached) std::freopen("CONOUT$", "w", streams[i]);
    outputReaches[i] = redirected[i] || attached;
  }
}

bool ShowCommandLineText(const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  const bool written = std::fputs(text.c_str(), stream) >= 0;
  const bool flushed = std::fflush(stream) == 0;
  if (outputReaches[error ? 1 : 0]) return written && flushed;
  // The stream goes nowhere, so its failure does not count: the box says it.
  MessageBoxW(nullptr, Wide(text).c_str(), L"Quelvarn",
              MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_TASKMODAL);
  return true;
}

void ChangeDisplayMode(int width, int height, int bitsPerPixel) {
  DEVMODEA mode{};
  static_assert(sizeof mode == 156);
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = DWORD(width);
  mode.dmPelsHeight = DWORD(height);
  mode.dmBitsPerPel = DWORD(bitsPerPixel);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
  modeChanged = true;  // a refusal may still have changed something: every end restores
  if (result == DISP_CHANGE_SUCCESSFUL) return;
  const char* why = "the display refused the mode";
  if (result == DISP_CHANGE_BADMODE) why = "the display offers no such mode";
  if (result == DISP_CHANGE_FAILED) why = "the display driver failed to switch";
  if (result == DISP_CHANGE_RESTART) why = "the system must restart for it";
  SayModeRefused(width, height, why);
}

void RestoreUserDisplayMode() {
  ChangeDisplaySettingsA(nullptr, 0);
  modeChanged = false;
}

void RestoreModeAtEnd() {
  if (modeChanged) RestoreUserDisplayMode();
}

void InstallEndHandlers() {}  // no quit signals here

bool QuitRequested() { return false; }  // no quit signals here

}  // namespace Platform
