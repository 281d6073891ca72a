// The real quelvarn in a real window on a private Xvfb: its window, what it
// draws, its keys, resizing, and every way it ends; and the scenarios both
// programs share (Scenarios.h), run against this one.
//
// Each test copies the executable into a directory of its own beside
// one-colour images, so that every lit surface has a colour the test can
// predict (RoomView). The program runs free at its own frame rate and the
// ball keeps moving, so tests poll the window until it shows what they wait
// for, and compare regions the ball does not reach or pixels that are not
// the ball's.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "Tavrix_f/Picture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/Stillness.h"
#include "tests/window/RoomCompare.h"
#include "tests/window/RoomView.h"
#include "tests/window/Scenarios.h"
#include "tools/make-images/JpegWriter.h"

namespace {

using Harness::Image;
using Harness::Rect;
using Harness::ChangedOutsideSegments;
using Harness::IsSegmentColour;
using Harness::Rgb;

constexpr int kClientWidth = 474, kClientHeight = 380;
constexpr double kStartSeconds = 60;  // a loaded machine starts Mesa slowly
constexpr double kWaitSeconds = 60;
constexpr double kExitSeconds = 30;

using Scenarios::Server;

using namespace RoomCompare;
using Scenarios::WindowScenario;

class WindowTest : public ::testing::Test {
 protected:
  // Starts the copy of quelvarn and waits until its window is shown and has
  // the keyboard focus.
  void Start() {
    colours_.Wall = WriteImage(dir_.Path() / "wall.jpg", kWallColour);
    colours_.Pillar = WriteImage(dir_.Path() / "pillar.jpg", kPillarColour);
    WriteImage(dir_.Path() / "sphere.jpg", kSphereColour);
    const auto copy = Harness::CopyProgramTo(dir_.Path());
    Harness::ProgramOptions options;
    options.Path = copy;
    options.Display = Server().Display();
    options.WorkDir = dir_.Path();
    program_ = std::make_unique<Harness::Program>(options);
    x_ = std::make_unique<Harness::XClient>(Server().Display());
    window_ = x_->FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window_, 0u) << "no window named Quelvarn was shown; stderr: " << program_->Stderr();
    ASSERT_TRUE(x_->Focus(window_));
  }

  void TearDown() override {
    if (program_ && program_->Running()) {
      program_->Kill();
      ADD_FAILURE() << "the program was still running at the end of the test";
    }
  }

  Rect Client() { return x_->Geometry(window_); }
  Image Grab() { return x_->Grab(window_); }

  RoomView::View StartView(int width = kClientWidth, int height = kClientHeight) const {
    return RoomView::View(width, height, RoomView::Pose{}, colours_);
  }

  // Polls grabs until one satisfies test; that grab, or an empty image.
  Image GrabUntil(const std::function<bool(const Image&)>& test, double seconds = kWaitSeconds) {
    Image found;
    Harness::WaitUntil(
        [&] {
          Image image = Grab();
          if (image.Empty() || !test(image)) return false;
          found = std::move(image);
          return true;
        },
        seconds);
    return found;
  }

  // Waits until a grab shows the room as the view predicts it, apart from
  // the ball, which may cover a tenth of it; the last comparison.
  Comparison WaitForView(const RoomView::View& view, int width, int height) {
    const Reference reference(view, width, height);
    Comparison last;
    GrabUntil([&](const Image& image) {
      last = Compare(image, reference);
      return last.Other() == 0 && last.MostlyMatching();
    });
    return last;
  }

  void PressEscapeAndExpectExitCode0() {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
    EXPECT_EQ(program_->Wait(kExitSeconds), 0) << "stderr: " << program_->Stderr();
  }

  Harness::TempDir dir_;
  RoomView::Colours colours_;
  std::unique_ptr<Harness::Program> program_;
  std::unique_ptr<Harness::XClient> x_;
  Harness::WindowId window_ = 0;
};

TEST_F(WindowTest, WindowHasItsCaptionPositionAndSizeAndShowsTheRoom) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Rect client = Client();
  EXPECT_EQ(client.X, 205);
  EXPECT_EQ(client.Y, 8);
  EXPECT_EQ(client.Width, kClientWidth);
  EXPECT_EQ(client.Height, kClientHeight);

  // The first frame replaces the window's background: the picture is no
  // longer of one colour.
  const Image first = GrabUntil([](const Image& image) { return !Uniform(image, image.Pixel(0, 0), 0); });
  ASSERT_FALSE(first.Empty()) << "the window stayed one colour";

  // And it is the start view: the camera at (6, 0, 12) looking along +z at
  // the wall z = 36, with the ceiling above, the floor below and the slanted
  // wall on the right, lit as GL lights it.
  const Comparison c = WaitForView(StartView(), kClientWidth, kClientHeight);
  EXPECT_EQ(c.Other(), 0) << c.FirstMismatch;
  EXPECT_TRUE(c.MostlyMatching()) << "the ball covers too much of the view";
  PressEscapeAndExpectExitCode0();
}

