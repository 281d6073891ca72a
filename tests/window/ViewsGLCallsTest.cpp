// The GL calls of a frame with the views off and on, counted by the check of
// checked builds (linked into this test whatever the build) in a real
// window on a private Xvfb with Mesa's GL: with every view off, a frame
// makes exactly the calls of the frame as it was drawn before the views
// existed, entry point for entry point, also after the views were on; a
// view that is on adds its calls, glOrtho and glLineWidth (which only the
// views use) among them, and only while it is on.
//
// The frames run as quelvarn-bare-loop runs them: through RunFrame on this
// thread, the context current throughout; each variant is a session of its
// own from the program's start state, so frame f is the same frame in each.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Scene.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/Views.h"
#include "app/GLBinding.h"
#include "app/GLContextCheck.h"
#include "platform/Platform.h"
#include "tests/harness/Harness.h"

namespace {

using GLContextCheck::TCalls;
using Platform::Application;
using Frames = std::vector<TCalls>;  // frame f's calls at f - 1

// The server outlives the application, whose clean-up at exit needs it.
Harness::Xvfb& Server() {
  static Harness::Xvfb server;
  return server;
}

// The frame as DrawFrame drew it before the views: clear, the frame's
// composition, flush, swap.
void FrameWithoutViews() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Tavrix_f::ComposeFrame();
  glFlush();
  Platform::SwapBuffers(Tavrix_f::Form1->DC());
}

// `frames` frames from the start state, each painted by `paint`, with
// before(f) run ahead of frame f; the calls of each.
Frames RunSession(int frames, void (*paint)(), const std::function<void(int)>& before = {}) {
  Platform::DeleteContext(Tavrix_f::RenderContext);
  Tavrix_f::ResetProgramState();
  Tavrix_f::InitScene();
  Tavrix_f::MakeContextCurrent();
  Frames calls;
  for (int f = 1; f <= frames; ++f) {
    if (before) before(f);
    const TCalls start = GLContextCheck::Calls();
    Tavrix_f::RunFrame(paint);
    calls.push_back(GLContextCheck::CallsSince(start, GLContextCheck::Calls()));
  }
  Tavrix_f::ReleaseContext();
  return calls;
}

std::string Text(const TCalls& calls) {
  std::ostringstream text;
  for (const auto& [name, n] : calls) text << " " << name << " " << n;
  return text.str();
}

std::uint64_t Count(const TCalls& calls, const std::string& name) {
  const auto at = calls.find(name);
  return at == calls.end() ? 0 : at->second;
}

std::uint64_t Total(const TCalls& calls) {
  std::uint64_t n = 0;
  for (const auto& entry : calls) n += entry.second;
  return n;
}

class ViewsGLCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DISPLAY", Server().Display().c_str(), 1);
    GLBinding::InitOpenGL();
    Application.Initialize();
    Application.CreateForm(Tavrix_f::Form1);
    Tavrix_f::Form1->Show();
  }
  static void TearDownTestSuite() { Tavrix_f::ResetProgramState(); }
};

// Frames from..to-1 with these views on.
struct Shown {
  int From, To;
  std::string Views;
  bool Ortho, LineWidth;  // whether the frame calls glOrtho and glLineWidth
};
const Shown kShown[] = {
    {50, 100, "M", true, true},    // the top view: its projection and its lines
    {150, 200, "C", false, false}, // the contacts: lines of width 1 in the frame's own view
    {250, 300, "H", true, false},  // the heads-up line: its projection, no line
    {300, 350, "MCH", true, true},
};
constexpr int kFrames = 400;

TEST_F(ViewsGLCallsTest, WithEveryViewOffAFrameMakesTheCallsOfTheFrameWithoutViews) {
  const Frames without = RunSession(kFrames, FrameWithoutViews);
  const Frames off = RunSession(kFrames, Tavrix_f::DrawFrame);
  const Frames switched = RunSession(kFrames, Tavrix_f::DrawFrame, [](int f) {
    for (const Shown& s : kShown)
      if (f == s.To)
        for (char c : s.Views) Tavrix_f::ToggleView(c);
    for (const Shown& s : kShown)
      if (f == s.From)
        for (char c : s.Views) Tavrix_f::ToggleView(c);
  });
  ASSERT_EQ(without.size(), std::size_t(kFrames));
  ASSERT_GT(Count(without[0], "glVertex3f"), 0u) << "the frame made no call the check counted";

  // Up to the first frame that fails.
  int shownFrames = 0;
  for (int f = 1; f <= kFrames && !HasFailure(); ++f) {
    const TCalls& plain = without[f - 1];
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(Count(plain, "glOrtho") + Count(plain, "glLineWidth"), 0u) << "the frame itself:" << Text(plain);
    EXPECT_TRUE(off[f - 1] == plain) << "every view off:" << Text(off[f - 1]) << "\nwithout the views:" << Text(plain);

    const Shown* shown = nullptr;
    for (const Shown& s : kShown)
      if (f >= s.From && f < s.To) shown = &s;
    const TCalls& calls = switched[f - 1];
    if (!shown) {
      EXPECT_TRUE(calls == plain) << "after the views were on:" << Text(calls) << "\nwithout the views:" << Text(plain);
      continue;
    }
    SCOPED_TRACE("views " + shown->Views);
    ++shownFrames;
    EXPECT_EQ(Count(calls, "glOrtho") > 0, shown->Ortho) << Text(calls);
    EXPECT_EQ(Count(calls, "glLineWidth") > 0, shown->LineWidth) << Text(calls);
    // A view only adds calls to the frame's own.
    EXPECT_GT(Total(calls), Total(plain));
    for (const auto& [name, n] : plain) EXPECT_GE(Count(calls, name), n) << name;
  }
  if (!HasFailure()) {
    EXPECT_EQ(shownFrames, 200);
  }
}

}  // namespace
