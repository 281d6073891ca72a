// Checks of the views in a window's pixels, for the Linux program's tests
// and the Windows program's under Wine: the views' colours, pixels of a
// colour near a point or in a region, the heads-up text against the quads
// its layout gives, and each view switched on and off by its real key.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Tavrix_f/ViewLayout.h"
#include "tests/harness/Harness.h"

namespace ViewChecks {

using Harness::Image;
using Harness::Rgb;

// The views' colours.
const Rgb kBallContact{255, 0, 255}, kViewerContact{0, 255, 255}, kNormalArrow{255, 128, 0};
const Rgb kMapBall{0x1f, 0x66, 0xc9}, kMapViewer{0x1b, 0x9e, 0x3a}, kMapFloor{0xef, 0xe9, 0xdc};
const Rgb kText{255, 255, 255}, kTextBacking{0, 0, 0};

inline bool Near(Rgb a, Rgb b) {
  return std::abs(a.R - b.R) <= 1 && std::abs(a.G - b.G) <= 1 && std::abs(a.B - b.B) <= 1;
}

// Whether a pixel of that colour lies within `reach` pixels of the point
// (x, y) (pixel coordinates, pixel (i, j) covering i..i+1, j..j+1).
inline bool ColourNear(const Image& image, double x, double y, Rgb colour, int reach = 1) {
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  for (int j = cy - reach; j <= cy + reach; ++j)
    for (int i = cx - reach; i <= cx + reach; ++i)
      if (i >= 0 && j >= 0 && i < image.Width() && j < image.Height() && Near(image.Pixel(i, j), colour))
        return true;
  return false;
}

inline int CountColour(const Image& image, Rgb colour, int x0 = 0, int y0 = 0) {
  int n = 0;
  for (int y = y0; y < image.Height(); ++y)
    for (int x = x0; x < image.Width(); ++x) n += Near(image.Pixel(x, y), colour);
  return n;
}

// The middle of the pixels of that colour whose whole (2 r + 1)-square
// neighbourhood has it too: a filled mark, without the thinner lines
// through it. False when there is none.
inline bool MarkCentre(const Image& image, Rgb colour, int r, double& x, double& y) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int j = r; j + r < image.Height(); ++j)
    for (int i = r; i + r < image.Width(); ++i) {
      bool filled = true;
      for (int dj = -r; dj <= r && filled; ++dj)
        for (int di = -r; di <= r && filled; ++di) filled = Near(image.Pixel(i + di, j + dj), colour);
      if (!filled) continue;
      sx += i + 0.5;
      sy += j + 0.5;
      ++n;
    }
  if (n == 0) return false;
  x = sx / n;
  y = sy / n;
  return true;
}

// Pixels of a line's box that the text's quads do not predict: text where
// a quad covers the pixel's centre, the backing elsewhere.
inline int TextMismatches(const Image& image, const Tavrix_f::TTextLine& line) {
  const std::vector<Tavrix_f::TTextVertex> quads = Tavrix_f::TextQuads(line);
  int wrong = 0;
  for (int y = line.Y; y < line.Y + line.Height; ++y)
    for (int x = line.X; x < line.X + line.Width; ++x) {
      bool inside = false;
      for (std::size_t q = 0; q + 3 < quads.size() && !inside; q += 4) {
        const double minX = std::min(quads[q].X, quads[q + 2].X), maxX = std::max(quads[q].X, quads[q + 2].X);
        const double minY = std::min(quads[q].Y, quads[q + 2].Y), maxY = std::max(quads[q].Y, quads[q + 2].Y);
        inside = x + 0.5 > minX && x + 0.5 < maxX && y + 0.5 > minY && y + 0.5 < maxY;
      }
      wrong += !(image.Pixel(x, y) == (inside ? kText : kTextBacking));
    }
  return wrong;
}

// Each of H, M and C, typed in the window, brings its view and takes it
// away again; Page Down is held meanwhile, so that the viewer sinks onto the
// floor and its probe's contact stays outlined.
inline void ExpectEachKeySwitchesItsView(Harness::XClient& x, Harness::WindowId window, double seconds) {
  const auto until = [&](const std::function<bool(const Image&)>& test) {
    return Harness::WaitUntil(
        [&] {
          const Image image = x.Grab(window);
          return !image.Empty() && test(image);
        },
        seconds);
  };
  // The word "frame" begins the heads-up line whatever the number.
  const Tavrix_f::TTextLine word = Tavrix_f::HudLayout({"frame"})[0];
  const auto hud = [&](const Image& i) { return TextMismatches(i, word) == 0; };
  const auto map = [&](const Image& i) {
    return CountColour(i, kMapFloor, i.Width() / 2, i.Height() / 2) > 1000;
  };
  const auto contacts = [&](const Image& i) { return CountColour(i, kViewerContact) > 20; };
  x.Key(XK_Next, true);

  struct Case {
    Harness::KeySymbol key;
    const char* name;
    std::function<bool(const Image&)> shown;
  };
  for (const Case& c : {Case{XK_h, "heads-up line", hud}, Case{XK_m, "top view", map},
                        Case{XK_c, "contacts", contacts}}) {
    EXPECT_FALSE(c.shown(x.Grab(window))) << "the " << c.name << " is on before its key";
    x.Tap(c.key);
    EXPECT_TRUE(until(c.shown)) << "the " << c.name << " did not come on";
    x.Tap(c.key);
    EXPECT_TRUE(until([&](const Image& i) { return !c.shown(i); })) << "the " << c.name << " did not go off";
  }
  x.Key(XK_Next, false);
}

}  // namespace ViewChecks
