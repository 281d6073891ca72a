// quelvarn-fuzz-seeds DIR: writes the fuzzers' seed corpora, small files of
// every kind the readers know, into DIR/jpeg and DIR/bmp.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/make-images/BmpWriter.h"
#include "tools/make-images/JpegWriter.h"

namespace {

// A small image with edges and a gradient, so that every seed has real
// image data in it.
std::vector<std::uint8_t> Image(int width, int height, int channels) {
  std::vector<std::uint8_t> samples;
  // Samples come row by row with the channels interleaved. Neighbouring 4x4 squares differ by 160
  // and the channels alternate: at x=4, y=0 channel 0 is 160+20=180 and channel 1 is 20. Sums
  // above 255 wrap, so 280 at x=15, y=15 is stored as 24, which adds further edges.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        samples.push_back(std::uint8_t(((x / 4 + y / 4 + c) % 2) * 160 + x * 5 + y * 3));
  return samples;
}

// Few colours, for the palette depths.
std::vector<std::uint8_t> Stripes(int width, int height, int colours) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Diagonal stripes: k stays below colours, and the green term differs for each k reached
      // here, so the image never holds more distinct colours than asked for. At 11x5, x+y ends at
      // 14, which caps it at 15 colours.
      const int k = (x + y) % colours;
      rgb.insert(rgb.end(), {std::uint8_t(k * 37), std::uint8_t(255 - k * 20), std::uint8_t(k * 90)});
    }
  return rgb;
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (JpegWriter::WriteFile(path.string(), bytes)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path jpeg = std::filesystem::path(argv[1]) / "jpeg";
  const std::filesystem::path bmp = std::filesystem::path(argv[1]) / "bmp";
  // Directories that already exist are fine; a failure to create one throws and ends the program.
  std::filesystem::create_directories(jpeg);
  std::filesystem::create_directories(bmp);
  // Cleared by any failed write; &= still runs the later writes, so one bad file doesn't cost the
  // rest.
  bool ok = true;

  using JpegWriter::TSamples;
  // Each of these departs from the defaults in one field, so a seed shows one feature at a time.
  JpegWriter::TOptions progressive, low, ycck, full, restarts, arithmetic;
  progressive.Progressive = true;
  low.Quality = 30;
  ycck.Stored = JpegWriter::TStored::Ycck;
  full.FullChroma = true;
  restarts.RestartRows = 1;
  arithmetic.Arithmetic = true;
  ok &= Write(jpeg / "rgb.jpg", JpegWriter::Encode(16, 16, TSamples::Rgb, Image(16, 16, 3)));
  // Neither side is a multiple of 8, so the last blocks are only partly covered by the image.
  ok &= Write(jpeg / "odd-size.jpg", JpegWriter::Encode(13, 7, TSamples::Rgb, Image(13, 7, 3), low));
  ok &= Write(jpeg / "progressive.jpg", JpegWriter::Encode(24, 16, TSamples::Rgb, Image(24, 16, 3), progressive));
  ok &= Write(jpeg / "grey.jpg", JpegWriter::Encode(16, 8, TSamples::Grey, Image(16, 8, 1)));
  ok &= Write(jpeg / "grey-progressive.jpg", JpegWriter::Encode(8, 16, TSamples::Grey, Image(8, 16, 1), progressive));
  ok &= Write(jpeg / "full-chroma.jpg", JpegWriter::Encode(16, 16, TSamples::Rgb, Image(16, 16, 3), full));
  // Forty lines make more than one row of blocks, which a restart per row needs to show up.
  ok &= Write(jpeg / "restarts.jpg", JpegWriter::Encode(16, 40, TSamples::Rgb, Image(16, 40, 3), restarts));
  ok &= Write(jpeg / "arithmetic.jpg", JpegWriter::Encode(16, 16, TSamples::Rgb, Image(16, 16, 3), arithmetic));
  ok &= Write(jpeg / "cmyk.jpg", JpegWriter::Encode(16, 16, TSamples::Cmyk, Image(16, 16, 4)));
  ok &= Write(jpeg / "ycck.jpg", JpegWriter::Encode(16, 16, TSamples::Cmyk, Image(16, 16, 4), ycck));

  struct {
    const char* name;
    // A nonzero colours must fit the palette, at most 2^bits; 0 selects the gradient image
    // instead.
    int bits, colours;
    bool topDown, bitFields;
    BmpWriter::THeader header;
  } bmps[] = {
      {"bits1.bmp", 1, 2, false, false, BmpWriter::THeader::Info},
      {"bits4.bmp", 4, 16, true, false, BmpWriter::THeader::Info},
      {"bits8.bmp", 8, 200, false, false, BmpWriter::THeader::Info},
      {"bits8-core.bmp", 8, 30, false, false, BmpWriter::THeader::Core},
      {"bits16.bmp", 16, 0, false, false, BmpWriter::THeader::Info},
      {"bits16-565.bmp", 16, 0, true, true, BmpWriter::THeader::Info},
      {"bits24.bmp", 24, 0, false, false, BmpWriter::THeader::Info},
      {"bits24-core.bmp", 24, 0, false, false, BmpWriter::THeader::Core},
      {"bits32.bmp", 32, 0, true, false, BmpWriter::THeader::Info},
      {"bits32-v5.bmp", 32, 0, false, true, BmpWriter::THeader::V5},
  };
  for (const auto& b : bmps) {
    BmpWriter::TOptions options;
    options.BitCount = b.bits, options.TopDown = b.topDown, options.BitFields = b.bitFields;
    options.Header = b.header;
    // Eight bits per channel, red highest; the 16-bit bit-field seed keeps the default masks.
    if (b.bits == 32 && b.bitFields) options.Masks[0] = 0xFF0000, options.Masks[1] = 0xFF00, options.Masks[2] = 0xFF;
    // Eleven pixels leave rows that need padding to 4 bytes at every depth except 32: 24 bits give
    // 33 bytes, padded to 36.
    const auto rgb = b.colours ? Stripes(11, 5, b.colours) : Image(11, 5, 3);
    ok &= Write(bmp / b.name, BmpWriter::Encode(11, 5, rgb, options));
  }
  return ok ? 0 : 1;
}
