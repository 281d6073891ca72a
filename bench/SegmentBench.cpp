// Cost of one segment-triangle test, measured the way a frame spends it: a
// fixed set of short probe segments, each tested against the room's 20
// triangles in index order. Three tests side by side: SegmentHitsTriangle,
// which forms the plane for every call; the room's path SegmentHitsWall, on
// the planes formed once (the one the ball and the camera use); and a plain
// Moller-Trumbore segment test in double precision, for scale. All are
// reported as time per call, and closing lines give the ratios to
// Moller-Trumbore (medians when run with repetitions).
//
// Two sets of segments. "probes": 4 units long and parallel to an axis, like
// the ball's and the camera's probes: three through each centre point, the
// centres seeded and fixed, half of them within 2.5 units in front of some
// triangle and half anywhere in the room. "frames": the very segments that
// frames test, taken from a headless run of the scene (the ball in free
// flight, the camera walking in circles into the walls). Most calls of both
// are rejected by the plane-side test.
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Scene.h"
#include "ZentorMath/ZentorMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Tavrix_f::WallA;
using Tavrix_f::WallB;
using Tavrix_f::WallC;
using Tavrix_f::WallCount;
using Tavrix_f::WallDistance;
using Tavrix_f::WallNormal;
using ZentorMath::TVector;

struct Segment {
  TVector p, q;
};

// The textbook ray-triangle test of Moller and Trumbore, in double, limited
// to the segment (0 <= t <= 1). Kept out of line so that both tests pay the
// same call, as the frame's calls into the geometry unit do.
[[gnu::noinline]] bool MollerTrumboreSegment(TVector a, TVector b, TVector c, TVector p,
                                             TVector q) {
  const double e1x = double(b.x) - a.x, e1y = double(b.y) - a.y, e1z = double(b.z) - a.z;
  const double e2x = double(c.x) - a.x, e2y = double(c.y) - a.y, e2z = double(c.z) - a.z;
  const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
  const double hx = dy * e2z - dz * e2y, hy = dz * e2x - dx * e2z, hz = dx * e2y - dy * e2x;
  const double det = e1x * hx + e1y * hy + e1z * hz;
  if (std::fabs(det) < 1e-12) return false;  // parallel to the plane
  const double inv = 1.0 / det;
  const double sx = double(p.x) - a.x, sy = double(p.y) - a.y, sz = double(p.z) - a.z;
  const double u = inv * (sx * hx + sy * hy + sz * hz);
  if (u < 0 || u > 1) return false;
  const double kx = sy * e1z - sz * e1y, ky = sz * e1x - sx * e1z, kz = sx * e1y - sy * e1x;
  const double v = inv * (dx * kx + dy * ky + dz * kz);
  if (v < 0 || u + v > 1) return false;
  const double t = inv * (e2x * kx + e2y * ky + e2z * kz);
  return t >= 0 && t <= 1;
}

// Uniform in [lo, hi) from the generator's bits, so that the set does not
// depend on the standard library's distributions.
float Uniform(std::mt19937& gen, float lo, float hi) {
  return lo + (hi - lo) * float(gen() >> 8) * 0x1p-24f;
}

std::vector<Segment> MakeSegments() {
  std::mt19937 gen(20240611u);
  std::vector<Segment> segments;
  constexpr int kCentres = 256;
  for (int k = 0; k < kCentres; ++k) {
    TVector m;
    if (k % 2 == 0) {
      // Near a wall: a point of triangle i, moved into the open space.
      const int i = 1 + int(gen() % WallCount);
      float s = Uniform(gen, 0, 1), t = Uniform(gen, 0, 1);
      if (s + t > 1) s = 1 - s, t = 1 - t;
      const float back = Uniform(gen, 0, 2.5f);
      const TVector a = WallA[i], b = WallB[i], c = WallC[i], n = WallNormal[i];
      m = {a.x + s * (b.x - a.x) + t * (c.x - a.x) - back * n.x,
           a.y + s * (b.y - a.y) + t * (c.y - a.y) - back * n.y,
           a.z + s * (b.z - a.z) + t * (c.z - a.z) - back * n.z};
    } else {
      m = {Uniform(gen, -4, 35), Uniform(gen, -5, 5), Uniform(gen, 1, 35)};
    }
    segments.push_back({{m.x - 2, m.y, m.z}, {m.x + 2, m.y, m.z}});
    segments.push_back({{m.x, m.y + 2, m.z}, {m.x, m.y - 2, m.z}});
    segments.push_back({{m.x, m.y, m.z - 2}, {m.x, m.y, m.z + 2}});
  }
  return segments;
}

// The ball's three segments and the camera's three probes of every 25th of
// 50,000 frames, run headless from the start state. The camera walks forward
// and turns right for 60 frames of every 120, so it keeps meeting walls.
std::vector<Segment> RecordFrameSegments() {
  std::vector<Segment> segments;
  Tavrix_f::KeyForward = true;
  for (int frame = 1; frame <= 50000; ++frame) {
    Tavrix_f::KeyRight = frame % 120 < 60;
    Tavrix_f::ComposeFrame();
    if (frame % 25 != 0) continue;
    for (int k = 1; k <= 3; ++k) segments.push_back({Tavrix_f::BallSeg[k].First, Tavrix_f::BallSeg[k].Second});
    const TVector c = Tavrix_f::CamPos;
    segments.push_back({{c.x - 2, c.y, c.z}, {c.x + 2, c.y, c.z}});
    segments.push_back({{c.x, c.y - 2, c.z}, {c.x, c.y + 2, c.z}});
    segments.push_back({{c.x, c.y, c.z - 2}, {c.x, c.y, c.z + 2}});
  }
  // Back to the start state, in which the other set is made.
  Tavrix_f::ResetProgramState();
  Tavrix_f::InitSceneState();
  return segments;
}

