// Start-ups that cannot succeed: an X server without GL, and a program whose
// own directory cannot be found. Each ends with the error box, a message
// that says what is missing, and exit code 1.
#include <X11/keysym.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/harness/Harness.h"
#include "tests/window/ErrorBox.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWindowTimeout = 30, kExitTimeout = 60;

TEST(StartFailure, AServerWithoutGLXGetsTheAssertionAndAPlainReason) {
  Harness::Xvfb xvfb(1024, 768, {"-extension", "GLX"});
  Harness::XClient x(xvfb.Display());
  Harness::TempDir dir;
  const fs::path program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
  Harness::Program run({program, {}, xvfb.Display(), {}, {}});
  ASSERT_NO_FATAL_FAILURE(ErrorBox::ExpectBoxThenExit(x, run, 1, "", kWindowTimeout, kExitTimeout));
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
  ASSERT_NO_FATAL_FAILURE(ErrorBox::ExpectBoxThenExit(x, run, 1, "", kWindowTimeout, kExitTimeout));
  const std::string err = run.Stderr();
  EXPECT_NE(err.find("EProgramDirectory: The program's own directory"), std::string::npos) << err;
  EXPECT_NE(err.find("File name too long; start the program from a shorter path"), std::string::npos)
      << err;
  // The tree is too deep for a removal by path; rm walks it by handles.
  Harness::Run({"/bin/rm", {"-rf", (dir.Path() / level).string()}, "", {}, {}}, 60);
}

// Without /proc (a mount namespace of its own with an empty /proc: needs
// root) the message gives the system's reason, and blames no path's length.
TEST(StartFailure, AProgramDirectoryThatCannotBeReadSaysTheSystemsReason) {
#ifdef QUELVARN_SANITIZED
  GTEST_SKIP() << "a sanitizer's run time cannot start without /proc";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
  const Harness::RunResult probe =
      Harness::Run({"unshare", {"--mount", "--propagation", "private", "true"}, "", {}, {}}, kExitTimeout);
  if (probe.ExitCode != 0) GTEST_SKIP() << "no mount namespace here: " << probe.Stderr;
  Harness::Xvfb xvfb;
  Harness::XClient x(xvfb.Display());
  Harness::TempDir dir;
  const fs::path program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
  const std::string script = "mount -t tmpfs none /proc && exec \"$0\"";
  Harness::Program run({"unshare",
                        {"--mount", "--propagation", "private", "/bin/sh", "-c", script, program.string()},
                        xvfb.Display(),
                        {},
                        {}});
  ASSERT_NO_FATAL_FAILURE(ErrorBox::ExpectBoxThenExit(x, run, 1, "", kWindowTimeout, kExitTimeout));
  const std::string err = run.Stderr();
  EXPECT_NE(err.find("cannot be found: reading /proc/self/exe: No such file or directory."), std::string::npos)
      << err;
  EXPECT_EQ(err.find("shorter path"), std::string::npos) << err;
}

// The program under a resource limit, with an error box (if one comes up)
// answered: its exit code and stderr.
Harness::RunResult RunLimited(const Harness::Xvfb& xvfb, const fs::path& program, int resource,
                              std::uint64_t limit) {
  Harness::ProgramOptions options{program, {"--frames", "3"}, xvfb.Display(), {}, {}};
  options.Limits = {{resource, limit}};
  Harness::Program run(options);
  Harness::XClient x(xvfb.Display());
  const Harness::WindowId box = Harness::WaitForWindowWhileRunning(x, run, "Error", kExitTimeout);
  if (box != 0 && x.Focus(box)) x.Tap(XK_Return);
  return {run.Wait(kExitTimeout), run.Stdout(), run.Stderr()};
}

// The lines of quelvarn's own (libraries print theirs too).
int OwnLines(const std::string& text) {
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.rfind("quelvarn: ", 0) == 0;
  return lines;
}

// With too few descriptors the start fails at the display, at GL's library
// or later, by the limit; wherever it fails, the message names the limit and
// blames neither the display nor GL.
TEST(StartFailure, TooFewDescriptorsAreNamedAsTheCause) {
#ifdef QUELVARN_SANITIZED
  GTEST_SKIP() << "a sanitizer's run time needs descriptors of its own";
#endif
  Harness::Xvfb xvfb;
  Harness::TempDir dir;
  const fs::path program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
  int failures = 0;
  for (const int files : {4, 5, 6, 7, 8}) {
    const Harness::RunResult run = RunLimited(xvfb, program, RLIMIT_NOFILE, std::uint64_t(files));
    if (run.ExitCode == 0) continue;
    ++failures;
    EXPECT_EQ(run.ExitCode, 1) << "ulimit -n " << files << ": " << run.Stderr;
    const std::string cause = "Too many open files (at most " + std::to_string(files) + " open at once: ulimit -n)";
    EXPECT_NE(run.Stderr.find(cause), std::string::npos) << "ulimit -n " << files << ": " << run.Stderr;
    EXPECT_EQ(run.Stderr.find("set DISPLAY"), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find("Does the X server have GLX"), std::string::npos) << run.Stderr;
  }
  EXPECT_GT(failures, 0) << "the program started with 4 descriptors";
}

// With too small an address space GL's driver cannot be loaded and the X
// server refuses the context that falls back on it: one line of the
// program's names the limit, where Xlib printed its multi-line error.
// (A sanitizer's run time cannot start in such a space.)
TEST(StartFailure, TooSmallAnAddressSpaceIsNamedInOneLine) {
#ifdef QUELVARN_SANITIZED
  GTEST_SKIP() << "a sanitizer needs more address space than the limit";
#endif
  Harness::Xvfb xvfb;
  Harness::TempDir dir;
  const fs::path program = Harness::CopyProgramTo(dir.Path(), Harness::DemoImages());
  const Harness::RunResult run = RunLimited(xvfb, program, RLIMIT_AS, std::uint64_t(100) << 20);
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_EQ(run.Stderr.find("X Error of failed request"), std::string::npos) << run.Stderr;
  EXPECT_EQ(OwnLines(run.Stderr), 1) << run.Stderr;
  EXPECT_NE(run.Stderr.find("the address space is limited to 100 MiB (ulimit -v)"), std::string::npos)
      << run.Stderr;
}

}  // namespace
