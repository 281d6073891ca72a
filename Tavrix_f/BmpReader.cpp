// The BMP reader: Windows BITMAPINFOHEADER and its later versions (V2 to V5)
// and the OS/2 1.x core header; uncompressed pixels of 1, 4, 8 (palette),
// 16, 24 and 32 bits, with bit masks for 16 and 32 bits. RLE and embedded
// JPEG/PNG are refused. Every offset and size the file states is checked
// against the file's length before anything is read or allocated.
#include <bit>
#include <cstdint>

#include "Tavrix_f/Picture.h"

namespace Tavrix_f {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5,
                        kAlphaBitFields = 6;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

// Bounds-checked view of the file's bytes. It holds the name by reference and the bytes as a span,
// so both must outlive it.
class TBmpFile {
 public:
  TBmpFile(std::span<const std::uint8_t> bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}

  [[noreturn]] void Fail(const std::string& why) const {
    throw EInvalidGraphic("Bitmap image is not valid: " + name_ + ": " + why);
  }

  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t U8(std::size_t at) const {
    Need(at, 1);
    return bytes_[at];
  }
  // Multi-byte values are put together byte by byte, low byte first, so neither alignment nor the
  // host's byte order matters.
  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return std::uint16_t(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return std::uint32_t(bytes_[at]) | std::uint32_t(bytes_[at + 1]) << 8 |
           std::uint32_t(bytes_[at + 2]) << 16 | std::uint32_t(bytes_[at + 3]) << 24;
  }
  std::int32_t I32(std::size_t at) const { return std::int32_t(U32(at)); }
  const std::uint8_t* At(std::size_t at, std::size_t count) const {
    Need(at, count);
    return bytes_.data() + at;
  }

 private:
  void Need(std::size_t at, std::size_t count) const {
    // Subtracting after the first test keeps a huge offset from wrapping: with 10 bytes, at 8 and
    // count 4, 4 > 2 fails.
    if (at > bytes_.size() || count > bytes_.size() - at) Fail("the file ends too early");
  }
  std::span<const std::uint8_t> bytes_;
  const std::string& name_;
};

// One colour channel of a packed 16- or 32-bit pixel, scaled to 8 bits.
struct TChannel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  std::uint8_t Of(std::uint32_t pixel) const {
    // A channel without a mask reads as 0; going on would divide by a max of 0.
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> shift;
    // Wide channels keep their top eight bits: a 10-bit 1023 becomes 255.
    if (bits >= 8) return std::uint8_t(v >> (bits - 8));
    const std::uint32_t max = (1u << bits) - 1;
    // Rounds to nearest and maps the full range: in 5 bits, 31 gives 255 and 16 gives (4080 + 15)
    // / 31 = 132.
    return std::uint8_t((v * 255 + max / 2) / max);
  }
};

struct TLayout {
  std::int64_t width = 0, rows = 0;
  bool topDown = false;
  unsigned bitCount = 0;
  std::size_t pixelOffset = 0, stride = 0;
  std::uint8_t palette[256][3] = {};  // red, green, blue
  std::size_t paletteCount = 0;
  TChannel red, green, blue;
};

// Turns a mask into shift and width: 0x03E0 gives shift 5 and 5 bits. A zero mask is accepted as
// an absent channel.
TChannel ChannelOf(const TBmpFile& file, std::uint32_t mask) {
  TChannel c;
  if (mask == 0) return c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.bits = std::popcount(mask);
  // A channel is one run of bits; anything else is not a colour.
  if ((mask >> c.shift) != (c.bits == 32 ? ~0u : (1u << c.bits) - 1))
    file.Fail("a colour mask is not one run of bits");
  return c;
}

