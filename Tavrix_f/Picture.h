// Pictures read from image files, and the readers that fill them.
//
// Conventions
// - A picture holds one bitmap: Width x Height pixels of three bytes each,
//   red, green, blue, rows top-down (row 0 is the image's top row), tightly
//   packed. An empty picture is 0 x 0 with no pixels.
// - The readers work on the file's bytes in memory and never read outside
//   them. A file they cannot make sense of raises an exception of its own
//   class with a message that names the file; the target is then untouched.
// - An image wider or taller than the caller's limit is never decoded: the
//   reader says so and allocates nothing for it.
// - The caller may also judge the memory a read will take before it is
//   taken (TAdmitRead): a read it refuses allocates nothing more.
// - Nothing here uses GL, so the readers run (and are tested and fuzzed)
//   without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrix_f {

struct TBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // Width * Height * 3: red, green, blue
};

struct TPicture {
  TBitmap Bitmap;
};

// A fatal libjpeg error: "JPEG error #N: file: libjpeg's words", where N is
// libjpeg's message number.
struct EJPEG : std::runtime_error {
  EJPEG(int code, const std::string& message);
  int Code;
};

// A BMP file that is malformed or of a kind this reader does not know.
struct EInvalidGraphic : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file that exists but cannot be opened or read (a directory, no
// permission), or that changed while it was read.
struct EFOpenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TReadResult {
  Loaded,      // the target now holds the image
  TooLarge,    // wider or taller than the limit: nothing decoded, target untouched
  OverBudget,  // refused by the caller's TAdmitRead: target untouched
};

// The image's size as its file states it; filled whatever the result (0 x 0
// when the read stopped before the header).
struct TImageSize {
  int Width = 0;
  int Height = 0;
};

// Asked before a read allocates, with the bytes it will hold at its peak;
// false refuses the read (OverBudget). ReadPictureFile asks first with a
// size of 0 x 0 and the file's own size, before the file is read; the
// readers ask once the header is read, with the image's size and the bytes
// the decode holds at its peak: the file's, the pixels' and the decoder's
// own buffers.
using TAdmitRead = std::function<bool(const TImageSize& size, std::uint64_t peakBytes)>;

// Decodes a JPEG at full scale into RGB, whatever its colour space
// (greyscale, YCbCr, RGB, CMYK and YCCK, Adobe's inverted CMYK included).
// Warnings (a truncated file, corrupt data) are ignored and the image is
// used as decoded. Throws EJPEG.
TReadResult ReadJpeg(std::span<const std::uint8_t> bytes, const std::string& name, int maxSide,
                     TPicture& target, TImageSize& size, const TAdmitRead& admit = {});

// Decodes a Windows or OS/2 bitmap: 1, 4 and 8 bits with a palette, 16 bits
// (555, or any masks with BI_BITFIELDS), 24 and 32 bits, bottom-up and
// top-down, uncompressed. Throws EInvalidGraphic.
TReadResult ReadBmp(std::span<const std::uint8_t> bytes, const std::string& name, int maxSide,
                    TPicture& target, TImageSize& size, const TAdmitRead& admit = {});

enum class TPictureKind { Jpeg, Bmp };

// Reads the file at path with the reader of the kind; name is the file's
// name for messages. Throws EFOpenError when the file cannot be read or
// changed while it was read, or the reader's exception.
TReadResult ReadPictureFile(const std::string& path, TPictureKind kind, const std::string& name,
                            int maxSide, TPicture& target, TImageSize& size, const TAdmitRead& admit = {});

}  // namespace Tavrix_f
