// The GL context's bracket in a real window on a private Xvfb: what the
// platform counts as current, the release that keeps the binding for the
// next make-current, and the check of checked builds that ends the program
// when GL is called outside the bracket (this test links the check in every
// build). The check's messages are matched by death tests.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/Platform.h"
#include "tests/harness/Harness.h"

namespace {

using Platform::Application;

class CheckForm : public Platform::TForm {
 public:
  CheckForm() {
    Width = 64;
    Height = 48;
    Caption = "GL context check test";
  }
};

// One server, window and context for the whole process; the server is made
// before the application, so it is stopped only after the platform's own
// clean-up at exit.
Harness::Xvfb& Server() {
  static Harness::Xvfb server(320, 240);
  return server;
}
CheckForm* Form = nullptr;
Platform::TGLContext Context = nullptr;

class GLContextCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DISPLAY", Server().Display().c_str(), 1);
    Application.Initialize();
    Application.CreateForm(Form);
    const Platform::TPixelFormatRequest request;
    Platform::SetPixelFormat(Form->DC(), Platform::ChoosePixelFormat(Form->DC(), request), request);
    Context = Platform::CreateContext(Form->DC());
  }
  void TearDown() override { Platform::MakeCurrent(nullptr, nullptr); }
};

TEST_F(GLContextCheckTest, CallsInsideTheBracketReachGL) {
  ASSERT_EQ(Platform::CurrentContext(), nullptr);
  ASSERT_TRUE(Platform::MakeCurrent(Form->DC(), Context));
  EXPECT_EQ(Platform::CurrentContext(), Context);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 4.0 / 3.0, 0.1, 100);  // GLU's own GL calls pass the check too
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  glMatrixMode(GL_MODELVIEW);
}

// The release forgets the context at once; making the same one current
// again finds GL's state as it was, the binding having stayed.
TEST_F(GLContextCheckTest, ReleaseAndMakeCurrentAgainKeepTheState) {
  ASSERT_TRUE(Platform::MakeCurrent(Form->DC(), Context));
  glEnable(GL_LIGHTING);
  EXPECT_TRUE(Platform::MakeCurrent(nullptr, nullptr));
  EXPECT_EQ(Platform::CurrentContext(), nullptr);
  EXPECT_TRUE(Platform::MakeCurrent(nullptr, nullptr));  // a second release changes nothing
  ASSERT_TRUE(Platform::MakeCurrent(Form->DC(), Context));
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
  glDisable(GL_LIGHTING);
}

// Each case ends the program with the entry point's name: after a release
// (where GL itself would still draw, since the binding stays), from GLU, and
// on a thread that never made the context current while another has it.
TEST_F(GLContextCheckTest, CallsOutsideTheBracketEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ASSERT_TRUE(Platform::MakeCurrent(Form->DC(), Context));
  Platform::MakeCurrent(nullptr, nullptr);
  EXPECT_DEATH(glClear(GL_COLOR_BUFFER_BIT), "glClear called with no GL context current");
  EXPECT_DEATH(gluPerspective(45, 1, 0.1, 100), "gluPerspective called with no GL context");

  ASSERT_TRUE(Platform::MakeCurrent(Form->DC(), Context));
  EXPECT_DEATH(
      {
        std::thread other([] { glEnable(GL_TEXTURE_2D); });
        other.join();
      },
      "glEnable called with no GL context current on this thread");
}

}  // namespace
