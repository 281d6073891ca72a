// The real quelvarn's command line on a private Xvfb: the usage and the
// version, bad arguments, a replay against quelvarn-trace, a recording of
// real key presses replayed headless, the frame rate of --fps, --vsync and
// the end after --frames.
//
// The rows of --trace are the shared measure: a frame of the window and a
// frame of quelvarn-trace write the same row when they run the same
// simulation, so a live run and a headless replay must agree byte for byte.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/TestSupport.h"
#include "tests/harness/Harness.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartSeconds = 60;  // a loaded machine starts Mesa slowly
constexpr double kRunSeconds = 120;
constexpr double kQuickSeconds = 30;

Harness::Xvfb& Server() {
  static Harness::Xvfb server;
  return server;
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The frame of the last complete row of a trace that is being written; 0
// while there is none.
std::uint64_t LastFrame(const std::filesystem::path& trace) {
  const std::string text = Harness::ReadFile(trace);
  const std::size_t end = text.rfind('\n');
  if (end == std::string::npos || end == 0) return 0;
  const std::size_t start = text.rfind('\n', end - 1);
  if (start == std::string::npos) return 0;  // the header only
  return std::strtoull(text.c_str() + start + 1, nullptr, 10);
}

int CountLines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

class CommandLineTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const { return dir_.Path() / name; }

  // The program as the build made it, beside its images; display "" runs
  // it with no DISPLAY, where asking for a window would fail with exit 1.
  Harness::ProgramOptions Quelvarn(std::vector<std::string> args, const std::string& display) const {
    Harness::ProgramOptions o;
    o.Path = Harness::ProgramPath();
    o.Args = std::move(args);
    o.Display = display;
    o.WorkDir = dir_.Path();
    return o;
  }

  // The program under sh -c, after the shell's own command (descriptors
  // closed, a limit set).
  Harness::ProgramOptions UnderShell(const std::string& shell, std::vector<std::string> args,
                                     const std::string& display) const {
    Harness::ProgramOptions o = Quelvarn({"-c", shell + "; exec \"$0\" \"$@\"", Harness::ProgramPath().string()},
                                         display);
    o.Path = "/bin/sh";
    o.Args.insert(o.Args.end(), args.begin(), args.end());
    return o;
  }

  Harness::RunResult Trace(std::vector<std::string> args) const {
    Harness::ProgramOptions o;
    o.Path = QUELVARN_TRACE_PATH;
    o.Args = std::move(args);
    o.WorkDir = dir_.Path();
    return Harness::Run(o, kRunSeconds);
  }

  // Starts the program on the server and waits for its window, focused.
  void Start(std::vector<std::string> args) {
    program_ = std::make_unique<Harness::Program>(Quelvarn(std::move(args), Server().Display()));
    x_ = std::make_unique<Harness::XClient>(Server().Display());
    window_ = x_->FindViewableWindow("Quelvarn", kStartSeconds);
    ASSERT_NE(window_, 0u) << "no window; stderr: " << program_->Stderr();
    ASSERT_TRUE(x_->Focus(window_));
  }

  // Waits until the trace has reached frame.
  void WaitForFrame(std::uint64_t frame) {
    ASSERT_TRUE(Harness::WaitUntil([&] { return LastFrame(Path("live.csv")) >= frame; }, kRunSeconds))
        << "the trace stayed at frame " << LastFrame(Path("live.csv")) << "; stderr: "
        << program_->Stderr();
  }

  // Waits for the end of a run that ends by itself, for as long as its
  // trace goes on: how long its frames take depends on the machine's load,
  // but a trace that stays at one frame for kRunSeconds is a hang. Wait's
  // exit code.
  int WaitForEndWhileFramesRun() {
    for (;;) {
      const std::uint64_t seen = LastFrame(Path("live.csv"));
      const bool moved = Harness::WaitUntil(
          [&] { return !program_->Running() || LastFrame(Path("live.csv")) > seen; }, kRunSeconds, 0.1);
      if (!moved || !program_->Running()) return program_->Wait(0);
    }
  }

  void TearDown() override {
    if (program_ && program_->Running()) {
      program_->Kill();
      ADD_FAILURE() << "the program was still running at the end of the test";
    }
  }

  Harness::TempDir dir_;
  std::unique_ptr<Harness::Program> program_;
  std::unique_ptr<Harness::XClient> x_;
  Harness::WindowId window_ = 0;
};

