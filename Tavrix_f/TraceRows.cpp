#include "Tavrix_f/TraceRows.h"

#include <charconv>
#include <initializer_list>

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/FloatText.h"
#include "Tavrix_f/Scene.h"

namespace Tavrix_f {

const char kTraceHeader[] =
    "frame,ball_x,ball_y,ball_z,dir_x,dir_y,dir_z,speed,armed,contact,lines,"
    "cam_x,cam_y,cam_z,pitch,heading";

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// Shortest form that reads back as the same float.
void AppendFloat(std::string& out, float v) {
  char buf[32];
  out.append(buf, ShortestFloat(buf, buf + sizeof buf, v));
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

void TTraceRows::Header() {
  buffer_ += kTraceHeader;
  buffer_ += '\n';
  if (FlushEach) Write();
}

void TTraceRows::FrameDone(std::uint64_t frame) {
  if (--untilRow_ != 0) return;
  untilRow_ = every_;
  AppendRow(buffer_, frame);
  if (FlushEach || buffer_.size() >= kFlushSize) Write();
}

void TTraceRows::Write() {
  if (!failed_ && !buffer_.empty() && !write_(buffer_)) failed_ = true;
  buffer_.clear();
}

bool TTraceRows::Flush() {
  Write();
  return !failed_;
}

}  // namespace Tavrix_f