TEST_F(WindowTest, LightIsBlendedFromTheVerticesOfTheTriangleInTheMiddle) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const RoomView::View view = StartView();
  const int cx = kClientWidth / 2, cy = kClientHeight / 2;
  const RoomView::Sample s = view.At(cx, cy);
  // The middle of the start view lies on triangle 6 of the wall z = 36,
  // whose vertices are far off to the sides: less light than at a vertex
  // straight ahead.
  ASSERT_EQ(s.Triangle, 6);
  double blended = 0;
  for (int k = 0; k < 3; ++k) blended += s.Weights[k] * view.VertexIntensity(6, k);
  EXPECT_NEAR(blended, s.Intensity, 1e-12);
  const Rgb expected = Scaled(colours_.Wall, blended);
  ASSERT_GT(Difference(expected, Scaled(colours_.Wall, 0.98)), 2) << "the check would not tell the two apart";

  Rgb got;
  const bool lit = Harness::WaitUntil(
      [&] {
        const Image middle = x_->Grab(window_, {cx, cy, 1, 1});
        if (middle.Empty()) return false;
        got = middle.Pixel(0, 0);
        return Difference(got, expected) <= 2;
      },
      kWaitSeconds);
  EXPECT_TRUE(lit) << "middle pixel " << Describe(got) << ", expected " << Describe(expected) << " = "
                   << blended << " x " << Describe(colours_.Wall) << " (vertex light "
                   << view.VertexIntensity(6, 0) << ", " << view.VertexIntensity(6, 1) << ", "
                   << view.VertexIntensity(6, 2) << ")";
  PressEscapeAndExpectExitCode0();
}

// A wall seen from its back gets only the ambient 0.18, and from inside the
// room no back face can be seen. Walking back and stepping right together
// push into the acute corner of the wall z = 0 and the slanted wall, where
// the slanted wall's push has a component towards z = 0 that, added to the
// step, beats that wall's single push: the viewer used to slip behind the
// plane z = 0 within about 120 frames and out of the room some 60 frames
// later. The guarded step and push now refuse every move through a
// triangle, so for 3 s of both keys the middle of the view never shows a
// wall's back.
TEST_F(WindowTest, WalkingIntoTheSharpCornerNeverTakesTheViewerBehindAWall) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // A wall seen from behind would show only the ambient share of its colour.
  const Rgb back = Scaled(colours_.Wall, 0.18);
  const int cx = kClientWidth / 2, cy = kClientHeight / 2;
  const Rect middle{cx - 20, cy - 20, 40, 40};

  // Backwards and sideways into the corner of the wall z = 0 and the slanted
  // wall, where the viewer used to slip out of the room within a second.
  // Space first, so that Right never turns the camera.
  x_->Key(XK_space, true);
  x_->Key(XK_Down, true);
  x_->Key(XK_Right, true);
  const bool behind = Harness::WaitUntil([&] { return Uniform(x_->Grab(window_, middle), back, 2); },
                                         3.0, 0.001);
  x_->Key(XK_Right, false);
  x_->Key(XK_Down, false);
  x_->Key(XK_space, false);
  EXPECT_FALSE(behind) << "the middle of the view showed a wall from behind, " << Describe(back);
  PressEscapeAndExpectExitCode0();
}

TEST_F(WindowTest, EscapeEndsTheProgramWithExitCode0AndKeepsTheScreenMode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Rect screen = x_->ScreenSize();
  PressEscapeAndExpectExitCode0();
  const Rect after = x_->ScreenSize();
  EXPECT_EQ(after.Width, screen.Width);
  EXPECT_EQ(after.Height, screen.Height);
}