TEST_F(CommandLineTest, HelpAndVersionPrintOnStdoutAndEndWithoutAWindow) {
  for (const char* asked : {"--help", "-h"}) {
    const Harness::RunResult help = Harness::Run(Quelvarn({asked}, ""), kQuickSeconds);
    EXPECT_EQ(help.ExitCode, 0) << asked << ": " << help.Stderr;
    EXPECT_EQ(help.Stdout.rfind("Usage: quelvarn", 0), 0u) << asked << ": " << help.Stdout;
    for (const char* option : {"--fps N", "--vsync", "--frames N", "--trace FILE", "--record FILE",
                               "--replay FILE", "--version", "-h, --help"})
      EXPECT_NE(help.Stdout.find(option), std::string::npos) << option;
    EXPECT_EQ(help.Stderr, "") << asked;
  }

  const Harness::RunResult version = Harness::Run(Quelvarn({"--version"}, ""), kQuickSeconds);
  EXPECT_EQ(version.ExitCode, 0) << version.Stderr;
  EXPECT_EQ(version.Stdout, "quelvarn " QUELVARN_VERSION "\n");
  EXPECT_EQ(version.Stderr, "");
}

// Bad arguments: exit code 2 and one line on stderr naming the argument.
// The runs have no display, so an attempt at a window would end with exit
// code 1 instead.
struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "DIR/" stands for the test's directory
  const char* message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadArguments : public CommandLineTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadArguments, EndWithExitCode2AndOneLineNamingThemBeforeAnyWindow) {
  const BadCase& c = GetParam();
  WriteAll(Path("good.keys"), "1 down Up\n");
  auto expand = [this](std::string s) {
    for (std::size_t at; (at = s.find("DIR/")) != std::string::npos;)
      s.replace(at, 4, dir_.Path().string() + "/");
    return s;
  };
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a));
  const Harness::RunResult run = Harness::Run(Quelvarn(args, ""), kQuickSeconds);
  EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr.rfind("quelvarn: ", 0), 0u) << run.Stderr;
  EXPECT_NE(run.Stderr.find(expand(c.message)), std::string::npos) << run.Stderr;
  EXPECT_EQ(CountLines(run.Stderr), 1) << run.Stderr;
  EXPECT_EQ(run.Stderr.back(), '\n');
  EXPECT_EQ(Harness::ReadFile(Path("good.keys")), "1 down Up\n") << "the key file was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Quelvarn, BadArguments,
    ::testing::Values(
        BadCase{"UnknownOption", {"--bogus"}, "unknown option '--bogus'"},
        BadCase{"ShortOption", {"-f", "60"}, "unknown option '-f'"},
        BadCase{"StrayArgument", {"--vsync", "fast"}, "unexpected argument 'fast'"},
        BadCase{"FlagWithValue", {"--vsync=1"}, "--vsync takes no value"},
        BadCase{"FpsWithoutValue", {"--fps"}, "--fps needs a value"},
        BadCase{"FpsZero", {"--fps", "0"}, "--fps: '0' is not a number from 1 to 1000"},
        BadCase{"FpsAboveTheRange", {"--fps", "1001"}, "--fps: '1001' is not a number from 1 to 1000"},
        BadCase{"FpsNotANumber", {"--fps=sixty"}, "--fps: 'sixty' is not a number"},
        BadCase{"FpsFraction", {"--fps", "59.9"}, "--fps: '59.9' is not a number"},
        BadCase{"FramesWithoutValue", {"--fps", "60", "--frames"}, "--frames needs a value"},
        BadCase{"FramesZero", {"--frames", "0"}, "--frames: '0' is not a positive integer"},
        BadCase{"FramesNegative", {"--frames", "-5"}, "--frames: '-5' is not a positive integer"},
        BadCase{"FramesAboveTheLimit", {"--frames", "1000000000000000000"},
                "--frames: '1000000000000000000' is above the limit 999999999999999999"},
        BadCase{"TraceWithoutValue", {"--trace"}, "--trace needs a value"},
        BadCase{"TraceEmpty", {"--trace="}, "--trace needs a file name"},
        BadCase{"TraceInAMissingDirectory", {"--trace", "DIR/none/live.csv"},
                "cannot write trace file 'DIR/none/live.csv'"},
        BadCase{"RecordInAMissingDirectory", {"--record", "DIR/none/rec.keys"},
                "cannot write key file 'DIR/none/rec.keys'"},
        BadCase{"ReplayMissing", {"--replay", "DIR/none.keys"}, "cannot read key file 'DIR/none.keys'"},
        BadCase{"RecordOverTheReplay", {"--replay", "DIR/good.keys", "--record", "DIR/./good.keys"},
                "--record 'DIR/./good.keys' is the file of --replay"},
        BadCase{"TraceOverTheReplay", {"--replay", "DIR/good.keys", "--trace", "DIR/good.keys"},
                "--trace 'DIR/good.keys' is the file of --replay"},
        BadCase{"TraceAndRecordOneFile", {"--trace", "DIR/out", "--record", "DIR/out"},
                "--record 'DIR/out' is the file of --trace"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad key file is refused as quelvarn-trace refuses it, word for word.
TEST_F(CommandLineTest, ReplayChecksTheKeyFileAsTheTraceToolDoes) {
  const std::string cases[] = {
      "1 down Up\n2 press Up\n",
      "5 down Up\n4 up Up\n",
      "1 down Escape\n",
      "99999999999999999999 char L\n",
      "# long\n" + std::string(5000, '#') + "\n",
  };
  for (const std::string& text : cases) {
    WriteAll(Path("bad.keys"), text);
    const std::string keys = Path("bad.keys").string();
    const Harness::RunResult tool = Trace({"--keys", keys});
    const Harness::RunResult run = Harness::Run(Quelvarn({"--replay", keys}, ""), kQuickSeconds);
    EXPECT_EQ(tool.ExitCode, 2) << text;
    EXPECT_EQ(run.ExitCode, 2) << text << run.Stderr;
    ASSERT_EQ(tool.Stderr.rfind("quelvarn-trace: ", 0), 0u) << tool.Stderr;
    ASSERT_EQ(run.Stderr.rfind("quelvarn: ", 0), 0u) << run.Stderr;
    EXPECT_EQ(run.Stderr.substr(10), tool.Stderr.substr(16));
    EXPECT_EQ(run.Stdout, "");
  }
}

// Walks into the wall z = 36 and is held there, turns, walks into the
// slanted wall, rises to the ceiling, and switches the ball to lines and
// back, all before frame 450.
const char kWalk[] =
    "# into the far wall and along it\n"
    "1 down Up\n"
    "150 char L\n"
    "200 up Up\n"
    "200 down Left\n"
    "240 up Left\n"
    "240 down Up\n"
    "300 down Space\n"
    "300 down Right\n"
    "320 up Right\n"
    "320 up Space\n"
    "350 char S\n"
    "380 up Up\n"
    "380 down PageUp\n"
    "420 up PageUp\n"
    "425 down Home\n"
    "430 up Home\n";

TEST_F(CommandLineTest, ReplayWritesTheRowsOfTheTraceToolByteForByte) {
  WriteAll(Path("walk.keys"), kWalk);
  const Harness::RunResult live = Harness::Run(
      Quelvarn({"--replay", Path("walk.keys").string(), "--frames", "450", "--trace",
                Path("live.csv").string()},
               Server().Display()),
      kRunSeconds);
  ASSERT_EQ(live.ExitCode, 0) << live.Stderr;
  const Harness::RunResult headless = Trace({"--keys", Path("walk.keys").string(), "--frames", "450"});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  const std::string rows = Harness::ReadFile(Path("live.csv"));
  EXPECT_EQ(CountLines(rows), 451);
  EXPECT_TRUE(rows == headless.Stdout) << "the live rows differ from quelvarn-trace's";

  // The walk did what it says: held at the far wall, lines mode on and off,
  // risen, turned.
  std::istringstream in(rows);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 451u);
  auto field = [&](int frame, int column) {
    std::istringstream row(lines[std::size_t(frame)]);
    std::string f;
    for (int i = 0; i <= column; ++i) std::getline(row, f, ',');
    return f;
  };
  EXPECT_EQ(field(150, 13), field(199, 13)) << "not held at the wall";
  EXPECT_EQ(field(200, 10), "1");
  EXPECT_EQ(field(360, 10), "0");
  EXPECT_NE(field(420, 12), "0");
  EXPECT_NE(field(450, 15), "180");
}

// Real key presses, a resize between them (its extra frame counts like any
// other), and the recording replayed headless gives the same rows. The
// frame rate is held low so that the presses span many frames, and the end
// lies far enough out (12 s) for a slow, loaded machine to finish them.
TEST_F(CommandLineTest, RecordingOfRealKeysReplaysExactlyHeadless) {
  constexpr int kFrames = 3000;
  ASSERT_NO_FATAL_FAILURE(Start({"--record", Path("rec.keys").string(), "--trace",
                                 Path("live.csv").string(), "--frames", std::to_string(kFrames),
                                 "--fps", "250"}));
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(10));
  x_->Key(XK_Up, true);
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(LastFrame(Path("live.csv")) + 40));
  x_->Key(XK_Up, false);
  x_->Tap(XK_l);
  x_->Key(XK_Left, true);
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(LastFrame(Path("live.csv")) + 20));
  x_->Key(XK_Left, false);
  x_->Resize(window_, 320, 240);
  ASSERT_TRUE(Harness::WaitUntil([&] { return x_->Geometry(window_).Width == 320; }, kRunSeconds));
  x_->Key(XK_Prior, true);
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(LastFrame(Path("live.csv")) + 15));
  x_->Key(XK_Prior, false);
  x_->Tap(XK_s);
  x_->Tap(XK_x);  // no key of the program: not recorded
  const std::uint64_t lastKeys = LastFrame(Path("live.csv"));
  ASSERT_LT(lastKeys, std::uint64_t(kFrames) - 20) << "the presses ran past the end";
  EXPECT_EQ(WaitForEndWhileFramesRun(), 0) << program_->Stderr();

  const std::string recorded = Harness::ReadFile(Path("rec.keys"));
  for (const char* event : {" down Up\n", " up Up\n", " char l\n", " down Left\n", " up Left\n",
                            " down PageUp\n", " up PageUp\n", " char s\n"})
    EXPECT_NE(recorded.find(event), std::string::npos) << event << " not in:\n" << recorded;
  EXPECT_EQ(recorded.find(" char x"), std::string::npos) << recorded;

  const Harness::RunResult headless =
      Trace({"--keys", Path("rec.keys").string(), "--frames", std::to_string(kFrames)});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  const std::string rows = Harness::ReadFile(Path("live.csv"));
  EXPECT_EQ(CountLines(rows), kFrames + 1);
  EXPECT_TRUE(rows == headless.Stdout) << "the replay of the recording differs; recording:\n"
                                       << recorded;
}

