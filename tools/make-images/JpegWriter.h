// Writes JPEG files through libjpeg, for the demo's image generator and for
// the fixtures of the tests and fuzz corpora.
//
// Conventions
// - Samples are 8 bits, rows top-down, tightly packed: 3 per pixel for RGB
//   (red first), 1 for greyscale, 4 for CMYK (stored as given; Adobe's files
//   hold inverted inks, 255 meaning no ink, and the caller supplies them so).
// - The output is deterministic: the same samples and options give the same
//   bytes.
// - libjpeg's errors end the process with its message; the inputs here are
//   the project's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace JpegWriter {

enum class TSamples { Rgb, Grey, Cmyk };
enum class TStored { Same, Ycck };  // YCCK: CMYK samples stored as YCCK

struct TOptions {
  int Quality = 90;
  bool Progressive = false;
  TStored Stored = TStored::Same;
  bool FullChroma = false;  // colour at full resolution instead of 4:2:0
  int RestartRows = 0;      // a restart marker every so many MCU rows
  bool Arithmetic = false;  // arithmetic instead of Huffman coding
};

std::vector<std::uint8_t> Encode(int width, int height, TSamples samples,
                                 const std::vector<std::uint8_t>& pixels, const TOptions& options = {});

// Writes the bytes to the file; false when it cannot.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace JpegWriter
