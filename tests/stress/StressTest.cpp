// Stress of the real quelvarn on a private Xvfb: many starts and stops, a
// storm of resizes, storms of held, repeated and released keys, and a
// reader of the rows that stalls and reads on.
//
// Each run is bounded in count and time and ends by itself. The counts have
// short defaults for the suite; scripts/stress sets the long ones through
// the environment:
//   QUELVARN_STRESS_SEED          seed of every random choice (default: new)
//   QUELVARN_STRESS_CYCLES        start-stop cycles (10)
//   QUELVARN_STRESS_RESIZES       resizes of the storm (100)
//   QUELVARN_STRESS_KEY_SECONDS   length of the key storm (3)
//   QUELVARN_STRESS_EXIT_SECONDS  limit from the request to the end (2)
//   QUELVARN_STRESS_SERVER_KILLS  runs whose X server is killed (4)
//   QUELVARN_STRESS_READER_RUNS   runs whose rows go to a reader that
//                                 stalls and reads on at random (3)
//   QUELVARN_SOAK_SECONDS         length of the soak's cycles (0: one
//                                 cycle of each end; scripts/soak: 600)
// The seed is printed, so a failing run can be repeated with it.
//
// The program reads one-colour images, so that a lit surface is a multiple
// of its image's colour and the ball's segments (pure red or yellow, drawn
// in lines mode) are the only pixels of their colours.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/harness/Harness.h"
#include "tests/harness/Stillness.h"
#include "tests/stress/XProbe.h"
#include "tools/make-images/JpegWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
using Harness::Image;
using Harness::ChangedOutsideSegments;
using Harness::IsSegmentColour;
using Harness::Rgb;

constexpr double kStartSeconds = 60;  // Mesa starts slowly on a loaded machine
constexpr double kWaitSeconds = 60;
constexpr int kClientWidth = 474, kClientHeight = 380;

const Rgb kWallColour{200, 150, 100};
const Rgb kPillarColour{100, 160, 220};
const Rgb kSphereColour{60, 220, 60};

double ExitLimit() { return EnvSetting("QUELVARN_STRESS_EXIT_SECONDS", 2); }

// One seed per test, printed before anything random happens.
std::mt19937 Random(const char* test) {
  std::uint32_t seed = std::random_device{}();
  if (const char* text = std::getenv("QUELVARN_STRESS_SEED"); text && *text)
    seed = std::uint32_t(std::strtoul(text, nullptr, 10));
  std::printf("%s: seed %u (QUELVARN_STRESS_SEED=%u repeats it)\n", test, seed, seed);
  std::fflush(stdout);
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  return std::mt19937(seed);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void WriteOneColourJpeg(const std::filesystem::path& path, Rgb colour) {
  constexpr int kSide = 16;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < kSide * kSide; ++i) rgb.insert(rgb.end(), {colour.R, colour.G, colour.B});
  ASSERT_TRUE(JpegWriter::WriteFile(
      path.string(), JpegWriter::Encode(kSide, kSide, JpegWriter::TSamples::Rgb, rgb, {.Quality = 100})));
}

bool Uniform(const Image& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (!(image.Pixel(x, y) == image.Pixel(0, 0))) return false;
  return true;
}

// The first frame has replaced the window's one-colour background.
bool FrameDrawn(const Image& image) { return !image.Empty() && !Uniform(image); }

// A lit, textured surface: its image's colour times the light, which lies
// between the ambient 0.18 and 0.98.
bool IsLitSurface(Rgb c, Rgb image) {
  const double k = c.R / double(image.R);
  auto near = [k](int channel, int full) { return std::abs(channel - k * full) <= 4; };
  return k >= 0.15 && k <= 1.0 && near(c.G, image.G) && near(c.B, image.B);
}

// The room is on screen: nearly every pixel is a lit wall or pillar, or the
// ball's segments. A window left undrawn shows its background grey instead.
bool ShowsRoom(const Image& image) {
  if (image.Empty()) return false;
  long room = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.Pixel(x, y);
      if (IsLitSurface(c, kWallColour) || IsLitSurface(c, kPillarColour) || IsSegmentColour(c)) ++room;
    }
  return room * 10 >= long(image.Width()) * image.Height() * 9;
}

Harness::Xvfb& Server() {
  static Harness::Xvfb server;
  return server;
}

