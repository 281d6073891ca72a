// The JPEG and BMP readers on small files made here, without GL.
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <gtest/gtest.h>

#include "Tavrix_f/Picture.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/BmpWriter.h"
#include "tools/make-images/JpegWriter.h"

using namespace Tavrix_f;
using namespace ImageFixtures;

namespace {

// High enough to keep the size check out of play for the pictures these tests decode; tests of the
// limit pass their own.
constexpr int kNoLimit = 65535;

TReadResult Bmp(const std::vector<std::uint8_t>& bytes, TPicture& picture, int maxSide = kNoLimit) {
  TImageSize size;
  return ReadBmp(bytes, "TEST.BMP", maxSide, picture, size);
}

TReadResult Jpeg(const std::vector<std::uint8_t>& bytes, TPicture& picture, TImageSize* size = nullptr,
                 int maxSide = kNoLimit) {
  TImageSize ignored;
  return ReadJpeg(bytes, "TEST.JPG", maxSide, picture, size ? *size : ignored);
}

// --- BMP: every depth and orientation decodes to the same pixels -----------

struct TBmpCase {
  const char* name;
  BmpWriter::TOptions options;
  // Passed to Pattern, so that 1-bit files are built from the first two pure colours, black and
  // red.
  int colours;  // distinct colours the depth holds in the pattern
};
void PrintTo(const TBmpCase& c, std::ostream* os) { *os << c.name; }

class BmpDepths : public testing::TestWithParam<TBmpCase> {};

TEST_P(BmpDepths, DecodesPatternTopRowFirst) {
  // Encodes the pattern and reads it back; the result must match byte for byte, whatever the row
  // order in the file. At 1 bit, 9 pixels spill into a second byte, and at 4 bits, 5 pixels end
  // halfway through the third.
  const TBmpCase& c = GetParam();
  // 5 x 3: a row of 5 pixels is never a multiple of 4 bytes at 8, 16 or 24
  // bits, so padding mistakes skew the picture.
  for (const auto& [width, height] : {std::pair{5, 3}, std::pair{2, 7}, std::pair{9, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const auto expected = Pattern(width, height, c.colours);
    const auto file = BmpWriter::Encode(width, height, expected, c.options);
    ASSERT_FALSE(file.empty());
    TPicture picture;
    ASSERT_EQ(Bmp(file, picture), TReadResult::Loaded);
    EXPECT_EQ(picture.Bitmap.Width, width);
    EXPECT_EQ(picture.Bitmap.Height, height);
    EXPECT_EQ(picture.Bitmap.Pixels, expected);
  }
}

BmpWriter::TOptions Depth(int bits, bool topDown = false, BmpWriter::THeader header = BmpWriter::THeader::Info) {
  BmpWriter::TOptions o;
  o.BitCount = bits, o.TopDown = topDown, o.Header = header;
  return o;
}

BmpWriter::TOptions Masks(int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool topDown,
                          BmpWriter::THeader header = BmpWriter::THeader::Info) {
  BmpWriter::TOptions o = Depth(bits, topDown, header);
  o.BitFields = true, o.Masks[0] = r, o.Masks[1] = g, o.Masks[2] = b;
  return o;
}

// Bits32BgrMasksV5 puts red in the lowest byte, the reverse of plain 32-bit order, so a reader
// that ignores the masks swaps red and blue. The 4-bit channels of Bits16x444V4 still give exact
// results, as 0 and 255 become 0 and 15 and scale back. Core headers appear bottom-up alone: their
// height is unsigned and can't mark a top-down file.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, BmpDepths,
    testing::Values(TBmpCase{"Bits1", Depth(1), 2}, TBmpCase{"Bits1TopDown", Depth(1, true), 2},
                    TBmpCase{"Bits4", Depth(4), 8}, TBmpCase{"Bits4TopDown", Depth(4, true), 8},
                    TBmpCase{"Bits8", Depth(8), 8}, TBmpCase{"Bits8TopDown", Depth(8, true), 8},
                    TBmpCase{"Bits16x555", Depth(16), 8}, TBmpCase{"Bits16x555TopDown", Depth(16, true), 8},
                    TBmpCase{"Bits16x565", Masks(16, 0xF800, 0x07E0, 0x001F, false), 8},
                    TBmpCase{"Bits16x565TopDown", Masks(16, 0xF800, 0x07E0, 0x001F, true), 8},
                    TBmpCase{"Bits16x444V4", Masks(16, 0x0F00, 0x00F0, 0x000F, false, BmpWriter::THeader::V4), 8},
                    TBmpCase{"Bits24", Depth(24), 8}, TBmpCase{"Bits24TopDown", Depth(24, true), 8},
                    TBmpCase{"Bits32", Depth(32), 8}, TBmpCase{"Bits32TopDown", Depth(32, true), 8},
                    TBmpCase{"Bits32BgrMasksV5", Masks(32, 0xFF, 0xFF00, 0xFF0000, false, BmpWriter::THeader::V5), 8},
                    TBmpCase{"Core8", Depth(8, false, BmpWriter::THeader::Core), 8},
                    TBmpCase{"Core24", Depth(24, false, BmpWriter::THeader::Core), 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, ScalesShortChannelsToFullRange) {
  // 565: red 16 of 31 and green 32 of 63 are both just above half.
  const std::vector<std::uint8_t> rgb = {132, 130, 0, 255, 255, 255};
  // The writer stores 132 as 16 and 130 as 32. Scaled back, 16 * 255 / 31 is 131.6 and 32 * 255 /
  // 63 is 129.5, which round to 132 and 130; a bare shift would give 128 for both, and 248 and 252
  // for white.
  const auto file = BmpWriter::Encode(2, 1, rgb, Masks(16, 0xF800, 0x07E0, 0x001F, false));
  TPicture picture;
  ASSERT_EQ(Bmp(file, picture), TReadResult::Loaded);
  EXPECT_EQ(picture.Bitmap.Pixels, rgb);
}

TEST(BmpReader, IndexBeyondPaletteIsBlack) {
  auto file = BmpWriter::Encode(2, 1, {255, 0, 0, 0, 255, 0}, Depth(8));
  BmpWriter::Put32(file, 46, 1);  // only the first colour is stated now
  // The only row is the file's last 4 bytes: two indices and two bytes of padding. The first pixel
  // stays red only as long as its index is 0.
  file[file.size() - 4 + 1] = 7;  // second pixel: index 7
  TPicture picture;
  ASSERT_EQ(Bmp(file, picture), TReadResult::Loaded);
  EXPECT_EQ(picture.Bitmap.Pixels, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0}));
}

TEST(BmpReader, LargerThanLimitIsNotDecoded) {
  const auto file = BmpWriter::Encode(5, 3, Pattern(5, 3), Depth(24));
  TPicture picture = PictureOf(1, 1, {1, 2, 3});
  TImageSize size;
  // Width 5 is over the limit of 4 while height 3 is within it, so one long side is enough. The
  // size must be filled in even though nothing is decoded.
  EXPECT_EQ(ReadBmp(file, "TEST.BMP", 4, picture, size), TReadResult::TooLarge);
  EXPECT_EQ(size.Width, 5);
  EXPECT_EQ(size.Height, 3);
  EXPECT_EQ(picture.Bitmap.Pixels, (std::vector<std::uint8_t>{1, 2, 3}));  // untouched
  EXPECT_EQ(ReadBmp(file, "TEST.BMP", 5, picture, size), TReadResult::Loaded);
}

// --- BMP: malformed files are refused with a message ------------------------

struct TBadBmp {
  const char* name;
  void (*spoil)(std::vector<std::uint8_t>&);
  const char* says;
};
void PrintTo(const TBadBmp& c, std::ostream* os) { *os << c.name; }

class BmpMalformed : public testing::TestWithParam<TBadBmp> {};

TEST_P(BmpMalformed, RefusedWithClearError) {
  auto file = BmpWriter::Encode(5, 3, Pattern(5, 3), Depth(8));
  GetParam().spoil(file);
  TPicture picture = PictureOf(1, 1, {1, 2, 3});
  try {
    // Any normal return is a failure, TooLarge included. LyingWidth's 0x7FFFFFFF is above kNoLimit
    // as well, so the reader has to hold the rows against the file's length before it applies the
    // limit.
    Bmp(file, picture);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("Bitmap image is not valid: TEST.BMP: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
  EXPECT_EQ(picture.Bitmap.Pixels, (std::vector<std::uint8_t>{1, 2, 3}));
}

using Bytes = std::vector<std::uint8_t>;
// Offsets count from the start of the file: pixel offset at 10, header size at 14, width at 18,
// height at 22, bit count at 28, compression at 30. The pixels of NoPalette begin at 54 = 14 + 40,
// leaving no room for colours. HeaderLongerThanFile needs a file under 14 + 124 = 138 bytes; with
// 8 palette entries it has 54 + 32 + 24 = 110. LastRowCut takes 3 bytes of padding and one real
// pixel, as 5 pixels fill 8 bytes. HeightMostNegative has no positive counterpart in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpMalformed,
    testing::Values(
        TBadBmp{"Empty", [](Bytes& f) { f.clear(); }, "too short"},
        TBadBmp{"FileHeaderOnly", [](Bytes& f) { f.resize(14); }, "too short"},
        TBadBmp{"NoSignature", [](Bytes& f) { f[0] = 'X'; }, "signature"},
        TBadBmp{"HeaderCut", [](Bytes& f) { f.resize(30); }, "ends too early"},
        TBadBmp{"UnknownHeaderSize", [](Bytes& f) { BmpWriter::Put32(f, 14, 77); }, "header size 77"},
        TBadBmp{"HeaderLongerThanFile", [](Bytes& f) { BmpWriter::Put32(f, 14, 124); }, "longer than the file"},
        TBadBmp{"WidthZero", [](Bytes& f) { BmpWriter::Put32(f, 18, 0); }, "width is 0"},
        TBadBmp{"WidthNegative", [](Bytes& f) { BmpWriter::Put32(f, 18, std::uint32_t(-5)); }, "width is -5"},
        TBadBmp{"HeightZero", [](Bytes& f) { BmpWriter::Put32(f, 22, 0); }, "height is 0"},
        TBadBmp{"HeightMostNegative", [](Bytes& f) { BmpWriter::Put32(f, 22, 0x80000000u); }, "height is out of range"},
        TBadBmp{"BitCount7", [](Bytes& f) { BmpWriter::Put16(f, 28, 7); }, "7 bits per pixel"},
        TBadBmp{"Rle8", [](Bytes& f) { BmpWriter::Put32(f, 30, 1); }, "RLE"},
        TBadBmp{"Rle4", [](Bytes& f) { BmpWriter::Put32(f, 30, 2); }, "RLE"},
        TBadBmp{"EmbeddedPng", [](Bytes& f) { BmpWriter::Put32(f, 30, 5); }, "PNG"},
        TBadBmp{"UnknownCompression", [](Bytes& f) { BmpWriter::Put32(f, 30, 99); }, "compression 99"},
        TBadBmp{"MasksWith8Bits", [](Bytes& f) { BmpWriter::Put32(f, 30, 3); }, "16 or 32 bits"},
        TBadBmp{"PixelsBeyondFile", [](Bytes& f) { BmpWriter::Put32(f, 10, 100000); }, "begin beyond the end"},
        TBadBmp{"PixelsInsideHeader", [](Bytes& f) { BmpWriter::Put32(f, 10, 20); }, "inside the header"},
        TBadBmp{"NoPalette", [](Bytes& f) { BmpWriter::Put32(f, 10, 54); }, "palette is missing"},
        TBadBmp{"LyingHeight", [](Bytes& f) { BmpWriter::Put32(f, 22, 1000); }, "beyond the end of the file"},
        TBadBmp{"LyingWidth", [](Bytes& f) { BmpWriter::Put32(f, 18, 0x7FFFFFFF); }, "beyond the end of the file"},
        TBadBmp{"LastRowCut", [](Bytes& f) { f.resize(f.size() - 4); }, "beyond the end of the file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReader, NonContiguousMaskRefused) {
  // Red's mask has bit 0 besides bits 11 to 15. Blue gives up bit 0, so the masks don't overlap
  // and the gap is the one thing wrong.
  const auto file = BmpWriter::Encode(2, 1, Pattern(2, 1), Masks(16, 0xF801, 0x07E0, 0x001E, false));
  TPicture picture;
  EXPECT_THROW(Bmp(file, picture), EInvalidGraphic);
}

TEST(BmpReader, MasksCutOffByFileEnd) {
  auto file = BmpWriter::Encode(1, 1, Pattern(1, 1), Masks(16, 0xF800, 0x07E0, 0x001F, false));
  file.resize(14 + 40 + 6);  // the three masks of a 40-byte header need 12
  TPicture picture;
  EXPECT_THROW(Bmp(file, picture), EInvalidGraphic);
}

// --- JPEG --------------------------------------------------------------------

// Flat 16 x 16 blocks of one colour each compress almost losslessly at
// quality 100, so decoded pixels can be compared within a small tolerance.
std::vector<std::uint8_t> Blocks(int width, int height, const std::vector<std::array<std::uint8_t, 3>>& colours) {
  std::vector<std::uint8_t> rgb;
  // The colour index grows by 1 per block across and 2 per block down, so a picture two blocks
  // wide shows four colours in order, and one four blocks wide starts its second row of blocks at
  // the third colour.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb.push_back(colours[std::size_t((x / 16 + y / 16 * 2) % colours.size())][c]);
  return rgb;
}

// Compares the blocks' insides: colour is subsampled and smoothly upsampled,
// so the two pixels on each side of a block's edge blend with the neighbour.
void ExpectNearInside(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                      int width, int tolerance) {
  // Must hold before expected[i] is read below. In a helper, a failed ASSERT leaves only the
  // helper, and the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  int worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // From byte to pixel to place in the block: at width 32, byte 100 is pixel 33, column 1 of row
    // 1, and is skipped as too near the edge.
    const int x = int(i / 3) % width % 16, y = int(i / 3) / width % 16;
    if (x < 2 || x > 13 || y < 2 || y > 13) continue;
    if (std::abs(actual[i] - expected[i]) > worst) worst = std::abs(actual[i] - expected[i]), at = i;
  }
  EXPECT_LE(worst, tolerance) << "byte " << at << ": " << int(actual[at]) << " for " << int(expected[at]);
}

const std::vector<std::array<std::uint8_t, 3>> kBlockColours = {
    {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};

JpegWriter::TOptions Best(bool progressive = false) {
  JpegWriter::TOptions o;
  o.Quality = 100, o.Progressive = progressive;
  return o;
}

TEST(JpegReader, DecodesRgbAtFullScaleTopRowFirst) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const auto rgb = Blocks(32, 48, kBlockColours);  // taller than wide
    const auto file = JpegWriter::Encode(32, 48, JpegWriter::TSamples::Rgb, rgb, Best(progressive));
    TPicture picture;
    ASSERT_EQ(Jpeg(file, picture), TReadResult::Loaded);
    EXPECT_EQ(picture.Bitmap.Width, 32);
    EXPECT_EQ(picture.Bitmap.Height, 48);
    ExpectNearInside(picture.Bitmap.Pixels, rgb, 32, 12);
  }
}

TEST(JpegReader, GreyscaleExpandsToRgb) {
  std::vector<std::uint8_t> grey, rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      // Stripes 8 pixels wide match JPEG's 8 x 8 blocks, so each coded block is flat. Grey has no
      // subsampled colour, so the edge at column 8, which ExpectNearInside does compare, stays
      // sharp.
      grey.push_back(std::uint8_t(x < 8 ? 20 : x < 16 ? 128 : 235));
      for (int c = 0; c < 3; ++c) rgb.push_back(grey.back());
    }
  const auto file = JpegWriter::Encode(24, 16, JpegWriter::TSamples::Grey, grey, Best());
  TPicture picture;
  ASSERT_EQ(Jpeg(file, picture), TReadResult::Loaded);
  ExpectNearInside(picture.Bitmap.Pixels, rgb, 24, 8);
  for (std::size_t i = 0; i < picture.Bitmap.Pixels.size(); i += 3) {
    ASSERT_EQ(picture.Bitmap.Pixels[i], picture.Bitmap.Pixels[i + 1]);
    ASSERT_EQ(picture.Bitmap.Pixels[i], picture.Bitmap.Pixels[i + 2]);
  }
}

TEST(JpegReader, AdobeCmykAndYcckBecomeRgb) {
  // Inverted inks as Adobe stores them: 255 is no ink. Full magenta and
  // yellow make red; no ink at all is white; full black ink is black.
  const std::vector<std::array<std::uint8_t, 4>> inks = {
      {255, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 0}, {0, 255, 255, 255}};
  // Each channel is its inverted ink times inverted black over 255: {255, 255, 255, 0} gives 0
  // three times, and {0, 255, 255, 255} gives cyan.
  const std::vector<std::array<std::uint8_t, 3>> expected = {
      {255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 255, 255}};
  std::vector<std::uint8_t> cmyk;
  // Same block layout as Blocks, so ink i lands where expected colour i does.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int c = 0; c < 4; ++c) cmyk.push_back(inks[std::size_t(x / 16 + y / 16 * 2)][std::size_t(c)]);
  for (auto stored : {JpegWriter::TStored::Same, JpegWriter::TStored::Ycck}) {
    SCOPED_TRACE(stored == JpegWriter::TStored::Ycck ? "YCCK" : "CMYK");
    JpegWriter::TOptions options = Best();
    // YCCK stores the first three inks as luma and chroma and black as it is; both forms must
    // decode to the same colours.
    options.Stored = stored;
    const auto file = JpegWriter::Encode(32, 32, JpegWriter::TSamples::Cmyk, cmyk, options);
    TPicture picture;
    ASSERT_EQ(Jpeg(file, picture), TReadResult::Loaded);
    ExpectNearInside(picture.Bitmap.Pixels, Blocks(32, 32, expected), 32, 12);
  }
}

TEST(JpegReader, TruncatedFileLoadsAsDecoded) {
  const auto rgb = Blocks(64, 64, kBlockColours);
  const auto whole = JpegWriter::Encode(64, 64, JpegWriter::TSamples::Rgb, rgb, Best());
  // CutInScan returns the file whole when it finds no scan, and the test would then pass with
  // nothing cut.
  ASSERT_NE(JpegMarkerAt(whole, 0xDA), 0u);
  const auto file = CutInScan(whole);
  TPicture picture;
  // libjpeg only warns when the data runs out, so the reader must not turn that into an error.
  ASSERT_EQ(Jpeg(file, picture), TReadResult::Loaded);
  EXPECT_EQ(picture.Bitmap.Width, 64);
  EXPECT_EQ(picture.Bitmap.Height, 64);
  // The top blocks were in the half that is there.
  const std::size_t topBlocks = 64 * 3 * 16;
  // Compares the first 16 rows, 3072 bytes; what fills the missing part is left open.
  ExpectNearInside({picture.Bitmap.Pixels.begin(), picture.Bitmap.Pixels.begin() + topBlocks},
                   {rgb.begin(), rgb.begin() + topBlocks}, 64, 12);
}

struct TBadJpeg {
  const char* name;
  std::vector<std::uint8_t> (*bytes)();
  int code;
};
void PrintTo(const TBadJpeg& c, std::ostream* os) { *os << c.name; }

class JpegFatal : public testing::TestWithParam<TBadJpeg> {};

TEST_P(JpegFatal, RaisesJpegErrorWithLibjpegCode) {
  TPicture picture = PictureOf(1, 1, {1, 2, 3});
  try {
    Jpeg(GetParam().bytes(), picture);
    FAIL() << "no error";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Code, GetParam().code);
    const std::string prefix = "JPEG error #" + std::to_string(GetParam().code) + ": TEST.JPG: ";
    EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
  }
  EXPECT_EQ(picture.Bitmap.Pixels, (std::vector<std::uint8_t>{1, 2, 3}));
}

std::vector<std::uint8_t> SmallJpeg() {
  return JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Blocks(16, 16, kBlockColours));
}

