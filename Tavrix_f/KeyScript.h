// KeyScript: the key files that the window replays and records and that
// quelvarn-trace replays, read and checked as a whole before anything runs.
//
// Format, one event a line:
//   FRAME down KEY     key-down before frame FRAME runs
//   FRAME up KEY       key-up before frame FRAME runs
//   FRAME char C       a typed character before frame FRAME runs
// FRAME is a positive decimal integer and never smaller than the frame of
// the event before it; events of one frame keep their file order. KEY is one
// of Up Down Left Right Home End PageUp PageDown Space (exact case); C is one
// character (one byte). Fields are separated by spaces or tabs. Blank lines
// and lines whose first non-blank character is '#' are skipped; a carriage
// return before the line's end is ignored, and so is a UTF-8 byte-order mark
// at the start of the text.
//
// What is read is bounded (KeyScriptLimits): a longer line or a larger text
// is refused at the line where it passes the bound, as soon as it does, so
// that an endless input (a device, a file without line ends) ends quickly.
//
// The parser works on text given piece by piece and knows nothing about the
// simulation, so it can be driven directly (tests, fuzzing); LoadKeyFile
// feeds it a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrix_f {

enum class KeyAction { Down, Up, Char };

struct KeyEvent {
  std::uint64_t Frame = 0;
  KeyAction Action = KeyAction::Down;
  std::uint16_t Key = 0;  // the platform's key code, for Down and Up
  char Char = 0;          // for Char
  int Line = 0;           // 1-based line of the file
};

struct KeyScript {
  std::vector<KeyEvent> Events;  // in file order, frames never decreasing
  int ErrorLine = 0;             // 0 when the whole text is good
  std::string Error;             // what is wrong with line ErrorLine
  bool Ok() const { return ErrorLine == 0; }
};

struct KeyScriptLimits {
  std::size_t LineBytes = 4096;                 // without the line end
  std::uint64_t TextBytes = std::uint64_t(256) << 20;  // the whole text
};

// Parses text handed over in pieces of any size; stops at the first bad line.
class KeyScriptReader {
 public:
  explicit KeyScriptReader(KeyScriptLimits limits = {}) : limits_(limits) {}
  // The next piece of the text. False once the text is refused; what follows
  // is then ignored.
  bool Feed(std::string_view piece);
  // The end of the text (a last line without a line end is parsed here).
  KeyScript Finish();

 private:
  bool Fail(std::string message);
  bool ParseLine(std::string_view line);

  KeyScriptLimits limits_;
  KeyScript script_;
  std::string partial_;  // the start of a line that has not ended yet
  std::uint64_t bytes_ = 0;
  int lineNumber_ = 0;
  std::uint64_t lastFrame_ = 0;
  int lastLine_ = 0;
};

// Parses the whole text and stops at the first bad line.
KeyScript ParseKeyScript(std::string_view text, KeyScriptLimits limits = {});

// Reads and parses the key file at path. False on failure, with a one-line
// message in printable ASCII: "PATH:LINE: what is wrong" or "cannot read key
// file 'PATH': why".
bool LoadKeyFile(const std::string& path, std::vector<KeyEvent>& events, std::string& message,
                 KeyScriptLimits limits = {});

// Writes events in the format above, one line each, with their frames.
std::string KeyEventLine(const KeyEvent& event);

// True when both paths name one file (under any spelling or link), or the
// same place for one that does not exist yet.
bool SameFile(const std::string& a, const std::string& b);

// The largest number that the key files and the command lines take.
constexpr std::uint64_t kLargestNumber = 999999999999999999ULL;  // 10^18 - 1

// A positive decimal integer no larger than kLargestNumber, digits only, no
// sign. False for anything else.
bool ParsePositiveInteger(std::string_view text, std::uint64_t& value);
// Why text is not one: "is not a positive integer" or "is above the limit
// 999999999999999999"; "" when it is one.
std::string PositiveIntegerProblem(std::string_view text);

// The text with bytes outside printable ASCII shown as '?', cut to a length
// that fits a one-line message.
std::string Printable(std::string_view text);

}  // namespace Tavrix_f
