#include "tools/trace/Trace.h"

#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/TraceRows.h"

namespace QuelvarnTrace {

using namespace Tavrix_f;

TraceResult RunTrace(const TraceSettings& settings, std::FILE* csv) {
  // The state the window starts from, without its GL set-up.
  ResetProgramState();
  InitSceneState();
  for (FrameObserver* o : settings.Observers) o->Started();

  TTraceRows rows(csv, settings.Every);
  rows.Header();
  TraceRows = &rows;
  ReplayEvents = &settings.Events;
  FrameLimit = settings.Frames;

  TraceResult result;
  while (FramesRun < settings.Frames) {
    if (settings.Stop && *settings.Stop) {
      result.Stopped = true;
      break;
    }
    RunFrame(ComposeFrame);
    for (FrameObserver* o : settings.Observers) o->FrameDone(FramesRun);
  }
  result.FramesRun = FramesRun;
  result.Written = rows.Flush();
  TraceRows = nullptr;
  ReplayEvents = nullptr;
  return result;
}

}  // namespace QuelvarnTrace
