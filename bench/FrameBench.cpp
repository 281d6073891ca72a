// Cost of one frame's simulation and of the headless trace.
//
// Frame: ComposeFrame with no GL context current, as the trace and the tests
// run it: MoveCamera, the 20 pairs of CollideBall and CollideCamera (with the
// wall drawing's GL calls, which find no context and draw nothing), MoveBall
// and DrawSphere. In sphere mode DrawSphere still has GLU work out its
// sphere for GL calls that draw nothing; lines mode shows the frame without
// it. The scene starts afresh every 20,000 frames so that the ball stays in
// the room (it leaves through the wall z = 0 after some 53,000 frames).
//
// Trace: the whole quelvarn-trace process for 10^6 frames with --every
// 100000, timed from outside, reported as frames per second.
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

void BM_TraceProcess(benchmark::State& state) {
  const std::string command = std::string("'") + QUELVARN_TRACE_PATH + "' --frames " +
                              std::to_string(kTraceFrames) + " --every 100000 >/dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("quelvarn-trace failed");
      break;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    state.counters["frames_per_second"] = kTraceFrames / took.count();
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
