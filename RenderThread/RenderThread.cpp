#include "RenderThread/RenderThread.h"

namespace RenderThread {

TRenderThread* RenderThreadObj = nullptr;

void TRenderThread::DoRender() { RenderProc(); }

void TRenderThread::Execute() {
  while (!Terminated()) Synchronize([this] { DoRender(); });
}

void StartRendering() { RenderThreadObj->Resume(); }

void StopRendering() { delete RenderThreadObj; }

}  // namespace RenderThread
