// The views of the real program in a real window on a private Xvfb: the
// contacts at the first bounce, the top view's marks against the rows, the
// heads-up line's frame number, each view switched by its real key and
// recorded, and with the views off a picture and rows that are exactly
// those of a run that never showed them.
//
// Fixed frames are read as the picture the window showed last when the
// program ended by itself after N frames (--frames N), the same on every
// run; the rows of --trace give the scene of that frame.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "Tavrix_f/ViewLayout.h"
#include "tests/harness/Harness.h"
#include "tests/window/RoomCompare.h"
#include "tests/window/RoomView.h"
#include "tests/window/ViewChecks.h"

namespace {

namespace fs = std::filesystem;
using Harness::Image;
using Harness::Rgb;
using namespace ViewChecks;

// The room seen from above, as the top view frames it.
const Tavrix_f::TMapWorld kRoomFromAbove{-6, 36, 0, 36};

constexpr int kWidth = 474, kHeight = 380;
// The top view's frame around its corner and its walls' lines.
const Rgb kMapFrame{0xbb, 0xbb, 0xbb}, kMapWall{0x3b, 0x3b, 0x3b};
constexpr double kStartSeconds = 60, kRunSeconds = 120;

Harness::Xvfb& Server() {
  static Harness::Xvfb server;
  return server;
}

bool SamePicture(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Pixel(x, y) == b.Pixel(x, y))) return false;
  return true;
}

// A row of a --trace file by its frame, as numbers.
std::vector<double> Row(const std::string& csv, std::uint64_t frame) {
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::strtoull(line.c_str(), nullptr, 10) != frame) continue;
    std::vector<double> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(std::strtod(cell.c_str(), nullptr));
    return fields;
  }
  return {};
}
enum Column { kBallX = 1, kBallY, kBallZ, kCamX = 11, kCamY, kCamZ, kPitch, kHeading };

RoomView::Pose PoseOf(const std::vector<double>& row) {
  RoomView::Pose pose;
  pose.Position = {row[kCamX], row[kCamY], row[kCamZ]};
  pose.Pitch = row[kPitch];
  pose.Heading = row[kHeading];
  return pose;
}

class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomCompare::WriteImage(dir_.Path() / "wall.jpg", RoomCompare::kWallColour);
    RoomCompare::WriteImage(dir_.Path() / "pillar.jpg", RoomCompare::kPillarColour);
    RoomCompare::WriteImage(dir_.Path() / "sphere.jpg", RoomCompare::kSphereColour);
    program_ = Harness::CopyProgramTo(dir_.Path());
  }

  fs::path Path(const std::string& name) const { return dir_.Path() / name; }

  void WriteKeys(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  Harness::ProgramOptions Options(std::vector<std::string> args) const {
    Harness::ProgramOptions o;
    o.Path = program_;
    o.Args = std::move(args);
    o.Display = Server().Display();
    o.WorkDir = dir_.Path();
    return o;
  }

  // The last picture of a run that ends by itself after `frames` frames;
  // its rows in `trace` when one is named.
  Image PictureAt(int frames, std::vector<std::string> args, const std::string& trace = "") {
    args.insert(args.end(), {"--frames", std::to_string(frames)});
    if (!trace.empty()) args.insert(args.end(), {"--trace", Path(trace).string()});
    Harness::Program run(Options(std::move(args)));
    const Harness::WindowId window = Harness::WaitForWindowWhileRunning(x_, run, "Quelvarn", kStartSeconds);
    EXPECT_NE(window, 0u) << "no window; stderr:\n" << run.Stderr();
    if (window == 0) return {};
    Image picture = x_.LastPicture(window, kRunSeconds);
    EXPECT_EQ(run.Wait(kRunSeconds), 0) << run.Stderr();
    EXPECT_EQ(picture.Width(), kWidth);
    EXPECT_EQ(picture.Height(), kHeight);
    return picture;
  }

  Harness::TempDir dir_;
  Harness::XClient x_{Server().Display()};
  fs::path program_;
};

