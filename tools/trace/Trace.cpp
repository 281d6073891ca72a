#include "tools/trace/Trace.h"

#include <cerrno>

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

  TraceResult result;
  // The first failed write ends the run: nothing after it could reach the
  // file, and a run on a full disk would otherwise go on for ever.
  TTraceRows rows(
      [&](std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), csv) == text.size()) return true;
        result.Error = errno;
        return false;
      },
      settings.Every);
  rows.Header();
  TraceRows = &rows;
  ReplayEvents = &settings.Events;
  FrameLimit = settings.Frames;

  while (FramesRun < settings.Frames && !rows.Failed()) {
    if (settings.Stop && *settings.Stop) {
      result.Stopped = true;
      break;
    }
    RunFrame(ComposeFrame);
    for (FrameObserver* o : settings.Observers) o->FrameDone(FramesRun);
  }
  result.FramesRun = FramesRun;
  result.Written = rows.Flush();
  if (result.Written && std::fflush(csv) != 0) {
    result.Error = errno;
    result.Written = false;
  }
  TraceRows = nullptr;
  ReplayEvents = nullptr;
  return result;
}

}  // namespace QuelvarnTrace
