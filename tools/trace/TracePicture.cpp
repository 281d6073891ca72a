#include "tools/trace/TracePicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/FloatText.h"
#include "Tavrix_f/Scene.h"
#include "ZentorMath/Extended.h"

namespace QuelvarnTrace {

using namespace Tavrix_f;
using ZentorMath::Normalize;
using ZentorMath::SegmentHitsTriangle;
using ZentorMath::TriangleNormal;

namespace {

constexpr std::size_t kMaxCorners = 20000;  // per path; keeps the file small
constexpr float kTolerance = 0.02f;         // world units, about 1/3 pixel
constexpr std::size_t kMaxRun = 64;         // points checked per corner

constexpr double kScale = 16;      // pixels per world unit
constexpr double kViewMargin = 4;  // world units shown around the room
constexpr double kMargin = 36;     // around the map, room for the scale
constexpr double kTitle = 34;      // above the map
constexpr double kLegend = 300;    // to the right of the map
constexpr double kGridStep = 6;    // world units
constexpr double kArrow = 40;      // pixels, the camera's heading
constexpr std::uint64_t kMarkEvery = 1000;  // frames between marks on the ball's path
constexpr std::size_t kMarkLabels = 40;     // marks are numbered up to this many
constexpr int kLastOuterWall = 12;          // 1..12 the room's shell, then the pillar

const char kBallColour[] = "#1f66c9";
const char kBounceColour[] = "#d62728";
const char kFloorBounceColour[] = "#7b3fb5";
const char kCameraColour[] = "#1b9e3a";
const char kWallColour[] = "#3b3b3b";
const char kPillarColour[] = "#8c5a2b";
const char kFloorColour[] = "#efe9dc";

bool Finite(float v) { return std::isfinite(v); }

// By memcmp rather than std::bit_cast, which the wasm toolchain's library
// lacks; TVector is three floats and nothing else.
bool SameBits(const TVector& a, const TVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using Point = TracePicture::Point;
using ZentorMath::Ext;

Point TopView(const TVector& v) { return {v.x, v.z}; }

bool FloorOrCeiling(int i) { return WallNormal[i].y != 0; }

// What a bounce off triangle i is called in the picture.
std::string SurfaceName(int i) {
  if (i < 1 || i > WallCount) return "an unknown surface";
  if (FloorOrCeiling(i)) return WallNormal[i].y > 0 ? "the ceiling" : "the floor";
  return i <= kLastOuterWall ? "a wall" : "the pillar";
}

// Distance of p from the line through a and b (from a when they coincide).
double OffLine(Point a, Point b, Point p) {
  const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
  const double len = std::hypot(dx, dz);
  if (len == 0) return std::hypot(double(p.x) - a.x, double(p.z) - a.z);
  return std::fabs(dx * (double(p.z) - a.z) - dz * (double(p.x) - a.x)) / len;
}

// A box in world x and z.
struct Box {
  double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
  void Add(Point p) {
    minX = std::min(minX, double(p.x));
    maxX = std::max(maxX, double(p.x));
    minZ = std::min(minZ, double(p.z));
    maxZ = std::max(maxZ, double(p.z));
  }
};

// What the picture shows: the room and a margin around it. Paths that
// leave it are cut at its edge.
Box View() {
  Box box;
  for (int i = 1; i <= WallCount; ++i)
    for (const TVector* v : {&WallA[i], &WallB[i], &WallC[i]}) box.Add(TopView(*v));
  box.minX -= kViewMargin;
  box.maxX += kViewMargin;
  box.minZ -= kViewMargin;
  box.maxZ += kViewMargin;
  return box;
}

// Builds the document text; coordinates in pixels with one decimal.
class Writer {
 public:
  Writer(const Box& box, double scale, double left, double top)
      : box_(box), scale_(scale), left_(left), top_(top) {}

  std::string text;

  Writer& operator<<(const char* s) {
    text += s;
    return *this;
  }
  Writer& operator<<(const std::string& s) {
    text += s;
    return *this;
  }
  Writer& operator<<(double v) {
    char buf[512];
    text.append(buf, Tavrix_f::FixedOneDecimal(buf, buf + sizeof buf, v));
    return *this;
  }
  Writer& operator<<(std::uint64_t v) {
    text += std::to_string(v);
    return *this;
  }

  double X(double worldX) const { return left_ + (worldX - box_.minX) * scale_; }
  double Y(double worldZ) const { return top_ + (worldZ - box_.minZ) * scale_; }

  // " x y" pairs for a points attribute.
  void Points(const std::vector<Point>& pts) {
    bool first = true;
    for (Point p : pts) {
      if (!Finite(p.x) || !Finite(p.z)) continue;
      if (!first) text += ' ';
      first = false;
      *this << X(p.x) << "," << Y(p.z);
    }
  }

 private:
  Box box_;
  double scale_, left_, top_;
};

// The two points farthest apart among a vertical triangle's projections.
void WallLine(int i, Point& a, Point& b) {
  const Point p[3] = {TopView(WallA[i]), TopView(WallB[i]), TopView(WallC[i])};
  double best = -1;
  for (int j = 0; j < 3; ++j)
    for (int k = j + 1; k < 3; ++k) {
      const double d = std::hypot(double(p[j].x) - p[k].x, double(p[j].z) - p[k].z);
      if (d > best) {
        best = d;
        a = p[j];
        b = p[k];
      }
    }
}

// The pillar's outline: its distinct corners in order around their middle.
std::vector<Point> PillarOutline() {
  std::vector<Point> corners;
  for (int i = 13; i <= WallCount; ++i)
    for (const TVector* v : {&WallA[i], &WallB[i], &WallC[i]}) {
      const Point p = TopView(*v);
      const bool known = std::any_of(corners.begin(), corners.end(),
                                     [p](Point q) { return q.x == p.x && q.z == p.z; });
      if (!known) corners.push_back(p);
    }
  double mx = 0, mz = 0;
  for (Point p : corners) {
    mx += p.x;
    mz += p.z;
  }
  mx /= double(corners.size());
  mz /= double(corners.size());
  std::sort(corners.begin(), corners.end(), [mx, mz](Point a, Point b) {
    return std::atan2(a.z - mz, a.x - mx) < std::atan2(b.z - mz, b.x - mx);
  });
  return corners;
}

// The part of polygon `poly` on the room's side of the vertical wall
// through `a` whose top-view normal (nx, nz) points out of the room.
std::vector<Point> InsideOf(const std::vector<Point>& poly, Point a, double nx, double nz) {
  const auto outside = [&](Point p) { return (double(p.x) - a.x) * nx + (double(p.z) - a.z) * nz; };
  std::vector<Point> kept;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    const Point p = poly[k], q = poly[(k + 1) % poly.size()];
    const double sp = outside(p), sq = outside(q);
    if (sp <= 0) kept.push_back(p);
    if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
      const double t = sp / (sp - sq);
      kept.push_back({float(p.x + t * (double(q.x) - p.x)), float(p.z + t * (double(q.z) - p.z))});
    }
  }
  return kept;
}

// The floor and the ceiling as seen from above, cut to the inner side of
// every outer wall: the rectangles reach past the slanted wall, where
// nothing can go.
std::vector<std::vector<Point>> FloorInsideTheWalls() {
  std::vector<std::vector<Point>> parts;
  for (int i = 1; i <= WallCount; ++i) {
    if (!FloorOrCeiling(i)) continue;
    std::vector<Point> poly = {TopView(WallA[i]), TopView(WallB[i]), TopView(WallC[i])};
    for (int w = 1; w <= kLastOuterWall && !poly.empty(); ++w)
      if (!FloorOrCeiling(w)) poly = InsideOf(poly, TopView(WallA[w]), WallNormal[w].x, WallNormal[w].z);
    if (poly.size() >= 3) parts.push_back(poly);
  }
  return parts;
}

}  // namespace

