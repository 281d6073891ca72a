// Texel conversion and the loading of single slots from files, without a GL
// context: GL calls made with no context current do nothing, so everything
// but the upload itself is seen here.
#include <GL/gl.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Tavrix_f/Textures.h"
#include "platform/Platform.h"
#include "tests/harness/Harness.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/BmpWriter.h"
#include "tools/make-images/JpegWriter.h"

using namespace Tavrix_f;
using namespace ImageFixtures;

namespace {

class TexturesTest : public testing::Test {
 protected:
  void SetUp() override { ResetTextureTables(); }
  void TearDown() override { ResetTextureTables(); }

  // A 24-bit bottom-up BMP of the pattern, written into the test's directory.
  std::string WriteBmp(const std::string& name, int width, int height) {
    const std::string path = In(name);
    WriteBytes(path, BmpWriter::Encode(width, height, Pattern(width, height)));
    return path;
  }
  std::string WriteJpeg(const std::string& name, int width, int height) {
    const std::string path = In(name);
    WriteBytes(path, JpegWriter::Encode(width, height, JpegWriter::TSamples::Rgb, Pattern(width, height)));
    return path;
  }

  // A path in the test's own directory.
  std::string In(const std::string& name) const { return (dir.Path() / name).string(); }

  Harness::TempDir dir;
};

// What the texels of a slot must be for a picture: its rows in order, RGB,
// or RGBA with alpha 0 exactly where the pixel is pure black.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& rgb, bool alpha) {
  if (!alpha) return rgb;
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2]});
    rgba.push_back(rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0 ? 0 : 255);
  }
  return rgba;
}

struct TTexelCase {
  int width, height;
  std::uint32_t format;
};
void PrintTo(const TTexelCase& c, std::ostream* os) {
  *os << c.width << " x " << c.height << (c.format == GL_RGBA ? " RGBA" : " RGB");
}

class BuildTexelsCases : public TexturesTest, public testing::WithParamInterface<TTexelCase> {};

