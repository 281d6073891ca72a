// The texture table in a real GL context: Mesa's software GL through GLX on
// a private Xvfb that the test starts itself.
#include <GL/gl.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "Tavrix_f/Textures.h"
#include "tests/textures/GLContext.h"
#include "tests/harness/Harness.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/BmpWriter.h"

using namespace Tavrix_f;
using namespace ImageFixtures;

namespace {

// Drives the texture loader against real GL and compares what GL holds with the program's own
// tables. One context is made for the whole suite, while the tables are reset before and after
// each test, so a test must call LoadTextures or InitTextures before it uses a slot. Parameter and
// Level query whatever texture is bound, so the slot has to be bound first.
class TextureGLTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { gl = new TestGL::TContext(); }
  static void TearDownTestSuite() { delete gl; }
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test queries GL without a
    // context.
    ASSERT_TRUE(gl->Current()) << "no GL context on the private Xvfb";
    ResetTextureTables();
  }
  void TearDown() override { ResetTextureTables(); }

  static GLint Parameter(GLenum name) {
    // GL writes nothing when it rejects a query, so -1 stays and cannot pass for a real size of 0.
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
  static GLint Level(int level, GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
  }
  // The image GL holds for the slot, read back tightly packed.
  static std::vector<std::uint8_t> ReadBack(int slot, GLenum format, std::size_t bytesPerTexel) {
    // The binding must come before the Level calls that size the buffer, and it is still in place
    // when ReadBack returns.
    glBindTexture(GL_TEXTURE_2D, TextureNames[slot]);
    std::vector<std::uint8_t> texels(std::size_t(Level(0, GL_TEXTURE_WIDTH)) * Level(0, GL_TEXTURE_HEIGHT) *
                                     bytesPerTexel);
    // GL's default of 4 pads rows: a 5 x 3 RGB image has 15-byte rows, and glGetTexImage would
    // write 47 bytes into the 45 allocated.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  static TestGL::TContext* gl;
  // A path in the test's own directory.
  std::string In(const std::string& name) const { return (dir.Path() / name).string(); }

  Harness::TempDir dir;
};
TestGL::TContext* TextureGLTest::gl = nullptr;

TEST_F(TextureGLTest, LoadTexturesFillsSlotsOneToTwentyOneFromBesideTheExecutable) {
  // The build puts the demo's images beside this test as beside quelvarn.
  LoadTextures();

  std::vector<std::uint16_t> seen;
  for (int k = 1; k <= TextureSlotCount; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    ASSERT_NE(TextureNames[k], 0);
    // True only once a name has been bound, so the slots past the last image must have been set up
    // too.
    ASSERT_TRUE(glIsTexture(TextureNames[k]));
    seen.push_back(TextureNames[k]);
    glBindTexture(GL_TEXTURE_2D, TextureNames[k]);
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Later slots have a name and parameters but no image, for which GL reports a size of 0.
    const bool loaded = k <= 21;
    EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), loaded ? 256 : 0);
    EXPECT_EQ(Level(0, GL_TEXTURE_HEIGHT), loaded ? 256 : 0);
    if (loaded) {
      EXPECT_EQ(Level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
    }
    EXPECT_EQ(Level(1, GL_TEXTURE_WIDTH), 0) << "no mipmaps";
    EXPECT_EQ(Textures[k].Format, GLenum(GL_RGB));
    EXPECT_EQ(Textures[k].Width, loaded ? 256 : 0);
    EXPECT_EQ(Textures[k].RGBTexels.size(), loaded ? 256u * 256 * 3 : 0u);
    EXPECT_TRUE(Textures[k].RGBATexels.empty());
    EXPECT_EQ(Textures[k].FileName, k <= 12 ? "wall.jpg" : k <= 20 ? "pillar.jpg" : k == 21 ? "sphere.jpg" : "");
  }
  // adjacent_find sees only neighbouring equals, hence the sort.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "names repeat";

  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // The 256-texel rows are 768 bytes, a multiple of 4, so a wrong alignment would not show in the
  // pixels here.
  EXPECT_EQ(alignment, 1);
  EXPECT_EQ(ScratchPicture.Bitmap.Width, 256);  // the last image read, the sphere's
  EXPECT_EQ(ReadBack(1, GL_RGB, 3), Textures[1].RGBTexels);
  EXPECT_EQ(ReadBack(21, GL_RGB, 3), Textures[21].RGBTexels);
}

TEST_F(TextureGLTest, OddSizesUploadAsTheyAreRowByRow) {
  InitTextures();
  // Rows of 15, 9 and 21 bytes, none a multiple of 4, so padded reading would shift the texels.
  // Each pass also replaces the previous image in the same slot.
  for (const auto& [width, height] : {std::pair{5, 3}, std::pair{3, 7}, std::pair{7, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::string path = In("odd.bmp");
    WriteBytes(path, BmpWriter::Encode(width, height, Pattern(width, height)));
    LoadTexture(2, path, GL_RGB8);
    glBindTexture(GL_TEXTURE_2D, TextureNames[2]);
    EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), width);
    EXPECT_EQ(Level(0, GL_TEXTURE_HEIGHT), height);
    EXPECT_EQ(ReadBack(2, GL_RGB, 3), Pattern(width, height));
  }
}

TEST_F(TextureGLTest, RgbaSlotUploadsItsAlpha) {
  InitTextures();
  const std::string path = In("alpha.bmp");
  // One black pixel and one a single step from black: the first must get alpha 0, the second 255.
  WriteBytes(path, BmpWriter::Encode(2, 1, {0, 0, 0, 0, 0, 1}));
  LoadTexture(3, path, GL_RGBA8);
  glBindTexture(GL_TEXTURE_2D, TextureNames[3]);
  EXPECT_EQ(Level(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
  EXPECT_EQ(ReadBack(3, GL_RGBA, 4), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 255}));
}

TEST_F(TextureGLTest, ImageAboveTheGLLimitLeavesItsSlotWithoutImage) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  EXPECT_EQ(MaxTextureSide(), std::min(max, 65535));
  InitTextures();
  const std::string path = In("wide.bmp");
  // One texel too wide but one row high, so the file stays small: with a limit of 16384 it holds
  // 16385 texels.
  WriteBytes(path, BmpWriter::Encode(max + 1, 1, Pattern(max + 1, 1)));
  testing::internal::CaptureStderr();
  LoadTexture(4, path, GL_RGB8);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("wide.bmp is " + std::to_string(max + 1) + " x 1"), std::string::npos) << warning;
  glBindTexture(GL_TEXTURE_2D, TextureNames[4]);
  // The slot keeps its name, but neither GL nor the table may hold an image for it.
  EXPECT_EQ(Level(0, GL_TEXTURE_WIDTH), 0);
  EXPECT_EQ(Textures[4].Width, 0);
  EXPECT_TRUE(Textures[4].RGBTexels.empty());
}

}  // namespace