void TracePicture::Thinned::Add(Point p) {
  if (kept_.empty()) {
    kept_.push_back(p);
    return;
  }
  const Point last = run_.empty() ? kept_.back() : run_.back();
  if (last.x == p.x && last.z == p.z) return;
  bool straight = run_.size() < kMaxRun;
  for (std::size_t k = 0; straight && k < run_.size(); ++k)
    straight = OffLine(kept_.back(), p, run_[k]) <= kTolerance;
  if (!straight) {
    kept_.push_back(run_.back());
    run_.clear();
  }
  run_.push_back(p);
}

std::vector<Point> TracePicture::Thinned::Corners() const {
  std::vector<Point> all = kept_;
  if (!run_.empty()) all.push_back(run_.back());
  return all;
}

void TracePicture::Started() {
  frames_ = 0;
  ball_.clear();
  bounces_.clear();
  marks_.clear();
  ballCutAt_ = 0;
  cameraCutAt_ = 0;
  ballLeftAt_ = 0;
  cameraLeftAt_ = 0;
  camera_ = Thinned{};

  const Box view = View();
  viewMin_ = {float(view.minX), float(view.minZ)};
  viewMax_ = {float(view.maxX), float(view.maxZ)};
  ballNow_ = TopView(BallCentre());
  ball_.push_back(ballNow_);
  armedBefore_ = BallArmed;
  dirBefore_ = BallDir;
  segmentsBefore_ = BallSeg;
  cameraNow_ = TopView(CamPos);
  headingStart_ = headingNow_ = CamRot.y;
  camera_.Add(cameraNow_);
}

