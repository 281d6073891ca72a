// Comparing grabs of the program's window with the room RoomView predicts,
// for the window tests of both builds (the Linux program, and the Windows
// one under Wine): one-colour images whose decoded colours are known, the
// predicted picture, and how far a grab matches it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tavrix_f/Picture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/Stillness.h"
#include "tests/window/RoomView.h"
#include "tools/make-images/JpegWriter.h"

namespace RoomCompare {

using Harness::Image;
using Harness::IsSegmentColour;
using Harness::Rgb;

// The colours of the test's images, chosen so that no lit surface comes
// near the ball's pure red and yellow, and the sphere is the only green.
const Rgb kWallColour{200, 150, 100};
const Rgb kPillarColour{100, 160, 220};
const Rgb kSphereColour{60, 220, 60};

// Writes a one-colour JPEG and returns the colour libjpeg decodes from it
// (colour conversion may move a channel by one).
inline Rgb WriteImage(const std::filesystem::path& path, Rgb colour) {
  constexpr int kSide = 64;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < kSide * kSide; ++i) rgb.insert(rgb.end(), {colour.R, colour.G, colour.B});
  const auto bytes = JpegWriter::Encode(kSide, kSide, JpegWriter::TSamples::Rgb, rgb, {.Quality = 100});
  EXPECT_TRUE(JpegWriter::WriteFile(path.string(), bytes));
  Tavrix_f::TPicture picture;
  Tavrix_f::TImageSize size;
  Tavrix_f::ReadJpeg(bytes, path.filename().string(), 1024, picture, size);
  const auto* p = &picture.Bitmap.Pixels[(std::size_t(kSide / 2) * kSide + kSide / 2) * 3];
  return {p[0], p[1], p[2]};
}

inline int Difference(Rgb a, Rgb b) {
  return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

inline std::string Describe(Rgb c) {
  std::ostringstream s;
  s << "(" << int(c.R) << ", " << int(c.G) << ", " << int(c.B) << ")";
  return s.str();
}

// The sphere carries the green image; nothing else in the room is green.
inline bool IsSphereColour(Rgb c) { return c.G > c.R + 10 && c.G > c.B + 10; }

// The predicted picture of a view, computed once per size: what each pixel
// must show, and which pixels lie too near a triangle edge to be compared.
struct Reference {
  Reference(const RoomView::View& view, int width, int height) : Width(width), Height(height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Expected.push_back(view.Expected(x, y));
        Edge.push_back(view.NearEdge(x, y));
        Triangle.push_back(view.At(x, y).Triangle);
      }
  }
  int Width, Height;
  std::vector<Rgb> Expected;
  std::vector<bool> Edge;
  std::vector<int> Triangle;
};

// How a grab compares with the predicted room, away from triangle edges.
struct Comparison {
  int Compared = 0;
  int Matching = 0;
  int Segment = 0;  // mismatches in the segments' colours
  int Sphere = 0;   // mismatches in the sphere's colours
  std::string FirstMismatch;
  int Other() const { return Compared - Matching - Segment - Sphere; }
  bool MostlyMatching() const { return Matching * 10 >= Compared * 9; }
  // The ball alone where the view differs, as its segments (L) or as the
  // sphere (S), with enough of it in view to tell.
  bool SegmentsAlone() const { return Segment >= 10 && Sphere == 0 && Other() == 0; }
  bool SphereAlone() const { return Sphere >= 100 && Segment == 0 && Other() == 0; }
  std::string Counts() const {
    return std::to_string(Segment) + " segment, " + std::to_string(Sphere) + " sphere, " +
           std::to_string(Other()) + " other pixels; " + FirstMismatch;
  }
};

inline Comparison Compare(const Image& image, const Reference& reference, int tolerance = 2) {
  Comparison c;
  if (image.Width() != reference.Width || image.Height() != reference.Height) {
    c.Compared = 1;
    c.FirstMismatch = "the grab has another size";
    return c;
  }
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const std::size_t i = std::size_t(y) * reference.Width + x;
      if (reference.Edge[i]) continue;
      ++c.Compared;
      const Rgb got = image.Pixel(x, y), want = reference.Expected[i];
      if (Difference(got, want) <= tolerance) {
        ++c.Matching;
      } else if (IsSegmentColour(got)) {
        ++c.Segment;
      } else if (IsSphereColour(got)) {
        ++c.Sphere;
      } else if (c.FirstMismatch.empty()) {
        std::ostringstream s;
        s << "pixel (" << x << ", " << y << ") is " << Describe(got) << ", expected " << Describe(want)
          << " on triangle " << reference.Triangle[i];
        c.FirstMismatch = s.str();
      }
    }
  return c;
}

inline bool Uniform(const Image& image, Rgb colour, int tolerance) {
  if (image.Empty()) return false;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (Difference(image.Pixel(x, y), colour) > tolerance) return false;
  return true;
}

inline Rgb Scaled(Rgb c, double intensity) {
  return {std::uint8_t(std::lround(intensity * c.R)), std::uint8_t(std::lround(intensity * c.G)),
          std::uint8_t(std::lround(intensity * c.B))};
}

}  // namespace RoomCompare