class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WriteOneColourJpeg(dir_.Path() / "wall.jpg", kWallColour));
    ASSERT_NO_FATAL_FAILURE(WriteOneColourJpeg(dir_.Path() / "pillar.jpg", kPillarColour));
    ASSERT_NO_FATAL_FAILURE(WriteOneColourJpeg(dir_.Path() / "sphere.jpg", kSphereColour));
    copy_ = Harness::CopyProgramTo(dir_.Path());
    x_ = std::make_unique<Harness::XClient>(Server().Display());
  }

  void TearDown() override {
    if (program_ && program_->Running()) {
      program_->Kill();
      ADD_FAILURE() << "the program was still running at the end of the test";
    }
  }

  // Starts the program and waits until its window is shown, has the focus
  // and holds a drawn frame; firstFrame_ is the time that took, as seen by
  // polling (to within a grab, some 10 ms).
  void Start(const std::vector<std::string>& args = {}) {
    const auto started = Clock::now();
    Harness::ProgramOptions options;
    options.Path = copy_;
    options.Args = args;
    options.Display = Server().Display();
    options.WorkDir = dir_.Path();
    program_ = std::make_unique<Harness::Program>(options);
    window_ = x_->FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window_, 0u) << "no window named Quelvarn was shown; stderr: " << program_->Stderr();
    ASSERT_TRUE(x_->Focus(window_));
    ASSERT_TRUE(Harness::WaitUntil([&] { return FrameDrawn(x_->Grab(window_)); }, kWaitSeconds))
        << "no frame was drawn; stderr: " << program_->Stderr();
    firstFrame_ = Seconds(Clock::now() - started);
  }

  Image Grab() { return x_->Grab(window_); }

  // Polls grabs a tenth of a second apart until two in a row agree outside
  // the ball's segments: the camera has stopped.
  bool Settles(Image& settled) {
    return Harness::WaitUntilStill([&] { return Grab(); }, settled, kWaitSeconds);
  }

  // Holding Right turns the camera (or steps it, if Space were stuck), so the
  // picture changes: the program is still drawing and still takes keys.
  void ExpectTurnChangesThePicture() {
    ASSERT_TRUE(x_->Focus(window_));
    const Image before = Grab();
    x_->Key(XK_Right, true);
    const bool turned = Harness::WaitUntil(
        [&] { return ChangedOutsideSegments(Grab(), before) > 1000; }, kWaitSeconds);
    x_->Key(XK_Right, false);
    EXPECT_TRUE(turned) << "holding Right did not change the picture; stderr: " << program_->Stderr();
  }

  void EscapeAndExpectExitCode0() {
    ASSERT_TRUE(x_->Focus(window_));
    x_->Tap(XK_Escape);
    EXPECT_EQ(program_->Wait(kWaitSeconds), 0) << "stderr: " << program_->Stderr();
  }

  Harness::TempDir dir_;
  std::filesystem::path copy_;
  std::unique_ptr<Harness::XClient> x_;
  std::unique_ptr<Harness::Program> program_;
  Harness::WindowId window_ = 0;
  double firstFrame_ = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// A field of the process's status in kB (VmRSS, VmHWM); -1 when gone.
long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// How a run ended, as counted by the long runs.
struct TEndTally {
  int runs = 0, hangs = 0, signalDeaths = 0, wrongCodes = 0, wrongMessages = 0;
  std::vector<double> ends;

  // Counts the end of program, asked for at `asked`: code as Program::Wait
  // gives it, -1 for a hang.
  void Count(Harness::Program& program, int code, int expected, Clock::time_point asked) {
    ++runs;
    if (code < 0) {
      ++hangs;
      ADD_FAILURE() << "still running after the limit (killed); stderr: " << program.Stderr();
      return;
    }
    ends.push_back(Seconds(Clock::now() - asked));
    if (code > 128) {
      ++signalDeaths;
      ADD_FAILURE() << "ended by signal " << code - 128 << "; stderr: " << program.Stderr();
    } else if (code != expected) {
      ++wrongCodes;
      ADD_FAILURE() << "exit code " << code << ", not " << expected << "; stderr: " << program.Stderr();
    }
  }
};

