#include "tools/trace/Trace.h"

#include <charconv>
#include <initializer_list>
#include <string>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Scene.h"

namespace QuelvarnTrace {

using namespace Tavrix_f;

namespace {

const char kCsvHeader[] =
    "frame,ball_x,ball_y,ball_z,dir_x,dir_y,dir_z,speed,armed,contact,lines,"
    "cam_x,cam_y,cam_z,pitch,heading";

constexpr std::size_t kFlushSize = 1 << 16;

// Shortest form that reads back as the same float.
void AppendFloat(std::string& out, float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInteger(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendFlag(std::string& out, bool v) {
  out += ',';
  out += v ? '1' : '0';
}

void AppendFloats(std::string& out, std::initializer_list<float> values) {
  for (float v : values) {
    out += ',';
    AppendFloat(out, v);
  }
}

bool Flush(std::string& out, std::FILE* f) {
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  out.clear();
  return ok;
}

// The state the window starts from, without its GL set-up.
void StartScene() {
  ResetProgramState();
  InitSceneState();
}

// Through the window's own handlers, as the window delivers its events.
void Deliver(const KeyEvent& event) {
  std::uint16_t key = event.Key;
  char c = event.Char;
  switch (event.Action) {
    case KeyAction::Down: FormKeyDown(Form1, key, 0); break;
    case KeyAction::Up: FormKeyUp(Form1, key, 0); break;
    case KeyAction::Char: FormKeyPress(Form1, c); break;
  }
}

void AppendRow(std::string& out, std::uint64_t frame) {
  const TVector centre = BallCentre();
  AppendInteger(out, frame);
  AppendFloats(out, {centre.x, centre.y, centre.z, BallDir.x, BallDir.y, BallDir.z, BallSpeed});
  AppendFlag(out, BallArmed);
  // Drawn red: every call of a pass before its first contact re-arms the
  // ball, and the first contact disarms it until the pass ends, so after a
  // frame the ball is disarmed exactly when its pass found a contact.
  AppendFlag(out, !BallArmed);
  AppendFlag(out, LinesMode);
  AppendFloats(out, {CamPos.x, CamPos.y, CamPos.z, CamRot.x, CamRot.y});
  out += '\n';
}

}  // namespace

bool RunTrace(const TraceSettings& settings, std::FILE* csv) {
  StartScene();
  if (settings.Observer) settings.Observer->Started();

  std::string out;
  out.reserve(kFlushSize + 512);
  out += kCsvHeader;
  out += '\n';
  bool ok = true;

  auto next = settings.Events.begin();
  const auto end = settings.Events.end();
  std::uint64_t untilRow = settings.Every;
  for (std::uint64_t frame = 1; frame <= settings.Frames; ++frame) {
    for (; next != end && next->Frame == frame; ++next) Deliver(*next);
    ComposeFrame();
    if (settings.Observer) settings.Observer->FrameDone(frame);
    if (--untilRow == 0) {
      untilRow = settings.Every;
      AppendRow(out, frame);
      if (out.size() >= kFlushSize) ok = Flush(out, csv) && ok;
    }
  }
  ok = Flush(out, csv) && ok;
  return std::fflush(csv) == 0 && ok;
}

}  // namespace QuelvarnTrace
