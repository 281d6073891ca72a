// Application.Initialize's refusals that a window cannot show: here SDL with
// no event types left for the message loop's own requests (Terminate's and
// the frame thread's wake-up), which without them would never end on Escape.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Platform.h"
#include "tests/harness/Harness.h"

namespace {

TEST(PlatformStartTest, NoEventTypesLeftEndsInitializeWithExitCode1AndAMessage) {
  Harness::Xvfb server(320, 240);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", server.Display().c_str(), 1);
        while (SDL_RegisterEvents(1) != Uint32(-1)) {
        }
        Platform::Application.Initialize();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "quelvarn: cannot start the message loop: SDL has no event types left");
}

}  // namespace
