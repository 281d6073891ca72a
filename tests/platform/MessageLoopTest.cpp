// The platform's message loop in a real window on a private Xvfb: the
// window's first look, keys as the handlers get them, resizing, the frame
// hand-off and the two ways Run ends.
//
// Each test runs Application.Run on this thread while a driver, a TThread of
// its own, acts as the user through an X client of its own and reads what
// the handlers recorded through Synchronize, so that the records are only
// ever touched on the window's thread. The driver ends the loop the way the
// program does, with Terminate on the window's thread.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "tests/harness/Harness.h"

namespace {

using Platform::Application;

constexpr double kWaitSeconds = 30;
const char* const kCaption = "Platform loop test";

class LoopForm : public Platform::TForm {
 public:
  LoopForm() {
    Left = 40;
    Top = 30;
    Width = 320;
    Height = 240;
    Caption = kCaption;
  }
};

class Driver : public Platform::TThread {
 public:
  explicit Driver(std::function<void(Driver&)> body) : TThread(true), body_(std::move(body)) {}
  ~Driver() override { TerminateAndWait(); }
  using TThread::Synchronize;

  // A value read on the window's thread.
  template <class F>
  auto Read(F f) {
    decltype(f()) value{};
    Synchronize([&] { value = f(); });
    return value;
  }

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(Driver&)> body_;
};

// One server and one main window for the whole process. The server is made
// before the application, so it is stopped only after the platform's own
// clean-up at exit.
Harness::Xvfb& Server() {
  static Harness::Xvfb server(640, 480);
  return server;
}
LoopForm* Form = nullptr;

class MessageLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("DISPLAY", Server().Display().c_str(), 1);
    Application.Initialize();
    Application.CreateForm(Form);
  }

  void TearDown() override {
    Form->OnKeyDown = nullptr;
    Form->OnKeyUp = nullptr;
    Form->OnKeyPress = nullptr;
    Form->OnResize = nullptr;
  }

  using Act = std::function<void(Driver&, Harness::XClient&, Harness::WindowId)>;

  // Runs the loop while the driver acts, then ends it with Terminate on the
  // window's thread, unless the act ends it by itself. Acts use EXPECT, not
  // ASSERT, so that the loop is always ended.
  static void RunWith(Act act, bool actEndsTheLoop = false) {
    Driver driver([act, actEndsTheLoop](Driver& self) {
      Harness::XClient x(Server().Display());
      const Harness::WindowId window = x.FindViewableWindow(kCaption, kWaitSeconds);
      EXPECT_NE(window, 0u) << "the window never became viewable";
      if (window) act(self, x, window);
      if (!window || !actEndsTheLoop) self.Synchronize([] { Application.Terminate(); });
    });
    driver.Resume();
    Application.Run();
  }
};

TEST_F(MessageLoopTest, ClientAreaIsButtonFaceGreyWhileNothingIsDrawn) {
  RunWith([](Driver&, Harness::XClient& x, Harness::WindowId window) {
    const Harness::Rect client = x.Geometry(window);
    EXPECT_EQ(client.X, 40);
    EXPECT_EQ(client.Y, 30);
    EXPECT_EQ(client.Width, 320);
    EXPECT_EQ(client.Height, 240);
    const Harness::Image image = x.Grab(window);
    EXPECT_FALSE(image.Empty());
    if (!image.Empty()) {
      EXPECT_EQ(image.Pixel(160, 120), (Harness::Rgb{240, 240, 240}));
    }
  });
}

struct KeyRecord {
  bool down;
  std::uint16_t key;
  Platform::TShiftState shift;
  bool operator==(const KeyRecord&) const = default;
};
void PrintTo(const KeyRecord& r, std::ostream* os) {
  *os << (r.down ? "down " : "up ") << r.key << " shift " << r.shift;
}

