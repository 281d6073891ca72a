// The picture of a fixed frame, as scripts/run takes it without a display:
// the demo replays a key file, ends by itself after N frames, and the
// screenshot tool's last picture of its window is frame N itself, the same
// on every run, whatever the machine's speed. And the tool's own usage.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/harness/Harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWindowTimeout = 60, kRunTimeout = 120;

class LastFrame : public testing::Test {
 protected:
  void SetUp() override {
    program_ = Harness::CopyProgramTo(dir_.Path(), Harness::DemoImages());
    // A turn to the left, then the camera holds still and only the ball moves.
    std::ofstream(dir_.Path() / "turn.keys") << "1 down Left\n11 up Left\n";
  }

  // The last picture the window showed when the demo ended after `frames`.
  Harness::Image PictureAt(int frames) {
    Harness::Program run({program_, {"--replay", (dir_.Path() / "turn.keys").string(), "--frames",
                                     std::to_string(frames)},
                          server_.Display(), {}, dir_.Path()});
    const Harness::WindowId window = Harness::WaitForWindowWhileRunning(x_, run, "Quelvarn", kWindowTimeout);
    EXPECT_NE(window, 0u) << "no window; stderr:\n" << run.Stderr();
    if (window == 0) return {};
    Harness::Image picture = x_.LastPicture(window, kRunTimeout);
    EXPECT_EQ(run.Wait(kRunTimeout), 0) << run.Stderr();
    return picture;
  }

  static bool Same(const Harness::Image& a, const Harness::Image& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (!(a.Pixel(x, y) == b.Pixel(x, y))) return false;
    return true;
  }

  Harness::TempDir dir_;
  Harness::Xvfb server_;
  Harness::XClient x_{server_.Display()};
  fs::path program_;
};

TEST_F(LastFrame, IsTheSamePictureOnEveryRunAndNotTheNextFrames) {
  const Harness::Image first = PictureAt(400), again = PictureAt(400), later = PictureAt(401);
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(later.Empty());
  EXPECT_TRUE(Same(first, again)) << "two runs to frame 400 showed different pictures";
  // The ball moves in every frame, so one frame more is another picture.
  EXPECT_FALSE(Same(first, later)) << "frame 401 looks like frame 400";
}

// The tool's own usage: asked for, on stdout with exit code 0; after a
// wrong argument, on stderr with exit code 1.
Harness::ProgramOptions ScreenshotTool(std::vector<std::string> args) {
  Harness::ProgramOptions options;
  options.Path = QUELVARN_SCREENSHOT_PATH;
  options.Args = std::move(args);
  return options;
}

TEST(ScreenshotTool, HelpGoesToStdoutAndWrongUsageToStderr) {
  for (const char* asked : {"--help", "-h"}) {
    const Harness::RunResult help = Harness::Run(ScreenshotTool({asked}), kRunTimeout);
    EXPECT_EQ(help.ExitCode, 0) << asked << ": " << help.Stderr;
    EXPECT_EQ(help.Stdout.rfind("usage: quelvarn-screenshot", 0), 0u) << asked << ": " << help.Stdout;
    EXPECT_EQ(help.Stderr, "") << asked;
  }
  const Harness::RunResult wrong = Harness::Run(ScreenshotTool({"--bad"}), kRunTimeout);
  EXPECT_EQ(wrong.ExitCode, 1);
  EXPECT_EQ(wrong.Stdout, "");
  EXPECT_EQ(wrong.Stderr.rfind("usage: quelvarn-screenshot", 0), 0u) << wrong.Stderr;
}

}  // namespace
