// The real program with bad images beside it, each run under a private Xvfb:
// what it says, which box it shows, its exit code, and that the images that
// do load reach the screen.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <jpeglib.h>
#include <jerror.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "Tavrix_f/PictureFile.h"
#include "Tavrix_f/Textures.h"
#include "tests/TestSupport.h"
#include "tests/harness/Harness.h"
#include "tests/window/ErrorBox.h"
#include "tests/textures/ImageFixtures.h"
#include "tools/make-images/BmpWriter.h"
#include "tools/make-images/JpegWriter.h"

namespace fs = std::filesystem;
using ImageFixtures::WriteBytes;

namespace {

// Start-up under a loaded machine can take a while; these only bound a hang.
constexpr double kWindowTimeout = 60;
constexpr double kExitTimeout = 60;

std::vector<std::uint8_t> Solid(int width, int height, std::initializer_list<std::uint8_t> sample) {
  std::vector<std::uint8_t> samples;
  for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), sample);
  return samples;
}

// The program's peak memory, from the kernel's record of the process.
long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class TextureRunTest : public testing::Test {
 protected:
  void SetUp() override {
    program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
    // The program names its directory as the system resolves it.
    realDir = fs::canonical(dir.Path()).string() + "/";
  }

  fs::path Image(const char* name) const { return dir.Path() / name; }

  std::unique_ptr<Harness::Program> Start() {
    return std::make_unique<Harness::Program>(Harness::ProgramOptions{program, {}, xvfb.Display(), {}, workDir});
  }

  // The error box comes up while the main window stays unshown; Return
  // answers it, and the program ends with the code.
  void ExpectBoxThenExit(int code, const std::string& message) {
    auto run = Start();
    ErrorBox::ExpectBoxThenExit(x, *run, code, message, kWindowTimeout, kExitTimeout);
  }

  // The first window of that name that is on the screen. A window may be
  // made again while the program sets up its GL surface, so a name found
  // early can belong to a window that is already gone.
  Harness::WindowId FindShown(const std::string& name) {
    Harness::WindowId window = 0;
    Harness::WaitUntil([&] { return (window = x.FindWindow(name, 0)) != 0 && x.Viewable(window); },
                       kWindowTimeout);
    return window && x.Viewable(window) ? window : 0;
  }

  // The program starts, shows its window with a drawn frame, and ends on
  // Escape with exit code 0. The last frame grabbed, for the caller to look
  // at.
  Harness::Image ExpectRunsAndEnds(const std::function<void(pid_t)>& whileRunning = {}) {
    auto run = Start();
    const Harness::WindowId main = FindShown("Quelvarn");
    EXPECT_NE(main, 0u) << "no window; stderr:\n" << run->Stderr();
    if (main == 0) return {};
    Harness::Image frame;
    EXPECT_TRUE(Harness::WaitUntil([&] { return ImageFixtures::FrameDrawn(frame = x.Grab(main)); }, kWindowTimeout))
        << run->Stderr();
    if (whileRunning) whileRunning(run->Pid());
    x.Focus(main);
    x.Tap(XK_Escape);
    EXPECT_EQ(run->Wait(kExitTimeout), 0) << run->Stderr();
    stderrText = run->Stderr();
    return frame;
  }

  Harness::TempDir dir;
  Harness::Xvfb xvfb;
  Harness::XClient x{xvfb.Display()};
  fs::path program;
  fs::path workDir;  // empty: the test's own
  std::string realDir;
  std::string stderrText;
};

// Share of the pixels in the centre quarter of the frame that pass.
double CentreShare(const Harness::Image& frame, const std::function<bool(Harness::Rgb)>& pass) {
  int passed = 0, all = 0;
  for (int y = frame.Height() * 3 / 8; y < frame.Height() * 5 / 8; ++y)
    for (int x = frame.Width() * 3 / 8; x < frame.Width() * 5 / 8; ++x, ++all) passed += pass(frame.Pixel(x, y));
  return all ? double(passed) / all : 0;
}

