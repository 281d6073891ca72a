// Small images and files for the texture tests: a pattern whose every pixel
// is known, JPEG files cut or patched, and file writing.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Tavrix_f/Picture.h"
#include "tests/harness/Harness.h"

namespace ImageFixtures {

// The eight colours whose channels are all 0 or 255: they survive every
// depth the BMP reader knows (5-bit channels included) unchanged.
inline const std::uint8_t kPureColours[8][3] = {
    {0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
    {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Pixel (x, y) takes pure colour (x + 3y) mod colours, so rows and columns
// differ from their neighbours and a flipped or skewed image shows.
inline std::vector<std::uint8_t> Pattern(int width, int height, int colours = 8) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb.push_back(kPureColours[(x + 3 * y) % colours][c]);
  return rgb;
}

inline Tavrix_f::TPicture PictureOf(int width, int height, std::vector<std::uint8_t> rgb) {
  Tavrix_f::TPicture picture;
  picture.Bitmap = {width, height, std::move(rgb)};
  return picture;
}

// Where a marker (0xFF, code) of a JPEG written by libjpeg starts; 0 when
// there is none.
inline std::size_t JpegMarkerAt(const std::vector<std::uint8_t>& file, std::uint8_t code) {
  for (std::size_t i = 2; i + 9 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == code) return i;
  return 0;
}

// The JPEG with its frame header (SOF0) claiming width x height: the header
// is all a reader needs to see before it decides on the size.
inline std::vector<std::uint8_t> ClaimingSize(std::vector<std::uint8_t> file, int width, int height) {
  if (const std::size_t sof = JpegMarkerAt(file, 0xC0)) {
    file[sof + 5] = std::uint8_t(height >> 8), file[sof + 6] = std::uint8_t(height);
    file[sof + 7] = std::uint8_t(width >> 8), file[sof + 8] = std::uint8_t(width);
  }
  return file;
}

// The JPEG cut in the middle of its scan, as a download broken off would
// leave it: every header there, half of the image data gone.
inline std::vector<std::uint8_t> CutInScan(std::vector<std::uint8_t> file) {
  if (const std::size_t scan = JpegMarkerAt(file, 0xDA)) file.resize(scan + (file.size() - scan) / 2);
  return file;
}

// Whether a window shows a drawn frame: a fresh window is one flat colour
// (black, or the platform's background), any view of the room is not.
inline bool FrameDrawn(const Harness::Image& window) {
  if (window.Empty()) return false;
  const Harness::Rgb first = window.Pixel(0, 0);
  for (int y = 0; y < window.Height(); y += 4)
    for (int x = 0; x < window.Width(); x += 4)
      if (window.Pixel(x, y) != first) return true;
  return false;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
}

}  // namespace ImageFixtures
