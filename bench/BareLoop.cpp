// quelvarn-bare-loop: the real program's scene in a plain loop on the main
// thread, without the frame thread and its hand-off. It is the yardstick for
// what the hand-off costs: same window, same start-up, same frame, and the
// only difference is who asks for the next frame.
//
// The loop handles the window events waiting between two frames, so keys
// and resizes behave as in quelvarn; Escape or closing the window ends it
// with exit code 0. No sleep, no timer: frames follow each other at once.
#include <exception>

#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "app/GLBinding.h"
#include "platform/Platform.h"

using Platform::Application;

int main() {
  GLBinding::MaskFloatingPointExceptions();
  try {
    GLBinding::InitOpenGL();
    Application.Initialize();
    Application.CreateForm(Tavrix_f::Form1);
    Tavrix_f::InitScene();
    Tavrix_f::Form1->Show();
    for (;;) {
      Application.ProcessMessages();
      if (Application.Terminated()) break;
      Tavrix_f::DrawScene();
    }
  } catch (...) {
    Platform::HandleUncaughtException(std::current_exception());
  }
  Platform::RestoreUserDisplayMode();
  Platform::DeleteContext(Tavrix_f::RenderContext);
  return 0;
}