// A missing image is a failure: the box names the path as it was looked
// for, which exists but for the file, and the program ends with code 1.
TEST_F(TextureRunTest, MissingWallStopsAtTheFirstSlotWithExitCodeOne) {
  fs::remove(Image("wall.jpg"));
  ExpectBoxThenExit(1, "Picture " + realDir + "wall.jpg not found !!!");
}

TEST_F(TextureRunTest, MissingSphereStopsAfterTheTwentyOtherSlots) {
  fs::remove(Image("sphere.jpg"));
  ExpectBoxThenExit(1, "Picture " + realDir + "sphere.jpg not found !!!");
}

TEST_F(TextureRunTest, NameInOtherLetterCaseIsFound) {
  fs::rename(Image("wall.jpg"), Image("WALL.JPG"));
  fs::rename(Image("pillar.jpg"), Image("Pillar.Jpg"));
  ExpectRunsAndEnds();
  EXPECT_EQ(stderrText.find("not found"), std::string::npos) << stderrText;
}

TEST_F(TextureRunTest, LinkedFromElsewhereFindsTheImagesBesideItsFile) {
  // The installed layout: lib/quelvarn/ holds the program and its images,
  // bin/quelvarn links to it. Started through the link from a directory
  // with a bad "wall.jpg" of its own, it must read the images beside the
  // real file, neither those beside the link nor the working directory's.
  const fs::path lib = dir.Path() / "lib" / "quelvarn", bin = dir.Path() / "bin";
  fs::create_directories(lib);
  fs::create_directories(bin);
  for (const char* name : {"quelvarn", "wall.jpg", "pillar.jpg", "sphere.jpg"}) fs::rename(Image(name), lib / name);
  fs::create_symlink("../lib/quelvarn/quelvarn", bin / "quelvarn");
  WriteBytes(bin / "wall.jpg", {'b', 'a', 'd'});
  program = bin / "quelvarn";
  workDir = bin;
  ExpectRunsAndEnds();
  EXPECT_EQ(stderrText.find("wall.jpg"), std::string::npos) << stderrText;
}

struct TUnreadable {
  const char* name;
  std::function<void(const fs::path&)> make;  // what "wall.jpg" becomes
  std::string says;
};
void PrintTo(const TUnreadable& c, std::ostream* os) { *os << c.name; }

class UnreadableWall : public TextureRunTest, public testing::WithParamInterface<TUnreadable> {};

TEST_P(UnreadableWall, ErrorBoxThenExitCodeOne) {
  fs::remove(Image("wall.jpg"));
  GetParam().make(Image("wall.jpg"));
  ExpectBoxThenExit(1, GetParam().says);
}

