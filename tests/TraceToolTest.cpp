// quelvarn-trace as a process: its rows against the scene run here frame by
// frame, --every, key files, --svg, closed standard streams, progress, stop
// signals, and every kind of bad input (exit code 2, one message naming the
// file and line, nothing on stdout).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/SceneFixture.h"
#include "tests/harness/Harness.h"
#include "Tavrix_f/KeyScript.h"

extern char** environ;

namespace {

using namespace Tavrix_f;

struct Outcome {
  int exitCode = -1;  // -1 when the tool did not exit normally
  std::string out, err;
};

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

// How the tool's standard streams are set up: stdin empty, stdout and
// stderr in files, unless closed; stderr may be a terminal instead.
struct Streams {
  bool closeIn = false, closeOut = false, closeErr = false;
  int errFd = -1;  // when >= 0, stderr is this descriptor
  std::string outFile;  // when set, stdout is this file, appended to
};

// Reading the SVG back: a group by its id, the points of its polygons and
// the ends of its lines, in pixels.
struct Xy {
  double x = 0, y = 0;
};

std::string Group(const std::string& svg, const std::string& id) {
  const std::size_t start = svg.find("<g id=\"" + id + "\"");
  if (start == std::string::npos) return "";
  return svg.substr(start, svg.find("</g>", start) - start);
}

double Attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  return at == std::string::npos ? NAN : std::strtod(element.c_str() + at + name.size() + 3, nullptr);
}

std::vector<std::vector<Xy>> PolygonPoints(const std::string& group) {
  std::vector<std::vector<Xy>> polygons;
  const std::string tag = "points=\"";
  for (std::size_t at = group.find(tag); at != std::string::npos; at = group.find(tag, at + 1)) {
    std::istringstream in(group.substr(at + tag.size(), group.find('"', at + tag.size()) - at - tag.size()));
    std::vector<Xy> points;
    Xy p;
    char comma;
    while (in >> p.x >> comma >> p.y) points.push_back(p);
    polygons.push_back(points);
  }
  return polygons;
}

std::vector<Xy> LineEnds(const std::string& group) {
  std::vector<Xy> ends;
  for (std::size_t at = group.find("<line"); at != std::string::npos; at = group.find("<line", at + 1)) {
    const std::string line = group.substr(at, group.find('>', at) - at);
    ends.push_back({Attribute(line, "x1"), Attribute(line, "y1")});
    ends.push_back({Attribute(line, "x2"), Attribute(line, "y2")});
  }
  return ends;
}

double Cross(Xy o, Xy a, Xy b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull, corners in one turning direction, no three in a line.
std::vector<Xy> Hull(std::vector<Xy> p) {
  std::sort(p.begin(), p.end(), [](Xy a, Xy b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<Xy> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); h[k++] = p[i++])
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; h[k++] = p[--i])
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
  h.resize(k > 1 ? k - 1 : k);
  return h;
}

double Area(const std::vector<Xy>& poly) {
  double twice = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) twice += Cross({}, poly[i], poly[(i + 1) % poly.size()]);
  return std::fabs(twice) / 2;
}

// Inside a hull or within `slack` pixels of its edges.
bool Inside(const std::vector<Xy>& hull, Xy p, double slack) {
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Xy a = hull[i], b = hull[(i + 1) % hull.size()];
    if (Cross(a, b, p) / std::hypot(b.x - a.x, b.y - a.y) < -slack) return false;
  }
  return true;
}

// The number in a legend line that starts with `label`.
std::size_t LegendCount(const std::string& svg, const std::string& label) {
  const std::size_t at = svg.find(label);
  return at == std::string::npos ? 0 : std::strtoull(svg.c_str() + at + label.size(), nullptr, 10);
}