// However the program ends short of a crash the recording is there: here
// by SIGTERM, with a key still held.
TEST_F(CommandLineTest, RecordingIsKeptWhenTheProgramIsTerminated) {
  ASSERT_NO_FATAL_FAILURE(Start({"--record", Path("rec.keys").string(), "--trace",
                                 Path("live.csv").string(), "--fps", "100"}));
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(5));
  x_->Key(XK_End, true);
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(LastFrame(Path("live.csv")) + 10));
  kill(program_->Pid(), SIGTERM);
  EXPECT_EQ(program_->Wait(kRunSeconds), 0) << program_->Stderr();
  x_->Key(XK_End, false);
  const std::string recorded = Harness::ReadFile(Path("rec.keys"));
  EXPECT_NE(recorded.find(" down End\n"), std::string::npos) << recorded;
  const Harness::RunResult check = Trace({"--keys", Path("rec.keys").string(), "--frames", "1"});
  EXPECT_EQ(check.ExitCode, 0) << check.Stderr;
}

// A quit signal does not wait for a frame that names millions of events:
// here 64 MiB of presses and releases (QUELVARN_REPLAY_MIB in
// scripts/stress), all before frame 1, each one recorded as it is
// delivered. The delivery stops at the signal, and what was delivered is
// what the recording and the rows hold.
// QUELVARN_REPLAY_MIB of presses and releases of Up, all before frame 1
// (64 MiB unless it says otherwise).
std::string ManyKeyEvents() {
  const std::size_t bytes = std::size_t(EnvSetting("QUELVARN_REPLAY_MIB", 64)) << 20;
  const std::string pair = "1 down Up\n1 up Up\n";
  std::string text;
  text.reserve(bytes);
  while (text.size() + pair.size() <= bytes) text += pair;
  return text;
}