std::string JpegError(int code) { return "JPEG error #" + std::to_string(code) + ": "; }

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableWall,
    testing::Values(
        TUnreadable{"Garbage", [](const fs::path& p) { WriteBytes(p, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'}); },
                    JpegError(JERR_NO_SOI)},
        TUnreadable{"Empty", [](const fs::path& p) { WriteBytes(p, {}); }, JpegError(JERR_INPUT_EMPTY)},
        TUnreadable{"Directory", [](const fs::path& p) { fs::create_directory(p); }, "Cannot open file"},
        // The program's three names all end in ".jpg", so a BMP among them
        // meets the JPEG reader; the BMP reader's own refusals are tested
        // on its own.
        TUnreadable{"BmpWithLyingHeader",
                    [](const fs::path& p) {
                      auto bmp = BmpWriter::Encode(4, 4, Solid(4, 4, {1, 2, 3}));
                      BmpWriter::Put32(bmp, 22, 5000);
                      WriteBytes(p, bmp);
                    },
                    JpegError(JERR_NO_SOI)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureRunTest, WithoutCoreFontsTheProgramSaysItsBoxCouldNotBeShown) {
  // A server with only the fonts built into it, as on a minimal system
  // without the X core fonts: SDL's box has nothing to draw its text with.
  // The program still says what stopped it and that no box came, and ends
  // at once with its code. PATH holds no zenity, SDL's other way to show a
  // box, so that the outcome does not depend on what else is installed.
  Harness::Xvfb bare(1024, 768, {"-fp", "built-ins"});
  Harness::XClient bareX(bare.Display());
  WriteBytes(Image("wall.jpg"), {'n', 'o', 't'});
  Harness::Program run({program, {}, bare.Display(), {{"PATH", dir.Path().string()}}, workDir});
  EXPECT_EQ(run.Wait(kExitTimeout), 1) << run.Stderr();
  EXPECT_NE(run.Stderr().find(JpegError(JERR_NO_SOI)), std::string::npos) << run.Stderr();
  EXPECT_NE(run.Stderr().find("quelvarn: the error box could not be shown: "), std::string::npos) << run.Stderr();
  // What a test that waits for the box reports in that case.
  EXPECT_NE(Harness::NoErrorBoxReason(bareX, run).find("install the X core fonts (xfonts-base)"), std::string::npos);
}

TEST_F(TextureRunTest, TruncatedJpegLoads) {
  // A pattern, so that the scan is long and the cut lands inside it.
  WriteBytes(Image("wall.jpg"),
             ImageFixtures::CutInScan(JpegWriter::Encode(64, 64, JpegWriter::TSamples::Rgb, ImageFixtures::Pattern(64, 64))));
  ExpectRunsAndEnds();
}

TEST_F(TextureRunTest, GreyscaleWallIsDrawnGrey) {
  WriteBytes(Image("wall.jpg"), JpegWriter::Encode(64, 64, JpegWriter::TSamples::Grey, Solid(64, 64, {160})));
  const Harness::Image frame = ExpectRunsAndEnds();
  // The camera starts facing a wall; white light keeps grey grey.
  EXPECT_GT(CentreShare(frame, [](Harness::Rgb c) { return c.R == c.G && c.G == c.B && c.R > 40; }), 0.9);
}

TEST_F(TextureRunTest, AdobeCmykWallIsDrawnInItsColour) {
  // Inverted inks: full cyan and magenta, no yellow or black, is blue.
  WriteBytes(Image("wall.jpg"), JpegWriter::Encode(64, 64, JpegWriter::TSamples::Cmyk, Solid(64, 64, {0, 0, 255, 255})));
  const Harness::Image frame = ExpectRunsAndEnds();
  EXPECT_GT(CentreShare(frame, [](Harness::Rgb c) { return c.B > 100 && c.R < 30 && c.G < 30; }), 0.9);
}

TEST_F(TextureRunTest, WallAboveTheGLLimitIsDrawnWithoutTextureAndCostsNoMemory) {
  const auto small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Solid(16, 16, {90, 90, 90}));
  WriteBytes(Image("wall.jpg"), ImageFixtures::ClaimingSize(small, 60000, 60000));
  long peak = -1;
  const Harness::Image frame = ExpectRunsAndEnds([&](pid_t pid) { peak = PeakKilobytes(pid); });
  const std::string warning = realDir + "wall.jpg is 60000 x 60000";
  const std::size_t said = stderrText.find(warning);
  EXPECT_NE(said, std::string::npos) << stderrText;
  // Once for the file, not once for each of the twelve slots it covers.
  EXPECT_EQ(stderrText.find(warning, said + 1), std::string::npos) << stderrText;
  // 60000 x 60000 would be 10.8 GB decoded; twelve slots of it far more.
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 1024 * 1024) << "kilobytes at peak";
  // Untextured walls are lit white: grey, not the wall's image.
  EXPECT_GT(CentreShare(frame, [](Harness::Rgb c) { return c.R == c.G && c.G == c.B && c.R > 40; }), 0.9);
}

// A sanitizer's shadow memory and quarantine come on top of the program's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kPeakKilobytesBeforeDecoding = 1024 * 1024;
#else
constexpr long kPeakKilobytesBeforeDecoding = 200 * 1024;
#endif

// Three tiny files whose headers claim huge images: the 21 slots would hold
// 7 bytes a texel (their rows and GL's copy), far above the budget. Start-up
// stops before decoding anything, with the box naming the picture that
// needs the most, its size and the memory; nothing of it is allocated.
TEST_F(TextureRunTest, PicturesClaimingMoreThanTheBudgetStopBeforeDecoding) {
  struct TClaim {
    int side;
    const char* says;
  };
  const auto small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Solid(16, 16, {90, 90, 90}));
  const std::string dirAsFound = fs::canonical(dir.Path()).string() + "/";
  for (const TClaim claim :
       {TClaim{8192, "would need 5376 MiB of memory, and loading the three pictures 9600 MiB at its peak"},
        TClaim{16384, "would need 21504 MiB of memory, and loading the three pictures 38400 MiB at its peak"}}) {
    SCOPED_TRACE(claim.side);
    for (const char* name : {"wall.jpg", "pillar.jpg", "sphere.jpg"})
      WriteBytes(Image(name), ImageFixtures::ClaimingSize(small, claim.side, claim.side));
    auto run = Start();
    const Harness::WindowId box = FindShown("Error");
    ASSERT_NE(box, 0u) << "no error box; stderr:\n" << run->Stderr();
    const long peak = PeakKilobytes(run->Pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakKilobytesBeforeDecoding) << "kilobytes at peak";
    x.Focus(box);
    x.Tap(XK_Return);
    EXPECT_EQ(run->Wait(kExitTimeout), 1) << run->Stderr();
    const std::string side = std::to_string(claim.side);
    EXPECT_NE(run->Stderr().find("Picture " + dirAsFound + "wall.jpg is " + side + " x " + side + " pixels: its 12 textures " +
                                 claim.says),
              std::string::npos)
        << run->Stderr();
  }
}

