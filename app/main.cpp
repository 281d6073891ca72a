// Quelvarn: start-up, the message loop and shutdown, in their fixed order.
// The command line only adds to them (app/CommandLine.h); with no arguments
// the program runs exactly as without it.
#include <exception>

#include "RenderThread/RenderThread.h"
#include "Tavrix_f/Arguments.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "app/CommandLine.h"
#include "app/GLBinding.h"
#include "platform/Platform.h"

using Platform::Application;
using RenderThread::RenderThreadObj;

int main(int argc, char** argv) {
  // Before SDL, Xlib or any file opens a descriptor: none may become stdin,
  // stdout or stderr and receive what is meant for them.
  Platform::FillClosedStandardStreams("quelvarn");
  Platform::MaskFloatingPointExceptions();
  Platform::AttachParentConsole();
  // Before the command line's files: reading a large key file takes
  // seconds, and a quit signal then ends start-up as it does later on.
  Platform::InstallEndHandlers();
  CommandLine::TOptions options;
  const Tavrix_f::TArgv args("quelvarn", Platform::Arguments(argc, argv));
  if (const int rc = CommandLine::Prepare(args.Count(), args.Values(), options); rc >= 0) return rc;
  try {
    RenderThreadObj = new RenderThread::TRenderThread(true);
    GLBinding::InitOpenGL();  // a missing library already stopped the loader
    Application.Initialize();
    Application.CreateForm(Tavrix_f::Form1);
    Tavrix_f::InitScene();
    RenderThreadObj->FramesPerSecond = CommandLine::ApplyToWindow(options);
    RenderThreadObj->RenderProc = Tavrix_f::DrawScene;
    RenderThread::StartRendering();
    Application.Run();
  } catch (...) {
    Platform::HandleUncaughtException(std::current_exception());
  }
  RenderThread::StopRendering();
  Platform::DeleteContext(Tavrix_f::RenderContext);
  return CommandLine::Finish();
}
