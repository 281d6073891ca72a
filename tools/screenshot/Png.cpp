/*
 * Turns pixels into a PNG file. Write and WriteRgba bring their input to tightly packed rows and
 * hand them to WriteFile, which compresses them as a single block, assembles the file in memory
 * through Chunk and writes it in one go. A failed compression therefore leaves the disk untouched.
 */
#include "tools/screenshot/Png.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace Png {
namespace {

// Appends the value with its highest byte first, the order PNG uses.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, std::uint32_t(data.size()));
  // Taken after the length, which the CRC must not cover. An empty chunk still has its 4 type
  // bytes to sum.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The whole file for rows of `channels` bytes a pixel: 3 (RGB) or 4 (RGBA).
bool WriteFile(const std::string& path, int width, int height, int channels, const std::uint8_t* pixels) {
  // Every row starts with filter type 0 (none).
  const std::size_t rowBytes = std::size_t(width) * channels;
  // Each row grows by its filter byte: 2 RGB pixels take 7 bytes, not 6.
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + rowBytes * y, pixels + rowBytes * (y + 1));
  }
  // packedSize goes in as the room available, enough for the worst case, and comes back as the
  // bytes used, hence the resize below.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  Put32(header, std::uint32_t(width));
  Put32(header, std::uint32_t(height));
  const std::uint8_t colourType = channels == 4 ? 6 : 2;  // RGBA or RGB
  header.insert(header.end(), {8, colourType, 0, 0, 0});  // 8 bits, deflate, no filter set, no interlace

  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // Flushing brings out write errors before the result is taken; a file that failed to open also
  // ends up false here.
  return bool(out.flush());
}

}  // namespace

bool Write(const std::string& path, const Harness::Image& image) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t(image.Width()) * image.Height() * 3);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Harness::Rgb p = image.Pixel(x, y);
      rgb.insert(rgb.end(), {p.R, p.G, p.B});
    }
  return WriteFile(path, image.Width(), image.Height(), 3, rgb.data());
}

bool WriteRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  // WriteFile walks a bare pointer by width and height, so a buffer of another size is refused
  // before it can be read past its end.
  if (rgba.size() != std::size_t(width) * height * 4) return false;
  return WriteFile(path, width, height, 4, rgba.data());
}

}  // namespace Png