// One 16384 x 16384 sphere: its slot keeps 1792 MiB, but its load holds the
// decoded pixels, the slot's texels and GL's copy at once, 2560 MiB, which
// is what counts. Refused before decoding.
TEST_F(TextureRunTest, ASphereWhoseLoadWouldPeakAboveTheBudgetStopsBeforeDecoding) {
  const auto small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Solid(16, 16, {90, 90, 90}));
  WriteBytes(Image("sphere.jpg"), ImageFixtures::ClaimingSize(small, 16384, 16384));
  auto run = Start();
  const Harness::WindowId box = FindShown("Error");
  ASSERT_NE(box, 0u) << "no error box; stderr:\n" << run->Stderr();
  const long peak = PeakKilobytes(run->Pid());
  EXPECT_LT(peak, kPeakKilobytesBeforeDecoding) << "kilobytes at peak";
  x.Focus(box);
  x.Tap(XK_Return);
  EXPECT_EQ(run->Wait(kExitTimeout), 1) << run->Stderr();
  EXPECT_NE(run->Stderr().find(realDir + "sphere.jpg is 16384 x 16384 pixels: its 1 texture would need 1792 MiB "
                                         "of memory, and loading the three pictures 256"),
            std::string::npos)
      << run->Stderr();
}

// A picture cut short while the program reads it is a broken file: the box
// names it and the exit code is 1 (or the program had read it whole before
// the cut, and runs); never a signal. The sphere, 8192 x 8192 and so a while
// in decoding, is cut to half its size at moments spread over the first
// 0.4 s, six times (QUELVARN_IMAGE_CUTS times in scripts/stress).
TEST_F(TextureRunTest, APictureCutShortWhileItLoadsIsABrokenFileNeverASignal) {
  const std::vector<std::uint8_t> sphere =
      JpegWriter::Encode(8192, 8192, JpegWriter::TSamples::Rgb, ImageFixtures::Pattern(8192, 8192));
  const int cuts = std::max(1, int(EnvSetting("QUELVARN_IMAGE_CUTS", 6)));
  int ran = 0, refused = 0;
  for (int cut = 0; cut < cuts; ++cut) {
    const int ms = cut * 400 / cuts;
    SCOPED_TRACE(std::to_string(ms) + " ms");
    WriteBytes(Image("sphere.jpg"), sphere);
    Harness::Program run({program, {"--frames", "3"}, xvfb.Display(), {}, workDir});
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    fs::resize_file(Image("sphere.jpg"), sphere.size() / 2);
    const Harness::WindowId box = Harness::WaitForWindowWhileRunning(x, run, "Error", kWindowTimeout);
    if (box != 0 && x.Focus(box)) x.Tap(XK_Return);
    const int code = run.Wait(kExitTimeout);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << "; stderr: " << run.Stderr();
    if (code == 1) {
      EXPECT_NE(run.Stderr().find("sphere.jpg"), std::string::npos) << run.Stderr();
    }
    ran += code == 0;
    refused += code == 1;
  }
  std::printf("%d cuts: %d ran (read whole before the cut), %d refused with the box, %d other ends\n", cuts, ran,
              refused, cuts - ran - refused);
}

