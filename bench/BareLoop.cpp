// quelvarn-bare-loop: the real program's frame in a plain loop on the main
// thread, the yardstick for what quelvarn's frame thread and the bracketing
// of every frame cost. Same window, same start-up, same frame (DrawFrame:
// the same GL calls, the same simulation step, a texture bound per triangle
// and a new quadric every frame), but the context is made current once and
// stays current, and no thread asks for the frames. Each frame goes through
// RunFrame, as quelvarn's do.
//
// The loop handles the window events waiting between two frames, so keys
// and resizes behave as in quelvarn (a resize sets the projection and draws
// one extra frame); Escape or closing the window ends it with exit code 0.
// No sleep, no timer: frames follow each other at once.
#include <exception>

#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Session.h"
#include "app/GLBinding.h"
#include "platform/Platform.h"

using Platform::Application;

int main() {
  Platform::MaskFloatingPointExceptions();
  try {
    GLBinding::InitOpenGL();
    Application.Initialize();
    Application.CreateForm(Tavrix_f::Form1);
    Tavrix_f::InitScene();
    // quelvarn's resize handler brackets its work; here the context stays.
    Tavrix_f::Form1->OnResize = [](Platform::TForm*) {
      Tavrix_f::SetProjection();
      Tavrix_f::RunFrame(Tavrix_f::DrawFrame);
    };
    Tavrix_f::MakeContextCurrent();
    Tavrix_f::Form1->Show();
    for (;;) {
      Application.ProcessMessages();
      if (Application.Terminated()) break;
      Tavrix_f::RunFrame(Tavrix_f::DrawFrame);
    }
    Tavrix_f::ReleaseContext();
  } catch (...) {
    Platform::HandleUncaughtException(std::current_exception());
  }
  Platform::RestoreUserDisplayMode();
  Platform::DeleteContext(Tavrix_f::RenderContext);
  return 0;
}
