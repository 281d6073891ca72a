#include "Tavrix_f/ViewLayout.h"

#include <algorithm>

// Debian's libstb-dev: the font's functions are static, and a unit uses
// only some of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace Tavrix_f {

static_assert(sizeof(TTextVertex) == 16, "stb_easy_font writes 16-byte vertices");

namespace {

// stb_easy_font's own measure of a line: its letters are at most 7 pixels
// high above a baseline and reach 2 below it.
constexpr int kGlyphHeight = 9;
// Quads a character needs at most ("X" has 11), with room to spare.
constexpr int kQuadsPerCharacter = 12;

}  // namespace

TMapLayout MapLayout(int windowWidth, int windowHeight, const TMapWorld& room, int clearTop) {
  TMapLayout map;
  map.MinX = room.MinX - kMapMargin;
  map.MaxX = room.MaxX + kMapMargin;
  map.MinZ = room.MinZ - kMapMargin;
  map.MaxZ = room.MaxZ + kMapMargin;
  const double spanX = double(map.MaxX) - map.MinX, spanZ = double(map.MaxZ) - map.MinZ;
  if (windowWidth < 2 || windowHeight < 2 || !(spanX > 0) || !(spanZ > 0)) return {};
  // Half the width, unless the height that gives is more than half the
  // window's height or more than the rows below clearTop; then that height.
  const int maxHeight = std::min(windowHeight / 2, windowHeight - std::max(clearTop, 0));
  int width = windowWidth / 2;
  int height = int(width * spanZ / spanX);
  if (height > maxHeight) {
    height = maxHeight;
    width = int(height * spanX / spanZ);
  }
  if (width < 1 || height < 1) return {};
  map.Width = width;
  map.Height = height;
  map.X = windowWidth - width;
  map.Y = windowHeight - height;
  return map;
}

std::vector<TTextLine> HudLayout(const std::vector<std::string>& lines) {
  std::vector<TTextLine> laid;
  int y = kHudTop;
  for (const std::string& text : lines) {
    TTextLine line;
    line.Text = text;
    line.X = kHudLeft;
    line.Y = y;
    line.Width = stb_easy_font_width(const_cast<char*>(text.c_str()));
    line.Height = kGlyphHeight;
    laid.push_back(line);
    y += kHudLineHeight;
  }
  return laid;
}

TPixelBox HudBacking(const std::vector<TTextLine>& lines) {
  TPixelBox box{kHudLeft - kHudPadding, kHudTop - kHudPadding, kHudLeft - kHudPadding, kHudTop - kHudPadding};
  for (const TTextLine& l : lines) {
    box.Right = std::max(box.Right, l.X + l.Width + kHudPadding);
    box.Bottom = std::max(box.Bottom, l.Y + l.Height + kHudPadding);
  }
  return box;
}

void AppendTextQuads(const TTextLine& line, std::vector<TTextVertex>& quads) {
  const std::size_t start = quads.size();
  quads.resize(start + line.Text.size() * kQuadsPerCharacter * 4 + 4);
  // stb_easy_font stops at the buffer's end (and goes down a line at a
  // newline, which the heads-up lines do not have).
  const int made = stb_easy_font_print(float(line.X), float(line.Y), const_cast<char*>(line.Text.c_str()), nullptr,
                                       quads.data() + start, int((quads.size() - start) * sizeof(TTextVertex)));
  quads.resize(start + std::size_t(std::max(made, 0)) * 4);
}

std::vector<TTextVertex> TextQuads(const TTextLine& line) {
  std::vector<TTextVertex> quads;
  AppendTextQuads(line, quads);
  return quads;
}

}  // namespace Tavrix_f
