// The Windows build's quelvarn.exe in a real window: Wine's windows are X
// windows, so the harness drives them on a private Xvfb as it drives the
// Linux program's. Its caption and place, the start view from one-colour
// images, the views of M, C and H, a directory named in letters outside
// ASCII, the error boxes of a missing and an unreadable wall.jpg and of a
// missing GL library, file names outside the ANSI code page on the command
// line, and rows written to a pipe whose reader stalls; and the scenarios
// both programs share (Scenarios.h), run against this one.
//
// The Windows build's CTest runs these (one test per process) with the
// program in QUELVARN_WINDOWS_PROGRAM, its quelvarn-trace.exe in
// QUELVARN_WINDOWS_TRACE and Wine in QUELVARN_WINE; without them every test
// is skipped. The Wine prefix is the caller's WINEPREFIX.
//
// The outer frame is Windows': the X window is the client area, inside the
// border and caption that Windows' metrics give, so the frame's place is
// worked out from the client area's.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/harness/Harness.h"
#include "tests/window/ErrorBox.h"
#include "tests/window/RoomCompare.h"
#include "tests/window/RoomView.h"
#include "tests/window/Scenarios.h"
#include "tests/window/ViewChecks.h"

namespace {

namespace fs = std::filesystem;
using Harness::Rect;
using namespace RoomCompare;

constexpr int kFrameLeft = 205, kFrameTop = 8, kFrameWidth = 474, kFrameHeight = 380;
constexpr double kStartSeconds = 120;  // Wine starts slowly on a loaded machine
constexpr double kWaitSeconds = 60;
constexpr double kExitSeconds = 30;

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

using Scenarios::Server;
using Scenarios::WindowScenario;

// The path as the Windows program sees it: Wine maps the root to drive Z:.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class WineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = EnvOr("QUELVARN_WINDOWS_PROGRAM", "");
    if (program_.empty()) GTEST_SKIP() << "QUELVARN_WINDOWS_PROGRAM is not set";
    dir_ = temp_.Path();
  }

  void TearDown() override {
    if (run_ && run_->Running()) {
      run_->Kill();
      ADD_FAILURE() << "the program was still running at the end of the test";
    }
  }

  // Puts the program and the one-colour images into the test's directory (or
  // a directory below it) and starts it; without an image of the list it is
  // left out.
  void Launch(const std::vector<std::string>& images = {"wall.jpg", "pillar.jpg", "sphere.jpg"},
              const std::string& dllOverrides = "") {
    fs::create_directories(dir_);
    for (const std::string& image : images) {
      if (image == "wall.jpg") colours_.Wall = WriteImage(dir_ / image, kWallColour);
      if (image == "pillar.jpg") colours_.Pillar = WriteImage(dir_ / image, kPillarColour);
      if (image == "sphere.jpg") WriteImage(dir_ / image, kSphereColour);
    }
    std::vector<std::string> args = {CopyOfTheProgram()};
    args.insert(args.end(), args_.begin(), args_.end());
    Harness::ProgramOptions options = Wine(args);
    options.WorkDir = temp_.Path();
    options.Env = {{"WINEDEBUG", "-all"}};
    if (!dllOverrides.empty()) options.Env.emplace_back("WINEDLLOVERRIDES", dllOverrides);
    run_ = std::make_unique<Harness::Program>(options);
    x_ = std::make_unique<Harness::XClient>(Server().Display());
  }

  std::string CopyOfTheProgram() {
    fs::create_directories(dir_);
    const fs::path copy = dir_ / "quelvarn.exe";
    fs::copy_file(program_, copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }

  // Wine with these arguments on the test's server.
  Harness::ProgramOptions Wine(std::vector<std::string> args) const {
    Harness::ProgramOptions options;
    options.Path = EnvOr("QUELVARN_WINE", "wine");
    options.Args = std::move(args);
    options.Display = Server().Display();
    return options;
  }

  // Polls for a shown window of that name until the program has ended.
  Harness::WindowId ShownWhileRunning(const std::string& name) {
    Harness::WindowId window = 0;
    Harness::WaitUntil(
        [&] { return ((window = x_->FindWindow(name, 0)) != 0 && x_->Viewable(window)) || !run_->Running(); },
        kStartSeconds);
    return window && x_->Viewable(window) ? window : 0;
  }

  // Launches and waits until the window is shown and has the keyboard focus.
  void Start() {
    Launch();
    window_ = ShownWhileRunning("Quelvarn");
    ASSERT_NE(window_, 0u) << "no window named Quelvarn was shown; stderr: " << run_->Stderr();
    ASSERT_TRUE(x_->Focus(window_));
  }

  Rect Client() { return x_->Geometry(window_); }

  RoomView::View ViewFor(const Rect& client) const {
    return RoomView::View(client.Width, client.Height, RoomView::Pose{}, colours_);
  }

  // Polls grabs until one shows the room as predicted for the client size of
  // that grab, the ball aside; the last comparison.
  Comparison WaitForStartView() {
    std::unique_ptr<Reference> reference;
    Comparison last;
    Harness::WaitUntil(
        [&] {
          const Harness::Image image = x_->Grab(window_);
          if (image.Empty()) return false;
          if (!reference || reference->Width != image.Width() || reference->Height != image.Height())
            reference = std::make_unique<Reference>(
                RoomView::View(image.Width(), image.Height(), RoomView::Pose{}, colours_), image.Width(),
                image.Height());
          last = Compare(image, *reference);
          return last.Other() == 0 && last.MostlyMatching();
        },
        kWaitSeconds);
    return last;
  }

  void PressEscapeAndExpectExitCode0() {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
    EXPECT_EQ(run_->Wait(kExitSeconds), 0) << "stderr: " << run_->Stderr();
  }

  void ExpectBoxThenExit(int code, const std::string& message) {
    ErrorBox::ExpectBoxThenExit(*x_, *run_, code, message, kStartSeconds, kExitSeconds);
  }

  // The path of a file in the program's directory as the program looks for
  // it, which its messages name.
  std::string MessagePath(const std::string& name) const {
    return WindowsPath(fs::canonical(dir_)) + "\\" + name;
  }

  Harness::TempDir temp_;
  fs::path dir_;
  std::string program_;
  std::vector<std::string> args_;  // the program's arguments
  RoomView::Colours colours_;
  std::unique_ptr<Harness::Program> run_;
  std::unique_ptr<Harness::XClient> x_;
  Harness::WindowId window_ = 0;
};