// X11 has no window of height 0 (XResizeWindow refuses it with BadValue), so
// the nearest the window system allows is a height of 1: the program goes
// on drawing into the one row, and the next resize draws the room again.
TEST_F(WindowTest, FlattenedWindowKeepsDrawingAndTheNextResizeDrawsTheRoom) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(WaitForView(StartView(), kClientWidth, kClientHeight).Other(), 0);

  x_->Resize(window_, kClientWidth, 0);  // refused by the server
  x_->Resize(window_, kClientWidth, 1);
  ASSERT_TRUE(Harness::WaitUntil([&] { return Client().Height == 1; }, kWaitSeconds));
  const Comparison row = WaitForView(StartView(kClientWidth, 1), kClientWidth, 1);
  EXPECT_EQ(row.Other(), 0) << row.FirstMismatch;
  EXPECT_TRUE(program_->Running());

  x_->Resize(window_, kClientWidth, kClientHeight);
  ASSERT_TRUE(Harness::WaitUntil([&] { return Client().Height == kClientHeight; }, kWaitSeconds));
  const Comparison c = WaitForView(StartView(), kClientWidth, kClientHeight);
  EXPECT_EQ(c.Other(), 0) << c.FirstMismatch;
  PressEscapeAndExpectExitCode0();
}

// Held keys move the camera in every frame until they are released. The
// ball is drawn as its segments, whose pixels are left out of every
// comparison, so only the camera changes the rest of the picture.
TEST_F(WindowTest, HeldRightTurnsTheViewUntilItIsReleased) {
  ASSERT_NO_FATAL_FAILURE(Start());
  x_->Tap(XK_l);
  // The start view with no sphere in it: L has been taken, and from here on
  // only the camera can change what is not a segment.
  const Reference startView(StartView(), kClientWidth, kClientHeight);
  const Image start = GrabUntil([&](const Image& image) {
    const Comparison c = Compare(image, startView);
    return c.Other() == 0 && c.Sphere == 0 && c.MostlyMatching();
  });
  ASSERT_FALSE(start.Empty()) << "the start view never showed without the sphere";

  x_->Key(XK_Right, true);
  const Image turning = GrabUntil([&](const Image& now) {
    return ChangedOutsideSegments(now, start) > 1000;
  });
  x_->Key(XK_Right, false);
  ASSERT_FALSE(turning.Empty()) << "holding Right did not change the picture";

  // After the release the picture settles: two grabs a tenth of a second
  // apart show the same room, and later ones still do.
  Image settled;
  const bool still = Harness::WaitUntilStill([&] { return Grab(); }, settled, kWaitSeconds);
  ASSERT_TRUE(still) << "the view kept changing after Right was released";
  const Image later = GrabUntil([&](const Image&) { return true; });
  EXPECT_EQ(ChangedOutsideSegments(later, settled), 0);
  EXPECT_GT(ChangedOutsideSegments(settled, start), 1000) << "the turn did not stay";
  PressEscapeAndExpectExitCode0();
}

// Without a reachable display the program says so on stderr and ends with
// exit code 1 before any window, and does not crash.
TEST_F(WindowTest, NoDisplayEndsWithExitCode1AndAMessage) {
  // A display number nothing answers on.
  std::string missing;
  for (int n = 4242; n < 4342 && missing.empty(); ++n) {
    const std::string candidate = std::string(":").append(std::to_string(n));  // not ":" + (GCC 12 -Wrestrict)
    try {
      Harness::XClient probe(candidate);
    } catch (const std::runtime_error&) {
      missing = candidate;
    }
  }
  ASSERT_FALSE(missing.empty());
  const auto copy = Harness::CopyProgramTo(dir_.Path(), Harness::DemoImages());

  for (const std::string& display : {missing, std::string()}) {
    SCOPED_TRACE(display.empty() ? "DISPLAY unset" : "DISPLAY=" + display);
    Harness::ProgramOptions options;
    options.Path = copy;
    options.Display = display;
    const Harness::RunResult r = Harness::Run(options, kExitSeconds);
    EXPECT_EQ(r.ExitCode, 1) << r.Stderr;
    EXPECT_FALSE(r.Stderr.empty());
    std::string lower = r.Stderr;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_NE(lower.find("display"), std::string::npos) << r.Stderr;
    // It names the display it tried.
    EXPECT_NE(r.Stderr.find(display.empty() ? "DISPLAY is not set" : "at DISPLAY=" + display + " ("),
              std::string::npos)
        << r.Stderr;
  }
}

const Scenarios::Launcher kLinux{
    "Linux",
    [] { return std::string(); },
    [](const std::filesystem::path& dir, const std::vector<std::string>& args) {
      Harness::ProgramOptions options;
      options.Path = Harness::CopyProgramTo(dir);
      options.Args = args;
      return options;
    },
    [](const std::filesystem::path& path) { return path.string(); },
    kStartSeconds};
INSTANTIATE_TEST_SUITE_P(Linux, WindowScenario, ::testing::Values(&kLinux), Scenarios::LauncherName);

}  // namespace