// libjpeg looks for the start marker in the first two bytes, so text and a BMP fail there alike.
// SoiOnly and CutInsideHeader pass that check but end before any scan; libjpeg's own sources
// answer the end of data with a made-up end marker, and a file that ends without a scan has no
// image.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegFatal,
    testing::Values(
        TBadJpeg{"Empty", [] { return std::vector<std::uint8_t>{}; }, JERR_INPUT_EMPTY},
        TBadJpeg{"Garbage", [] { return std::vector<std::uint8_t>{'g', 'a', 'r', 'b', 'a', 'g', 'e'}; }, JERR_NO_SOI},
        TBadJpeg{"SoiOnly", [] { return std::vector<std::uint8_t>{0xFF, 0xD8}; }, JERR_NO_IMAGE},
        TBadJpeg{"CutInsideHeader", [] { auto f = SmallJpeg(); f.resize(40); return f; }, JERR_NO_IMAGE},
        TBadJpeg{"BmpNamedJpg", [] { return BmpWriter::Encode(2, 2, Pattern(2, 2)); }, JERR_NO_SOI}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegReader, HugeImageIsRefusedFromItsHeaderAlone) {
  // Without a frame header to patch, ClaimingSize would return the 16 x 16 file as it was.
  ASSERT_NE(JpegMarkerAt(SmallJpeg(), 0xC0), 0u);
  // 60000 x 60000: 10.8 GB as RGB, were it decoded.
  const auto file = ClaimingSize(SmallJpeg(), 60000, 60000);

  rusage before{}, after{};
  // Taken after the file is built, so its memory isn't counted. ru_maxrss is a peak that doesn't
  // fall when memory is freed, so a huge buffer filled and released inside the call would still
  // show.
  getrusage(RUSAGE_SELF, &before);
  TPicture picture = PictureOf(1, 1, {1, 2, 3});
  TImageSize size;
  EXPECT_EQ(Jpeg(file, picture, &size, 16384), TReadResult::TooLarge);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(size.Width, 60000);
  EXPECT_EQ(size.Height, 60000);
  EXPECT_EQ(picture.Bitmap.Pixels, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak memory grown";
}

TEST(JpegReader, LimitAppliesToEachSide) {
  const auto file = JpegWriter::Encode(32, 48, JpegWriter::TSamples::Rgb, Blocks(32, 48, kBlockColours));
  TPicture picture;
  TImageSize size;
  // Width 32 fits in 47 and height 48 doesn't; at 48 both fit, as the limit is inclusive.
  EXPECT_EQ(Jpeg(file, picture, &size, 47), TReadResult::TooLarge);
  EXPECT_EQ(Jpeg(file, picture, &size, 48), TReadResult::Loaded);
  EXPECT_EQ(size.Width, 32);
  EXPECT_EQ(size.Height, 48);
}

}  // namespace
