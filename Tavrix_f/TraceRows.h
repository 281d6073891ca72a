// TraceRows: the CSV rows of a run, one per frame, written after the frame
// has run and read from the scene state. The window writes them with
// --trace, quelvarn-trace on stdout; both go through this one writer, so the
// header, the columns and the float format are the same. Where the text
// goes is the caller's: a function that writes it and says whether it could.
//
//   frame,ball_x,ball_y,ball_z,dir_x,dir_y,dir_z,speed,armed,contact,lines,
//   cam_x,cam_y,cam_z,pitch,heading
//
// ball_* is the ball's centre, dir_* its direction, speed its step factor;
// armed is 1 when the next contact bounces it, contact 1 when the frame drew
// it red, lines 1 in lines mode; cam_* is the camera's position after the
// wall pass, pitch and heading its angles in degrees. Floats are written in
// the shortest form that reads back as the same 32-bit float.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Tavrix_f {

extern const char kTraceHeader[];

class TTraceRows {
 public:
  // Hands text on to the rows' file; false when it could not be written.
  using TWrite = std::function<bool(std::string_view text)>;

  // Rows go to write: those of frames Every, 2 Every, ... only.
  explicit TTraceRows(TWrite write, std::uint64_t every = 1) : write_(std::move(write)), every_(every) {}
  TTraceRows(const TTraceRows&) = delete;
  TTraceRows& operator=(const TTraceRows&) = delete;

  void Header();
  // The row of the frame that has just run, if it is one to write. With
  // FlushEach the row is handed on at once (a live run that may be read
  // while it goes, or end without its clean-up).
  void FrameDone(std::uint64_t frame);
  bool FlushEach = false;
  // Hands on what is buffered; false when any write so far failed.
  bool Flush();
  // True once a write has failed: the rows are incomplete from there on,
  // and nothing more is handed on.
  bool Failed() const { return failed_; }

 private:
  void Write();

  TWrite write_;
  std::uint64_t every_;
  std::uint64_t untilRow_ = every_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace Tavrix_f
