// Where the views (Tavrix_f/Views.h) put things in the window: the top
// view's corner and its scale, and the heads-up line's text with the quads
// that draw it. Plain arithmetic, no GL and no scene state, so that the
// tests lay out the same picture the program draws and can say where each
// mark and each letter must be.
//
// Window coordinates are pixels with (0, 0) at the top-left corner and y
// downwards, as an X image or a screenshot shows them; GL's viewport counts
// rows from the bottom, which MapViewportY converts to.
#pragma once

#include <string>
#include <vector>

namespace Tavrix_f {

// The top view: the room from above, x to the right and z downwards (a
// viewer looking down the y axis), in the window's bottom-right corner.
struct TMapLayout {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the corner, window pixels
  // The world's x and z shown, the room with a margin, in the room's
  // proportions: Width / Height = (MaxX - MinX) / (MaxZ - MinZ).
  float MinX = 0, MaxX = 0, MinZ = 0, MaxZ = 0;

  // A world point's place in the window, in pixels (pixel (i, j) covers
  // i..i+1, j..j+1).
  double WindowX(float worldX) const { return X + (double(worldX) - MinX) * Width / (double(MaxX) - MinX); }
  double WindowY(float worldZ) const { return Y + (double(worldZ) - MinZ) * Height / (double(MaxZ) - MinZ); }
};

// The world box the top view shows: x minX..maxX and z minZ..maxZ, the
// room's extent from above, to which a margin is added. Set from the room
// once its tables are filled (InitSceneState).
struct TMapWorld {
  float MinX = 0, MaxX = 0, MinZ = 0, MaxZ = 0;
};
constexpr float kMapMargin = 1;  // world units around the room

// The largest corner of the room's proportions whose sides are at most half
// the window's, so at most a quarter of its area, and that leaves the top
// clearTop rows free; none (all zero) for a window too small to show it.
// With the heads-up line on, clearTop is the bottom of its backing
// (HudBacking): in a window under twice that high the top view shrinks
// below the text instead of running under it. The backing's height is fixed
// while its width follows the numbers shown, so the top view keeps its size
// from frame to frame.
TMapLayout MapLayout(int windowWidth, int windowHeight, const TMapWorld& room, int clearTop = 0);
// GL's row of the corner's bottom edge in a window windowHeight high.
inline int MapViewportY(const TMapLayout& map, int windowHeight) { return windowHeight - map.Y - map.Height; }

// One vertex of the text's quads, as stb_easy_font writes them; x and y in
// window pixels, z and the colour unused.
struct TTextVertex {
  float X, Y, Z;
  unsigned char Colour[4];
};

// A line of the heads-up text and its box in the window.
struct TTextLine {
  std::string Text;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

constexpr int kHudLeft = 4, kHudTop = 4;  // the first line's corner
constexpr int kHudLineHeight = 10;        // pixels from one line to the next
constexpr int kHudPadding = 3;            // around the text, in its backing

// The lines one under the other from the window's top-left corner.
std::vector<TTextLine> HudLayout(const std::vector<std::string>& lines);

// A box of window pixels: columns Left..Right-1, rows Top..Bottom-1.
struct TPixelBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The black backing under the lines: their boxes with kHudPadding around.
TPixelBox HudBacking(const std::vector<TTextLine>& lines);
// The quads (four vertices each) that draw a line's letters inside its box;
// AppendTextQuads adds them to `quads`, which keeps its storage from frame
// to frame.
std::vector<TTextVertex> TextQuads(const TTextLine& line);
void AppendTextQuads(const TTextLine& line, std::vector<TTextVertex>& quads);

}  // namespace Tavrix_f