// Every run ends, by Escape or by the window manager's close request, at a
// random moment from its first frame on, within the limit and with exit
// code 0. A run that does not end in time is killed and counts as a hang.
TEST_F(StressTest, StartStopCyclesEndWithinTheLimit) {
  auto random = Random("StartStopCyclesEndWithinTheLimit");
  const int cycles = int(EnvSetting("QUELVARN_STRESS_CYCLES", 10));
  const double limit = ExitLimit();
  std::uniform_int_distribution<int> delayMs(0, 1500), way(0, 1), immediately(0, 3);
  std::vector<double> ends, firstFrames;
  int hangs = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    // A quarter of the requests come right at the first frame.
    const int delay = immediately(random) == 0 ? 0 : delayMs(random);
    const bool escape = way(random) == 0;
    SCOPED_TRACE("cycle " + std::to_string(cycle) + ": " + (escape ? "Escape" : "close") + " after " +
                 std::to_string(delay) + " ms");
    ASSERT_NO_FATAL_FAILURE(Start());
    firstFrames.push_back(firstFrame_);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));  // the random moment itself
    ASSERT_TRUE(program_->Running()) << "the program ended by itself; stderr: " << program_->Stderr();

    if (escape) {
      ASSERT_TRUE(x_->Focus(window_));
    }
    const auto asked = Clock::now();
    if (escape)
      x_->Tap(XK_Escape);
    else
      x_->Close(window_);
    const int code = program_->Wait(limit);
    const double took = Seconds(Clock::now() - asked);
    if (code < 0) {
      ++hangs;
      ADD_FAILURE() << "still running " << limit << " s after the request (killed); stderr: "
                    << program_->Stderr();
      continue;
    }
    ends.push_back(took);
    EXPECT_EQ(code, 0) << "stderr: " << program_->Stderr();
  }
  std::printf("%d cycles, %d hangs; request to end: median %.3f s, max %.3f s (limit %.1f s); "
              "start to first frame: median %.3f s, max %.3f s\n",
              cycles, hangs, Median(ends), ends.empty() ? 0 : *std::max_element(ends.begin(), ends.end()), limit,
              Median(firstFrames),
              firstFrames.empty() ? 0 : *std::max_element(firstFrames.begin(), firstFrames.end()));
}

