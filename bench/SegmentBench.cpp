// Cost of one segment-triangle test, measured the way a frame spends it: a
// fixed set of short probe segments, each tested against the room's 20
// triangles in index order. Beside it, a plain Moller-Trumbore segment test
// in double precision, for scale. Both are reported as time per call, and a
// closing line gives their ratio (medians when run with repetitions).
//
// The segments are 4 units long and parallel to an axis, like the ball's and
// the camera's probes: three through each centre point, the centres seeded
// and fixed, half of them within 2.5 units in front of some triangle and half
// anywhere in the room. Most calls are rejected by the plane-side test.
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
using Tavrix_f::WallNormal;
using ZentorMath::TVector;

using SegmentTest = bool (*)(TVector, TVector, TVector, TVector, TVector);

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

const std::vector<Segment>& Segments() {
  static const std::vector<Segment> segments = MakeSegments();
  return segments;
}

void RunPasses(benchmark::State& state, SegmentTest test) {
  const std::vector<Segment>& segments = Segments();
  int hits = 0;
  for (auto _ : state) {
    for (const Segment& s : segments)
      for (int i = 1; i <= WallCount; ++i) hits += test(WallA[i], WallB[i], WallC[i], s.p, s.q);
    benchmark::DoNotOptimize(hits);
  }
  // Calls per second, inverted: seconds per call.
  using benchmark::Counter;
  state.counters["per_call"] = Counter(double(segments.size()) * WallCount,
                                       Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void BM_SegmentHitsTriangle(benchmark::State& state) {
  RunPasses(state, ZentorMath::SegmentHitsTriangle);
}
void BM_MollerTrumbore(benchmark::State& state) { RunPasses(state, MollerTrumboreSegment); }

BENCHMARK(BM_SegmentHitsTriangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MollerTrumbore)->Unit(benchmark::kMicrosecond);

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
      Figure& f = figures_[run.run_name.function_name];
      if (median || !f.median) f = {counter->second.value * 1e9, median};
    }
  }

  // On the error stream, beside the context lines, so that a JSON or CSV
  // report on the output stream stays well-formed.
  void PrintRatio() const {
    const auto sht = figures_.find("BM_SegmentHitsTriangle");
    const auto mt = figures_.find("BM_MollerTrumbore");
    if (sht == figures_.end() || mt == figures_.end()) return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "per call%s: SegmentHitsTriangle %.2f ns, Moller-Trumbore (double) %.2f ns, "
                 "ratio %.2f\n",
                 sht->second.median ? " (medians)" : "", sht->second.ns, mt->second.ns,
                 sht->second.ns / mt->second.ns);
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
  const std::vector<Segment>& segments = Segments();
  int calls = 0, planeRejected = 0, hits = 0, mtHits = 0, disagree = 0;
  for (const Segment& s : segments)
    for (int i = 1; i <= WallCount; ++i) {
      const bool hit = ZentorMath::SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], s.p, s.q);
      const bool mtHit = MollerTrumboreSegment(WallA[i], WallB[i], WallC[i], s.p, s.q);
      ++calls;
      planeRejected += ZentorMath::BothOnOneSide(WallA[i], WallB[i], WallC[i], s.p, s.q);
      hits += hit;
      mtHits += mtHit;
      disagree += hit != mtHit;
    }
  std::fprintf(stderr,
               "%zu segments x %d triangles = %d calls per pass: %.1f%% rejected by the "
               "plane test, %d hits (Moller-Trumbore %d, %d calls disagree)\n",
               segments.size(), WallCount, calls, 100.0 * planeRejected / calls, hits, mtHits,
               disagree);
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
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
