// The real quelvarn ended from outside: its X server goes away, it gets a
// signal, while it loads its images or while frames run, the reader of its
// rows stops reading, and on a server where Enter really switches the
// display mode (Xorg's dummy driver), where --vsync also finds the
// monitor's refresh rate.
//
// Every test starts servers of its own, since some of them end the server.
// Limits from the fault to the program's end are the behaviour under test
// ("at once", not "some time"); QUELVARN_END_SECONDS widens them for the
// slower sanitizer builds.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr double kRunSeconds = 150;  // for a run of a thousand frames and more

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

  // With a shell command, the program runs under sh -c, after it (a
  // limit of the shell's, say).
  void Start(const std::string& display, const std::vector<std::string>& args = {},
             const std::string& shell = "") {
    Harness::ProgramOptions options;
    options.Path = copy_;
    options.Args = args;
    if (!shell.empty()) {
      options.Path = "/bin/sh";
      options.Args = {"-c", shell + "; exec \"$0\" \"$@\"", copy_.string()};
      options.Args.insert(options.Args.end(), args.begin(), args.end());
    }
    options.Display = display;
    program_ = std::make_unique<Harness::Program>(options);
  }

  // Starts the program and waits until its window shows a drawn frame.
  void StartAndWaitForFrame(const std::string& display, const std::vector<std::string>& args = {},
                            const std::string& shell = "") {
    Start(display, args, shell);
    x_ = std::make_unique<Harness::XClient>(display);
    window_ = x_->FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window_, 0u) << "no window; stderr: " << program_->Stderr();
    ASSERT_TRUE(Harness::WaitUntil([&] { return ImageFixtures::FrameDrawn(x_->Grab(window_)); }, kStartSeconds))
        << "no frame; stderr: " << program_->Stderr();
  }

  // The outputs of a run: an existing trace and a recording the run creates
  // (behind a link that points nowhere yet, so that the file to remove is
  // not the name given).
  std::vector<std::string> Outputs() {
    ImageFixtures::WriteBytes(dir_.Path() / "old.csv", kOldRows);
    std::filesystem::create_symlink("new.keys", dir_.Path() / "link.keys");
    return {"--trace", (dir_.Path() / "old.csv").string(), "--record", (dir_.Path() / "link.keys").string()};
  }
  // A run ended before its first frame leaves them as they were: the
  // existing one byte for byte, and no file that it created.
  void ExpectOutputsAsTheyWere() {
    EXPECT_TRUE(Harness::ReadFile(dir_.Path() / "old.csv") == std::string(kOldRows.begin(), kOldRows.end()))
        << "the existing trace was changed";
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "new.keys")) << "an empty recording was left behind";
  }
  static inline const std::vector<std::uint8_t> kOldRows{'f', 'r', 'a', 'm', 'e', '\n', '1', '\n'};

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
// cause; no hang, no crash, no exit handler talking to the dead server. Its
// outputs are as they were when it ends in start-up, and the run's once
// frames have begun them.
TEST_P(LostServer, EndsAtOnceWithExitCode1AndOneLine) {
  if (GetParam().startUp) {
    // A large sphere keeps start-up busy; the window exists, still hidden.
    ImageFixtures::WriteBytes(dir_.Path() / "sphere.jpg", ImageFixtures::ClaimingSize(SmallJpeg(), 4096, 4096));
  }
  xvfb_ = std::make_unique<Harness::Xvfb>();
  if (GetParam().startUp) {
    Start(xvfb_->Display(), Outputs());
    Harness::XClient x(xvfb_->Display());
    ASSERT_NE(x.FindWindow("Quelvarn", kStartSeconds), 0u) << program_->Stderr();
  } else {
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xvfb_->Display(), Outputs()));
  }
  x_.reset();  // the test's own client would end the test with the server
  xvfb_->Stop(GetParam().signal);
  const int code = WaitForEnd(EndLimit());
  const std::string err = program_->Stderr();
  ASSERT_NE(code, -1) << "still running " << EndLimit() << " s after the server ended; stderr: " << err;
  EXPECT_EQ(code, 1) << "stderr: " << err;
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_NE(err.find("lost the connection to the X server"), std::string::npos) << err;
  // A loaded machine may have ended start-up before the server went: then
  // the first frame has begun the outputs, and they are the run's, kept.
  if (GetParam().startUp && !std::filesystem::exists(dir_.Path() / "new.keys")) {
    ExpectOutputsAsTheyWere();
  } else {
    EXPECT_EQ(Harness::ReadFile(dir_.Path() / "new.keys").rfind("# key events recorded by quelvarn", 0), 0u)
        << "a recording that is not the run's was left behind";
    EXPECT_EQ(Harness::ReadFile(dir_.Path() / "old.csv").rfind("frame,ball_x,", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, LostServer,
                         testing::Values(TLostServer{"SigtermInFrames", SIGTERM, false},
                                         TLostServer{"SigkillInFrames", SIGKILL, false},
                                         TLostServer{"SigtermAtStartUp", SIGTERM, true},
                                         TLostServer{"SigkillAtStartUp", SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that reaches its display only after the server has gone meets
// no server there, with exit code 1, even when a new server starts meanwhile:
// that one gets another number. (Otherwise the program would come up on the
// new server, maybe another test's, and be driven or ended there.)
TEST_F(OutsideEndsTest, AServerThatStartsAfterALostOneGetsAnotherDisplay) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    Harness::Xvfb lost;
    lost.Stop(signal);
    const Harness::Xvfb next;
    EXPECT_NE(next.Display(), lost.Display());
    Start(lost.Display());
    const int code = WaitForEnd(kStartSeconds);
    EXPECT_EQ(code, 1) << program_->Stderr();
    EXPECT_NE(program_->Stderr().find("no usable X display"), std::string::npos) << program_->Stderr();
  }
}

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
// program ends at once, before its window is ever shown, and its outputs
// are as they were.
TEST_P(QuitSignal, WhileImagesLoadEndsAtOnce) {
  ImageFixtures::WriteBytes(dir_.Path() / "sphere.jpg", ImageFixtures::ClaimingSize(SmallJpeg(), 8192, 8192));
  xvfb_ = std::make_unique<Harness::Xvfb>();
  Start(xvfb_->Display(), Outputs());
  Harness::XClient x(xvfb_->Display());
  const Harness::WindowId window = x.FindWindow("Quelvarn", kStartSeconds);
  ASSERT_NE(window, 0u) << program_->Stderr();
  ASSERT_FALSE(x.Viewable(window)) << "start-up was over before the test could signal it";
  ::kill(program_->Pid(), GetParam().signal);
  const int code = WaitForEnd(EndLimit());
  EXPECT_EQ(code, 0) << "after " << took_ << " s; stderr: " << program_->Stderr();
  ExpectOutputsAsTheyWere();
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

// --- A reader that stops reading ---------------------------------------------

struct TEndRequest {
  const char* name;
  int signal;  // 0: the key, the close or the server's end below
  bool close;  // the window manager's close; else Escape
  bool server = false;  // the X server killed
};
void PrintTo(const TEndRequest& c, std::ostream* os) { *os << c.name; }

class StalledReader : public OutsideEndsTest, public testing::WithParamInterface<TEndRequest> {};

// The rows go to a FIFO whose reader stops reading (a pager left alone):
// once the pipe is full the frames go on, and however the program is asked
// to end, it ends within the limit, with exit code 1 and one line that
// names the file and says that the rows its reader did not take are not
// written; where the X server went, the line of the lost server says how
// much was dropped. The pipe holds whole rows only.
TEST_P(StalledReader, HoldsNeitherTheFramesNorTheEnd) {
  const std::filesystem::path fifo = dir_.Path() / "rows";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  xvfb_ = std::make_unique<Harness::Xvfb>();
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xvfb_->Display(), {"--trace", fifo.string()}));
  // Full: the program writes pieces of up to PIPE_BUF bytes whole, so less
  // than that is left free.
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  int queued = 0;
  ASSERT_TRUE(Harness::WaitUntil(
      [&] { return ::ioctl(reader, FIONREAD, &queued) == 0 && queued > std::max(capacity - PIPE_BUF, 0); },
      kStartSeconds))
      << queued << " bytes in the pipe; stderr: " << program_->Stderr();
  // Then full for good, with rows left to the program, while the frames go
  // on: the pipe keeps its size across two new pictures after it was
  // measured (the second frame's row came after the first frame's picture,
  // whichever a frame makes first). The view turns while Right is held, so
  // that every frame is a new picture: the ball is out of sight for some
  // 1,400 frames from where the pipe fills, which a loaded machine takes a
  // minute to draw.
  ASSERT_TRUE(x_->Focus(window_));
  x_->Key(XK_Right, true);
  Harness::Image picture;
  const auto nextPicture = [&] {
    return Harness::WaitUntil(
        [&] {
          Harness::Image now = x_->Grab(window_);
          if (!Differs(now, picture)) return false;
          picture = std::move(now);
          return true;
        },
        kExitSeconds);
  };
  for (int before = -1; before != queued;) {
    before = queued;
    picture = x_->Grab(window_);
    ASSERT_TRUE(nextPicture() && nextPicture()) << "the window stopped drawing once the pipe was full";
    ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
  }
  x_->Key(XK_Right, false);

  const TEndRequest& end = GetParam();
  if (end.signal != 0) {
    ::kill(program_->Pid(), end.signal);
  } else if (end.server) {
    x_.reset();
    xvfb_->Stop(SIGKILL);
  } else if (end.close) {
    x_->Close(window_);
  } else {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
  }
  const int code = WaitForEnd(EndLimit());
  EXPECT_EQ(code, 1) << "after " << took_ << " s; stderr: " << program_->Stderr();
  const std::string err = program_->Stderr();
  if (end.server) {
    EXPECT_EQ(err.rfind("quelvarn: lost the connection to the X server", 0), 0u) << err;
    const std::size_t dropped = err.find("; ending, and the last ");
    ASSERT_NE(dropped, std::string::npos) << err;
    const unsigned long long bytes = std::strtoull(err.c_str() + dropped + 23, nullptr, 10);
    EXPECT_GT(bytes, 0u) << err;
    EXPECT_NE(err.find(" lines) that the readers of its outputs had not taken are dropped\n"), std::string::npos)
        << err;
  } else {
    EXPECT_EQ(err.rfind("quelvarn: cannot write trace file '" + fifo.string() + "': its reader did not take", 0),
              0u)
        << err;
  }
  EXPECT_EQ(Lines(err), 1) << err;

  std::string rows;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) rows.append(buffer, std::size_t(n));
  ::close(reader);
  EXPECT_EQ(rows.rfind("frame,ball_x,", 0), 0u);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), '\n') << "a row cut short at the end of the pipe";
}

