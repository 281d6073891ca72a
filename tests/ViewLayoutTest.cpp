// Where the views put the top view and the heads-up text: the corner's size
// and place for windows of every shape, the world-to-window mapping, and the
// text's lines and quads, which the window tests compare with the pixels.
#include <gtest/gtest.h>

#include <string>

#include "Tavrix_f/ViewLayout.h"

namespace {

using namespace Tavrix_f;

const TMapWorld kRoom{-6, 36, 0, 36};

TEST(ViewLayoutTest, TheTopViewTakesAtMostAQuarterOfTheWindowInTheRoomsProportions) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{474, 380}, Case{640, 480}, Case{1000, 200}, Case{200, 1000}, Case{21, 9}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const TMapLayout map = MapLayout(c.width, c.height, kRoom);
    ASSERT_GT(map.Width, 0);
    EXPECT_LE(2 * map.Width, c.width);
    EXPECT_LE(2 * map.Height, c.height);
    EXPECT_TRUE(2 * map.Width == c.width || 2 * map.Height == c.height || 2 * map.Height + 1 == c.height ||
                2 * map.Width + 1 == c.width)
        << "the corner is not as large as it may be: " << map.Width << " x " << map.Height;
    // The room with its margin: 44 by 38 world units, to within a pixel.
    EXPECT_NEAR(double(map.Width) / map.Height, 44.0 / 38.0, 1.0 / map.Height + 1.0 / map.Width);
    // The bottom-right corner.
    EXPECT_EQ(map.X + map.Width, c.width);
    EXPECT_EQ(map.Y + map.Height, c.height);
    EXPECT_EQ(MapViewportY(map, c.height), 0);
  }
}

TEST(ViewLayoutTest, TheTopViewMapsTheRoomsCornersInsideItsCornerWithZDownwards) {
  const TMapLayout map = MapLayout(474, 380, kRoom);
  // 380 / 2 = 190 rows; 190 * 44 / 38 = 220 columns.
  EXPECT_EQ(map.Width, 220);
  EXPECT_EQ(map.Height, 190);
  EXPECT_DOUBLE_EQ(map.WindowX(-7), 254);
  EXPECT_DOUBLE_EQ(map.WindowX(37), 474);
  EXPECT_DOUBLE_EQ(map.WindowY(-1), 190);
  EXPECT_DOUBLE_EQ(map.WindowY(37), 380);
  EXPECT_LT(map.WindowY(0), map.WindowY(36));
  EXPECT_NEAR(map.WindowX(15) - map.WindowX(14), 5.0, 1e-12);
}

// With the heads-up line on, the corner leaves its backing's rows free: in
// a window under twice their height it is as large as the rows below allow,
// still at most a quarter of the window and in the room's proportions; in a
// higher one it is the corner it would be without the text.
TEST(ViewLayoutTest, TheTopViewLeavesTheHeadsUpLinesRowsFree) {
  const int clear = HudBacking(HudLayout(std::vector<std::string>(7, "ball 1.00 2.00 3.00"))).Bottom;
  EXPECT_EQ(clear, kHudTop + 6 * kHudLineHeight + 9 + kHudPadding);
  struct Case {
    int width, height;
    bool shrinks;  // the corner without the text would reach into its rows
  };
  for (const Case c : {Case{360, 120, true}, Case{1000, 100, true}, Case{320, 2 * clear - 2, true},
                       Case{320, 2 * clear - 1, false}, Case{474, 380, false}, Case{200, 1000, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const TMapLayout map = MapLayout(c.width, c.height, kRoom, clear);
    ASSERT_GT(map.Width, 0);
    EXPECT_GE(map.Y, clear);
    EXPECT_LE(2 * map.Width, c.width);
    EXPECT_LE(2 * map.Height, c.height);
    EXPECT_NEAR(double(map.Width) / map.Height, 44.0 / 38.0, 1.0 / map.Height + 1.0 / map.Width);
    EXPECT_EQ(map.X + map.Width, c.width);
    EXPECT_EQ(map.Y + map.Height, c.height);
    const TMapLayout free = MapLayout(c.width, c.height, kRoom);
    EXPECT_EQ(free.Y < clear, c.shrinks);
    if (c.shrinks) {
      EXPECT_EQ(map.Y, clear) << "smaller than it may be: " << map.Width << " x " << map.Height;
    } else {
      EXPECT_EQ(map.Width, free.Width);
      EXPECT_EQ(map.Height, free.Height);
    }
  }
  // No row at all below the text: no top view.
  EXPECT_EQ(MapLayout(400, clear, kRoom, clear).Width, 0);
}

TEST(ViewLayoutTest, AWindowTooSmallShowsNoTopView) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1, 400}, std::pair{400, 1}}) {
    const TMapLayout map = MapLayout(w, h, kRoom);
    EXPECT_EQ(map.Width, 0);
    EXPECT_EQ(map.Height, 0);
  }
}

TEST(ViewLayoutTest, HeadsUpLinesStandOneUnderTheOtherFromTheTopLeftCorner) {
  const std::vector<TTextLine> lines = HudLayout({"frame 147", "", "ball 1.00 2.00 3.00"});
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].X, kHudLeft);
    EXPECT_EQ(lines[k].Y, kHudTop + int(k) * kHudLineHeight);
    EXPECT_LE(lines[k].Height, kHudLineHeight) << "a line reaches into the next";
  }
  EXPECT_EQ(lines[0].Text, "frame 147");
  EXPECT_GT(lines[2].Width, lines[0].Width);
  EXPECT_TRUE(TextQuads(lines[1]).empty());
}

// Every quad lies in its line's box, on whole pixels, and other digits give
// other quads: the pixels say which frame is drawn.
TEST(ViewLayoutTest, TheQuadsOfALineLieInItsBoxOnWholePixelsAndTellDigitsApart) {
  const TTextLine line = HudLayout({"frame 147"})[0];
  const std::vector<TTextVertex> quads = TextQuads(line);
  ASSERT_FALSE(quads.empty());
  ASSERT_EQ(quads.size() % 4, 0u);
  for (const TTextVertex& v : quads) {
    EXPECT_GE(v.X, line.X);
    EXPECT_LE(v.X, line.X + line.Width);
    EXPECT_GE(v.Y, line.Y);
    EXPECT_LE(v.Y, line.Y + line.Height);
    EXPECT_EQ(v.X, float(int(v.X)));
    EXPECT_EQ(v.Y, float(int(v.Y)));
  }
  TTextLine other = line;
  other.Text = "frame 148";
  const std::vector<TTextVertex> otherQuads = TextQuads(other);
  bool differ = otherQuads.size() != quads.size();
  for (std::size_t k = 0; !differ && k < quads.size(); ++k)
    differ = quads[k].X != otherQuads[k].X || quads[k].Y != otherQuads[k].Y;
  EXPECT_TRUE(differ) << "147 and 148 are drawn alike";
}

}  // namespace