TEST_F(WineWindowTest, WindowHasItsCaptionAndPlaceAndShowsTheStartView) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Rect client = Client();
  // Windows' frame: equal borders left, right and below, the caption above.
  const int border = (kFrameWidth - client.Width) / 2;
  const int top = kFrameHeight - client.Height - border;
  EXPECT_EQ((kFrameWidth - client.Width) % 2, 0) << client.Width;
  EXPECT_GE(border, 1);
  EXPECT_LE(border, 12);
  EXPECT_GT(top, border);
  EXPECT_LE(top, 48);
  EXPECT_EQ(client.X - border, kFrameLeft);
  EXPECT_EQ(client.Y - top, kFrameTop);

  const Comparison c = WaitForStartView();
  EXPECT_EQ(c.Other(), 0) << c.FirstMismatch;
  EXPECT_TRUE(c.MostlyMatching()) << "the ball covers too much of the view";
  PressEscapeAndExpectExitCode0();
}

TEST_F(WineWindowTest, EachKeySwitchesItsViewOnAndOff) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ViewChecks::ExpectEachKeySwitchesItsView(*x_, window_, kWaitSeconds);
  PressEscapeAndExpectExitCode0();
}

// Wide-character paths: a directory with letters outside ASCII holds the
// program and its images, which are found and drawn.
TEST_F(WineWindowTest, DirectoryWithNonAsciiLettersHoldsTheImages) {
  dir_ = temp_.Path() / "Žluťoučký kůň";
  ASSERT_NO_FATAL_FAILURE(Start());
  const Comparison c = WaitForStartView();
  EXPECT_EQ(c.Other(), 0) << c.FirstMismatch;
  PressEscapeAndExpectExitCode0();
}

TEST_F(WineWindowTest, MissingWallShowsTheErrorBoxNamingItsPathThenExitCode1) {
  dir_ = temp_.Path() / "Příliš";
  Launch({"pillar.jpg", "sphere.jpg"});
  ExpectBoxThenExit(1, "Picture " + MessagePath("wall.jpg") + " not found !!!");
}

TEST_F(WineWindowTest, GarbageWallShowsTheErrorBoxThenExitCode1) {
  Launch({"pillar.jpg", "sphere.jpg"});
  WriteBytes(dir_ / "wall.jpg", "not a jpg");
  ExpectBoxThenExit(1, "EJPEG: JPEG error #");
}

TEST_F(WineWindowTest, DirectoryNamedWallShowsTheErrorBoxThenExitCode1) {
  Launch({"pillar.jpg", "sphere.jpg"});
  fs::create_directory(dir_ / "wall.jpg");
  ExpectBoxThenExit(1, "Cannot open file \"" + MessagePath("wall.jpg") + "\". Is a directory");
}

// Wine leaves out a library whose override is empty: GLU32.DLL cannot be
// loaded, which the program says in a box before any window, then exit 1.
TEST_F(WineWindowTest, MissingGluShowsTheErrorBoxThenExitCode1) {
  Launch({"wall.jpg", "pillar.jpg", "sphere.jpg"}, "mscoree,mshtml=;glu32=");
  ExpectBoxThenExit(1, "quelvarn: cannot load GLU32.DLL");
}