// Checks the headers, palette and pixel extent in file order and throws on the first fault.
// DecodeRow does no bounds checks of its own and relies on a layout that has passed here.
TLayout ReadLayout(const TBmpFile& file) {
  // The extra 4 bytes are the header size field at offset 14, which decides how the rest is read.
  if (file.Size() < kFileHeaderSize + 4) file.Fail("the file is too short for a bitmap");
  if (file.U8(0) != 'B' || file.U8(1) != 'M') file.Fail("no \"BM\" signature");
  TLayout l;
  const std::uint32_t pixelOffset = file.U32(10);
  const std::uint32_t headerSize = file.U32(14);

  std::uint32_t compression = kRgb, colorsUsed = 0;
  std::size_t paletteEntrySize = 4;
  if (headerSize == kCoreHeaderSize) {
    l.width = file.U16(18);
    l.rows = file.U16(20);  // unsigned: always bottom-up
    l.bitCount = file.U16(24);
    paletteEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
             headerSize == 108 || headerSize == 124) {
    l.width = file.I32(18);
    const std::int32_t height = file.I32(22);
    // Its negation, 2147483648, would not fit the int in which ReadBmp stores the height.
    if (height == INT32_MIN) file.Fail("the height is out of range");
    l.topDown = height < 0;
    l.rows = height < 0 ? -std::int64_t(height) : height;
    l.bitCount = file.U16(28);
    compression = file.U32(30);
    colorsUsed = file.U32(46);
    // OS/2's 64-byte header numbers its compressions differently.
    if (headerSize == 64 && compression != kRgb) file.Fail("compressed OS/2 bitmaps are not supported");
  } else {
    file.Fail("unknown header size " + std::to_string(headerSize));
  }
  const std::size_t headerEnd = kFileHeaderSize + headerSize;
  if (headerEnd > file.Size()) file.Fail("the header is longer than the file");

  if (l.width <= 0) file.Fail("the width is " + std::to_string(l.width));
  if (l.rows == 0) file.Fail("the height is 0");
  switch (l.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: file.Fail(std::to_string(l.bitCount) + " bits per pixel are not supported");
  }

  std::size_t tableEnd = headerEnd;  // end of the masks that follow a 40-byte header
  switch (compression) {
    case kRgb:
      if (l.bitCount == 16) {
        l.red = ChannelOf(file, 0x7C00), l.green = ChannelOf(file, 0x03E0), l.blue = ChannelOf(file, 0x001F);
      } else if (l.bitCount == 32) {
        l.red = ChannelOf(file, 0xFF0000), l.green = ChannelOf(file, 0xFF00), l.blue = ChannelOf(file, 0xFF);
      }
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (l.bitCount != 16 && l.bitCount != 32) file.Fail("bit masks need 16 or 32 bits per pixel");
      // The masks sit right after a 40-byte header, inside the later ones.
      if (headerSize == kInfoHeaderSize) tableEnd += compression == kBitFields ? 12 : 16;
      // Offset 54 is 14 + 40, so the same three reads serve both placements. The alpha mask is
      // skipped over, not used.
      l.red = ChannelOf(file, file.U32(54));
      l.green = ChannelOf(file, file.U32(58));
      l.blue = ChannelOf(file, file.U32(62));
      break;
    case kRle8:
    case kRle4: file.Fail("RLE compression is not supported");
    case kJpeg:
    case kPng: file.Fail("embedded JPEG or PNG is not supported");
    default: file.Fail("unknown compression " + std::to_string(compression));
  }
  if (tableEnd > file.Size()) file.Fail("the bit masks lie beyond the end of the file");
  // Also keeps the subtraction of tableEnd in the palette code below from wrapping.
  if (pixelOffset < tableEnd) file.Fail("the pixel data begin inside the header");
  if (pixelOffset > file.Size()) file.Fail("the pixel data begin beyond the end of the file");
  l.pixelOffset = pixelOffset;

  if (l.bitCount <= 8) {
    const std::size_t full = std::size_t(1) << l.bitCount;
    // A count of 0 or one too large means the full palette, 16 entries at 4 bits.
    std::size_t count = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    // Some writers state a full palette but store fewer entries: only what
    // lies before the pixels is palette.
    count = std::min(count, (l.pixelOffset - tableEnd) / paletteEntrySize);
    if (count == 0) file.Fail("the palette is missing");
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = file.At(tableEnd + i * paletteEntrySize, paletteEntrySize);
      // Entries are stored blue, green, red; a fourth byte, where present, is ignored.
      l.palette[i][0] = entry[2], l.palette[i][1] = entry[1], l.palette[i][2] = entry[0];
    }
    l.paletteCount = count;
  }

  // Rows are padded to 4 bytes; the last row's padding may be missing.
  const std::uint64_t rowBytes = (std::uint64_t(l.width) * l.bitCount + 7) / 8;
  // Five 24-bit pixels take 15 bytes and a stride of 16; ten 1-bit pixels take 2 bytes and a
  // stride of 4.
  l.stride = std::size_t((rowBytes + 3) / 4 * 4);
  const std::uint64_t available = file.Size() - l.pixelOffset;
  // Dividing instead of multiplying avoids overflow with huge sizes. Two rows of 15 bytes at
  // stride 16 need 31: (31 - 15) / 16 = 1 further row fits.
  if (rowBytes > available || std::uint64_t(l.rows - 1) > (available - rowBytes) / l.stride)
    file.Fail("the pixel data go beyond the end of the file");
  return l;
}

