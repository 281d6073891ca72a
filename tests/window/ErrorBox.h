// The one check of an error box, for every test that makes the program show
// one (on Linux or under Wine): the box comes up while the main window stays
// unshown and holds the program until Return answers it; the program then
// ends with the code, and its stderr holds the message.
#pragma once

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/Harness.h"

namespace ErrorBox {

inline void ExpectBoxThenExit(Harness::XClient& x, Harness::Program& run, int code, const std::string& message,
                              double windowSeconds = 60, double exitSeconds = 60) {
  const Harness::WindowId box = Harness::WaitForWindowWhileRunning(x, run, "Error", windowSeconds);
  ASSERT_NE(box, 0u) << Harness::NoErrorBoxReason(x, run) << "; stderr:\n" << run.Stderr();
  const Harness::WindowId main = x.FindWindow("Quelvarn", 0);
  if (main != 0) {
    EXPECT_FALSE(x.Viewable(main)) << "the main window is shown behind the box";
  }
  EXPECT_TRUE(run.Running()) << "the box must hold the program until it is answered";
  x.Focus(box);
  x.Tap(XK_Return);
  EXPECT_EQ(run.Wait(exitSeconds), code) << run.Stderr();
  EXPECT_NE(run.Stderr().find(message), std::string::npos) << run.Stderr();
}

}  // namespace ErrorBox
