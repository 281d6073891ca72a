/*
 * Predicts the picture of a fixed 20-triangle room by casting a ray from the camera through a
 * window point and shading the nearest triangle it meets. The constructor turns the pose into
 * world-space eye axes, a light position and the tangent of half the view angle, which the other
 * non-static methods only read. At finds the hit and blends the corners' light; Expected scales
 * the texture colour by it, and NearEdge compares hits around a pixel. Project goes the other way,
 * from world point to window.
 */
#include "tests/window/RoomView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RoomView {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFieldOfView = 30;
constexpr double kNear = 0.1;

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) { return (1 / std::sqrt(Dot(a, a))) * a; }

struct Triangle {
  Vec A, B, C;
};

// The room's 20 triangles, vertices in the order that fixes each normal
// (B - A) x (C - A), which points away from the room's open space.
const Triangle kRoom[20] = {
    {{-6, 6, 0}, {36, 6, 0}, {-6, -6, 0}},    {{36, 6, 0}, {36, -6, 0}, {-6, -6, 0}},
    {{36, 6, 0}, {36, 6, 36}, {36, -6, 0}},   {{36, 6, 36}, {36, -6, 36}, {36, -6, 0}},
    {{36, 6, 36}, {0, 6, 36}, {36, -6, 36}},  {{0, 6, 36}, {0, -6, 36}, {36, -6, 36}},
    {{0, 6, 36}, {-6, 6, 0}, {0, -6, 36}},    {{-6, 6, 0}, {-6, -6, 0}, {0, -6, 36}},
    {{-6, -6, 0}, {36, -6, 0}, {-6, -6, 36}}, {{36, -6, 0}, {36, -6, 36}, {-6, -6, 36}},
    {{-6, 6, 36}, {36, 6, 36}, {-6, 6, 0}},   {{36, 6, 36}, {36, 6, 0}, {-6, 6, 0}},
    {{18, 6, 21}, {21, 6, 24}, {18, -6, 21}}, {{21, 6, 24}, {21, -6, 24}, {18, -6, 21}},
    {{21, 6, 24}, {24, 6, 21}, {21, -6, 24}}, {{24, 6, 21}, {24, -6, 21}, {21, -6, 24}},
    {{24, 6, 21}, {21, 6, 18}, {24, -6, 21}}, {{21, 6, 18}, {21, -6, 18}, {24, -6, 21}},
    {{21, 6, 18}, {18, 6, 21}, {21, -6, 18}}, {{18, 6, 21}, {18, -6, 21}, {21, -6, 18}},
};

const Vec& Vertex(const Triangle& t, int k) { return k == 0 ? t.A : k == 1 ? t.B : t.C; }

// Rotation of v by angle degrees about the y axis, then the x axis, as the
// inverse of the program's view rotation takes eye directions to the world.
Vec EyeToWorld(Vec v, double heading, double pitch) {
  const double p = pitch * kPi / 180, h = heading * kPi / 180;
  // Pitch turns the vector about x first, then heading turns the result about y. With heading 180
  // and pitch 0 the eye's z axis becomes (0, 0, -1), so the camera looks along +z.
  const Vec x{v.x, std::cos(p) * v.y - std::sin(p) * v.z, std::sin(p) * v.y + std::cos(p) * v.z};
  return {std::cos(h) * x.x + std::sin(h) * x.z, x.y, -std::sin(h) * x.x + std::cos(h) * x.z};
}

std::uint8_t Channel(double intensity, std::uint8_t texel) {
  return std::uint8_t(std::lround(std::clamp(intensity, 0.0, 1.0) * texel));
}

}  // namespace

View::View(int width, int height, const Pose& pose, const Colours& colours)
    : width_(width), height_(height), pose_(pose), colours_(colours) {
  for (int i = 0; i < 3; ++i) {
    Vec axis;
    (i == 0 ? axis.x : i == 1 ? axis.y : axis.z) = 1;
    axes_[i] = EyeToWorld(axis, pose.Heading, pose.Pitch);
  }
  // Reads axes_, so it must follow the loop. The start view gives (6, 0, 12) + (0, 0, -1) = (6, 0,
  // 11).
  light_ = pose.Position + axes_[2];
  tanHalf_ = std::tan(kFieldOfView / 2 * kPi / 180);
}

