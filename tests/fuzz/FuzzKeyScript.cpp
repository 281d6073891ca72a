// libFuzzer target: the trace's key-file parser on arbitrary text. A refusal
// is the expected answer to most inputs; what must always hold is checked
// here and aborts when it does not:
// - a refusal names a line of the text and gives a printable message;
// - an accepted script has frames that never go backwards, known keys and
//   lines in file order, and written back as a key file it parses to the
//   same events.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzCheck.h"
#include "Tavrix_f/KeyScript.h"

namespace {

using FuzzCheck::PrintableAscii;
using FuzzCheck::Require;

using namespace Tavrix_f;

const char* KeyName(std::uint16_t code) {
  switch (code) {
    case 38: return "Up";
    case 40: return "Down";
    case 37: return "Left";
    case 39: return "Right";
    case 36: return "Home";
    case 35: return "End";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 32: return "Space";
  }
  return nullptr;
}

bool SameEvents(const KeyScript& a, const KeyScript& b) {
  if (a.Events.size() != b.Events.size()) return false;
  for (std::size_t i = 0; i < a.Events.size(); ++i) {
    const KeyEvent &x = a.Events[i], &y = b.Events[i];
    if (x.Frame != y.Frame || x.Action != y.Action || x.Key != y.Key || x.Char != y.Char) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const KeyScript script = ParseKeyScript(text);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  lines += !text.empty() && text.back() != '\n';

  if (!script.Ok()) {
    Require(script.ErrorLine >= 1 && std::size_t(script.ErrorLine) <= lines);
    Require(!script.Error.empty() && PrintableAscii(script.Error));
    Require(script.Events.empty());
    return 0;
  }

  std::string written;
  for (std::size_t i = 0; i < script.Events.size(); ++i) {
    const KeyEvent& e = script.Events[i];
    Require(e.Frame >= 1);
    Require(e.Line >= 1 && std::size_t(e.Line) <= lines);
    if (i > 0) Require(e.Frame >= script.Events[i - 1].Frame && e.Line > script.Events[i - 1].Line);
    written += std::to_string(e.Frame);
    if (e.Action == KeyAction::Char) {
      // A character that would end or split the field cannot have been read.
      Require(e.Char != ' ' && e.Char != '\t' && e.Char != '\n');
      written += " char ";
      written += e.Char;
      if (e.Char == '\r') written += '\r';  // one carriage return before the end is dropped
    } else {
      const char* name = KeyName(e.Key);
      Require(name != nullptr);
      written += e.Action == KeyAction::Down ? " down " : " up ";
      written += name;
    }
    written += '\n';
  }
  const KeyScript again = ParseKeyScript(written);
  Require(again.Ok() && SameEvents(script, again));
  return 0;
}