TEST_F(CommandLineTest, QuitSignalStopsAReplayInsideItsFrame) {
  const std::string text = ManyKeyEvents();
  const std::size_t bytes = text.size();
  WriteAll(Path("many.keys"), text);
  ASSERT_NO_FATAL_FAILURE(Start({"--replay", Path("many.keys").string(), "--record",
                                 Path("rec.keys").string(), "--trace", Path("live.csv").string()}));
  ASSERT_TRUE(Harness::WaitUntil(
      [&] { return std::filesystem::file_size(Path("rec.keys")) > (1u << 20); }, kRunSeconds));
  const Clock::time_point signalled = Clock::now();
  kill(program_->Pid(), SIGTERM);
  // scripts/stress holds the end to the second a quit may take.
  EXPECT_EQ(program_->Wait(EnvSetting("QUELVARN_QUIT_SECONDS", kQuickSeconds)), 0) << program_->Stderr();
  std::printf("%zu MiB replayed: ended %.3f s after SIGTERM\n", bytes >> 20,
              std::chrono::duration<double>(Clock::now() - signalled).count());
  const std::string recorded = Harness::ReadFile(Path("rec.keys"));
  EXPECT_LT(recorded.size(), text.size()) << "every event was delivered before the end";
  const std::uint64_t frames = LastFrame(Path("live.csv"));
  ASSERT_GE(frames, 1u);
  const Harness::RunResult headless =
      Trace({"--keys", Path("rec.keys").string(), "--frames", std::to_string(frames)});
  ASSERT_EQ(headless.ExitCode, 0) << headless.Stderr;
  EXPECT_TRUE(Harness::ReadFile(Path("live.csv")) == headless.Stdout)
      << "the rows are not those of the recorded events";
}