// Writes one row as tightly packed red, green, blue bytes. The input must hold the row's unpadded
// bytes and the output 3 * width bytes.
void DecodeRow(const TLayout& l, const std::uint8_t* in, std::uint8_t* out) {
  const std::int64_t width = l.width;
  auto putIndex = [&](std::int64_t x, unsigned index) {
    // An index past the stored palette shows black.
    static constexpr std::uint8_t kBlack[3] = {};
    const std::uint8_t* c = index < l.paletteCount ? l.palette[index] : kBlack;
    out[3 * x] = c[0], out[3 * x + 1] = c[1], out[3 * x + 2] = c[2];
  };
  auto putPacked = [&](std::int64_t x, std::uint32_t pixel) {
    out[3 * x] = l.red.Of(pixel), out[3 * x + 1] = l.green.Of(pixel), out[3 * x + 2] = l.blue.Of(pixel);
  };
  switch (l.bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 9 reads bit 6 of the second byte.
      for (std::int64_t x = 0; x < width; ++x) putIndex(x, (in[x / 8] >> (7 - x % 8)) & 1);
      break;
    case 4:
      for (std::int64_t x = 0; x < width; ++x) putIndex(x, (in[x / 2] >> (x % 2 ? 0 : 4)) & 15);
      // The even pixel of each pair sits in the high half of the byte.
      break;
    case 8:
      for (std::int64_t x = 0; x < width; ++x) putIndex(x, in[x]);
      break;
    case 16:
      for (std::int64_t x = 0; x < width; ++x) putPacked(x, std::uint32_t(in[2 * x] | in[2 * x + 1] << 8));
      break;
    case 24:
      for (std::int64_t x = 0; x < width; ++x)
        out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
      break;
    case 32:
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint8_t* p = in + 4 * x;
        // The fourth byte is kept in the value because a bit-field mask may select bits from it.
        putPacked(x, std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24);
      }
      break;
  }
}

}  // namespace

// Reads the layout, asks for admission, then decodes. The size is set before either refusal
// returns, so the caller still learns the dimensions; a malformed file throws instead.
TReadResult ReadBmp(std::span<const std::uint8_t> bytes, const std::string& name, int maxSide,
                    TPicture& target, TImageSize& size, const TAdmitRead& admit) {
  const TBmpFile file(bytes, name);
  const TLayout l = ReadLayout(file);
  size = {int(l.width), int(l.rows)};
  if (l.width > maxSide || l.rows > maxSide) return TReadResult::TooLarge;
  // Admission comes before the pixel buffer is allocated. The amount is the file plus 3 bytes a
  // pixel: a 15054-byte file of 100 by 50 pixels asks for 30054.
  if (admit && !admit(size, bytes.size() + std::uint64_t(l.width) * std::uint64_t(l.rows) * 3))
    return TReadResult::OverBudget;

  TBitmap bitmap;
  bitmap.Width = int(l.width);
  bitmap.Height = int(l.rows);
  bitmap.Pixels.resize(std::size_t(l.width) * std::size_t(l.rows) * 3);
  for (std::int64_t r = 0; r < l.rows; ++r) {
    // In a bottom-up file of 3 rows, file row 0 lands in image row 2.
    const std::int64_t y = l.topDown ? r : l.rows - 1 - r;  // file row r is image row y
    // The input advances by the padded stride, the output by exactly 3 * width, as its rows have
    // no padding.
    DecodeRow(l, bytes.data() + l.pixelOffset + std::size_t(r) * l.stride,
              bitmap.Pixels.data() + std::size_t(y) * std::size_t(l.width) * 3);
  }
  // The target's bitmap is replaced only once every row is decoded, so a refusal or an exception
  // before this leaves it as it was.
  target.Bitmap = std::move(bitmap);
  return TReadResult::Loaded;
}

}  // namespace Tavrix_f
