#include "tests/window/Scenarios.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Scenarios {

using namespace RoomCompare;
using Harness::Image;
using Harness::Rect;

namespace {

constexpr double kWaitSeconds = 60;
constexpr double kExitSeconds = 30;

// The complete rows of a trace that may still be being written, header
// first; each row's fields split at the commas.
std::vector<std::vector<std::string>> TraceRows(const std::filesystem::path& trace) {
  const std::string text = Harness::ReadFile(trace);
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::vector<std::string> fields;
    std::istringstream row(text.substr(start, end - start));
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// The heading, the last field, of the last complete row; "" while there is
// none.
std::string LastHeading(const std::filesystem::path& trace) {
  const auto rows = TraceRows(trace);
  return rows.size() > 1 ? rows.back().back() : "";
}

std::uint64_t LastFrame(const std::filesystem::path& trace) {
  const auto rows = TraceRows(trace);
  return rows.size() > 1 ? std::strtoull(rows.back().front().c_str(), nullptr, 10) : 0;
}

// True when the last `frames` rows all have the heading of the last one.
bool HeadingStill(const std::filesystem::path& trace, std::size_t frames) {
  const auto rows = TraceRows(trace);
  if (rows.size() <= frames + 1) return false;
  for (std::size_t i = rows.size() - frames; i < rows.size(); ++i)
    if (rows[i].back() != rows.back().back()) return false;
  return true;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

void PrintTo(const Launcher* launcher, std::ostream* os) { *os << launcher->Name; }

std::string LauncherName(const ::testing::TestParamInfo<const Launcher*>& info) { return info.param->Name; }

Harness::Xvfb& Server() {
  static Harness::Xvfb server;
  return server;
}

void WindowScenario::SetUp() {
  if (const std::string missing = launcher_.Missing(); !missing.empty()) GTEST_SKIP() << missing;
}

void WindowScenario::TearDown() {
  if (program_ && program_->Running()) {
    program_->Kill();
    ADD_FAILURE() << "the program was still running at the end of the test";
  }
}

void WindowScenario::Start(const std::vector<std::string>& args) {
  colours_.Wall = WriteImage(Path("wall.jpg"), kWallColour);
  colours_.Pillar = WriteImage(Path("pillar.jpg"), kPillarColour);
  WriteImage(Path("sphere.jpg"), kSphereColour);
  Harness::ProgramOptions options = launcher_.Options(dir_.Path(), args);
  options.Display = Server().Display();
  options.WorkDir = dir_.Path();
  program_ = std::make_unique<Harness::Program>(options);
  x_ = std::make_unique<Harness::XClient>(Server().Display());
  window_ = Harness::WaitForWindowWhileRunning(*x_, *program_, "Quelvarn", launcher_.StartSeconds);
  ASSERT_NE(window_, 0u) << "no window named Quelvarn was shown; stderr: " << program_->Stderr();
  ASSERT_TRUE(x_->Focus(window_));
}

Comparison WindowScenario::WaitForPose(const RoomView::Pose& pose) {
  std::unique_ptr<Reference> reference;
  Comparison last;
  Harness::WaitUntil(
      [&] {
        const Image image = x_->Grab(window_);
        if (image.Empty()) return false;
        if (!reference || reference->Width != image.Width() || reference->Height != image.Height())
          reference = std::make_unique<Reference>(RoomView::View(image.Width(), image.Height(), pose, colours_),
                                                  image.Width(), image.Height());
        last = Compare(image, *reference);
        return last.Other() == 0 && last.MostlyMatching();
      },
      kWaitSeconds);
  return last;
}

void WindowScenario::PressEscapeAndExpectExitCode0() {
  ASSERT_TRUE(x_->Focus(window_));
  x_->Tap(XK_Escape);
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << "stderr: " << program_->Stderr();
}

TEST_P(WindowScenario, LDrawsTheBallAsSegmentsAndSBringsTheSphereBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(WaitForPose().Other(), 0);
  const Rect client = Client();
  const Reference view(RoomView::View(client.Width, client.Height, {}, colours_), client.Width, client.Height);
  x_->Tap(XK_l);
  // Wait until the ball flies through the view: its segments, in red or
  // yellow, and nothing of the sphere.
  Comparison lines;
  const bool segments = Harness::WaitUntil(
      [&] { return (lines = Compare(x_->Grab(window_), view)).SegmentsAlone(); }, kWaitSeconds);
  ASSERT_TRUE(segments) << "no grab showed the segments alone: " << lines.Counts();
  x_->Tap(XK_s);
  Comparison sphere;
  const bool ball = Harness::WaitUntil(
      [&] { return (sphere = Compare(x_->Grab(window_), view)).SphereAlone(); }, kWaitSeconds);
  ASSERT_TRUE(ball) << "no grab showed the sphere alone: " << sphere.Counts();
  PressEscapeAndExpectExitCode0();
}

TEST_P(WindowScenario, ClosingTheWindowEndsTheProgramWithExitCode0) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(WaitForPose().Other(), 0);
  x_->Close(window_);
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << "stderr: " << program_->Stderr();
}

TEST_P(WindowScenario, ResizeSetsTheProjectionForTheNewSize) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(WaitForPose().Other(), 0);
  struct Size {
    int Width, Height;
  };
  // Wider, taller, and tiny: each fills the whole client area with the room
  // seen through the new aspect.
  std::vector<Size> sizes = {{640, 300}, {300, 420}};
  if (launcher_.TinyWindows) sizes.push_back({37, 23});
  for (const Size size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    x_->Resize(window_, size.Width, size.Height);
    ASSERT_TRUE(Harness::WaitUntil(
        [&] { return Client().Width == size.Width && Client().Height == size.Height; }, kWaitSeconds))
        << Client().Width << " x " << Client().Height;
    const Comparison c = WaitForPose();
    EXPECT_EQ(c.Other(), 0) << c.FirstMismatch;
  }
  PressEscapeAndExpectExitCode0();
}

// Enter asks for 640 x 480, which Xvfb's one mode refuses, and maximises
// the window, which with no window manager may leave its size alone. The
// program says once that the mode stays, however often Enter comes, goes on
// drawing and takes the keys after it: Page Up, held, takes the camera to
// y = 4, where the ceiling's push takes it back to 3.8 after every frame;
// released, it stays at 3.8. Escape still ends it with exit code 0 and the
// screen in its own mode.
TEST_P(WindowScenario, EnterWhereTheModeCannotChangeSaysSoOnceAndKeepsDrawing) {
  const std::filesystem::path live = Path("live.csv");
  ASSERT_NO_FATAL_FAILURE(Start({"--trace", launcher_.ProgramPath(live)}));
  const Rect screen = x_->ScreenSize();
  ASSERT_EQ(WaitForPose().Other(), 0);
  const Rect before = Client();
  x_->Tap(XK_Return);
  x_->Tap(XK_Return);  // a repeat asks again
  const std::uint64_t entered = LastFrame(live);
  EXPECT_TRUE(Harness::WaitUntil([&] { return LastFrame(live) > entered + 1000; }, kWaitSeconds))
      << "the frames stopped after Enter, at frame " << LastFrame(live);

  auto cameraY = [&] {
    const auto rows = TraceRows(live);
    return rows.size() > 1 ? std::strtod(rows.back()[12].c_str(), nullptr) : 0.0;
  };
  RoomView::Pose risen;
  risen.Position.y = 4;
  x_->Key(XK_Prior, true);
  const bool rose = Harness::WaitUntil([&] { return std::abs(cameraY() - 3.8) < 1e-5; }, kWaitSeconds);
  Comparison held;
  if (launcher_.FramesFillTheWindowAfterEnter) held = WaitForPose(risen);
  x_->Key(XK_Prior, false);
  EXPECT_TRUE(rose) << "Page Up after Enter left the camera at y = " << cameraY();
  if (launcher_.FramesFillTheWindowAfterEnter) {
    EXPECT_EQ(held.Other(), 0) << held.FirstMismatch;
    risen.Position.y = 3.8;
    const Comparison rested = WaitForPose(risen);
    EXPECT_EQ(rested.Other(), 0) << rested.FirstMismatch;
  }

  // A maximised window has at most the screen's size (no frame here); one
  // left alone keeps its own.
  const Rect client = Client();
  EXPECT_TRUE((client.Width == before.Width && client.Height == before.Height) ||
              (client.Width <= screen.Width && client.Height <= screen.Height && client.Width > before.Width))
      << client.Width << " x " << client.Height;

  const std::string said = program_->Stderr();
  EXPECT_EQ(CountOf(said, "quelvarn: the display cannot switch to 640 x 480 ("), 1) << said;
  PressEscapeAndExpectExitCode0();
  const Rect after = x_->ScreenSize();
  EXPECT_EQ(after.Width, screen.Width);
  EXPECT_EQ(after.Height, screen.Height);
}

// Right, held, turns the view. The keyboard then goes to another window,
// where Right is let go: the window never sees that key-up, yet the
// heading stops as the focus leaves, and stays when the focus comes back.
// The recording holds the release as an up event, so it replays exactly.
TEST_P(WindowScenario, LosingTheKeyboardReleasesTheHeldKeysAndTheRecordingSaysSo) {
  const std::filesystem::path live = Path("live.csv"), keys = Path("rec.keys");
  ASSERT_NO_FATAL_FAILURE(
      Start({"--trace", launcher_.ProgramPath(live), "--record", launcher_.ProgramPath(keys)}));
  ASSERT_TRUE(Harness::WaitUntil([&] { return LastFrame(live) >= 10; }, kWaitSeconds))
      << "no rows; stderr: " << program_->Stderr();
  x_->Key(XK_Right, true);
  ASSERT_TRUE(Harness::WaitUntil([&] { return LastHeading(live) != "180"; }, kWaitSeconds))
      << "holding Right did not turn the view";

  const Harness::WindowId other = x_->OpenWindow("Elsewhere", {0, 600, 120, 120}, kWaitSeconds);
  ASSERT_NE(other, 0u);
  ASSERT_TRUE(x_->Focus(other));
  // A program still making its own window active (Wine, shortly after its
  // start) may take the focus back once; it is given to the other window
  // again, as a window manager would keep it there.
  const bool stopped = Harness::WaitUntil(
      [&] {
        if (x_->FocusedWindow() != other) x_->Focus(other);
        return HeadingStill(live, 100);
      },
      kWaitSeconds);
  x_->Key(XK_Right, false);
  ASSERT_TRUE(stopped) << "the view went on turning after the focus left; heading " << LastHeading(live);
  const std::string heading = LastHeading(live);

  ASSERT_TRUE(x_->Focus(window_));
  const std::uint64_t back = LastFrame(live);
  ASSERT_TRUE(Harness::WaitUntil([&] { return LastFrame(live) >= back + 200; }, kWaitSeconds));
  EXPECT_EQ(LastHeading(live), heading) << "the view turned again when the focus came back";
  PressEscapeAndExpectExitCode0();

  const std::string recorded = Harness::ReadFile(keys);
  EXPECT_GE(CountOf(recorded, " down Right\n"), 1) << recorded;  // auto-repeats too
  EXPECT_EQ(CountOf(recorded, " up Right\n"), 1) << recorded;
  const auto rows = TraceRows(live);
  ASSERT_GT(rows.size(), 1u);
  Harness::ProgramOptions trace;
  trace.Path = QUELVARN_TRACE_PATH;
  trace.Args = {"--keys", keys.string(), "--frames", rows.back().front()};
  const Harness::RunResult headless = Harness::Run(trace, kWaitSeconds);
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  EXPECT_TRUE(headless.Stdout == Harness::ReadFile(live))
      << "the replay of the recording differs; recording:\n" << recorded;
}

}  // namespace Scenarios