// True while the process has the file open.
bool HasOpen(pid_t pid, const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", error), end;
  for (; !error && fd != end; fd.increment(error)) {
    std::error_code same;
    if (std::filesystem::equivalent(fd->path(), file, same) && !same) return true;
  }
  return false;
}

// Reading a large key file comes before any window and takes seconds (a
// 256 MiB one some 2.6 s): a quit signal then ends the program as it does
// in the rest of start-up, at once, with exit code 0 and no word, and its
// outputs (opened only once the file is read) are as they were.
TEST_F(CommandLineTest, QuitSignalWhileTheKeyFileIsReadEndsAtOnce) {
  WriteAll(Path("many.keys"), ManyKeyEvents());
  WriteAll(Path("old.csv"), "kept\n");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    program_ = std::make_unique<Harness::Program>(
        Quelvarn({"--replay", Path("many.keys").string(), "--record", Path("rec.keys").string(), "--trace",
                  Path("old.csv").string()},
                 Server().Display()));
    ASSERT_TRUE(Harness::WaitUntil([&] { return HasOpen(program_->Pid(), Path("many.keys")); }, kStartSeconds))
        << "never seen reading the key file; stderr: " << program_->Stderr();
    const Clock::time_point signalled = Clock::now();
    kill(program_->Pid(), signal);
    EXPECT_EQ(program_->Wait(EnvSetting("QUELVARN_QUIT_SECONDS", kQuickSeconds)), 0) << program_->Stderr();
    std::printf("%s while reading the key file: ended %.3f s after it\n", strsignal(signal),
                std::chrono::duration<double>(Clock::now() - signalled).count());
    EXPECT_EQ(program_->Stderr(), "");
    EXPECT_FALSE(std::filesystem::exists(Path("rec.keys")));
    EXPECT_EQ(Harness::ReadFile(Path("old.csv")), "kept\n");
  }
}

// Key files are read on a stack of 72 KiB (ulimit -s 72), by both programs.
TEST_F(CommandLineTest, KeyFilesAreReadOnASmallStack) {
  WriteAll(Path("walk.keys"), kWalk);
  const std::vector<std::pair<int, std::uint64_t>> smallStack{{RLIMIT_STACK, 72 * 1024}};
  Harness::ProgramOptions live = Quelvarn(
      {"--replay", Path("walk.keys").string(), "--frames", "450", "--trace", Path("live.csv").string()},
      Server().Display());
  live.Limits = smallStack;
  const Harness::RunResult run = Harness::Run(live, kRunSeconds);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  Harness::ProgramOptions tool;
  tool.Path = QUELVARN_TRACE_PATH;
  tool.Args = {"--keys", Path("walk.keys").string(), "--frames", "450"};
  tool.Limits = smallStack;
  const Harness::RunResult headless = Harness::Run(tool, kRunSeconds);
  EXPECT_EQ(headless.ExitCode, 0) << headless.Stderr;
  EXPECT_TRUE(Harness::ReadFile(Path("live.csv")) == headless.Stdout);
}

