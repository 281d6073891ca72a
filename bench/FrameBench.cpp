// Cost of one frame's simulation and of the headless trace.
//
// Frame: ComposeFrame with the headless GL, as the trace and the tests run
// it: MoveCamera, the 20 pairs of CollideBall and CollideCamera (with the
// wall drawing's GL calls, each a no-op), MoveBall and DrawSphere, in sphere
// mode and in lines mode. The scene starts afresh every 20,000 frames, so
// that every run sees the same frames: the start and the ball's first
// bounces.
//
// Trace: the whole quelvarn-trace process for 10^6 frames with --every
// 100000, timed from outside, reported as frames per second. With
// QUELVARN_BASELINE_TRACE naming another build's quelvarn-trace, every
// repetition runs that one too, right before, and reports its frames per
// second and the speed-up, so that the two are measured side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"

namespace {

constexpr int kRestartEvery = 20000;
constexpr int kTraceFrames = 1000000;

void StartScene(bool lines) {
  Tavrix_f::ResetProgramState();
  Tavrix_f::InitSceneState();
  if (lines) Tavrix_f::SetLinesMode();
}

void BM_Frame(benchmark::State& state) {
  const bool lines = state.range(0) != 0;
  StartScene(lines);
  int frames = 0;
  for (auto _ : state) {
    if (++frames == kRestartEvery) {
      frames = 0;
      StartScene(lines);
    }
    Tavrix_f::ComposeFrame();
  }
  state.SetLabel(lines ? "lines mode" : "sphere mode");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Frame)->ArgName("lines")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Seconds that one run of the trace at `path` takes, or a negative value
// when it fails.
double TimeTrace(const std::string& path) {
  const std::string command =
      "'" + path + "' --frames " + std::to_string(kTraceFrames) + " --every 100000 >/dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TraceProcess(benchmark::State& state) {
  const char* baseline = std::getenv("QUELVARN_BASELINE_TRACE");
  for (auto _ : state) {
    const double before = baseline && *baseline ? TimeTrace(baseline) : 0;
    const double took = TimeTrace(QUELVARN_TRACE_PATH);
    if (took < 0 || before < 0) {
      state.SkipWithError("quelvarn-trace failed");
      break;
    }
    state.SetIterationTime(took);
    state.counters["frames_per_second"] = kTraceFrames / took;
    if (before == 0) continue;
    state.counters["baseline_frames_per_second"] = kTraceFrames / before;
    state.counters["speedup"] = before / took;
  }
}
BENCHMARK(BM_TraceProcess)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
