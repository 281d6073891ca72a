// Time from starting quelvarn to its first drawn frame, with the demo's
// images: the start-up of the window system, the GL context and the 21
// texture decodes together, seen from outside as a user would see it. The
// program runs on a private Xvfb; the first frame is there when the window
// is no longer the flat colour of a fresh window. For comparison, the same
// with 1 x 1 images in place of the demo's: the difference is what the
// textures cost.
#include <chrono>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include "tests/harness/Harness.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/JpegWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

void StartToFirstFrame(benchmark::State& state, bool tinyImages) {
  Harness::TempDir dir;
  const auto path = Harness::CopyProgramTo(dir.Path(), tinyImages ? std::vector<std::filesystem::path>{}
                                                                   : Harness::DemoImages());
  if (tinyImages)
    for (const char* name : {"wall.jpg", "pillar.jpg", "sphere.jpg"})
      JpegWriter::WriteFile((dir.Path() / name).string(),
                            JpegWriter::Encode(1, 1, JpegWriter::TSamples::Rgb, {128, 128, 128}));
  Harness::Xvfb xvfb;
  Harness::XClient x(xvfb.Display());
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Harness::Program program({path, {}, xvfb.Display(), {}, {}});
    Harness::WindowId window = 0;
    const bool drawn = Harness::WaitUntil(
        [&] {
          window = x.FindWindow("Quelvarn", 0);
          if (!window || !x.Viewable(window)) return false;
          return ImageFixtures::FrameDrawn(x.Grab(window));
        },
        60, 0.002);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!drawn) {
      state.SkipWithError("no frame within 60 s");
      break;
    }
    x.Focus(window);
    x.Tap(XK_Escape);
    program.Wait(30);
  }
}
void BM_StartToFirstFrame(benchmark::State& state) { StartToFirstFrame(state, false); }
void BM_StartToFirstFrameTinyImages(benchmark::State& state) { StartToFirstFrame(state, true); }
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstFrameTinyImages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
