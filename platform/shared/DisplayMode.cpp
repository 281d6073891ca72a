// What the program says when the display keeps its mode on Enter.
#include <cstdio>

#include "platform/shared/Shared.h"

namespace Platform {
namespace {

bool modeRefusalSaid = false;

}  // namespace

void SayModeRefused(int width, int height, const std::string& why) {
  if (modeRefusalSaid) return;
  modeRefusalSaid = true;
  std::fprintf(stderr,
               "quelvarn: the display cannot switch to %d x %d (%s); it stays in its mode and the "
               "window is maximised\n",
               width, height, why.c_str());
  std::fflush(stderr);
}

}  // namespace Platform