bool TracePicture::InView(Point p) const {
  return p.x >= viewMin_.x && p.x <= viewMax_.x && p.z >= viewMin_.z && p.z <= viewMax_.z;
}

void TracePicture::AddBallCorner(Point p, std::uint64_t frame, int triangle) {
  if (ballCutAt_ != 0) return;
  if (ball_.size() >= kMaxCorners) {
    ballCutAt_ = frame;
    return;
  }
  ball_.push_back(p);
  bounces_.push_back({p, frame, triangle});
}

// Called after a frame that bounced the ball, before the state before it is
// replaced. The first crossed triangle when no normal gives the new BallDir.
int TracePicture::BounceTriangle() const {
  int first = 0;
  for (int i = 1; i <= WallCount; ++i) {
    bool crossed = false;
    for (int k = 1; k <= 3 && !crossed; ++k)
      crossed = SegmentHitsTriangle(WallA[i], WallB[i], WallC[i], segmentsBefore_[k].First, segmentsBefore_[k].Second);
    if (!crossed) continue;
    if (first == 0) first = i;
    const TVector n = TriangleNormal(WallA[i], WallB[i], WallC[i]);
    const TVector d{float(Ext(dirBefore_.x) - n.x), float(Ext(dirBefore_.y) - n.y), float(Ext(dirBefore_.z) - n.z)};
    if (SameBits(Normalize(d), BallDir)) return i;
  }
  return first;
}

void TracePicture::FrameDone(std::uint64_t frame) {
  frames_ = frame;
  const bool contact = !BallArmed;
  if (contact && (armedBefore_ || !SameBits(BallDir, dirBefore_)))
    AddBallCorner(ballNow_, frame, BounceTriangle());  // where this frame's pass found it
  armedBefore_ = BallArmed;
  dirBefore_ = BallDir;
  segmentsBefore_ = BallSeg;
  ballNow_ = TopView(BallCentre());
  cameraNow_ = TopView(CamPos);
  headingNow_ = CamRot.y;
  if (frame % kMarkEvery == 0 && marks_.size() < kMaxCorners) marks_.push_back({ballNow_, frame});

  if (ballLeftAt_ == 0 && !InView(ballNow_)) ballLeftAt_ = frame;
  if (cameraLeftAt_ == 0 && !InView(cameraNow_)) cameraLeftAt_ = frame;
  if (cameraCutAt_ != 0) return;
  if (camera_.Size() >= kMaxCorners) {
    cameraCutAt_ = frame;
    return;
  }
  camera_.Add(cameraNow_);
}

