// The real quelvarn ended from outside: its X server goes away, it gets a
// signal, while it loads its images or while frames run, and on a server
// where Enter really switches the display mode (Xorg's dummy driver).
//
// Every test starts servers of its own, since some of them end the server.
// Limits from the fault to the program's end are the behaviour under test
// ("at once", not "some time"); QUELVARN_END_SECONDS widens them for the
// slower sanitizer builds.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/TestSupport.h"
#include "tests/harness/Harness.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/JpegWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartSeconds = 60;  // Mesa starts slowly on a loaded machine
constexpr double kExitSeconds = 30;

double EndLimit() { return EnvSetting("QUELVARN_END_SECONDS", 1.0); }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int Lines(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

bool Differs(const Harness::Image& a, const Harness::Image& b) {
  if (a.Empty() || a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Pixel(x, y) == b.Pixel(x, y))) return true;
  return false;
}

std::vector<std::uint8_t> SmallJpeg() {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {120, 130, 140});
  return JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, rgb);
}

// The processes that pid has started and that still run: /proc's list of
// each of its threads' children.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::istringstream list(Harness::ReadFile(task.path() / "children"));
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

// Running, or stopped: there, and not waiting to be reaped.
bool Runs(pid_t pid) {
  const std::string stat = Harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

// The program's copy beside small images, on a server of the test's.
class OutsideEndsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"wall.jpg", "pillar.jpg", "sphere.jpg"})
      ImageFixtures::WriteBytes(dir_.Path() / name, SmallJpeg());
    copy_ = Harness::CopyProgramTo(dir_.Path());
  }

  void Start(const std::string& display) {
    Harness::ProgramOptions options;
    options.Path = copy_;
    options.Display = display;
    program_ = std::make_unique<Harness::Program>(options);
  }

  // Starts the program and waits until its window shows a drawn frame.
  void StartAndWaitForFrame(const std::string& display) {
    Start(display);
    x_ = std::make_unique<Harness::XClient>(display);
    window_ = x_->FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window_, 0u) << "no window; stderr: " << program_->Stderr();
    ASSERT_TRUE(Harness::WaitUntil([&] { return ImageFixtures::FrameDrawn(x_->Grab(window_)); }, kStartSeconds))
        << "no frame; stderr: " << program_->Stderr();
  }

  // Waits for the end within the limit; -1 (and the program killed) when
  // it did not come.
  int WaitForEnd(double limit) {
    const auto asked = Clock::now();
    const int code = program_->Wait(limit);
    took_ = Since(asked);
    return code;
  }

  // Servers first: they go last, after the clients and the program.
  std::unique_ptr<Harness::Xvfb> xvfb_;
  std::unique_ptr<Harness::XorgDummy> xorg_;
  Harness::TempDir dir_;
  std::filesystem::path copy_;
  std::unique_ptr<Harness::Program> program_;
  std::unique_ptr<Harness::XClient> x_;
  Harness::WindowId window_ = 0;
  double took_ = 0;
};

// --- The X server goes away ---------------------------------------------------

struct TLostServer {
  const char* name;
  int signal;      // how the server ends
  bool startUp;    // while the program starts, or once frames run
};
void PrintTo(const TLostServer& c, std::ostream* os) { *os << c.name; }

class LostServer : public OutsideEndsTest, public testing::WithParamInterface<TLostServer> {};

