// The frame's GL state in a real GL context (Mesa's software GL through GLX
// on a private Xvfb that the test starts itself): the colour the ball is
// drawn in.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include "tests/SceneFixture.h"
#include "tests/textures/GLContext.h"

namespace {

using namespace Tavrix_f;

class SceneGLTest : public SceneFixture {
 protected:
  static void SetUpTestSuite() { gl = new TestGL::TContext(); }
  static void TearDownTestSuite() { delete gl; }
  void SetUp() override {
    SceneFixture::SetUp();
    ASSERT_TRUE(gl->Current()) << "no GL context on the private Xvfb";
  }

  static TestGL::TContext* gl;
};
TestGL::TContext* SceneGLTest::gl = nullptr;

// In lines mode nothing is drawn after the segments, so GL's current colour
// after a frame is the ball's: red when a segment touched a triangle in that
// frame's pass, which tests the ball where the frame before left it, and
// yellow otherwise. A frame without contact right after one with it (148
// after 147, the first bounce) is yellow: the hit flags never carry over.
TEST_F(SceneGLTest, HitFlagsLastOnePassSoTheColourNeverCarriesOver) {
  SetLinesMode();
  int red = 0, yellowAfterRed = 0;
  bool wasRed = false;
  for (int frame = 1; frame <= 400; ++frame) {
    const bool touching = !Crossings().empty();
    ComposeFrame();
    GLfloat colour[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    ASSERT_EQ(colour[0], 1.0f) << "frame " << frame;
    ASSERT_EQ(colour[1], touching ? 0.0f : 1.0f) << "frame " << frame << (touching ? ": touching" : ": free");
    ASSERT_EQ(colour[2], 0.0f) << "frame " << frame;
    red += touching;
    yellowAfterRed += wasRed && !touching;
    wasRed = touching;
  }
  EXPECT_GT(red, 0) << "no frame of the run touched anything";
  EXPECT_GT(yellowAfterRed, 0) << "no free frame followed a contact";
}

}  // namespace