TEST_P(BuildTexelsCases, RowsTopDownRedFirstEveryRowFilled) {
  const auto [width, height, format] = GetParam();
  const auto rgb = Pattern(width, height);
  Textures[3].Format = format;
  BuildTexels(3, PictureOf(width, height, rgb));
  EXPECT_EQ(Textures[3].Width, width);
  EXPECT_EQ(Textures[3].Height, height);
  const bool alpha = format == GL_RGBA;
  EXPECT_EQ(alpha ? Textures[3].RGBATexels : Textures[3].RGBTexels, Expected(rgb, alpha));
  EXPECT_TRUE((alpha ? Textures[3].RGBTexels : Textures[3].RGBATexels).empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, BuildTexelsCases,
                         testing::Values(TTexelCase{5, 3, GL_RGB}, TTexelCase{5, 3, GL_RGBA},   // width not 4k
                                         TTexelCase{2, 7, GL_RGB}, TTexelCase{2, 7, GL_RGBA},   // tall
                                         TTexelCase{7, 2, GL_RGB}, TTexelCase{7, 2, GL_RGBA},   // wide
                                         TTexelCase{1, 1, GL_RGB}, TTexelCase{0, 0, GL_RGB}));  // empty

TEST_F(TexturesTest, AlphaZeroOnlyForPureBlack) {
  Textures[1].Format = GL_RGBA;
  BuildTexels(1, PictureOf(3, 1, {0, 0, 0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(Textures[1].RGBATexels, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 255, 1, 0, 0, 255}));
}

TEST_F(TexturesTest, FirstTexelIsTopLeftOfTheFile) {
  // The BMP stores its rows bottom-up; the slot's row 0 is still the top.
  LoadTexture(1, WriteBmp("wall.bmp", 5, 3), GL_RGB8);
  const auto rgb = Pattern(5, 3);
  const std::vector<std::uint8_t>& texels = Textures[1].RGBTexels;
  ASSERT_EQ(texels.size(), 5u * 3 * 3);
  EXPECT_EQ(std::vector<std::uint8_t>(texels.begin(), texels.begin() + 3), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(texels.begin() + 3, texels.begin() + 6), (std::vector<std::uint8_t>{255, 0, 0}));
  EXPECT_EQ(texels, rgb);
}

struct TFormatCase {
  std::uint16_t internalFormat;
  std::uint32_t format;
};
void PrintTo(const TFormatCase& c, std::ostream* os) { *os << "internal format " << c.internalFormat; }

class LayoutByInternalFormat : public TexturesTest, public testing::WithParamInterface<TFormatCase> {};

TEST_P(LayoutByInternalFormat, RgbaOnlyForTheFourRgbaSizes) {
  LoadTexture(5, WriteBmp("a.bmp", 2, 2), GetParam().internalFormat);
  EXPECT_EQ(Textures[5].Format, GetParam().format);
  EXPECT_EQ(Textures[5].RGBATexels.size(), GetParam().format == GL_RGBA ? 16u : 0u);
  EXPECT_EQ(Textures[5].RGBTexels.size(), GetParam().format == GL_RGB ? 12u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LayoutByInternalFormat,
    testing::Values(TFormatCase{GL_RGBA2, GL_RGBA}, TFormatCase{GL_RGBA4, GL_RGBA}, TFormatCase{GL_RGBA8, GL_RGBA},
                    TFormatCase{GL_RGBA16, GL_RGBA}, TFormatCase{GL_RGB8, GL_RGB}, TFormatCase{GL_RGBA, GL_RGB},
                    TFormatCase{GL_RGB5_A1, GL_RGB}, TFormatCase{GL_RGB10_A2, GL_RGB},
                    TFormatCase{GL_RGBA12, GL_RGB}));

TEST_F(TexturesTest, ExtensionInAnyCaseButOnlyJpgAndBmp) {
  // Every file holds a valid image of its own width, whatever its name.
  struct {
    const char* name;
    bool jpeg;
    int width;   // of the image in the file
    int loaded;  // of the slot after loading it
  } cases[] = {
      {"first.JPEG", true, 2, 0},  // not read: nothing loaded yet, so 0 x 0
      {"lower.jpg", true, 3, 3},
      {"mixed.Bmp", false, 4, 4},
      {"later.JPEG", true, 5, 4},  // not read: the previous image stays
      {"noext", false, 6, 4},
      {"upper.JPG", true, 7, 7},
      {"dots.bmp.txt", false, 8, 7},
  };
  int slot = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadTexture(slot, c.jpeg ? WriteJpeg(c.name, c.width, 2) : WriteBmp(c.name, c.width, 2), GL_RGB8);
    EXPECT_EQ(Textures[slot].Width, c.loaded);
    EXPECT_EQ(Textures[slot].Height, c.loaded ? 2 : 0);
    EXPECT_EQ(Textures[slot].RGBTexels.size(), std::size_t(c.loaded) * 2 * 3);
    ++slot;
  }
}

TEST_F(TexturesTest, FileNameAsTheCallerGaveIt) {
  LoadTexture(1, WriteBmp("Wall.Bmp", 2, 2), GL_RGB8);
  EXPECT_EQ(Textures[1].FileName, "Wall.Bmp");
  EXPECT_EQ(ScratchPicture.Bitmap.Width, 2);
}

TEST_F(TexturesTest, NameFoundInAnyLetterCase) {
  WriteJpeg("WALL.JPG", 4, 2);
  LoadTexture(1, In("wall.jpg"), GL_RGB8);
  EXPECT_EQ(Textures[1].FileName, "wall.jpg");
  EXPECT_EQ(Textures[1].Width, 4);
}

// Every load goes through the one scratch picture: a slot keeps the texels
// of its own file, whatever is loaded into the other slots after it.
TEST_F(TexturesTest, EachSlotHasItsOwnTexels) {
  LoadTexture(1, WriteJpeg("wall.jpg", 4, 2), GL_RGB8);
  const std::vector<std::uint8_t> wall = Textures[1].RGBTexels;
  ASSERT_EQ(wall.size(), 4u * 2 * 3);
  LoadTexture(2, WriteBmp("pillar.bmp", 3, 5), GL_RGB8);
  LoadTexture(3, WriteJpeg("sphere.jpg", 4, 2), GL_RGB8);
  EXPECT_EQ(Textures[1].RGBTexels, wall) << "slot 1 changed with the loads after it";
  EXPECT_EQ(Textures[2].RGBTexels.size(), 3u * 5 * 3);
  EXPECT_EQ(Textures[3].RGBTexels, wall) << "the same image gives the same texels";
}

TEST_F(TexturesTest, DirectoryPassesTheLookupAndFailsToRead) {
  std::filesystem::create_directory(In("wall.jpg"));
  EXPECT_THROW(LoadTexture(1, In("wall.jpg"), GL_RGB8), EFOpenError);
}

TEST_F(TexturesTest, UnreadableFilesRaiseTheReadersErrors) {
  WriteBytes(In("empty.jpg"), {});
  WriteBytes(In("garbage.jpg"), {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
  WriteBytes(In("garbage.bmp"), {'n', 'o', 't', ' ', 'b', 'm', 'p'});
  EXPECT_THROW(LoadTexture(1, In("empty.jpg"), GL_RGB8), EJPEG);
  EXPECT_THROW(LoadTexture(1, In("garbage.jpg"), GL_RGB8), EJPEG);
  EXPECT_THROW(LoadTexture(1, In("garbage.bmp"), GL_RGB8), EInvalidGraphic);
}

TEST_F(TexturesTest, ImageBeyondSixteenBitsLeavesSlotEmptyWithWarning) {
  // With no context the limit is the 16 bits of the record's sizes.
  LoadTexture(1, WriteBmp("small.bmp", 3, 2), GL_RGB8);
  testing::internal::CaptureStderr();
  LoadTexture(2, WriteBmp("wide.bmp", 65536, 1), GL_RGB8);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Textures[2].Width, 0);
  EXPECT_EQ(Textures[2].Height, 0);
  EXPECT_TRUE(Textures[2].RGBTexels.empty());
  EXPECT_EQ(ScratchPicture.Bitmap.Width, 0);
  EXPECT_NE(warning.find("wide.bmp is 65536 x 1"), std::string::npos) << warning;
  EXPECT_EQ(Textures[1].Width, 3);  // the slot before keeps its image
}

// Each load checks its own header against what the slots loaded before it
// hold, whatever the check of all three pictures at the start found: a load
// whose peak would pass the budget is refused before its memory is taken.
// An 8192 x 8192 picture peaks at 640 MiB in an RGB slot (its pixels, the
// slot's texels and GL's copy); a 16 x 16 one at 2,560 bytes.
TEST_F(TexturesTest, EachLoadChecksItsOwnPeakAgainstWhatIsHeld) {
  const std::vector<std::uint8_t> small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Pattern(16, 16));
  WriteBytes(In("claim.jpg"), ClaimingSize(small, 8192, 8192));
  WriteBytes(In("small.jpg"), small);
  TextureMemoryHeld = TextureMemoryBudget - (std::uint64_t(512) << 20);
  EXPECT_EXIT(LoadTexture(1, In("claim.jpg"), GL_RGB8), testing::ExitedWithCode(1),
              "claim.jpg is 8192 x 8192 pixels: loading it would bring the memory of the textures to 2176 "
              "MiB, more than the 2048 MiB they may take");
  TextureMemoryHeld = TextureMemoryBudget - 2000;
  EXPECT_EXIT(LoadTexture(1, In("small.jpg"), GL_RGB8), testing::ExitedWithCode(1),
              "small.jpg is 16 x 16 pixels: loading it would bring");
  TextureMemoryHeld = TextureMemoryBudget - small.size() + 1;
  EXPECT_EXIT(LoadTexture(1, In("small.jpg"), GL_RGB8), testing::ExitedWithCode(1),
              "small.jpg is a file of 1 MiB: loading it would bring");
  TextureMemoryHeld = TextureMemoryBudget - 4000;
  LoadTexture(1, In("small.jpg"), GL_RGB8);
  EXPECT_EQ(Textures[1].Width, 16);
  EXPECT_EQ(TextureMemoryHeld, TextureMemoryBudget - 4000 + 16 * 16 * 7);
}

// Memory that runs out all the same, here under an address space that
// leaves 64 MiB for the decode of 8192 x 8192 pixels (192 MiB), is named
// as such, with the file. (A sanitizer's allocator reports the failure
// itself, and needs far more address space; Windows has no such limit.)
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(TexturesTest, MemoryThatRunsOutNamesTheFile) {
  const std::vector<std::uint8_t> small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Pattern(16, 16));
  WriteBytes(In("claim.jpg"), ClaimingSize(small, 8192, 8192));
  const auto loadWithLittleMemory = [&] {
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t bytes = rlim_t(pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + (std::uint64_t(64) << 20));
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
    LoadTexture(21, In("claim.jpg"), GL_RGB8);
  };
  EXPECT_EXIT(loadWithLittleMemory(), testing::ExitedWithCode(1),
              "Picture .*claim.jpg could not be loaded: the memory ran out");
}
#endif

// The file is read into the program's own memory; one that grew or was cut
// short between its opening and the end of the read is refused as changed.
TEST_F(TexturesTest, AFileThatChangesWhileItIsReadIsRefused) {
  const std::vector<std::uint8_t> bytes(100000, 7);
  for (const std::uintmax_t size : {std::uintmax_t(50000), std::uintmax_t(100000), std::uintmax_t(150000)}) {
    SCOPED_TRACE(size);
    WriteBytes(In("file.jpg"), bytes);
    Platform::TFileBytes file(In("file.jpg"));
    ASSERT_EQ(file.Error(), "");
    EXPECT_EQ(file.Size(), bytes.size());
    if (size != bytes.size()) std::filesystem::resize_file(In("file.jpg"), size);
    const bool read = file.Read();
    if (size == bytes.size()) {
      EXPECT_TRUE(read) << file.Error();
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.Bytes().begin(), file.Bytes().end()));
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(file.Error(), "the file changed while it was read");
      EXPECT_TRUE(file.Bytes().empty());
    }
  }
}

TEST(MaxTextureSide, SixteenBitsWithoutContext) { EXPECT_EQ(MaxTextureSide(), 65535); }

}  // namespace
