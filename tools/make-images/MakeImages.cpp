// quelvarn-make-images DIR: writes the demo's own textures into DIR, the
// same bytes on every run: "wall.jpg" (bricks), "pillar.jpg" (stone blocks)
// and "sphere.jpg" (a ball of coloured gores with white caps), 256 x 256
// each. All three repeat seamlessly, since the room repeats them.
//
// quelvarn-make-images --icon SIZE FILE: writes the desktop icon, the ball
// with the sphere's gores, lit from the upper left, as a SIZE x SIZE PNG with
// a transparent background.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/make-images/JpegWriter.h"
#include "tools/screenshot/Png.h"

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
constexpr double kGoreColours[4][3] = {{220, 40, 40}, {240, 200, 30}, {40, 90, 210}, {40, 170, 70}};
constexpr int kGores = 8, kCap = 36;  // caps in texels of kSize from each pole

TImage Sphere() {
  TImage image;
  constexpr int kGoreW = kSize / kGores;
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
      const double* c = kGoreColours[gore % 4];
      const double seam = gx < 2 ? 0.35 : 1.0;
      image.Put(x, y, c[0] * seam + shade, c[1] * seam + shade, c[2] * seam + shade);
    }
  }
  return image;
}

// The icon: the ball seen a little from above, so that its upper cap shows,
// with 4 x 4 samples a pixel for smooth edges. RGBA, not premultiplied.
std::vector<std::uint8_t> Icon(int size) {
  constexpr int kSamples = 4;
  constexpr double kPi = 3.14159265358979323846, kTilt = 25 * kPi / 180;
  const double lx = -0.45, ly = 0.6, lz = 0.66;  // towards the light, unit length
  std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4);
  const double centre = size / 2.0, radius = size * 0.46;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0}, cover = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples - centre) / radius;
          const double v = (centre - y - (sy + 0.5) / kSamples) / radius;
          if (u * u + v * v >= 1) continue;
          const double w = std::sqrt(1 - u * u - v * v);
          // The ball's own frame: its poles on y, tipped towards the viewer.
          const double py = v * std::cos(kTilt) + w * std::sin(kTilt);
          const double pz = w * std::cos(kTilt) - v * std::sin(kTilt);
          const double around = (std::atan2(u, pz) + kPi) / (2 * kPi);  // 0..1 like the texture's s
          const double down = std::acos(std::clamp(py, -1.0, 1.0)) / kPi;  // 0..1 like its t
          const int gore = std::min(kGores - 1, int(around * kGores));
          const bool cap = down < double(kCap) / kSize || down > 1 - double(kCap) / kSize;
          const bool seam = around * kGores - gore < 0.06;
          double c[3] = {235, 235, 235};
          if (!cap)
            for (int k = 0; k < 3; ++k) c[k] = kGoreColours[gore % 4][k] * (seam ? 0.35 : 1.0);
          const double diffuse = std::max(0.0, u * lx + v * ly + w * lz);
          const double glint = std::pow(std::max(0.0, 2 * diffuse * w - lz), 24);  // towards the viewer
          for (int k = 0; k < 3; ++k) sum[k] += c[k] * (0.3 + 0.7 * diffuse) + 200 * glint;
          cover += 1;
        }
      std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = cover ? std::uint8_t(std::clamp(sum[k] / cover, 0.0, 255.0)) : 0;
      p[3] = std::uint8_t(std::lround(255 * cover / (kSamples * kSamples)));
    }
  return rgba;
}

int WriteIcon(const char* program, const std::string& sizeText, const std::string& path) {
  const int size = std::atoi(sizeText.c_str());
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "%s: icon size %s is not 16 to 1024\n", program, sizeText.c_str());
    return 2;
  }
  if (!Png::WriteRgba(path, size, size, Icon(size))) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--icon") return WriteIcon(argv[0], argv[2], argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR | --icon SIZE FILE\n", argv[0]);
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
