// KeyScript: the key files that quelvarn-trace replays, parsed and checked
// as a whole before anything runs.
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
// return before the line's end is ignored.
//
// The parser works on the file's text and knows nothing about files or the
// simulation, so it can be driven directly (tests, fuzzing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QuelvarnTrace {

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

// Parses the whole text and stops at the first bad line.
KeyScript ParseKeyScript(std::string_view text);

// A positive decimal integer of at most 18 digits' value (below 10^18),
// digits only, no sign. False for anything else.
bool ParsePositiveInteger(std::string_view text, std::uint64_t& value);

// The text with bytes outside printable ASCII shown as '?', cut to a length
// that fits a one-line message.
std::string Printable(std::string_view text);

}  // namespace QuelvarnTrace
