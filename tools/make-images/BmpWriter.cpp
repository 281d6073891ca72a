/*
 * Builds a complete BMP file in memory. Encode first settles the palette and the masks, then works
 * out from the header kind where palette and pixels begin, allocates the whole zeroed buffer once
 * and fills it in place. Put16 and Put32 store header fields at fixed offsets, and Pack turns an
 * RGB triple into a 16- or 32-bit pixel. The input must hold width x height x 3 bytes, which is
 * not checked.
 */
#include "tools/make-images/BmpWriter.h"

#include <algorithm>
#include <bit>
#include <map>

namespace BmpWriter {
namespace {

// Scales each channel from 0..255 to 0..max, where max is the mask moved down to bit 0, so a mask
// must be one unbroken run of bits. With 0xF800 the shift is 11 and max 31: 128 gives (128 * 31 +
// 127) / 255 = 16, stored as 0x8000.
std::uint32_t Pack(const std::uint8_t* rgb, const std::uint32_t masks[3]) {
  std::uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined.
    if (masks[c] == 0) continue;
    const int shift = std::countr_zero(masks[c]);
    // 64 bits, since a wide mask times 255 would overflow 32.
    const std::uint64_t max = std::uint64_t(masks[c]) >> shift;
    pixel |= std::uint32_t((rgb[c] * max + 127) / 255) << shift;
  }
  return pixel;
}

}  // namespace

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = std::uint8_t(value), bytes[at + 1] = std::uint8_t(value >> 8);
}

// Overwrites bytes that must already exist; nothing here grows the vector or checks its length.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb,
                                 const TOptions& options) {
  const int bits = options.BitCount;
  const bool core = options.Header == THeader::Core;
  const std::size_t headerSize = std::size_t(options.Header);
  if (core && options.TopDown) return {};  // the core header has no top-down form

  std::map<std::uint32_t, unsigned> indexOf;  // colour -> palette index
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      const std::uint32_t colour = std::uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
      // emplace leaves a known colour alone, so a colour keeps the index of its first appearance
      // and the map stays in step with the palette.
      if (indexOf.emplace(colour, unsigned(palette.size())).second) palette.push_back(colour);
    }
    if (palette.size() > (std::size_t(1) << bits)) return {};
  }
  const std::uint32_t defaultMasks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0xFF00u,
                                         bits == 16 ? 0x001Fu : 0xFFu};
  const std::uint32_t* masks = options.BitFields ? options.Masks : defaultMasks;
  // The masks sit at offset 54 in either case. That is just past the 40-byte header, which needs
  // 12 bytes more, but inside the V4 and V5 headers.
  const bool masksAfterHeader = options.BitFields && options.Header == THeader::Info;

  const std::size_t entrySize = core ? 3 : 4;
  const std::size_t paletteAt = 14 + headerSize + (masksAfterHeader ? 12 : 0);
  const std::size_t pixelsAt = paletteAt + palette.size() * entrySize;
  // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
  // 32 = 3 words, 12 bytes.
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  // The zeros matter: header fields not set below, row padding and the palette indices ORed into
  // rows all rely on them.
  std::vector<std::uint8_t> bytes(pixelsAt + stride * std::size_t(height), 0);

  bytes[0] = 'B', bytes[1] = 'M';
  Put32(bytes, 2, std::uint32_t(bytes.size()));
  Put32(bytes, 10, std::uint32_t(pixelsAt));
  Put32(bytes, 14, std::uint32_t(headerSize));
  if (core) {
    Put16(bytes, 18, std::uint16_t(width));
    Put16(bytes, 20, std::uint16_t(height));
    Put16(bytes, 22, 1);
    Put16(bytes, 24, std::uint16_t(bits));
  } else {
    Put32(bytes, 18, std::uint32_t(width));
    // A negative height marks the rows as stored from the top.
    Put32(bytes, 22, std::uint32_t(options.TopDown ? -height : height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, std::uint16_t(bits));
    Put32(bytes, 30, options.BitFields ? 3 : 0);
    Put32(bytes, 34, std::uint32_t(stride * std::size_t(height)));
    Put32(bytes, 46, std::uint32_t(palette.size()));
    if (options.BitFields)
      for (int c = 0; c < 3; ++c) Put32(bytes, 54 + 4 * std::size_t(c), masks[c]);
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint8_t* entry = &bytes[paletteAt + i * entrySize];
    // Blue comes first. The fourth byte of the longer entries stays zero.
    entry[0] = std::uint8_t(palette[i]), entry[1] = std::uint8_t(palette[i] >> 8),
    entry[2] = std::uint8_t(palette[i] >> 16);
  }

  for (int y = 0; y < height; ++y) {
    const int fileRow = options.TopDown ? y : height - 1 - y;
    std::uint8_t* row = &bytes[pixelsAt + std::size_t(fileRow) * stride];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
      switch (bits) {
        case 1: case 4: case 8: {
          const unsigned index = indexOf.at(std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
          const int bit = x * bits;
          // The leftmost pixel takes the highest bits. At 4 bits, x = 3 starts at bit 12, so its
          // index goes into byte 1 unshifted, beside x = 2 in the upper half.
          row[bit / 8] |= std::uint8_t(index << (8 - bits - bit % 8));
          break;
        }
        case 16: {
          const std::uint32_t v = Pack(p, masks);
          row[2 * x] = std::uint8_t(v), row[2 * x + 1] = std::uint8_t(v >> 8);
          break;
        }
        case 24:
          row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
          break;
        case 32: {
          const std::uint32_t v = Pack(p, masks);
          for (int i = 0; i < 4; ++i) row[4 * x + i] = std::uint8_t(v >> (8 * i));
          break;
        }
      }
    }
  }
  return bytes;
}

}  // namespace BmpWriter