INSTANTIATE_TEST_SUITE_P(Ends, StalledReader,
                         testing::Values(TEndRequest{"Sigterm", SIGTERM, false}, TEndRequest{"Sigint", SIGINT, false},
                                         TEndRequest{"Sighup", SIGHUP, false}, TEndRequest{"Escape", 0, false},
                                         TEndRequest{"Close", 0, true}, TEndRequest{"LostServer", 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  void SwitchWithEnter(const std::vector<std::string>& args = {}, const std::string& shell = "") {
    ASSERT_TRUE(ScreenIs(*client_, 1024, 768)) << "the server did not start in its 1024 x 768 mode";
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForFrame(xorg_->Display(), args, shell));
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
  // The mode did change, so the program has no refusal to tell.
  EXPECT_EQ(program_->Stderr().find("cannot switch"), std::string::npos) << program_->Stderr();
}

// --vsync where the swaps cannot wait for the display (Mesa's software GL
// on the dummy driver): its mode has a pixel clock and totals (65 MHz,
// 1344 x 806: 60 Hz), so the pace is the monitor's refresh rate as XRandR
// gives it, and the line says so. (Xvfb's mode has none: CommandLineTest.)
TEST_F(DisplayModeTest, VsyncFallsBackToTheMonitorsRefreshRate) {
  Start(xorg_->Display(), {"--vsync", "--frames", "3"});
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << program_->Stderr();
  EXPECT_EQ(program_->Stderr(),
            "quelvarn: --vsync: this display cannot sync the swaps; the frames are paced on the clock "
            "instead, at 60 a second (the display's refresh rate)\n");
}

struct TEnd {
  const char* name;
  int signal;  // 0: Escape; kCloseWindow: the window's close, as a window manager sends it
};
constexpr int kCloseWindow = -1;
void PrintTo(const TEnd& c, std::ostream* os) { *os << c.name; }

class EndAfterEnter : public DisplayModeTest, public testing::WithParamInterface<TEnd> {};

// However the program is asked to end, the user's mode comes back and the
// exit code is 0: closing the window too, which ends the program without
// Escape's own RestoreDisplayMode.
TEST_P(EndAfterEnter, RestoresTheUsersModeWithExitCode0) {
  ASSERT_NO_FATAL_FAILURE(SwitchWithEnter());
  if (GetParam().signal == 0) {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
  } else if (GetParam().signal == kCloseWindow) {
    x_->Close(window_);
  } else {
    ::kill(program_->Pid(), GetParam().signal);
  }
  EXPECT_EQ(program_->Wait(kExitSeconds), 0) << program_->Stderr();
  EXPECT_TRUE(ScreenIs(*client_, 1024, 768))
      << "left at " << client_->ScreenSize().Width << " x " << client_->ScreenSize().Height;
}

// The trace reaches the file-size limit (ulimit -f): the run ends as after
// any failed write, with one line naming the file and exit code 1, and the
// user's mode comes back, where SIGXFSZ killed the program with the screen
// still switched.
TEST_F(DisplayModeTest, FileSizeLimitEndsTheRunWithExitCode1AndTheUsersMode) {
  const std::filesystem::path trace = dir_.Path() / "big.csv";
  ASSERT_NO_FATAL_FAILURE(SwitchWithEnter({"--trace", trace.string(), "--fps", "100"}, "ulimit -f 200"));
  // The limit (100 KiB in sh's blocks of 512 bytes) is some 1,100 rows
  // from the start: 11 s at 100 frames a second, and a few times that on a
  // loaded machine, where the frames come slower.
  EXPECT_EQ(program_->Wait(kRunSeconds), 1) << program_->Stderr();
  EXPECT_EQ(program_->Stderr(), "quelvarn: cannot write trace file '" + trace.string() + "': File too large\n");
  EXPECT_TRUE(ScreenIs(*client_, 1024, 768))
      << "left at " << client_->ScreenSize().Width << " x " << client_->ScreenSize().Height;
}

INSTANTIATE_TEST_SUITE_P(Ends, EndAfterEnter,
                         testing::Values(TEnd{"Escape", 0}, TEnd{"Close", kCloseWindow}, TEnd{"Sigterm", SIGTERM}, TEnd{"Sighup", SIGHUP},
                                         TEnd{"Sigquit", SIGQUIT}, TEnd{"Sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