class TraceTool : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    std::string pattern = ::testing::TempDir() + "quelvarn-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override {
    for (const char* name : {"out", "err", "keys.txt", "run.svg", "again.svg"}) unlink(Path(name).c_str());
    rmdir((dir_ + "sub").c_str());
    rmdir(dir_.c_str());
    SceneFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  // Starts the tool with a display that does not exist: the tool must
  // never need one.
  pid_t Start(const std::vector<std::string>& args, const Streams& streams = {}) {
    std::vector<std::string> argv = {QUELVARN_TRACE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env = {"DISPLAY=:no-such-display", "WAYLAND_DISPLAY=no-such-display"};
    for (char** e = environ; *e; ++e) {
      const std::string_view var = *e;
      if (!var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY=")) env.emplace_back(var);
    }
    std::vector<char*> cenv;
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const std::string out = Path("out"), err = Path("err");
    unlink(out.c_str());
    unlink(err.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.closeIn)
      posix_spawn_file_actions_addclose(&actions, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams.closeOut)
      posix_spawn_file_actions_addclose(&actions, 1);
    else if (!streams.outFile.empty())
      posix_spawn_file_actions_addopen(&actions, 1, streams.outFile.c_str(), O_WRONLY | O_APPEND, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (streams.closeErr)
      posix_spawn_file_actions_addclose(&actions, 2);
    else if (streams.errFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, streams.errFd, 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << cargv[0];
      return -1;
    }
    return pid;
  }

  // Waits for the tool's end, for two minutes at most (then it is killed
  // and the test fails); its exit code and what it wrote.
  Outcome Finish(pid_t pid) {
    Outcome run;
    if (pid < 0) return run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    for (pid_t r; (r = waitpid(pid, &status, WNOHANG)) != pid;) {
      if (r < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the tool still ran after two minutes";
        kill(pid, SIGKILL);
        deadline += std::chrono::hours(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = Harness::ReadFile(Path("out"));
    run.err = Harness::ReadFile(Path("err"));
    return run;
  }

  Outcome Trace(const std::vector<std::string>& args, const Streams& streams = {}) {
    return Finish(Start(args, streams));
  }

  // The row must hold the scene's values as they are now, after `frame`.
  static void ExpectRowIsTheScene(const std::string& row, std::uint64_t frame) {
    const std::vector<std::string> f = Fields(row);
    ASSERT_EQ(f.size(), 16u) << row;
    EXPECT_EQ(f[0], std::to_string(frame));
    const TVector centre = BallCentre();
    const float floats[] = {centre.x,  centre.y,  centre.z,  BallDir.x, BallDir.y,
                            BallDir.z, BallSpeed, CamPos.x,  CamPos.y,  CamPos.z,
                            CamRot.x,  CamRot.y};
    const int columns[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15};
    for (int j = 0; j < 12; ++j) {
      const std::string& text = f[columns[j]];
      float value = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
      EXPECT_EQ(Bits(value), Bits(floats[j])) << "frame " << frame << " column " << columns[j];
    }
    EXPECT_EQ(f[8], BallArmed ? "1" : "0") << "frame " << frame;
    EXPECT_EQ(f[10], LinesMode ? "1" : "0") << "frame " << frame;
  }

  static void Deliver(const Tavrix_f::KeyEvent& e) {
    std::uint16_t key = e.Key;
    char c = e.Char;
    if (e.Action == Tavrix_f::KeyAction::Down) FormKeyDown(nullptr, key, 0);
    if (e.Action == Tavrix_f::KeyAction::Up) FormKeyUp(nullptr, key, 0);
    if (e.Action == Tavrix_f::KeyAction::Char) FormKeyPress(nullptr, c);
  }

  std::string dir_;
};

const char kHeader[] =
    "frame,ball_x,ball_y,ball_z,dir_x,dir_y,dir_z,speed,armed,contact,lines,"
    "cam_x,cam_y,cam_z,pitch,heading";

TEST_F(TraceTool, RowsAreTheSceneAfterEachFrameAndContactIsThePassFindingOne) {
  const Outcome run = Trace({"--frames", "300"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], kHeader);
  for (std::uint64_t frame = 1; frame <= 300; ++frame) {
    // Drawn red exactly when some segment crosses some triangle as the pass
    // begins (the camera's tests do not move the ball).
    const bool crossing = !Crossings().empty();
    ComposeFrame();
    ExpectRowIsTheScene(lines[frame], frame);
    EXPECT_EQ(Fields(lines[frame])[9], crossing ? "1" : "0") << "frame " << frame;
  }
  EXPECT_EQ(lines[1], "1,0.027500002,0.027500002,10.0275,0.55,0.55,0.55,0.05,1,0,0,6,0,12,0,180");
  EXPECT_EQ(lines[147],
            "147,4.051718,3.9849482,14.051745,0.6120564,-0.5007734,0.6120564,0.06,0,1,0,6,0,12,0,180");
  EXPECT_EQ(lines[148],
            "148,4.082321,3.9599094,14.082348,0.6120564,-0.5007734,0.6120564,0.05,1,0,0,6,0,12,0,180");
}

TEST_F(TraceTool, EveryPrintsOnlyEveryKthFrame) {
  const std::vector<std::string> all = Lines(Trace({"--frames", "1000"}).out);
  ASSERT_EQ(all.size(), 1001u);
  const Outcome run = Trace({"--frames", "1000", "--every", "250"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{kHeader, all[250], all[500], all[750], all[1000]}));

  const Outcome none = Trace({"--every=2000", "--frames=1000"});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, std::string(kHeader) + "\n");
}

TEST_F(TraceTool, KeyEventsReachTheHandlersBeforeTheirFrameInFileOrder) {
  const std::string keys =
      "# walk, turn, side-step, switch the ball's mode\n"
      "1 down Up\n"
      "3 char L\n"
      "\n"
      "5 up Up\n"
      "5 down Left\n"
      "6 down Space\r\n"
      "8\tup  Left\n"
      "8 up Space\n"
      "9 char s\n"
      "10 down Home\n"
      "10 up Home\n"
      "12 down PageUp\n"
      "99 down Down\n";  // after the last frame: never delivered
  WriteAll(Path("keys.txt"), keys);
  const Outcome run = Trace({"--frames", "15", "--keys", Path("keys.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 16u);

  const Tavrix_f::KeyScript script = Tavrix_f::ParseKeyScript(keys);
  ASSERT_TRUE(script.Ok()) << script.Error;
  auto next = script.Events.begin();
  for (std::uint64_t frame = 1; frame <= 15; ++frame) {
    for (; next != script.Events.end() && next->Frame == frame; ++next) Deliver(*next);
    ComposeFrame();
    ExpectRowIsTheScene(lines[frame], frame);
  }
  EXPECT_EQ(Fields(lines[1])[13], "12.2");  // walked one step
  EXPECT_EQ(Fields(lines[3])[10], "1");     // lines mode from frame 3
  EXPECT_EQ(Fields(lines[9])[10], "0");     // sphere again from frame 9
  EXPECT_EQ(Fields(lines[10])[14], "0");    // Home down and up before frame 10
  EXPECT_EQ(Fields(lines[12])[12], "0.2");  // rising from frame 12
}

TEST_F(TraceTool, HelpGoesToStdout) {
  const Outcome run = Trace({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("Usage: quelvarn-trace", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("--keys FILE"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST_F(TraceTool, SvgMarksEveryBounceAndLeavesTheRowsAsTheyAre) {
  const Outcome plain = Trace({"--frames", "1000"});
  const Outcome run = Trace({"--frames", "1000", "--svg", Path("run.svg")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, plain.out);
  const std::string svg = Harness::ReadFile(Path("run.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  ASSERT_GE(svg.size(), 7u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  // Without keys, every bounce of the first 1000 frames turns BallDir.
  std::set<std::uint64_t> turned;
  for (std::uint64_t frame = 1; frame <= 1000; ++frame) {
    const TVector before = BallDir;
    ComposeFrame();
    if (!SameBits(BallDir, before)) turned.insert(frame);
  }
  ASSERT_FALSE(turned.empty());
  std::set<std::uint64_t> marked;
  const std::string tag = "<title>bounce, frame ";
  for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
    marked.insert(std::strtoull(svg.c_str() + at + tag.size(), nullptr, 10));
  EXPECT_EQ(marked, turned);

  // The first bounce is off ceiling triangle 11 at frame 147; the legend
  // counts the two kinds apart, and together they are every bounce.
  EXPECT_NE(svg.find("<title>bounce, frame 147, off the ceiling (triangle 11)</title>"), std::string::npos);
  const std::size_t walls = LegendCount(svg, "bounce off a wall or the pillar (");
  const std::size_t floors = LegendCount(svg, "bounce off the floor or ceiling (");
  EXPECT_GT(walls, 0u);
  EXPECT_GT(floors, 0u);
  EXPECT_EQ(walls + floors, turned.size());
}

TEST_F(TraceTool, SvgShadesTheFloorInsideTheWallsOnly) {
  ASSERT_EQ(Trace({"--frames", "1", "--svg", Path("run.svg")}).exitCode, 0);
  const std::string svg = Harness::ReadFile(Path("run.svg"));
  // The room's footprint is the hull of the walls' ends (the pillar lies
  // inside it). Floor and ceiling each cover it once, and no more.
  const std::vector<Xy> room = Hull(LineEnds(Group(svg, "walls")));
  ASSERT_EQ(room.size(), 4u);
  double shaded = 0;
  for (const std::vector<Xy>& part : PolygonPoints(Group(svg, "floor"))) {
    shaded += Area(part);
    for (Xy p : part) EXPECT_TRUE(Inside(room, p, 0.2)) << p.x << "," << p.y << " lies outside the walls";
  }
  EXPECT_NEAR(shaded, 2 * Area(room), 0.001 * Area(room));
}

TEST_F(TraceTool, SvgMarksTheBallAfterEveryThousandthFrame) {
  ASSERT_EQ(Trace({"--frames", "3500", "--svg", Path("run.svg")}).exitCode, 0);
  const std::string marks = Group(Harness::ReadFile(Path("run.svg")), "marks");
  std::vector<std::uint64_t> frames;
  const std::string tag = "<title>ball, frame ";
  for (std::size_t at = marks.find(tag); at != std::string::npos; at = marks.find(tag, at + 1))
    frames.push_back(std::strtoull(marks.c_str() + at + tag.size(), nullptr, 10));
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1000, 2000, 3000}));
}

// A closed stdout would let the picture take descriptor 1 and receive the
// rows: the tool refuses to run instead, and makes no picture.
TEST_F(TraceTool, ClosedStdoutEndsWithExitCode1AndNoPicture) {
  Streams streams;
  streams.closeOut = true;
  const Outcome run = Trace({"--frames", "5", "--svg", Path("run.svg")}, streams);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("stdout is closed"), std::string::npos) << run.err;
  EXPECT_FALSE(std::ifstream(Path("run.svg")).good()) << Harness::ReadFile(Path("run.svg"));
}

// Closed stdin and stderr are taken by /dev/null first: the picture gets a
// descriptor of its own and holds the picture only.
TEST_F(TraceTool, ClosedStdinAndStderrLeaveThePictureAlone) {
  const Outcome plain = Trace({"--frames", "50", "--svg", Path("again.svg")});
  Streams streams;
  streams.closeIn = true;
  streams.closeErr = true;
  const Outcome run = Trace({"--frames", "50", "--svg", Path("run.svg"), "--progress"}, streams);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_EQ(Harness::ReadFile(Path("run.svg")), Harness::ReadFile(Path("again.svg")));
}

// The picture on the file that stdout writes the rows to, under any name:
// refused with exit code 2 before either is written.
TEST_F(TraceTool, SvgOnTheFileOfStdoutIsRefused) {
  WriteAll(Path("out.csv"), "kept\n");
  ASSERT_EQ(link(Path("out.csv").c_str(), Path("alias.svg").c_str()), 0);
  Streams streams;
  streams.outFile = Path("out.csv");
  for (const char* name : {"out.csv", "alias.svg"}) {
    const Outcome run = Trace({"--frames", "2000", "--svg", Path(name)}, streams);
    EXPECT_EQ(run.exitCode, 2) << name;
    EXPECT_EQ(run.err, "quelvarn-trace: --svg '" + Printable(Path(name)) +
                           "' is the file of stdout, which takes the rows; name another file for the picture\n");
    EXPECT_EQ(Harness::ReadFile(Path("out.csv")), "kept\n");
  }
}

// The first failed write of the rows ends the run, however many frames are
// left: a full device, the file-size limit (SIGXFSZ ignored, the write
// fails with EFBIG). The message names stdout and the cause, and claims no
// rows written.
TEST_F(TraceTool, FirstFailedWriteOfTheRowsEndsTheRunWithExitCode1) {
  {
    Streams streams;
    streams.outFile = "/dev/full";
    const Outcome run = Finish(Start({"--frames", "999999999999999999"}, streams));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("quelvarn-trace: cannot write the rows to stdout: No space left on device; stopped after frame ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  {
    WriteAll(Path("rows.csv"), "");
    Streams streams;
    streams.outFile = Path("rows.csv");
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &limit);  // the child's, from the spawn on
    const pid_t pid = Start({"--frames", "100000", "--svg", Path("run.svg")}, streams);
    setrlimit(RLIMIT_FSIZE, &saved);
    const Outcome run = Finish(pid);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("quelvarn-trace: cannot write the rows to stdout: File too large; stopped after frame ", 0), 0u)
        << run.err;
    EXPECT_EQ(Harness::ReadFile(Path("rows.csv")).size(), 20000u);
  }
}

// stdout is a FIFO whose reader has stopped reading, so the tool waits in
// a write: SIGTERM still ends it, with exit code 1 and one line that says
// the rows the reader had not taken are not written.
TEST_F(TraceTool, StopSignalEndsAWriteThatWaitsOnAStalledReader) {
  const std::string fifo = Path("rows");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Streams streams;
  streams.outFile = fifo;
  const pid_t pid = Start({"--frames", "1000000000000"}, streams);
  ASSERT_GT(pid, 0);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  int queued = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((ioctl(reader, FIONREAD, &queued) != 0 || queued < capacity) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(queued, capacity) << "the pipe never filled";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the tool now waits in its write
  kill(pid, SIGTERM);
  const Outcome run = Finish(pid);
  close(reader);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err.rfind("quelvarn-trace: stopped by SIGTERM after frame ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("the rows it had not taken are not written\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// A run far longer than any test, stopped by SIGTERM once it has shown what
// the test waits for.
const std::vector<std::string> kEndlessRun = {"--frames", "1000000000000", "--every", "100000000000"};

// Polls until text() holds what, for at most a minute; false if it never did.
bool WaitFor(const std::function<std::string()>& text, const std::string& what, int times = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const std::string t = text();
    int found = 0;
    for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++found;
    if (found >= times) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(TraceTool, ProgressGoesToATerminalOrWithProgressAndNowhereElse) {
  // stderr a file: nothing, however long the run.
  const Outcome quiet = Trace({"--frames", "150000", "--every", "150000"});
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");

  // With --progress: a line per update, then where the run stopped.
  std::vector<std::string> args = kEndlessRun;
  args.push_back("--progress");
  const pid_t asked = Start(args);
  ASSERT_GT(asked, 0);
  EXPECT_TRUE(WaitFor([this] { return Harness::ReadFile(Path("err")); }, " frames/s, ", 2));
  kill(asked, SIGTERM);
  const Outcome listed = Finish(asked);
  EXPECT_EQ(listed.exitCode, 143);
  std::vector<std::string> lines = Lines(listed.err);
  ASSERT_GE(lines.size(), 3u) << listed.err;
  EXPECT_EQ(lines.back().rfind("quelvarn-trace: stopped by SIGTERM", 0), 0u) << lines.back();
  lines.pop_back();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("frame ", 0), 0u) << line;
    EXPECT_NE(line.find(" of 1000000000000 ("), std::string::npos) << line;
    EXPECT_NE(line.find(" frames/s, "), std::string::npos) << line;
    EXPECT_NE(line.find(" left"), std::string::npos) << line;
  }

  // stderr a terminal: the line is rewritten in place and cleared before
  // the last message.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Streams streams;
  streams.errFd = slave;
  const pid_t shown = Start(kEndlessRun, streams);
  close(slave);
  ASSERT_GT(shown, 0);
  std::string screen;
  auto readScreen = [&] {
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      screen.append(buf, std::size_t(n));
    }
    return screen;
  };
  EXPECT_TRUE(WaitFor(readScreen, " frames/s, ", 2));
  kill(shown, SIGTERM);
  EXPECT_EQ(Finish(shown).exitCode, 143);
  readScreen();
  close(master);
  EXPECT_EQ(screen.rfind("\rframe ", 0), 0u) << screen;
  const std::size_t cleared = screen.find("\r\033[Kquelvarn-trace: stopped by SIGTERM");
  ASSERT_NE(cleared, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(0, cleared).find('\n'), std::string::npos) << "a line per update: " << screen;
}

// A stop signal ends the run after the frame it came in: every row up to
// there and the picture of those frames are written, exactly as a run of
// that many frames writes them, and the tool says where it stopped.
class StopSignal : public TraceTool, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsAfterTheCurrentFrameWithRowsAndPictureWritten) {
  const int signal = GetParam();
  const pid_t pid = Start({"--frames", "1000000000000", "--every", "1000", "--svg", Path("run.svg"),
                           "--progress"});
  ASSERT_GT(pid, 0);
  // Running for sure once the first progress line is there.
  EXPECT_TRUE(WaitFor([this] { return Harness::ReadFile(Path("err")); }, "frames/s"));
  kill(pid, signal);
  const Outcome run = Finish(pid);
  EXPECT_EQ(run.exitCode, 128 + signal) << run.err;

  const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
  const std::string said = "quelvarn-trace: stopped by " + name + " after frame ";
  const std::size_t at = run.err.find(said);
  ASSERT_NE(at, std::string::npos) << run.err;
  const std::uint64_t stopped = std::strtoull(run.err.c_str() + at + said.size(), nullptr, 10);
  ASSERT_GT(stopped, 0u);
  EXPECT_NE(run.err.find(" of 1000000000000"), std::string::npos) << run.err;

  const Outcome whole = Trace({"--frames", std::to_string(stopped), "--every", "1000", "--svg",
                               Path("again.svg")});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(run.out, whole.out);
  const std::string picture = Harness::ReadFile(Path("run.svg"));
  EXPECT_EQ(picture, Harness::ReadFile(Path("again.svg")));
  ASSERT_GE(picture.size(), 7u);
  EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
}

INSTANTIATE_TEST_SUITE_P(Trace, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// Bad input: exit code 2, stdout empty, one line on stderr that says what.
struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "KEYS" stands for the key file's path
  const char* keys;               // the key file's text, or null for none
  const char* message;            // part of the message; "KEYS" as above
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public TraceTool, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, IsRefusedWithExitCode2AndOneMessageBeforeAnyOutput) {
  const BadCase& c = GetParam();
  if (c.keys) WriteAll(Path("keys.txt"), c.keys);
  mkdir(Path("sub").c_str(), 0755);
  auto expand = [this](std::string s) {
    for (std::size_t at; (at = s.find("KEYS")) != std::string::npos;) s.replace(at, 4, Path("keys.txt"));
    for (std::size_t at; (at = s.find("DIR/")) != std::string::npos;) s.replace(at, 4, dir_);
    return s;
  };
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a));

  const Outcome run = Trace(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  if (c.keys) {
    EXPECT_EQ(Harness::ReadFile(Path("keys.txt")), c.keys) << "the key file was changed";
  }
  EXPECT_NE(run.err.find(expand(c.message)), std::string::npos) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

const std::vector<std::string> kKeys = {"--keys", "KEYS"};
const std::string kLongLine = "1 down Up\n# " + std::string(4095, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Trace, BadInput,
    ::testing::Values(
        BadCase{"MalformedLine", kKeys, "1 down Up\n\n# x\n2 press\n", "KEYS:4: malformed"},
        BadCase{"ExtraField", kKeys, "1 down Up now\n", "KEYS:1: malformed"},
        BadCase{"MissingKey", kKeys, "1 down\n", "KEYS:1: malformed"},
        BadCase{"UnknownEvent", kKeys, "1 press Up\n", "KEYS:1: unknown event 'press'"},
        BadCase{"UnknownKey", kKeys, "1 down Up\n2 down Escape\n", "KEYS:2: unknown key 'Escape'"},
        BadCase{"KeyNameInOtherCase", kKeys, "1 down up\n", "KEYS:1: unknown key 'up'"},
        BadCase{"TwoCharacters", kKeys, "1 char LS\n", "KEYS:1: 'char' takes one character"},
        BadCase{"FrameZero", kKeys, "0 down Up\n", "KEYS:1: frame '0' is not a positive integer"},
        BadCase{"NegativeFrame", kKeys, "-3 down Up\n", "KEYS:1: frame '-3' is not a positive"},
        BadCase{"FrameWithSign", kKeys, "+3 down Up\n", "KEYS:1: frame '+3' is not a positive"},
        BadCase{"FractionalFrame", kKeys, "1.5 down Up\n", "KEYS:1: frame '1.5' is not a positive"},
        BadCase{"HugeFrame", kKeys, "99999999999999999999 down Up\n",
                "KEYS:1: frame '99999999999999999999' is above the limit 999999999999999999"},
        BadCase{"LineOver4KiB", kKeys, kLongLine.c_str(), "KEYS:2: line is longer than 4096 bytes"},
        BadCase{"EndlessKeyFile", {"--keys", "/dev/zero"}, nullptr,
                "/dev/zero:1: line is longer than 4096 bytes"},
        BadCase{"SvgIsTheKeyFile", {"--keys", "KEYS", "--svg", "DIR/./keys.txt"}, "1 down Up\n",
                "--svg 'DIR/./keys.txt' is the key file"},
        BadCase{"FrameGoesBackwards", kKeys, "5 down Up\n5 up Up\n4 down Up\n",
                "KEYS:3: frame 4 goes backwards (line 2 is at frame 5)"},
        BadCase{"MissingKeyFile", {"--keys", "DIR/none.txt"}, nullptr,
                "cannot read key file 'DIR/none.txt'"},
        BadCase{"UnreadableKeyFile", {"--keys", "DIR/sub"}, nullptr, "cannot read key file 'DIR/sub'"},
        BadCase{"KeysWithoutValue", {"--keys"}, nullptr, "--keys needs a value"},
        BadCase{"UnknownOption", {"--frame", "10"}, nullptr, "unknown option '--frame'"},
        BadCase{"ShortOption", {"-n", "10"}, nullptr, "unknown option '-n'"},
        BadCase{"StrayArgument", {"--frames", "10", "20"}, nullptr, "unexpected argument '20'"},
        BadCase{"FramesZero", {"--frames", "0"}, nullptr, "--frames: '0' is not a positive integer"},
        BadCase{"FramesNegative", {"--frames", "-5"}, nullptr, "--frames: '-5' is not a positive"},
        BadCase{"FramesNotANumber", {"--frames", "ten"}, nullptr, "--frames: 'ten' is not a positive"},
        BadCase{"FramesInExponentForm", {"--frames=1e3"}, nullptr, "--frames: '1e3' is not a positive"},
        BadCase{"FramesEmpty", {"--frames="}, nullptr, "--frames: '' is not a positive"},
        BadCase{"FramesAboveTheLimit", {"--frames", "1000000000000000000"}, nullptr,
                "--frames: '1000000000000000000' is above the limit 999999999999999999"},
        BadCase{"FramesWithoutValue", {"--frames"}, nullptr, "--frames needs a value"},
        BadCase{"EveryZero", {"--every", "0"}, nullptr, "--every: '0' is not a positive integer"},
        BadCase{"EveryNotANumber", {"--every", "2x"}, nullptr, "--every: '2x' is not a positive"},
        BadCase{"SvgInAMissingDirectory", {"--svg", "DIR/none/run.svg"}, nullptr,
                "cannot write SVG file 'DIR/none/run.svg'"},
        BadCase{"BadKeysBeforeGoodOptions", {"--keys", "KEYS", "--frames", "5"}, "1 down Nope\n",
                "KEYS:1: unknown key 'Nope'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