// The replay drives the scene; the window's own keys then move nothing.
TEST_F(CommandLineTest, DuringAReplayTheKeyboardDrivesOnlyEscapeAndEnter) {
  WriteAll(Path("still.keys"), "1 char L\n");
  ASSERT_NO_FATAL_FAILURE(Start({"--replay", Path("still.keys").string(), "--trace",
                                 Path("live.csv").string(), "--fps", "100"}));
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(5));
  x_->Key(XK_Up, true);
  x_->Tap(XK_s);
  ASSERT_NO_FATAL_FAILURE(WaitForFrame(LastFrame(Path("live.csv")) + 20));
  x_->Key(XK_Up, false);
  x_->Tap(XK_Escape);
  EXPECT_EQ(program_->Wait(kRunSeconds), 0) << program_->Stderr();
  const std::string rows = Harness::ReadFile(Path("live.csv"));
  const std::uint64_t frames = LastFrame(Path("live.csv"));
  const Harness::RunResult headless =
      Trace({"--keys", Path("still.keys").string(), "--frames", std::to_string(frames)});
  EXPECT_TRUE(rows == headless.Stdout) << "the window's keys changed the scene";
}

// A paced run never draws a frame early: frames frames span at least
// frames - 1 periods, start-up on top. Unpaced, they would take a fraction
// of that. (The schedule itself is checked to the nanosecond in
// FramePacerTest; this is the real program on a real clock.)
double SecondsOfARun(const Harness::ProgramOptions& options, Harness::RunResult& run) {
  const Clock::time_point start = Clock::now();
  run = Harness::Run(options, kRunSeconds);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(CommandLineTest, FpsPacesTheFrames) {
  Harness::RunResult run;
  const double seconds = SecondsOfARun(
      Quelvarn({"--fps", "30", "--frames", "60", "--trace", Path("live.csv").string()}, Server().Display()),
      run);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(CountLines(Harness::ReadFile(Path("live.csv"))), 61);
  EXPECT_GE(seconds, 59.0 / 30) << "60 frames at --fps 30";
}

// --vsync asks for a swap interval of 1; Xvfb has no vertical blank to wait
// for and its XRandR mode no refresh rate, which the program says in one
// line, and it paces the frames at 60 a second instead.
TEST_F(CommandLineTest, VsyncRunsAndSaysWhenTheDisplayCannotSync) {
  Harness::RunResult run;
  const double seconds = SecondsOfARun(
      Quelvarn({"--vsync", "--frames", "120", "--trace", Path("live.csv").string()}, Server().Display()),
      run);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(CountLines(Harness::ReadFile(Path("live.csv"))), 121);
  EXPECT_EQ(run.Stderr,
            "quelvarn: --vsync: this display cannot sync the swaps; the frames are paced on the clock "
            "instead, at 60 a second (the display does not say its refresh rate)\n");
  EXPECT_GE(seconds, 119.0 / 60) << "120 frames at 60 a second";
}

// With stdin, stdout and stderr closed, the outputs and the X connection
// take descriptors of their own: the rows and the recording hold nothing
// but themselves (the --vsync line goes nowhere), and the program ends.
TEST_F(CommandLineTest, ClosedStandardDescriptorsTakeNoOutput) {
  const Harness::RunResult run = Harness::Run(
      UnderShell("exec <&- >&- 2>&-",
                 {"--frames", "5", "--vsync", "--trace", Path("live.csv").string(), "--record", Path("rec.keys").string()},
                 Server().Display()),
      kRunSeconds);
  EXPECT_EQ(run.ExitCode, 0);
  const Harness::RunResult headless = Trace({"--frames", "5"});
  EXPECT_TRUE(Harness::ReadFile(Path("live.csv")) == headless.Stdout) << Harness::ReadFile(Path("live.csv"));
  EXPECT_EQ(Harness::ReadFile(Path("rec.keys")),
            "# key events recorded by quelvarn; replay: quelvarn --replay FILE\n");
}

// A start that is refused (exit 2) or fails (no display, exit 1) changes no
// output: existing files keep their bytes, and a file it created to check
// the name is gone again, also behind a link that pointed nowhere.
TEST_F(CommandLineTest, RefusedOrFailedStartsLeaveTheOutputsAsTheyWere) {
  const std::string rows = Trace({"--frames", "1000"}).Stdout;
  const std::string keys = "1 down Up\n";
  WriteAll(Path("walk.csv"), rows);
  WriteAll(Path("walk.keys"), keys);
  std::filesystem::create_symlink("fresh.keys", Path("link.keys"));
  struct Start {
    std::vector<std::string> args;
    bool display;
    int code;
  };
  const std::string csv = Path("walk.csv").string(), rec = Path("walk.keys").string();
  const Start starts[] = {
      {{"--trace", csv, "--record", Path("none/x.keys").string()}, true, 2},
      {{"--trace", csv, "--fps", "0"}, true, 2},
      {{"--trace", csv, "--record", rec}, false, 1},
      {{"--trace", Path("new.csv").string(), "--record", Path("link.keys").string()}, false, 1},
  };
  for (const Start& start : starts) {
    const Harness::RunResult run =
        Harness::Run(Quelvarn(start.args, start.display ? Server().Display() : ""), kQuickSeconds);
    EXPECT_EQ(run.ExitCode, start.code) << start.args[1] << ": " << run.Stderr;
    EXPECT_EQ(CountLines(run.Stderr), 1) << run.Stderr;
    EXPECT_TRUE(Harness::ReadFile(Path("walk.csv")) == rows) << start.args[1] << " emptied or changed the rows";
    EXPECT_EQ(Harness::ReadFile(Path("walk.keys")), keys);
    EXPECT_FALSE(std::filesystem::exists(Path("new.csv")));
    EXPECT_FALSE(std::filesystem::exists(Path("fresh.keys"))) << "created through the link and left";
  }
}

// Two outputs that are one file, under any names: refused with exit code 2
// before either is changed.
TEST_F(CommandLineTest, OutputsThatAreOneFileAreRefused) {
  WriteAll(Path("old.csv"), "kept\n");
  std::filesystem::create_hard_link(Path("old.csv"), Path("hard.keys"));
  std::filesystem::create_symlink("run.csv", Path("link.csv"));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--trace", Path("link.csv").string(), "--record", Path("run.csv").string()}, "--record '"},
      {{"--trace", Path("old.csv").string(), "--record", Path("hard.keys").string()}, "--record '"},
      {{"--record", Path("old.csv").string(), "--replay", Path("hard.keys").string()}, "--record '"},
  };
  for (const Case& c : cases) {
    const Harness::RunResult run = Harness::Run(Quelvarn(c.args, Server().Display()), kQuickSeconds);
    EXPECT_EQ(run.ExitCode, 2) << run.Stderr;
    EXPECT_EQ(run.Stderr.rfind(std::string("quelvarn: ") + c.message, 0), 0u) << run.Stderr;
    EXPECT_NE(run.Stderr.find("' is the file of --"), std::string::npos) << run.Stderr;
    EXPECT_EQ(CountLines(run.Stderr), 1) << run.Stderr;
    EXPECT_EQ(Harness::ReadFile(Path("old.csv")), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(Path("run.csv")));
  }
}

// The first write that fails ends the run: exit code 1 and one line naming
// the file and the cause, also for a recording that never got a key.
TEST_F(CommandLineTest, FirstFailedWriteEndsTheRunWithExitCode1) {
  struct Case {
    const char* option;
    const char* message;
  };
  for (const Case c : {Case{"--record", "quelvarn: cannot write key file '/dev/full': No space left on device\n"},
                       Case{"--trace", "quelvarn: cannot write trace file '/dev/full': No space left on device\n"}}) {
    const std::string other = std::string(c.option) == "--trace" ? "--record" : "--trace";
    const std::string otherFile = Path(other == "--trace" ? "live.csv" : "rec.keys").string();
    const Harness::RunResult run = Harness::Run(
        Quelvarn({c.option, "/dev/full", other, otherFile, "--frames", "100000"}, Server().Display()), kRunSeconds);
    EXPECT_EQ(run.ExitCode, 1) << c.option;
    EXPECT_EQ(run.Stderr, c.message);
    // The header's write failed already: the first frame ends the run.
    if (other == "--trace") {
      EXPECT_EQ(LastFrame(otherFile), 1u) << "the run went on after the failed write";
    }
  }
}

}  // namespace