// Started with no console and no redirection, as from the desktop (Wine's
// start gives the program neither), the command line's text shows in a box,
// and the program ends with the code a console would have seen once it is
// answered.
TEST_F(WineWindowTest, WithNoConsoleTheCommandLinesTextShowsInABox) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  for (const Case& c : {Case{{"--version"}, 0}, Case{{"--fps", "0"}, 2}}) {
    std::vector<std::string> args = {"start", "/wait", "/unix", CopyOfTheProgram()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Harness::ProgramOptions options = Wine(args);
    options.WorkDir = temp_.Path();
    options.Env = {{"WINEDEBUG", "-all"}};
    run_ = std::make_unique<Harness::Program>(options);
    x_ = std::make_unique<Harness::XClient>(Server().Display());
    const Harness::WindowId box = ShownWhileRunning("Quelvarn");
    ASSERT_NE(box, 0u) << c.args[0] << ": no box; stderr:\n" << run_->Stderr();
    EXPECT_TRUE(run_->Running()) << "the box must hold the program until it is answered";
    x_->Focus(box);
    x_->Tap(XK_Return);
    EXPECT_EQ(run_->Wait(kExitSeconds), c.code) << c.args[0] << ": " << run_->Stdout() << run_->Stderr();
  }
}

// Names outside the ANSI code page: every file option of both programs
// reaches the file of exactly that name, where the ANSI page made '?' of
// the letters or took the file of a look-alike name (Omega.csv for
// Ωmega.csv).
TEST_F(WineWindowTest, FileNamesOutsideTheAnsiCodePageAreTheFilesNamed) {
  fs::create_directories(dir_);
  const fs::path keys = dir_ / "キー.keys";
  WriteBytes(keys, "1 char L\n5 down Up\n");
  WriteBytes(dir_ / "Omega.csv", "unrelated\n");
  WriteBytes(dir_ / "Omega.svg", "unrelated\n");
  args_ = {"--replay", WindowsPath(keys), "--trace", WindowsPath(dir_ / "Ωmega.csv"),
           "--record", WindowsPath(dir_ / "Ωrec.keys"), "--frames", "20"};
  Launch();
  EXPECT_EQ(run_->Wait(kStartSeconds), 0) << run_->Stderr();
  const std::string rows = Harness::ReadFile(dir_ / "Ωmega.csv");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 21) << rows;
  const std::string recorded = Harness::ReadFile(dir_ / "Ωrec.keys");
  EXPECT_NE(recorded.find("1 char L\n5 down Up\n"), std::string::npos) << recorded;

  Harness::ProgramOptions trace = Wine({EnvOr("QUELVARN_WINDOWS_TRACE", ""), "--keys", WindowsPath(keys), "--svg",
                                        WindowsPath(dir_ / "Ωmega.svg"), "--frames", "20"});
  trace.Env = {{"WINEDEBUG", "-all"}};
  const Harness::RunResult run = Harness::Run(trace, kStartSeconds);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  std::string headless = run.Stdout;
  std::erase(headless, '\r');
  EXPECT_TRUE(headless == rows) << "the rows of the tool and of the program differ";
  EXPECT_EQ(Harness::ReadFile(dir_ / "Ωmega.svg").rfind("<?xml", 0), 0u);
  for (const char* name : {"Omega.csv", "Omega.svg"})
    EXPECT_EQ(Harness::ReadFile(dir_ / name), "unrelated\n") << name;
}

// The rows go to a pipe (a FIFO, which Wine gives the program as a pipe)
// whose reader stops reading, as a pager left alone: once the pipe is full,
// the window still answers, and the request to end ends the program within
// the limit, with exit code 1 and one line that names the file and says
// that the rows its reader did not take are not written; the pipe holds
// whole rows only. A reader that reads on instead gets every row.
class WinePipeTest : public WineWindowTest {
 protected:
  void StartWithStalledReader() {
    fs::create_directories(dir_);
    fifo_ = dir_ / "rows";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    args_ = {"--trace", WindowsPath(fifo_)};
    ASSERT_NO_FATAL_FAILURE(Start());
    // Nearly full: the pieces written are of up to 4096 bytes, whole, so
    // less than that is left free.
    const int capacity = ::fcntl(reader_, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    int queued = 0;
    ASSERT_TRUE(Harness::WaitUntil(
        [&] { return ::ioctl(reader_, FIONREAD, &queued) == 0 && queued > std::max(capacity - 4096, 0); },
        kWaitSeconds))
        << queued << " bytes in the pipe; stderr: " << run_->Stderr();
    // Pieces fill the pipe's pages unevenly: full is when it stops growing.
    for (int before = -1; queued != before;) {
      before = queued;
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ASSERT_EQ(::ioctl(reader_, FIONREAD, &queued), 0);
    }
  }

  // Reads what the pipe holds now; with wait, until its writer has gone.
  void Read(bool wait) {
    if (wait) ::fcntl(reader_, F_SETFL, ::fcntl(reader_, F_GETFL) & ~O_NONBLOCK);
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;) rows_.append(buffer, std::size_t(n));
  }