// Walk back to the wall z = 0, then look up at the ceiling where the ball
// meets it in frame 147 (triangle 11).
const char kLookAtFirstBounce[] = "1 down Down\n51 up Down\n51 down Home\n58 up Home\n";

TEST_F(ViewsTest, AtTheFirstBounceTheTriangleIsOutlinedAndTheNormalStartsAtTheContact) {
  WriteKeys("look.keys", kLookAtFirstBounce);
  const std::vector<std::string> replay = {"--replay", Path("look.keys").string()};
  std::vector<std::string> withContacts = replay;
  withContacts.push_back("--contacts");
  const Image shown = PictureAt(147, withContacts, "contacts.csv");
  const Image plain = PictureAt(147, replay);
  ASSERT_FALSE(shown.Empty());
  ASSERT_FALSE(plain.Empty());
  EXPECT_EQ(CountColour(plain, kBallContact), 0) << "the outline's colour is drawn with the contacts off";

  const std::string csv = Harness::ReadFile(Path("contacts.csv"));
  const std::vector<double> at = Row(csv, 147), before = Row(csv, 146);
  ASSERT_EQ(at.size(), 16u);
  ASSERT_EQ(before.size(), 16u);
  const RoomView::View view(kWidth, kHeight, PoseOf(at));

  // Points along triangle 11's three edges, where they fall in the window.
  int inWindow = 0, outlined = 0;
  for (int e = 0; e < 3; ++e) {
    const RoomView::Vec a = RoomView::View::Corner(11, e), b = RoomView::View::Corner(11, (e + 1) % 3);
    for (int k = 1; k < 40; ++k) {
      const double t = k / 40.0;
      double x, y;
      if (!view.Project({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}, x, y)) continue;
      if (x < 2 || y < 2 || x > kWidth - 2 || y > kHeight - 2) continue;
      ++inWindow;
      outlined += ColourNear(shown, x, y, kBallContact);
    }
  }
  ASSERT_GE(inWindow, 20) << "too little of triangle 11 is in the view";
  EXPECT_GE(outlined, inWindow * 9 / 10) << outlined << " of " << inWindow << " points of the edges outlined";

  // The frame's pass tested the ball where frame 146 left it: its upright
  // segment reaches 2 above the centre, through the ceiling y = 6, whose
  // normal (0, 1, 0) points up out of the room.
  const RoomView::Vec contact{before[kBallX], 6, before[kBallZ]};
  ASSERT_GT(before[kBallY] + 2, 6);
  const auto along = [&](double s, double& x, double& y) {
    return view.Project({contact.x, contact.y + s, contact.z}, x, y);
  };
  double x, y;
  ASSERT_TRUE(along(0.05, x, y));
  EXPECT_TRUE(ColourNear(shown, x, y, kNormalArrow)) << "no normal just above the contact, at " << x << ", " << y;
  ASSERT_TRUE(along(1.5, x, y));
  EXPECT_TRUE(ColourNear(shown, x, y, kNormalArrow)) << "no normal along its direction, at " << x << ", " << y;
  ASSERT_TRUE(along(-0.15, x, y));
  EXPECT_FALSE(ColourNear(shown, x, y, kNormalArrow)) << "the normal reaches below the contact, at " << x << ", " << y;
}

// Forward, a turn to the left, forward again, a turn to the right.
const char kWalk[] =
    "1 down Up\n20 up Up\n20 down Left\n35 up Left\n35 down Up\n60 up Up\n60 down Right\n70 up Right\n";