// The rows go to a FIFO whose reader stalls for up to 1.5 s and reads on,
// at random, and the run is ended at a random moment by any of the ends,
// with the reader either reading on or stalled. Each run must end within the
// limit. What the reader got is always whole rows, in order, the very bytes
// quelvarn-trace prints for those frames: nothing lost, mixed or cut in
// between. A reader that read on got every row (exit code 0); a stalled one
// may have missed the last, which the program then says (exit code 1).
TEST_F(StressTest, StallingReaderGetsWholeRowsAndNeverHoldsTheEnd) {
  auto random = Random("StallingReaderGetsWholeRowsAndNeverHoldsTheEnd");
  const int runs = int(EnvSetting("QUELVARN_STRESS_READER_RUNS", 3));
  const double limit = ExitLimit();
  std::uniform_int_distribution<int> pauseMs(0, 1500), endMs(500, 4000), coin(0, 1), end(0, 4);
  std::vector<double> ends;
  int missed = 0;
  for (int run = 1; run <= runs; ++run) {
    const std::filesystem::path fifo = dir_.Path() / ("rows" + std::to_string(run));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_NO_FATAL_FAILURE(Start({"--trace", fifo.string()}));
    std::string rows;
    char buffer[1 << 16];
    auto take = [&] {
      for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) rows.append(buffer, std::size_t(n));
    };
    // Stall and read in turn until the moment of the end.
    const auto endAt = Clock::now() + std::chrono::milliseconds(endMs(random));
    while (Clock::now() < endAt) {
      const auto until = std::min(endAt, Clock::now() + std::chrono::milliseconds(pauseMs(random)));
      const bool reading = coin(random) == 0;
      while (Clock::now() < until) {
        if (reading) take();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    const bool readOn = coin(random) == 0;
    const int way = end(random);
    SCOPED_TRACE("run " + std::to_string(run) + ": end " + std::to_string(way) +
                 (readOn ? ", reading on" : ", stalled"));
    if (way == 3) {
      ASSERT_TRUE(x_->Focus(window_));
    }
    const auto asked = Clock::now();
    switch (way) {
      case 0: ::kill(program_->Pid(), SIGTERM); break;
      case 1: ::kill(program_->Pid(), SIGINT); break;
      case 2: ::kill(program_->Pid(), SIGHUP); break;
      case 3: x_->Tap(XK_Escape); break;
      default: x_->Close(window_); break;
    }
    while (program_->Running() && Seconds(Clock::now() - asked) < limit) {
      if (readOn) take();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ends.push_back(Seconds(Clock::now() - asked));
    const int code = program_->Wait(0);
    take();
    ::close(reader);
    ASSERT_GE(code, 0) << "still running " << limit << " s after the request (killed)";
    const std::string err = program_->Stderr();
    if (code == 1) {
      ++missed;
      EXPECT_FALSE(readOn) << "a reader that read on missed rows: " << err;
      EXPECT_NE(err.find("its reader did not take the last"), std::string::npos) << err;
    } else {
      EXPECT_EQ(code, 0) << err;
    }
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.back(), '\n') << "a row cut short";
    const std::size_t lastRow = rows.rfind('\n', rows.size() - 2);
    const std::string frames = rows.substr(lastRow + 1, rows.find(',', lastRow) - lastRow - 1);
    Harness::ProgramOptions trace;
    trace.Path = QUELVARN_TRACE_PATH;
    trace.Args = {"--frames", frames};
    const Harness::RunResult headless = Harness::Run(trace, kWaitSeconds);
    EXPECT_TRUE(rows == headless.Stdout) << "the rows the reader got are not quelvarn-trace's for frames 1 to "
                                         << frames;
  }
  std::printf("%d runs, %d ended with rows the stalled reader had not taken; request to end: median %.3f s, "
              "max %.3f s (limit %.1f s)\n",
              runs, missed, Median(ends), Max(ends), limit);
}

// A thousand resizes (a hundred in the suite) while frames run, among them
// the flattest the window system allows. X11 has no window of height 0: the
// server refuses it with BadValue and the window keeps its size, so height 1
// is the smallest client area the program ever sees. Afterwards the program
// still runs, draws the room at the next size and turns with the keys.
TEST_F(StressTest, ResizeStormLeavesTheProgramDrawing) {
  auto random = Random("ResizeStormLeavesTheProgramDrawing");
  const int resizes = int(EnvSetting("QUELVARN_STRESS_RESIZES", 100));
  ASSERT_NO_FATAL_FAILURE(Start());
  x_->Tap(XK_l);  // lines mode: the ball is pure red or yellow segments

  std::uniform_int_distribution<int> kind(0, 9), width(1, 900), height(1, 700), flat(0, 2), pauseMs(0, 4);
  int refused = 0, zeroAsked = 0, minHeight = kClientHeight;
  for (int i = 1; i <= resizes; ++i) {
    int w = width(random), h = height(random);
    if (kind(random) < 3) h = flat(random);  // 0, 1 or 2 rows
    if (kind(random) == 0) w = flat(random);
    const int error = XProbe::ResizeError(*x_, window_, w, h);
    if (w == 0 || h == 0) {
      ++zeroAsked;
      EXPECT_EQ(error, 2) << "a side of 0 was not refused with BadValue";
      refused += error != 0;
    } else {
      EXPECT_EQ(error, 0) << w << " x " << h;
      minHeight = std::min(minHeight, h);
    }
    // Short pauses let frames run between the resizes, as a dragged edge does.
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
    if (i % 25 == 0) {
      ASSERT_TRUE(program_->Running()) << "after " << i << " resizes; stderr: " << program_->Stderr();
      EXPECT_GT(x_->Geometry(window_).Height, 0);
    }
  }
  std::printf("%d resizes: %d asked for a side of 0 (%d refused by the server), smallest height %d\n",
              resizes, zeroAsked, refused, minHeight);

  x_->Resize(window_, kClientWidth, kClientHeight);
  ASSERT_TRUE(Harness::WaitUntil(
      [&] {
        const Harness::Rect g = x_->Geometry(window_);
        return g.Width == kClientWidth && g.Height == kClientHeight;
      },
      kWaitSeconds));
  ASSERT_TRUE(program_->Running()) << "stderr: " << program_->Stderr();
  EXPECT_TRUE(Harness::WaitUntil([&] { return ShowsRoom(Grab()); }, kWaitSeconds))
      << "the room is not drawn after the storm";
  ASSERT_NO_FATAL_FAILURE(ExpectTurnChangesThePicture());
  EscapeAndExpectExitCode0();
}

// Every key of the table held, repeated and released in random order, with
// the L and S characters typed among them. When all are up again the
// held-key flags must all be false: the view stops changing apart from the
// ball, and stays still. (A flag whose motion is cancelled, such as walking
// into a wall, would not show here; the key handlers' own tests cover each
// flag directly.)
TEST_F(StressTest, KeyStormLeavesNoKeyHeld) {
  auto random = Random("KeyStormLeavesNoKeyHeld");
  const double seconds = EnvSetting("QUELVARN_STRESS_KEY_SECONDS", 3);
  ASSERT_NO_FATAL_FAILURE(Start());
  const bool repeats = XProbe::EnableAutoRepeat(*x_);

  const std::vector<Harness::KeySymbol> table = {XK_Up,    XK_Down,      XK_Left,      XK_Right, XK_Home,
                                                 XK_End,   XK_Page_Up,   XK_Page_Down, XK_space, XK_Return};
  std::vector<bool> held(table.size(), false);
  std::uniform_int_distribution<std::size_t> pick(0, table.size() - 1);
  std::uniform_int_distribution<int> action(0, 9), pauseMs(0, 40);
  long downs = 0, repeatsSent = 0, ups = 0, chars = 0;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    const std::size_t k = pick(random);
    const int a = action(random);
    if (a < 4) {  // down: a press, or a repeat of a held key
      x_->Key(table[k], true);
      ++(held[k] ? repeatsSent : downs);
      held[k] = true;
    } else if (a < 8) {
      if (held[k]) x_->Key(table[k], false), ++ups;
      held[k] = false;
    } else if (a == 8) {
      x_->Tap(action(random) < 5 ? XK_l : XK_s);
      ++chars;
    } else {  // let the server's auto-repeat and a few frames run
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
    }
    if ((downs + ups) % 64 == 0) {
      ASSERT_TRUE(program_->Running()) << "stderr: " << program_->Stderr();
    }
  }
  for (std::size_t k = 0; k < table.size(); ++k)
    if (held[k]) x_->Key(table[k], false), ++ups;
  std::printf("%.0f s of keys: %ld downs, %ld repeated downs, %ld ups, %ld characters; auto-repeat %s\n",
              seconds, downs, repeatsSent, ups, chars, repeats ? "on" : "off");
  ASSERT_TRUE(program_->Running()) << "stderr: " << program_->Stderr();

  x_->Tap(XK_l);
  Image settled;
  ASSERT_TRUE(Settles(settled)) << "the view kept changing after every key was released";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // frames run on; nothing may move
  EXPECT_EQ(ChangedOutsideSegments(Grab(), settled), 0) << "the view moved again with no key held";
  ASSERT_NO_FATAL_FAILURE(ExpectTurnChangesThePicture());
  EXPECT_TRUE(Settles(settled)) << "the view kept changing after Right was released";
  EscapeAndExpectExitCode0();
}

