// The installed tree, as `cmake --install` lays it out in a prefix of its
// own: the demo runs from its bin/ link in another working directory and
// draws the room with its own images; the trace tool runs from bin/; the
// menu entry starts the installed link and names an icon that is there;
// the licence is in the documentation folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"

namespace fs = std::filesystem;

namespace {

constexpr double kInstallTimeout = 120;
constexpr double kWindowTimeout = 60;

using Harness::ReadFile;

// The value of `key=` in a desktop entry's text; "" when it has none.
std::string EntryValue(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// Width and height from a PNG's header; 0, 0 when it is not a PNG.
std::pair<unsigned, unsigned> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  const auto be32 = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

class InstalledTree : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new Harness::TempDir;
    const Harness::RunResult install = Harness::Run(
        {QUELVARN_CMAKE, {"--install", QUELVARN_BUILD_DIR, "--prefix", prefix_->Path().string()}, "", {}, {}},
        kInstallTimeout);
    installLog_ = new std::string(install.Stdout + install.Stderr);
    installed_ = install.ExitCode == 0;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    delete installLog_;
  }
  void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

  static fs::path Prefix() { return prefix_->Path(); }

  static inline Harness::TempDir* prefix_ = nullptr;
  static inline std::string* installLog_ = nullptr;
  static inline bool installed_ = false;
};

TEST_F(InstalledTree, DemoRunsFromItsBinLinkAndDrawsTheRoomWithItsImages) {
  const fs::path link = Prefix() / "bin" / "quelvarn";
  ASSERT_TRUE(fs::is_symlink(link));
  for (const char* image : {"wall.jpg", "pillar.jpg", "sphere.jpg"})
    EXPECT_TRUE(fs::is_regular_file(fs::canonical(link).parent_path() / image)) << image;

  // Started through the link from the prefix itself, where no image lies.
  Harness::Xvfb xvfb;
  Harness::XClient x(xvfb.Display());
  Harness::Program run({link, {}, xvfb.Display(), {}, Prefix()});
  const Harness::WindowId window = Harness::WaitForWindowWhileRunning(x, run, "Quelvarn", kWindowTimeout);
  ASSERT_NE(window, 0u) << "no window; stderr:\n" << run.Stderr();

  // The view starts facing a wall of the build's bricks: reddish, where an
  // untextured wall would be lit grey.
  const auto bricks = [&] {
    const Harness::Image frame = x.Grab(window);
    int red = 0, all = 0;
    for (int y = frame.Height() * 3 / 8; y < frame.Height() * 5 / 8; ++y)
      for (int px = frame.Width() * 3 / 8; px < frame.Width() * 5 / 8; ++px, ++all) {
        const Harness::Rgb c = frame.Pixel(px, y);
        red += c.R > c.G + 30 && c.G > c.B;
      }
    return all > 0 && red > all / 2;
  };
  EXPECT_TRUE(Harness::WaitUntil(bricks, kWindowTimeout)) << run.Stderr();
  x.Focus(window);
  x.Tap(XK_Escape);
  EXPECT_EQ(run.Wait(kWindowTimeout), 0) << run.Stderr();
  EXPECT_EQ(run.Stderr().find("not found"), std::string::npos) << run.Stderr();
}

TEST_F(InstalledTree, TraceToolRunsFromBin) {
  const Harness::RunResult trace = Harness::Run({Prefix() / "bin" / "quelvarn-trace", {"--frames", "2"}, "", {}, {}}, 60);
  EXPECT_EQ(trace.ExitCode, 0) << trace.Stderr;
  EXPECT_EQ(trace.Stdout.rfind("frame,ball_x,", 0), 0u) << trace.Stdout;
  EXPECT_NE(trace.Stdout.find("\n2,"), std::string::npos) << trace.Stdout;
}

TEST_F(InstalledTree, MenuEntryStartsTheInstalledLinkWithAnInstalledIcon) {
  const std::string entry = ReadFile(Prefix() / "share" / "applications" / "quelvarn.desktop");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_EQ(EntryValue(entry, "Type"), "Application");
  EXPECT_EQ(EntryValue(entry, "Name"), "Quelvarn");
  EXPECT_EQ(EntryValue(entry, "Terminal"), "false");
  // Paced by the display: motion is counted in frames.
  EXPECT_EQ(EntryValue(entry, "Exec"), (Prefix() / "bin" / "quelvarn").string() + " --vsync");

  const std::string icon = EntryValue(entry, "Icon");
  ASSERT_FALSE(icon.empty());
  int sizes = 0;
  for (const auto& folder : fs::directory_iterator(Prefix() / "share" / "icons" / "hicolor")) {
    const fs::path file = folder.path() / "apps" / (icon + ".png");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const auto [width, height] = PngSize(ReadFile(file));
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), folder.path().filename().string()) << file;
    ++sizes;
  }
  EXPECT_GE(sizes, 1);
}

TEST_F(InstalledTree, LicenceIsInTheDocumentationFolder) {
  const std::string licence = ReadFile(Prefix() / "share" / "doc" / "quelvarn" / "LICENSE");
  EXPECT_EQ(licence, ReadFile(QUELVARN_SOURCE_DIR "/LICENSE"));
  EXPECT_NE(licence.find("Permission is granted to anyone to use this software"), std::string::npos);
}

}  // namespace
