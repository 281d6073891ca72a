/*
 * Each new grab is compared with the previous one, held in the caller's settled image, until no
 * pixel outside the segment colours differs.
 */
#include "tests/harness/Stillness.h"

#include <utility>

namespace Harness {

// Green must be near either end: 255,3,0 and 255,252,0 pass, 255,128,0 does not.
bool IsSegmentColour(Rgb c) { return c.R >= 250 && c.B <= 5 && (c.G <= 5 || c.G >= 250); }

long ChangedOutsideSegments(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  long changed = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.Pixel(x, y), q = b.Pixel(x, y);
      if (!(p == q) && !IsSegmentColour(p) && !IsSegmentColour(q)) ++changed;
    }
  return changed;
}

bool WaitUntilStill(const std::function<Image()>& grab, Image& settled, double timeoutSeconds) {
  settled = {};
  return WaitUntil(
      [&] {
        Image now = grab();
        // The first grab has no predecessor to match; a size change gives -1, so it counts as
        // motion.
        const bool same = !settled.Empty() && ChangedOutsideSegments(now, settled) == 0;
        settled = std::move(now);
        return same;
      },
      timeoutSeconds, 0.1);
}

}  // namespace Harness
