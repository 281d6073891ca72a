// The installed tree, as `cmake --install` lays it out in a prefix of its
// own: the demo runs from its bin/ link in another working directory and
// draws the room with its own images; the trace tool runs from bin/; the
// menu entry starts the installed link and names an icon that is there;
// the licence is in the documentation folder. A prefix with spaces and the
// other characters that a menu entry's command line quotes is named so that
// a launcher reads the installed link back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

// Exec's command line as a launcher reads it by the Desktop Entry rules:
// first the escapes of a string value (\s \n \t \r \\), then the arguments,
// where one with a reserved character must be in double quotes, inside
// which \" \` \$ \\ stand for the character, and last %% for a percent sign.
// Empty when the value breaks a rule or holds a field code.
std::vector<std::string> ExecArguments(const std::string& value) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      line += value[i];
      continue;
    }
    if (++i == value.size()) return {};
    const std::string from = "sntr\\", to = " \n\t\r\\";
    const std::size_t k = from.find(value[i]);
    if (k == std::string::npos) return {};
    line += to[k];
  }
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::vector<std::string> args;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (line[i] == '"') {
      for (++i;; ++i) {
        if (i == line.size()) return {};
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          if (++i == line.size() || std::string("\"`$\\").find(line[i]) == std::string::npos) return {};
        } else if (line[i] == '`' || line[i] == '$') {
          return {};
        }
        arg += line[i];
      }
      ++i;
      if (i < line.size() && line[i] != ' ') return {};
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) {
        if (reserved.find(line[i]) != std::string::npos) return {};
        arg += line[i];
      }
    }
    std::string unpercented;
    for (std::size_t j = 0; j < arg.size(); ++j) {
      if (arg[j] == '%' && (++j == arg.size() || arg[j] != '%')) return {};
      unpercented += arg[j];
    }
    args.push_back(unpercented);
  }
  return args;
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

// Installed where the path has spaces, quotes, a dollar, a percent sign, a
// semicolon, backquotes, a tab and parentheses, the entry's command line
// still reads back as the installed link and --vsync, and that command line
// starts the demo. (A backslash is left out: CMake's install takes it for a
// path separator.)
TEST(PrefixWithReservedCharacters, MenuEntryReadsBackAsTheInstalledLinkAndStartsIt) {
  Harness::TempDir dir;
  const fs::path prefix = dir.Path() / "my apps \"q\" $HOME 'x' 100% ;a `b` tab\t(p)";
  const Harness::RunResult install =
      Harness::Run({QUELVARN_CMAKE, {"--install", QUELVARN_BUILD_DIR, "--prefix", prefix.string()}, "", {}, {}},
                   kInstallTimeout);
  ASSERT_EQ(install.ExitCode, 0) << install.Stdout << install.Stderr;
  const std::string exec = EntryValue(ReadFile(prefix / "share" / "applications" / "quelvarn.desktop"), "Exec");
  const std::vector<std::string> args = ExecArguments(exec);
  ASSERT_EQ(args.size(), 2u) << exec;
  EXPECT_EQ(args[0], (prefix / "bin" / "quelvarn").string()) << exec;
  EXPECT_EQ(args[1], "--vsync");

  Harness::Xvfb xvfb;
  const Harness::RunResult run = Harness::Run({args[0], {args[1], "--frames", "3"}, xvfb.Display(), {}, {}},
                                              kWindowTimeout);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr.find("not found"), std::string::npos) << run.Stderr;
}

TEST_F(InstalledTree, LicenceIsInTheDocumentationFolder) {
  const std::string licence = ReadFile(Prefix() / "share" / "doc" / "quelvarn" / "LICENSE");
  EXPECT_EQ(licence, ReadFile(QUELVARN_SOURCE_DIR "/LICENSE"));
  EXPECT_NE(licence.find("Permission is granted to anyone to use this software"), std::string::npos);
}

}  // namespace