// wall.jpg is replaced, by a tiny file claiming 8192 x 8192, as soon as the
// check at the start has read its header (the file's first close): the
// check saw a picture of 1024 x 1024, and the loads of the walls after the
// first one or two (each takes a while to decode) read the claim.
// Each load checks its own header against what the slots before it hold,
// so the memory stays within the budget (plus the program's own) and the
// box names the picture that would pass it; taken on trust, as before,
// eleven or twelve claims would be decoded, about 5 GB.
TEST_F(TextureRunTest, APictureReplacedAfterTheCheckStaysInTheBudget) {
  const auto small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Solid(16, 16, {90, 90, 90}));
  WriteBytes(Image("wall.jpg"),
             JpegWriter::Encode(1024, 1024, JpegWriter::TSamples::Rgb, ImageFixtures::Pattern(1024, 1024)));
  WriteBytes(Image("claim.jpg"), ImageFixtures::ClaimingSize(small, 8192, 8192));
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, Image("wall.jpg").c_str(), IN_CLOSE_NOWRITE), 0);
  Harness::Program run({program, {"--frames", "3"}, xvfb.Display(), {}, workDir});
  pollfd closed{watch, POLLIN, 0};
  ASSERT_EQ(poll(&closed, 1, int(kWindowTimeout * 1000)), 1) << "wall.jpg was never read";
  fs::rename(Image("claim.jpg"), Image("wall.jpg"));
  close(watch);
  long peak = 0;
  Harness::WindowId box = 0;
  while (run.Running() && box == 0) {
    peak = std::max(peak, PeakKilobytes(run.Pid()));
    const Harness::WindowId found = x.FindWindow("Error", 0);
    if (found != 0 && x.Viewable(found)) box = found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  peak = std::max(peak, PeakKilobytes(run.Pid()));
  std::printf("peak %ld kB\n", peak);
  EXPECT_LT(peak, long(Tavrix_f::TextureMemoryBudget >> 10) + kPeakKilobytesBeforeDecoding) << "kilobytes at peak";
  ASSERT_NE(box, 0u) << "no error box; exit code " << run.Wait(0) << "; stderr: " << run.Stderr();
  x.Focus(box);
  x.Tap(XK_Return);
  EXPECT_EQ(run.Wait(kExitTimeout), 1) << run.Stderr();
  EXPECT_NE(run.Stderr().find(realDir + "wall.jpg is 8192 x 8192 pixels: loading it would bring the memory of the "
                                        "textures to "),
            std::string::npos)
      << run.Stderr();
}

// Under the budget nothing changes: one 8192 x 8192 sphere (1.5 GB less
// than the budget) loads, and the room is drawn.
TEST_F(TextureRunTest, LargeSphereUnderTheBudgetLoads) {
  const auto small = JpegWriter::Encode(16, 16, JpegWriter::TSamples::Rgb, Solid(16, 16, {90, 90, 90}));
  WriteBytes(Image("sphere.jpg"), ImageFixtures::ClaimingSize(small, 8192, 8192));
  ExpectRunsAndEnds();
  EXPECT_EQ(stderrText, "");
}

}  // namespace
