// quelvarn-make-images DIR: writes the demo's own textures into DIR, the
// same bytes on every run: "wall.jpg" (bricks), "pillar.jpg" (stone blocks)
// and "sphere.jpg" (a ball of coloured gores with white caps), 256 x 256
// each. All three repeat seamlessly, since the room repeats them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/make-images/JpegWriter.h"

namespace {

constexpr int kSize = 256;

struct TImage {
  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(std::size_t(kSize) * kSize * 3);
  void Put(int x, int y, double r, double g, double b) {
    std::uint8_t* p = &rgb[(std::size_t(y) * kSize + x) * 3];
    p[0] = std::uint8_t(std::clamp(r, 0.0, 255.0));
    p[1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
    p[2] = std::uint8_t(std::clamp(b, 0.0, 255.0));
  }
};

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16, h *= 0x7feb352du, h ^= h >> 15, h *= 0x846ca68bu, h ^= h >> 16;
  return h;
}

// A uniform value in [-1, 1].
double Random(int x, int y, std::uint32_t seed) {
  return Hash(std::uint32_t(x), std::uint32_t(y), seed) / 2147483647.5 - 1.0;
}

// Value noise on a lattice of the given cell size that repeats every kSize
// pixels, so textures built from it tile.
double Noise(int x, int y, int cell, std::uint32_t seed) {
  const int period = kSize / cell;
  const int ix = x / cell, iy = y / cell;
  const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
  auto at = [&](int i, int j) { return Random(i % period, j % period, seed); };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
  const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

double Fractal(int x, int y, std::uint32_t seed) {
  double sum = 0, weight = 0.5;
  for (int cell = 64; cell >= 2; cell /= 2, weight *= 0.55) sum += weight * Noise(x, y, cell, seed++);
  return sum;
}

// Where a pixel falls in a running bond of w x h blocks, every other course
// shifted by half a block: which block, and where inside it.
struct TBond {
  int col, row, bx, by;
};
TBond Bond(int x, int y, int w, int h) {
  const int row = y / h;
  const int shifted = (x + (row % 2) * w / 2) % kSize;
  return {shifted / w, row, shifted % w, y % h};
}

// Running-bond bricks 64 x 32 with 3-pixel mortar joints.
TImage Wall() {
  TImage image;
  constexpr int kBrickW = 64, kBrickH = 32, kJoint = 3;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const auto [col, row, bx, by] = Bond(x, y, kBrickW, kBrickH);
      const double grain = 14 * Random(x, y, 1) + 18 * Fractal(x, y, 10);
      if (bx < kJoint || by < kJoint) {
        const double m = 170 + grain;
        image.Put(x, y, m, m * 0.97, m * 0.9);
        continue;
      }
      const double tone = 22 * Random(col, row, 2);  // every brick its own shade
      // Edges a little darker, as worn bricks are.
      const int edge = std::min({bx - kJoint, kBrickW - 1 - bx, by - kJoint, kBrickH - 1 - by});
      const double wear = edge < 3 ? -18 + 6 * edge : 0;
      const double r = 150 + tone + grain + wear;
      image.Put(x, y, r, 0.42 * r + 4 * Random(col, row, 3), 0.3 * r);
    }
  }
  return image;
}

// Grey stone blocks 128 x 64 with dark joints, mottled and veined.
TImage Pillar() {
  TImage image;
  constexpr int kBlockW = 128, kBlockH = 64, kJoint = 2;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const auto [col, row, bx, by] = Bond(x, y, kBlockW, kBlockH);
      if (bx < kJoint || by < kJoint) {
        const double j = 55 + 10 * Random(x, y, 4);
        image.Put(x, y, j, j, j * 1.05);
        continue;
      }
      const double mottle = 40 * Fractal(x, y, 20);
      const double vein = -30 * std::max(0.0, 1 - std::abs(Fractal(x + 17, y, 30)) / 0.04);
      const double g = 128 + 16 * Random(col, row, 5) + mottle + vein + 6 * Random(x, y, 6);
      image.Put(x, y, g * 1.02, g, g * 0.94);
    }
  }
  return image;
}

// The sphere is mapped with s around it and t from pole to pole: eight gores
// in four colours between white polar caps, a dark seam along each edge.
TImage Sphere() {
  TImage image;
  static const double kColours[4][3] = {{220, 40, 40}, {240, 200, 30}, {40, 90, 210}, {40, 170, 70}};
  constexpr int kGores = 8, kGoreW = kSize / kGores, kCap = 36;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double shade = 6 * Random(x, y, 7);
      if (y < kCap || y >= kSize - kCap) {
        const bool seam = y == kCap - 1 || y == kSize - kCap;
        const double w = seam ? 60 : 235 + shade;
        image.Put(x, y, w, w, w);
        continue;
      }
      const int gore = x / kGoreW;
      const int gx = x % kGoreW;
      const double* c = kColours[gore % 4];
      const double seam = gx < 2 ? 0.35 : 1.0;
      image.Put(x, y, c[0] * seam + shade, c[1] * seam + shade, c[2] * seam + shade);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const struct {
    const char* name;
    TImage image;
  } images[] = {{"wall.jpg", Wall()}, {"pillar.jpg", Pillar()}, {"sphere.jpg", Sphere()}};
  for (const auto& [name, image] : images) {
    const auto bytes = JpegWriter::Encode(kSize, kSize, JpegWriter::TSamples::Rgb, image.rgb);
    if (!JpegWriter::WriteFile(dir + name, bytes)) {
      std::fprintf(stderr, "%s: cannot write %s%s\n", argv[0], dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
