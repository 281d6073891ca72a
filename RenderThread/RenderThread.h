// The frame thread. It draws nothing and touches no scene state: it loops,
// handing one call of RenderProc at a time to the window's thread and waiting
// until it has returned there, until it is told to terminate. So every frame
// runs on the window's thread, between the window's other events, and the
// next frame is asked for as soon as the last one has returned, or, with a
// frame rate set, once its due time on the steady clock has come.
#pragma once

#include "platform/Platform.h"

namespace RenderThread {

class TRenderThread : public Platform::TThread {
 public:
  using TRenderProc = void (*)();

  explicit TRenderThread(bool createSuspended) : TThread(createSuspended) {}
  // The frame loop runs on this object until it has ended, so it is stopped
  // before this part of the object goes.
  ~TRenderThread() override { TerminateAndWait(); }

  // Set once by the main program before the thread is resumed.
  TRenderProc RenderProc = nullptr;
  // Frames asked for a second at most; 0: no wait between frames.
  int FramesPerSecond = 0;

  // Runs on the window's thread: one frame.
  void DoRender();

 protected:
  void Execute() override;
};

// The one frame thread of the program.
extern TRenderThread* RenderThreadObj;

// Resumes the suspended frame thread; window's thread.
void StartRendering();
// Frees the frame thread: sets its terminate flag and waits for it, serving
// the frame it may be waiting for. Must run on the window's thread.
void StopRendering();

}  // namespace RenderThread
