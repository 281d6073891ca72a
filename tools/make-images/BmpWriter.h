// Writes BMP files of every kind the program reads, for the fixtures of the
// tests and the fuzz corpora.
//
// Conventions
// - Input pixels are RGB, rows top-down, tightly packed, red first.
// - Palette depths (1, 4, 8 bits) take the image's distinct colours in the
//   order they first appear; an image with more colours than the depth holds
//   is refused (empty result).
// - Packed depths (16, 32 bits) scale each channel to its mask, rounding.
// - The file is laid out plainly: file header, info header, masks, palette,
//   then the rows padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace BmpWriter {

enum class THeader { Core = 12, Info = 40, V4 = 108, V5 = 124 };

struct TOptions {
  int BitCount = 24;
  bool TopDown = false;
  bool BitFields = false;  // 16 and 32 bits: masks below instead of 555 / 888
  std::uint32_t Masks[3] = {0xF800, 0x07E0, 0x001F};  // red, green, blue
  THeader Header = THeader::Info;
};

// Little-endian field writers, also for tests that patch a header.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb,
                                 const TOptions& options = {});

}  // namespace BmpWriter