TEST_F(MessageLoopTest, KeysArriveAsTheProgramsCodesAndTypedCharactersOneByOne) {
  std::vector<KeyRecord> keys;
  std::string typed;
  Form->OnKeyDown = [&](Platform::TForm*, std::uint16_t& key, Platform::TShiftState shift) {
    keys.push_back({true, key, shift});
  };
  Form->OnKeyUp = [&](Platform::TForm*, std::uint16_t& key, Platform::TShiftState shift) {
    keys.push_back({false, key, shift});
  };
  Form->OnKeyPress = [&](Platform::TForm*, char& key) { typed += key; };

  const struct {
    Harness::KeySymbol symbol;
    std::uint16_t code;
  } kTable[] = {
      {XK_Up, 38},     {XK_Down, 40},      {XK_Left, 37},     {XK_Right, 39},
      {XK_Home, 36},   {XK_End, 35},       {XK_Prior, 33},    {XK_Next, 34},
      {XK_space, 32},  {XK_Return, 13},    {XK_KP_Enter, 13}, {XK_Escape, 27},
  };
  std::vector<KeyRecord> expected;
  for (const auto& k : kTable) {
    expected.push_back({true, k.code, 0});
    expected.push_back({false, k.code, 0});
  }
  // Keys outside the table are not delivered; modifiers come with the key.
  expected.push_back({true, 38, Platform::ssShift});
  expected.push_back({false, 38, Platform::ssShift});
  expected.push_back({true, 38, Platform::ssCtrl});
  expected.push_back({false, 38, Platform::ssCtrl});

  RunWith([&](Driver& self, Harness::XClient& x, Harness::WindowId window) {
    EXPECT_TRUE(x.Focus(window));
    const auto recordedAtLeast = [&](std::size_t n) {
      return Harness::WaitUntil([&] { return self.Read([&] { return keys.size() >= n; }); },
                                kWaitSeconds);
    };
    // Keys sent while SDL is still taking the focus in may be merged with
    // its keyboard-state check; start once a key gets through whole.
    for (int attempt = 0; attempt < 20; ++attempt) {
      x.Tap(XK_Up);
      if (Harness::WaitUntil([&] { return self.Read([&] { return keys.size() >= 2; }); }, 1.0))
        break;
    }
    EXPECT_TRUE(recordedAtLeast(2));
    self.Read([&] {
      keys.clear();
      return true;
    });
    // One key at a time, as a hand types: XTest sends a release and the
    // next press within the same millisecond, which SDL may merge.
    std::size_t recorded = 0;
    for (const auto& k : kTable) {
      x.Tap(k.symbol);
      EXPECT_TRUE(recordedAtLeast(recorded += 2));
    }
    x.Tap(XK_F1);
    // The modifier is let go only once the key's release has arrived: SDL
    // 2.26 drops a key's release when Shift's follows within the same
    // millisecond, which no hand does but XTest does.
    const auto withModifier = [&](Harness::KeySymbol modifier, std::size_t recorded) {
      x.Key(modifier, true);
      x.Tap(XK_Up);
      EXPECT_TRUE(Harness::WaitUntil(
          [&] { return self.Read([&] { return keys.size() >= recorded; }); }, kWaitSeconds));
      x.Key(modifier, false);
    };
    withModifier(XK_Shift_L, 2 * std::size(kTable) + 2);
    withModifier(XK_Control_L, 2 * std::size(kTable) + 4);
    x.Tap(XK_l);
    x.Key(XK_Shift_L, true);
    x.Tap(XK_s);
    x.Key(XK_Shift_L, false);
    EXPECT_TRUE(Harness::WaitUntil(
        [&] { return self.Read([&] { return typed.size() >= 3; }); }, kWaitSeconds));
  });
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(typed, " lS");  // Space types a blank; Enter and Escape type nothing
}

TEST_F(MessageLoopTest, ResizeReachesOnResizeWithTheNewClientSize) {
  std::vector<std::pair<int, int>> sizes;
  Form->OnResize = [&](Platform::TForm* sender) {
    sizes.emplace_back(sender->ClientWidth(), sender->ClientHeight());
  };
  RunWith([&](Driver& self, Harness::XClient& x, Harness::WindowId window) {
    x.Resize(window, 300, 200);
    EXPECT_TRUE(Harness::WaitUntil(
        [&] { return self.Read([&] { return !sizes.empty(); }); }, kWaitSeconds));
    x.Resize(window, 320, 240);
    EXPECT_TRUE(Harness::WaitUntil(
        [&] { return self.Read([&] { return sizes.size() >= 2; }); }, kWaitSeconds));
  });
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{300, 200}, {320, 240}}));
}

TEST_F(MessageLoopTest, FramesRunOnTheWindowsThreadUntilTerminateAndOneMayFollowInTheWait) {
  constexpr int kFrames = 300;
  const std::thread::id window = std::this_thread::get_id();
  int frames = 0, elsewhere = 0;  // touched only by the frames
  {
    Driver frameThread([&](Driver& self) {
      while (!self.Terminated())
        self.Synchronize([&] {
          if (std::this_thread::get_id() != window) ++elsewhere;
          if (++frames == kFrames) Application.Terminate();
        });
    });
    frameThread.Resume();
    Application.Run();
    EXPECT_EQ(frames, kFrames);  // frames go on until the loop reaches the request
  }
  EXPECT_LE(frames, kFrames + 1);  // the destructor's wait serves at most one more
  EXPECT_EQ(elsewhere, 0);
}

// A deadline of the test's own: when Run has not returned kWaitSeconds
// after the close, the driver ends it with Terminate and says so, rather
// than leaving the test to hang until CTest's timeout.
TEST_F(MessageLoopTest, ClosingTheMainWindowEndsRun) {
  std::atomic<bool> runReturned{false}, terminatedInstead{false};
  {
    Driver driver([&](Driver& self) {
      Harness::XClient x(Server().Display());
      const Harness::WindowId window = x.FindViewableWindow(kCaption, kWaitSeconds);
      if (window) x.Close(window);
      if (!window || !Harness::WaitUntil([&] { return runReturned.load(); }, kWaitSeconds)) {
        terminatedInstead = true;
        self.Synchronize([] { Application.Terminate(); });
      }
    });
    driver.Resume();
    Application.Run();
    runReturned = true;
  }
  EXPECT_FALSE(terminatedInstead) << "Run went on for " << kWaitSeconds << " s after the main window's close";
}

}  // namespace