// The X server killed (SIGTERM or SIGKILL, at random) at a random moment
// from the program's start on: within its first 150 ms (start-up: the GL
// set-up and the images) in a third of the runs, later (frames) in the
// rest. Every run must end within the limit with exit code 1 and one line
// on stderr that names the cause (the lost connection, or no display when
// the server went before the program reached it): no hang, no crash.
TEST_F(StressTest, LostServerEndsEveryRunWithExitCode1AndOneLine) {
  auto random = Random("LostServerEndsEveryRunWithExitCode1AndOneLine");
  const int runs = int(EnvSetting("QUELVARN_STRESS_SERVER_KILLS", 4));
  const double limit = ExitLimit();
  std::uniform_int_distribution<int> early(0, 2), startUpMs(0, 150), framesMs(150, 1500), sigkill(0, 1);
  TEndTally tally;
  int startUp = 0;
  for (int run = 1; run <= runs; ++run) {
    const bool atStartUp = early(random) == 0;
    const int delay = atStartUp ? startUpMs(random) : framesMs(random);
    const int signal = sigkill(random) ? SIGKILL : SIGTERM;
    SCOPED_TRACE("run " + std::to_string(run) + ": server ended by " + (signal == SIGKILL ? "SIGKILL" : "SIGTERM") +
                 " " + std::to_string(delay) + " ms after the start");
    startUp += atStartUp;
    auto server = std::make_unique<Harness::Xvfb>();
    Harness::ProgramOptions options;
    options.Path = copy_;
    options.Display = server->Display();
    Harness::Program program(options);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    server->Stop(signal);
    const auto asked = Clock::now();
    const int code = program.Wait(limit);
    tally.Count(program, code, 1, asked);
    // A server gone before the program reached it is no display at all.
    const std::string err = program.Stderr();
    const bool named = err.find("lost the connection to the X server") != std::string::npos ||
                       err.find("no usable X display") != std::string::npos;
    if (code == 1 && (Lines(err) != 1 || !named)) {
      ++tally.wrongMessages;
      ADD_FAILURE() << "stderr is not the one line on the lost server: " << err;
    }
  }
  std::printf("%d runs (%d at start-up): %d hangs, %d signal deaths, %d other exit codes, %d other messages; "
              "server's end to the program's: median %.3f s, max %.3f s (limit %.1f s)\n",
              tally.runs, startUp, tally.hangs, tally.signalDeaths, tally.wrongCodes, tally.wrongMessages,
              Median(tally.ends), Max(tally.ends), limit);
}

