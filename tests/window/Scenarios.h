// The window scenarios that both programs must pass alike, run as one table
// against the Linux build's quelvarn and the Windows build's quelvarn.exe
// under Wine: L and S, closing the window, resizing it, Enter, and a loss of
// the keyboard focus with a key held.
//
// Each test executable that links Scenarios.cpp instantiates the table with
// the launcher of its program (INSTANTIATE_TEST_SUITE_P(Name,
// WindowScenario, ::testing::Values(&launcher))). Every test copies the
// program into a directory of its own beside one-colour images, so that
// the lit surfaces have colours the test predicts (RoomView).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/Harness.h"
#include "tests/window/RoomCompare.h"
#include "tests/window/RoomView.h"

namespace Scenarios {

// How one program is started.
struct Launcher {
  const char* Name;  // the instantiation's name: "Linux", "Windows"
  // Why the program cannot be run here (the test is then skipped); empty
  // when it can.
  std::function<std::string()> Missing;
  // Copies the program into dir, where its images already are, and says how
  // to start it there with these arguments.
  std::function<Harness::ProgramOptions(const std::filesystem::path& dir, const std::vector<std::string>& args)>
      Options;
  // A path as the program writes it on its command line.
  std::function<std::string(const std::filesystem::path&)> ProgramPath;
  double StartSeconds = 60;
  // Whether the client area on the screen is the one the program draws for
  // once Enter has maximised the window, so that its pixels can be checked.
  bool FramesFillTheWindowAfterEnter = true;
  // Whether a client area of 37 x 23 pixels can be had.
  bool TinyWindows = true;
};

// The launcher's name in test listings.
void PrintTo(const Launcher* launcher, std::ostream* os);
// The test-name suffix of INSTANTIATE_TEST_SUITE_P: the launcher's name.
std::string LauncherName(const ::testing::TestParamInfo<const Launcher*>& info);

// The one private server of the test process.
Harness::Xvfb& Server();

class WindowScenario : public ::testing::TestWithParam<const Launcher*> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the images, starts the program with args and waits until its
  // window is shown and has the keyboard focus.
  void Start(const std::vector<std::string>& args = {});
  Harness::Rect Client() { return x_->Geometry(window_); }
  // Polls grabs until one shows the room as the pose gives it for the
  // window's size at that grab, apart from the ball; the last comparison.
  RoomCompare::Comparison WaitForPose(const RoomView::Pose& pose = {});
  void PressEscapeAndExpectExitCode0();

  std::filesystem::path Path(const std::string& name) const { return dir_.Path() / name; }

  const Launcher& launcher_ = *GetParam();
  Harness::TempDir dir_;
  RoomView::Colours colours_;
  std::unique_ptr<Harness::Program> program_;
  std::unique_ptr<Harness::XClient> x_;
  Harness::WindowId window_ = 0;
};

}  // namespace Scenarios
