// Start-ups that cannot succeed: an X server without GL, and a program whose
// own directory cannot be found. Each ends with the error box, a message
// that says what is missing, and exit code 1.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/Harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWindowTimeout = 30, kExitTimeout = 60;

// The box comes up; Return answers it; the program ends with code 1.
void ExpectBoxThenExitOne(Harness::XClient& x, Harness::Program& run) {
  const Harness::WindowId box = Harness::WaitForWindowWhileRunning(x, run, "Error", kWindowTimeout);
  ASSERT_NE(box, 0u) << Harness::NoErrorBoxReason(x, run);
  x.Focus(box);
  x.Tap(XK_Return);
  EXPECT_EQ(run.Wait(kExitTimeout), 1) << run.Stderr();
}

TEST(StartFailure, AServerWithoutGLXGetsTheAssertionAndAPlainReason) {
  Harness::Xvfb xvfb(1024, 768, {"-extension", "GLX"});
  Harness::XClient x(xvfb.Display());
  Harness::TempDir dir;
  const fs::path program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
  Harness::Program run({program, {}, xvfb.Display(), {}, {}});
  ASSERT_NO_FATAL_FAILURE(ExpectBoxThenExitOne(x, run));
  const std::string err = run.Stderr();
  EXPECT_NE(err.find("EAssertionFailed: Chyba poi nastavení PFD. (Tavrix_f, line 577)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("no OpenGL-capable visual"), std::string::npos) << err;
}

// Beyond 4,096 characters the system cannot give the program's own path,
// and the images must not be looked for in the working directory instead.
TEST(StartFailure, AProgramDirectoryTooLongToResolveStopsWithExitCodeOne) {
  Harness::Xvfb xvfb;
  Harness::XClient x(xvfb.Display());
  Harness::TempDir dir;
  const fs::path source = dir.Path() / "source";
  fs::create_directory(source);
  const fs::path program = Harness::CopyProgramTo(source, Harness::DemoImages());
  // The deep directory is made and entered one level at a time, which no
  // single path of that length could do; the working directory also holds
  // the images, so that finding them there would start the demo.
  const std::string level(200, 'd');
  const std::string script =
      "set -e; cd \"$0\"; for i in $(seq 24); do mkdir " + level + "; cd " + level +
      "; done; cp \"$1\"/* .; exec env ./quelvarn";
  Harness::Program run({"/bin/bash", {"-c", script, dir.Path().string(), source.string()}, xvfb.Display(), {}, {}});
  ASSERT_NO_FATAL_FAILURE(ExpectBoxThenExitOne(x, run));
  const std::string err = run.Stderr();
  EXPECT_NE(err.find("EProgramDirectory: The program's own directory"), std::string::npos) << err;
  EXPECT_NE(err.find("File name too long"), std::string::npos) << err;
  // The tree is too deep for a removal by path; rm walks it by handles.
  Harness::Run({"/bin/rm", {"-rf", (dir.Path() / level).string()}, "", {}, {}}, 60);
}

}  // namespace