TEST_F(ViewsTest, TheTopViewPlacesTheBallAndTheViewerWhereTheRowsDo) {
  WriteKeys("walk.keys", kWalk);
  const Tavrix_f::TMapLayout map = Tavrix_f::MapLayout(kWidth, kHeight, kRoomFromAbove);
  for (int frame : {30, 60, 90}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Image picture = PictureAt(frame, {"--replay", Path("walk.keys").string(), "--map"}, "walk.csv");
    ASSERT_FALSE(picture.Empty());
    const std::vector<double> row = Row(Harness::ReadFile(Path("walk.csv")), frame);
    ASSERT_EQ(row.size(), 16u);

    double x, y;
    ASSERT_TRUE(MarkCentre(picture, kMapBall, 1, x, y)) << "no ball mark";
    EXPECT_NEAR(x, map.WindowX(float(row[kBallX])), 1);
    EXPECT_NEAR(y, map.WindowY(float(row[kBallZ])), 1);

    ASSERT_TRUE(MarkCentre(picture, kMapViewer, 2, x, y)) << "no viewer mark";
    EXPECT_NEAR(x, map.WindowX(float(row[kCamX])), 1);
    EXPECT_NEAR(y, map.WindowY(float(row[kCamZ])), 1);
    // A heading h looks along (-sin h, -cos h) in x and z, z downwards.
    const double h = row[kHeading] * 3.14159265358979323846 / 180, dx = -std::sin(h), dy = -std::cos(h);
    const double cx = map.WindowX(float(row[kCamX])), cy = map.WindowY(float(row[kCamZ]));
    EXPECT_TRUE(ColourNear(picture, cx + 11 * dx, cy + 11 * dy, kMapViewer)) << "no heading ahead";
    EXPECT_FALSE(ColourNear(picture, cx - 11 * dx, cy - 11 * dy, kMapViewer)) << "a heading behind";
  }
}

TEST_F(ViewsTest, TheHeadsUpLineShowsTheFrameItIsDrawnIn) {
  for (int frame : {147, 1000}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const Image picture = PictureAt(frame, {"--hud"});
    ASSERT_FALSE(picture.Empty());
    const Tavrix_f::TTextLine line = Tavrix_f::HudLayout({"frame " + std::to_string(frame)})[0];
    EXPECT_EQ(TextMismatches(picture, line), 0);
    Tavrix_f::TTextLine other = line;
    other.Text = "frame " + std::to_string(frame + 1);
    EXPECT_GT(TextMismatches(picture, other), 0) << "the next frame's number matches too";
  }
}

// The pixels of these colours: their bounding box (Right and Bottom one
// past the last); all zero when there is none.
Tavrix_f::TPixelBox BoxOf(const Image& image, const std::vector<Rgb>& colours) {
  Tavrix_f::TPixelBox box{image.Width(), image.Height(), 0, 0};
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (std::any_of(colours.begin(), colours.end(), [&](Rgb c) { return Near(image.Pixel(x, y), c); })) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.Right == 0 ? Tavrix_f::TPixelBox{} : box;
}

std::string Text(const Tavrix_f::TPixelBox& b) {
  return std::to_string(b.Left) + ".." + std::to_string(b.Right) + " x " + std::to_string(b.Top) + ".." +
         std::to_string(b.Bottom);
}

// A window too low for both: the top view shrinks below the heads-up line's
// backing, keeping its corner and the room's proportions, and both are
// whole; without the text it keeps its size.
TEST_F(ViewsTest, InALowWindowTheTopViewStaysBelowTheHeadsUpLine) {
  constexpr int kLowWidth = 360, kLowHeight = 120;
  // The heads-up line has seven lines; its backing's height does not depend on their text.
  const int clear = Tavrix_f::HudBacking(Tavrix_f::HudLayout(std::vector<std::string>(7, "x"))).Bottom;
  ASSERT_LT(Tavrix_f::MapLayout(kLowWidth, kLowHeight, kRoomFromAbove).Y, clear) << "the window is not low enough";
  for (const bool hud : {true, false}) {
    SCOPED_TRACE(hud ? "--map --hud" : "--map");
    std::vector<std::string> args = {"--map", "--fps", "100"};
    if (hud) args.push_back("--hud");
    Harness::Program run(Options(args));
    const Harness::WindowId window = Harness::WaitForWindowWhileRunning(x_, run, "Quelvarn", kStartSeconds);
    ASSERT_NE(window, 0u) << "no window; stderr:\n" << run.Stderr();
    x_.Resize(window, kLowWidth, kLowHeight);

    const Tavrix_f::TMapLayout map = Tavrix_f::MapLayout(kLowWidth, kLowHeight, kRoomFromAbove, hud ? clear : 0);
    // The corner's edge: its frame, and the walls' lines where they cover it.
    const Tavrix_f::TPixelBox corner{map.X, map.Y, map.X + map.Width, map.Y + map.Height};
    Image picture;
    Tavrix_f::TPixelBox seen;
    const bool placed = Harness::WaitUntil(
        [&] {
          picture = x_.Grab(window);
          if (picture.Width() != kLowWidth || picture.Height() != kLowHeight) return false;
          seen = BoxOf(picture, {kMapFrame, kMapWall});
          return seen.Left == corner.Left && seen.Top == corner.Top && seen.Right == corner.Right &&
                 seen.Bottom == corner.Bottom;
        },
        kRunSeconds);
    EXPECT_TRUE(placed) << "the top view at " << Text(seen) << ", not " << Text(corner) << " (window "
                        << picture.Width() << " x " << picture.Height() << ")";
    EXPECT_GT(CountColour(picture, kMapFloor), map.Width * map.Height / 4) << "too little floor in the top view";
    if (hud) {
      EXPECT_GE(map.Y, clear);
      EXPECT_EQ(TextMismatches(picture, Tavrix_f::HudLayout({"frame"})[0]), 0) << "the text is not whole";
    } else {
      EXPECT_LT(map.Y, clear);
    }
    x_.Close(window);
    EXPECT_EQ(run.Wait(kRunSeconds), 0) << run.Stderr();
  }
}

