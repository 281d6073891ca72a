// Small images and files for the texture tests: a pattern whose every pixel
// is known, a private temporary directory, and file writing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tavrix_f/Picture.h"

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

// A fresh directory, removed with everything in it at the end of the test.
class TTempDir {
 public:
  TTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "quelvarn-test-XXXXXX").string();
    path_ = mkdtemp(templ.data()) ? templ : std::string();
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // The directory with a '/' at its end.
  std::string Path() const { return path_ + "/"; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
}

}  // namespace ImageFixtures