double View::VertexIntensity(int triangle, int vertex) const {
  const Triangle& t = kRoom[triangle - 1];
  // The minus turns the normal into the room: for triangle 1 the cross product is (0, 0, -504), so
  // n is (0, 0, 1).
  const Vec n = -1 * Unit(Cross(t.B - t.A, t.C - t.A));
  const Vec v = Vertex(t, vertex);
  return 0.18 + 0.8 * std::max(0.0, Dot(n, Unit(light_ - v)));
}

bool View::Project(Vec world, double& x, double& y) const {
  const Vec d = world - pose_.Position;
  const double depth = -Dot(d, axes_[2]);
  // Leaves x and y untouched, and keeps the divisions by depth below away from zero.
  if (depth < kNear) return false;
  const double aspect = double(width_) / double(height_);
  const double nx = Dot(d, axes_[0]) / (depth * aspect * tanHalf_), ny = Dot(d, axes_[1]) / (depth * tanHalf_);
  x = (nx + 1) * width_ / 2;
  y = (1 - ny) * height_ / 2;
  return true;
}

Vec View::Corner(int triangle, int vertex) { return Vertex(kRoom[triangle - 1], vertex); }

Sample View::At(double x, double y) const {
  const double aspect = double(width_) / double(height_);
  // Adding 0.5 moves a pixel index to its centre. Project's results are already window positions,
  // so subtract 0.5 before passing them here.
  const double nx = 2 * (x + 0.5) / width_ - 1;
  const double ny = 1 - 2 * (y + 0.5) / height_;
  // The eye direction with depth 1, so that the ray parameter is the depth.
  const Vec dir = (nx * aspect * tanHalf_) * axes_[0] + (ny * tanHalf_) * axes_[1] + (-1.0) * axes_[2];

  Sample best;
  double nearest = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 20; ++i) {
    const Triangle& t = kRoom[i];
    const Vec e1 = t.B - t.A, e2 = t.C - t.A;
    const Vec p = Cross(dir, e2);
    const double det = Dot(e1, p);
    // The ray runs parallel to the triangle's plane, so there is no usable quotient. The sign of
    // det is not tested: triangles are hit from both sides.
    if (std::fabs(det) < 1e-12) continue;
    const Vec s = pose_.Position - t.A;
    const double u = Dot(s, p) / det;
    const Vec q = Cross(s, e1);
    const double v = Dot(dir, q) / det;
    const double depth = Dot(e2, q) / det;
    // A ray exactly on a shared edge passes for both triangles; at equal depth the lower number
    // stays.
    if (u < 0 || v < 0 || u + v > 1 || depth < kNear || depth >= nearest) continue;
    nearest = depth;
    best.Triangle = i + 1;
    best.Weights = {1 - u - v, u, v};
  }
  if (best.Triangle)
    for (int k = 0; k < 3; ++k) best.Intensity += best.Weights[k] * VertexIntensity(best.Triangle, k);
  return best;
}

Harness::Rgb View::Expected(int x, int y) const {
  const Sample s = At(x, y);
  if (!s.Triangle) return {0, 0, 0};
  const Harness::Rgb& texel = s.Triangle <= 12 ? colours_.Wall : colours_.Pillar;
  return {Channel(s.Intensity, texel.R), Channel(s.Intensity, texel.G), Channel(s.Intensity, texel.B)};
}

// Casts one ray through the centre and up to four through the corners of a square around it, 3
// pixels wide by default. Triangle numbers are compared, not colours, so the diagonal between two
// halves of one flat wall counts as an edge, as does the border to a miss (0).
bool View::NearEdge(int x, int y, double margin) const {
  const int centre = At(x, y).Triangle;
  for (double dx : {-margin, margin})
    for (double dy : {-margin, margin})
      if (At(x + dx, y + dy).Triangle != centre) return true;
  return false;
}

}  // namespace RoomView
