// Quelvarn: start-up, the message loop and shutdown, in their fixed order.
#include <exception>

#include "RenderThread/RenderThread.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "app/GLBinding.h"
#include "platform/Platform.h"

using Platform::Application;
using RenderThread::RenderThreadObj;

int main() {
  GLBinding::MaskFloatingPointExceptions();
  try {
    RenderThreadObj = new RenderThread::TRenderThread(true);
    GLBinding::InitOpenGL();  // a missing library already stopped the loader
    Application.Initialize();
    Application.CreateForm(Tavrix_f::Form1);
    Tavrix_f::InitScene();
    RenderThreadObj->RenderProc = Tavrix_f::DrawScene;
    RenderThread::StartRendering();
    Application.Run();
  } catch (...) {
    Platform::HandleUncaughtException(std::current_exception());
  }
  RenderThread::StopRendering();
  Platform::DeleteContext(Tavrix_f::RenderContext);
  return 0;
}