// The soak of the real thing: cycles of start, keys, a resize and an end,
// the ends taken in turn: Escape, the window's close, SIGTERM, SIGHUP, the
// X server killed. Each run must end within the limit with its exit code
// (1 for the lost server, 0 otherwise). The resident memory of every run is
// sampled just before its end.
TEST_F(StressTest, SoakOfStartsKeysResizesAndEnds) {
  auto random = Random("SoakOfStartsKeysResizesAndEnds");
  enum TEnd { Escape, Close, Sigterm, Sighup, ServerKilled, EndCount };
  const char* const kEndNames[] = {"Escape", "close", "SIGTERM", "SIGHUP", "server killed"};
  const double seconds = EnvSetting("QUELVARN_SOAK_SECONDS", 0);
  const double limit = ExitLimit();
  const std::vector<Harness::KeySymbol> keys = {XK_Up, XK_Down, XK_Left, XK_Right, XK_Home, XK_End,
                                                XK_Page_Up, XK_Page_Down, XK_space, XK_l, XK_s};
  std::uniform_int_distribution<std::size_t> pickKey(0, keys.size() - 1);
  std::uniform_int_distribution<int> keyCount(1, 8), holdMs(0, 60), width(100, 900), height(80, 700);
  TEndTally tally;
  std::vector<double> rss;
  int byEnd[EndCount] = {};
  const auto start = Clock::now();
  std::unique_ptr<Harness::Xvfb> server;
  for (int cycle = 0; seconds > 0 ? Seconds(Clock::now() - start) < seconds : cycle < EndCount; ++cycle) {
    const TEnd end = TEnd(cycle % EndCount);
    SCOPED_TRACE("cycle " + std::to_string(cycle + 1) + ", ended by " + kEndNames[end]);
    if (!server) server = std::make_unique<Harness::Xvfb>();
    auto client = std::make_unique<Harness::XClient>(server->Display());
    Harness::XClient& x = *client;
    Harness::ProgramOptions options;
    options.Path = copy_;
    options.Display = server->Display();
    Harness::Program program(options);
    const Harness::WindowId window = x.FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window, 0u) << "no window; stderr: " << program.Stderr();
    ASSERT_TRUE(Harness::WaitUntil([&] { return FrameDrawn(x.Grab(window)); }, kWaitSeconds))
        << "no frame; stderr: " << program.Stderr();
    ASSERT_TRUE(x.Focus(window));
    for (int k = keyCount(random); k > 0; --k) {
      const Harness::KeySymbol key = keys[pickKey(random)];
      x.Key(key, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs(random)));
      x.Key(key, false);
    }
    x.Resize(window, width(random), height(random));
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs(random)));
    rss.push_back(double(StatusKilobytes(program.Pid(), "VmRSS")));

    const auto asked = Clock::now();
    switch (end) {
      case Escape:
        x.Focus(window);
        x.Tap(XK_Escape);
        break;
      case Close:
        x.Close(window);
        break;
      case Sigterm:
      case Sighup:
        ::kill(program.Pid(), end == Sigterm ? SIGTERM : SIGHUP);
        break;
      case ServerKilled:
      case EndCount:
        client.reset();  // the test's own connection would end the test with the server
        server->Stop(SIGKILL);
        break;
    }
    const int code = program.Wait(limit);
    tally.Count(program, code, end == ServerKilled ? 1 : 0, asked);
    ++byEnd[end];
    if (end == ServerKilled) server.reset();  // the next cycle starts a new one
  }
  std::printf("soak of %.0f s: %d runs (%d Escape, %d close, %d SIGTERM, %d SIGHUP, %d server killed): "
              "%d hangs, %d signal deaths, %d other exit codes; request to end: median %.3f s, max %.3f s; "
              "VmRSS before the end: median %.0f kB, max %.0f kB, first %.0f kB, last %.0f kB\n",
              Seconds(Clock::now() - start), tally.runs, byEnd[Escape], byEnd[Close], byEnd[Sigterm], byEnd[Sighup],
              byEnd[ServerKilled], tally.hangs, tally.signalDeaths, tally.wrongCodes, Median(tally.ends),
              Max(tally.ends), Median(rss), Max(rss), rss.empty() ? 0 : rss.front(), rss.empty() ? 0 : rss.back());
}

}  // namespace