// The program ends at once with exit code 1 and one line that names the
// cause; no hang, no crash, no exit handler talking to the dead server.
TEST_P(LostServer, EndsAtOnceWithExitCode1AndOneLine) {
  if (GetParam().startUp) {
    // A large sphere keeps start-up busy; the window exists, still hidden.
    ImageFixtures::WriteBytes(dir_.Path() / "sphere.jpg", ImageFixtures::ClaimingSize(SmallJpeg(), 4096, 4096));
  }
  xvfb_ = std::make_unique<Harness::Xvfb>();
  if (GetParam().startUp) {
    Start(xvfb_->Display());
    Harness::XClient x(xvfb_->Display());
    ASSERT_NE(x.FindWindow("Quelvarn", kStartSeconds), 0u) << program_->Stderr();
  } else {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xvfb_->Display()));
  }
  x_.reset();  // the test's own client would end the test with the server
  xvfb_->Stop(GetParam().signal);
  const int code = WaitForEnd(EndLimit());
  const std::string err = program_->Stderr();
  ASSERT_NE(code, -1) << "still running " << EndLimit() << " s after the server ended; stderr: " << err;
  EXPECT_EQ(code, 1) << "stderr: " << err;
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("lost the connection to the X server"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Ways, LostServer,
                         testing::Values(TLostServer{"SigtermInFrames", SIGTERM, false},
                                         TLostServer{"SigkillInFrames", SIGKILL, false},
                                         TLostServer{"SigtermAtStartUp", SIGTERM, true},
                                         TLostServer{"SigkillAtStartUp", SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Signals --------------------------------------------------------------------

struct TSignal {
  const char* name;
  int signal;
};
void PrintTo(const TSignal& c, std::ostream* os) { *os << c.name; }

class QuitSignal : public OutsideEndsTest, public testing::WithParamInterface<TSignal> {};

TEST_P(QuitSignal, WhileFramesRunEndsWithExitCode0) {
  xvfb_ = std::make_unique<Harness::Xvfb>();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xvfb_->Display()));
  ::kill(program_->Pid(), GetParam().signal);
  const int code = WaitForEnd(EndLimit());
  EXPECT_EQ(code, 0) << "after " << took_ << " s; stderr: " << program_->Stderr();
}

// A long start-up (an 8192 x 8192 sphere to decode) is not waited for: the
// program ends at once, before its window is ever shown.
TEST_P(QuitSignal, WhileImagesLoadEndsAtOnce) {
  ImageFixtures::WriteBytes(dir_.Path() / "sphere.jpg", ImageFixtures::ClaimingSize(SmallJpeg(), 8192, 8192));
  xvfb_ = std::make_unique<Harness::Xvfb>();
  Start(xvfb_->Display());
  Harness::XClient x(xvfb_->Display());
  const Harness::WindowId window = x.FindWindow("Quelvarn", kStartSeconds);
  ASSERT_NE(window, 0u) << program_->Stderr();
  ASSERT_FALSE(x.Viewable(window)) << "start-up was over before the test could signal it";
  ::kill(program_->Pid(), GetParam().signal);
  const int code = WaitForEnd(EndLimit());
  EXPECT_EQ(code, 0) << "after " << took_ << " s; stderr: " << program_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal,
                         testing::Values(TSignal{"Sigterm", SIGTERM}, TSignal{"Sigint", SIGINT},
                                         TSignal{"Sighup", SIGHUP}, TSignal{"Sigquit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// An error box at start-up holds the program until it is answered; a quit
// signal ends it at once instead, with the error's exit code, and the box
// (shown by a child process of SDL's) goes with it.
TEST_F(OutsideEndsTest, QuitSignalWhileAnErrorBoxIsUpEndsWithExitCode1) {
  ImageFixtures::WriteBytes(dir_.Path() / "wall.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});
  xvfb_ = std::make_unique<Harness::Xvfb>();
  Start(xvfb_->Display());
  Harness::XClient x(xvfb_->Display());
  Harness::WindowId box = 0;
  ASSERT_TRUE(Harness::WaitUntil([&] { return (box = x.FindWindow("Error", 0)) != 0 && x.Viewable(box); },
                                 kStartSeconds))
      << "no error box; stderr: " << program_->Stderr();
  const std::vector<pid_t> children = ChildrenOf(program_->Pid());
  ::kill(program_->Pid(), SIGTERM);
  const int code = WaitForEnd(EndLimit());
  EXPECT_EQ(code, 1) << "after " << took_ << " s; stderr: " << program_->Stderr();
  // Nothing it started runs on, and nothing it showed stays on the screen.
  EXPECT_TRUE(Harness::WaitUntil(
      [&] { return std::none_of(children.begin(), children.end(), Runs); }, EndLimit()))
      << "a process the program started outlived it";
  EXPECT_TRUE(Harness::WaitUntil(
      [&] { return x.FindWindow("Error", 0) == 0 && x.FindWindow("Quelvarn", 0) == 0; }, EndLimit()))
      << "the error box or the program's window outlived the program";
}

// Held after the signal, Right turns the view: the program still draws and
// still takes keys.
TEST_F(OutsideEndsTest, SigpipeIsIgnored) {
  xvfb_ = std::make_unique<Harness::Xvfb>();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xvfb_->Display()));
  ::kill(program_->Pid(), SIGPIPE);
  ASSERT_TRUE(x_->Focus(window_));
  const Harness::Image before = x_->Grab(window_);
  x_->Key(XK_Right, true);
  EXPECT_TRUE(Harness::WaitUntil([&] { return !program_->Running() || Differs(x_->Grab(window_), before); },
                                 kExitSeconds));
  x_->Key(XK_Right, false);
  ASSERT_TRUE(program_->Running()) << "ended by SIGPIPE: code " << program_->Wait(0);
  x_->Tap(XK_Escape);
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << program_->Stderr();
}

// --- The display mode on a server that switches -----------------------------

bool ScreenIs(Harness::XClient& x, int width, int height) {
  const Harness::Rect screen = x.ScreenSize();
  return screen.Width == width && screen.Height == height;
}

class DisplayModeTest : public OutsideEndsTest {
 protected:
  void SetUp() override {
    OutsideEndsTest::SetUp();
    xorg_ = std::make_unique<Harness::XorgDummy>();
    client_ = std::make_unique<Harness::XClient>(xorg_->Display());
  }
  void TearDown() override { client_.reset(); }

  // Starts the program on the server, presses Enter and waits until the
  // screen is 640 x 480.
  void SwitchWithEnter() {
    ASSERT_TRUE(ScreenIs(*client_, 1024, 768)) << "the server did not start in its 1024 x 768 mode";
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xorg_->Display()));
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Return);
    ASSERT_TRUE(Harness::WaitUntil([&] { return ScreenIs(*client_, 640, 480); }, kExitSeconds))
        << "Enter did not switch the screen to 640 x 480";
  }

  std::unique_ptr<Harness::XClient> client_;
};