// The real keys switch each view on and off, and a recording keeps them.
TEST_F(ViewsTest, EachKeySwitchesItsViewOnAndOffAndIsRecorded) {
  Harness::Program program(Options({"--record", Path("rec.keys").string()}));
  const Harness::WindowId window = Harness::WaitForWindowWhileRunning(x_, program, "Quelvarn", kStartSeconds);
  ASSERT_NE(window, 0u) << "no window; stderr:\n" << program.Stderr();
  ASSERT_TRUE(x_.Focus(window));
  ViewChecks::ExpectEachKeySwitchesItsView(x_, window, kRunSeconds);
  x_.Tap(XK_Escape);
  ASSERT_EQ(program.Wait(kRunSeconds), 0) << program.Stderr();

  std::string chars;
  std::istringstream lines(Harness::ReadFile(Path("rec.keys")));
  for (std::string line; std::getline(lines, line);)
    if (const std::size_t at = line.find(" char "); at != std::string::npos) chars += line.substr(at + 6);
  EXPECT_EQ(chars, "hhmmcc") << "the recording's characters";
}

// Frame 620 of the screenshot's walk: with every view off, as a build
// without them draws it, even after they were on; with them on, the same
// rows.
TEST_F(ViewsTest, WithTheViewsOffThePictureIsUnchangedAndTheRowsNeverChange) {
  fs::create_directory(Path("demo"));
  program_ = Harness::CopyProgramTo(Path("demo"), Harness::DemoImages());
  const std::string walk = Harness::ReadFile(fs::path(QUELVARN_SOURCE_DIR) / "scripts/lib/screenshot.keys");
  ASSERT_FALSE(walk.empty());
  WriteKeys("walk.keys", walk);
  WriteKeys("switched.keys", walk + "100 char M\n100 char C\n100 char H\n300 char m\n300 char c\n300 char h\n");

  const Image plain = PictureAt(620, {"--replay", Path("walk.keys").string()}, "plain.csv");
  const Image switched = PictureAt(620, {"--replay", Path("switched.keys").string()}, "switched.csv");
  const Image on = PictureAt(620, {"--replay", Path("walk.keys").string(), "--map", "--contacts", "--hud"}, "on.csv");
  ASSERT_FALSE(plain.Empty());
  EXPECT_TRUE(SamePicture(plain, switched)) << "the views left something behind";
  EXPECT_FALSE(SamePicture(plain, on)) << "the views drew nothing";

  const std::string rows = Harness::ReadFile(Path("plain.csv"));
  ASSERT_EQ(std::count(rows.begin(), rows.end(), '\n'), 621);
  EXPECT_EQ(Harness::ReadFile(Path("switched.csv")), rows);
  EXPECT_EQ(Harness::ReadFile(Path("on.csv")), rows);
}

}  // namespace