std::string TracePicture::Svg() const {
  std::vector<Point> ballPath = ball_;
  if (ballCutAt_ == 0) ballPath.push_back(ballNow_);
  const std::vector<Point> cameraPath = camera_.Corners();

  const Box box = View();
  const double mapW = (box.maxX - box.minX) * kScale, mapH = (box.maxZ - box.minZ) * kScale;
  constexpr double kLegendRoom = 17 * 22 + 16;  // the most entries the legend has
  const double width = kMargin + mapW + kMargin + kLegend;
  const double height = kTitle + kMargin + std::max(mapH, kLegendRoom) + kMargin;
  Writer s(box, kScale, kMargin, kTitle + kMargin);

  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
    << "\" viewBox=\"0 0 " << width << " " << height
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
    << "<title>Quelvarn trace, frames 1 to " << frames_ << "</title>\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
    << "<text x=\"" << kMargin << "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">"
    << "Quelvarn trace: the room from above, frames 1 to " << frames_ << "</text>\n";

  // Grid and scale in world units.
  s << "<g stroke=\"#e2e2e2\" stroke-width=\"1\">\n";
  for (double x = std::ceil(box.minX / kGridStep) * kGridStep; x <= box.maxX; x += kGridStep)
    s << "<line x1=\"" << s.X(x) << "\" y1=\"" << s.Y(box.minZ) << "\" x2=\"" << s.X(x)
      << "\" y2=\"" << s.Y(box.maxZ) << "\"/>\n";
  for (double z = std::ceil(box.minZ / kGridStep) * kGridStep; z <= box.maxZ; z += kGridStep)
    s << "<line x1=\"" << s.X(box.minX) << "\" y1=\"" << s.Y(z) << "\" x2=\"" << s.X(box.maxX)
      << "\" y2=\"" << s.Y(z) << "\"/>\n";
  s << "</g>\n<g fill=\"#777777\" font-size=\"10\">\n";
  for (double x = std::ceil(box.minX / kGridStep) * kGridStep; x <= box.maxX; x += kGridStep)
    s << "<text x=\"" << s.X(x) << "\" y=\"" << s.Y(box.minZ) - 4
      << "\" text-anchor=\"middle\">" << std::to_string(int(x)) << "</text>\n";
  for (double z = std::ceil(box.minZ / kGridStep) * kGridStep; z <= box.maxZ; z += kGridStep)
    s << "<text x=\"" << s.X(box.minX) - 4 << "\" y=\"" << s.Y(z) + 3
      << "\" text-anchor=\"end\">" << std::to_string(int(z)) << "</text>\n";
  s << "<text x=\"" << s.X(box.maxX) << "\" y=\"" << s.Y(box.minZ) - 16
    << "\" text-anchor=\"end\">x \u2192</text>\n"
    << "<text x=\"" << s.X(box.minX) - 4 << "\" y=\"" << s.Y(box.maxZ) + 16
    << "\" text-anchor=\"end\">z \u2193</text>\n</g>\n";

  // Floor and ceiling inside the walls, then the walls and pillar.
  s << "<g id=\"floor\" fill=\"" << kFloorColour << "\" stroke=\"" << kFloorColour << "\" stroke-width=\"1\">\n";
  for (const std::vector<Point>& part : FloorInsideTheWalls()) {
    s << "<polygon points=\"";
    s.Points(part);
    s << "\"/>\n";
  }
  s << "</g>\n<polygon fill=\"" << kPillarColour << "\" fill-opacity=\"0.35\" points=\"";
  s.Points(PillarOutline());
  s << "\"/>\n<g id=\"walls\" stroke-width=\"4\" stroke-linecap=\"round\">\n";
  for (int i = 1; i <= WallCount; ++i) {
    if (WallNormal[i].y != 0) continue;
    Point a, b;
    WallLine(i, a, b);
    s << "<line stroke=\"" << (i <= kLastOuterWall ? kWallColour : kPillarColour) << "\" x1=\"" << s.X(a.x)
      << "\" y1=\"" << s.Y(a.z) << "\" x2=\"" << s.X(b.x) << "\" y2=\"" << s.Y(b.z) << "\"/>\n";
  }
  s << "</g>\n";

  s << "<clipPath id=\"map\"><rect x=\"" << s.X(box.minX) << "\" y=\"" << s.Y(box.minZ)
    << "\" width=\"" << mapW << "\" height=\"" << mapH << "\"/></clipPath>\n"
    << "<rect fill=\"none\" stroke=\"#bbbbbb\" x=\"" << s.X(box.minX) << "\" y=\"" << s.Y(box.minZ)
    << "\" width=\"" << mapW << "\" height=\"" << mapH << "\"/>\n"
    << "<g clip-path=\"url(#map)\">\n";

  // The ball's path, under the camera's, which has far fewer lines.
  s << "<polyline fill=\"none\" stroke=\"" << kBallColour
    << "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
  s.Points(ballPath);
  s << "\"/>\n";

  // The camera's path, its start and its end with the heading it looks along.
  s << "<polyline fill=\"none\" stroke=\"" << kCameraColour
    << "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"";
  s.Points(cameraPath);
  s << "\"/>\n";
  // The camera at its start (outlined) and its end (filled), each with an
  // arrow along its heading over a white halo, so that it shows on the paths.
  const auto camera = [&](Point at, float heading, bool filled) {
    if (!Finite(at.x) || !Finite(at.z) || !Finite(heading)) return;
    // A heading h looks along (-sin h, -cos h) in x and z.
    const double rad = double(heading) * 3.14159265358979323846 / 180;
    const double x = s.X(at.x), y = s.Y(at.z), dx = -std::sin(rad), dy = -std::cos(rad);
    const double tipX = x + dx * kArrow, tipY = y + dy * kArrow;
    const double baseX = x + dx * (kArrow - 10), baseY = y + dy * (kArrow - 10);
    for (const auto& [stroke, strokeWidth] : {std::pair<const char*, double>{"#ffffff", 5}, {kCameraColour, 2.5}})
      s << "<line stroke=\"" << stroke << "\" stroke-width=\"" << strokeWidth << "\" x1=\"" << x << "\" y1=\""
        << y << "\" x2=\"" << baseX << "\" y2=\"" << baseY << "\"/>\n";
    s << "<polygon fill=\"" << kCameraColour << "\" stroke=\"#ffffff\" stroke-width=\"1\" points=\"" << tipX
      << "," << tipY << " " << baseX - dy * 6 << "," << baseY + dx * 6 << " " << baseX + dy * 6 << ","
      << baseY - dx * 6 << "\"/>\n"
      << "<rect fill=\"" << (filled ? kCameraColour : "#ffffff") << "\" stroke=\"" << kCameraColour
      << "\" stroke-width=\"2\" x=\"" << x - 5 << "\" y=\"" << y - 5 << "\" width=\"10\" height=\"10\"/>\n";
  };
  if (!cameraPath.empty()) camera(cameraPath.front(), headingStart_, false);
  camera(cameraNow_, headingNow_, true);

  // Where the ball was after every 1,000th frame, numbered while few.
  s << "<g id=\"marks\" fill=\"#ffffff\" stroke=\"" << kBallColour << "\" stroke-width=\"1.2\">\n";
  for (const Mark& m : marks_) {
    if (!Finite(m.at.x) || !Finite(m.at.z)) continue;
    s << "<circle cx=\"" << s.X(m.at.x) << "\" cy=\"" << s.Y(m.at.z) << "\" r=\"2.5\"><title>ball, frame "
      << m.frame << "</title></circle>\n";
    if (marks_.size() <= kMarkLabels)
      s << "<text stroke=\"none\" fill=\"" << kBallColour << "\" font-size=\"9\" x=\"" << s.X(m.at.x) + 4
        << "\" y=\"" << s.Y(m.at.z) - 4 << "\">" << m.frame << "</text>\n";
  }
  s << "</g>\n";

  // The ball's bounces and its two ends, on top of both paths.
  // Off a wall or the pillar: a red dot; off the floor or the ceiling: a
  // purple diamond.
  std::size_t upDown = 0;
  s << "<g id=\"bounces\">\n";
  for (const Bounce& b : bounces_) {
    if (!Finite(b.at.x) || !Finite(b.at.z)) continue;
    const double x = s.X(b.at.x), y = s.Y(b.at.z);
    const std::string title = "<title>bounce, frame " + std::to_string(b.frame) + ", off " +
                              SurfaceName(b.triangle) + " (triangle " + std::to_string(b.triangle) + ")</title>";
    if (b.triangle != 0 && FloorOrCeiling(b.triangle)) {
      ++upDown;
      s << "<polygon fill=\"" << kFloorBounceColour << "\" points=\"" << x << "," << y - 5 << " " << x + 5 << ","
        << y << " " << x << "," << y + 5 << " " << x - 5 << "," << y << "\">" << title << "</polygon>\n";
    } else {
      s << "<circle fill=\"" << kBounceColour << "\" cx=\"" << x << "\" cy=\"" << y << "\" r=\"3.5\">" << title
        << "</circle>\n";
    }
  }
  s << "</g>\n";
  if (!ball_.empty() && Finite(ball_.front().x) && Finite(ball_.front().z))
    s << "<circle fill=\"#ffffff\" stroke=\"" << kBallColour << "\" stroke-width=\"2\" cx=\""
      << s.X(ball_.front().x) << "\" cy=\"" << s.Y(ball_.front().z) << "\" r=\"6\"/>\n";
  if (Finite(ballNow_.x) && Finite(ballNow_.z))
    s << "<circle fill=\"" << kBallColour << "\" cx=\"" << s.X(ballNow_.x) << "\" cy=\""
      << s.Y(ballNow_.z) << "\" r=\"6\"/>\n";

  s << "</g>\n";

  // Legend: a swatch and a label a line.
  struct Entry {
    enum { Line, Dot, Square, Diamond, Arrow, Text } kind;
    std::string style;
    std::string label;
  };
  const std::string ball(kBallColour), cameraColour(kCameraColour);
  std::vector<Entry> entries = {
      {Entry::Line, "stroke=\"" + std::string(kWallColour) + "\" stroke-width=\"4\"", "wall"},
      {Entry::Line, "stroke=\"" + std::string(kPillarColour) + "\" stroke-width=\"4\"", "pillar"},
      {Entry::Square, "fill=\"" + std::string(kFloorColour) + "\"", "floor and ceiling"},
      {Entry::Line, "stroke=\"" + ball + "\" stroke-width=\"1.5\"", "ball's path"},
      {Entry::Dot, "fill=\"#ffffff\" stroke=\"" + ball + "\" stroke-width=\"2\"", "ball at the start"},
      {Entry::Dot, "fill=\"" + ball + "\"", "ball at the end"},
      {Entry::Dot, "fill=\"" + std::string(kBounceColour) + "\"",
       "bounce off a wall or the pillar (" + std::to_string(bounces_.size() - upDown) + ")"},
      {Entry::Diamond, "fill=\"" + std::string(kFloorBounceColour) + "\"",
       "bounce off the floor or ceiling (" + std::to_string(upDown) + ")"},
      {Entry::Line, "stroke=\"" + cameraColour + "\" stroke-width=\"2\"", "camera's path"},
      {Entry::Square, "fill=\"#ffffff\" stroke=\"" + cameraColour + "\" stroke-width=\"2\"",
       "camera at the start"},
      {Entry::Square, "fill=\"" + cameraColour + "\"", "camera at the end"},
      {Entry::Arrow, "fill=\"" + cameraColour + "\"", "camera's heading"},
  };
  if (!marks_.empty())  // after the ball's own six entries
    entries.insert(entries.begin() + 6, {Entry::Dot, "fill=\"#ffffff\" stroke=\"" + ball + "\" stroke-width=\"1.2\" r=\"2.5\"",
                                         "ball after every 1,000th frame"});
  if (ballLeftAt_ != 0)
    entries.push_back({Entry::Text, "", "ball leaves the picture at frame " + std::to_string(ballLeftAt_)});
  if (cameraLeftAt_ != 0)
    entries.push_back({Entry::Text, "", "camera leaves the picture at frame " + std::to_string(cameraLeftAt_)});
  if (ballCutAt_ != 0)
    entries.push_back({Entry::Text, "", "ball's path drawn to frame " + std::to_string(ballCutAt_)});
  if (cameraCutAt_ != 0)
    entries.push_back({Entry::Text, "", "camera's path drawn to frame " + std::to_string(cameraCutAt_)});

  constexpr double kLine = 22;
  const double lx = kMargin + mapW + kMargin, ly = kTitle + kMargin;
  s << "<g>\n<rect x=\"" << lx << "\" y=\"" << ly << "\" width=\"" << kLegend - 16 << "\" height=\""
    << double(entries.size()) * kLine + 16 << "\" fill=\"#fafafa\" stroke=\"#cccccc\"/>\n";
  double y = ly + 19;
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::Line:
        s << "<line " << e.style << " x1=\"" << lx + 10 << "\" y1=\"" << y << "\" x2=\"" << lx + 36
          << "\" y2=\"" << y << "\"/>";
        break;
      case Entry::Dot:
        s << "<circle " << (e.style.find(" r=") == std::string::npos ? e.style + " r=\"5\"" : e.style)
          << " cx=\"" << lx + 23 << "\" cy=\"" << y << "\"/>";
        break;
      case Entry::Diamond:
        s << "<polygon " << e.style << " points=\"" << lx + 23 << "," << y - 5 << " " << lx + 28 << "," << y << " "
          << lx + 23 << "," << y + 5 << " " << lx + 18 << "," << y << "\"/>";
        break;
      case Entry::Arrow:
        s << "<line stroke=\"" << kCameraColour << "\" stroke-width=\"2.5\" x1=\"" << lx + 10 << "\" y1=\"" << y
          << "\" x2=\"" << lx + 28 << "\" y2=\"" << y << "\"/><polygon " << e.style << " points=\"" << lx + 38 << ","
          << y << " " << lx + 28 << "," << y - 6 << " " << lx + 28 << "," << y + 6 << "\"/>";
        break;
      case Entry::Square:
        s << "<rect " << e.style << " x=\"" << lx + 18 << "\" y=\"" << y - 5
          << "\" width=\"10\" height=\"10\"/>";
        break;
      case Entry::Text: break;
    }
    s << "<text x=\"" << (e.kind == Entry::Text ? lx + 10 : lx + 46) << "\" y=\"" << y + 4 << "\">"
      << e.label << "</text>\n";
    y += kLine;
  }
  s << "</g>\n</svg>\n";
  return s.text;
}

}  // namespace QuelvarnTrace