// Enter asks again with every press, and the program goes on drawing in
// the new mode. (No window manager here, so the window is not maximised.)
TEST_F(DisplayModeTest, EnterSwitchesTheScreenTo640x480) {
  ASSERT_NO_FATAL_FAILURE(SwitchWithEnter());
  x_->Tap(XK_Return);
  ASSERT_TRUE(x_->Focus(window_));
  // The window now reaches past the screen's right edge, and only what is
  // on the screen can be read back.
  const Harness::Rect part{0, 0, 200, 200};
  const Harness::Image before = x_->Grab(window_, part);
  x_->Key(XK_Right, true);
  EXPECT_TRUE(Harness::WaitUntil([&] { return Differs(x_->Grab(window_, part), before); }, kExitSeconds))
      << "the view did not turn in the new mode";
  x_->Key(XK_Right, false);
  EXPECT_TRUE(ScreenIs(*client_, 640, 480));
  x_->Tap(XK_Escape);
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << program_->Stderr();
}

struct TEnd {
  const char* name;
  int signal;  // 0: Escape
};
void PrintTo(const TEnd& c, std::ostream* os) { *os << c.name; }

class EndAfterEnter : public DisplayModeTest, public testing::WithParamInterface<TEnd> {};

// However the program is asked to end, the user's mode comes back and the
// exit code is 0.
TEST_P(EndAfterEnter, RestoresTheUsersModeWithExitCode0) {
  ASSERT_NO_FATAL_FAILURE(SwitchWithEnter());
  if (GetParam().signal == 0) {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
  } else {
    ::kill(program_->Pid(), GetParam().signal);
  }
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << program_->Stderr();
  EXPECT_TRUE(ScreenIs(*client_, 1024, 768))
      << "left at " << client_->ScreenSize().Width << " x " << client_->ScreenSize().Height;
}

INSTANTIATE_TEST_SUITE_P(Ends, EndAfterEnter,
                         testing::Values(TEnd{"Escape", 0}, TEnd{"Sigterm", SIGTERM}, TEnd{"Sighup", SIGHUP},
                                         TEnd{"Sigquit", SIGQUIT}, TEnd{"Sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
