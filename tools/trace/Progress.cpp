/*
 * Turns a frame count into a status line, holding output back twice: a countdown lets one frame in
 * 64 read the clock, and the clock lets a line out once 250 ms have passed. Started must come
 * first, as it sets the times the later calls measure from.
 */
#include "tools/trace/Progress.h"

#include <string>

namespace QuelvarnTrace {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);
// Frames between two looks at the clock: a frame takes microseconds.
constexpr unsigned kFramesPerLook = 64;

// "42 s", "1:02:03", "3 d 04:05:06".
std::string Duration(double seconds) {
  // Negated so that NaN lands here too, as does Show's 1e300 for a zero rate; the cast below stays
  // in range.
  if (!(seconds < 1e15)) return "a very long time";
  auto s = std::uint64_t(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  const std::uint64_t days = s / 86400;
  s %= 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(s / 3600), unsigned(s / 60 % 60),
                unsigned(s % 60));
  return days ? std::to_string(days) + " d " + buf : std::string(buf);
}

}  // namespace

void TraceProgress::Started() {
  start_ = Clock::now();
  next_ = start_ + kInterval;
}

void TraceProgress::FrameDone(std::uint64_t frame) {
  // Starts at 0, so frames 1, 65, 129 look at the clock; the wrap below 0 is overwritten at once.
  if (untilLook_-- != 0) return;
  untilLook_ = kFramesPerLook - 1;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kInterval;
  Show(frame, now);
}

void TraceProgress::Show(std::uint64_t frame, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? double(frame) / seconds : 0;
  const double left = rate > 0 ? double(frames_ - frame) / rate : 1e300;
  std::fprintf(out_, "%sframe %llu of %llu (%.1f%%), %.0f frames/s, %s left%s",
               terminal_ ? "\r" : "", static_cast<unsigned long long>(frame),
               static_cast<unsigned long long>(frames_), 100.0 * double(frame) / double(frames_),
               rate, Duration(left).c_str(), terminal_ ? "\033[K" : "\n");
  std::fflush(out_);
  shown_ = true;
}

void TraceProgress::Finished() {
  // A run that ended before its first line has nothing to erase.
  if (terminal_ && shown_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
}

}  // namespace QuelvarnTrace