  void TearDown() override {
    if (reader_ >= 0) ::close(reader_);
    WineWindowTest::TearDown();
  }

  fs::path fifo_;
  int reader_ = -1;
  std::string rows_;
};

struct TPipeEnd {
  const char* name;
  bool close;  // the window's close; Escape otherwise
};

class WineStalledReader : public WinePipeTest, public testing::WithParamInterface<TPipeEnd> {};

TEST_P(WineStalledReader, HoldsNeitherTheWindowNorTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartWithStalledReader());
  const auto asked = std::chrono::steady_clock::now();
  if (GetParam().close) {
    x_->Close(window_);
  } else {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
  }
  const int code = run_->Wait(kExitSeconds);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(code, 1) << "stderr: " << run_->Stderr();
  // Wine's own steps to end a process take a part of it.
  EXPECT_LT(took, 2.0) << "the end took " << took << " s";
  std::string err = run_->Stderr();
  std::erase(err, '\r');
  EXPECT_EQ(err.rfind("quelvarn: cannot write trace file '" + WindowsPath(fifo_) + "': its reader did not take", 0),
            0u)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  Read(false);
  EXPECT_EQ(rows_.rfind("frame,ball_x,", 0), 0u);
  ASSERT_FALSE(rows_.empty());
  EXPECT_EQ(rows_.back(), '\n') << "a row cut short at the end of the pipe";
}

INSTANTIATE_TEST_SUITE_P(Ends, WineStalledReader, testing::Values(TPipeEnd{"Escape", false}, TPipeEnd{"Close", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader stalls until the pipe is full and a backlog has grown, then
// reads on: it gets every row, whole and in order, the same rows as
// quelvarn-trace's for as many frames, and the end is a clean one.
TEST_F(WinePipeTest, StalledReaderThatReadsOnGetsEveryRow) {
  ASSERT_NO_FATAL_FAILURE(StartWithStalledReader());
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the backlog grows
  const auto readOn = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < readOn) {
    Read(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(x_->Focus(window_));
  x_->Tap(XK_Escape);
  Read(true);
  EXPECT_EQ(run_->Wait(kExitSeconds), 0) << "stderr: " << run_->Stderr();
  EXPECT_EQ(run_->Stderr(), "");
  const long frames = long(std::count(rows_.begin(), rows_.end(), '\n')) - 1;
  ASSERT_GT(frames, 0) << rows_;
  Harness::ProgramOptions trace = Wine({EnvOr("QUELVARN_WINDOWS_TRACE", ""), "--frames", std::to_string(frames)});
  trace.Env = {{"WINEDEBUG", "-all"}};
  const Harness::RunResult run = Harness::Run(trace, kStartSeconds);
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  std::string headless = run.Stdout;
  std::erase(headless, '\r');
  EXPECT_TRUE(headless == rows_) << "the rows the reader got are not quelvarn-trace's for " << frames << " frames";
}

const Scenarios::Launcher kWindows{
    "Windows",
    [] {
      return EnvOr("QUELVARN_WINDOWS_PROGRAM", "").empty() ? "QUELVARN_WINDOWS_PROGRAM is not set" : "";
    },
    [](const fs::path& dir, const std::vector<std::string>& args) {
      const fs::path copy = dir / "quelvarn.exe";
      fs::copy_file(EnvOr("QUELVARN_WINDOWS_PROGRAM", ""), copy, fs::copy_options::overwrite_existing);
      Harness::ProgramOptions options;
      options.Path = EnvOr("QUELVARN_WINE", "wine");
      options.Args = {copy.string()};
      options.Args.insert(options.Args.end(), args.begin(), args.end());
      options.Env = {{"WINEDEBUG", "-all"}};
      return options;
    },
    [](const fs::path& path) { return WindowsPath(path); },
    kStartSeconds,
    // With no window manager to answer, Wine leaves a maximised window's X
    // window at its size while the program's client area becomes the
    // screen's: the window shows only a corner of each frame.
    false,
    // At 37 x 23 the X window shows frames drawn for another size (Windows
    // keeps a captioned window larger than that); left out, as before.
    false};
INSTANTIATE_TEST_SUITE_P(Windows, WindowScenario, ::testing::Values(&kWindows), Scenarios::LauncherName);

}  // namespace