// Set 0: the seeded probes; set 1: the frames' own segments.
const std::vector<Segment>& Segments(int set) {
  static const std::vector<Segment> frames = RecordFrameSegments();
  static const std::vector<Segment> probes = MakeSegments();
  return set == 0 ? probes : frames;
}

template <class Test>
void RunPasses(benchmark::State& state, Test test) {
  const int set = int(state.range(0));
  const std::vector<Segment>& segments = Segments(set);
  int hits = 0;
  for (auto _ : state) {
    for (const Segment& s : segments)
      for (int i = 1; i <= WallCount; ++i) hits += test(i, s.p, s.q);
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(set == 0 ? "probes" : "frames");
  // Calls per second, inverted: seconds per call.
  using benchmark::Counter;
  state.counters["per_call"] = Counter(double(segments.size()) * WallCount,
                                       Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void BM_SegmentHitsTriangle(benchmark::State& state) {
  RunPasses(state, [](int i, TVector p, TVector q) {
    return ZentorMath::SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], p, q);
  });
}
void BM_SegmentHitsWall(benchmark::State& state) { RunPasses(state, Tavrix_f::SegmentHitsWall); }
void BM_MollerTrumbore(benchmark::State& state) {
  RunPasses(state, [](int i, TVector p, TVector q) {
    return MollerTrumboreSegment(WallA[i], WallB[i], WallC[i], p, q);
  });
}

BENCHMARK(BM_SegmentHitsTriangle)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentHitsWall)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MollerTrumbore)->ArgName("set")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Passes every report on to the display reporter that the command line asks
// for, and keeps the per-call time of each benchmark: the median when
// repetitions give one, otherwise the last run.
class PerCallReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void Finalize() override { display_->Finalize(); }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("per_call");
      if (counter == run.counters.end()) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      Figure& f = figures_[run.run_name.function_name + "/" + run.run_name.args];
      if (median || !f.median) f = {counter->second.value * 1e9, median};
    }
  }

  // On the error stream, beside the context lines, so that a JSON or CSV
  // report on the output stream stays well-formed.
  void PrintRatios() const {
    std::fflush(stdout);
    for (const char* set : {"set:0", "set:1"}) {
      const auto sht = figures_.find(std::string("BM_SegmentHitsTriangle/") + set);
      const auto wall = figures_.find(std::string("BM_SegmentHitsWall/") + set);
      const auto mt = figures_.find(std::string("BM_MollerTrumbore/") + set);
      if (sht == figures_.end() || wall == figures_.end() || mt == figures_.end()) continue;
      std::fprintf(stderr,
                   "%s, per call%s: SegmentHitsTriangle %.2f ns, SegmentHitsWall %.2f ns, "
                   "Moller-Trumbore (double) %.2f ns; ratios to Moller-Trumbore %.2f and %.2f\n",
                   set[4] == '0' ? "probes" : "frames", sht->second.median ? " (medians)" : "",
                   sht->second.ns, wall->second.ns, mt->second.ns, sht->second.ns / mt->second.ns,
                   wall->second.ns / mt->second.ns);
    }
  }

 private:
  struct Figure {
    double ns = 0;
    bool median = false;
  };
  std::unique_ptr<benchmark::BenchmarkReporter> display_{benchmark::CreateDefaultDisplayReporter()};
  std::map<std::string, Figure> figures_;
};

// What the segment set exercises, so that the figures can be read.
void DescribeSegments() {
  for (int set = 0; set <= 1; ++set) {
    const std::vector<Segment>& segments = Segments(set);
    int calls = 0, planeRejected = 0, quick = 0, hits = 0, mtHits = 0, disagree = 0;
    for (const Segment& s : segments)
      for (int i = 1; i <= WallCount; ++i) {
        const bool hit = ZentorMath::SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], s.p, s.q);
        const bool mtHit = MollerTrumboreSegment(WallA[i], WallB[i], WallC[i], s.p, s.q);
        ++calls;
        planeRejected += ZentorMath::BothOnOneSide(WallA[i], WallB[i], WallC[i], s.p, s.q);
        quick += ZentorMath::SurelyBothOnOneSide(WallNormal[i], WallDistance[i], s.p, s.q);
        hits += hit;
        mtHits += mtHit;
        disagree += hit != mtHit;
      }
    std::fprintf(stderr,
                 "%s: %zu segments x %d triangles = %d calls per pass: %.1f%% rejected by the "
                 "plane test (%.1f%% by the quick test in double), %d hits (Moller-Trumbore %d, "
                 "%d calls disagree)\n",
                 set == 0 ? "probes" : "frames", segments.size(), WallCount, calls,
                 100.0 * planeRejected / calls, 100.0 * quick / calls, hits, mtHits, disagree);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Tavrix_f::ResetProgramState();
  Tavrix_f::InitSceneState();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  DescribeSegments();
  PerCallReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
